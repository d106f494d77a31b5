#include "platform/display/x11/Keyboard.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/XKBlib.h>
#include <X11/Xutil.h>

namespace
{
constexpr KeyCode UsKeyA = 38;    // the key at the US A, in the evdev and xfree86 keycodes alike
}    // namespace

void TKeyboard::Enable()
{
    if (FEnabled)
        return;
    FEnabled = true;
    Bool Supported = False;
    FDetectableRepeat = XkbSetDetectableAutoRepeat(FDpy, True, &Supported) && Supported;
}

void TKeyboard::FollowKeymapChanges()
{
    if (!FEnabled || FFollowing)
        return;
    FFollowing = true;
    int Opcode = 0, EventBase = 0, ErrorBase = 0, Major = XkbMajorVersion, Minor = XkbMinorVersion;
    if (!XkbQueryExtension(FDpy, &Opcode, &EventBase, &ErrorBase, &Major, &Minor))
        return;
    FXkbEventBase = EventBase;
    // The map of the core keyboard changing (setxkbmap, a new keyboard); the group each key event
    // was typed in comes in its state.
    const unsigned Events = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(FDpy, XkbUseCoreKbd, Events, Events);
}

bool TKeyboard::HandleXkbEvent(XEvent& Event)
{
    if (FXkbEventBase < 0 || Event.type != FXkbEventBase)
        return false;
    const auto& Xkb = reinterpret_cast<const XkbAnyEvent&>(Event);
    if (Xkb.xkb_type == XkbNewKeyboardNotify || Xkb.xkb_type == XkbMapNotify)
        XkbRefreshKeyboardMapping(reinterpret_cast<XkbMapNotifyEvent*>(&Event));
    return true;
}

void TKeyboard::HandleMappingNotify(XEvent& Event)
{
    if (Event.xmapping.request == MappingKeyboard || Event.xmapping.request == MappingModifier)
        XRefreshKeyboardMapping(&Event.xmapping);
}

TKeyInput TKeyboard::Describe(XKeyEvent& Key, bool Press)
{
    TKeyInput Input;
    Input.Press = Press;
    Input.ModifierState = Key.state;
    Input.Time = static_cast<std::uint32_t>(Key.time);
    char Bytes[32];
    KeySym Typed = NoSymbol;
    const int Count = XLookupString(&Key, Bytes, sizeof Bytes, &Typed, nullptr);
    Input.Typed.assign(Bytes, static_cast<std::size_t>(Count > 0 ? Count : 0));
    TKeySymbols& Symbols = Input.Symbols;
    Symbols.Keycode = Key.keycode;
    Symbols.Typed = static_cast<TKeySym>(Typed);
    Symbols.ActiveGroup = XkbGroupForCoreState(Key.state);
    const auto Keycode = static_cast<KeyCode>(Key.keycode);
    for (int Group = 0; Group < static_cast<int>(Symbols.GroupLevel1.size()); ++Group)
    {
        const KeySym Level1 = XkbKeycodeToKeysym(FDpy, Keycode, Group, 0);
        if (Level1 == NoSymbol)
            break;    // past the key's groups
        Symbols.GroupLevel1[static_cast<std::size_t>(Group)] = static_cast<TKeySym>(Level1);
        Symbols.GroupKeyA[static_cast<std::size_t>(Group)] =
            static_cast<TKeySym>(XkbKeycodeToKeysym(FDpy, UsKeyA, Group, 0));
        Symbols.GroupCount = Group + 1;
    }
    if (Symbols.GroupCount == 0)
    {
        // A server without XKB: the core map's first keysym.
        Symbols.GroupLevel1[0] = static_cast<TKeySym>(XLookupKeysym(&Key, 0));
        Symbols.GroupCount = Symbols.GroupLevel1[0] != NoSymbol ? 1 : 0;
    }
    return Input;
}
