#pragma once
// The window's pixels: 32 bits each, 0x00RRGGBB as X's 24-bit TrueColor visuals store them, so
// the display presents them there without conversion (on 16- and 30-bit screens the X11 display
// converts each presented rectangle). A surface is the whole window, or a piece of it drawn in a
// display's band memory: then its bounds start at the piece's place in the window, and rows and
// pixels are addressed in window coordinates all the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

using TPixel = std::uint32_t;

class TSurface
{
public:
    TSurface() = default;
    TSurface(int Width, int Height, TPixel Fill = 0);
    // A copy always owns its pixels, even of a surface drawn in borrowed memory.
    TSurface(const TSurface& Other);
    TSurface& operator=(const TSurface& Other);
    TSurface(TSurface&& Other) noexcept;
    TSurface& operator=(TSurface&& Other) noexcept;
    ~TSurface() = default;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TRect Bounds() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    // A new size, every pixel Fill, in memory of its own.
    void Resize(int Width, int Height, TPixel Fill = 0);
    // Draws from now on in Memory (Width x Height pixels, rows one after the other), which the
    // caller keeps alive until the next Attach, Resize or Release: a window's pixels can so be
    // the very memory the display shows from. The pixels already there are kept as they are.
    void Attach(TPixel* Memory, int Width, int Height);
    // The same for a piece of a larger picture: Memory holds the pixels of Bounds (rows of
    // Bounds.Width() one after the other), addressed by their coordinates in the picture.
    void Attach(TPixel* Memory, const TRect& Bounds);
    bool Borrowed() const { return FPixels.empty() && FData != nullptr; }
    // Back to no size, nothing borrowed.
    void Release();

    // Row(Y) + X is the pixel at (X, Y), both within Bounds.
    TPixel* Row(int Y) { return FData + RowOffset(Y); }
    const TPixel* Row(int Y) const { return FData + RowOffset(Y); }
    TPixel Pixel(int X, int Y) const { return Row(Y)[X]; }
    void SetPixel(int X, int Y, TPixel Value) { Row(Y)[X] = Value; }
    // The first pixel, at the top left of Bounds.
    const TPixel* Data() const { return FData; }
    TPixel* Data() { return FData; }

private:
    std::ptrdiff_t RowOffset(int Y) const
    {
        return static_cast<std::ptrdiff_t>(Y - FTop) * FWidth - FLeft;
    }

    int FLeft = 0;    // where the first pixel lies
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    std::vector<TPixel> FPixels;    // empty while the memory is borrowed
    TPixel* FData = nullptr;        // FPixels.data(), or the borrowed memory
};

// Count pixels from First set to Value: the one fill every rectangle, span and new surface uses.
void FillPixels(TPixel* First, std::size_t Count, TPixel Value);

// A colour as a surface pixel; system colours are resolved through the system colour table.
TPixel ColorToPixel(TColor Color);
// A system colour resolved to its plain 0x00BBGGRR value; plain colours come back unchanged.
TColor ColorToRGB(TColor Color);
// The plain colour of a pixel, 0x00BBGGRR.
TColor PixelToColor(TPixel Pixel);
