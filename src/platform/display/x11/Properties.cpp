/*
 * Writes window properties from plain C++ values and reads back what the window manager publishes.
 * SetTopLevel does the largest share: it fills Xlib's hint structures, hands them over in one
 * call, then adds the rest through SetBytes, SetLongs, SetAtoms and SetIcon. The questions about
 * the window manager rest on GetLongs, which waits for a reply from the server, whereas
 * XChangeProperty only queues a request. No property value is cached here, so each question asks
 * the server anew.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <unistd.h>

#include "platform/graphics/TextEncoding.h"

#include "platform/display/x11/Properties.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

// Starts from what every window keeps (move and close; border, title and menu) and adds a function
// bit with its matching decoration bit for each flag. With Minimizable alone, Functions is 4+32+8
// = 44 and Decorations 2+8+16+32 = 58. Bit 1 stays clear, because in Motif it means "all except
// those listed" and would invert the rest.
TMotifHints MotifHintsFor(bool Minimizable, bool Resizable, bool Maximizable)
{
    // Functions: RESIZE 2, MOVE 4, MINIMIZE 8, MAXIMIZE 16, CLOSE 32.
    // Decorations: BORDER 2, RESIZEH 4, TITLE 8, MENU 16, MINIMIZE 32, MAXIMIZE 64.
    TMotifHints Hints{4 | 32, 2 | 8 | 16};
    if (Minimizable)
        Hints.Functions |= 8, Hints.Decorations |= 32;
    if (Resizable)
        Hints.Functions |= 2, Hints.Decorations |= 4;
    if (Maximizable)
        Hints.Functions |= 16, Hints.Decorations |= 64;
    return Hints;
}

// Optional properties are skipped, not deleted, when their field is zero, null or false: a second
// call on the same window leaves an earlier leader, owner, icon or Motif hint standing.
void TProperties::SetTopLevel(Window Target, const TTopLevelProperties& Properties)
{
    Display* Dpy = FConnection.Dpy();
    // The text properties below point into these strings without copying, so the strings must stay
    // alive and unchanged until XSetWMProperties returns.
    std::string Latin1 = Cp1252ToLatin1(Properties.Caption);
    std::string IconLatin1 = Cp1252ToLatin1(Properties.IconName);
    XTextProperty NameProperty{reinterpret_cast<unsigned char*>(Latin1.data()), XA_STRING, 8,
                               static_cast<unsigned long>(Latin1.size())};
    XTextProperty IconProperty{reinterpret_cast<unsigned char*>(IconLatin1.data()), XA_STRING, 8,
                               static_cast<unsigned long>(IconLatin1.size())};

    XSizeHints* Size = XAllocSizeHints();
    Size->flags = PPosition | PWinGravity;
    Size->x = Properties.Position.X;
    Size->y = Properties.Position.Y;
    Size->win_gravity = NorthWestGravity;
    // Equal minimum and maximum tell the window manager that the window can't be resized. The two
    // flags are what make it read those fields.
    if (Properties.FixedSize)
    {
        Size->flags |= PMinSize | PMaxSize;
        Size->min_width = Size->max_width = Properties.Size.Width;
        Size->min_height = Size->max_height = Properties.Size.Height;
    }
    XWMHints* Hints = XAllocWMHints();
    // Input True asks the window manager to set the keyboard focus on the window itself.
    Hints->flags = InputHint | StateHint;
    Hints->input = True;
    Hints->initial_state = NormalState;
    if (Properties.Leader != 0)
    {
        Hints->flags |= WindowGroupHint;
        Hints->window_group = Properties.Leader;
    }
    XClassHint* Class = XAllocClassHint();
    // XClassHint takes pointers to mutable characters and Properties is const, hence the copies.
    // They own the text, so only the structure itself goes to XFree.
    std::string ResourceName = Properties.ResourceName, ResourceClass = Properties.ResourceClass;
    Class->res_name = ResourceName.data();
    Class->res_class = ResourceClass.data();
    // Also WM_CLIENT_MACHINE and WM_LOCALE_NAME.
    XSetWMProperties(Dpy, Target, &NameProperty, &IconProperty, nullptr, 0, Size, Hints, Class);
    XFree(Size);
    XFree(Hints);
    XFree(Class);

    SetBytes(Target, FConnection[atNetWmName], FConnection[atUtf8String], Cp1252ToUtf8(Properties.Caption));
    SetBytes(Target, FConnection[atNetWmIconName], FConnection[atUtf8String], Cp1252ToUtf8(Properties.IconName));
    SetLongs(Target, FConnection[atNetWmPid], XA_CARDINAL, {static_cast<long>(getpid())});
    if (Properties.Leader != 0)
        SetLongs(Target, FConnection[atWmClientLeader], XA_WINDOW, {static_cast<long>(Properties.Leader)});
    SetAtoms(Target, FConnection[atNetWmWindowType], {Properties.WindowType});
    // Listing a protocol promises to handle its client messages. Without the delete protocol, a
    // window manager typically closes a window by cutting the client's connection.
    SetAtoms(Target, FConnection[atWmProtocols], {FConnection[atWmDeleteWindow], FConnection[atNetWmPing]});
    if (Properties.TransientFor != 0)
        XSetTransientForHint(Dpy, Target, Properties.TransientFor);
    if (Properties.Icons)
        SetIcon(Target, *Properties.Icons);
    // Five longs: flags, functions, decorations, input mode and status. Flags 3 is 1 + 2, marking
    // functions and decorations as the valid fields.
    if (Properties.HasMotifHints)
        SetLongs(Target, FConnection[atMotifWmHints], FConnection[atMotifWmHints],
                 {3, Properties.Motif.Functions, Properties.Motif.Decorations, 0, 0});
}

void TProperties::SetNetWmState(Window Target, const std::vector<Atom>& States)
{
    if (States.empty())
        XDeleteProperty(FConnection.Dpy(), Target, FConnection[atNetWmState]);
    else
        SetAtoms(Target, FConnection[atNetWmState], States);
}

// Replaces WM_NORMAL_HINTS as a whole, so position and gravity are given again each time, and a
// call with Fixed false lifts size limits set earlier.
void TProperties::SetNormalHints(Window Target, TPoint Position, TSize Size, bool Fixed)
{
    XSizeHints* Hints = XAllocSizeHints();
    Hints->flags = PPosition | PWinGravity;
    Hints->x = Position.X;
    Hints->y = Position.Y;
    Hints->win_gravity = NorthWestGravity;
    if (Fixed)
    {
        Hints->flags |= PMinSize | PMaxSize;
        Hints->min_width = Hints->max_width = Size.Width;
        Hints->min_height = Hints->max_height = Size.Height;
    }
    XSetWMNormalHints(FConnection.Dpy(), Target, Hints);
    XFree(Hints);
}

// Xlib takes format-32 data as an array of C longs even where a long has 64 bits, and sends 32
// bits of each. An array of 32-bit integers would be misread there.
void TProperties::SetLongs(Window Target, Atom Property, Atom Type, const std::vector<long>& Values)
{
    XChangeProperty(FConnection.Dpy(), Target, Property, Type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Values.data()), static_cast<int>(Values.size()));
}

// Sent in pieces through a small buffer: the whole property as longs would take twice the pixels'
// size on the heap, for one request at start.
void TProperties::SetIcon(Window Target, const std::vector<TIconImage>& Icons)
{
    std::array<long, 512> Buffer;
    std::size_t Used = 0;
    // The first piece replaces any earlier icon and the later ones append to it. A single 32x32
    // image is 2 + 1024 = 1026 longs and goes out as 512, 512 and 2.
    int Mode = PropModeReplace;
    const auto Send = [&] {
        XChangeProperty(FConnection.Dpy(), Target, FConnection[atNetWmIcon], XA_CARDINAL, 32, Mode,
                        reinterpret_cast<const unsigned char*>(Buffer.data()), static_cast<int>(Used));
        Mode = PropModeAppend;
        Used = 0;
    };
    const auto Put = [&](long Value) {
        // Sending before the store, not after it, keeps at least one value in the buffer once
        // anything was put, so the test after the loop tells exactly whether there is something to
        // send.
        if (Used == Buffer.size())
            Send();
        Buffer[Used++] = Value;
    };
    for (const TIconImage& Image : Icons)
    {
        // The width is widened before multiplying, so the product isn't computed in int. A skipped
        // image contributes nothing, not even its size, which keeps the following ones aligned.
        if (Image.Width <= 0 || Image.Height <= 0
            || Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * Image.Height)
            continue;
        Put(Image.Width);
        Put(Image.Height);
        for (const std::uint32_t Pixel : Image.Pixels)
            Put(Pixel);    // one pixel per long
    }
    // No well-formed image: no property, as before.
    if (Used > 0)
        Send();
}

void TProperties::SetAtoms(Window Target, Atom Property, const std::vector<Atom>& Values)
{
    const std::vector<long> Longs(Values.begin(), Values.end());
    SetLongs(Target, Property, XA_ATOM, Longs);
}

void TProperties::SetBytes(Window Target, Atom Property, Atom Type, const std::string& Bytes)
{
    XChangeProperty(FConnection.Dpy(), Target, Property, Type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Bytes.data()), static_cast<int>(Bytes.size()));
}

// Reads at most the first 4096 values and leaves the property in place. If the property has
// another type, Xlib reports a count of 0 and the result is empty.
std::vector<long> TProperties::GetLongs(Window Target, Atom Property, Atom Type)
{
    std::vector<long> Values;
    Atom ActualType = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    if (XGetWindowProperty(FConnection.Dpy(), Target, Property, 0, 4096, False, Type, &ActualType, &Format, &Count,
                           &After, &Data)
            == Success
        && Data != nullptr)
    {
        // Xlib lays out other formats as bytes or shorts, so reading them as longs would run past
        // the end of the data.
        if (Format == 32)
        {
            const long* Longs = reinterpret_cast<const long*>(Data);
            Values.assign(Longs, Longs + Count);
        }
        XFree(Data);
    }
    return Values;
}

TFrameExtents TProperties::FrameExtents(Window Target)
{
    TFrameExtents Extents;
    const std::vector<long> Values = GetLongs(Target, FConnection[atNetFrameExtents], XA_CARDINAL);
    // The property lists left, right, top, bottom, in that order. One with fewer than four values
    // counts as absent.
    if (Values.size() >= 4)
        Extents = {Values[0], Values[1], Values[2], Values[3]};
    return Extents;
}

bool TProperties::WindowManagerPresent()
{
    const std::vector<long> Check = GetLongs(FConnection.Root(), FConnection[atNetSupportingWmCheck], XA_WINDOW);
    return !Check.empty() && Check[0] != 0;
}

bool TProperties::WindowManagerSupports(Atom Feature)
{
    const std::vector<long> Supported = GetLongs(FConnection.Root(), FConnection[atNetSupported], XA_ATOM);
    return std::find(Supported.begin(), Supported.end(), static_cast<long>(Feature)) != Supported.end();
}

// The event goes to the root with the masks a window manager selects there, while its window field
// names About. The fifth data long stays 0, and the event is only queued, not flushed.
void TProperties::SendToRoot(Window About, Atom MessageType, long Data0, long Data1, long Data2, long Data3)
{
    XEvent Message{};
    Message.xclient.type = ClientMessage;
    Message.xclient.window = About;
    Message.xclient.message_type = MessageType;
    Message.xclient.format = 32;
    Message.xclient.data.l[0] = Data0;
    Message.xclient.data.l[1] = Data1;
    Message.xclient.data.l[2] = Data2;
    Message.xclient.data.l[3] = Data3;
    XSendEvent(FConnection.Dpy(), FConnection.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &Message);
}
