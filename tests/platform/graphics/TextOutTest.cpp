#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/FontBackend.h"
#include "platform/graphics/DeviceContext.h"
#include "platform/graphics/TextEncoding.h"

namespace
{

constexpr TPixel Untouched = 0x123456;

// The gauge's case: 36-point Arial at 96 pixels per inch, white on green.
class TextOutTest : public ::testing::Test
{
protected:
    TextOutTest() : FSurface(120, 80, Untouched), FDC(FSurface)
    {
        FDC.SetFont(GetFont({"Arial", FontHeightFromPoints(36, 96), 0}));
        FDC.SetTextColor(clWhite);
        FDC.SetBackgroundColor(clGreen);
    }

    TSurface FSurface;
    TDeviceContext FDC;
};

TEST_F(TextOutTest, OpaqueModeFillsTheWholeCellAndBlendsTheInk)
{
    FDC.SetBackgroundMode(bmOpaque);
    const TTextExtent Extent = FDC.TextExtent("24");
    ASSERT_EQ(Extent.Width, 54);
    ASSERT_EQ(Extent.Height, GdiFonts ? 53 : 55);
    FDC.TextOut(10, 5, "24");
    const TRect Cell = TRect::FromBounds(10, 5, Extent.Width, Extent.Height);
    const TPixel Background = ColorToPixel(clGreen);
    int Ink = 0, FullInk = 0;
    TRect InkBox;
    for (int Y = 0; Y < FSurface.Height(); ++Y)
        for (int X = 0; X < FSurface.Width(); ++X)
        {
            const TPixel P = FSurface.Pixel(X, Y);
            if (!Cell.Contains({X, Y}))
            {
                ASSERT_EQ(P, Untouched) << X << ", " << Y;
                continue;
            }
            if (P == Background)
                continue;
            // Between green (0, 128, 0) and white: red = blue = t · 255, green = 128 + t · 127.
            const int R = P >> 16, G = (P >> 8) & 0xFF, B = P & 0xFF;
            ASSERT_EQ(R, B) << X << ", " << Y;
            ASSERT_LE(std::abs(G - (128 + R * 127 / 255)), 1) << X << ", " << Y;
            ++Ink;
            FullInk += P == 0xFFFFFF;
            InkBox = InkBox.Union({X, Y, X + 1, Y + 1});
        }
    EXPECT_GT(Ink, 300);
    EXPECT_GT(FullInk, 150);
    // Digits stand on the baseline, Ascent below the cell's top; the rows above (internal
    // leading) and below (descent) and the side bearings hold no ink and are the background.
    EXPECT_EQ(InkBox.Bottom, 5 + FDC.Font()->Metrics().Ascent);
    EXPECT_GT(InkBox.Top, Cell.Top);
    EXPECT_GT(InkBox.Left, Cell.Left);
    EXPECT_LT(InkBox.Right, Cell.Right);
}

TEST_F(TextOutTest, TransparentModeChangesOnlyTheGlyphPixels)
{
    // The same text drawn opaque on a uniform background shows which pixels carry ink.
    TSurface Mask(120, 80, Untouched);
    TDeviceContext MaskDC(Mask);
    MaskDC.SetFont(FDC.Font());
    MaskDC.SetTextColor(clWhite);
    MaskDC.SetBackgroundColor(clBlack);
    MaskDC.SetBackgroundMode(bmOpaque);
    MaskDC.TextOut(10, 5, "24");

    FDC.SetBackgroundMode(bmTransparent);
    FDC.TextOut(10, 5, "24");
    int Changed = 0;
    for (int Y = 0; Y < FSurface.Height(); ++Y)
        for (int X = 0; X < FSurface.Width(); ++X)
        {
            const bool Ink = Mask.Pixel(X, Y) != Untouched && Mask.Pixel(X, Y) != 0x000000;
            if (!Ink)
            {
                ASSERT_EQ(FSurface.Pixel(X, Y), Untouched) << X << ", " << Y;
                continue;
            }
            ++Changed;
            // Full coverage replaces the pixel; partial coverage leans from it toward white.
            if (Mask.Pixel(X, Y) == 0xFFFFFF)
            {
                ASSERT_EQ(FSurface.Pixel(X, Y), 0xFFFFFFu) << X << ", " << Y;
            }
        }
    EXPECT_GT(Changed, 300);
}

// Cut at the left edge of the clip (the cell starts one pixel before it), and through the
// glyphs themselves, in both modes: what is inside the clip is what an unclipped draw gives.
TEST_F(TextOutTest, TextIsCutAtTheClipEdge)
{
    const TRect Clips[] = {{0, 0, 100, 60}, {0, 0, 25, 30}, {20, 15, 40, 40}};
    for (const TBackgroundMode Mode : {bmOpaque, bmTransparent})
        for (const TRect& Clip : Clips)
        {
            SCOPED_TRACE(std::string(Mode == bmOpaque ? "opaque" : "transparent") + ", clip right " + std::to_string(Clip.Right));
            TSurface Whole(120, 80, Untouched);
            TDeviceContext WholeDC(Whole);
            WholeDC.SetFont(FDC.Font());
            WholeDC.SetTextColor(clWhite);
            WholeDC.SetBackgroundColor(clGreen);
            WholeDC.SetBackgroundMode(Mode);
            WholeDC.SetOrigin({20, 10});
            WholeDC.TextOut(-1, 0, "24");

            TSurface Cut(120, 80, Untouched);
            TDeviceContext CutDC(Cut);
            CutDC.SetFont(FDC.Font());
            CutDC.SetTextColor(clWhite);
            CutDC.SetBackgroundColor(clGreen);
            CutDC.SetBackgroundMode(Mode);
            CutDC.SetOrigin({20, 10});
            CutDC.IntersectClip(Clip);
            CutDC.TextOut(-1, 0, "24");
            int Drawn = 0;
            for (int Y = 0; Y < Cut.Height(); ++Y)
                for (int X = 0; X < Cut.Width(); ++X)
                {
                    const TPixel Want = CutDC.Clip().Contains({X, Y}) ? Whole.Pixel(X, Y) : Untouched;
                    ASSERT_EQ(Cut.Pixel(X, Y), Want) << X << ", " << Y;
                    Drawn += Want != Untouched;
                }
            EXPECT_GT(Drawn, 20);
            if (Mode == bmOpaque && Clip.Left == 0)
            {
                EXPECT_EQ(Cut.Pixel(19, 20), Untouched);
                EXPECT_EQ(Cut.Pixel(20, 20), ColorToPixel(clGreen));
            }
        }
}

TEST(TextOut, WithoutAFontNothingIsMeasuredOrDrawn)
{
    TSurface S(10, 10, Untouched);
    TDeviceContext DC(S);
    EXPECT_EQ(DC.TextExtent("24").Width, 0);
    EXPECT_EQ(DC.TextExtent("24").Height, 0);
    DC.TextOut(0, 0, "24");
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 10; ++X)
            ASSERT_EQ(S.Pixel(X, Y), Untouched);
}

TEST(TextOut, UnderlineRunsUnderTheWholeText)
{
    TSurface S(80, 30, ColorToPixel(clWhite));
    TDeviceContext DC(S);
    DC.SetFont(GetFont({"Arial", -20, fsUnderline}));
    DC.SetTextColor(clBlack);
    DC.SetBackgroundMode(bmTransparent);
    DC.TextOut(2, 2, "a a");
    const TFontMetrics& M = DC.Font()->Metrics();
    const int Row = 2 + M.Ascent + M.UnderlineOffset;
    const int Width = DC.TextExtent("a a").Width;
    for (int X = 2; X < 2 + Width; ++X)
        ASSERT_EQ(S.Pixel(X, Row), 0x000000u) << X;
    EXPECT_EQ(S.Pixel(2 + Width, Row), 0xFFFFFFu);
}

// Every pixel of a transparent text is the ink over what was there, channel by channel in
// exact arithmetic: (under · (255 − c) + ink · c) / 255 rounded half up, c the glyph's coverage.
// A background of many values under two inks whose channels all differ catches a blend that
// mixes channels or rounds once too often.
TEST(TextOut, EachPixelIsTheInkBlendedExactlyByTheCoverage)
{
    const auto Face = GetFont({"Arial", FontHeightFromPoints(36, 96), 0});
    const TGlyph& Glyph = Face->Glyph('8');
    ASSERT_GT(Glyph.Width * Glyph.Height, 0);
    for (const TColor Ink : {TColor{0x3A7FD2}, TColor{0xFE0180}})
    {
        SCOPED_TRACE(Ink);
        TSurface S(Glyph.Width + 20, Face->Metrics().Height + 10);
        for (int Y = 0; Y < S.Height(); ++Y)
            for (int X = 0; X < S.Width(); ++X)
                S.SetPixel(X, Y, static_cast<TPixel>((X * 37 + Y * 11) & 0xFF) << 16 | static_cast<TPixel>((X * 5 + Y * 29) & 0xFF) << 8 |
                                     static_cast<TPixel>((X * 13 + Y * 7 + 100) & 0xFF));
        const TSurface Before = S;
        TDeviceContext DC(S);
        DC.SetFont(Face);
        DC.SetTextColor(Ink);
        DC.SetBackgroundMode(bmTransparent);
        DC.TextOut(5, 3, "8");
        const TPixel InkPixel = ColorToPixel(Ink);
        const int Left = 5 + Glyph.Left, Top = 3 + Face->Metrics().Ascent - Glyph.Top;
        int Partial = 0;
        for (int Y = 0; Y < S.Height(); ++Y)
            for (int X = 0; X < S.Width(); ++X)
            {
                const bool Inside = X >= Left && X < Left + Glyph.Width && Y >= Top && Y < Top + Glyph.Height;
                const int C = Inside ? Glyph.Coverage[static_cast<std::size_t>((Y - Top) * Glyph.Width + (X - Left))] : 0;
                Partial += C > 0 && C < 255;
                TPixel Expected = 0;
                for (const int Shift : {16, 8, 0})
                {
                    const int Under = static_cast<int>(Before.Pixel(X, Y) >> Shift) & 0xFF;
                    const int Over = static_cast<int>(InkPixel >> Shift) & 0xFF;
                    const int Twice = 2 * (Under * (255 - C) + Over * C);
                    Expected |= static_cast<TPixel>((Twice + 255) / 510) << Shift;
                }
                ASSERT_EQ(S.Pixel(X, Y), Expected) << X << ", " << Y << " coverage " << C;
            }
        EXPECT_GT(Partial, 50);
    }
}

}  // namespace
