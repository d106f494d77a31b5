/*
 * Runs a modal message box in an X window of its own and turns that window's events into a
 * dismissed flag. The constructor splits and measures the text and lays the box out before it
 * creates the window, because the window takes its size from the surface LayOut resized. Two
 * drawing paths follow from the font: with FFont the box is painted into FSurface and copied out
 * through FImage, without it PaintCore draws straight on the window with the server's font. Handle
 * then drives redraws, the button's look and FDismissed.
 */
#include <algorithm>
#include <stdexcept>

#include "platform/graphics/DeviceContext.h"
#include "platform/graphics/Font.h"

#include "platform/display/x11/MessageBox.h"
#include "platform/display/x11/TopLevelWindow.h"
#include "platform/display/x11/XlibHooks.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace
{

// The limit on Place's wait for the window manager's frame extents, during which the box is not
// yet on the screen.
constexpr int FrameExtentsWaitMs = 500;
// StructureNotifyMask brings the MapNotify and DestroyNotify that Handle acts on. The frame
// extents Place waits for arrive as a property of this window, hence PropertyChangeMask.
// ClientMessage needs no mask.
constexpr long MessageBoxEvents = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
                                  | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;

// Starts with one line, so empty text still gives one empty line to lay out. "a\r\nb\n" gives "a",
// "b" and "": a final newline adds an empty line.
std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> Lines(1);
    for (const char Character : Text)
    {
        if (Character == '\n')
            Lines.emplace_back();
        else if (Character != '\r')
            Lines.back() += Character;
    }
    return Lines;
}

}    // namespace

TMessageBox::TMessageBox(TXConnection& Connection, TProperties& Properties, TEventPump& Pump,
                         const TMessageBoxOwner& Owner, const std::string& Caption, const std::string& Text,
                         TMessageBoxKind Kind)
    : FConnection(Connection), FProperties(Properties), FPump(Pump), FOwner(Owner), FImage(Connection),
      FLines(SplitLines(Text)), FKind(Kind)
{
    // With pfNone the surface could not be shown, so no font of ours is tried and FFont stays
    // null, which selects the core font path everywhere below.
    if (FConnection.PixelFormat() != pfNone)
    {
        try
        {
            FFont = GetFont({"MS Sans Serif", -11, 0});
        }
        catch (const std::exception&)
        {
            FFont = nullptr;    // no font of ours: the core font below
        }
    }
    int TextWidth = 0;
    if (FFont)
    {
        FLineHeight = FFont->Metrics().Height;
        for (const std::string& Line : FLines)
            TextWidth = std::max(TextWidth, MeasureText(*FFont, Line).Width);
    }
    else
    {
        OpenCoreFont();
        for (const std::string& Line : FLines)
            TextWidth = std::max(TextWidth, XTextWidth(FCoreFont, Line.data(), static_cast<int>(Line.size())));
    }
    LayOut(TextWidth, FLineHeight);
    // Painted before the window exists, so the first Expose only has to copy the surface.
    if (FFont)
        Paint();
    CreateWindow(Caption);
}

void TMessageBox::LayOut(int TextWidth, int LineHeight)
{
    const int TextHeight = LineHeight * static_cast<int>(FLines.size());
    // PaintCore draws no sign, so no room is kept for one without FFont.
    const bool HasIcon = FKind == mbkError && FFont;
    const int IconSize = HasIcon ? 32 : 0;
    FTextLeft = HasIcon ? 11 + 32 + 12 : 12;
    const int ContentHeight = std::max(IconSize, TextHeight);
    FTextTop = 11 + (ContentHeight - TextHeight) / 2;
    const int ButtonWidth = 75, ButtonHeight = 23;
    const TRect& Monitor = FConnection.Monitor();
    // The inner max keeps the upper bound at 120 or more, as std::clamp requires. Lines are not
    // wrapped: text wider than the monitor is cut off.
    const int Width = std::clamp(std::max(FTextLeft + TextWidth + 12, ButtonWidth + 24), 120, std::max(120, Monitor.Width()));
    const int ButtonTop = 11 + ContentHeight + 14;
    const int Height = ButtonTop + ButtonHeight + 11;
    FButton = TRect::FromBounds((Width - ButtonWidth) / 2, ButtonTop, ButtonWidth, ButtonHeight);
    FSurface.Resize(Width, Height, ColorToPixel(clBtnFace));
}

// "fixed" is the one font every X server has: it cannot start without it.
void TMessageBox::OpenCoreFont()
{
    Display* Dpy = FConnection.Dpy();
    FCoreFont = XLoadQueryFont(Dpy, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1");
    if (FCoreFont == nullptr)
        FCoreFont = XLoadQueryFont(Dpy, "fixed");
    // Thrown from the constructor, so the destructor does not run; the window and the GC do not
    // exist yet.
    if (FCoreFont == nullptr)
        throw std::runtime_error("the X server has no font for the message box");
    FLineHeight = FCoreFont->ascent + FCoreFont->descent;
}

// The image goes while its window still exists. The GC and the font are freed by requests to the
// server, so they are skipped once the connection has failed. After WindowGone FWindow is 0 and
// the window is not destroyed a second time.
TMessageBox::~TMessageBox()
{
    FImage.Destroy();
    if (!FConnection.IoError())
    {
        if (FCoreGc != nullptr)
            XFreeGC(FConnection.Dpy(), FCoreGc);
        if (FCoreFont != nullptr)
            XFreeFont(FConnection.Dpy(), FCoreFont);
    }
    if (FWindow != 0)
        DestroyTopLevelWindow(FConnection, FWindow);
}

void TMessageBox::WindowGone()
{
    FImage.Destroy();
    // Needs the id, so it comes before FWindow is cleared.
    NoteDestroyedByOthers(FWindow);
    FWindow = 0;
    FDismissed = true;
}

void TMessageBox::CreateWindow(const std::string& Caption)
{
    const TSize Size{FSurface.Width(), FSurface.Height()};
    const TRect& Monitor = FConnection.Monitor();
    // Only a provisional position: Place needs an existing window to ask for the frame extents,
    // and moves it afterwards.
    const TPoint Where{Monitor.Left, Monitor.Top};
    FWindow = CreateTopLevelWindow(FConnection, Where, Size, ColorToPixel(clBtnFace), MessageBoxEvents);

    TTopLevelProperties Properties;
    Properties.Caption = Caption;
    Properties.IconName = Caption;
    Properties.ResourceName = FOwner.ResourceName.empty() ? "tuvelka" : FOwner.ResourceName;
    Properties.ResourceClass = FOwner.ResourceClass.empty() ? "Tuvelka" : FOwner.ResourceClass;
    Properties.Position = Where;
    Properties.Size = Size;
    Properties.FixedSize = true;
    Properties.Leader = FOwner.Owner;
    Properties.TransientFor = FOwner.Owner;
    Properties.WindowType = FConnection[atNetWmWindowTypeDialog];
    // No minimise, maximise or sizing.
    Properties.HasMotifHints = true;
    Properties.Motif = MotifHintsFor(false, false, false);
    FProperties.SetTopLevel(FWindow, Properties);
    // Above a stay-on-top main window too, or the box would open beneath it.
    std::vector<Atom> States{FConnection[atNetWmStateModal]};
    if (FOwner.Owner == 0 || FOwner.OwnerStaysOnTop)
        States.push_back(FConnection[atNetWmStateAbove]);
    FProperties.SetNetWmState(FWindow, States);

    // Before mapping, so the box appears in its final place instead of jumping there.
    Place();

    if (FFont)
        FImage.Create(FWindow, Size, ColorToPixel(clBtnFace));
    else
    {
        XGCValues Values{};
        Values.font = FCoreFont->fid;
        Values.foreground = BlackPixel(FConnection.Dpy(), FConnection.ScreenNumber());
        FCoreGc = XCreateGC(FConnection.Dpy(), FWindow, GCFont | GCForeground, &Values);
    }
    if (FConnection.IoError())
        return;
    // The server answers the mapping with MapNotify and Expose, on which Handle asks for the focus
    // and draws the box.
    XMapRaised(FConnection.Dpy(), FWindow);
    XFlush(FConnection.Dpy());
}

// Centred by the outer size: over the main window when it is showing, else on the monitor.
void TMessageBox::Place()
{
    // The window has no frame before it is mapped, so the window manager is asked for an estimate,
    // which it sets on the window as a property of four numbers.
    if (FProperties.WindowManagerSupports(FConnection[atNetRequestFrameExtents]))
    {
        FProperties.SendToRoot(FWindow, FConnection[atNetRequestFrameExtents], 0, 0, 0, 0);
        XFlush(FConnection.Dpy());
        FPump.PumpUntil(
            [&] { return FProperties.GetLongs(FWindow, FConnection[atNetFrameExtents], XA_CARDINAL).size() >= 4; },
            FrameExtentsWaitMs);
        // The connection can fail while events are pumped.
        if (FConnection.IoError())
            return;
    }
    const TFrameExtents Extents = FProperties.FrameExtents(FWindow);
    const TRect& Monitor = FConnection.Monitor();
    TPoint Centre{Monitor.Left + Monitor.Width() / 2, Monitor.Top + Monitor.Height() / 2};
    if (FOwner.Owner != 0 && FOwner.OwnerMapped)
    {
        int OwnerLeft = 0, OwnerTop = 0;
        Window Child = 0;
        // A window manager may put the main window inside a frame, so its position is translated
        // to the root. A client area at 200, 100 of 640 by 480 gives the centre 520, 340.
        XTranslateCoordinates(FConnection.Dpy(), FOwner.Owner, FConnection.Root(), 0, 0, &OwnerLeft, &OwnerTop, &Child);
        Centre = {OwnerLeft + FOwner.OwnerClient.Width / 2, OwnerTop + FOwner.OwnerClient.Height / 2};
    }
    const TSize Size{FSurface.Width(), FSurface.Height()};
    const TPoint Where = CentredOn(Monitor, Centre, Size, Extents);
    XMoveWindow(FConnection.Dpy(), FWindow, Where.X, Where.Y);
    // Replaces the provisional position in the hints CreateWindow set.
    FProperties.SetNormalHints(FWindow, Where, Size, true);
}

// Redraws the whole box, so a change of the button's look needs no separate erasing. Requires
// FFont.
void TMessageBox::Paint()
{
    TDeviceContext Dc(FSurface);
    Dc.FillRect(FSurface.Bounds(), clBtnFace);
    if (FKind == mbkError)
    {
        // The error sign: a red disc with a white cross.
        Dc.SetPen({clMaroon, 1, psSolid});
        Dc.SetBrush({clRed, bsSolid});
        Dc.Ellipse(11, 11, 43, 43);
        Dc.SetPen({clWhite, 1, psSolid});
        // Three strokes one pixel apart make each arm of the cross three pixels wide.
        for (int Offset = -1; Offset <= 1; ++Offset)
        {
            Dc.MoveTo(20 + Offset, 20);
            Dc.LineTo(35 + Offset, 35);
            Dc.MoveTo(34 + Offset, 20);
            Dc.LineTo(19 + Offset, 35);
        }
    }
    Dc.SetFont(FFont);
    Dc.SetBackgroundMode(bmTransparent);
    Dc.SetTextColor(clWindowText);
    const int LineHeight = FFont->Metrics().Height;
    for (std::size_t Line = 0; Line < FLines.size(); ++Line)
        Dc.TextOut(FTextLeft, FTextTop + static_cast<int>(Line) * LineHeight, FLines[Line]);

    // The default button: a black frame around the raised (or held) face.
    Dc.FillRect(FButton, clBtnFace);
    Dc.FrameRect(FButton, clBlack);
    const TRect Face{FButton.Left + 1, FButton.Top + 1, FButton.Right - 1, FButton.Bottom - 1};
    Dc.DrawBevel(Face, FButtonPressedLook ? bvkPressedButton : bvkRaisedButton);
    Dc.SetTextColor(clBtnText);
    const TTextExtent Extent = Dc.TextExtent("OK");
    const int Shift = FButtonPressedLook ? 1 : 0;
    Dc.TextOut(Face.Left + (Face.Width() - Extent.Width) / 2 + Shift,
               Face.Top + (Face.Height() - Extent.Height) / 2 + Shift, "OK");
}

// The text in black on the face, and the button as a black frame (doubled while held).
void TMessageBox::PaintCore()
{
    // The GC is missing until CreateWindow has made it, and the window id is 0 after WindowGone.
    if (FCoreGc == nullptr || FWindow == 0)
        return;
    Display* Dpy = FConnection.Dpy();
    // Drawing goes straight to the window, so the old label and the second frame must be erased
    // first.
    XClearWindow(Dpy, FWindow);
    // XDrawString takes the baseline, not the top of the line, hence the added ascent.
    for (std::size_t Line = 0; Line < FLines.size(); ++Line)
        XDrawString(Dpy, FWindow, FCoreGc, FTextLeft,
                    FTextTop + static_cast<int>(Line) * FLineHeight + FCoreFont->ascent, FLines[Line].data(),
                    static_cast<int>(FLines[Line].size()));
    const int Frames = FButtonPressedLook ? 2 : 1;
    // XDrawRectangle covers one pixel more than the width and height it is given. The 75 by 23
    // button is therefore drawn as 74 by 22, and the inner frame as 72 by 20.
    for (int Inset = 0; Inset < Frames; ++Inset)
        XDrawRectangle(Dpy, FWindow, FCoreGc, FButton.Left + Inset, FButton.Top + Inset,
                       static_cast<unsigned>(FButton.Width() - 1 - 2 * Inset),
                       static_cast<unsigned>(FButton.Height() - 1 - 2 * Inset));
    const int Shift = FButtonPressedLook ? 1 : 0;
    const int OkWidth = XTextWidth(FCoreFont, "OK", 2);
    XDrawString(Dpy, FWindow, FCoreGc, FButton.Left + (FButton.Width() - OkWidth) / 2 + Shift,
                FButton.Top + (FButton.Height() - FLineHeight) / 2 + FCoreFont->ascent + Shift, "OK", 2);
    XFlush(Dpy);
}

void TMessageBox::Present()
{
    if (!FFont)
    {
        PaintCore();
        return;
    }
    const TRect Whole = FSurface.Bounds();
    if (FImage.Present(FSurface, std::span<const TRect>(&Whole, 1)))
        XFlush(FConnection.Dpy());
}

void TMessageBox::SetPressedLook(bool Pressed)
{
    if (Pressed == FButtonPressedLook)
        return;
    // Set before drawing, since Paint and PaintCore both read it.
    FButtonPressedLook = Pressed;
    if (FFont)
        Paint();
    Present();
}

void TMessageBox::Handle(const XEvent& Event, Time LastTime)
{
    switch (Event.type)
    {
    case Expose:
        // A count above 0 means more Expose events follow; the whole box is drawn once, on the
        // last.
        if (Event.xexpose.count == 0)
            Present();
        break;
    case MapNotify:
        // X refuses the focus to a window that is not viewable, so it is asked for only now.
        Activate(FConnection, FProperties, FWindow, LastTime);
        break;
    case KeyPress:
    {
        // A copy, because XLookupKeysym takes a non-const event. Index 0 ignores Shift, so
        // Shift+Enter dismisses too.
        XKeyEvent Key = Event.xkey;
        const KeySym Sym = XLookupKeysym(&Key, 0);
        if (Sym == XK_Return || Sym == XK_KP_Enter || Sym == XK_space || Sym == XK_Escape)
            FDismissed = true;
        break;
    }
    case ButtonPress:
        if (Event.xbutton.button == Button1 && FButton.Contains({Event.xbutton.x, Event.xbutton.y}))
        {
            FButtonHeld = true;
            SetPressedLook(true);
        }
        break;
    case ButtonRelease:
        // Only a release on the button, after a press that began there, dismisses the box; letting
        // go elsewhere cancels. Motion events are not selected, so the button looks pressed until
        // the release.
        if (Event.xbutton.button == Button1 && FButtonHeld)
        {
            FButtonHeld = false;
            SetPressedLook(false);
            if (FButton.Contains({Event.xbutton.x, Event.xbutton.y}))
                FDismissed = true;
        }
        break;
    case DestroyNotify:
        if (Event.xdestroywindow.window == FWindow)
            WindowGone();
        break;
    case ClientMessage:
        // WM_PROTOCOLS carries several protocols; the first data item tells which one this is.
        if (Event.xclient.message_type == FConnection[atWmProtocols]
            && static_cast<Atom>(Event.xclient.data.l[0]) == FConnection[atWmDeleteWindow])
            FDismissed = true;
        break;
    default:
        break;
    }
}
