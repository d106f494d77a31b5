#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string>
#include <poll.h>

#include "platform/display/x11/X11Display.h"

#include "platform/display/x11/Connection.h"
#include "platform/display/x11/Keyboard.h"
#include "platform/display/x11/MessageBox.h"
#include "platform/display/x11/Properties.h"
#include "platform/display/x11/SelectionOwner.h"
#include "platform/display/x11/TopLevelWindow.h"
#include "platform/display/x11/WindowImage.h"
#include "platform/display/x11/X11Accessibility.h"
#include "platform/display/x11/XlibHooks.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{

constexpr std::uint32_t FacePixel = 0x00C0C0C0;    // the face colour, shown where our surface does not reach
constexpr int FrameExtentsWaitMs = 500;
// Motion only while a button is held: no control reacts to a bare move, so a pointer passing over
// the window does not wake the program.
constexpr long MainWindowEvents = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
                                  | ButtonMotionMask | FocusChangeMask | StructureNotifyMask | PropertyChangeMask;

int WaitMsUntil(std::int64_t DeadlineMs)
{
    return static_cast<int>(std::min<std::int64_t>(DeadlineMs - MonotonicMs(), INT_MAX));
}

}    // namespace

// ---- the loop ------------------------------------------------------------------------------------

void TX11Display::Push(TInputEvent Event)
{
    FQueue.push_back(std::move(Event));
}

void TX11Display::PushAtLastTime(TEventKind Kind)
{
    TInputEvent Event;
    Event.Kind = Kind;
    Event.Time = static_cast<std::uint32_t>(FLastTime);
    Push(Event);
}

void TX11Display::EndSession()
{
    if (FEnded)
        return;
    FEnded = true;
    PushAtLastTime(ekQuit);
}

// Work the first frame need not wait for: the atoms only message boxes and the selections use, and
// XKB's detectable auto-repeat (three round trips). Done once the first
// frame is out, or before the loop first sleeps, whichever comes first.
void TX11Display::AfterFirstFrame()
{
    if (FFirstFrameDone || FConnection->IoError())
        return;
    FFirstFrameDone = true;
    FConnection->Atoms().SendLate();    // their replies come in on XKB's round trips
    FKeyboard->Enable();
}

// XFlush sends and then reads the connection dry, moving every event xcb holds into Xlib's queue.
// Until another request is made (every round trip makes one) or poll reports the connection,
// whatever the server sends waits in the socket, where poll sees it: a read before then finds
// nothing, so the loop leaves those reads out (two or three per wake-up).
bool TX11Display::Settled() const
{
    return FSettledAt != 0 && FSettledAt == NextRequest(FConnection->Dpy());
}

// Handles every event Xlib has, without blocking. The connection is read once: what arrives while
// these are handled wakes the next poll, so a lone event costs no second read.
void TX11Display::DrainEvents()
{
    Display* Dpy = FConnection->Dpy();
    int Queued = FConnection->IoError() ? 0 : Settled() ? XQLength(Dpy) : XEventsQueued(Dpy, QueuedAfterReading);
    while (!FConnection->IoError() && Queued > 0)
    {
        XEvent Event;
        XNextEvent(Dpy, &Event);
        if (FConnection->IoError())
            break;
        Dispatch(Event);
        Queued = XQLength(Dpy);
    }
    if (FConnection->IoError())
        EndSession();
}

// Sends what is buffered (and the work left from the first frame) before the loop sleeps; false
// when it must not: the connection is gone, or a round trip on the way queued events that poll
// cannot see.
bool TX11Display::ReadyToSleep()
{
    if (FConnection->IoError())
        return false;
    AfterFirstFrame();
    if (!Settled())
    {
        XFlush(FConnection->Dpy());
        FSettledAt = NextRequest(FConnection->Dpy());
    }
    if (FConnection->IoError())
    {
        EndSession();
        return false;
    }
    return XQLength(FConnection->Dpy()) == 0;
}

// Sleeps until the connection, the signal pipe or the wait source is readable, or TimeoutMs (-1:
// no limit). True when the wait source was dispatched instead.
bool TX11Display::SleepUntilReadable(int TimeoutMs)
{
    pollfd Fds[3] = {{ConnectionNumber(FConnection->Dpy()), POLLIN, 0}, {FSignals->ReadFd(), POLLIN, 0}, {-1, 0, 0}};
    int SourceTimeout = -1;
    if (FWaitSource != nullptr)
    {
        Fds[2] = {FWaitSource->WaitFd(), FWaitSource->WaitEvents(), 0};
        SourceTimeout = FWaitSource->WaitTimeoutMs();
    }
    const bool SourceFirst = SourceTimeout >= 0 && (TimeoutMs < 0 || SourceTimeout <= TimeoutMs);
    const int Ready = poll(Fds, 3, SourceFirst ? SourceTimeout : TimeoutMs);
    if (Fds[0].revents != 0)
        FSettledAt = 0;    // the server sent something: it must be read
    if (Ready > 0 && (Fds[1].revents & POLLIN) && FSignals->TakeSignals())
        EndSession();
    if (FWaitSource != nullptr && (Fds[2].revents != 0 || SourceTimeout == 0 || (Ready == 0 && SourceFirst)))
    {
        FWaitSource->Dispatch();
        return true;
    }
    return false;
}

bool TX11Display::PumpUntil(const std::function<bool()>& Done, int TimeoutMs, bool EvenAfterEnd)
{
    const std::int64_t Deadline = TimeoutMs < 0 ? -1 : MonotonicMs() + TimeoutMs;
    for (;;)
    {
        DrainEvents();
        if (Done())
            return true;
        if (FConnection->IoError() || (FEnded && !EvenAfterEnd))
            return false;
        int Wait = -1;
        if (Deadline >= 0)
        {
            Wait = WaitMsUntil(Deadline);
            if (Wait <= 0)
                return false;
        }
        if (ReadyToSleep())
            SleepUntilReadable(Wait);
    }
}

bool TX11Display::WaitEvent(TInputEvent& Event, std::int64_t DeadlineMs)
{
    for (;;)
    {
        if (!FQueue.empty())
        {
            Event = std::move(FQueue.front());
            FQueue.pop_front();
            return true;
        }
        if (FEnded)
        {
            Event = TInputEvent{};
            Event.Kind = ekQuit;
            return true;
        }
        DrainEvents();
        if (!FQueue.empty())
            continue;
        int Wait = -1;
        if (DeadlineMs >= 0)
        {
            Wait = WaitMsUntil(DeadlineMs);
            if (Wait <= 0)
                return false;
        }
        // What the source changed is painted by the loop before it waits again.
        if (ReadyToSleep() && SleepUntilReadable(Wait))
            return false;
    }
}

void TX11Display::SetWaitSource(TWaitSource* Source)
{
    FWaitSource = Source;
}

std::string TX11Display::AccessibilityBusAddress()
{
    return FConnection->IoError() ? std::string() : ReadAccessibilityBusAddress(FConnection->Dpy(), FConnection->Root());
}

void TX11Display::WatchAccessibilityBus(std::function<void()> OnChange)
{
    FOnAccessibilityBus = std::move(OnChange);
    if (!FConnection->IoError())
        FAccessibilityBusAtom = WatchAccessibilityBusProperty(FConnection->Dpy(), FConnection->Root(), static_cast<bool>(FOnAccessibilityBus));
}

TPoint TX11Display::ClientOrigin()
{
    return FConnection->IoError() || FWindow == 0 ? TPoint{} : ReadClientOrigin(FConnection->Dpy(), FWindow, FConnection->Root());
}

// ---- the window's life ---------------------------------------------------------------------------

TX11Display::TX11Display()
    : FConnection(std::make_unique<TXConnection>()), FSignals(std::make_unique<TSignalPipe>()),
      FProperties(std::make_unique<TProperties>(*FConnection)), FImage(std::make_unique<TBandImage>(*FConnection)),
      FKeyboard(std::make_unique<TKeyboard>(FConnection->Dpy())),
      FSelections(std::make_unique<TSelectionOwner>(*FConnection, *FProperties, static_cast<TEventPump&>(*this)))
{
}

TX11Display::~TX11Display()
{
    DestroyWindow();
}

int TX11Display::PixelsPerInch() const
{
    return FConnection->PixelsPerInch();
}

TSize TX11Display::ScreenSize() const
{
    return {FConnection->Monitor().Width(), FConnection->Monitor().Height()};
}

std::int64_t TX11Display::NowMs() const
{
    return MonotonicMs();
}

void TX11Display::CreateWindow(const TWindowParams& Params)
{
    TXConnection& Connection = *FConnection;
    if (FWindow != 0 || Connection.IoError())
        return;
    if (Connection.PixelFormat() == pfNone)
        throw EDisplayError(std::string("display \"") + DisplayString(Connection.Dpy())
                            + "\" has no TrueColor visual of depth 16, 24 or 30");
    // All but the icon, whose pixels go to their property below: a copy of them would double the
    // heap's share of the icon at its peak.
    FParams = Params;
    const TSize Size{std::max(1, Params.ClientWidth), std::max(1, Params.ClientHeight)};
    const TRect& Monitor = Connection.Monitor();
    const TPoint Start = Params.CenterOnScreen ? TPoint{Monitor.Left, Monitor.Top} : Params.Position;
    FWindow = CreateTopLevelWindow(Connection, Start, Size, FacePixel, MainWindowEvents);

    TTopLevelProperties Properties;
    Properties.Caption = Params.Caption;
    Properties.IconName = Params.IconName;
    Properties.ResourceName = Params.ResourceName;
    Properties.ResourceClass = Params.ResourceClass;
    Properties.Position = Start;
    Properties.Size = Size;
    Properties.FixedSize = !Params.Resizable;
    Properties.Leader = FWindow;
    Properties.WindowType = Connection[atNetWmWindowTypeNormal];
    Properties.Icons = &Params.Icons;
    Properties.HasMotifHints = !Params.Maximizable || !Params.Resizable || !Params.Minimizable;
    Properties.Motif = MotifHintsFor(Params.Minimizable, Params.Resizable, Params.Maximizable);
    FProperties->SetTopLevel(FWindow, Properties);
    WriteNetWmState();
    FImage->Create(FWindow, Size.Width, true);
    FSelections->SetOwner(FWindow);
    XFlush(Connection.Dpy());
}

void TX11Display::WriteNetWmState()
{
    if (FParams.StayOnTop)
        FProperties->SetNetWmState(FWindow, {(*FConnection)[atNetWmStateAbove]});
    else
        FProperties->SetNetWmState(FWindow, {});
}

void TX11Display::PlaceAt(TPoint Position)
{
    XMoveWindow(FConnection->Dpy(), FWindow, Position.X, Position.Y);
    FPlacedAt = Position;
    FProperties->SetNormalHints(FWindow, Position, {FParams.ClientWidth, FParams.ClientHeight}, !FParams.Resizable);
}

// Centred by the outer size. Only a window manager that answers the request knows the frame before
// the map; the guess is checked against the real frame once the window is mapped either way.
void TX11Display::Centre()
{
    TXConnection& Connection = *FConnection;
    Connection.RefreshMonitor();
    if (FProperties->WindowManagerSupports(Connection[atNetRequestFrameExtents]))
    {
        const int Before = FFrameExtentsChanges;
        FProperties->SendToRoot(FWindow, Connection[atNetRequestFrameExtents], 0, 0, 0, 0);
        XFlush(Connection.Dpy());
        PumpUntil([&] { return FFrameExtentsChanges != Before; }, FrameExtentsWaitMs);
        if (Connection.IoError() || FWindow == 0)
            return;
        FUsedExtents = FProperties->FrameExtents(FWindow);
    }
    else
        FUsedExtents = {};
    PlaceAt(CentredOnMonitor(Connection.Monitor(), {FParams.ClientWidth, FParams.ClientHeight}, FUsedExtents));
    FCheckExtentsAtMap = true;
    FCentreOnLateExtents = true;
}

void TX11Display::ShowWindow()
{
    TXConnection& Connection = *FConnection;
    if (FWindow == 0 || Connection.IoError())
        return;
    if (FMapped)
    {
        XRaiseWindow(Connection.Dpy(), FWindow);
        Activate(Connection, *FProperties, FWindow, FLastTime);
        XFlush(Connection.Dpy());
        return;
    }
    WriteNetWmState();
    if (!FEverShown && FParams.CenterOnScreen)
        Centre();    // once: a later map keeps wherever the window is
    if (Connection.IoError() || FWindow == 0)
        return;
    FEverShown = true;
    FWithdrawing = false;
    XMapRaised(Connection.Dpy(), FWindow);
    XFlush(Connection.Dpy());
}

void TX11Display::OnMapped()
{
    TXConnection& Connection = *FConnection;
    if (FParams.StayOnTop)
        FProperties->SendToRoot(FWindow, Connection[atNetWmState], 1, static_cast<long>(Connection[atNetWmStateAbove]),
                                0, 1);
    if (FCheckExtentsAtMap)
    {
        // The first guess may have been made before the WM knew its frame; move once if so.
        FCheckExtentsAtMap = false;
        const TFrameExtents Now = FProperties->FrameExtents(FWindow);
        if (!(Now == TFrameExtents{}))
            FCentreOnLateExtents = false;    // the frame is known: this is the last look
        if (!(Now == FUsedExtents))
        {
            FUsedExtents = Now;
            PlaceAt(CentredOnMonitor(Connection.Monitor(), {FParams.ClientWidth, FParams.ClientHeight}, Now));
        }
    }
    Activate(Connection, *FProperties, FWindow, FLastTime);
    XFlush(Connection.Dpy());
}

// Some window managers set the frame's extents only after the map, and answer no request for them:
// the window was centred without its frame, so it is centred once more when they first come,
// unless the user has moved it meanwhile.
void TX11Display::OnFrameExtentsChanged()
{
    if (!FCentreOnLateExtents || !FMapped || FWindow == 0)
        return;
    const TFrameExtents Now = FProperties->FrameExtents(FWindow);
    if (Now == TFrameExtents{})
        return;    // still none: wait for the real ones
    FCentreOnLateExtents = false;
    if (Now == FUsedExtents)
        return;
    TXConnection& Connection = *FConnection;
    int X = 0, Y = 0;
    Window Child = 0;
    if (!XTranslateCoordinates(Connection.Dpy(), FWindow, Connection.Root(), 0, 0, &X, &Y, &Child)
        || !StillWherePlaced(FPlacedAt, {X, Y}, FUsedExtents, Now))
        return;    // never fight a move the user made
    FUsedExtents = Now;
    PlaceAt(CentredOnMonitor(Connection.Monitor(), {FParams.ClientWidth, FParams.ClientHeight}, Now));
    XFlush(Connection.Dpy());
}

// Reports a change between iconified and shown, once per change.
void TX11Display::SetMinimized(bool Value)
{
    if (Value == FMinimized)
        return;
    FMinimized = Value;
    PushAtLastTime(Value ? ekMinimized : ekRestored);
}

// Leaving is watched only while a button is held (a grab by another client shows as a leave then),
// so a pointer passing over an idle window does not wake the program.
void TX11Display::NoteButton(bool Press, unsigned Button)
{
    const bool Before = FHeld.Any();
    FHeld.Note(Press, Button);
    if (FHeld.Any() != Before && FWindow != 0)
        XSelectInput(FConnection->Dpy(), FWindow, MainWindowEvents | (FHeld.Any() ? LeaveWindowMask : 0));
}

// The window lost the pointer: whatever holds the mouse lets go. Sent ahead of the event that
// showed it.
void TX11Display::LosePointer()
{
    if (FHeld.Any() && FWindow != 0)
        XSelectInput(FConnection->Dpy(), FWindow, MainWindowEvents);
    FHeld.Forget();
    PushAtLastTime(ekCancelMode);
}

void TX11Display::DestroyWindow()
{
    if (FWindow == 0)
    {
        if (FSelections->Orphaned() && !FConnection->IoError())
            HandOverOrphanedClipboard();
        return;
    }
    if (!FConnection->IoError())
    {
        FSelections->HandOverClipboard(FLastTime);
        FWithdrawing = true;
    }
    FImage->Destroy();
    DestroyTopLevelWindow(*FConnection, FWindow);
    FWindow = 0;
    FMapped = false;
    FSelections->SetOwner(0);
}

// The window is gone as if the user had closed it: nothing more is sent to it, and the clipboard's
// text waits for DestroyWindow to be handed over.
void TX11Display::WindowDestroyedByOthers()
{
    NoteDestroyedByOthers(FWindow);
    FImage->Destroy();
    FWindow = 0;
    FMapped = false;
    FSelections->OwnerDestroyed();
    PushAtLastTime(ekClose);
}

// The clipboard's owner went with the window another client destroyed: a stand-in window takes the
// text back (unless another client owns the clipboard by now) for the hand-over.
void TX11Display::HandOverOrphanedClipboard()
{
    TXConnection& Connection = *FConnection;
    const Window StandIn = CreateTopLevelWindow(Connection, {0, 0}, {1, 1}, FacePixel, PropertyChangeMask);
    if (FSelections->Reclaim(StandIn, FLastTime))
        FSelections->HandOverClipboard(FLastTime);
    FSelections->SetOwner(0);
    DestroyTopLevelWindow(Connection, StandIn);
}

void TX11Display::Present(const TSurface& Surface, const TRect& Rect)
{
    PresentRects(Surface, std::span<const TRect>(&Rect, 1));
}

// A surface of the caller's goes through the band buffer as a paint's pieces do.
void TX11Display::PresentRects(const TSurface& Surface, std::span<const TRect> Rects)
{
    const int Capacity = BandPixels();
    if (Capacity == 0)
        return;
    // The buffer holds a row of the window at least.
    const TRect Window{0, 0, FParams.ClientWidth, FParams.ClientHeight};
    for (const TRect& Rect : Rects)
    {
        const TRect Area = Rect.Intersect(Surface.Bounds()).Intersect(Window);
        if (Area.IsEmpty())
            continue;
        const int Rows = std::max(1, Capacity / Area.Width());
        for (int Top = Area.Top; Top < Area.Bottom; Top += Rows)
        {
            const TRect Band{Area.Left, Top, Area.Right, std::min(Top + Rows, Area.Bottom)};
            TPixel* Memory = FImage->PieceMemory(Band);
            for (int Y = Band.Top; Memory != nullptr && Y < Band.Bottom; ++Y, Memory += Band.Width())
                std::copy(Surface.Row(Y) + Band.Left, Surface.Row(Y) + Band.Right, Memory);
        }
    }
    PresentBands();
}

int TX11Display::BandPixels() const
{
    return FWindow == 0 ? 0 : FImage->CapacityPixels();
}

TPixel* TX11Display::BandMemory(const TRect& Piece)
{
    if (FWindow == 0)
        return nullptr;
    TPixel* Memory = FImage->PieceMemory(Piece);
    if (Memory == nullptr)
        return nullptr;
    if (!FPainting)
    {
        FPainting = true;
        FPaintFrom = NextRequest(FConnection->Dpy());
        FPaintRows = 0;
    }
    if (Piece.Left == 0 && Piece.Right == FParams.ClientWidth && Piece.Top == FPaintRows)
        FPaintRows = Piece.Bottom;
    return Memory;
}

void TX11Display::PresentBands()
{
    const bool Whole = FPainting && FPaintRows >= FParams.ClientHeight;
    FPainting = false;
    if (FWindow == 0 || !FImage->PutPieces())
        return;
    if (Whole)
        FWholePaintFrom = FPaintFrom;
    if (!FFirstFrameDone)
    {
        XFlush(FConnection->Dpy());
        AfterFirstFrame();
    }
    if (!FConnection->IoError())
        FKeyboard->FollowKeymapChanges();
    XFlush(FConnection->Dpy());
    FSettledAt = NextRequest(FConnection->Dpy());
}

void TX11Display::SetRepaintHandler(std::function<void(const TRect&)> Repaint)
{
    FRepaint = std::move(Repaint);
}

void TX11Display::SetClipboardText(TClipboardKind Kind, const std::string& Text, std::uint32_t Time)
{
    FSelections->SetText(Kind, Text, Time, FLastTime);
}

void TX11Display::ClearSelection(std::uint32_t Time)
{
    FSelections->ClearPrimary(Time, FLastTime);
}

void TX11Display::ShowMessageBox(const std::string& Caption, const std::string& Text, TMessageBoxKind Kind)
{
    if (FConnection->IoError() || FEnded)
        return;
    const TMessageBoxOwner Owner{FWindow, FWindow != 0 && FMapped, {FParams.ClientWidth, FParams.ClientHeight},
                                 FParams.StayOnTop, FParams.ResourceName, FParams.ResourceClass};
    TMessageBox Box(*FConnection, *FProperties, *this, Owner, Caption, Text, Kind);
    FBox = &Box;
    PumpUntil([&] { return Box.Dismissed(); }, -1);
    FBox = nullptr;
    if (FWindow != 0 && FMapped && !FConnection->IoError())
        Activate(*FConnection, *FProperties, FWindow, FLastTime);    // the focus goes back to the owner
}

std::unique_ptr<TDisplay> OpenX11Display()
{
    return std::make_unique<TX11Display>();
}
