#pragma once
// The display on a real X server through Xlib. One connection, one top-level window (plus the
// message box's own dialog window while it is up), MIT-SHM presentation with a plain XPutImage
// fallback, the owner side of CLIPBOARD and PRIMARY, and a loop that sleeps in poll() on the
// connection and a self-pipe for SIGTERM, SIGHUP and SIGINT.
//
// Xlib's headers stay in X11Display.cpp (their macros None, Bool and Status break C++ code), so
// everything that names an X type lives in the private TState defined there.
#include <memory>
#include <stdexcept>

#include "platform/display/Display.h"

// No X server to talk to: the one start-up failure of this boundary.
class EDisplayError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TX11Display : public TDisplay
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
    TPixel* DrawingMemory(int Width, int Height) override;
    void Present(const TSurface& Surface, const TRect& Rect) override;
    void PresentRects(const TSurface& Surface, std::span<const TRect> Rects) override;

    std::int64_t NowMs() const override;
    bool WaitEvent(TInputEvent& Event, std::int64_t DeadlineMs) override;

    void SetClipboardText(TClipboardKind Kind, const std::string& Text, std::uint32_t Time) override;
    void ClearSelection(std::uint32_t Time) override;

    void ShowMessageBox(const std::string& Caption, const std::string& Text, TMessageBoxKind Kind) override;

    void SetWaitSource(TWaitSource* Source) override;
    std::string AccessibilityBusAddress() override;
    void WatchAccessibilityBus(std::function<void()> OnChange) override;
    TPoint ClientOrigin() override;

    struct TState;

private:
    std::unique_ptr<TState> FState;
};

// The display for the program: a TX11Display on $DISPLAY. Throws EDisplayError with a one-line
// message: `cannot open display ":99"`, or `cannot open display (DISPLAY is not set)`.
std::unique_ptr<TDisplay> OpenX11Display();
