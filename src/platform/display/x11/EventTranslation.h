#pragma once
// The translation of X input into the display's events, as pure functions of what the server said
// (keysyms, modifier state, buttons, timestamps) and a little remembered state: no connection, so
// tables test them without a server. Keysyms, modifier masks and button numbers are the protocol's
// numbers (X11/keysym.h and X11/X.h name them); no Xlib header is needed here.
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display/Display.h"

using TKeySym = std::uint32_t;

// Shift, Control and Mod1 (Alt) of a core event's state.
TShiftState ShiftStateOf(unsigned ModifierState);

// What the keymap says about one key.
struct TKeySymbols
{
    unsigned Keycode = 0;
    TKeySym Typed = 0;    // as typed: shift, NumLock and the active group applied
    // The key's level-1 keysym in each of its groups, in the keymap's order.
    std::array<TKeySym, 4> GroupLevel1{};
    int GroupCount = 0;
    int ActiveGroup = 0;    // the keyboard's group; a key with fewer groups wraps it into range
    // Each group's level-1 keysym on the key at the US A: a letter of another script there marks
    // the group as a layout of that script, whose other keys are letter keys too.
    std::array<TKeySym, 4> GroupKeyA{};
};

// The virtual key: the named keys by their typed keysym; letters by their Latin meaning in every
// layout (the active group's Latin letter; on a layout of another script, else the first group with
// one, else the letter at the key's position on the US layout); digits by the active group's level
// 1, or the key's position on the number row where that is no digit. A Latin layout's own symbols
// (AZERTY's comma where US has M) name no letter.
std::uint16_t VirtualKeyOf(const TKeySymbols& Key);

// Latin-1 from XLookupString to Windows-1252: the printable characters agree; controls and the C1
// range (which Windows-1252 uses for other letters) are not typed text.
std::string TypedText(std::string_view Latin1);

// A key press or release as it came.
struct TKeyInput
{
    bool Press = true;
    unsigned ModifierState = 0;
    std::uint32_t Time = 0;
    TKeySymbols Symbols;
    std::string Typed;    // XLookupString's bytes
};

// The keys held down, for telling an auto-repeated press from a first one.
using TKeysDown = std::bitset<256>;

// ekKeyDown or ekKeyUp; Down notes the press or forgets the release. Nothing for a keycode past
// the table.
std::optional<TInputEvent> TranslateKey(const TKeyInput& Key, TKeysDown& Down);

// Without detectable auto-repeat a repeat comes as a release with a press of the same key right
// behind it: true when the release (Keycode at Time) and the next event in the queue are that.
bool ReleaseIsAutoRepeat(unsigned Keycode, std::uint32_t Time, bool NextIsPress, unsigned NextKeycode,
                         std::uint32_t NextTime);

// The last press, for telling a double click.
struct TClickHistory
{
    unsigned Button = 0;    // none yet
    std::uint32_t Time = 0;
    TPoint Position;
    bool WasDouble = false;
};

struct TButtonInput
{
    bool Press = true;
    unsigned Button = 1;    // the core protocol's: 1 left, 2 middle, 3 right, 4 and 5 the wheel
    TPoint Position;
    unsigned ModifierState = 0;
    std::uint32_t Time = 0;
};

// ekMouseDown, ekMouseUp or ekMouseWheel (a wheel step is a press and a release: one notch, on the
// press); nothing for other buttons. A second press of the same button soon enough and near
// enough is a double click, a third starts a new pair.
std::optional<TInputEvent> TranslateButton(const TButtonInput& Button, TClickHistory& History);

// A focus change worth reporting: not the pointer's nor a grab's, nor one between our own windows.
bool FocusChangeCounts(int Mode, int Detail);

// The buttons the display counts as held (as the core state's Button1Mask..Button3Mask bits):
// pressed on the window, not released and not lost since. A release can go missing (the window was
// unmapped or another client took the pointer): the state of a later pointer event, which lists
// the buttons down just before it, then lacks one.
class THeldButtons
{
public:
    bool Any() const { return FMask != 0; }
    bool LostIn(unsigned State) const;
    void Note(bool Press, unsigned Button);
    void Forget() { FMask = 0; }

private:
    unsigned FMask = 0;
};

// A LeaveNotify or FocusOut of this mode, while a button is held, shows that another client or
// the window manager grabbed the pointer or keyboard: the release will not come to us.
bool GrabTookPointer(int Mode, bool ButtonHeld);
