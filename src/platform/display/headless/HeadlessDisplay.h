#pragma once
// A display in memory, for tests and benchmarks: it records the window's parameters, keeps a
// copy of every rectangle presented (so a test sees what a real window would show), hands out
// events that the test posted, and has a clock that moves only when told. WaitEvent never
// sleeps: it returns the next posted event, or false at once.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/Display.h"

struct TShownMessageBox
{
    std::string Caption;
    std::string Text;
    TMessageBoxKind Kind = mbkError;
};

class THeadlessDisplay : public TDisplay
{
public:
    THeadlessDisplay() = default;

    // Settings, before the application reads them.
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    void SetScreenSize(TSize Value) { FScreenSize = Value; }
    // Whether showing the window posts ekFocusIn, as a window manager that gives the focus to
    // a new window does (default true).
    void SetFocusOnShow(bool Value) { FFocusOnShow = Value; }
    // Whether DrawingMemory hands out memory of the window's size, as a display whose window
    // system reads the window's pixels itself would (default false: the form keeps its own
    // surface). The memory starts
    // magenta, so whatever the form leaves unpainted shows.
    void SetOffersDrawingMemory(bool Value) { FOffersDrawingMemory = Value; }
    // Whether the window is painted in pieces of at most Pixels pixels, in memory the display
    // hands out, as the X11 display has it painted (default 0: the form keeps a surface). Each
    // piece's memory starts magenta, so whatever the form leaves unpainted shows.
    void SetOffersBands(int Pixels) { FOfferedBandPixels = Pixels; }

    int PixelsPerInch() const override { return FPixelsPerInch; }
    TSize ScreenSize() const override { return FScreenSize; }

    void CreateWindow(const TWindowParams& Params) override;
    void ShowWindow() override;
    void DestroyWindow() override;
    TPixel* DrawingMemory(int Width, int Height) override;
    void Present(const TSurface& Surface, const TRect& Rect) override;
    int BandPixels() const override { return FWindowCreated ? FOfferedBandPixels : 0; }
    TPixel* BandMemory(const TRect& Piece) override;
    void PresentBands() override;
    void SetRepaintHandler(std::function<void(const TRect&)> Repaint) override { FRepaint = std::move(Repaint); }

    std::int64_t NowMs() const override { return FNowMs; }
    bool WaitEvent(TInputEvent& Event, std::int64_t DeadlineMs) override;

    void SetClipboardText(TClipboardKind Kind, const std::string& Text, std::uint32_t Time) override;
    void ClearSelection(std::uint32_t Time) override;
    void ShowMessageBox(const std::string& Caption, const std::string& Text, TMessageBoxKind Kind) override;

    // The window.
    bool WindowCreated() const { return FWindowCreated; }
    bool WindowVisible() const { return FWindowVisible; }
    const TWindowParams& WindowParams() const { return FParams; }
    // What the window shows: every presented rectangle copied in, the rest black.
    const TSurface& Presented() const { return FPresented; }
    int PresentCount() const { return FPresentCount; }
    // The memory DrawingMemory hands out (empty unless offered and the window exists).
    const std::vector<TPixel>& OfferedMemory() const { return FMemory; }
    const TRect& LastPresentedRect() const { return FLastPresented; }
    // The pieces the last PresentBands showed, in order.
    const std::vector<TRect>& PresentedBands() const { return FPresentedBands; }

    // Has Rect painted at once through the handler the form set, as the X11 display has a part
    // the server lost painted while a message box's loop runs; false when none is set.
    bool RepaintAtOnce(const TRect& Rect)
    {
        if (!FRepaint)
            return false;
        FRepaint(Rect);
        return true;
    }

    // Input and time.
    void Post(const TInputEvent& Event) { FQueue.push_back(Event); }
    // The window loses the pointer, as when it is unmapped or another client grabs the pointer
    // with a button held: the release never comes, ekCancelMode does.
    void LosePointer();
    std::size_t QueuedEvents() const { return FQueue.size(); }
    void SetNowMs(std::int64_t Value) { FNowMs = Value; }
    void AdvanceClock(std::int64_t Ms) { FNowMs += Ms; }

    // Selections and message boxes.
    const std::string& ClipboardText(TClipboardKind Kind) const { return Kind == ckClipboard ? FClipboard : FPrimary; }
    bool OwnsSelection(TClipboardKind Kind) const { return Kind == ckClipboard ? FOwnsClipboard : FOwnsPrimary; }
    std::uint32_t SelectionTime(TClipboardKind Kind) const { return Kind == ckClipboard ? FClipboardTime : FPrimaryTime; }
    const std::vector<TShownMessageBox>& MessageBoxes() const { return FMessageBoxes; }

private:
    int FPixelsPerInch = 96;
    TSize FScreenSize{1280, 1024};
    bool FFocusOnShow = true;
    bool FOffersDrawingMemory = false;
    std::vector<TPixel> FMemory;
    int FOfferedBandPixels = 0;
    struct TBand
    {
        TRect Rect;
        std::vector<TPixel> Pixels;
    };
    std::vector<TBand> FBands;    // handed out since the last PresentBands
    std::vector<TRect> FPresentedBands;
    std::function<void(const TRect&)> FRepaint;
    bool FWindowCreated = false;
    bool FWindowVisible = false;
    TWindowParams FParams;
    TSurface FPresented;
    int FPresentCount = 0;
    TRect FLastPresented;
    std::deque<TInputEvent> FQueue;
    std::int64_t FNowMs = 0;
    std::string FClipboard;
    std::string FPrimary;
    bool FOwnsClipboard = false;
    bool FOwnsPrimary = false;
    std::uint32_t FClipboardTime = 0;
    std::uint32_t FPrimaryTime = 0;
    std::vector<TShownMessageBox> FMessageBoxes;
};
