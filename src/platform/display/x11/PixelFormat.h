#pragma once
// The TrueColor visuals the window can be drawn on, and the conversion of the surface's pixels
// (0x00RRGGBB) into each as they are presented: pure arithmetic, tested without a server.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/Surface.h"

enum TPixelFormat
{
    pfNone,       // a visual we cannot draw on (not TrueColor, or other masks)
    pfRgb888,     // depth 24 (or 32): the surface's own pixels, 32 bits each
    pfRgb565,     // depth 16: 16 bits each
    pfRgb101010,  // depth 30: 10 bits a channel in 32
};

// The format of a visual of this class, depth and masks.
TPixelFormat PixelFormatOf(bool IsTrueColor, int Depth, unsigned long RedMask, unsigned long GreenMask,
                           unsigned long BlueMask);
// Bytes each pixel takes in an image of the format: 2 or 4.
int BytesPerPixel(TPixelFormat Format);
// A surface pixel as the server's pixel value of the format.
std::uint32_t ServerPixel(TPixelFormat Format, TPixel Pixel);
// Count surface pixels into Out (in the machine's byte order, as Xlib's images are).
void ConvertPixels(TPixelFormat Format, const TPixel* In, std::size_t Count, void* Out);
