#pragma once
// The display on Windows: one top-level window of a class of our own, its pixels in a 32-bit
// top-down DIB section that the components draw into and BitBlt shows, input from the window's
// messages, the clipboard as CF_UNICODETEXT, the message box as the system's. The loop waits in
// MsgWaitForMultipleObjectsEx with deadlines on the performance counter.
//
// windows.h stays out of this header: everything that names a Win32 type lives in TState, in the
// folder's own Win32DisplayState.h.
#include <memory>
#include <stdexcept>

#include "platform/display/Display.h"

// The window system refused the window: the one start-up failure of this boundary.
class EWin32DisplayError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TWin32Display : public TDisplay
{
public:
    TWin32Display();
    ~TWin32Display() override;
    TWin32Display(const TWin32Display&) = delete;
    TWin32Display& operator=(const TWin32Display&) = delete;

    int PixelsPerInch() const override;
    TSize ScreenSize() const override;

    void CreateWindow(const TWindowParams& Params) override;
    void ShowWindow() override;
    void DestroyWindow() override;
    TPixel* DrawingMemory(int Width, int Height) override;
    void Present(const TSurface& Surface, const TRect& Rect) override;

    std::int64_t NowMs() const override;
    bool WaitEvent(TInputEvent& Event, std::int64_t DeadlineMs) override;

    void SetClipboardText(TClipboardKind Kind, const std::string& Text, std::uint32_t Time) override;
    void ClearSelection(std::uint32_t Time) override;

    void ShowMessageBox(const std::string& Caption, const std::string& Text, TMessageBoxKind Kind) override;

    struct TState;

private:
    std::unique_ptr<TState> FState;
};
