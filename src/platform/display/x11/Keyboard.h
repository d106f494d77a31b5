#pragma once
// The keyboard as the server describes it: detectable auto-repeat, the keymap's keysyms for a key
// in each of its groups (read through XKB, whose map and new-keyboard notifications keep Xlib's
// copy current while layouts change), and a key event described for the pure translation.
//
// Private to display/x11: included only by its .cpp files (Xlib's types in the interface).
#include "platform/display/x11/EventTranslation.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>

class TKeyboard
{
public:
    explicit TKeyboard(Display* Dpy) : FDpy(Dpy) {}

    // Detectable auto-repeat: round trips the first frame need not wait for. Until then a held
    // key's repeats are told apart by their timestamps.
    void Enable();
    // Asks for XKB's map and new-keyboard notifications (once, after Enable): one request, sent
    // after the first frame.
    void FollowKeymapChanges();
    bool DetectableRepeat() const { return FDetectableRepeat; }

    // True for an XKB event (which it handles: a changed keymap is read again).
    bool HandleXkbEvent(XEvent& Event);
    // A core MappingNotify: xdotool and layout switches remap keys.
    void HandleMappingNotify(XEvent& Event);

    // The key event with its keysyms in every group of the key and the text it types.
    TKeyInput Describe(XKeyEvent& Key, bool Press);

private:
    Display* FDpy;
    bool FEnabled = false;
    bool FFollowing = false;
    bool FDetectableRepeat = false;
    int FXkbEventBase = -1;
};
