// TX11Display's event handlers: one per X event type, in a table indexed by the type. Protocol
// traffic (selections, pings, keymap changes) is answered whichever window it is for; the window's
// events go to the message box while one is up and the event is for its window.
#include <array>
#include <optional>
#include <vector>

#include "platform/display/x11/X11Display.h"

#include "platform/display/x11/Connection.h"
#include "platform/display/x11/Keyboard.h"
#include "platform/display/x11/MessageBox.h"
#include "platform/display/x11/Properties.h"
#include "platform/display/x11/SelectionOwner.h"
#include "platform/display/x11/WindowImage.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
constexpr int MaxSizeRestores = 3;
}    // namespace

struct TX11Display::TEventHandlers
{
    using THandler = void (*)(TX11Display&, XEvent&);

    // The window's events go to the message box while it is up and its window is theirs.
    static bool ForMainWindow(TX11Display& Display, XEvent& Event)
    {
        if (Display.FBox != nullptr && Event.xany.window == Display.FBox->Id())
        {
            Display.FBox->Handle(Event, Display.FLastTime);
            return false;
        }
        return Display.FWindow != 0 && Event.xany.window == Display.FWindow;
    }

    static bool Modal(const TX11Display& Display) { return Display.FBox != nullptr; }

    static void NoteTime(TX11Display& Display, const XEvent& Event)
    {
        switch (Event.type)
        {
        case KeyPress: case KeyRelease: Display.FLastTime = Event.xkey.time; break;
        case ButtonPress: case ButtonRelease: Display.FLastTime = Event.xbutton.time; break;
        case MotionNotify: Display.FLastTime = Event.xmotion.time; break;
        case PropertyNotify: Display.FLastTime = Event.xproperty.time; break;
        case EnterNotify: case LeaveNotify: Display.FLastTime = Event.xcrossing.time; break;
        default: break;
        }
    }

    static void OnKey(TX11Display& Display, XEvent& Event)
    {
        if (!ForMainWindow(Display, Event) || Modal(Display))
            return;
        XKeyEvent& Key = Event.xkey;
        const bool Press = Event.type == KeyPress;
        ::Display* Dpy = Display.FConnection->Dpy();
        if (!Press && !Display.FKeyboard->DetectableRepeat() && XEventsQueued(Dpy, QueuedAfterReading) > 0)
        {
            XEvent Next;
            XPeekEvent(Dpy, &Next);
            if (ReleaseIsAutoRepeat(Key.keycode, static_cast<std::uint32_t>(Key.time), Next.type == KeyPress,
                                    Next.xkey.keycode, static_cast<std::uint32_t>(Next.xkey.time)))
                return;
        }
        const TKeyInput Input = Display.FKeyboard->Describe(Key, Press);
        if (std::optional<TInputEvent> Translated = TranslateKey(Input, Display.FKeysDown))
        {
            // The key as X names it, for assistive technology's key listeners.
            Translated->KeySym = Input.Symbols.Typed;
            Translated->KeyCode = static_cast<std::uint16_t>(Key.keycode);
            Translated->KeyModifiers = static_cast<std::uint16_t>(Key.state);
            if (const char* Name = Input.Symbols.Typed != NoSymbol ? XKeysymToString(Input.Symbols.Typed) : nullptr)
                Translated->KeyName = Name;
            Display.Push(std::move(*Translated));
        }
    }

    static void OnButton(TX11Display& Display, XEvent& Event)
    {
        if (!ForMainWindow(Display, Event) || Modal(Display))
            return;
        const XButtonEvent& Button = Event.xbutton;
        if (Display.FHeld.LostIn(Button.state))
            Display.LosePointer();
        Display.NoteButton(Event.type == ButtonPress, Button.button);
        const TButtonInput Input{Event.type == ButtonPress, Button.button, {Button.x, Button.y}, Button.state,
                                 static_cast<std::uint32_t>(Button.time)};
        if (std::optional<TInputEvent> Translated = TranslateButton(Input, Display.FClicks))
            Display.Push(std::move(*Translated));
    }

    static void OnMotion(TX11Display& Display, XEvent& Event)
    {
        if (!ForMainWindow(Display, Event) || Modal(Display))
            return;
        if (Display.FHeld.LostIn(Event.xmotion.state))
            Display.LosePointer();
        TInputEvent Moved;
        Moved.Kind = ekMouseMove;
        Moved.Position = {Event.xmotion.x, Event.xmotion.y};
        Moved.Shift = ShiftStateOf(Event.xmotion.state);
        Moved.Time = static_cast<std::uint32_t>(Event.xmotion.time);
        if (!Display.FQueue.empty() && Display.FQueue.back().Kind == ekMouseMove)
            Display.FQueue.back() = Moved;    // a run of motion is worth only its last position
        else
            Display.Push(Moved);
    }

    // Another client grabbed the pointer while a button was held here.
    static void OnLeave(TX11Display& Display, XEvent& Event)
    {
        if (ForMainWindow(Display, Event) && !Modal(Display)
            && GrabTookPointer(Event.xcrossing.mode, Display.FHeld.Any()))
            Display.LosePointer();
    }

    static void OnFocus(TX11Display& Display, XEvent& Event)
    {
        if (!ForMainWindow(Display, Event))
            return;
        if (Event.type == FocusOut && !Modal(Display) && GrabTookPointer(Event.xfocus.mode, Display.FHeld.Any()))
            Display.LosePointer();
        if (!FocusChangeCounts(Event.xfocus.mode, Event.xfocus.detail))
            return;
        const bool In = Event.type == FocusIn;
        if (In == Display.FHasFocus)
            return;
        Display.FHasFocus = In;
        if (!In)
            Display.FKeysDown.reset();    // their releases go elsewhere now
        Display.PushAtLastTime(In ? ekFocusIn : ekFocusOut);
    }

    static void OnExpose(TX11Display& Display, XEvent& Event)
    {
        if (!ForMainWindow(Display, Event))
            return;
        // Reported before a paint of the whole window reached the server: painted over already
        // (the map's exposure, after the first frame was sent).
        if (Event.xexpose.serial < Display.FWholePaintFrom && Display.FPendingExpose.IsEmpty())
            return;
        // Each exposed pixel must be covered: the run is merged into its bounding rectangle.
        Display.FPendingExpose = Display.FPendingExpose.Union(
            TRect::FromBounds(Event.xexpose.x, Event.xexpose.y, Event.xexpose.width, Event.xexpose.height));
        if (Event.xexpose.count != 0)
            return;
        const TRect Exposed = Display.FPendingExpose;
        Display.FPendingExpose = {};
        if (Modal(Display))
        {
            // The program's loop waits for the box: the form paints the part now, as the loop
            // would have it painted.
            if (Display.FRepaint)
                Display.FRepaint(Exposed);
            return;
        }
        TInputEvent Exposure;
        Exposure.Kind = ekExpose;
        Exposure.Rect = Exposed;
        Exposure.Time = static_cast<std::uint32_t>(Display.FLastTime);
        Display.Push(Exposure);
    }

    static void OnMap(TX11Display& Display, XEvent& Event)
    {
        if (!ForMainWindow(Display, Event))
            return;
        Display.FMapped = true;
        Display.OnMapped();
        Display.SetMinimized(false);
    }

    static void OnUnmap(TX11Display& Display, XEvent& Event)
    {
        if (!ForMainWindow(Display, Event))
            return;
        Display.FMapped = false;
        if (Display.FWithdrawing)
            return;
        Display.LosePointer();    // its release will go elsewhere
        Display.SetMinimized(true);
    }

    // A fixed window that someone else resized (some window managers grant other clients'
    // requests past the size hints) asks for its own size back. A few times only: a manager that
    // insists wins, rather than the two of them waking each other for ever.
    static void OnConfigure(TX11Display& Display, XEvent& Event)
    {
        if (!ForMainWindow(Display, Event))
            return;
        const XConfigureEvent& Configure = Event.xconfigure;
        const TWindowLook& Params = Display.FParams;
        if (Params.Resizable || Configure.window != Display.FWindow || Configure.send_event)
            return;
        if (Configure.width == Params.ClientWidth && Configure.height == Params.ClientHeight)
        {
            Display.FSizeRestores = 0;
            return;
        }
        if (Display.FSizeRestores >= MaxSizeRestores)
            return;
        ++Display.FSizeRestores;
        ::Display* Dpy = Display.FConnection->Dpy();
        XResizeWindow(Dpy, Display.FWindow, static_cast<unsigned>(Params.ClientWidth),
                      static_cast<unsigned>(Params.ClientHeight));
        XFlush(Dpy);
    }

    // Another client destroyed the window (ours is forgotten before it is destroyed).
    static void OnDestroy(TX11Display& Display, XEvent& Event)
    {
        if (!ForMainWindow(Display, Event) || Event.xdestroywindow.window != Display.FWindow)
            return;
        Display.WindowDestroyedByOthers();
    }

    static void OnProperty(TX11Display& Display, XEvent& Event)
    {
        // The timestamp the selections asked for, on whichever window owns them.
        const XPropertyEvent& Property = Event.xproperty;
        if (Property.window == Display.FConnection->Root())
        {
            // The accessibility bus published or withdrawn; the handler may stop the watch.
            if (Display.FAccessibilityBusAtom != 0 && Property.atom == Display.FAccessibilityBusAtom && Display.FOnAccessibilityBus)
            {
                const std::function<void()> Notify = Display.FOnAccessibilityBus;
                Notify();
            }
            return;
        }
        if (Display.FSelections->OnPropertyNotify(Property) || !ForMainWindow(Display, Event))
            return;
        TXConnection& Connection = *Display.FConnection;
        if (Property.atom == Connection[atNetFrameExtents])
        {
            ++Display.FFrameExtentsChanges;
            Display.OnFrameExtentsChanged();
        }
        else if (Property.atom == Connection[atWmState] && Property.state == PropertyNewValue)
        {
            const std::vector<long> State =
                Display.FProperties->GetLongs(Display.FWindow, Connection[atWmState], Connection[atWmState]);
            if (!State.empty() && State[0] == IconicState)
            {
                // Some window managers iconify without unmapping.
                if (!Display.FMinimized)
                    Display.LosePointer();
                Display.SetMinimized(true);
            }
            else if (!State.empty() && State[0] == NormalState && Display.FMapped)
                Display.SetMinimized(false);
        }
    }

    static void OnClientMessage(TX11Display& Display, XEvent& Event)
    {
        TXConnection& Connection = *Display.FConnection;
        const XClientMessageEvent& Message = Event.xclient;
        if (Message.message_type != Connection[atWmProtocols])
        {
            ForMainWindow(Display, Event);
            return;
        }
        if (static_cast<Atom>(Message.data.l[0]) == Connection[atNetWmPing])
        {
            // Answered at once, even while a message box is up, so the WM never thinks us hung.
            XEvent Pong = Event;
            Pong.xclient.window = Connection.Root();
            XSendEvent(Connection.Dpy(), Connection.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &Pong);
            XFlush(Connection.Dpy());
            return;
        }
        if (!ForMainWindow(Display, Event) || static_cast<Atom>(Message.data.l[0]) != Connection[atWmDeleteWindow])
            return;
        if (Modal(Display))
            return;    // the box is modal: the main window cannot close under it
        TInputEvent Close;
        Close.Kind = ekClose;
        Close.Time = static_cast<std::uint32_t>(Message.data.l[1]);
        if (Message.data.l[1] != 0)
            Display.FLastTime = static_cast<Time>(Message.data.l[1]);
        Display.Push(Close);
    }

    // Protocol traffic, answered whichever window it is for.
    static void OnSelectionRequest(TX11Display& Display, XEvent& Event)
    {
        Display.FSelections->OnSelectionRequest(Event.xselectionrequest);
    }

    static void OnSelectionClear(TX11Display& Display, XEvent& Event)
    {
        if (!Display.FSelections->OnSelectionClear(Event.xselectionclear))
            return;
        TInputEvent Lost;
        Lost.Kind = ekSelectionLost;
        Lost.Time = static_cast<std::uint32_t>(Event.xselectionclear.time);
        Display.Push(Lost);
    }

    static void OnSelectionNotify(TX11Display& Display, XEvent& Event)
    {
        Display.FSelections->OnSelectionNotify(Event.xselection);
    }

    static void OnMappingNotify(TX11Display& Display, XEvent& Event)
    {
        Display.FKeyboard->HandleMappingNotify(Event);
    }

    // Events of other types that name a window still reach the message box.
    static void OnOther(TX11Display& Display, XEvent& Event)
    {
        ForMainWindow(Display, Event);
    }

    static const std::array<THandler, LASTEvent> Table;
};

const std::array<TX11Display::TEventHandlers::THandler, LASTEvent> TX11Display::TEventHandlers::Table = [] {
    std::array<THandler, LASTEvent> Handlers{};
    Handlers.fill(&OnOther);
    Handlers[KeyPress] = Handlers[KeyRelease] = &OnKey;
    Handlers[ButtonPress] = Handlers[ButtonRelease] = &OnButton;
    Handlers[MotionNotify] = &OnMotion;
    Handlers[FocusIn] = Handlers[FocusOut] = &OnFocus;
    Handlers[LeaveNotify] = &OnLeave;
    Handlers[Expose] = &OnExpose;
    Handlers[MapNotify] = &OnMap;
    Handlers[UnmapNotify] = &OnUnmap;
    Handlers[ConfigureNotify] = &OnConfigure;
    Handlers[DestroyNotify] = &OnDestroy;
    Handlers[PropertyNotify] = &OnProperty;
    Handlers[ClientMessage] = &OnClientMessage;
    Handlers[SelectionRequest] = &OnSelectionRequest;
    Handlers[SelectionClear] = &OnSelectionClear;
    Handlers[SelectionNotify] = &OnSelectionNotify;
    Handlers[MappingNotify] = &OnMappingNotify;
    return Handlers;
}();

void TX11Display::Dispatch(XEvent& Event)
{
    TEventHandlers::NoteTime(*this, Event);
    if (FKeyboard->HandleXkbEvent(Event))
        return;
    if (Event.type >= 0 && Event.type < LASTEvent)
        TEventHandlers::Table[static_cast<std::size_t>(Event.type)](*this, Event);
}
