#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/DeviceContext.h"

namespace
{

constexpr TPixel Untouched = 0x123456;
constexpr TPixel PenPixel = 0x000000;
constexpr TPixel BrushPixel = 0x008000;    // ColorToPixel(clGreen)

TRect ChangedArea(const TSurface& S)
{
    TRect Box;
    for (int Y = 0; Y < S.Height(); ++Y)
        for (int X = 0; X < S.Width(); ++X)
            if (S.Pixel(X, Y) != Untouched)
                Box = Box.Union({X, Y, X + 1, Y + 1});
    return Box;
}

// Draws Ellipse(Left, Top, Right, Bottom) with the canvas defaults (black 1-pixel pen) and a
// green brush on a surface of untouched pixels.
TSurface DrawEllipse(int Width, int Height, TRect Box, const TRect* LogicalClip = nullptr, TPoint Origin = {})
{
    TSurface S(Width, Height, Untouched);
    TDeviceContext DC(S);
    DC.SetOrigin(Origin);
    if (LogicalClip)
        DC.IntersectClip(*LogicalClip);
    DC.SetBrush({clGreen, bsSolid});
    DC.Ellipse(Box.Left, Box.Top, Box.Right, Box.Bottom);
    return S;
}

bool IsOutside(const TSurface& S, int X, int Y)
{
    return !S.Bounds().Contains({X, Y}) || S.Pixel(X, Y) == Untouched;
}

TEST(Ellipse, CircleInABoxTouchesAllFourEdgesAndStaysInside)
{
    const TSurface S = DrawEllipse(120, 120, {0, 0, 100, 100});
    EXPECT_EQ(ChangedArea(S), (TRect{0, 0, 100, 100}));
    for (int I = 0; I < 100; ++I)
    {
        // Every row and column of the box meets the figure, and where it meets it first and
        // last is the outline.
        int FirstX = 0, LastX = 99, FirstY = 0, LastY = 99;
        while (S.Pixel(FirstX, I) == Untouched)
            ++FirstX;
        while (S.Pixel(LastX, I) == Untouched)
            --LastX;
        while (S.Pixel(I, FirstY) == Untouched)
            ++FirstY;
        while (S.Pixel(I, LastY) == Untouched)
            --LastY;
        ASSERT_EQ(S.Pixel(FirstX, I), PenPixel) << "row " << I;
        ASSERT_EQ(S.Pixel(LastX, I), PenPixel) << "row " << I;
        ASSERT_EQ(S.Pixel(I, FirstY), PenPixel) << "column " << I;
        ASSERT_EQ(S.Pixel(I, LastY), PenPixel) << "column " << I;
    }
    for (const TPoint Corner : {TPoint{0, 0}, TPoint{99, 0}, TPoint{0, 99}, TPoint{99, 99}, TPoint{14, 14}})
        EXPECT_EQ(S.Pixel(Corner.X, Corner.Y), Untouched) << Corner.X << ", " << Corner.Y;
    for (const TPoint Centre : {TPoint{49, 49}, TPoint{50, 50}, TPoint{50, 2}, TPoint{2, 50}})
        EXPECT_EQ(S.Pixel(Centre.X, Centre.Y), BrushPixel) << Centre.X << ", " << Centre.Y;
}

// For boxes of many shapes: the figure fills exactly its box, is mirror-symmetric both ways,
// its outline is one pixel (every outline pixel has a neighbour outside) and sealed (no brush
// pixel has a neighbour outside).
TEST(Ellipse, ShapeRulesHoldForAnyBox)
{
    const TSize Sizes[] = {{100, 100}, {100, 60}, {60, 100}, {101, 99}, {7, 3}, {3, 7}, {1, 1}, {2, 2}, {1, 9}, {9, 2}, {400, 17}};
    for (const TSize Size : Sizes)
    {
        SCOPED_TRACE(std::to_string(Size.Width) + " x " + std::to_string(Size.Height));
        const TSurface S = DrawEllipse(Size.Width + 4, Size.Height + 4, TRect::FromBounds(2, 2, Size.Width, Size.Height));
        EXPECT_EQ(ChangedArea(S), TRect::FromBounds(2, 2, Size.Width, Size.Height));
        int Brush = 0;
        for (int Y = 2; Y < Size.Height + 2; ++Y)
            for (int X = 2; X < Size.Width + 2; ++X)
            {
                const TPixel P = S.Pixel(X, Y);
                ASSERT_EQ(P, S.Pixel(Size.Width + 3 - X, Y)) << "left-right at " << X << ", " << Y;
                ASSERT_EQ(P, S.Pixel(X, Size.Height + 3 - Y)) << "top-bottom at " << X << ", " << Y;
                if (P == Untouched)
                    continue;
                ASSERT_TRUE(P == PenPixel || P == BrushPixel) << X << ", " << Y;
                const bool NextToOutside =
                    IsOutside(S, X - 1, Y) || IsOutside(S, X + 1, Y) || IsOutside(S, X, Y - 1) || IsOutside(S, X, Y + 1);
                ASSERT_EQ(P == PenPixel, NextToOutside) << X << ", " << Y;
                Brush += P == BrushPixel;
            }
        if (Size.Width >= 7 && Size.Height >= 7)
        {
            EXPECT_GT(Brush, 0);
        }
    }
}

TEST(Ellipse, ClippingCutsTheFigureAndChangesNothingElse)
{
    const TSurface Whole = DrawEllipse(120, 120, {0, 0, 100, 100}, nullptr, {10, 10});
    const TRect Clip{-20, 30, 55, 100};    // logical; the left side hangs outside the figure
    const TSurface Cut = DrawEllipse(120, 120, {0, 0, 100, 100}, &Clip, {10, 10});
    const TRect DeviceClip = Clip.Offset(10, 10).Intersect(Cut.Bounds());
    for (int Y = 0; Y < 120; ++Y)
        for (int X = 0; X < 120; ++X)
        {
            const TPixel Want = DeviceClip.Contains({X, Y}) ? Whole.Pixel(X, Y) : Untouched;
            ASSERT_EQ(Cut.Pixel(X, Y), Want) << X << ", " << Y;
        }
    // A figure hanging off the surface is cut there too.
    const TSurface Off = DrawEllipse(50, 50, {-50, -50, 50, 50});
    EXPECT_EQ(ChangedArea(Off), (TRect{0, 0, 50, 50}));
    EXPECT_EQ(Off.Pixel(0, 0), BrushPixel);
    EXPECT_EQ(Off.Pixel(49, 0), PenPixel);
    // Far larger than the surface (and than 64-bit products of its size): only the rows
    // inside are worked out, and they are all inside the figure.
    const TSurface Huge = DrawEllipse(50, 50, {-4000000, -4000000, 4000050, 4000050});
    for (int Y = 0; Y < 50; ++Y)
        for (int X = 0; X < 50; ++X)
            ASSERT_EQ(Huge.Pixel(X, Y), BrushPixel) << X << ", " << Y;
    const TSurface HugeEdge = DrawEllipse(50, 50, {0, -4000000, 8000000, 4000000});
    EXPECT_EQ(HugeEdge.Pixel(0, 0), PenPixel);    // its left end, on the middle row
    EXPECT_EQ(HugeEdge.Pixel(1, 0), BrushPixel);
}

TEST(Ellipse, ClearBrushAndClearPen)
{
    TSurface S(100, 100, Untouched);
    TDeviceContext DC(S);
    DC.SetBrush({clGreen, bsClear});
    DC.Ellipse(0, 0, 100, 100);
    EXPECT_EQ(S.Pixel(50, 50), Untouched);
    EXPECT_EQ(S.Pixel(50, 0), PenPixel);

    const TSurface Filled = DrawEllipse(100, 100, {0, 0, 100, 100});
    S = TSurface(100, 100, Untouched);
    DC.SetBrush({clGreen, bsSolid});
    DC.SetPen({clBlack, 1, psClear});
    DC.Ellipse(0, 0, 100, 100);
    // No outline: where the pen would be stays as it was, the inside is the same fill.
    for (int Y = 0; Y < 100; ++Y)
        for (int X = 0; X < 100; ++X)
        {
            const TPixel Want = Filled.Pixel(X, Y) == PenPixel ? Untouched : Filled.Pixel(X, Y);
            ASSERT_EQ(S.Pixel(X, Y), Want) << X << ", " << Y;
        }
}

TEST(Ellipse, SwappedCornersAreTheSameBoxAndEmptyBoxesDrawNothing)
{
    const TSurface Normal = DrawEllipse(40, 30, {5, 5, 35, 25});
    const TSurface Swapped = DrawEllipse(40, 30, {35, 25, 5, 5});
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X)
            ASSERT_EQ(Swapped.Pixel(X, Y), Normal.Pixel(X, Y)) << X << ", " << Y;
    for (const TRect Empty : {TRect{5, 5, 5, 25}, TRect{5, 5, 35, 5}})
        EXPECT_TRUE(ChangedArea(DrawEllipse(40, 30, Empty)).IsEmpty());
}

TEST(Ellipse, WidePenGrowsInwards)
{
    TSurface S(60, 60, Untouched);
    TDeviceContext DC(S);
    DC.SetBrush({clGreen, bsSolid});
    DC.SetPen({clBlack, 3, psSolid});
    DC.Ellipse(0, 0, 60, 60);
    EXPECT_EQ(ChangedArea(S), (TRect{0, 0, 60, 60}));
    EXPECT_EQ(S.Pixel(30, 0), PenPixel);
    EXPECT_EQ(S.Pixel(30, 2), PenPixel);
    EXPECT_EQ(S.Pixel(30, 3), BrushPixel);
    EXPECT_EQ(S.Pixel(59, 30), PenPixel);
    EXPECT_EQ(S.Pixel(57, 30), PenPixel);
    EXPECT_EQ(S.Pixel(56, 30), BrushPixel);
}

// Shapes are kept between calls; a figure drawn after others, with the same box or another,
// thin or wide pen, whole or clipped, matches the same figure drawn first in a thread of its own.
TEST(Ellipse, ARepeatedOrChangedFigureMatchesAFirstDrawing)
{
    struct TFigure
    {
        TRect Box;
        int PenWidth;
        TRect Clip;
    };
    const TRect Whole{0, 0, 120, 120};
    const std::vector<TFigure> Sequence = {
        {{0, 0, 100, 100}, 1, Whole},   {{0, 0, 100, 100}, 1, Whole},      {{0, 0, 100, 100}, 5, Whole},
        {{0, 0, 100, 100}, 1, Whole},   {{0, 0, 100, 100}, 1, {0, 30, 120, 60}}, {{0, 0, 100, 100}, 5, {0, 30, 120, 60}},
        {{10, 5, 70, 45}, 1, Whole},    {{0, 0, 100, 100}, 5, Whole},      {{0, 0, 100, 100}, 1, Whole},
    };
    const auto Draw = [](const TFigure& F) {
        TSurface S(120, 120, Untouched);
        TDeviceContext DC(S);
        DC.IntersectClip(F.Clip);
        DC.SetBrush({clGreen, bsSolid});
        DC.SetPen({clBlack, F.PenWidth, psSolid});
        DC.Ellipse(F.Box.Left, F.Box.Top, F.Box.Right, F.Box.Bottom);
        return S;
    };
    for (std::size_t I = 0; I < Sequence.size(); ++I)
    {
        SCOPED_TRACE("figure " + std::to_string(I));
        const TSurface Here = Draw(Sequence[I]);
        TSurface First(1, 1);
        std::thread([&] { First = Draw(Sequence[I]); }).join();
        bool Same = true;
        for (int Y = 0; Y < Here.Height() && Same; ++Y)
            for (int X = 0; X < Here.Width() && Same; ++X)
                Same = Here.Pixel(X, Y) == First.Pixel(X, Y);
        EXPECT_TRUE(Same);
        EXPECT_NE(ChangedArea(Here), TRect{});
    }
}

}  // namespace
