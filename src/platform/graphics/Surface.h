#pragma once
// The window's pixels: one 32-bit surface per top-level window, 0x00RRGGBB per pixel as X's
// 24-bit TrueColor visuals store them, so the display can present it without conversion.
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

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TRect Bounds() const { return {0, 0, FWidth, FHeight}; }
    void Resize(int Width, int Height, TPixel Fill = 0);

    TPixel* Row(int Y) { return FPixels.data() + static_cast<std::size_t>(Y) * FWidth; }
    const TPixel* Row(int Y) const { return FPixels.data() + static_cast<std::size_t>(Y) * FWidth; }
    TPixel Pixel(int X, int Y) const { return Row(Y)[X]; }
    void SetPixel(int X, int Y, TPixel Value) { Row(Y)[X] = Value; }
    const TPixel* Data() const { return FPixels.data(); }
    TPixel* Data() { return FPixels.data(); }

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<TPixel> FPixels;
};

// Count pixels from First set to Value: the one fill every rectangle, span and new surface uses.
void FillPixels(TPixel* First, std::size_t Count, TPixel Value);

// A colour as a surface pixel; system colours are resolved through the system colour table.
TPixel ColorToPixel(TColor Color);
// A system colour resolved to its plain 0x00BBGGRR value; plain colours come back unchanged.
TColor ColorToRGB(TColor Color);
// The plain colour of a pixel, 0x00BBGGRR.
TColor PixelToColor(TPixel Pixel);
