// The surface's pixels in each visual the window draws on: which visuals those are, and the
// conversion of each colour of the window into them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/display/x11/PixelFormat.h"

TEST(PixelFormat, TheVisualsDrawnOn)
{
    EXPECT_EQ(PixelFormatOf(true, 24, 0xFF0000, 0xFF00, 0xFF), pfRgb888);
    EXPECT_EQ(PixelFormatOf(true, 32, 0xFF0000, 0xFF00, 0xFF), pfRgb888);
    EXPECT_EQ(PixelFormatOf(true, 16, 0xF800, 0x7E0, 0x1F), pfRgb565);
    EXPECT_EQ(PixelFormatOf(true, 30, 0x3FF00000, 0xFFC00, 0x3FF), pfRgb101010);
    // Blue first, 15 bits, 8-bit PseudoColor: not drawn on.
    EXPECT_EQ(PixelFormatOf(true, 24, 0xFF, 0xFF00, 0xFF0000), pfNone);
    EXPECT_EQ(PixelFormatOf(true, 15, 0x7C00, 0x3E0, 0x1F), pfNone);
    EXPECT_EQ(PixelFormatOf(false, 8, 0, 0, 0), pfNone);
    EXPECT_EQ(BytesPerPixel(pfRgb565), 2);
    EXPECT_EQ(BytesPerPixel(pfRgb101010), 4);
    EXPECT_EQ(BytesPerPixel(pfRgb888), 4);
}

TEST(PixelFormat, EachColourOfTheWindowConverts)
{
    struct TRow
    {
        TPixel Surface;
        std::uint32_t Rgb565, Rgb101010;
    };
    const TRow Rows[] = {
        {0x000000, 0x0000, 0x00000000},
        {0xFFFFFF, 0xFFFF, 0x3FFFFFFF},
        {0xFF0000, 0xF800, 0x3FF00000},    // the red class
        {0x008000, 0x0400, 0x00080800},    // green: 128 of 255 is 32 of 63, 0x202 of 0x3FF
        {0xFFFF00, 0xFFE0, 0x3FFFFC00},    // yellow
        {0xC0C0C0, 0xBDF7, 0x303C0F03},    // the face: 192 is 23 of 31, 47 of 63, 0x303 of 0x3FF
        {0x808080, 0x8410, 0x20280A02},
        {0x000080, 0x0010, 0x00000202},    // the selection's navy
        {0xFF123456, 0x11AA, 0x04834159},  // the unused top byte is dropped
    };
    for (const TRow& Row : Rows)
    {
        SCOPED_TRACE(Row.Surface);
        EXPECT_EQ(ServerPixel(pfRgb565, Row.Surface), Row.Rgb565);
        EXPECT_EQ(ServerPixel(pfRgb101010, Row.Surface), Row.Rgb101010);
        EXPECT_EQ(ServerPixel(pfRgb888, Row.Surface), Row.Surface & 0xFFFFFF);
    }
}

TEST(PixelFormat, ARowConvertsIntoTheImagesPixelSize)
{
    const std::vector<TPixel> Row{0xFFFFFF, 0x008000, 0xC0C0C0};
    std::vector<std::uint16_t> Short(Row.size() + 1, 0xAAAA);
    ConvertPixels(pfRgb565, Row.data(), Row.size(), Short.data());
    EXPECT_EQ(Short, (std::vector<std::uint16_t>{0xFFFF, 0x0400, 0xBDF7, 0xAAAA})) << "past the row untouched";
    std::vector<std::uint32_t> Long(Row.size());
    ConvertPixels(pfRgb101010, Row.data(), Row.size(), Long.data());
    EXPECT_EQ(Long, (std::vector<std::uint32_t>{0x3FFFFFFF, 0x00080800, 0x303C0F03}));
    ConvertPixels(pfRgb888, Row.data(), Row.size(), Long.data());
    EXPECT_EQ(Long, (std::vector<std::uint32_t>{0xFFFFFF, 0x008000, 0xC0C0C0}));
}
