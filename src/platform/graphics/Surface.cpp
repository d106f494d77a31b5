#include "platform/graphics/Surface.h"

#include <array>
#include <cassert>
#include <cwchar>
#include <utility>

#include "platform/graphics/SystemColors.h"

namespace
{

constexpr std::array<TColor, SystemColorCount> ClassicScheme = {
    0xC0C0C0,    // clScrollBar
    0x808000,    // clBackground (teal desktop)
    0x800000,    // clActiveCaption (navy)
    0x808080,    // clInactiveCaption
    0xC0C0C0,    // clMenu
    0xFFFFFF,    // clWindow
    0x000000,    // clWindowFrame
    0x000000,    // clMenuText
    0x000000,    // clWindowText
    0xFFFFFF,    // clCaptionText
    0xC0C0C0,    // clActiveBorder
    0xC0C0C0,    // clInactiveBorder
    0x808080,    // clAppWorkSpace
    0x800000,    // clHighlight (navy)
    0xFFFFFF,    // clHighlightText
    0xC0C0C0,    // clBtnFace
    0x808080,    // clBtnShadow
    0x808080,    // clGrayText
    0x000000,    // clBtnText
    0xC0C0C0,    // clInactiveCaptionText
    0xFFFFFF,    // clBtnHighlight
    0x000000,    // cl3DDkShadow
    0xC0C0C0,    // cl3DLight
    0x000000,    // clInfoText
    0xE1FFFF,    // clInfoBk (pale yellow)
};

}  // namespace

TColor SystemColorValue(int Index)
{
    if (Index < 0 || Index >= SystemColorCount)
        return clBlack;
    return ClassicScheme[static_cast<std::size_t>(Index)];
}

TSurface::TSurface(int Width, int Height, TPixel Fill)
{
    Resize(Width, Height, Fill);
}

TSurface::TSurface(const TSurface& Other)
    : FWidth(Other.FWidth), FHeight(Other.FHeight), FPixels(Other.FData, Other.FData + Other.FWidth * static_cast<std::size_t>(Other.FHeight))
{
    FData = FPixels.empty() ? nullptr : FPixels.data();
}

TSurface& TSurface::operator=(const TSurface& Other)
{
    if (this != &Other)
    {
        TSurface Copy(Other);
        *this = std::move(Copy);
    }
    return *this;
}

TSurface::TSurface(TSurface&& Other) noexcept
    : FWidth(Other.FWidth), FHeight(Other.FHeight), FPixels(std::move(Other.FPixels)), FData(Other.FData)
{
    Other.FWidth = Other.FHeight = 0;
    Other.FPixels.clear();
    Other.FData = nullptr;
}

TSurface& TSurface::operator=(TSurface&& Other) noexcept
{
    if (this != &Other)
    {
        FWidth = Other.FWidth;
        FHeight = Other.FHeight;
        FPixels = std::move(Other.FPixels);    // the buffer moves with its address
        FData = Other.FData;
        Other.FWidth = Other.FHeight = 0;
        Other.FPixels.clear();
        Other.FData = nullptr;
    }
    return *this;
}

void TSurface::Resize(int Width, int Height, TPixel Fill)
{
    assert(Width >= 0 && Height >= 0 && "TSurface::Resize: negative size");
    FWidth = Width < 0 ? 0 : Width;
    FHeight = Height < 0 ? 0 : Height;
    const std::size_t Count = static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight);
    FPixels.resize(Count);
    FData = Count == 0 ? nullptr : FPixels.data();
    FillPixels(FData, Count, Fill);
}

void TSurface::Attach(TPixel* Memory, int Width, int Height)
{
    assert(Memory != nullptr && Width > 0 && Height > 0 && "TSurface::Attach: no memory");
    FPixels = {};    // gives the own memory back
    FWidth = Width;
    FHeight = Height;
    FData = Memory;
}

void TSurface::Release()
{
    FPixels = {};
    FWidth = FHeight = 0;
    FData = nullptr;
}

void FillPixels(TPixel* First, std::size_t Count, TPixel Value)
{
    // wchar_t is 32 bits here and the C library's wmemset stores whole vectors; a plain loop,
    // as g++ compiles std::fill at -O2, stores one pixel at a time and took most of a paint.
    static_assert(sizeof(wchar_t) == sizeof(TPixel));
    if (Count > 0)
        std::wmemset(reinterpret_cast<wchar_t*>(First), static_cast<wchar_t>(Value), Count);
}

TColor ColorToRGB(TColor Color)
{
    if (IsSystemColor(Color))
    {
        const TColor Index = Color & ~clSystemColor;
        return Index < SystemColorCount ? SystemColorValue(static_cast<int>(Index)) : clBlack;
    }
    return Color & 0x00FFFFFF;
}

TPixel ColorToPixel(TColor Color)
{
    const TColor Rgb = ColorToRGB(Color);
    // 0x00BBGGRR to 0x00RRGGBB: swap the outer bytes.
    return ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
}

TColor PixelToColor(TPixel Pixel)
{
    return ((Pixel & 0xFF) << 16) | (Pixel & 0xFF00) | ((Pixel >> 16) & 0xFF);
}
