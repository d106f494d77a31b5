#pragma once
// A single-line edit in the classic look: a sunken field border around a window-coloured face,
// the text in the control's font a couple of pixels from the left, a caret and a highlighted
// selection while it has the focus. A read-only edit can still be selected and copied; the
// user changes nothing else in it. An up-down bound to the edit (TUpDown::SetAssociate) gets
// its Up and Down keys. A right click, Shift+F10 or the Menu key opens the standard edit menu.
//
// The selection model (TEditSelection, FindWord, CharacterIndexAt) is free of the control so
// it can be tested on its own.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/components/Control.h"
#include "platform/components/Form.h"    // TBorderStyle
#include "platform/components/PopupMenu.h"
#include "platform/components/Timer.h"
#include "platform/graphics/Font.h"

class TUpDown;

// The caret and the selection: an anchor where the selection began and the caret where it
// ends, both character indices 0..length.
class TEditSelection
{
public:
    int Caret() const { return FCaret; }
    int Anchor() const { return FAnchor; }
    int Start() const { return std::min(FCaret, FAnchor); }
    int End() const { return std::max(FCaret, FAnchor); }
    int Length() const { return End() - Start(); }
    bool IsEmpty() const { return FCaret == FAnchor; }

    // Moves the caret; Extend keeps the anchor (Shift held), otherwise the selection collapses.
    void MoveCaret(int Index, bool Extend)
    {
        FCaret = Index;
        if (!Extend)
            FAnchor = Index;
    }
    void Select(int AnchorIndex, int CaretIndex)
    {
        FAnchor = AnchorIndex;
        FCaret = CaretIndex;
    }
    // Keeps both ends inside a text of the given length.
    void Limit(int TextLength)
    {
        FCaret = std::clamp(FCaret, 0, TextLength);
        FAnchor = std::clamp(FAnchor, 0, TextLength);
    }

private:
    int FCaret = 0;
    int FAnchor = 0;
};

// The word around a character index, as a double click selects it: a run of letters and
// digits, or a run of blanks, or one other character.
void FindWord(std::string_view Text, int Index, int& Start, int& End);
// Where the previous (GoForward false) or next word starts, for Ctrl+Left / Ctrl+Right.
int NextWordBoundary(std::string_view Text, int Index, bool GoForward);
// The character boundary nearest to X, with X measured from the text's left edge.
int CharacterIndexAt(const TFontFace& Face, std::string_view Text, int X);
// The left edge of character Index, measured from the text's left edge.
int CharacterOffset(const TFontFace& Face, std::string_view Text, int Index);

class TEdit : public TCustomControl
{
public:
    static constexpr int BorderWidth = 2;         // the sunken field border
    static constexpr int TextMargin = 2;          // from the border to the text
    static constexpr int TextTop = BorderWidth + 1;
    static constexpr int CaretBlinkMs = 530;
    static constexpr int CaretIdleStopMs = 5000;  // the caret stops blinking (shown) after this

    explicit TEdit(TComponent* Owner);
    ~TEdit() override;
    std::string ClassName() const override { return "TEdit"; }

    // Windows-1252. Setting it from code puts the caret at the start with nothing selected.
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // Height = the font's cell height + 8 × the border height (1 px).
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // Select the whole text when the edit gets the focus other than by a mouse click.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value) { FMaxLength = Value < 0 ? 0 : Value; }

    int SelStart() const { return FSelection.Start(); }
    int SelLength() const { return FSelection.Length(); }
    std::string SelText() const;
    // From code: no PRIMARY claim.
    void SetSelection(int Start, int Length);
    void SelectAll();
    const TEditSelection& Selection() const { return FSelection; }
    // Puts the selected text on the display's clipboard; nothing when the selection is empty.
    void CopyToClipboard();
    // The standard edit menu, opened at a point of the edit by a right click, or by Shift+F10
    // and the Menu key at the edit's middle; the edit takes the focus.
    void ShowContextMenu(TPoint Point);
    TPopupMenu& ContextMenu() { return FContextMenu; }

    // Whether the caret is drawn now (it blinks while the edit has the focus).
    bool CaretShown() const { return FCaretShown; }
    bool CaretBlinking() const { return FCaretTimer.Active(); }
    // Where the text starts in the control (the left margin inside the border).
    int TextLeft() const;

    // The user changed the text (never raised by SetText).
    TNotifyEvent OnChange;

    // Accessibility: with an up-down bound to it the edit and its arrows are one spin button,
    // its value the up-down's; the increment and decrement actions are one arrow click each,
    // and setting the value steps it one click at a time toward the value.
    TAccRole AccRole() const override;
    TAccStates AccStates() const override;
    bool AccGetValue(TAccValue& Value) const override;
    bool AccSetValue(double Value) override;
    bool AccGetText(std::string& Text) const override
    {
        Text = FText;
        return true;
    }
    int AccActionCount() const override;
    std::string AccActionName(int Index) const override;
    bool AccDoAction(int Index) override;

    void Paint() override;
    bool Opaque() const override { return true; }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void PrimarySelectionLost() override;

protected:
    void DoEnter(TFocusReason Reason) override;
    void DoExit() override;
    void FocusChanged(bool HasFocus) override;
    void AdjustSize() override;
    void FontChanged() override;
    void CancelMode() override;

private:
    friend class TUpDown;

    int IndexAtX(int X) const;
    // KeyDown's steps. Where Left, Right (by a word with Ctrl), Home and End put the caret;
    // nothing for other keys.
    std::optional<int> CaretKeyTarget(std::uint16_t Key, bool Extend, bool Control) const;
    // Ctrl+Insert copies; Delete deletes the selection or the next character, Shift+Delete cuts.
    void InsertOrDeleteKey(std::uint16_t Key, bool Extend, bool Control);
    // Ctrl+C, Ctrl+X, Ctrl+A; false for another key.
    bool ShortcutKey(std::uint16_t Key);
    // After a selection the user made: own PRIMARY while it is not empty.
    void UserSelectionChanged();
    void ReplaceSelection(std::string_view Value);
    // Input on the edit: the caret shows and blinks again for another idle period.
    void CaretActivity();
    void CaretTick();
    // The caret's column in the edit's coordinates: all that a blink changes.
    TRect CaretRect() const;
    void InvalidateText();
    std::uint32_t EventTime() const;

    std::string FText;
    bool FReadOnly = false;
    bool FAutoSize = true;
    bool FAutoSelect = true;
    TBorderStyle FBorderStyle = bsSingle;
    int FMaxLength = 0;
    TEditSelection FSelection;
    bool FSelectingByMouse = false;
    bool FOwnsPrimary = false;
    bool FHasFocus = false;
    bool FCaretShown = false;
    std::int64_t FLastActivityMs = 0;
    TTimer FCaretTimer;
    TUpDown* FUpDown = nullptr;    // the up-down bound to this edit, for its arrow keys
    TPopupMenu FContextMenu{this};
};
