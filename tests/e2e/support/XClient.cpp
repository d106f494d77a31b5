/*
 * Looks at and acts on an X display as an independent client, so that tests can check a program
 * from outside. Properties are read through ReadProperty, and waits poll the event queue or the
 * server through WaitUntil. Selection requests go out from one hidden window, FRequestor, made on
 * first need, while the clipboard manager role uses a second one, FManager. Many of the changing
 * calls end in XSync, so the server has processed them by the time they return.
 */
#include "e2e/support/XClient.h"

#include <stdexcept>

#include "e2e/support/Process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{

// Windows vanish while we walk the tree: that is expected, not fatal.
int IgnoreXError(Display*, XErrorEvent*)
{
    // Returning lets the failed call report its failure through its result; Xlib's default handler
    // would end the process.
    return 0;
}

}    // namespace

TXClient::TXClient(const std::string& DisplayName)
{
    FDisplay = XOpenDisplay(DisplayName.c_str());
    if (FDisplay == nullptr)
        throw std::runtime_error("cannot open display " + DisplayName);
    // Xlib holds one handler for the whole process, so this covers every display connection in it.
    XSetErrorHandler(IgnoreXError);
}

TXClient::~TXClient()
{
    XCloseDisplay(FDisplay);
}

unsigned long TXClient::Root() const
{
    return DefaultRootWindow(FDisplay);
}

unsigned long TXClient::Atom(const std::string& Name)
{
    // False creates a name the server does not know yet, so asking for a missing property simply
    // finds nothing under a valid atom.
    return XInternAtom(FDisplay, Name.c_str(), False);
}

std::string TXClient::AtomName(unsigned long Value)
{
    if (Value == 0)
        return "None";
    char* Name = XGetAtomName(FDisplay, Value);
    // An atom the server does not know raises an error, which IgnoreXError swallows, and yields
    // null.
    if (Name == nullptr)
        return "?";
    std::string Result(Name);
    XFree(Name);
    return Result;
}

namespace
{

// Bytes is filled for format 8 and Longs for formats 16 and 32, so the other one stays empty.
struct TRawProperty
{
    bool Present = false;
    ::Atom Type = 0;
    int Format = 0;
    std::string Bytes;
    std::vector<long> Longs;
};

TRawProperty ReadProperty(Display* Dpy, Window W, ::Atom Property, bool Delete = false)
{
    TRawProperty P;
    ::Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    // The length counts 32-bit units, so up to 4 MiB are read in one go. A property that does not
    // exist is a successful call with type 0, hence the second test.
    if (XGetWindowProperty(Dpy, W, Property, 0, 1 << 20, Delete ? True : False, AnyPropertyType, &Type, &Format,
                           &Count, &After, &Data)
            != Success
        || Type == 0)
    {
        if (Data != nullptr)
            XFree(Data);
        return P;
    }
    P.Present = true;
    P.Type = Type;
    P.Format = Format;
    if (Data != nullptr)
    {
        // Xlib delivers format 32 as an array of C longs, 8 bytes each on 64-bit Linux, not as
        // packed 32-bit values.
        if (Format == 8)
            P.Bytes.assign(reinterpret_cast<const char*>(Data), Count);
        else if (Format == 32)
            P.Longs.assign(reinterpret_cast<const long*>(Data), reinterpret_cast<const long*>(Data) + Count);
        else if (Format == 16)
            for (unsigned long I = 0; I < Count; ++I)
                P.Longs.push_back(reinterpret_cast<const short*>(Data)[I]);
        XFree(Data);
    }
    return P;
}

}    // namespace

std::optional<std::string> TXClient::PropertyBytes(unsigned long Window, const std::string& Name, std::string* Type)
{
    const TRawProperty P = ReadProperty(FDisplay, Window, Atom(Name));
    // A property of another format counts as absent here, while one that is present but empty
    // gives an empty string.
    if (!P.Present || P.Format != 8)
        return std::nullopt;
    if (Type != nullptr)
        *Type = AtomName(P.Type);
    return P.Bytes;
}

// Empty both for a missing property and for one of format 8.
std::vector<long> TXClient::PropertyLongs(unsigned long Window, const std::string& Name)
{
    return ReadProperty(FDisplay, Window, Atom(Name)).Longs;
}

std::vector<std::string> TXClient::PropertyAtoms(unsigned long Window, const std::string& Name)
{
    std::vector<std::string> Names;
    for (long A : PropertyLongs(Window, Name))
        Names.push_back(AtomName(static_cast<unsigned long>(A)));
    return Names;
}

std::string TXClient::PropertyType(unsigned long Window, const std::string& Name)
{
    const TRawProperty P = ReadProperty(FDisplay, Window, Atom(Name));
    return P.Present ? AtomName(P.Type) : "";
}

unsigned long TXClient::FindWindow(const std::string& Name, int TimeoutMs, long Pid)
{
    unsigned long Found = 0;
    // Goes depth first, testing a window before its children, so the outermost match on a branch
    // wins. It walks the whole tree because a window manager may have put the wanted window inside
    // a frame.
    std::function<bool(Window)> Search = [&](Window W) {
        const std::optional<std::string> NetName = PropertyBytes(W, "_NET_WM_NAME");
        const std::optional<std::string> WmName = PropertyBytes(W, "WM_NAME");
        // Either name will do. A Pid of 0 accepts any process; otherwise _NET_WM_PID must hold
        // exactly that one value.
        if (((NetName && *NetName == Name) || (WmName && *WmName == Name))
            && (Pid == 0 || PropertyLongs(W, "_NET_WM_PID") == std::vector<long>{Pid}))
        {
            Found = W;
            return true;
        }
        Window RootReturn = 0, Parent = 0, *Children = nullptr;
        unsigned int Count = 0;
        // A window destroyed during the walk fails here and merely ends its branch; the next poll
        // starts again from the root.
        if (!XQueryTree(FDisplay, W, &RootReturn, &Parent, &Children, &Count))
            return false;
        bool Hit = false;
        for (unsigned int I = 0; I < Count && !Hit; ++I)
            Hit = Search(Children[I]);
        if (Children != nullptr)
            XFree(Children);
        return Hit;
    };
    // The outcome is read from Found, which stays 0 after a timeout.
    WaitUntil([&] { return Search(DefaultRootWindow(FDisplay)); }, TimeoutMs);
    return Found;
}

bool TXClient::Viewable(unsigned long Window)
{
    XWindowAttributes Attributes{};
    // IsViewable also demands that every ancestor is mapped, so a mapped window inside an unmapped
    // frame does not count.
    return XGetWindowAttributes(FDisplay, Window, &Attributes) && Attributes.map_state == IsViewable;
}

bool TXClient::WaitViewable(unsigned long Window, int TimeoutMs)
{
    return WaitUntil([&] { return Viewable(Window); }, TimeoutMs);
}

TWindowGeometry TXClient::Geometry(unsigned long Window)
{
    TWindowGeometry G;
    ::Window RootReturn = 0, Child = 0;
    int X = 0, Y = 0;
    unsigned int Width = 0, Height = 0, Border = 0, Depth = 0;
    // A vanished window returns G as it was constructed.
    if (!XGetGeometry(FDisplay, Window, &RootReturn, &X, &Y, &Width, &Height, &Border, &Depth))
        return G;
    // XGetGeometry's position is relative to the parent, which may be a frame, so the window's own
    // corner is translated to root coordinates instead.
    XTranslateCoordinates(FDisplay, Window, RootReturn, 0, 0, &G.X, &G.Y, &Child);
    G.Width = static_cast<int>(Width);
    G.Height = static_cast<int>(Height);
    return G;
}

// Returns rows from top to bottom: with Width 3, the pixel in column 2 of row 1 is at index 1 * 3
// + 2 = 5. The upper byte is masked off, leaving 24 bits.
std::vector<std::uint32_t> TXClient::Pixels(unsigned long Window, int X, int Y, int Width, int Height)
{
    std::vector<std::uint32_t> Result;
    XImage* Image = XGetImage(FDisplay, Window, X, Y, static_cast<unsigned>(Width), static_cast<unsigned>(Height),
                              AllPlanes, ZPixmap);
    // The server refuses an area that reaches outside the window or a window that is not viewable;
    // the result is then empty.
    if (Image == nullptr)
        return Result;
    for (int Row = 0; Row < Height; ++Row)
        for (int Column = 0; Column < Width; ++Column)
            Result.push_back(static_cast<std::uint32_t>(XGetPixel(Image, Column, Row)) & 0xFFFFFF);
    XDestroyImage(Image);
    return Result;
}

std::uint32_t TXClient::Pixel(unsigned long Window, int X, int Y)
{
    const std::vector<std::uint32_t> One = Pixels(Window, X, Y, 1, 1);
    // Pixels masks to 24 bits, so this failure value can never be a real pixel.
    return One.empty() ? 0xFFFFFFFFu : One[0];
}

std::uint32_t TXClient::ServerPixel(unsigned long Window, int X, int Y)
{
    XImage* Image = XGetImage(FDisplay, Window, X, Y, 1, 1, AllPlanes, ZPixmap);
    if (Image == nullptr)
        return 0xFFFFFFFFu;
    // Unlike Pixel, this keeps the bits above the lower 24, so whatever the server holds there can
    // be checked.
    const auto Value = static_cast<std::uint32_t>(XGetPixel(Image, 0, 0));
    XDestroyImage(Image);
    return Value;
}

unsigned long TXClient::FocusWindow()
{
    ::Window Focus = 0;
    int Revert = 0;
    // Focus may also come back as None (0) or PointerRoot (1), which are not windows.
    XGetInputFocus(FDisplay, &Focus, &Revert);
    return Focus;
}

// Sends the request and waits for its SelectionNotify. The owner stores the data in Property on
// FRequestor, so that window must exist before the call; Convert and ConvertMultiple see to it.
TSelectionReply TXClient::WaitSelection(const std::string& Selection, const std::string& Target,
                                        unsigned long Property, int TimeoutMs)
{
    TSelectionReply Reply;
    const ::Atom SelectionAtom = Atom(Selection);
    XConvertSelection(FDisplay, SelectionAtom, Atom(Target), Property, FRequestor, CurrentTime);
    XFlush(FDisplay);
    XEvent Ev;
    const bool Answered = WaitUntil(
        [&] {
            // Events for other selections are taken off the queue and dropped, so a late answer to
            // an earlier request for another selection is not mistaken for this one.
            while (XCheckTypedWindowEvent(FDisplay, FRequestor, SelectionNotify, &Ev))
                if (Ev.xselection.selection == SelectionAtom)
                    return true;
            return false;
        },
        TimeoutMs, 2);
    // A property of None in the answer is how an owner refuses, or how the server says there is no
    // owner. A timeout returns the same untouched reply.
    if (!Answered || Ev.xselection.property == 0)
        return Reply;
    const TRawProperty P = ReadProperty(FDisplay, FRequestor, Ev.xselection.property);
    Reply.Refused = false;
    Reply.Type = AtomName(P.Type);
    Reply.Format = P.Format;
    Reply.Bytes = P.Bytes;
    Reply.Longs = P.Longs;
    return Reply;
}

TSelectionReply TXClient::Convert(const std::string& Selection, const std::string& Target, int TimeoutMs)
{
    if (FRequestor == 0)
        FRequestor = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), 0, 0, 1, 1, 0, 0, 0);
    const unsigned long Property = Atom("TUVELKA_TEST_REPLY");
    // Without this, data left by an earlier conversion could be read as the new reply.
    XDeleteProperty(FDisplay, FRequestor, Property);
    return WaitSelection(Selection, Target, Property, TimeoutMs);
}

TSelectionReply TXClient::ConvertMultiple(const std::string& Selection, const std::vector<std::string>& Targets,
                                          bool Malformed, int TimeoutMs)
{
    if (FRequestor == 0)
        FRequestor = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), 0, 0, 1, 1, 0, 0, 0);
    // MULTIPLE takes a list of target and property atoms in turn, and the owner stores each
    // conversion in the property named beside it. RequestorBytes can then fetch them as
    // TUVELKA_TEST_PAIR_0, TUVELKA_TEST_PAIR_1 and so on.
    std::vector<long> Pairs;
    for (std::size_t I = 0; I < Targets.size(); ++I)
    {
        const std::string Property = "TUVELKA_TEST_PAIR_" + std::to_string(I);
        XDeleteProperty(FDisplay, FRequestor, Atom(Property));
        Pairs.push_back(static_cast<long>(Atom(Targets[I])));
        Pairs.push_back(static_cast<long>(Atom(Property)));
    }
    // Drops the last property, so two targets give 3 atoms instead of 4 and the final pair is
    // incomplete.
    if (Malformed)
        Pairs.pop_back();
    const unsigned long List = Atom("TUVELKA_TEST_MULTIPLE");
    XChangeProperty(FDisplay, FRequestor, List, Atom("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Pairs.data()), static_cast<int>(Pairs.size()));
    // The list itself is the request's property, so the reply read back is the list as the owner
    // left it.
    return WaitSelection(Selection, "MULTIPLE", List, TimeoutMs);
}

std::optional<std::string> TXClient::RequestorBytes(const std::string& Property)
{
    if (FRequestor == 0)
        return std::nullopt;
    return PropertyBytes(FRequestor, Property);
}

// Does not wait for the answer, so the SelectionNotify stays queued for FRequestor.
void TXClient::RequestOnly(const std::string& Selection, const std::string& Target)
{
    if (FRequestor == 0)
        FRequestor = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(FDisplay, Atom(Selection), Atom(Target), Atom("TUVELKA_TEST_REPLY"), FRequestor, CurrentTime);
    XFlush(FDisplay);
}

bool TXClient::Ping(unsigned long Window, int TimeoutMs)
{
    const ::Window RootWindow = DefaultRootWindow(FDisplay);
    // A client answers a ping by sending the message back to the root with the substructure masks,
    // so it arrives only if this is selected. The call replaces whatever this connection had
    // selected on the root before.
    XSelectInput(FDisplay, RootWindow, SubstructureNotifyMask);
    const long Stamp = 424242;
    XEvent Ev{};
    Ev.xclient.type = ClientMessage;
    Ev.xclient.window = Window;
    Ev.xclient.message_type = Atom("WM_PROTOCOLS");
    Ev.xclient.format = 32;
    Ev.xclient.data.l[0] = static_cast<long>(Atom("_NET_WM_PING"));
    Ev.xclient.data.l[1] = Stamp;
    Ev.xclient.data.l[2] = static_cast<long>(Window);
    XSendEvent(FDisplay, Window, False, NoEventMask, &Ev);
    XFlush(FDisplay);
    const ::Atom Ping = Atom("_NET_WM_PING");
    return WaitUntil(
        [&] {
            XEvent Reply;
            // Atom, stamp and window must all match, so other client messages to the root are
            // discarded and cannot pass for the answer.
            while (XCheckTypedWindowEvent(FDisplay, RootWindow, ClientMessage, &Reply))
                if (static_cast<::Atom>(Reply.xclient.data.l[0]) == Ping && Reply.xclient.data.l[1] == Stamp
                    && static_cast<unsigned long>(Reply.xclient.data.l[2]) == Window)
                    return true;
            return false;
        },
        TimeoutMs, 2);
}

void TXClient::BecomeClipboardManager()
{
    FManager = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), 0, 0, 1, 1, 0, 0, 0);
    // Owning this selection is what makes a program find a clipboard manager and ask it to save
    // the text before exiting.
    XSetSelectionOwner(FDisplay, Atom("CLIPBOARD_MANAGER"), FManager, CurrentTime);
    XSync(FDisplay, False);
}

// Plays the manager's side of a save: waits for SAVE_TARGETS, fetches the clipboard text, then
// confirms. Returns nullopt if nobody asked and an empty string if asked but no text came. Each of
// the two waits has the full TimeoutMs, so the call can take twice that. BecomeClipboardManager
// must come first, since it creates FManager.
std::optional<std::string> TXClient::AwaitSaveTargets(int TimeoutMs)
{
    XEvent Request;
    const bool Asked = WaitUntil(
        [&] {
            while (XCheckTypedWindowEvent(FDisplay, FManager, SelectionRequest, &Request))
                if (Request.xselectionrequest.target == Atom("SAVE_TARGETS"))
                    return true;
            return false;
        },
        TimeoutMs, 2);
    if (!Asked)
        return std::nullopt;
    // Fetch the text while its owner still serves it, then tell the owner it may go.
    const ::Atom Property = Atom("TUVELKA_TEST_SAVED");
    XConvertSelection(FDisplay, Atom("CLIPBOARD"), Atom("UTF8_STRING"), Property, FManager, CurrentTime);
    XFlush(FDisplay);
    XEvent Notify;
    std::optional<std::string> Saved;
    if (WaitUntil([&] { return XCheckTypedWindowEvent(FDisplay, FManager, SelectionNotify, &Notify) != 0; },
                  TimeoutMs, 2)
        && Notify.xselection.property != 0)
        Saved = ReadProperty(FDisplay, FManager, Property).Bytes;
    // Echoing the request's own selection, target, property and time lets the requestor match this
    // answer. It is sent even when the fetch failed, so the requestor is not left waiting.
    XEvent Reply{};
    Reply.xselection.type = SelectionNotify;
    Reply.xselection.requestor = Request.xselectionrequest.requestor;
    Reply.xselection.selection = Request.xselectionrequest.selection;
    Reply.xselection.target = Request.xselectionrequest.target;
    Reply.xselection.property = Request.xselectionrequest.property;
    Reply.xselection.time = Request.xselectionrequest.time;
    XSendEvent(FDisplay, Request.xselectionrequest.requestor, False, NoEventMask, &Reply);
    XFlush(FDisplay);
    return Saved.value_or("");
}

unsigned long TXClient::SelectionOwner(const std::string& Selection)
{
    return XGetSelectionOwner(FDisplay, Atom(Selection));
}

void TXClient::ClaimSelection(const std::string& Selection)
{
    if (FRequestor == 0)
        FRequestor = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(FDisplay, Atom(Selection), FRequestor, CurrentTime);
    // Waits until the server has handled the claim, so a request made by another program
    // afterwards reaches the new owner.
    XSync(FDisplay, False);
}

bool TXClient::OwnsSelection(const std::string& Selection)
{
    // An unowned selection reports owner 0, which would equal an FRequestor not yet created; hence
    // the first test.
    return FRequestor != 0 && SelectionOwner(Selection) == FRequestor;
}

// Climbs until the parent is the root. Under a window manager that reparents, the result is the
// frame; without one it is the window itself.
unsigned long TXClient::TopLevelOf(unsigned long Window)
{
    ::Window Current = Window;
    for (;;)
    {
        ::Window RootReturn = 0, Parent = 0, *Children = nullptr;
        unsigned int Count = 0;
        if (!XQueryTree(FDisplay, Current, &RootReturn, &Parent, &Children, &Count))
            return Current;
        // Only the parent matters here, but Xlib allocates the child list all the same.
        if (Children != nullptr)
            XFree(Children);
        if (Parent == 0 || Parent == RootReturn)
            return Current;
        Current = Parent;
    }
}

unsigned long TXClient::CreateWindow(const std::string& Name, int X, int Y, int Width, int Height, std::uint32_t Rgb)
{
    // The default visual of Xvfb's 24-bit screen is TrueColor 0xRRGGBB, so Rgb is the pixel value.
    const ::Window W = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), X, Y, static_cast<unsigned>(Width),
                                           static_cast<unsigned>(Height), 0, 0, Rgb);
    XStoreName(FDisplay, W, Name.c_str());
    XSizeHints Hints{};
    // These flags say that the user chose the position and size, which window managers normally
    // honour instead of placing the window themselves.
    Hints.flags = USPosition | USSize;
    Hints.x = X;
    Hints.y = Y;
    Hints.width = Width;
    Hints.height = Height;
    XSetWMNormalHints(FDisplay, W, &Hints);
    XMapWindow(FDisplay, W);
    XSync(FDisplay, False);
    return W;
}

// Sets no name and no hints and leaves the window unmapped, so properties can be added before
// MapRaised shows it. With OverrideRedirect the window manager does not intervene in the mapping.
unsigned long TXClient::CreateBareWindow(int X, int Y, int Width, int Height, bool OverrideRedirect, std::uint32_t Rgb)
{
    XSetWindowAttributes Attributes{};
    Attributes.override_redirect = OverrideRedirect ? True : False;
    Attributes.background_pixel = Rgb;
    const ::Window W = XCreateWindow(FDisplay, DefaultRootWindow(FDisplay), X, Y, static_cast<unsigned>(Width),
                                     static_cast<unsigned>(Height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &Attributes);
    XSync(FDisplay, False);
    return W;
}

void TXClient::MapRaised(unsigned long Window)
{
    XMapRaised(FDisplay, Window);
    XSync(FDisplay, False);
}

bool TXClient::GrabPointer()
{
    const int Result = XGrabPointer(FDisplay, Root(), False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    XSync(FDisplay, False);
    // Anything but GrabSuccess, such as another client already holding the pointer, gives false
    // and leaves no grab here.
    return Result == GrabSuccess;
}

bool TXClient::GrabKeyboard()
{
    const int Result = XGrabKeyboard(FDisplay, Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(FDisplay, False);
    return Result == GrabSuccess;
}

void TXClient::Ungrab()
{
    // Releasing a grab this client does not hold has no effect, so one call undoes either grab or
    // both.
    XUngrabPointer(FDisplay, CurrentTime);
    XUngrabKeyboard(FDisplay, CurrentTime);
    XSync(FDisplay, False);
}

void TXClient::DestroyWindow(unsigned long Window)
{
    XDestroyWindow(FDisplay, Window);
    XSync(FDisplay, False);
}

void TXClient::SetPropertyLongs(unsigned long Window, const std::string& Name, const std::string& Type,
                                const std::vector<long>& Longs)
{
    // Format 32 expects an array of C longs, matching how ReadProperty reads it back; the count is
    // in items, not bytes.
    XChangeProperty(FDisplay, Window, Atom(Name), Atom(Type), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Longs.data()), static_cast<int>(Longs.size()));
    XSync(FDisplay, False);
}

void TXClient::SetPropertyBytes(unsigned long Window, const std::string& Name, const std::string& Type,
                                const std::string& Bytes)
{
    XChangeProperty(FDisplay, Window, Atom(Name), Atom(Type), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Bytes.data()), static_cast<int>(Bytes.size()));
    XSync(FDisplay, False);
}

// Lets the caller choose the requestor, raw atoms and timestamp. With Wait, the result is the
// property named in the answer, 0 meaning a refusal; nullopt means no answer within 5 seconds, or
// that Wait was false.
std::optional<unsigned long> TXClient::RequestClipboard(unsigned long Requestor, unsigned long Target,
                                                        unsigned long Property, unsigned long When, bool Wait)
{
    XConvertSelection(FDisplay, Atom("CLIPBOARD"), Target, Property, Requestor, When);
    XSync(FDisplay, False);
    if (!Wait)
        return std::nullopt;
    XEvent Ev;
    if (!WaitUntil([&] { return XCheckTypedWindowEvent(FDisplay, Requestor, SelectionNotify, &Ev) != 0; }, 5000, 2))
        return std::nullopt;
    return Ev.xselection.property;
}

// Asks the window to close as a window manager does for its close button; the program decides what
// to do, unlike with DestroyWindow.
void TXClient::SendDelete(unsigned long Window)
{
    XEvent Ev{};
    Ev.xclient.type = ClientMessage;
    Ev.xclient.window = Window;
    Ev.xclient.message_type = Atom("WM_PROTOCOLS");
    Ev.xclient.format = 32;
    Ev.xclient.data.l[0] = static_cast<long>(Atom("WM_DELETE_WINDOW"));
    Ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(FDisplay, Window, False, NoEventMask, &Ev);
    XSync(FDisplay, False);
}
