/*
 * Keeps a surface's pixels in its own vector or in memory lent by the caller, and converts between
 * colours and pixels. Pixel access goes through FData, while FPixels holds something only when the
 * surface owns its memory, so whatever changes one must bring the other into line. Resize goes
 * over to owned memory, Attach to borrowed memory and Release to neither.
 */
#include "platform/graphics/Surface.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cwchar>
#include <utility>

#include "platform/graphics/SystemColors.h"

TSurface::TSurface(int Width, int Height, TPixel Fill)
{
    Resize(Width, Height, Fill);
}

// Reads through Other.FData because Other.FPixels is empty when its memory is borrowed. FData must
// then point at the new buffer, not at Other's.
TSurface::TSurface(const TSurface& Other)
    : FLeft(Other.FLeft), FTop(Other.FTop), FWidth(Other.FWidth), FHeight(Other.FHeight),
      FPixels(Other.FData, Other.FData + Other.FWidth * static_cast<std::size_t>(Other.FHeight))
{
    FData = FPixels.empty() ? nullptr : FPixels.data();
}

TSurface& TSurface::operator=(const TSurface& Other)
{
    if (this != &Other)
    {
        // The copy is complete before anything here changes, so a failed allocation leaves this
        // surface as it was.
        TSurface Copy(Other);
        *this = std::move(Copy);
    }
    return *this;
}

// A moved vector keeps its buffer's address, so Other.FData stays right for owned and borrowed
// memory alike. Other is left as an empty surface, without a pointer to pixels it has given away.
TSurface::TSurface(TSurface&& Other) noexcept
    : FLeft(Other.FLeft), FTop(Other.FTop), FWidth(Other.FWidth), FHeight(Other.FHeight),
      FPixels(std::move(Other.FPixels)), FData(Other.FData)
{
    Other.FLeft = Other.FTop = Other.FWidth = Other.FHeight = 0;
    Other.FPixels.clear();
    Other.FData = nullptr;
}

TSurface& TSurface::operator=(TSurface&& Other) noexcept
{
    // Without this test a move onto itself would end with the surface emptied by the reset below.
    if (this != &Other)
    {
        FLeft = Other.FLeft;
        FTop = Other.FTop;
        FWidth = Other.FWidth;
        FHeight = Other.FHeight;
        FPixels = std::move(Other.FPixels);    // the buffer moves with its address
        FData = Other.FData;
        Other.FLeft = Other.FTop = Other.FWidth = Other.FHeight = 0;
        Other.FPixels.clear();
        Other.FData = nullptr;
    }
    return *this;
}

void TSurface::Resize(int Width, int Height, TPixel Fill)
{
    assert(Width >= 0 && Height >= 0 && "TSurface::Resize: negative size");
    FLeft = FTop = 0;
    // With asserts compiled out a negative size becomes 0 here, before the conversion to size_t
    // could turn it into a huge count.
    FWidth = Width < 0 ? 0 : Width;
    FHeight = Height < 0 ? 0 : Height;
    const std::size_t Count = static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight);
    FPixels.resize(Count);
    FData = Count == 0 ? nullptr : FPixels.data();
    // The fill covers all pixels because resize leaves the values of elements that were already
    // there.
    FillPixels(FData, Count, Fill);
}

void TSurface::Attach(TPixel* Memory, int Width, int Height)
{
    assert(Memory != nullptr && Width > 0 && Height > 0 && "TSurface::Attach: no memory");
    Attach(Memory, TRect{0, 0, Width, Height});
}

// An empty FPixels beside a non-null FData is the state that Borrowed() recognises.
void TSurface::Attach(TPixel* Memory, const TRect& Bounds)
{
    assert(Memory != nullptr && !Bounds.IsEmpty() && "TSurface::Attach: no memory");
    FPixels = {};    // gives the own memory back
    FLeft = Bounds.Left;
    FTop = Bounds.Top;
    FWidth = Bounds.Width();
    FHeight = Bounds.Height();
    FData = Memory;
}

void TSurface::Release()
{
    FPixels = {};
    FLeft = FTop = FWidth = FHeight = 0;
    FData = nullptr;
}

void FillPixels(TPixel* First, std::size_t Count, TPixel Value)
{
    // Where wchar_t is 32 bits the C library's wmemset stores whole vectors; a plain loop, as
    // g++ compiles std::fill at -O2, stores one pixel at a time and took most of a paint. Where
    // it is 16 bits (Windows) the plain loop is all there is.
    if constexpr (sizeof(wchar_t) == sizeof(TPixel))
    {
        // An empty surface arrives here with a null pointer and a count of 0.
        if (Count > 0)
            std::wmemset(reinterpret_cast<wchar_t*>(First), static_cast<wchar_t>(Value), Count);
    }
    else
        std::fill_n(First, Count, Value);
}

TColor ColorToRGB(TColor Color)
{
    if (IsSystemColor(Color))
    {
        // Without the marker bits the colour is an index into the system table; one past its end
        // gives black.
        const TColor Index = Color & ~clSystemColor;
        return Index < SystemColorCount ? SystemColorValue(static_cast<int>(Index)) : clBlack;
    }
    return Color & 0x00FFFFFF;
}

// Pure red, 0x000000FF as a colour, becomes the pixel 0x00FF0000.
TPixel ColorToPixel(TColor Color)
{
    const TColor Rgb = ColorToRGB(Color);
    // 0x00BBGGRR to 0x00RRGGBB: swap the outer bytes.
    return ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
}

// The same swap backwards; the pixel's top byte is dropped.
TColor PixelToColor(TPixel Pixel)
{
    return ((Pixel & 0xFF) << 16) | (Pixel & 0xFF00) | ((Pixel >> 16) & 0xFF);
}
