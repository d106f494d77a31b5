/*
 * Implements the single-line text edit: word and pixel arithmetic over a byte-per-character
 * string, and the control that uses it. Mouse handlers turn an X position into a character index,
 * key handlers compute one from the caret, and both store the result in FSelection. Typing and
 * Backspace change FText through ReplaceSelection, while SetText replaces it whole and resets the
 * selection. FSelection must stay within 0..FText.size(), because the text is cut and replaced at
 * its indices without further checks. Painting and hit testing share the same text origin and
 * glyph advances, and focus starts and stops the caret's blink timer.
 */
#include "platform/components/Edit.h"

#include <cctype>

#include "platform/components/Application.h"
#include "platform/components/ClassRegistry.h"
#include "platform/components/Form.h"
#include "platform/components/UpDown.h"

namespace
{
// Windows-1252 letters beyond ASCII (the Finnish ä and ö among them) belong to words.
int CharacterClass(unsigned char C)
{
    // The classes are 0 for word characters, 1 for blanks and 2 for everything else. The callers
    // compare these numbers directly, so 1 and 2 must keep their meaning.
    if (std::isalnum(C) || C >= 0xC0 || C == 0x8A || C == 0x8C || C == 0x8E || C == 0x9A || C == 0x9C || C == 0x9E || C == 0x9F)
        return 0;
    if (C == ' ' || C == '\t' || C == 0xA0)
        return 1;
    return 2;
}

// Index must lie in 0..size-1, as nothing is checked here. The cast keeps bytes from 0x80 up
// positive; a negative char would be invalid for isalnum and miss the range tests.
int ClassAt(std::string_view Text, int Index)
{
    return CharacterClass(static_cast<unsigned char>(Text[static_cast<std::size_t>(Index)]));
}
}

// Grows a half-open range from Index in both directions while the class stays the same. In "ab
// cd", index 3 is a blank and gives 2..4. An index at or past the end is clamped to the last
// character, so a double click to the right of the text selects its last run.
void FindWord(std::string_view Text, int Index, int& Start, int& End)
{
    int Length = static_cast<int>(Text.size());
    if (Length == 0)
    {
        Start = End = 0;
        return;
    }
    Index = std::clamp(Index, 0, Length - 1);
    int Class = ClassAt(Text, Index);
    Start = Index;
    End = Index + 1;
    // Punctuation is not grouped: in "a--b", index 1 gives 1..2.
    if (Class == 2)
        return;
    while (Start > 0 && ClassAt(Text, Start - 1) == Class)
        --Start;
    while (End < Length && ClassAt(Text, End) == Class)
        ++End;
}

// Forward skips one run and then the blanks after it; backward skips blanks and then one run, so
// it stops at a run's start. Unlike FindWord, it takes adjacent punctuation as one run. In "foo,
// bar", going forward from 0 stops at 3, 5 and 8, and going back from 8 stops at 5, 3 and 0.
int NextWordBoundary(std::string_view Text, int Index, bool GoForward)
{
    int Length = static_cast<int>(Text.size());
    Index = std::clamp(Index, 0, Length);
    if (GoForward)
    {
        // Past the rest of this word, then past the blanks after it.
        if (Index < Length && ClassAt(Text, Index) != 1)
        {
            int Class = ClassAt(Text, Index);
            while (Index < Length && ClassAt(Text, Index) == Class)
                ++Index;
        }
        while (Index < Length && ClassAt(Text, Index) == 1)
            ++Index;
        return Index;
    }
    while (Index > 0 && ClassAt(Text, Index - 1) == 1)
        --Index;
    if (Index > 0)
    {
        int Class = ClassAt(Text, Index - 1);
        while (Index > 0 && ClassAt(Text, Index - 1) == Class)
            --Index;
    }
    return Index;
}

// Sums the advances of the characters before Index. A negative index gives 0 and one past the end
// gives the full text width.
int CharacterOffset(const TFontFace& Face, std::string_view Text, int Index)
{
    int Offset = 0;
    for (int I = 0; I < Index && I < static_cast<int>(Text.size()); ++I)
        Offset += Face.Glyph(static_cast<unsigned char>(Text[static_cast<std::size_t>(I)])).Advance;
    return Offset;
}

// Returns a boundary, 0..size, not a character. With advances of 7 the first threshold is (7 + 1)
// / 2 = 4, so X 0 to 3 gives 0 and X 4 to 10 gives 1. A negative X gives 0.
int CharacterIndexAt(const TFontFace& Face, std::string_view Text, int X)
{
    int Offset = 0;
    for (int I = 0; I < static_cast<int>(Text.size()); ++I)
    {
        int Advance = Face.Glyph(static_cast<unsigned char>(Text[static_cast<std::size_t>(I)])).Advance;
        // Past a character's middle the boundary after it is the nearer one.
        if (X < Offset + (Advance + 1) / 2)
            return I;
        Offset += Advance;
    }
    return static_cast<int>(Text.size());
}

TEdit::TEdit(TComponent* Owner) : TCustomControl(Owner)
{
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
    // An edit's face is the window colour, not its parent's.
    SetParentColor(false);
    SetColor(clWindow);
}

TEdit::~TEdit()
{
    BeginDestroy();
    // The up-down is not owned here, so it is told that its edit is going away rather than
    // deleted.
    if (FUpDown)
        FUpDown->AssociateDestroyed();
}

void TEdit::SetText(const std::string& Value)
{
    // Setting the same text again leaves the caret, selection and PRIMARY ownership alone and
    // notifies nobody.
    if (Value == FText)
        return;
    FText = Value;
    // As the classic edit does on a new text: caret at the start, nothing selected.
    FSelection.Select(0, 0);
    // The selection behind the PRIMARY claim has just been emptied, so the claim is given up too.
    if (FOwnsPrimary)
    {
        if (TForm* Form = ParentForm())
            Form->ReleasePrimarySelection(*this, EventTime());
        FOwnsPrimary = false;
    }
    Invalidate();
    AccNotify(*this, aeTextChanged);
    // With an up-down bound, the edit is presented as a spin button, so a new text is also
    // reported as a new value.
    if (FUpDown != nullptr)
        AccNotify(*this, aeValueChanged);
}

void TEdit::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    AdjustSize();
}

void TEdit::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    AdjustSize();
    Invalidate();
}

void TEdit::AdjustSize()
{
    // While loading, the height is left alone, and with auto size off the present height stays.
    if (!FAutoSize || Loading())
        return;
    // The classic rule: the font's cell height plus eight times the system border height
    // (1 px), so 13 + 8 = 21 for the 8-point window font at 96 ppi.
    int Height = Font().Face()->Metrics().Height;
    if (FBorderStyle != bsNone)
        Height += 8;
    if (Height != this->Height())
        SetHeight(Height);
}

void TEdit::FontChanged()
{
    TCustomControl::FontChanged();
    AdjustSize();
}

// Relies on the selection lying inside the text: substr throws when its start is past the end.
std::string TEdit::SelText() const
{
    return FText.substr(static_cast<std::size_t>(FSelection.Start()), static_cast<std::size_t>(FSelection.Length()));
}

// Start is clamped before Length is added. In a text of 5, Start 3 with Length 10 selects 3..5,
// and Start -2 with Length 3 selects 0..3. The caret ends up at the Start + Length end.
void TEdit::SetSelection(int Start, int Length)
{
    int Size = static_cast<int>(FText.size());
    Start = std::clamp(Start, 0, Size);
    FSelection.Select(Start, std::clamp(Start + Length, 0, Size));
    InvalidateText();
}

void TEdit::SelectAll()
{
    FSelection.Select(0, static_cast<int>(FText.size()));
    InvalidateText();
}

// Gives 2 + 2 = 4 with a border and 2 without. IndexAtX subtracts it and CaretRect and Paint add
// it, so clicks and drawing agree.
int TEdit::TextLeft() const
{
    return (FBorderStyle != bsNone ? BorderWidth : 0) + TextMargin;
}

std::uint32_t TEdit::EventTime() const
{
    return Application ? Application->CurrentEvent().Time : 0;
}

int TEdit::IndexAtX(int X) const
{
    return CharacterIndexAt(*Font().Face(), FText, X - TextLeft());
}

void TEdit::InvalidateText()
{
    Invalidate();
}

// Replaces the selection, or inserts at the caret when it is empty; an empty Value just deletes.
// The caret ends after the inserted text with nothing selected.
void TEdit::ReplaceSelection(std::string_view Value)
{
    std::string Inserted(Value);
    if (FMaxLength > 0)
    {
        // The selected characters are about to go, so they count as room. With a maximum of 5, a
        // text of 4 and 1 selected, Room is 5 - (4 - 1) = 2 and "abc" is cut to "ab". SetText does
        // not apply the maximum, so Room can be negative; the clamp makes that 0.
        int Room = FMaxLength - (static_cast<int>(FText.size()) - FSelection.Length());
        Inserted.resize(static_cast<std::size_t>(std::clamp(Room, 0, static_cast<int>(Inserted.size()))));
    }
    int Start = FSelection.Start();
    FText.replace(static_cast<std::size_t>(Start), static_cast<std::size_t>(FSelection.Length()), Inserted);
    FSelection.MoveCaret(Start + static_cast<int>(Inserted.size()), false);
    Invalidate();
    AccNotify(*this, aeTextChanged);
    // Raised last, so the handler sees the new text and caret.
    if (OnChange)
        OnChange(this);
}

void TEdit::DoEnter(TFocusReason Reason)
{
    TCustomControl::DoEnter(Reason);
    // A click places the caret itself; Tab, activation and code select the whole number.
    if (FAutoSelect && Reason != frMouse)
        SelectAll();
}

void TEdit::DoExit()
{
    // Ends a drag without claiming PRIMARY, so later mouse moves no longer extend the selection.
    FSelectingByMouse = false;
    TCustomControl::DoExit();
}

void TEdit::FocusChanged(bool HasFocus)
{
    TCustomControl::FocusChanged(HasFocus);
    // Must be set before CaretActivity, which returns at once without the focus.
    FHasFocus = HasFocus;
    if (HasFocus)
        CaretActivity();
    else
    {
        FCaretTimer.Stop();
        FCaretShown = false;
    }
    // The selection is only highlighted while the edit has the focus.
    Invalidate();
}

void TEdit::CaretActivity()
{
    if (!FHasFocus)
        return;
    if (!FCaretShown)
    {
        FCaretShown = true;
        Invalidate();
    }
    if (!Application)
        return;
    // Starts the idle period that CaretTick measures. Without an Application the caret is shown
    // but does not blink.
    FLastActivityMs = Application->Display().NowMs();
    FCaretTimer.Start(CaretBlinkMs, [this] { CaretTick(); });
}

void TEdit::CaretTick()
{
    // With ticks every 530 ms and a limit of 5000 ms, the ninth tick falls at 4770 and still
    // toggles; the tenth, at 5300, shows the caret and stops the timer.
    bool Idle = Application && Application->Display().NowMs() - FLastActivityMs >= CaretIdleStopMs;
    // An idle program must not wake: after a while the caret stays shown and the timer stops.
    bool Show = Idle ? true : !FCaretShown;
    if (Idle)
        FCaretTimer.Stop();
    if (Show != FCaretShown)
    {
        FCaretShown = Show;
        InvalidateRect(CaretRect());
    }
}

TRect TEdit::CaretRect() const
{
    const TFontFace& Face = *Font().Face();
    const TRect Client = ClientRect();
    const TRect Inner = FBorderStyle != bsNone
                            ? TRect{BorderWidth, BorderWidth, Client.Right - BorderWidth, Client.Bottom - BorderWidth}
                            : Client;
    const int X = TextLeft() + CharacterOffset(Face, FText, FSelection.Caret());
    const int Y0 = FBorderStyle != bsNone ? TextTop : 1;
    // Clipped to the area inside the border, so a caret beyond the right edge does not paint over
    // the bevel.
    return TRect{X, Y0, X + 1, Y0 + Face.Metrics().Height}.Intersect(Inner);
}

void TEdit::Paint()
{
    TCanvas& C = Canvas();
    TRect Client = ClientRect();
    C.Brush().SetColor(Color());
    C.FillRect(Client);
    if (FBorderStyle != bsNone)
        C.DrawBevel(Client, bvkSunkenField);

    TRect Inner = Client;
    if (FBorderStyle != bsNone)
        Inner = {BorderWidth, BorderWidth, Client.Right - BorderWidth, Client.Bottom - BorderWidth};

    C.Font().Assign(Font());
    const TFontFace& Face = *Font().Face();
    int X0 = TextLeft();
    int Y0 = FBorderStyle != bsNone ? TextTop : 1;
    bool ShowSelection = FHasFocus && !FSelection.IsEmpty();

    // The text in three runs so the selected one gets the highlight colours.
    int Start = ShowSelection ? FSelection.Start() : static_cast<int>(FText.size());
    int End = ShowSelection ? FSelection.End() : static_cast<int>(FText.size());
    std::string_view Text = FText;
    auto Run = [&](int From, int To, TColor Ink, TColor Back, bool Opaque) {
        if (To <= From)
            return;
        // Measured from the start of the whole text, so the three runs join without gaps.
        int X = X0 + CharacterOffset(Face, Text, From);
        std::string_view Piece = Text.substr(static_cast<std::size_t>(From), static_cast<std::size_t>(To - From));
        if (Opaque)
            C.Brush().SetColor(Back);
        else
            C.Brush().SetStyle(bsClear);
        C.Font().SetColor(Ink);
        C.TextRect(Inner, X, Y0, Piece);
    };
    Run(0, Start, Font().Color(), Color(), false);
    Run(Start, End, clHighlightText, clHighlight, true);
    Run(End, static_cast<int>(FText.size()), Font().Color(), Color(), false);

    if (FHasFocus && FCaretShown)
    {
        bool InSelection = ShowSelection && FSelection.Caret() > FSelection.Start() && FSelection.Caret() < FSelection.End();
        C.Brush().SetColor(InSelection ? clHighlightText : Font().Color());
        C.FillRect(CaretRect());
    }
}

void TEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    CaretActivity();
    // A double click completes its selection at once, so dragging is switched off and PRIMARY is
    // updated here. A single click only sets the anchor and caret, and the update waits for
    // MouseUp.
    if (Shift & ssDouble)
    {
        int Start = 0;
        int End = 0;
        FindWord(FText, IndexAtX(X), Start, End);
        FSelection.Select(Start, End);
        FSelectingByMouse = false;
        UserSelectionChanged();
    }
    else
    {
        FSelection.MoveCaret(IndexAtX(X), (Shift & ssShift) != 0);
        FSelectingByMouse = true;
    }
    InvalidateText();
}

void TEdit::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FSelectingByMouse)
        return;
    int Index = IndexAtX(X);
    // Moves within the same character boundary cause no repaint. Extending keeps the anchor set by
    // MouseDown.
    if (Index != FSelection.Caret())
    {
        FSelection.MoveCaret(Index, true);
        CaretActivity();
        InvalidateText();
    }
}

void TEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // The context menu comes with the right button's release, over the edit.
    if (Button == mbRight && ClientRect().Contains({X, Y}))
    {
        ShowContextMenu({X, Y});
        return;
    }
    if (Button != mbLeft || !FSelectingByMouse)
        return;
    FSelectingByMouse = false;
    UserSelectionChanged();
}

void TEdit::CancelMode()
{
    // A selection dragged with the mouse ends where the pointer last was, as at a release.
    if (FSelectingByMouse)
    {
        FSelectingByMouse = false;
        UserSelectionChanged();
    }
    TCustomControl::CancelMode();
}

// Setting Key to 0 marks it as handled, and the base class may already have done so. The menu keys
// and the up-down's arrows are tried before the caret keys, and a key nobody takes keeps its
// value.
void TEdit::KeyDown(std::uint16_t& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0)
        return;
    if (Key == vkApps || (Key == vkF10 && (Shift & (ssShift | ssCtrl | ssAlt)) == ssShift))
    {
        ShowContextMenu({Width() / 2, Height() / 2});
        Key = 0;
        return;
    }
    // Up and Down belong to a bound up-down.
    if ((Key == vkUp || Key == vkDown) && FUpDown && FUpDown->ArrowKeyDown(Key))
    {
        Key = 0;
        return;
    }
    CaretActivity();
    const bool Extend = (Shift & ssShift) != 0;
    const bool Control = (Shift & ssCtrl) != 0;
    if (const std::optional<int> Index = CaretKeyTarget(Key, Extend, Control))
    {
        // CaretKeyTarget may answer one step outside the text: Left at 0 gives -1, which becomes 0
        // here.
        FSelection.MoveCaret(std::clamp(*Index, 0, static_cast<int>(FText.size())), Extend);
        if (Extend)
            UserSelectionChanged();
        InvalidateText();
        Key = 0;
    }
    else if (Key == vkInsert || Key == vkDelete)
    {
        InsertOrDeleteKey(Key, Extend, Control);
        Key = 0;
    }
    else if (Control && !Extend && ShortcutKey(Key))
        Key = 0;
}

// Computes the target without moving anything. With 2..5 selected, plain Left gives 2 and plain
// Right gives 5, while Shift or Ctrl works from the caret.
std::optional<int> TEdit::CaretKeyTarget(std::uint16_t Key, bool Extend, bool Control) const
{
    switch (Key)
    {
    case vkLeft:
        if (Control)
            return NextWordBoundary(FText, FSelection.Caret(), false);
        if (!Extend && !FSelection.IsEmpty())
            return FSelection.Start();    // collapses to the selection's start
        return FSelection.Caret() - 1;
    case vkRight:
        if (Control)
            return NextWordBoundary(FText, FSelection.Caret(), true);
        if (!Extend && !FSelection.IsEmpty())
            return FSelection.End();
        return FSelection.Caret() + 1;
    case vkHome:
        return 0;
    case vkEnd:
        return static_cast<int>(FText.size());
    default:
        return std::nullopt;
    }
}

void TEdit::KeyPress(char& Key)
{
    TCustomControl::KeyPress(Key);
    unsigned char C = static_cast<unsigned char>(Key);
    if (C == 0)
        return;
    // A read-only edit swallows the character, control characters included.
    if (FReadOnly)
    {
        Key = 0;
        return;
    }
    if (C == vkBack)
    {
        // Backspace with nothing selected first selects the previous character: a caret at 3 gives
        // 2..3, which ReplaceSelection then deletes. At 0 the selection stays empty and nothing
        // changes.
        if (FSelection.IsEmpty() && FSelection.Caret() > 0)
            FSelection.MoveCaret(FSelection.Caret() - 1, true);
        if (!FSelection.IsEmpty())
            ReplaceSelection({});
        Key = 0;
        return;
    }
    // Control characters (Ctrl+letter, Return, Escape, Tab) type nothing.
    if (C < 0x20 || C == 0x7F)
        return;
    // The view points at Key itself, so Key may be cleared only after the call.
    ReplaceSelection(std::string_view(&Key, 1));
    Key = 0;
}

// Ties property names to the setters, so a Text value set by name follows SetText's rules and does
// not raise OnChange.
void RegisterEditClass(TClassRegistry& Registry)
{
    Registry.Register<TEdit>("TEdit", "TWinControl")
        .String("Text", &TEdit::SetText)
        .Boolean("ReadOnly", &TEdit::SetReadOnly)
        .Boolean("AutoSize", &TEdit::SetAutoSize)
        .Boolean("AutoSelect", &TEdit::SetAutoSelect)
        .Enum<TBorderStyle>("BorderStyle", {{"bsNone", bsNone}, {"bsSingle", bsSingle}}, &TEdit::SetBorderStyle)
        .Integer("MaxLength", &TEdit::SetMaxLength, 0)
        .Event("OnChange", &TEdit::OnChange);
}
