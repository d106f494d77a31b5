#include "platform/display/x11/X11Display.h"
#include "platform/display/x11/PrimaryMonitor.h"
#include "platform/display/x11/RequestBatch.h"
#include "platform/display/x11/SharedMemory.h"
#include "platform/display/x11/X11Accessibility.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include "platform/graphics/DeviceContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/Surface.h"
#include "platform/runtime/FloatingPoint.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace
{

constexpr unsigned long FacePixel = 0x00C0C0C0;    // the face colour, shown where our surface does not reach
constexpr int FrameExtentsWaitMs = 500;
// A monitor read this recently is still the one to centre on.
constexpr std::int64_t MonitorFreshMs = 1000;
constexpr int ClipboardHandOverMs = 1500;
constexpr int ServerTimeWaitMs = 1000;
constexpr int MaxSizeRestores = 3;
constexpr int DoubleClickMs = 500;
constexpr int DoubleClickSlop = 2;
constexpr unsigned long RepeatGapMs = 20;    // a release and a press closer than this are one auto-repeat

// ---- process-wide hooks: X's error handlers and signal handlers cannot carry our state ------------

int GErrorTrapDepth = 0;
int GTrappedErrors = 0;

int OnXError(Display* Dpy, XErrorEvent* Error)
{
    if (GErrorTrapDepth > 0)
    {
        ++GTrappedErrors;    // expected: a requestor window that went away, an shm attach refused
        return 0;
    }
    char Text[256] = {};
    XGetErrorText(Dpy, Error->error_code, Text, sizeof Text);
    std::fprintf(stderr, "tuvelka: X error: %s (request %d.%d)\n", Text, Error->request_code, Error->minor_code);
    return 0;    // Xlib's default handler would end the program here
}

// Quiet: the exit handler below records the loss and the loop ends the session with ekQuit.
int OnXIOError(Display*)
{
    return 0;
}

void OnXIOErrorExit(Display*, void* UserData)
{
    *static_cast<bool*>(UserData) = true;
}

int GSignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const int Saved = errno;
    const char Byte = 1;
    [[maybe_unused]] const ssize_t Written = write(GSignalPipe[1], &Byte, 1);
    errno = Saved;
}

// Counts the X errors raised by the requests made while it lives; Finish waits for their replies.
class TErrorTrap
{
public:
    explicit TErrorTrap(Display* Dpy) : FDpy(Dpy), FBefore(GTrappedErrors) { ++GErrorTrapDepth; }
    ~TErrorTrap()
    {
        if (!FFinished)
            --GErrorTrapDepth;
    }
    // True when no error was raised.
    bool Finish()
    {
        XSync(FDpy, False);
        --GErrorTrapDepth;
        FFinished = true;
        return GTrappedErrors == FBefore;
    }

private:
    Display* FDpy;
    int FBefore;
    bool FFinished = false;
};

std::int64_t MonotonicMs()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<std::int64_t>(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000;
}

TShiftState ShiftOf(unsigned int State)
{
    TShiftState Shift = 0;
    if (State & ShiftMask)
        Shift |= ssShift;
    if (State & ControlMask)
        Shift |= ssCtrl;
    if (State & Mod1Mask)
        Shift |= ssAlt;
    return Shift;
}

// Sym is the keysym of the key as typed (shift and NumLock applied); Sym0 the level-1 keysym,
// which letters and digits are matched on so Ctrl+C and Shift+1 still name their keys.
std::uint16_t VirtualKeyOf(KeySym Sym, KeySym Sym0)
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
    case XK_Shift_L: case XK_Shift_R: return vkShift;
    case XK_Control_L: case XK_Control_R: return vkControl;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return vkMenu;
    default: break;
    }
    if (Sym >= XK_KP_0 && Sym <= XK_KP_9)
        return static_cast<std::uint16_t>(0x60 + (Sym - XK_KP_0));    // the numeric keypad's own codes
    if (Sym0 >= XK_a && Sym0 <= XK_z)
        return static_cast<std::uint16_t>('A' + (Sym0 - XK_a));
    if (Sym0 >= XK_A && Sym0 <= XK_Z)
        return static_cast<std::uint16_t>('A' + (Sym0 - XK_A));
    if (Sym0 >= XK_0 && Sym0 <= XK_9)
        return static_cast<std::uint16_t>('0' + (Sym0 - XK_0));
    return vkNone;
}

// Latin-1 from XLookupString to Windows-1252: the printable characters agree; controls and the C1
// range (which Windows-1252 uses for other letters) are not typed text.
std::string TypedText(const char* Bytes, int Count)
{
    std::string Text;
    for (int I = 0; I < Count; ++I)
    {
        const auto C = static_cast<unsigned char>(Bytes[I]);
        if ((C >= 0x20 && C < 0x7F) || C >= 0xA0)
            Text += static_cast<char>(C);
    }
    return Text;
}

std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> Lines(1);
    for (char C : Text)
    {
        if (C == '\n')
            Lines.emplace_back();
        else if (C != '\r')
            Lines.back() += C;
    }
    return Lines;
}

}    // namespace

// ---- the state behind TX11Display -----------------------------------------------------------------

// In TWindowAtoms order, WM_LOCALE_NAME, its last member, left out (see Atoms()).
constexpr const char* WindowAtomNames[] = {
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CLIENT_LEADER", "_NET_WM_PING", "_NET_WM_NAME",
    "_NET_WM_ICON_NAME", "_NET_WM_PID", "_NET_WM_ICON", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW",
    "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "UTF8_STRING",
};
// In TLateAtoms order.
constexpr const char* LateAtomNames[] = {
    "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_MODAL", "CLIPBOARD", "TARGETS", "TIMESTAMP", "MULTIPLE", "ATOM_PAIR",
    "TEXT", "text/plain;charset=utf-8", "CLIPBOARD_MANAGER", "SAVE_TARGETS", "_TUVELKA_SAVE", "_TUVELKA_TIME",
};

struct TX11Display::TState
{
    // What the window and its events need from the start.
    struct TWindowAtoms
    {
        Atom WmProtocols, WmDeleteWindow, WmState, WmClientLeader, NetWmPing, NetWmName, NetWmIconName,
            NetWmPid, NetWmIcon, NetWmWindowType, NetWmWindowTypeNormal, NetWmState, NetWmStateAbove,
            NetSupported, NetSupportingWmCheck, NetActiveWindow, NetRequestFrameExtents, NetFrameExtents,
            MotifWmHints, Utf8String, WmLocaleName;
    };
    // What only message boxes and the selections need: asked for once the first frame is out.
    struct TLateAtoms
    {
        Atom NetWmWindowTypeDialog, NetWmStateModal, Clipboard, Targets, Timestamp, Multiple, AtomPair, Text,
            TextPlainUtf8, ClipboardManager, SaveTargets, OurSaveProperty, OurTimeProperty;
    };

    struct TSelection
    {
        bool Owned = false;
        std::string Text;    // Windows-1252
        Time Since = 0;
    };

    struct TExtents
    {
        long Left = 0, Right = 0, Top = 0, Bottom = 0;
        friend bool operator==(const TExtents&, const TExtents&) = default;
    };

    struct TMessageBox;

    Display* Dpy = nullptr;
    int ScreenNumber = 0;
    Window Root = 0;
    Visual* ScreenVisual = nullptr;
    int Depth = 0;
    // Through Atoms() and LateAtoms(), which read them on first use; the batches fill the arrays.
    TWindowAtoms WindowAtoms{};
    TLateAtoms KnownLateAtoms{};
    Atom WindowAtomValues[std::size(WindowAtomNames)] = {};
    Atom LateAtomValues[std::size(LateAtomNames)] = {};
    TExtensionCodes Randr;
    TExtensionCodes SharedMemory;
    std::unique_ptr<TRequestBatch> StartRequests;    // the window atoms and the two extensions
    std::unique_ptr<TRequestBatch> LateAtomRequests;
    bool LateAtomsKnown = false;
    int PixelsPerInch = 96;
    TRect Monitor;    // the primary monitor, or the whole screen

    bool IoError = false;    // the server is gone: no X call may follow
    bool Ended = false;      // ekQuit delivered; later waits return it again
    std::deque<TInputEvent> Queue;
    Time LastTime = 0;

    // The window.
    Window Win = 0;
    TWindowParams Params;
    int SizeRestores = 0;    // requests for our own size since the window last had it
    bool Mapped = false;
    bool EverShown = false;
    bool Minimized = false;
    bool HasFocus = false;
    bool CheckExtentsAtMap = false;
    bool Withdrawing = false;
    TExtents UsedExtents;
    int FrameExtentsChanges = 0;
    TRect PendingExpose;

    // Keyboard and mouse.
    bool DetectableRepeat = false;
    bool FirstFrameDone = false;
    std::int64_t MonitorReadMs = -1;
    std::bitset<256> KeysDown;
    Time LastPressTime = 0;
    int LastPressButton = -1;
    TPoint LastPressPoint;
    bool LastPressWasDouble = false;

    // The window's image: the last presented pixels, kept for the whole window.
    XImage* Image = nullptr;
    TShmExtension ShmExtension;
    XID ShmSegment = 0;
    char* ShmAddress = nullptr;
    bool UseShm = false;
    bool ShmBusy = false;             // the server may not have handled the last put yet
    unsigned long ShmPutRequest = 0;  // that put's request number

    // Selections: CLIPBOARD and PRIMARY, in TClipboardKind order.
    TSelection Selections[2];
    bool ManagerAnswered = false;
    int ServerTimeSeen = 0;
    Time ServerTime = 0;

    TMessageBox* Box = nullptr;
    TWaitSource* WaitSource = nullptr;    // the accessibility bus, once its module is loaded
    std::function<void()> OnAccessibilityBus;    // the bus's root property changed
    Atom AccessibilityBusAtom = 0;

    struct sigaction OldActions[3] = {};
    struct sigaction OldPipeAction = {};

    // ---- set-up

    void Open()
    {
        const char* Name = std::getenv("DISPLAY");
        if (Name == nullptr || *Name == '\0')
            throw EDisplayError("cannot open display (DISPLAY is not set)");
        Dpy = XOpenDisplay(nullptr);
        if (Dpy == nullptr)
            throw EDisplayError(std::string("cannot open display \"") + Name + "\"");

        XSetErrorHandler(OnXError);
        XSetIOErrorHandler(OnXIOError);
        XSetIOErrorExitHandler(Dpy, OnXIOErrorExit, &IoError);

        ScreenNumber = DefaultScreen(Dpy);
        Root = RootWindow(Dpy, ScreenNumber);
        ScreenVisual = DefaultVisual(Dpy, ScreenNumber);
        Depth = DefaultDepth(Dpy, ScreenNumber);
        if (ScreenVisual->c_class != TrueColor || Depth < 24 || ScreenVisual->red_mask != 0xFF0000
            || ScreenVisual->green_mask != 0x00FF00 || ScreenVisual->blue_mask != 0x0000FF)
        {
            XCloseDisplay(Dpy);
            Dpy = nullptr;
            throw EDisplayError(std::string("display \"") + Name + "\" has no 24-bit TrueColor visual");
        }

        ReadPixelsPerInch();
        SendStartRequests();
        ReadMonitor();
        InstallSignals();
    }

    // Work the first frame need not wait for: the atoms only message boxes and the selections
    // use, and XKB's detectable auto-repeat (three round trips). Done once the first frame is
    // out, or before the loop first sleeps, whichever comes first. Until then a held key's
    // repeats are told apart by their timestamps, as on a server without XKB.
    void AfterFirstFrame()
    {
        if (FirstFrameDone || IoError)
            return;
        FirstFrameDone = true;
        SendLateAtomRequests();    // their replies come in on XKB's round trips
        Bool Supported = False;
        DetectableRepeat = XkbSetDetectableAutoRepeat(Dpy, True, &Supported) && Supported;
    }

    // What the window needs from the server, in one flight: the atoms and whether RandR and
    // MIT-SHM are there. Read with the first of them that is needed, which is at once.
    void SendStartRequests()
    {
        static_assert(sizeof WindowAtomValues + sizeof(Atom) == sizeof(TWindowAtoms));
        static_assert(sizeof LateAtomValues == sizeof(TLateAtoms));
        StartRequests = std::make_unique<TRequestBatch>(Dpy);
        StartRequests->QueryExtension("RANDR", Randr);
        StartRequests->QueryExtension("MIT-SHM", SharedMemory);
        for (std::size_t I = 0; I < std::size(WindowAtomNames); ++I)
            StartRequests->InternAtom(WindowAtomNames[I], WindowAtomValues[I]);
        StartRequests->Send();
    }

    void FinishStartRequests()
    {
        if (!StartRequests)
            return;
        // XSetWMProperties interns it itself; interned here, Xlib's atom cache spares it that
        // round trip, and the wait for its reply takes the batch's on the way.
        const Atom WmLocaleName = StartRequests->Finish("WM_LOCALE_NAME");
        StartRequests.reset();
        std::memcpy(&WindowAtoms, WindowAtomValues, sizeof WindowAtomValues);
        WindowAtoms.WmLocaleName = WmLocaleName;
    }

    const TWindowAtoms& Atoms()
    {
        FinishStartRequests();
        return WindowAtoms;
    }

    const TExtensionCodes& RandrCodes()
    {
        FinishStartRequests();
        return Randr;
    }

    const TExtensionCodes& SharedMemoryCodes()
    {
        FinishStartRequests();
        return SharedMemory;
    }

    void SendLateAtomRequests()
    {
        if (LateAtomsKnown || LateAtomRequests || IoError)
            return;
        LateAtomRequests = std::make_unique<TRequestBatch>(Dpy);
        for (std::size_t I = 0; I < std::size(LateAtomNames); ++I)
            LateAtomRequests->InternAtom(LateAtomNames[I], LateAtomValues[I]);
        LateAtomRequests->Send();
    }

    const TLateAtoms& LateAtoms()
    {
        SendLateAtomRequests();
        if (LateAtomRequests)
        {
            LateAtomRequests->Finish();
            LateAtomRequests.reset();
            std::memcpy(&KnownLateAtoms, LateAtomValues, sizeof LateAtomValues);
        }
        LateAtomsKnown = true;
        return KnownLateAtoms;
    }

    void ReadPixelsPerInch()
    {
        PixelsPerInch = 96;
        const char* Resources = XResourceManagerString(Dpy);
        if (Resources == nullptr)
            return;
        XrmInitialize();
        XrmDatabase Db = XrmGetStringDatabase(Resources);
        if (Db == nullptr)
            return;
        char* Type = nullptr;
        XrmValue Value{};
        if (XrmGetResource(Db, "Xft.dpi", "Xft.Dpi", &Type, &Value) && Value.addr != nullptr)
        {
            const std::string Text(Value.addr, Value.size > 0 ? Value.size - 1 : 0);
            char* End = nullptr;
            const double Dpi = std::strtod(Text.c_str(), &End);
            // "96" and "96.0" alike; anything absurd keeps the default rather than a broken layout.
            if (End != Text.c_str() && std::isfinite(Dpi) && Dpi > 0)
                PixelsPerInch = static_cast<int>(RoundHalfAway(std::clamp(Dpi, 48.0, 480.0)));
        }
        XrmDestroyDatabase(Db);
    }

    void ReadMonitor()
    {
        Monitor = {0, 0, DisplayWidth(Dpy, ScreenNumber), DisplayHeight(Dpy, ScreenNumber)};
        MonitorReadMs = MonotonicMs();
        // A server without RandR 1.5 refuses the request; the whole screen is then the monitor.
        TErrorTrap Trap(Dpy);
        if (const std::optional<TRect> Primary = QueryPrimaryMonitor(Dpy, Root, RandrCodes()))
            Monitor = *Primary;
    }

    void InstallSignals()
    {
        if (GSignalPipe[0] < 0 && pipe2(GSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
            throw EDisplayError(std::string("cannot create the signal pipe: ") + std::strerror(errno));
        struct sigaction Action = {};
        Action.sa_handler = OnSignal;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = SA_RESTART;
        const int Signals[3] = {SIGTERM, SIGHUP, SIGINT};
        for (int I = 0; I < 3; ++I)
            sigaction(Signals[I], &Action, &OldActions[I]);
        // A write to a server that has just gone away must end in the I/O error path, not SIGPIPE.
        struct sigaction Ignore = {};
        Ignore.sa_handler = SIG_IGN;
        sigemptyset(&Ignore.sa_mask);
        sigaction(SIGPIPE, &Ignore, &OldPipeAction);
    }

    void Close()
    {
        const int Signals[3] = {SIGTERM, SIGHUP, SIGINT};
        for (int I = 0; I < 3; ++I)
            sigaction(Signals[I], &OldActions[I], nullptr);
        sigaction(SIGPIPE, &OldPipeAction, nullptr);
        if (Dpy != nullptr)
        {
            StartRequests.reset();    // they hold on to the connection
            LateAtomRequests.reset();
            // After an I/O error Xlib only frees its memory here; it sends nothing.
            XCloseDisplay(Dpy);
            Dpy = nullptr;
        }
    }

    // ---- small property helpers

    void SetAtomList(Window W, Atom Property, const std::vector<Atom>& Values)
    {
        std::vector<long> Longs(Values.begin(), Values.end());
        XChangeProperty(Dpy, W, Property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(Longs.data()), static_cast<int>(Longs.size()));
    }

    void SetLongs(Window W, Atom Property, Atom Type, const std::vector<long>& Values)
    {
        XChangeProperty(Dpy, W, Property, Type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(Values.data()), static_cast<int>(Values.size()));
    }

    void SetUtf8(Window W, Atom Property, const std::string& Utf8)
    {
        XChangeProperty(Dpy, W, Property, Atoms().Utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(Utf8.data()), static_cast<int>(Utf8.size()));
    }

    std::vector<long> GetLongs(Window W, Atom Property, Atom Type)
    {
        std::vector<long> Values;
        Atom ActualType = 0;
        int Format = 0;
        unsigned long Count = 0, After = 0;
        unsigned char* Data = nullptr;
        if (XGetWindowProperty(Dpy, W, Property, 0, 4096, False, Type, &ActualType, &Format, &Count, &After, &Data)
                == Success
            && Data != nullptr)
        {
            if (Format == 32)
            {
                const long* Longs = reinterpret_cast<const long*>(Data);
                Values.assign(Longs, Longs + Count);
            }
            XFree(Data);
        }
        return Values;
    }

    bool WindowManagerPresent()
    {
        const std::vector<long> Check = GetLongs(Root, Atoms().NetSupportingWmCheck, XA_WINDOW);
        return !Check.empty() && Check[0] != 0;
    }

    bool WmSupports(Atom Feature)
    {
        const std::vector<long> Supported = GetLongs(Root, Atoms().NetSupported, XA_ATOM);
        return std::find(Supported.begin(), Supported.end(), static_cast<long>(Feature)) != Supported.end();
    }

    TExtents ReadExtents()
    {
        TExtents E;
        const std::vector<long> Values = GetLongs(Win, Atoms().NetFrameExtents, XA_CARDINAL);
        if (Values.size() >= 4)
            E = {Values[0], Values[1], Values[2], Values[3]};
        return E;
    }

    void SendToRoot(Window About, Atom MessageType, long L0, long L1, long L2, long L3)
    {
        XEvent Ev{};
        Ev.xclient.type = ClientMessage;
        Ev.xclient.window = About;
        Ev.xclient.message_type = MessageType;
        Ev.xclient.format = 32;
        Ev.xclient.data.l[0] = L0;
        Ev.xclient.data.l[1] = L1;
        Ev.xclient.data.l[2] = L2;
        Ev.xclient.data.l[3] = L3;
        XSendEvent(Dpy, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &Ev);
    }

    // The WM_NAME / WM_ICON_NAME pair in Latin-1 for old readers, the UTF-8 pair for the rest.
    void SetNames(Window W, const std::string& Caption, const std::string& IconName)
    {
        std::string Latin1 = Cp1252ToLatin1(Caption);
        std::string IconLatin1 = Cp1252ToLatin1(IconName);
        XTextProperty NameProperty{reinterpret_cast<unsigned char*>(Latin1.data()), XA_STRING, 8,
                                   static_cast<unsigned long>(Latin1.size())};
        XTextProperty IconProperty{reinterpret_cast<unsigned char*>(IconLatin1.data()), XA_STRING, 8,
                                   static_cast<unsigned long>(IconLatin1.size())};
        XSetWMName(Dpy, W, &NameProperty);
        XSetWMIconName(Dpy, W, &IconProperty);
        SetUtf8(W, Atoms().NetWmName, Cp1252ToUtf8(Caption));
        SetUtf8(W, Atoms().NetWmIconName, Cp1252ToUtf8(IconName));
    }

    void SetNormalHints(Window W, int X, int Y, int Width, int Height, bool Fixed)
    {
        XSizeHints* Hints = XAllocSizeHints();
        Hints->flags = PPosition | PWinGravity;
        Hints->x = X;
        Hints->y = Y;
        Hints->win_gravity = NorthWestGravity;
        if (Fixed)
        {
            Hints->flags |= PMinSize | PMaxSize;
            Hints->min_width = Hints->max_width = Width;
            Hints->min_height = Hints->max_height = Height;
        }
        XSetWMNormalHints(Dpy, W, Hints);
        XFree(Hints);
    }

    // ---- the window

    void CreateWindow(const TWindowParams& P)
    {
        if (Win != 0 || IoError)
            return;
        Params = P;
        const int Width = std::max(1, P.ClientWidth);
        const int Height = std::max(1, P.ClientHeight);
        const TPoint Start = P.CenterOnScreen ? TPoint{Monitor.Left, Monitor.Top} : P.Position;

        XSetWindowAttributes Attributes{};
        Attributes.background_pixel = FacePixel;
        Attributes.border_pixel = 0;
        Attributes.bit_gravity = NorthWestGravity;
        // Motion only while a button is held: no control reacts to a bare move, so a pointer
        // passing over the window does not wake the program.
        Attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
                                | ButtonMotionMask | FocusChangeMask | StructureNotifyMask | PropertyChangeMask;
        Win = XCreateWindow(Dpy, Root, Start.X, Start.Y, static_cast<unsigned>(Width), static_cast<unsigned>(Height),
                            0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWBorderPixel | CWBitGravity | CWEventMask, &Attributes);

        std::string Latin1 = Cp1252ToLatin1(P.Caption);
        std::string IconLatin1 = Cp1252ToLatin1(P.IconName);
        XTextProperty NameProperty{reinterpret_cast<unsigned char*>(Latin1.data()), XA_STRING, 8,
                                   static_cast<unsigned long>(Latin1.size())};
        XTextProperty IconProperty{reinterpret_cast<unsigned char*>(IconLatin1.data()), XA_STRING, 8,
                                   static_cast<unsigned long>(IconLatin1.size())};

        XSizeHints* Size = XAllocSizeHints();
        Size->flags = PPosition | PWinGravity;
        Size->x = Start.X;
        Size->y = Start.Y;
        Size->win_gravity = NorthWestGravity;
        if (!P.Resizable)
        {
            Size->flags |= PMinSize | PMaxSize;
            Size->min_width = Size->max_width = Width;
            Size->min_height = Size->max_height = Height;
        }
        XWMHints* Hints = XAllocWMHints();
        Hints->flags = InputHint | StateHint | WindowGroupHint;
        Hints->input = True;
        Hints->initial_state = NormalState;
        Hints->window_group = Win;
        XClassHint* Class = XAllocClassHint();
        std::string ResName = P.ResourceName, ResClass = P.ResourceClass;
        Class->res_name = ResName.data();
        Class->res_class = ResClass.data();
        // Also WM_CLIENT_MACHINE and WM_LOCALE_NAME.
        XSetWMProperties(Dpy, Win, &NameProperty, &IconProperty, nullptr, 0, Size, Hints, Class);
        XFree(Size);
        XFree(Hints);
        XFree(Class);

        SetUtf8(Win, Atoms().NetWmName, Cp1252ToUtf8(P.Caption));
        SetUtf8(Win, Atoms().NetWmIconName, Cp1252ToUtf8(P.IconName));
        SetLongs(Win, Atoms().NetWmPid, XA_CARDINAL, {static_cast<long>(getpid())});
        SetLongs(Win, Atoms().WmClientLeader, XA_WINDOW, {static_cast<long>(Win)});
        SetAtomList(Win, Atoms().NetWmWindowType, {Atoms().NetWmWindowTypeNormal});
        SetAtomList(Win, Atoms().WmProtocols, {Atoms().WmDeleteWindow, Atoms().NetWmPing});

        if (!P.Icons.empty())
        {
            std::vector<long> Icon;
            for (const TIconImage& Image : P.Icons)
            {
                if (Image.Width <= 0 || Image.Height <= 0
                    || Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * Image.Height)
                    continue;
                Icon.push_back(Image.Width);
                Icon.push_back(Image.Height);
                Icon.insert(Icon.end(), Image.Pixels.begin(), Image.Pixels.end());    // one pixel per long
            }
            if (!Icon.empty())
                SetLongs(Win, Atoms().NetWmIcon, XA_CARDINAL, Icon);
        }

        if (!P.Maximizable || !P.Resizable || !P.Minimizable)
        {
            // Functions: RESIZE 2, MOVE 4, MINIMIZE 8, MAXIMIZE 16, CLOSE 32.
            // Decorations: BORDER 2, RESIZEH 4, TITLE 8, MENU 16, MINIMIZE 32, MAXIMIZE 64.
            long Functions = 4 | 32, Decorations = 2 | 8 | 16;
            if (P.Minimizable)
                Functions |= 8, Decorations |= 32;
            if (P.Resizable)
                Functions |= 2, Decorations |= 4;
            if (P.Maximizable)
                Functions |= 16, Decorations |= 64;
            SetLongs(Win, Atoms().MotifWmHints, Atoms().MotifWmHints, {3, Functions, Decorations, 0, 0});
        }
        WriteNetWmState();
        CreateImage(Width, Height);
        XFlush(Dpy);
    }

    // The WM drops _NET_WM_STATE when a window is withdrawn, so it is written before every map.
    void WriteNetWmState()
    {
        if (Params.StayOnTop)
            SetAtomList(Win, Atoms().NetWmState, {Atoms().NetWmStateAbove});
        else
            XDeleteProperty(Dpy, Win, Atoms().NetWmState);
    }

    // The frame's top-left corner, centred on the primary monitor by the outer size, never off
    // its top-left edge.
    TPoint CentredPosition(const TExtents& E) const
    {
        const long OuterWidth = Params.ClientWidth + E.Left + E.Right;
        const long OuterHeight = Params.ClientHeight + E.Top + E.Bottom;
        const long X = Monitor.Left + std::max(0L, (Monitor.Width() - OuterWidth) / 2);
        const long Y = Monitor.Top + std::max(0L, (Monitor.Height() - OuterHeight) / 2);
        return {static_cast<int>(X), static_cast<int>(Y)};
    }

    void PlaceAt(const TPoint& Position)
    {
        XMoveWindow(Dpy, Win, Position.X, Position.Y);
        SetNormalHints(Win, Position.X, Position.Y, Params.ClientWidth, Params.ClientHeight, !Params.Resizable);
    }

    void Centre()
    {
        // At start the monitor was read a moment ago, when the display opened.
        if (MonitorReadMs < 0 || MonotonicMs() - MonitorReadMs > MonitorFreshMs)
            ReadMonitor();
        // Only a window manager that answers the request knows the frame before the map; the
        // guess is checked against the real frame once the window is mapped either way.
        if (WmSupports(Atoms().NetRequestFrameExtents))
        {
            const int Before = FrameExtentsChanges;
            SendToRoot(Win, Atoms().NetRequestFrameExtents, 0, 0, 0, 0);
            XFlush(Dpy);
            PumpUntil([&] { return FrameExtentsChanges != Before; }, FrameExtentsWaitMs);
            if (IoError)
                return;
            UsedExtents = ReadExtents();
        }
        else
            UsedExtents = {};
        PlaceAt(CentredPosition(UsedExtents));
        CheckExtentsAtMap = true;
    }

    void ShowWindow()
    {
        if (Win == 0 || IoError)
            return;
        if (Mapped)
        {
            XRaiseWindow(Dpy, Win);
            Activate(Win);
            XFlush(Dpy);
            return;
        }
        WriteNetWmState();
        if (!EverShown && Params.CenterOnScreen)
            Centre();    // once: a later map keeps wherever the window is
        if (IoError)
            return;
        EverShown = true;
        Withdrawing = false;
        XMapRaised(Dpy, Win);
        XFlush(Dpy);
    }

    void Activate(Window W)
    {
        if (WindowManagerPresent())
            SendToRoot(W, Atoms().NetActiveWindow, 1, static_cast<long>(LastTime), 0, 0);
        else
            XSetInputFocus(Dpy, W, RevertToParent, CurrentTime);
    }

    void OnMapped()
    {
        if (Params.StayOnTop)
            SendToRoot(Win, Atoms().NetWmState, 1, static_cast<long>(Atoms().NetWmStateAbove), 0, 1);
        if (CheckExtentsAtMap)
        {
            // The first guess may have been made before the WM knew its frame; move once if so.
            CheckExtentsAtMap = false;
            const TExtents Now = ReadExtents();
            if (!(Now == UsedExtents))
            {
                UsedExtents = Now;
                PlaceAt(CentredPosition(Now));
            }
        }
        Activate(Win);
        XFlush(Dpy);
    }

    void DestroyWindow()
    {
        if (Win == 0)
            return;
        if (!IoError)
        {
            HandOverClipboard();
            Withdrawing = true;
        }
        DestroyImage();
        if (!IoError)
        {
            XDestroyWindow(Dpy, Win);
            XFlush(Dpy);
        }
        Win = 0;
        Mapped = false;
        Selections[ckClipboard] = {};
        Selections[ckPrimary] = {};
    }

    // Reports a change between iconified and shown, once per change.
    void SetMinimized(bool Value)
    {
        if (Value == Minimized)
            return;
        Minimized = Value;
        TInputEvent Event;
        Event.Kind = Value ? ekMinimized : ekRestored;
        Event.Time = static_cast<std::uint32_t>(LastTime);
        Push(Event);
    }

    // A fixed window that someone else resized (some window managers grant other clients'
    // requests past the size hints) asks for its own size back. A few times only: a manager
    // that insists wins, rather than the two of them waking each other for ever.
    void OnConfigured(const XConfigureEvent& E)
    {
        if (Params.Resizable || E.window != Win || E.send_event)
            return;
        if (E.width == Params.ClientWidth && E.height == Params.ClientHeight)
        {
            SizeRestores = 0;
            return;
        }
        if (SizeRestores >= MaxSizeRestores)
            return;
        ++SizeRestores;
        XResizeWindow(Dpy, Win, static_cast<unsigned>(Params.ClientWidth), static_cast<unsigned>(Params.ClientHeight));
        XFlush(Dpy);
    }

    // ---- the image

    void CreateImage(int Width, int Height)
    {
        // The version query is left out: version 1.0 has all this needs.
        if (const std::optional<TShmExtension> Extension = UseShmExtension(SharedMemoryCodes()))
        {
            ShmExtension = *Extension;
            const std::size_t Bytes = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4;
            const int ShmId = shmget(IPC_PRIVATE, Bytes, IPC_CREAT | 0600);
            if (ShmId >= 0)
            {
                ShmAddress = static_cast<char*>(shmat(ShmId, nullptr, 0));
                if (ShmAddress != reinterpret_cast<char*>(-1))
                {
                    ShmSegment = XAllocID(Dpy);
                    TErrorTrap Trap(Dpy);
                    ShmAttach(Dpy, ShmExtension, ShmSegment, ShmId);
                    UseShm = Trap.Finish();    // refused on a remote or restricted server
                    shmctl(ShmId, IPC_RMID, nullptr);    // gone with the last detach, even after a crash
                    // The kernel hands the segment over zeroed, and the first paint covers all of it.
                    if (UseShm)
                    {
                        Image = XCreateImage(Dpy, ScreenVisual, static_cast<unsigned>(Depth), ZPixmap, 0, ShmAddress,
                                             static_cast<unsigned>(Width), static_cast<unsigned>(Height), 32, 0);
                        if (Image != nullptr && Image->bits_per_pixel == 32 && Image->bytes_per_line == Width * 4)
                            return;
                        if (Image != nullptr)
                        {
                            Image->data = nullptr;
                            XDestroyImage(Image);
                            Image = nullptr;
                        }
                        ShmDetach(Dpy, ShmExtension, ShmSegment);
                    }
                    shmdt(ShmAddress);
                }
                else
                    shmctl(ShmId, IPC_RMID, nullptr);
            }
            ShmAddress = nullptr;
        }
        UseShm = false;
        char* Data = static_cast<char*>(std::malloc(static_cast<std::size_t>(Width) * Height * 4));
        Image = XCreateImage(Dpy, ScreenVisual, static_cast<unsigned>(Depth), ZPixmap, 0, Data,
                             static_cast<unsigned>(Width), static_cast<unsigned>(Height), 32, 0);
        if (Image == nullptr)
            std::free(Data);
        else
            FillImage();
    }

    void FillImage()
    {
        for (int Y = 0; Y < Image->height; ++Y)
        {
            auto* Row = reinterpret_cast<std::uint32_t*>(Image->data + static_cast<std::ptrdiff_t>(Y) * Image->bytes_per_line);
            std::fill(Row, Row + Image->width, static_cast<std::uint32_t>(FacePixel));
        }
    }

    // The server may still be reading the segment: it has read it once it has handled the
    // last put. Any event or reply read since carries the number of the last request handled,
    // and the next paint is nearly always for an event that came after the put, so this rarely
    // waits; otherwise a round trip proves the put done (and returns when the connection dies).
    void WaitForShmRead()
    {
        if (LastKnownRequestProcessed(Dpy) < ShmPutRequest)
            XSync(Dpy, False);
        ShmBusy = false;
    }

    void DestroyImage()
    {
        if (Image == nullptr)
            return;
        if (UseShm)
        {
            if (!IoError)
            {
                ShmDetach(Dpy, ShmExtension, ShmSegment);
                XSync(Dpy, False);
            }
            shmdt(ShmAddress);
            ShmAddress = nullptr;
            Image->data = nullptr;
        }
        XDestroyImage(Image);    // frees our malloc'ed pixels in the fallback; local, sends nothing
        Image = nullptr;
        UseShm = ShmBusy = false;
    }

    // The server handles the puts in order, so the last one's number says when the segment
    // is free.
    void PutImage(const TRect& R, bool Last = true)
    {
        if (UseShm)
        {
            TShmPut Put;
            Put.ImageWidth = Image->width;
            Put.ImageHeight = Image->height;
            Put.Depth = Depth;
            Put.X = R.Left;
            Put.Y = R.Top;
            Put.Width = R.Width();
            Put.Height = R.Height();
            if (Last)
                ShmPutRequest = NextRequest(Dpy);
            ShmPutImage(Dpy, ShmExtension, Win, DefaultGC(Dpy, ScreenNumber), ShmSegment, Put);
            ShmBusy = ShmBusy || Last;
        }
        else
            XPutImage(Dpy, Win, DefaultGC(Dpy, ScreenNumber), Image, R.Left, R.Top, R.Left, R.Top,
                      static_cast<unsigned>(R.Width()), static_cast<unsigned>(R.Height()));
    }

    TPixel* DrawingMemory(int Width, int Height)
    {
        if (Win == 0 || Image == nullptr || Image->width != Width || Image->height != Height ||
            Image->bits_per_pixel != 32 || Image->bytes_per_line != Width * 4)
            return nullptr;
        if (ShmBusy)
            WaitForShmRead();
        return reinterpret_cast<TPixel*>(Image->data);
    }

    void Present(const TSurface& Surface, std::span<const TRect> Rects)
    {
        if (Win == 0 || IoError || Image == nullptr)
            return;
        std::array<TRect, TRegion::Capacity> Clipped{};
        std::size_t Count = 0;
        for (const TRect& Rect : Rects)
        {
            const TRect R = Rect.Intersect(Surface.Bounds()).Intersect({0, 0, Image->width, Image->height});
            if (R.IsEmpty())
                continue;
            if (Count == Clipped.size())
            {
                Clipped[Count - 1] = Clipped[Count - 1].Union(R);
                continue;
            }
            Clipped[Count++] = R;
        }
        if (Count == 0)
            return;
        if (ShmBusy)
            WaitForShmRead();
        if (IoError)
            return;
        // A surface drawn in DrawingMemory is already where the server reads.
        if (reinterpret_cast<const char*>(Surface.Data()) != Image->data)
            for (std::size_t I = 0; I < Count; ++I)
                for (int Y = Clipped[I].Top; Y < Clipped[I].Bottom; ++Y)
                {
                    auto* Row = reinterpret_cast<std::uint32_t*>(Image->data + static_cast<std::ptrdiff_t>(Y) * Image->bytes_per_line);
                    std::copy(Surface.Row(Y) + Clipped[I].Left, Surface.Row(Y) + Clipped[I].Right, Row + Clipped[I].Left);
                }
        for (std::size_t I = 0; I < Count; ++I)
            PutImage(Clipped[I], I + 1 == Count);
        if (!FirstFrameDone)
        {
            XFlush(Dpy);
            AfterFirstFrame();
        }
        XFlush(Dpy);
    }

    // ---- the loop

    void Push(TInputEvent Event)
    {
        Queue.push_back(std::move(Event));
    }

    void EndSession()
    {
        if (Ended)
            return;
        Ended = true;
        TInputEvent Quit;
        Quit.Kind = ekQuit;
        Quit.Time = static_cast<std::uint32_t>(LastTime);
        Push(Quit);
    }

    // Handles every event Xlib has, without blocking. The connection is read once: what arrives
    // while these are handled wakes the next poll, so a lone event costs no second read.
    void Drain()
    {
        int Queued = IoError ? 0 : XEventsQueued(Dpy, QueuedAfterReading);
        while (!IoError && Queued > 0)
        {
            XEvent Ev;
            XNextEvent(Dpy, &Ev);
            if (IoError)
                break;
            Handle(Ev);
            Queued = XQLength(Dpy);
        }
        if (IoError)
            EndSession();
    }

    // Sleeps until the connection or the signal pipe is readable, or TimeoutMs (-1: no limit).
    // True when the extra wait source was dispatched instead.
    bool Sleep(int TimeoutMs)
    {
        if (IoError)
            return false;
        AfterFirstFrame();
        XFlush(Dpy);
        if (IoError)
        {
            EndSession();
            return false;
        }
        // A round trip since the last drain (AfterFirstFrame makes some) may have read events
        // into Xlib's queue, where poll cannot see them.
        if (XQLength(Dpy) > 0)
            return false;
        pollfd Fds[3] = {{ConnectionNumber(Dpy), POLLIN, 0}, {GSignalPipe[0], POLLIN, 0}, {-1, 0, 0}};
        int SourceTimeout = -1;
        if (WaitSource != nullptr)
        {
            Fds[2] = {WaitSource->WaitFd(), WaitSource->WaitEvents(), 0};
            SourceTimeout = WaitSource->WaitTimeoutMs();
        }
        const bool SourceFirst = SourceTimeout >= 0 && (TimeoutMs < 0 || SourceTimeout <= TimeoutMs);
        const int Ready = poll(Fds, 3, SourceFirst ? SourceTimeout : TimeoutMs);
        if (Ready > 0 && (Fds[1].revents & POLLIN))
        {
            char Bytes[64];
            while (read(GSignalPipe[0], Bytes, sizeof Bytes) > 0)
            {
            }
            EndSession();
        }
        if (WaitSource != nullptr && (Fds[2].revents != 0 || SourceTimeout == 0 || (Ready == 0 && SourceFirst)))
        {
            WaitSource->Dispatch();
            return true;
        }
        return false;
    }

    // Runs the event handling until Done() holds or TimeoutMs passes (-1: no limit). False on
    // timeout or when the session ended.
    // A session ended by a signal still has its connection: EvenAfterEnd keeps pumping then
    // (bounded by TimeoutMs), so the clipboard can still be handed over on the way out.
    bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs, bool EvenAfterEnd = false)
    {
        const std::int64_t Deadline = TimeoutMs < 0 ? -1 : MonotonicMs() + TimeoutMs;
        for (;;)
        {
            Drain();
            if (Done())
                return true;
            if (IoError || (Ended && !EvenAfterEnd))
                return false;
            int Wait = -1;
            if (Deadline >= 0)
            {
                const std::int64_t Left = Deadline - MonotonicMs();
                if (Left <= 0)
                    return false;
                Wait = static_cast<int>(std::min<std::int64_t>(Left, INT_MAX));
            }
            Sleep(Wait);
        }
    }

    bool WaitEvent(TInputEvent& Event, std::int64_t DeadlineMs)
    {
        for (;;)
        {
            if (!Queue.empty())
            {
                Event = std::move(Queue.front());
                Queue.pop_front();
                return true;
            }
            if (Ended)
            {
                Event = TInputEvent{};
                Event.Kind = ekQuit;
                return true;
            }
            Drain();
            if (!Queue.empty())
                continue;
            int Wait = -1;
            if (DeadlineMs >= 0)
            {
                const std::int64_t Left = DeadlineMs - MonotonicMs();
                if (Left <= 0)
                    return false;
                Wait = static_cast<int>(std::min<std::int64_t>(Left, INT_MAX));
            }
            // What the source changed is painted by the loop before it waits again.
            if (Sleep(Wait))
                return false;
        }
    }

    // ---- event handling

    void NoteTime(const XEvent& Ev)
    {
        switch (Ev.type)
        {
        case KeyPress: case KeyRelease: LastTime = Ev.xkey.time; break;
        case ButtonPress: case ButtonRelease: LastTime = Ev.xbutton.time; break;
        case MotionNotify: LastTime = Ev.xmotion.time; break;
        case PropertyNotify: LastTime = Ev.xproperty.time; break;
        case EnterNotify: case LeaveNotify: LastTime = Ev.xcrossing.time; break;
        default: break;
        }
    }

    void Handle(XEvent& Ev);
    void HandleMain(XEvent& Ev);
    void OnKey(XKeyEvent& Key, bool Press);
    void OnButton(const XButtonEvent& Button, bool Press);
    void OnClientMessage(const XClientMessageEvent& Message);
    void RepaintFromImage(const TRect& R)
    {
        const TRect Clipped = R.Intersect({0, 0, Image ? Image->width : 0, Image ? Image->height : 0});
        if (!Clipped.IsEmpty())
            PutImage(Clipped);
    }

    // ---- clipboard

    int SelectionIndex(Atom Selection)
    {
        if (Selection == LateAtoms().Clipboard)
            return ckClipboard;
        if (Selection == XA_PRIMARY)
            return ckPrimary;
        return -1;
    }

    Atom SelectionAtom(TClipboardKind Kind) { return Kind == ckClipboard ? LateAtoms().Clipboard : XA_PRIMARY; }

    // A timestamp from the server, for an ownership taken before any event arrived.
    Time FetchServerTime()
    {
        const int Before = ServerTimeSeen;
        XChangeProperty(Dpy, Win, LateAtoms().OurTimeProperty, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XFlush(Dpy);
        PumpUntil([&] { return ServerTimeSeen != Before; }, ServerTimeWaitMs);
        return ServerTimeSeen != Before ? ServerTime : CurrentTime;
    }

    void SetClipboardText(TClipboardKind Kind, const std::string& Text, std::uint32_t Timestamp)
    {
        if (Win == 0 || IoError)
            return;
        Time When = Timestamp != 0 ? Timestamp : LastTime;
        if (When == 0)
            When = FetchServerTime();
        const Atom Selection = SelectionAtom(Kind);
        XSetSelectionOwner(Dpy, Selection, Win, When);
        TSelection& S = Selections[Kind];
        if (XGetSelectionOwner(Dpy, Selection) == Win)
            S = {true, Text, When};
        else
            S = {};
    }

    void ClearSelection(std::uint32_t Timestamp)
    {
        TSelection& S = Selections[ckPrimary];
        if (!S.Owned || Win == 0 || IoError)
            return;
        const Time When = Timestamp != 0 ? Timestamp : LastTime;
        if (XGetSelectionOwner(Dpy, XA_PRIMARY) == Win)
            XSetSelectionOwner(Dpy, XA_PRIMARY, 0, When != 0 ? When : CurrentTime);
        S = {};
    }

    std::vector<Atom> Targets()
    {
        const TLateAtoms& L = LateAtoms();
        return {L.Targets, L.Timestamp, L.Multiple, Atoms().Utf8String, XA_STRING, L.Text, L.TextPlainUtf8};
    }

    // Writes one target of the text on the requestor; false for a target we do not offer.
    bool Convert(const TSelection& S, Window Requestor, Atom Target, Atom Property)
    {
        if (Property == 0)
            return false;
        const TLateAtoms& L = LateAtoms();
        const Atom Utf8String = Atoms().Utf8String;
        if (Target == L.Targets)
            SetAtomList(Requestor, Property, Targets());
        else if (Target == L.Timestamp)
            SetLongs(Requestor, Property, XA_INTEGER, {static_cast<long>(S.Since)});
        else if (Target == Utf8String || Target == L.Text || Target == L.TextPlainUtf8)
        {
            const std::string Utf8 = Cp1252ToUtf8(S.Text);
            XChangeProperty(Dpy, Requestor, Property, Target == L.TextPlainUtf8 ? Target : Utf8String, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(Utf8.data()),
                            static_cast<int>(Utf8.size()));
        }
        else if (Target == XA_STRING)
        {
            const std::string Latin1 = Cp1252ToLatin1(S.Text);
            XChangeProperty(Dpy, Requestor, Property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(Latin1.data()), static_cast<int>(Latin1.size()));
        }
        else
            return false;
        return true;
    }

    bool ConvertMultiple(const TSelection& S, Window Requestor, Atom Property)
    {
        Atom Type = 0;
        int Format = 0;
        unsigned long Count = 0, After = 0;
        unsigned char* Data = nullptr;
        if (XGetWindowProperty(Dpy, Requestor, Property, 0, 1024, False, AnyPropertyType, &Type, &Format, &Count,
                               &After, &Data)
                != Success
            || Data == nullptr)
            return false;
        const TLateAtoms& L = LateAtoms();
        std::vector<long> Pairs;
        if (Format == 32 && (Type == L.AtomPair || Type == XA_ATOM) && Count % 2 == 0 && Count > 0 && After == 0)
        {
            const long* Longs = reinterpret_cast<const long*>(Data);
            Pairs.assign(Longs, Longs + Count);
        }
        XFree(Data);
        if (Pairs.empty())
            return false;    // malformed: no pairs, odd count or wrong format
        for (std::size_t I = 0; I < Pairs.size(); I += 2)
        {
            const Atom Target = static_cast<Atom>(Pairs[I]);
            if (Target == L.Multiple || !Convert(S, Requestor, Target, static_cast<Atom>(Pairs[I + 1])))
                Pairs[I + 1] = 0;
        }
        SetLongs(Requestor, Property, L.AtomPair, Pairs);
        return true;
    }

    void OnSelectionRequest(const XSelectionRequestEvent& Request)
    {
        XEvent Reply{};
        Reply.xselection.type = SelectionNotify;
        Reply.xselection.display = Dpy;
        Reply.xselection.requestor = Request.requestor;
        Reply.xselection.selection = Request.selection;
        Reply.xselection.target = Request.target;
        Reply.xselection.property = 0;
        Reply.xselection.time = Request.time;

        TErrorTrap Trap(Dpy);    // the requestor may be gone by now: that must not end us
        const int Index = SelectionIndex(Request.selection);
        if (Index >= 0 && Selections[Index].Owned && Request.owner == Win
            && (Request.time == CurrentTime || Request.time >= Selections[Index].Since))
        {
            const TSelection& S = Selections[Index];
            if (Request.target == LateAtoms().Multiple)
            {
                if (Request.property != 0 && ConvertMultiple(S, Request.requestor, Request.property))
                    Reply.xselection.property = Request.property;
            }
            else
            {
                // An obsolete requestor may leave the property None: the target names it then.
                const Atom Property = Request.property != 0 ? Request.property : Request.target;
                if (Convert(S, Request.requestor, Request.target, Property))
                    Reply.xselection.property = Property;
            }
        }
        XSendEvent(Dpy, Request.requestor, False, NoEventMask, &Reply);
        Trap.Finish();
    }

    void HandOverClipboard()
    {
        const TLateAtoms& L = LateAtoms();
        if (!Selections[ckClipboard].Owned || XGetSelectionOwner(Dpy, L.Clipboard) != Win)
            return;
        if (XGetSelectionOwner(Dpy, L.ClipboardManager) == 0)
            return;    // nobody to keep the text after us
        ManagerAnswered = false;
        XConvertSelection(Dpy, L.ClipboardManager, L.SaveTargets, L.OurSaveProperty, Win,
                          LastTime != 0 ? LastTime : CurrentTime);
        XFlush(Dpy);
        // The manager fetches the targets from us meanwhile: the pump serves it.
        PumpUntil([&] { return ManagerAnswered; }, ClipboardHandOverMs, true);
    }
};

// ---- the message box ------------------------------------------------------------------------------

struct TX11Display::TState::TMessageBox
{
    TState& S;
    Window Win = 0;
    TSurface Surface;
    XImage* Image = nullptr;
    TRect Button;
    bool ButtonHeld = false;
    bool ButtonPressedLook = false;
    bool Dismissed = false;
    std::vector<std::string> Lines;
    TMessageBoxKind Kind;
    std::shared_ptr<const TFontFace> Font;
    int TextLeft = 0, TextTop = 0;

    TMessageBox(TState& State, const std::string& Caption, const std::string& Text, TMessageBoxKind BoxKind)
        : S(State), Lines(SplitLines(Text)), Kind(BoxKind), Font(GetFont({"MS Sans Serif", -11, 0}))
    {
        const int LineHeight = Font->Metrics().Height;
        int TextWidth = 0;
        for (const std::string& Line : Lines)
            TextWidth = std::max(TextWidth, MeasureText(*Font, Line).Width);
        const int TextHeight = LineHeight * static_cast<int>(Lines.size());
        const bool HasIcon = Kind == mbkError;
        const int IconSize = HasIcon ? 32 : 0;
        TextLeft = HasIcon ? 11 + 32 + 12 : 12;
        const int ContentHeight = std::max(IconSize, TextHeight);
        TextTop = 11 + (ContentHeight - TextHeight) / 2;
        const int ButtonWidth = 75, ButtonHeight = 23;
        const int Width = std::clamp(std::max(TextLeft + TextWidth + 12, ButtonWidth + 24), 120, std::max(120, S.Monitor.Width()));
        const int ButtonTop = 11 + ContentHeight + 14;
        const int Height = ButtonTop + ButtonHeight + 11;
        Button = TRect::FromBounds((Width - ButtonWidth) / 2, ButtonTop, ButtonWidth, ButtonHeight);
        Surface.Resize(Width, Height, ColorToPixel(clBtnFace));
        Paint();
        CreateWindow(Caption);
    }

    ~TMessageBox()
    {
        if (Image != nullptr)
            XDestroyImage(Image);    // our malloc'ed copy of the pixels
        if (Win != 0 && !S.IoError)
        {
            XDestroyWindow(S.Dpy, Win);
            XFlush(S.Dpy);
        }
    }

    void CreateWindow(const std::string& Caption)
    {
        const int Width = Surface.Width(), Height = Surface.Height();
        TPoint Where{S.Monitor.Left, S.Monitor.Top};
        XSetWindowAttributes Attributes{};
        Attributes.background_pixel = ColorToPixel(clBtnFace);
        Attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
                                | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
        Win = XCreateWindow(S.Dpy, S.Root, Where.X, Where.Y, static_cast<unsigned>(Width),
                            static_cast<unsigned>(Height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWEventMask, &Attributes);
        S.SetNames(Win, Caption, Caption);
        S.SetNormalHints(Win, Where.X, Where.Y, Width, Height, true);
        XWMHints* Hints = XAllocWMHints();
        Hints->flags = InputHint | StateHint;
        Hints->input = True;
        Hints->initial_state = NormalState;
        if (S.Win != 0)
        {
            Hints->flags |= WindowGroupHint;
            Hints->window_group = S.Win;
            XSetTransientForHint(S.Dpy, Win, S.Win);
        }
        XSetWMHints(S.Dpy, Win, Hints);
        XFree(Hints);
        XClassHint Class{const_cast<char*>(S.Params.ResourceName.empty() ? "tuvelka" : S.Params.ResourceName.c_str()),
                         const_cast<char*>(S.Params.ResourceClass.empty() ? "Tuvelka" : S.Params.ResourceClass.c_str())};
        XSetClassHint(S.Dpy, Win, &Class);
        S.SetLongs(Win, S.Atoms().NetWmPid, XA_CARDINAL, {static_cast<long>(getpid())});
        S.SetAtomList(Win, S.Atoms().NetWmWindowType, {S.LateAtoms().NetWmWindowTypeDialog});
        S.SetAtomList(Win, S.Atoms().WmProtocols, {S.Atoms().WmDeleteWindow, S.Atoms().NetWmPing});
        // Above a stay-on-top main window too, or the box would open beneath it.
        std::vector<Atom> State{S.LateAtoms().NetWmStateModal};
        if (S.Win == 0 || S.Params.StayOnTop)
            State.push_back(S.Atoms().NetWmStateAbove);
        S.SetAtomList(Win, S.Atoms().NetWmState, State);
        // Functions MOVE|CLOSE, decorations BORDER|TITLE|MENU: no minimise, maximise or sizing.
        S.SetLongs(Win, S.Atoms().MotifWmHints, S.Atoms().MotifWmHints, {3, 4 | 32, 2 | 8 | 16, 0, 0});

        Place();

        char* Data = static_cast<char*>(std::malloc(static_cast<std::size_t>(Width) * Height * 4));
        Image = XCreateImage(S.Dpy, S.ScreenVisual, static_cast<unsigned>(S.Depth), ZPixmap, 0, Data,
                             static_cast<unsigned>(Width), static_cast<unsigned>(Height), 32, 0);
        if (Image == nullptr)
            std::free(Data);
        XMapRaised(S.Dpy, Win);
        XFlush(S.Dpy);
    }

    // Centred by the outer size: over the main window when it is showing, else on the monitor.
    void Place()
    {
        if (S.WmSupports(S.Atoms().NetRequestFrameExtents))
        {
            S.SendToRoot(Win, S.Atoms().NetRequestFrameExtents, 0, 0, 0, 0);
            XFlush(S.Dpy);
            S.PumpUntil([&] { return S.GetLongs(Win, S.Atoms().NetFrameExtents, XA_CARDINAL).size() >= 4; },
                        FrameExtentsWaitMs);
            if (S.IoError)
                return;
        }
        const std::vector<long> E = S.GetLongs(Win, S.Atoms().NetFrameExtents, XA_CARDINAL);
        const long Left = E.size() >= 4 ? E[0] : 0, Right = E.size() >= 4 ? E[1] : 0;
        const long Top = E.size() >= 4 ? E[2] : 0, Bottom = E.size() >= 4 ? E[3] : 0;
        const long OuterWidth = Surface.Width() + Left + Right, OuterHeight = Surface.Height() + Top + Bottom;
        long CentreX = S.Monitor.Left + S.Monitor.Width() / 2, CentreY = S.Monitor.Top + S.Monitor.Height() / 2;
        if (S.Win != 0 && S.Mapped)
        {
            int X = 0, Y = 0;
            Window Child = 0;
            XTranslateCoordinates(S.Dpy, S.Win, S.Root, 0, 0, &X, &Y, &Child);
            CentreX = X + S.Params.ClientWidth / 2;
            CentreY = Y + S.Params.ClientHeight / 2;
        }
        const long X = std::clamp(CentreX - OuterWidth / 2, static_cast<long>(S.Monitor.Left),
                                  std::max<long>(S.Monitor.Left, S.Monitor.Right - OuterWidth));
        const long Y = std::clamp(CentreY - OuterHeight / 2, static_cast<long>(S.Monitor.Top),
                                  std::max<long>(S.Monitor.Top, S.Monitor.Bottom - OuterHeight));
        XMoveWindow(S.Dpy, Win, static_cast<int>(X), static_cast<int>(Y));
        S.SetNormalHints(Win, static_cast<int>(X), static_cast<int>(Y), Surface.Width(), Surface.Height(), true);
    }

    void Paint()
    {
        TDeviceContext Dc(Surface);
        Dc.FillRect(Surface.Bounds(), clBtnFace);
        if (Kind == mbkError)
        {
            // The error sign: a red disc with a white cross.
            Dc.SetPen({clMaroon, 1, psSolid});
            Dc.SetBrush({clRed, bsSolid});
            Dc.Ellipse(11, 11, 43, 43);
            Dc.SetPen({clWhite, 1, psSolid});
            for (int D = -1; D <= 1; ++D)
            {
                Dc.MoveTo(20 + D, 20);
                Dc.LineTo(35 + D, 35);
                Dc.MoveTo(34 + D, 20);
                Dc.LineTo(19 + D, 35);
            }
        }
        Dc.SetFont(Font);
        Dc.SetBackgroundMode(bmTransparent);
        Dc.SetTextColor(clWindowText);
        const int LineHeight = Font->Metrics().Height;
        for (std::size_t I = 0; I < Lines.size(); ++I)
            Dc.TextOut(TextLeft, TextTop + static_cast<int>(I) * LineHeight, Lines[I]);

        // The default button: a black frame around the raised (or held) face.
        Dc.FillRect(Button, clBtnFace);
        Dc.FrameRect(Button, clBlack);
        const TRect Face{Button.Left + 1, Button.Top + 1, Button.Right - 1, Button.Bottom - 1};
        Dc.DrawBevel(Face, ButtonPressedLook ? bvkPressedButton : bvkRaisedButton);
        Dc.SetTextColor(clBtnText);
        const TTextExtent Extent = Dc.TextExtent("OK");
        const int Shift = ButtonPressedLook ? 1 : 0;
        Dc.TextOut(Face.Left + (Face.Width() - Extent.Width) / 2 + Shift,
                   Face.Top + (Face.Height() - Extent.Height) / 2 + Shift, "OK");
    }

    void Present()
    {
        if (Image == nullptr || S.IoError)
            return;
        for (int Y = 0; Y < Surface.Height(); ++Y)
            std::copy(Surface.Row(Y), Surface.Row(Y) + Surface.Width(),
                      reinterpret_cast<std::uint32_t*>(Image->data + static_cast<std::ptrdiff_t>(Y) * Image->bytes_per_line));
        XPutImage(S.Dpy, Win, DefaultGC(S.Dpy, S.ScreenNumber), Image, 0, 0, 0, 0,
                  static_cast<unsigned>(Surface.Width()), static_cast<unsigned>(Surface.Height()));
        XFlush(S.Dpy);
    }

    void SetPressedLook(bool Pressed)
    {
        if (Pressed == ButtonPressedLook)
            return;
        ButtonPressedLook = Pressed;
        Paint();
        Present();
    }

    void Handle(XEvent& Ev)
    {
        switch (Ev.type)
        {
        case Expose:
            if (Ev.xexpose.count == 0)
                Present();
            break;
        case MapNotify:
            S.Activate(Win);
            break;
        case KeyPress:
        {
            const KeySym Sym = XLookupKeysym(&Ev.xkey, 0);
            if (Sym == XK_Return || Sym == XK_KP_Enter || Sym == XK_space || Sym == XK_Escape)
                Dismissed = true;
            break;
        }
        case ButtonPress:
            if (Ev.xbutton.button == Button1 && Button.Contains({Ev.xbutton.x, Ev.xbutton.y}))
            {
                ButtonHeld = true;
                SetPressedLook(true);
            }
            break;
        case MotionNotify:
            break;
        case ButtonRelease:
            if (Ev.xbutton.button == Button1 && ButtonHeld)
            {
                ButtonHeld = false;
                SetPressedLook(false);
                if (Button.Contains({Ev.xbutton.x, Ev.xbutton.y}))
                    Dismissed = true;
            }
            break;
        case ClientMessage:
            if (Ev.xclient.message_type == S.Atoms().WmProtocols
                && static_cast<Atom>(Ev.xclient.data.l[0]) == S.Atoms().WmDeleteWindow)
                Dismissed = true;
            break;
        default:
            break;
        }
    }
};

void TX11Display::TState::Handle(XEvent& Ev)
{
    NoteTime(Ev);
    // Protocol traffic is answered whichever window it is for.
    switch (Ev.type)
    {
    case SelectionRequest:
        OnSelectionRequest(Ev.xselectionrequest);
        return;
    case SelectionClear:
    {
        const int Index = SelectionIndex(Ev.xselectionclear.selection);
        if (Index >= 0 && Selections[Index].Owned)
        {
            Selections[Index] = {};
            if (Index == ckPrimary)
            {
                TInputEvent Lost;
                Lost.Kind = ekSelectionLost;
                Lost.Time = static_cast<std::uint32_t>(Ev.xselectionclear.time);
                Push(Lost);
            }
        }
        return;
    }
    case MappingNotify:
        // xdotool and layout switches remap keys: Xlib's keysym cache must follow.
        if (Ev.xmapping.request == MappingKeyboard || Ev.xmapping.request == MappingModifier)
            XRefreshKeyboardMapping(&Ev.xmapping);
        return;
    case SelectionNotify:
        if (Ev.xselection.selection == LateAtoms().ClipboardManager)
            ManagerAnswered = true;
        return;
    case ClientMessage:
        if (Ev.xclient.message_type == Atoms().WmProtocols
            && static_cast<Atom>(Ev.xclient.data.l[0]) == Atoms().NetWmPing)
        {
            // Answered at once, even while a message box is up, so the WM never thinks us hung.
            XEvent Pong = Ev;
            Pong.xclient.window = Root;
            XSendEvent(Dpy, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &Pong);
            XFlush(Dpy);
            return;
        }
        break;
    case PropertyNotify:
        if (Ev.xproperty.window == Root)
        {
            if (Ev.xproperty.atom == AccessibilityBusAtom && AccessibilityBusAtom != 0 && OnAccessibilityBus)
            {
                auto Notify = OnAccessibilityBus;    // the handler may stop the watch
                Notify();
            }
            return;
        }
        break;
    default:
        break;
    }
    if (Box != nullptr && Ev.xany.window == Box->Win)
    {
        Box->Handle(Ev);
        return;
    }
    if (Win != 0 && Ev.xany.window == Win)
        HandleMain(Ev);
}

void TX11Display::TState::HandleMain(XEvent& Ev)
{
    const bool Modal = Box != nullptr;
    switch (Ev.type)
    {
    case Expose:
    {
        // Each exposed pixel must be covered: the run is merged into its bounding rectangle.
        PendingExpose = PendingExpose.Union(
            TRect::FromBounds(Ev.xexpose.x, Ev.xexpose.y, Ev.xexpose.width, Ev.xexpose.height));
        if (Ev.xexpose.count != 0)
            break;
        const TRect R = PendingExpose;
        PendingExpose = {};
        if (Modal)
            RepaintFromImage(R);    // the owner is blocked in the box: show the last frame again
        else
        {
            TInputEvent Event;
            Event.Kind = ekExpose;
            Event.Rect = R;
            Event.Time = static_cast<std::uint32_t>(LastTime);
            Push(Event);
        }
        break;
    }
    case KeyPress:
    case KeyRelease:
        if (!Modal)
            OnKey(Ev.xkey, Ev.type == KeyPress);
        break;
    case ButtonPress:
    case ButtonRelease:
        if (!Modal)
            OnButton(Ev.xbutton, Ev.type == ButtonPress);
        break;
    case MotionNotify:
    {
        if (Modal)
            break;
        TInputEvent Event;
        Event.Kind = ekMouseMove;
        Event.Position = {Ev.xmotion.x, Ev.xmotion.y};
        Event.Shift = ShiftOf(Ev.xmotion.state);
        Event.Time = static_cast<std::uint32_t>(Ev.xmotion.time);
        if (!Queue.empty() && Queue.back().Kind == ekMouseMove)
            Queue.back() = Event;    // a run of motion is worth only its last position
        else
            Push(Event);
        break;
    }
    case FocusIn:
    case FocusOut:
    {
        const XFocusChangeEvent& F = Ev.xfocus;
        if (F.mode == NotifyGrab || F.mode == NotifyUngrab || F.detail == NotifyPointer
            || F.detail == NotifyInferior)
            break;
        const bool In = Ev.type == FocusIn;
        if (In == HasFocus)
            break;
        HasFocus = In;
        if (!In)
            KeysDown.reset();    // their releases go elsewhere now
        TInputEvent Event;
        Event.Kind = In ? ekFocusIn : ekFocusOut;
        Event.Time = static_cast<std::uint32_t>(LastTime);
        Push(Event);
        break;
    }
    case MapNotify:
    {
        Mapped = true;
        OnMapped();
        SetMinimized(false);
        break;
    }
    case ConfigureNotify:
        OnConfigured(Ev.xconfigure);
        break;
    case UnmapNotify:
        Mapped = false;
        if (!Withdrawing)
            SetMinimized(true);
        break;
    case PropertyNotify:
        if (Ev.xproperty.atom == Atoms().NetFrameExtents)
            ++FrameExtentsChanges;
        // Not LateAtoms(): our own properties change before the first frame, and the time
        // property only once that atom is known.
        else if (LateAtomsKnown && Ev.xproperty.atom == LateAtoms().OurTimeProperty)
        {
            ServerTime = Ev.xproperty.time;
            ++ServerTimeSeen;
        }
        else if (Ev.xproperty.atom == Atoms().WmState && Ev.xproperty.state == PropertyNewValue)
        {
            const std::vector<long> State = GetLongs(Win, Atoms().WmState, Atoms().WmState);
            if (!State.empty() && State[0] == IconicState)
                SetMinimized(true);    // some window managers iconify without unmapping
            else if (!State.empty() && State[0] == NormalState && Mapped)
                SetMinimized(false);
        }
        break;
    case ClientMessage:
        OnClientMessage(Ev.xclient);
        break;
    default:
        break;
    }
}

void TX11Display::TState::OnClientMessage(const XClientMessageEvent& Message)
{
    if (Message.message_type != Atoms().WmProtocols || static_cast<Atom>(Message.data.l[0]) != Atoms().WmDeleteWindow)
        return;
    if (Box != nullptr)
        return;    // the box is modal: the main window cannot close under it
    TInputEvent Event;
    Event.Kind = ekClose;
    Event.Time = static_cast<std::uint32_t>(Message.data.l[1]);
    if (Message.data.l[1] != 0)
        LastTime = static_cast<Time>(Message.data.l[1]);
    Push(Event);
}

void TX11Display::TState::OnKey(XKeyEvent& Key, bool Press)
{
    if (Key.keycode >= KeysDown.size())
        return;
    if (!Press && !DetectableRepeat && XEventsQueued(Dpy, QueuedAfterReading) > 0)
    {
        // Without detectable auto-repeat, a repeat is a release with a press of the same key just behind it.
        XEvent Next;
        XPeekEvent(Dpy, &Next);
        if (Next.type == KeyPress && Next.xkey.keycode == Key.keycode && Next.xkey.time - Key.time <= RepeatGapMs)
            return;
    }
    char Bytes[32];
    KeySym Sym = NoSymbol;
    const int Count = XLookupString(&Key, Bytes, sizeof Bytes, &Sym, nullptr);
    const KeySym Sym0 = XLookupKeysym(&Key, 0);

    TInputEvent Event;
    Event.Kind = Press ? ekKeyDown : ekKeyUp;
    Event.Key = VirtualKeyOf(Sym, Sym0);
    Event.Shift = ShiftOf(Key.state);
    if (Sym == XK_ISO_Left_Tab)
        Event.Shift |= ssShift;
    Event.Time = static_cast<std::uint32_t>(Key.time);
    Event.KeySym = static_cast<std::uint32_t>(Sym);
    Event.KeyCode = static_cast<std::uint16_t>(Key.keycode);
    Event.KeyModifiers = static_cast<std::uint16_t>(Key.state);
    if (const char* Name = Sym != NoSymbol ? XKeysymToString(Sym) : nullptr)
        Event.KeyName = Name;
    if (Press)
    {
        Event.Repeat = KeysDown.test(Key.keycode);
        KeysDown.set(Key.keycode);
        Event.Text = TypedText(Bytes, Count);
    }
    else
        KeysDown.reset(Key.keycode);
    Push(Event);
}

void TX11Display::TState::OnButton(const XButtonEvent& Button, bool Press)
{
    TInputEvent Event;
    Event.Position = {Button.x, Button.y};
    Event.Shift = ShiftOf(Button.state);
    Event.Time = static_cast<std::uint32_t>(Button.time);
    if (Button.button == Button4 || Button.button == Button5)
    {
        if (!Press)
            return;    // a wheel step is a press and a release: one notch
        Event.Kind = ekMouseWheel;
        Event.WheelDelta = Button.button == Button4 ? 1 : -1;
        Push(Event);
        return;
    }
    if (Button.button == Button1)
        Event.Button = mbLeft;
    else if (Button.button == Button2)
        Event.Button = mbMiddle;
    else if (Button.button == Button3)
        Event.Button = mbRight;
    else
        return;
    Event.Kind = Press ? ekMouseDown : ekMouseUp;
    if (Press)
    {
        const int Index = static_cast<int>(Button.button);
        const bool Double = !LastPressWasDouble && Index == LastPressButton
                            && Button.time - LastPressTime <= static_cast<Time>(DoubleClickMs)
                            && std::abs(Button.x - LastPressPoint.X) <= DoubleClickSlop
                            && std::abs(Button.y - LastPressPoint.Y) <= DoubleClickSlop;
        Event.ClickCount = Double ? 2 : 1;
        LastPressWasDouble = Double;    // a third press starts a new pair
        LastPressButton = Index;
        LastPressTime = Button.time;
        LastPressPoint = Event.Position;
    }
    Push(Event);
}

// ---- TX11Display ----------------------------------------------------------------------------------

TX11Display::TX11Display() : FState(std::make_unique<TState>())
{
    FState->Open();
}

TX11Display::~TX11Display()
{
    DestroyWindow();
    FState->Close();
}

int TX11Display::PixelsPerInch() const
{
    return FState->PixelsPerInch;
}

TSize TX11Display::ScreenSize() const
{
    return {FState->Monitor.Width(), FState->Monitor.Height()};
}

void TX11Display::CreateWindow(const TWindowParams& Params)
{
    FState->CreateWindow(Params);
}

void TX11Display::ShowWindow()
{
    FState->ShowWindow();
}

void TX11Display::DestroyWindow()
{
    FState->DestroyWindow();
}

TPixel* TX11Display::DrawingMemory(int Width, int Height)
{
    return FState->DrawingMemory(Width, Height);
}

void TX11Display::Present(const TSurface& Surface, const TRect& Rect)
{
    FState->Present(Surface, std::span<const TRect>(&Rect, 1));
}

void TX11Display::PresentRects(const TSurface& Surface, std::span<const TRect> Rects)
{
    FState->Present(Surface, Rects);
}

std::int64_t TX11Display::NowMs() const
{
    return MonotonicMs();
}

bool TX11Display::WaitEvent(TInputEvent& Event, std::int64_t DeadlineMs)
{
    return FState->WaitEvent(Event, DeadlineMs);
}

void TX11Display::SetClipboardText(TClipboardKind Kind, const std::string& Text, std::uint32_t Timestamp)
{
    FState->SetClipboardText(Kind, Text, Timestamp);
}

void TX11Display::ClearSelection(std::uint32_t Timestamp)
{
    FState->ClearSelection(Timestamp);
}

void TX11Display::SetWaitSource(TWaitSource* Source)
{
    FState->WaitSource = Source;
}

std::string TX11Display::AccessibilityBusAddress()
{
    TState& S = *FState;
    return S.IoError ? std::string() : ReadAccessibilityBusAddress(S.Dpy, S.Root);
}

void TX11Display::WatchAccessibilityBus(std::function<void()> OnChange)
{
    TState& S = *FState;
    S.OnAccessibilityBus = std::move(OnChange);
    if (!S.IoError)
        S.AccessibilityBusAtom = WatchAccessibilityBusProperty(S.Dpy, S.Root, static_cast<bool>(S.OnAccessibilityBus));
}

TPoint TX11Display::ClientOrigin()
{
    TState& S = *FState;
    return S.IoError ? TPoint{} : ReadClientOrigin(S.Dpy, S.Win, S.Root);
}

void TX11Display::ShowMessageBox(const std::string& Caption, const std::string& Text, TMessageBoxKind Kind)
{
    TState& S = *FState;
    if (S.IoError || S.Ended)
        return;
    TState::TMessageBox Box(S, Caption, Text, Kind);
    S.Box = &Box;
    S.PumpUntil([&] { return Box.Dismissed; }, -1);
    S.Box = nullptr;
    if (S.Win != 0 && S.Mapped && !S.IoError)
        S.Activate(S.Win);    // the focus goes back to the owner
}

std::unique_ptr<TDisplay> OpenX11Display()
{
    return std::make_unique<TX11Display>();
}
