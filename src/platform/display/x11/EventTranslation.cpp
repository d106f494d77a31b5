/*
 * Turns key, button and focus data from X into the program's own input events. It makes no X
 * calls: whatever must be remembered between events sits in objects the caller passes in or keeps,
 * namely the keys down, the last click and the held buttons. Keys go through VirtualKeyOf, which
 * names a key by its symbol first and falls back on its place on the keyboard, while the text
 * comes separately from TypedText.
 */
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/display/x11/EventTranslation.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/X.h>
#include <X11/keysym.h>

namespace
{

constexpr std::uint32_t DoubleClickMs = 500;
// Pixels on either axis: a second press 2 to the right and 2 down still pairs with the first, one
// 3 to the right does not.
constexpr int DoubleClickSlop = 2;
constexpr std::uint32_t RepeatGapMs = 20;    // a release and a press closer than this are one auto-repeat

// The US layout by keycode (the evdev and xfree86 keycodes agree on these): the number row and
// the three letter rows.
char UsPosition(unsigned Keycode)
{
    static constexpr char NumberRow[] = "1234567890";                     // 10..19
    static constexpr char TopRow[] = "QWERTYUIOP";                        // 24..33
    static constexpr char HomeRow[] = "ASDFGHJKL";                        // 38..46
    static constexpr char BottomRow[] = "ZXCVBNM";                        // 52..58
    // Keycode 10 gives '1' and 19 gives '0'; the last table works alike, 52 giving 'Z'.
    if (Keycode >= 10 && Keycode < 10 + 10)
        return NumberRow[Keycode - 10];
    if (Keycode >= 24 && Keycode < 24 + 10)
        return TopRow[Keycode - 24];
    if (Keycode >= 38 && Keycode < 38 + 9)
        return HomeRow[Keycode - 38];
    if (Keycode >= 52 && Keycode < 52 + 7)
        return BottomRow[Keycode - 52];
    return 0;
}

// Both cases give the capital's code, so XK_c and XK_C are 'C'. The callers test the result as a
// condition, with vkNone as the zero that means no match.
std::uint16_t LatinLetter(TKeySym Sym)
{
    if (Sym >= XK_a && Sym <= XK_z)
        return static_cast<std::uint16_t>('A' + (Sym - XK_a));
    if (Sym >= XK_A && Sym <= XK_Z)
        return static_cast<std::uint16_t>('A' + (Sym - XK_A));
    return vkNone;
}

std::uint16_t Digit(TKeySym Sym)
{
    if (Sym >= XK_0 && Sym <= XK_9)
        return static_cast<std::uint16_t>('0' + (Sym - XK_0));
    return vkNone;
}

// A letter of a script other than Latin: the layout gives the key no Latin meaning of its own.
bool OtherScriptLetter(TKeySym Sym)
{
    if (Sym >= 0x4a1 && Sym <= 0xeff)    // Kana, Arabic, Cyrillic, Greek, Hebrew, Thai, Korean
        return true;
    // The keysym is 0x1000000 plus the code point: 0x1000431 gives 0x431, a Cyrillic letter, while
    // 0x1001EA1 gives 0x1EA1, which is Latin and excluded.
    if (Sym >= 0x1000000)    // a Unicode keysym: past Latin Extended, outside Latin Extended Additional
    {
        const TKeySym Code = Sym - 0x1000000;
        return Code >= 0x370 && !(Code >= 0x1E00 && Code <= 0x1EFF);
    }
    return false;
}

std::uint16_t NamedKey(TKeySym Sym)
{
    switch (Sym)
    {
    case XK_Tab: case XK_ISO_Left_Tab: case XK_KP_Tab: return vkTab;
    case XK_Return: case XK_KP_Enter: return vkReturn;
    case XK_Escape: return vkEscape;
    case XK_BackSpace: return vkBack;
    case XK_Delete: case XK_KP_Delete: return vkDelete;
    case XK_Insert: case XK_KP_Insert: return vkInsert;
    case XK_Home: case XK_KP_Home: return vkHome;
    case XK_End: case XK_KP_End: return vkEnd;
    case XK_Prior: case XK_KP_Prior: return vkPrior;
    case XK_Next: case XK_KP_Next: return vkNext;
    case XK_Left: case XK_KP_Left: return vkLeft;
    case XK_Up: case XK_KP_Up: return vkUp;
    case XK_Right: case XK_KP_Right: return vkRight;
    case XK_Down: case XK_KP_Down: return vkDown;
    case XK_space: case XK_KP_Space: return vkSpace;
    case XK_F4: return vkF4;
    case XK_F10: return vkF10;
    case XK_Menu: return vkApps;
    case XK_Shift_L: case XK_Shift_R: return vkShift;
    case XK_Control_L: case XK_Control_R: return vkControl;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return vkMenu;
    default: break;
    }
    // The digits run from 0x60 to 0x69, so XK_KP_5 gives 0x65 and stays distinct from '5' of the
    // number row.
    if (Sym >= XK_KP_0 && Sym <= XK_KP_9)
        return static_cast<std::uint16_t>(0x60 + (Sym - XK_KP_0));    // the numeric keypad's own codes
    return vkNone;
}

}    // namespace

TShiftState ShiftStateOf(unsigned ModifierState)
{
    TShiftState Shift = 0;
    if (ModifierState & ShiftMask)
        Shift |= ssShift;
    if (ModifierState & ControlMask)
        Shift |= ssCtrl;
    if (ModifierState & Mod1Mask)
        Shift |= ssAlt;
    return Shift;
}

// The order of the tests decides. Named keys go by the symbol typed, since a keypad key changes
// meaning with Num Lock; the rest go by the unshifted symbol, so Shift does not change the code.
// On a Russian layout keycode 38 has a Cyrillic letter: the first group with a Latin letter there
// names the key, and without one UsPosition gives 'A'.
std::uint16_t VirtualKeyOf(const TKeySymbols& Key)
{
    if (const std::uint16_t Named = NamedKey(Key.Typed))
        return Named;
    const int Count = std::min<int>(Key.GroupCount, static_cast<int>(Key.GroupLevel1.size()));
    if (Count <= 0)
        return vkNone;
    // A group past the end wraps round, 2 of 2 becoming 0, and a negative one counts as the first,
    // so the index stays below Count.
    const auto Active = static_cast<std::size_t>(Key.ActiveGroup >= 0 ? Key.ActiveGroup % Count : 0);
    const TKeySym Level1 = Key.GroupLevel1[Active];
    if (const std::uint16_t Letter = LatinLetter(Level1))
        return Letter;
    if (const std::uint16_t Number = Digit(Level1))
        return Number;
    const char Position = UsPosition(Key.Keycode);
    if (Position >= '0' && Position <= '9')
        return static_cast<std::uint16_t>(Position);    // the number row names its digits in every layout
    // GroupKeyA lets a punctuation key through as well, when its own symbol is no letter but the
    // active group's entry there is one of another script.
    if (!OtherScriptLetter(Level1) && !OtherScriptLetter(Key.GroupKeyA[Active]))
        return vkNone;    // a Latin layout's own symbol, as the comma of AZERTY
    for (int Group = 0; Group < Count; ++Group)
        if (const std::uint16_t Letter = LatinLetter(Key.GroupLevel1[static_cast<std::size_t>(Group)]))
            return Letter;
    return static_cast<std::uint16_t>(Position);    // 0, vkNone, off the letter rows
}

std::string TypedText(std::string_view Latin1)
{
    std::string Text;
    for (const char Byte : Latin1)
    {
        // Where char is signed, 0xE9 would be negative and fail both range tests without this
        // cast.
        const auto Code = static_cast<unsigned char>(Byte);
        // Drops the control codes, 0x00 to 0x1F and 0x7F to 0x9F: Ctrl+A types 0x01 and so yields
        // no text.
        if ((Code >= 0x20 && Code < 0x7F) || Code >= 0xA0)
            Text += Byte;
    }
    return Text;
}

std::optional<TInputEvent> TranslateKey(const TKeyInput& Key, TKeysDown& Down)
{
    const unsigned Keycode = Key.Symbols.Keycode;
    // The bitset has no place for such a keycode, and test or set would throw on it.
    if (Keycode >= Down.size())
        return std::nullopt;
    TInputEvent Event;
    Event.Kind = Key.Press ? ekKeyDown : ekKeyUp;
    Event.Key = VirtualKeyOf(Key.Symbols);
    Event.Shift = ShiftStateOf(Key.ModifierState);
    // This symbol is what Shift+Tab types, so Shift is reported whatever the modifier state says.
    if (Key.Symbols.Typed == XK_ISO_Left_Tab)
        Event.Shift |= ssShift;
    Event.Time = Key.Time;
    if (Key.Press)
    {
        // Must be read before the bit is set. A repeat shows only if the release before it was
        // held back, which ReleaseIsAutoRepeat is there to tell; a release passed through here
        // clears the bit, and the next press looks new.
        Event.Repeat = Down.test(Keycode);
        Down.set(Keycode);
        Event.Text = TypedText(Key.Typed);
    }
    else
        Down.reset(Keycode);
    return Event;
}

bool ReleaseIsAutoRepeat(unsigned Keycode, std::uint32_t Time, bool NextIsPress, unsigned NextKeycode,
                         std::uint32_t NextTime)
{
    // Unsigned subtraction survives the wrap of the 32-bit server time: a release at 0xFFFFFFFA
    // and a press at 4 are 10 ms apart. A press stamped before the release gives a huge gap and is
    // no repeat.
    return NextIsPress && NextKeycode == Keycode && NextTime - Time <= RepeatGapMs;
}

std::optional<TInputEvent> TranslateButton(const TButtonInput& Button, TClickHistory& History)
{
    TInputEvent Event;
    Event.Position = Button.Position;
    Event.Shift = ShiftStateOf(Button.ModifierState);
    Event.Time = Button.Time;
    // X sends a wheel notch as a press and release of button 4 or 5; only the press becomes an
    // event, and the click history is left alone.
    if (Button.Button == Button4 || Button.Button == Button5)
    {
        if (!Button.Press)
            return std::nullopt;
        Event.Kind = ekMouseWheel;
        Event.WheelDelta = Button.Button == Button4 ? 1 : -1;
        return Event;
    }
    if (Button.Button == Button1)
        Event.Button = mbLeft;
    else if (Button.Button == Button2)
        Event.Button = mbMiddle;
    else if (Button.Button == Button3)
        Event.Button = mbRight;
    else
        return std::nullopt;
    Event.Kind = Button.Press ? ekMouseDown : ekMouseUp;
    if (Button.Press)
    {
        // A press that completed a double click cannot begin another, so four quick clicks count
        // 1, 2, 1, 2.
        const bool Double = !History.WasDouble && Button.Button == History.Button
                            && Button.Time - History.Time <= DoubleClickMs
                            && std::abs(Button.Position.X - History.Position.X) <= DoubleClickSlop
                            && std::abs(Button.Position.Y - History.Position.Y) <= DoubleClickSlop;
        Event.ClickCount = Double ? 2 : 1;
        // Recorded for any of the three buttons, so left, right, left in quick succession makes no
        // double click.
        History = {Button.Button, Button.Time, Button.Position, Double};
    }
    return Event;
}

// Grabs starting or ending, moves to or from a child window and focus that merely follows the
// pointer are left out, as the window has not truly gained or lost the keyboard.
bool FocusChangeCounts(int Mode, int Detail)
{
    return Mode != NotifyGrab && Mode != NotifyUngrab && Detail != NotifyPointer && Detail != NotifyInferior;
}

bool THeldButtons::LostIn(unsigned State) const
{
    // True when a button noted as pressed is missing from State, meaning its release was never
    // seen. X reports the state from just before an event, so a press must be checked before Note
    // records it, or it would itself look lost.
    return (FMask & ~State) != 0;
}

void THeldButtons::Note(bool Press, unsigned Button)
{
    // Indexed by X button number; there is no button 0, so its mask is empty.
    static constexpr unsigned Masks[] = {0, Button1Mask, Button2Mask, Button3Mask};
    if (Button >= std::size(Masks))
        return;    // the wheel's press and release come together: nothing stays held
    if (Press)
        FMask |= Masks[Button];
    else
        FMask &= ~Masks[Button];
}

bool GrabTookPointer(int Mode, bool ButtonHeld)
{
    // Without a held button there is no release to miss, so a grab then does not count, and
    // neither does NotifyUngrab.
    return ButtonHeld && Mode == NotifyGrab;
}
