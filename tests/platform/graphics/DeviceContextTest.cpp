#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/graphics/DeviceContext.h"

namespace
{

constexpr TPixel Untouched = 0x123456;    // a pixel value no drawing here produces

int CountPixels(const TSurface& S, TPixel Value)
{
    int N = 0;
    for (int Y = 0; Y < S.Height(); ++Y)
        for (int X = 0; X < S.Width(); ++X)
            N += S.Pixel(X, Y) == Value;
    return N;
}

// The smallest rectangle holding every pixel that is not Untouched.
TRect ChangedArea(const TSurface& S)
{
    TRect Box;
    for (int Y = 0; Y < S.Height(); ++Y)
        for (int X = 0; X < S.Width(); ++X)
            if (S.Pixel(X, Y) != Untouched)
                Box = Box.Union({X, Y, X + 1, Y + 1});
    return Box;
}

TEST(DeviceContext, FillRectIsRightBottomExclusiveAndFollowsTheOrigin)
{
    TSurface S(20, 20, Untouched);
    TDeviceContext DC(S);
    DC.SetOrigin({5, 3});
    DC.FillRect({1, 2, 4, 6}, clRed);
    EXPECT_EQ(ChangedArea(S), (TRect{6, 5, 9, 9}));
    EXPECT_EQ(CountPixels(S, 0xFF0000), 3 * 4);
}

TEST(DeviceContext, FillingAndPlottingStayInsideTheClip)
{
    TSurface S(20, 20, Untouched);
    TDeviceContext DC(S);
    DC.SetOrigin({4, 4});
    DC.IntersectClip({0, 0, 6, 5});    // logical: device (4, 4) - (10, 9)
    EXPECT_EQ(DC.Clip(), (TRect{4, 4, 10, 9}));
    DC.FillRect({-100, -100, 100, 100}, clBlue);
    DC.SetPixel(6, 0, clRed);    // device (10, 4): just outside
    DC.SetPixel(5, 4, clRed);    // device (9, 8): the last pixel inside
    EXPECT_EQ(ChangedArea(S), (TRect{4, 4, 10, 9}));
    EXPECT_EQ(S.Pixel(9, 8), 0xFF0000u);
    EXPECT_EQ(DC.GetPixel(5, 4), clRed);
    EXPECT_EQ(DC.GetPixel(0, 0), clBlue);
    EXPECT_EQ(DC.GetPixel(6, 0), clInvalidPixel);
    EXPECT_EQ(DC.GetPixel(-1, 0), clInvalidPixel);
}

TEST(DeviceContext, ClipIsKeptInsideTheSurface)
{
    TSurface S(10, 8, Untouched);
    TDeviceContext DC(S);
    EXPECT_EQ(DC.Clip(), S.Bounds());
    DC.SetClip({-5, -5, 50, 50});
    EXPECT_EQ(DC.Clip(), S.Bounds());
    DC.SetClip({20, 20, 30, 30});
    EXPECT_TRUE(DC.Clip().IsEmpty());
    DC.FillRect({0, 0, 10, 8}, clRed);
    DC.SetPixel(0, 0, clRed);
    EXPECT_EQ(CountPixels(S, Untouched), 80);
}

TEST(DeviceContext, BrushFillHonoursStyleAndSystemColours)
{
    TSurface S(4, 4, Untouched);
    TDeviceContext DC(S);
    DC.SetBrush({clBtnFace, bsClear});
    DC.FillRect({0, 0, 4, 4});
    EXPECT_EQ(CountPixels(S, Untouched), 16);
    DC.SetBrush({clBtnFace, bsSolid});
    DC.FillRect({0, 0, 4, 4});
    EXPECT_EQ(CountPixels(S, 0xC0C0C0), 16);
}

TEST(DeviceContext, FrameRectDrawsOnePixelInsideTheRectangle)
{
    TSurface S(10, 10, Untouched);
    TDeviceContext DC(S);
    DC.FrameRect({2, 3, 7, 8}, clBlack);
    EXPECT_EQ(ChangedArea(S), (TRect{2, 3, 7, 8}));
    EXPECT_EQ(CountPixels(S, 0x000000), 5 * 5 - 3 * 3);
    EXPECT_EQ(S.Pixel(4, 5), Untouched);
}

TEST(DeviceContext, LinesLeaveOutTheirEndPoint)
{
    struct
    {
        TPoint From, To;
        int Pixels;
        TPoint Last;    // the last pixel drawn
    } const Cases[] = {
        {{2, 2}, {7, 2}, 5, {6, 2}},  {{7, 2}, {2, 2}, 5, {3, 2}}, {{3, 1}, {3, 9}, 8, {3, 8}},
        {{0, 0}, {5, 5}, 5, {4, 4}},  {{9, 9}, {4, 4}, 5, {5, 5}}, {{1, 1}, {1, 1}, 0, {-1, -1}},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE("line to (" + std::to_string(C.To.X) + ", " + std::to_string(C.To.Y) + ")");
        TSurface S(12, 12, Untouched);
        TDeviceContext DC(S);
        DC.MoveTo(C.From.X, C.From.Y);
        DC.LineTo(C.To.X, C.To.Y);
        EXPECT_EQ(CountPixels(S, 0x000000), C.Pixels);
        EXPECT_EQ(S.Pixel(C.To.X, C.To.Y), Untouched);
        if (C.Pixels > 0)
        {
            EXPECT_EQ(S.Pixel(C.From.X, C.From.Y), 0x000000u);
            EXPECT_EQ(S.Pixel(C.Last.X, C.Last.Y), 0x000000u);
        }
    }
}

TEST(DeviceContext, ShallowLineStepsOncePerColumn)
{
    TSurface S(12, 6, Untouched);
    TDeviceContext DC(S);
    DC.MoveTo(0, 0);
    DC.LineTo(10, 3);
    for (int X = 0; X < 10; ++X)
    {
        int InColumn = 0;
        for (int Y = 0; Y < 6; ++Y)
            InColumn += S.Pixel(X, Y) == 0x000000;
        EXPECT_EQ(InColumn, 1) << "column " << X;
    }
    EXPECT_EQ(S.Pixel(0, 0), 0x000000u);
    EXPECT_EQ(S.Pixel(9, 3), 0x000000u);
}

// Ends far outside the surface, up to the limits of int: the visible part is drawn as the
// same line would be between near ends, and nothing overflows or walks the whole length.
TEST(DeviceContext, LinesWithFarEndsDrawTheirVisiblePart)
{
    TSurface S(12, 12, Untouched);
    TDeviceContext DC(S);
    DC.MoveTo(INT_MIN, 5);
    DC.LineTo(INT_MAX, 5);
    DC.MoveTo(-1000000000, -1000000000);
    DC.LineTo(1000000000, 1000000000);
    DC.MoveTo(INT_MAX, 11 - INT_MAX);
    DC.LineTo(11 - INT_MAX, INT_MAX);
    for (int I = 0; I < 12; ++I)
    {
        EXPECT_EQ(S.Pixel(I, 5), 0x000000u) << I;
        EXPECT_EQ(S.Pixel(I, I), 0x000000u) << I;
        EXPECT_EQ(S.Pixel(I, 11 - I), 0x000000u) << I;
    }
    EXPECT_EQ(CountPixels(S, 0x000000), 3 * 12 - 2);    // each diagonal crosses the row once
}

TEST(DeviceContext, ClearPenDrawsNoLineButMoves)
{
    TSurface S(10, 10, Untouched);
    TDeviceContext DC(S);
    DC.SetPen({clRed, 1, psClear});
    DC.MoveTo(0, 5);
    DC.LineTo(9, 5);
    EXPECT_EQ(CountPixels(S, Untouched), 100);
    DC.SetPen({clRed, 1, psSolid});
    DC.LineTo(9, 0);    // from (9, 5), where the clear line ended
    EXPECT_EQ(ChangedArea(S), (TRect{9, 1, 10, 6}));
}

TEST(DeviceContext, DottedPenAlternatesThreeOnThreeOff)
{
    TSurface S(13, 1, Untouched);
    TDeviceContext DC(S);
    DC.SetPen({clBlack, 1, psDot});
    DC.MoveTo(0, 0);
    DC.LineTo(13, 0);
    std::string Pattern;
    for (int X = 0; X < 13; ++X)
        Pattern += S.Pixel(X, 0) == 0x000000 ? '#' : '.';
    EXPECT_EQ(Pattern, "###...###...#");
}

// What each bevel leaves on a 10 × 8 rectangle: the outer ring, the ring inside it, and the
// face, which no bevel touches.
TEST(DeviceContext, BevelsDrawTheirEdgesAndNeverTheFace)
{
    constexpr TColor None = 0xFFFFFFFE;    // the ring keeps what was there
    struct
    {
        TBevelKind Kind;
        const char* Name;
        TColor OuterTopLeft, OuterBottomRight, InnerTopLeft, InnerBottomRight;
    } const Cases[] = {
        {bvkRaisedThin, "raised thin", 0xFFFFFF, 0x808080, None, None},
        {bvkSunkenThin, "sunken thin", 0x808080, 0xFFFFFF, None, None},
        {bvkRaisedButton, "raised button", 0xC0C0C0, 0x000000, 0xFFFFFF, 0x808080},
        {bvkPressedButton, "pressed button", 0x808080, 0x808080, None, None},
        {bvkSunkenField, "sunken field", 0x808080, 0xFFFFFF, 0x000000, 0xC0C0C0},
        {bvkSunkenChannel, "sunken channel", 0x808080, 0xFFFFFF, 0x000000, 0xC0C0C0},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        TSurface S(14, 12, Untouched);
        TDeviceContext DC(S);
        DC.SetOrigin({2, 2});
        DC.DrawBevel({0, 0, 10, 8}, C.Kind);
        const auto At = [&](int X, int Y) { return PixelToColor(S.Pixel(X + 2, Y + 2)); };
        const auto Expect = [&](TColor Want) { return Want == None ? PixelToColor(Untouched) : Want; };
        EXPECT_EQ(ChangedArea(S), (TRect{2, 2, 12, 10}));
        // Outer ring: top, left, bottom, right, and the two corners each colour owns.
        EXPECT_EQ(At(5, 0), C.OuterTopLeft);
        EXPECT_EQ(At(0, 4), C.OuterTopLeft);
        EXPECT_EQ(At(0, 7), C.OuterTopLeft);
        EXPECT_EQ(At(5, 7), C.OuterBottomRight);
        EXPECT_EQ(At(9, 4), C.OuterBottomRight);
        EXPECT_EQ(At(9, 0), C.OuterBottomRight);
        // Inner ring.
        EXPECT_EQ(At(5, 1), Expect(C.InnerTopLeft));
        EXPECT_EQ(At(1, 4), Expect(C.InnerTopLeft));
        EXPECT_EQ(At(5, 6), Expect(C.InnerBottomRight));
        EXPECT_EQ(At(8, 4), Expect(C.InnerBottomRight));
        // The face.
        for (int Y = 2; Y < 6; ++Y)
            for (int X = 2; X < 8; ++X)
                ASSERT_EQ(S.Pixel(X + 2, Y + 2), Untouched) << "face pixel " << X << ", " << Y;
    }
}

TEST(DeviceContext, BevelIsClippedAndTinyRectanglesAreSafe)
{
    TSurface S(10, 10, Untouched);
    TDeviceContext DC(S);
    DC.IntersectClip({0, 0, 5, 10});
    DC.DrawBevel({0, 0, 10, 10}, bvkSunkenField);
    EXPECT_EQ(ChangedArea(S), (TRect{0, 0, 5, 10}));
    // Rectangles too small for their bevel draw what fits and nothing outside.
    for (const TRect& R : {TRect{4, 4, 5, 5}, TRect{4, 4, 6, 5}, TRect{4, 4, 7, 7}, TRect{4, 4, 4, 9}, TRect{6, 6, 4, 4}})
    {
        SCOPED_TRACE("rectangle " + std::to_string(R.Width()) + " x " + std::to_string(R.Height()));
        TSurface Small(10, 10, Untouched);
        TDeviceContext SmallDC(Small);
        SmallDC.DrawBevel(R, bvkRaisedButton);
        EXPECT_EQ(ChangedArea(Small), R.Intersect(Small.Bounds()));
    }
}

// One picture of every kind of shape, drawn in device coordinates of a 40 x 30 window.
void DrawPicture(TDeviceContext& DC)
{
    DC.SetOrigin({3, 2});
    DC.FillRect({-3, -2, 37, 28}, clSilver);
    DC.DrawBevel({1, 1, 30, 20}, bvkSunkenField);
    DC.SetPen({clNavy, 2, psSolid});
    DC.SetBrush({clYellow, bsSolid});
    DC.Ellipse(8, 4, 27, 19);
    DC.SetPen({clRed, 1, psDash});
    DC.MoveTo(-3, 27);
    DC.LineTo(36, -2);
    DC.FrameRect({20, 15, 36, 27}, clGreen);
    DC.SetPixel(0, 0, clFuchsia);
    DC.SetPixel(36, 27, clAqua);
    // What a paint reads back of its own drawing is there in any piece that holds it.
    if (DC.GetPixel(15, 11) != clYellow)
        DC.SetPixel(15, 11, clBlack);
}

// A surface can be a piece of the window, in memory of the piece's size: addressed in the
// window's coordinates, clipped to the piece, it holds exactly the whole picture's pixels there
// and writes nothing before or after its memory.
TEST(DeviceContext, APieceOfTheWindowHoldsThePixelsOfTheWholePicture)
{
    TSurface Whole(40, 30, Untouched);
    {
        TDeviceContext DC(Whole);
        DrawPicture(DC);
    }
    const TRect Pieces[] = {{0, 0, 40, 30}, {7, 5, 19, 13}, {0, 29, 40, 30}, {39, 0, 40, 30}, {13, 0, 14, 1}, {25, 10, 40, 24}};
    constexpr std::size_t Guard = 64;
    for (const TRect& Piece : Pieces)
    {
        SCOPED_TRACE(std::to_string(Piece.Left) + "," + std::to_string(Piece.Top) + " " + std::to_string(Piece.Width())
                     + " x " + std::to_string(Piece.Height()));
        const std::size_t Count = static_cast<std::size_t>(Piece.Width() * Piece.Height());
        std::vector<TPixel> Memory(Guard + Count + Guard, Untouched);
        TSurface S;
        S.Attach(Memory.data() + Guard, Piece);
        EXPECT_EQ(S.Bounds(), Piece);
        EXPECT_EQ(S.Row(Piece.Top) + Piece.Left, Memory.data() + Guard);
        TDeviceContext DC(S);
        EXPECT_EQ(DC.Clip(), Piece);
        DrawPicture(DC);
        for (int Y = Piece.Top; Y < Piece.Bottom; ++Y)
            for (int X = Piece.Left; X < Piece.Right; ++X)
                ASSERT_EQ(S.Pixel(X, Y), Whole.Pixel(X, Y)) << "at " << X << ", " << Y;
        for (std::size_t I = 0; I < Guard; ++I)
        {
            ASSERT_EQ(Memory[I], Untouched) << "before the piece";
            ASSERT_EQ(Memory[Guard + Count + I], Untouched) << "after the piece";
        }
        // Outside the piece nothing can be read; a copy keeps the piece's place.
        EXPECT_EQ(DC.GetPixel(Piece.Left - 4, Piece.Top - 3), clInvalidPixel);
        const TSurface Copy = S;
        EXPECT_EQ(Copy.Bounds(), Piece);
        EXPECT_EQ(Copy.Pixel(Piece.Right - 1, Piece.Bottom - 1), Whole.Pixel(Piece.Right - 1, Piece.Bottom - 1));
    }
}

}  // namespace
