/*
 * Stands in for a real window by keeping its pixels, events and selections in plain members.
 * Pixels reach FPresented by two paths: Present copies a rectangle of the caller's surface, while
 * BandMemory lends pieces that PresentBands later copies in together. Input goes through FQueue,
 * which WaitEvent drains in order. CreateWindow comes first, since neither kind of memory is
 * handed out without a window.
 */
#include "platform/display/headless/HeadlessDisplay.h"

#include <algorithm>

void THeadlessDisplay::CreateWindow(const TWindowParams& Params)
{
    FParams = Params;
    FWindowCreated = true;
    FWindowVisible = false;
    FPresented.Resize(Params.ClientWidth, Params.ClientHeight, 0);
    // A negative size counts as 0, as the cast would turn it into a huge one.
    if (FOffersDrawingMemory)
        FMemory.assign(static_cast<std::size_t>(std::max(Params.ClientWidth, 0)) * static_cast<std::size_t>(std::max(Params.ClientHeight, 0)), 0xFF00FF);
}

void THeadlessDisplay::ShowWindow()
{
    FWindowVisible = true;
    if (FFocusOnShow)
    {
        TInputEvent Event;
        Event.Kind = ekFocusIn;
        Event.Time = static_cast<std::uint32_t>(FNowMs);
        FQueue.push_back(Event);
    }
}

// FPresented, the counts and the queued events outlive the window.
void THeadlessDisplay::DestroyWindow()
{
    FWindowCreated = false;
    FWindowVisible = false;
    FMemory = {};    // freed, so a form still drawing in it is caught by the sanitizers
}

TPixel* THeadlessDisplay::DrawingMemory(int Width, int Height)
{
    // Both sides must match: a 300x200 window lends nothing for 200x300.
    if (!FWindowCreated || FMemory.empty() || Width != FParams.ClientWidth || Height != FParams.ClientHeight)
        return nullptr;
    return FMemory.data();
}

void THeadlessDisplay::Present(const TSurface& Surface, const TRect& Rect)
{
    if (FPresented.Width() != Surface.Width() || FPresented.Height() != Surface.Height())
        FPresented.Resize(Surface.Width(), Surface.Height(), 0);
    const TRect Area = Rect.Intersect(Surface.Bounds());
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        std::copy(Surface.Row(Y) + Area.Left, Surface.Row(Y) + Area.Right, FPresented.Row(Y) + Area.Left);
    ++FPresentCount;
    FLastPresented = Area;
}

TPixel* THeadlessDisplay::BandMemory(const TRect& Piece)
{
    // With 1000 pixels offered, a 100x10 piece passes and a 100x11 one gets null.
    if (BandPixels() == 0 || Piece.IsEmpty() || Piece.Width() * Piece.Height() > FOfferedBandPixels)
        return nullptr;
    // Pointers lent earlier survive FBands growing, since a moved vector keeps its buffer.
    FBands.push_back({Piece, std::vector<TPixel>(static_cast<std::size_t>(Piece.Width() * Piece.Height()), 0xFF00FF)});
    return FBands.back().Pixels.data();
}

void THeadlessDisplay::PresentBands()
{
    FPresentedBands.clear();
    for (const TBand& Band : FBands)
    {
        const TRect Area = Band.Rect.Intersect(FPresented.Bounds());
        for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        {
            // Rows count from the piece's own top: in a band 100 wide at Top 40, row 42 starts at
            // pixel 200.
            const TPixel* Row = Band.Pixels.data() + static_cast<std::size_t>(Y - Band.Rect.Top) * Band.Rect.Width();
            std::copy(Row + (Area.Left - Band.Rect.Left), Row + (Area.Right - Band.Rect.Left), FPresented.Row(Y) + Area.Left);
        }
        ++FPresentCount;
        FLastPresented = Area;
        FPresentedBands.push_back(Band.Rect);
    }
    // Ends the life of every pointer BandMemory lent.
    FBands.clear();
}

void THeadlessDisplay::LosePointer()
{
    TInputEvent Event;
    Event.Kind = ekCancelMode;
    Event.Time = static_cast<std::uint32_t>(FNowMs);
    FQueue.push_back(Event);
}

bool THeadlessDisplay::WaitEvent(TInputEvent& Event, std::int64_t)
{
    // Never waits: the test moves the clock itself.
    if (FQueue.empty())
        return false;
    Event = FQueue.front();
    FQueue.pop_front();
    return true;
}

void THeadlessDisplay::SetClipboardText(TClipboardKind Kind, const std::string& Text, std::uint32_t Time)
{
    if (Kind == ckClipboard)
    {
        FClipboard = Text;
        FOwnsClipboard = true;
        FClipboardTime = Time;
    }
    else
    {
        FPrimary = Text;
        FOwnsPrimary = true;
        FPrimaryTime = Time;
    }
}

// Only the primary selection is given up; the clipboard keeps its text and owner.
void THeadlessDisplay::ClearSelection(std::uint32_t Time)
{
    FOwnsPrimary = false;
    FPrimary.clear();
    FPrimaryTime = Time;
}

void THeadlessDisplay::ShowMessageBox(const std::string& Caption, const std::string& Text, TMessageBoxKind Kind)
{
    FMessageBoxes.push_back({Caption, Text, Kind});
}
