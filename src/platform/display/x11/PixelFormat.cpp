/*
 * Matches a visual to a pixel format and repacks the surface's pixels for it. PixelFormatOf makes
 * the choice, ServerPixel packs one pixel, and ConvertPixels does so for a run, or copies it whole
 * where the layouts agree.
 */
#include <cstring>

#include "platform/display/x11/PixelFormat.h"

// Depth and masks must both match: a visual with red and blue swapped gives pfNone.
TPixelFormat PixelFormatOf(bool IsTrueColor, int Depth, unsigned long RedMask, unsigned long GreenMask,
                           unsigned long BlueMask)
{
    if (!IsTrueColor)
        return pfNone;
    if (Depth >= 24 && Depth <= 32 && RedMask == 0xFF0000 && GreenMask == 0x00FF00 && BlueMask == 0x0000FF)
        return pfRgb888;
    if (Depth == 16 && RedMask == 0xF800 && GreenMask == 0x07E0 && BlueMask == 0x001F)
        return pfRgb565;
    if (Depth == 30 && RedMask == 0x3FF00000 && GreenMask == 0x000FFC00 && BlueMask == 0x000003FF)
        return pfRgb101010;
    return pfNone;
}

int BytesPerPixel(TPixelFormat Format)
{
    return Format == pfRgb565 ? 2 : 4;
}

std::uint32_t ServerPixel(TPixelFormat Format, TPixel Pixel)
{
    // For 0x808080, 16 bit levels come out as 16, 32 and 16, packed as 0x8410; with 10 bits each
    // channel becomes 514.
    const std::uint32_t R = (Pixel >> 16) & 0xFF, G = (Pixel >> 8) & 0xFF, B = Pixel & 0xFF;
    switch (Format)
    {
    case pfRgb565:
        // Rounded to the nearest level, so that white stays white and mid grey stays mid.
        return ((R * 31 + 127) / 255) << 11 | ((G * 63 + 127) / 255) << 5 | ((B * 31 + 127) / 255);
    case pfRgb101010:
        // The 8 bits repeated into the low two: 0x00 and 0xFF stay black and full.
        return (R << 2 | R >> 6) << 20 | (G << 2 | G >> 6) << 10 | (B << 2 | B >> 6);
    case pfRgb888:
    case pfNone:
        break;
    }
    // Clears the unused top byte.
    return Pixel & 0xFFFFFF;
}

// Out must have room for Count times BytesPerPixel(Format) bytes.
void ConvertPixels(TPixelFormat Format, const TPixel* In, std::size_t Count, void* Out)
{
    if (Format == pfRgb565)
    {
        auto* Pixels = static_cast<std::uint16_t*>(Out);
        for (std::size_t I = 0; I < Count; ++I)
            Pixels[I] = static_cast<std::uint16_t>(ServerPixel(Format, In[I]));
        return;
    }
    if (Format == pfRgb101010)
    {
        auto* Pixels = static_cast<std::uint32_t*>(Out);
        for (std::size_t I = 0; I < Count; ++I)
            Pixels[I] = ServerPixel(Format, In[I]);
        return;
    }
    // Unlike ServerPixel, the copy leaves the top byte as it is.
    std::memcpy(Out, In, Count * sizeof(TPixel));
}
