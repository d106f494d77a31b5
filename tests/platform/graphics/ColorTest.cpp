#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/Surface.h"

namespace
{

TEST(Color, PlainColoursSwapToSurfaceOrderAndBack)
{
    EXPECT_EQ(ColorToPixel(clRed), 0xFF0000u);
    EXPECT_EQ(ColorToPixel(clBlue), 0x0000FFu);
    EXPECT_EQ(ColorToPixel(0x123456), 0x563412u);
    EXPECT_EQ(PixelToColor(0x563412), 0x123456u);
    EXPECT_EQ(ColorToRGB(clGreen), clGreen);
    // The top byte of a plain colour is not part of the colour.
    EXPECT_EQ(ColorToPixel(0x01123456), 0x563412u);
}

// The classic scheme, the colours the bevels, edits and gauge background are drawn with.
TEST(Color, SystemColoursResolveThroughTheClassicScheme)
{
    struct
    {
        TColor System;
        TColor Plain;
    } const Cases[] = {
        {clBtnFace, 0xC0C0C0},     {clBtnShadow, 0x808080},   {clBtnHighlight, 0xFFFFFF}, {cl3DDkShadow, 0x000000},
        {cl3DLight, 0xC0C0C0},     {clWindow, 0xFFFFFF},      {clWindowText, 0x000000},   {clHighlight, 0x800000},
        {clHighlightText, 0xFFFFFF}, {clGrayText, 0x808080},  {clBtnText, 0x000000},      {clInfoBk, 0xE1FFFF},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE("system colour " + std::to_string(C.System & 0xFF));
        EXPECT_EQ(ColorToRGB(C.System), C.Plain);
        EXPECT_EQ(PixelToColor(ColorToPixel(C.System)), C.Plain);
    }
}

TEST(Color, UnknownSystemIndexIsBlackNotAWrappedEntry)
{
    EXPECT_EQ(ColorToRGB(clSystemColor | SystemColorCount), clBlack);
    EXPECT_EQ(ColorToRGB(clSystemColor | 0x100 | 15), clBlack);    // not clBtnFace
    EXPECT_EQ(ColorToRGB(0xFFFFFFFF), clBlack);
}

}  // namespace
