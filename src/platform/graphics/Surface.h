#pragma once
// The window's pixels: one 32-bit surface per top-level window, 0x00RRGGBB per pixel as X's
// 24-bit TrueColor visuals store them, so the display presents it there without conversion (on
// 16- and 30-bit screens the X11 display converts each presented rectangle).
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
    TRect Bounds() const { return {0, 0, FWidth, FHeight}; }
    // A new size, every pixel Fill, in memory of its own.
    void Resize(int Width, int Height, TPixel Fill = 0);
    // Draws from now on in Memory (Width x Height pixels, rows one after the other), which the
    // caller keeps alive until the next Attach, Resize or Release: a window's pixels can so be
    // the very memory the display shows from. The pixels already there are kept as they are.
    void Attach(TPixel* Memory, int Width, int Height);
    bool Borrowed() const { return FPixels.empty() && FData != nullptr; }
    // Back to no size, nothing borrowed.
    void Release();

    TPixel* Row(int Y) { return FData + static_cast<std::size_t>(Y) * FWidth; }
    const TPixel* Row(int Y) const { return FData + static_cast<std::size_t>(Y) * FWidth; }
    TPixel Pixel(int X, int Y) const { return Row(Y)[X]; }
    void SetPixel(int X, int Y, TPixel Value) { Row(Y)[X] = Value; }
    const TPixel* Data() const { return FData; }
    TPixel* Data() { return FData; }

private:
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
