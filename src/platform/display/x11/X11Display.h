#pragma once
// The display on a real X server through Xlib. One connection, one top-level window (plus the
// message box's own dialog window while it is up), painted in pieces through a small MIT-SHM
// buffer with a plain XPutImage fallback (the window's pixels are not kept: what the server loses
// is painted again), the owner side of CLIPBOARD and PRIMARY, and a loop that sleeps in poll() on the
// connection and a self-pipe for SIGTERM, SIGHUP and SIGINT.
//
// X11Display.cpp holds the window's life and the loop, X11DisplayEvents.cpp the handler of each X
// event type; each other concern is a part of its own in this folder: Connection (the server and its screen),
// Atoms, Properties, TopLevelWindow and Placement, WindowImage, Keyboard and EventTranslation (the
// pure translation of input), SelectionOwner, MessageBox, XlibHooks (error trap, signal pipe).
// Xlib's headers stay in the .cpp files and the folder's private headers (their macros None,
// Bool and Status break C++ code); this header only forward-declares Xlib's event union.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/display/Display.h"
#include "platform/display/x11/EventPump.h"
#include "platform/display/x11/EventTranslation.h"
#include "platform/display/x11/Placement.h"

// No X server to talk to: the one start-up failure of this boundary.
class EDisplayError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TXConnection;
class TSignalPipe;
class TProperties;
class TBandImage;
class TKeyboard;
class TSelectionOwner;
class TMessageBox;
union _XEvent;

class TX11Display : public TDisplay, private TEventPump
{
public:
    // Opens the display named by DISPLAY; throws EDisplayError when that fails.
    TX11Display();
    ~TX11Display() override;
    TX11Display(const TX11Display&) = delete;
    TX11Display& operator=(const TX11Display&) = delete;

    int PixelsPerInch() const override;
    TSize ScreenSize() const override;

    void CreateWindow(const TWindowParams& Params) override;
    void ShowWindow() override;
    void DestroyWindow() override;
    void Present(const TSurface& Surface, const TRect& Rect) override;
    void PresentRects(const TSurface& Surface, std::span<const TRect> Rects) override;
    int BandPixels() const override;
    TPixel* BandMemory(const TRect& Piece) override;
    void PresentBands() override;
    void SetRepaintHandler(std::function<void(const TRect&)> Repaint) override;

    std::int64_t NowMs() const override;
    bool WaitEvent(TInputEvent& Event, std::int64_t DeadlineMs) override;

    void SetClipboardText(TClipboardKind Kind, const std::string& Text, std::uint32_t Time) override;
    void ClearSelection(std::uint32_t Time) override;

    void ShowMessageBox(const std::string& Caption, const std::string& Text, TMessageBoxKind Kind) override;

    void SetWaitSource(TWaitSource* Source) override;
    std::string AccessibilityBusAddress() override;
    void WatchAccessibilityBus(std::function<void()> OnChange) override;
    TPoint ClientOrigin() override;

private:
    struct TEventHandlers;    // one per X event type, in X11DisplayEvents.cpp
    void Dispatch(_XEvent& Event);

    // The loop.
    bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs, bool EvenAfterEnd = false) override;
    void DrainEvents();
    bool ReadyToSleep();
    bool SleepUntilReadable(int TimeoutMs);
    void AfterFirstFrame();
    void Push(TInputEvent Event);
    void PushAtLastTime(TEventKind Kind);
    void EndSession();

    // The window's life.
    void Centre();
    void PlaceAt(TPoint Position);
    void WriteNetWmState();
    void OnMapped();
    void OnFrameExtentsChanged();
    void SetMinimized(bool Value);
    void NoteButton(bool Press, unsigned Button);
    void LosePointer();
    void WindowDestroyedByOthers();
    void HandOverOrphanedClipboard();

    std::unique_ptr<TXConnection> FConnection;
    std::unique_ptr<TSignalPipe> FSignals;
    std::unique_ptr<TProperties> FProperties;
    std::unique_ptr<TBandImage> FImage;
    std::unique_ptr<TKeyboard> FKeyboard;
    std::unique_ptr<TSelectionOwner> FSelections;
    TMessageBox* FBox = nullptr;    // while one is up

    // NextRequest at the last point where everything was sent and the connection read dry, while
    // nothing has been asked and poll has not returned since; 0 when that no longer holds.
    unsigned long FSettledAt = 0;
    bool Settled() const;

    bool FEnded = false;    // ekQuit delivered; later waits return it again
    bool FFirstFrameDone = false;
    std::deque<TInputEvent> FQueue;
    unsigned long FLastTime = 0;    // the last server timestamp seen

    unsigned long FWindow = 0;
    TWindowLook FParams;
    int FSizeRestores = 0;    // requests for our own size since the window last had it
    bool FMapped = false;
    bool FEverShown = false;
    bool FMinimized = false;
    bool FHasFocus = false;
    bool FCheckExtentsAtMap = false;
    bool FCentreOnLateExtents = false;    // centred, mapped without a frame known yet
    TPoint FPlacedAt;
    bool FWithdrawing = false;
    TFrameExtents FUsedExtents;
    int FFrameExtentsChanges = 0;
    TRect FPendingExpose;
    // The paint under way: the first request it could send, and the rows from the top its
    // full-width pieces have covered so far, in order. A paint that covered the whole window makes
    // every exposure the server reported before its first request already painted over (the
    // server handles a client's requests in order): WholePaintFrom is that request.
    unsigned long FPaintFrom = 0;
    bool FPainting = false;
    int FPaintRows = 0;
    unsigned long FWholePaintFrom = 0;
    std::function<void(const TRect&)> FRepaint;    // the form's paint, for Expose while modal

    TKeysDown FKeysDown;
    TClickHistory FClicks;
    THeldButtons FHeld;

    TWaitSource* FWaitSource = nullptr;    // the accessibility bus, once its module is loaded
    std::function<void()> FOnAccessibilityBus;    // the bus's root property changed
    unsigned long FAccessibilityBusAtom = 0;
};

// The display for the program: a TX11Display on $DISPLAY. Throws EDisplayError with a one-line
// message: `cannot open display ":99"`, or `cannot open display (DISPLAY is not set)`.
std::unique_ptr<TDisplay> OpenX11Display();
