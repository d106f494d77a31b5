#pragma once
// A popup menu in the classic look: a raised two-pixel frame around a menu-coloured face, one
// row per entry, etched lines for separators, the highlighted entry in the selection colours and
// disabled entries engraved in grey.
//
// There is one real window per form, so the menu is drawn inside it: Popup makes it the form's
// topmost child, placed at the point (moved left or up when it would leave the client area, and
// held inside it), and the form hands it the window's input first until it closes. It closes on
// Escape, on a press outside it, when the window loses the focus or the pointer, and after an
// entry has been chosen; what it covered is then painted again by the controls beneath.
//
// Keys: Up and Down move the highlight over every entry but the separators, disabled ones
// included (wrapping), Home and End to the first and last, Enter chooses the highlighted entry
// when it is enabled. The mouse highlights the entry under it; releasing either button over an
// enabled entry chooses it.
#include <functional>
#include <string>
#include <vector>

#include "platform/components/Control.h"

struct TMenuItem
{
    // "-" is a separator.
    std::string Caption;
    bool Enabled = true;
    std::function<void()> OnClick;

    bool IsSeparator() const { return Caption == "-"; }
};

class TPopupMenu : public TCustomControl
{
public:
    static constexpr int FrameWidth = 3;    // the raised edge and one pixel of face

    explicit TPopupMenu(TComponent* Owner);
    ~TPopupMenu() override;
    std::string ClassName() const override { return "TPopupMenu"; }

    const std::vector<TMenuItem>& Items() const { return FItems; }
    // An open menu closes: its size was measured for the entries it had.
    void SetItems(std::vector<TMenuItem> Value);

    // Opens the menu on Form with its top-left corner at a point of the window's client area.
    void Popup(TForm& Form, TPoint WindowPoint);
    // Closes it without choosing anything.
    void CloseUp();
    bool IsOpen() const { return Parent() != nullptr; }

    // The highlighted entry, or -1.
    int ItemIndex() const { return FItemIndex; }
    // An entry's row in the menu's own coordinates.
    TRect ItemRect(int Index) const;
    // The entry at a point of the menu, or -1 (separators and the frame included).
    int ItemAt(TPoint Point) const;

    // The form's input while the menu is open; true when the menu used the event up.
    bool PreviewEvent(const TInputEvent& Event);

    void Paint() override;
    bool Opaque() const override { return true; }

private:
    int ItemHeight() const;
    int SeparatorHeight() const;
    TSize MeasureMenu() const;
    void SetItemIndex(int Value);
    // The next entry that is not a separator from Index in Direction (wrapping), or -1.
    int NextSelectable(int Index, int Direction) const;
    void ChooseItem(int Index);
    bool PreviewKey(const TInputEvent& Event);
    bool PreviewMouse(const TInputEvent& Event);

    std::vector<TMenuItem> FItems;
    int FItemIndex = -1;
};
