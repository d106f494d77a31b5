// The gauge: a circle in the class colour with the index centred in it, the class text in the
// status bar, redrawn completely at every paint.
#include "MainWindowFixture.h"


namespace
{

TEST(Gauge, InitialPicture)
{
    TMainWindow W;
    const TRect R = W.GaugeRect();
    // The outline touches the four edges of the box, the corners keep the panel face.
    EXPECT_EQ(W.H.Pixel(R.Left + 50, R.Top), clBlack);
    EXPECT_EQ(W.H.Pixel(R.Left + 50, R.Bottom - 1), clBlack);
    EXPECT_EQ(W.H.Pixel(R.Left, R.Top + 50), clBlack);
    EXPECT_EQ(W.H.Pixel(R.Right - 1, R.Top + 50), clBlack);
    for (TPoint Corner : {TPoint{R.Left, R.Top}, TPoint{R.Right - 1, R.Top}, TPoint{R.Left, R.Bottom - 1},
                          TPoint{R.Right - 1, R.Bottom - 1}})
        EXPECT_EQ(W.H.Pixel(Corner), Face);
    EXPECT_EQ(W.GaugeCentre(), clGreen);
    // White digits, their ink centred in the box within the glyphs' own asymmetry.
    const TRect Ink = InkBox(W.H, W.GaugeInside(), clWhite, clGreen);
    ASSERT_FALSE(Ink.IsEmpty());
    EXPECT_LE(std::abs((Ink.Left + Ink.Right) / 2 - (R.Left + 50)), 2);
    EXPECT_LE(std::abs((Ink.Top + Ink.Bottom) / 2 - (R.Top + 50)), 4);
    EXPECT_EQ(W.H.StatusText(), "Normaali paino");
    EXPECT_EQ(GaugeShows(W, 24), "");
}

// Each class: fill, number colour and text; only the mild class draws black digits.
TEST(Gauge, ClassColoursAndTexts)
{
    struct
    {
        int Height, Weight, Index;
        TColor Fill, Number;
        const char* Text;
    } const Cases[] = {
        {210, 40, 9, clRed, clWhite, "Alipaino!"},       {174, 60, 20, clGreen, clWhite, "Normaali paino"},
        {174, 77, 25, clGreen, clWhite, "Normaali paino"}, {174, 78, 26, clYellow, clBlack, "Liev\xE4 ylipaino"},
        {174, 89, 29, clYellow, clBlack, "Liev\xE4 ylipaino"}, {174, 90, 30, clRed, clWhite, "Huomattava ylipaino!"},
        {150, 160, 71, clRed, clWhite, "Huomattava ylipaino!"},
    };
    TMainWindow W;
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(std::to_string(C.Index));
        W.StepTo(*W.Form.UpdHeight, C.Height);
        W.StepTo(*W.Form.UpdWeight, C.Weight);
        ASSERT_EQ(CalcIndex(C.Height, C.Weight), C.Index);
        EXPECT_EQ(W.GaugeCentre(), C.Fill);
        EXPECT_FALSE(InkBox(W.H, W.GaugeInside(), C.Number, C.Fill).IsEmpty());
        EXPECT_EQ(W.H.StatusText(), C.Text);
        EXPECT_EQ(GaugeShows(W, C.Index), "");
    }
}

TEST(Gauge, OneDigitIsCentredByItsOwnWidth)
{
    TMainWindow W;
    W.StepTo(*W.Form.UpdHeight, 210);
    W.StepTo(*W.Form.UpdWeight, 40);
    const TRect Ink = InkBox(W.H, W.GaugeInside(), clWhite, clRed);
    EXPECT_LE(std::abs((Ink.Left + Ink.Right) / 2 - (W.GaugeRect().Left + 50)), 2);
    EXPECT_LT(Ink.Width(), 40);
}

// The box's size decides: a wide text starts at -1 (truncated toward zero) and is cut; a box
// that is not square gets an ellipse of its own size.
TEST(Gauge, FollowsTheBoxSize)
{
    const int TwoDigits = MeasureText(*GetFont({"Arial", -48, 0}), "24").Width;
    struct
    {
        int Width, Height;
        bool CellInside;    // the number's cell leaves the outline's top and the corners free
    } const Boxes[] = {{TwoDigits - 3, 100, true}, {100, 60, true}, {TwoDigits - 2, 40, false}};
    for (const auto& B : Boxes)
    {
        SCOPED_TRACE(std::to_string(B.Width) + " x " + std::to_string(B.Height));
        TMainWindow W;
        TPaintBox& Box = *W.Form.PbxResult;
        Box.SetBounds(Box.Left(), Box.Top(), B.Width, B.Height);
        W.H.Click(W.UpperArrow(*W.Form.UpdHeight));
        W.H.Click(W.LowerArrow(*W.Form.UpdHeight));
        EXPECT_EQ(GaugeShows(W, 24), "");
        const TRect R = W.GaugeRect();
        if (B.CellInside)
        {
            EXPECT_EQ(W.H.Pixel(R.Left + B.Width / 2, R.Top), clBlack);
            EXPECT_EQ(W.H.Pixel(R.Left, R.Top), Face);
        }
        else    // the cell covers the whole box in the class colour
            EXPECT_EQ(W.H.Pixel(R.Left, R.Top), clGreen);
    }
}

TEST(Gauge, RepaintWithoutChangeAndPartialExposeGiveTheSamePixels)
{
    TMainWindow W;
    const TSurface Before = W.H.Display().Presented();
    const std::string Status = W.H.StatusText();
    W.Form.PbxResult->Refresh();
    const TRect R = W.GaugeRect();
    W.H.Expose({R.Left + 30, R.Top + 20, R.Left + 70, R.Top + 45});
    W.H.Expose(W.Form.ClientRect());
    const TSurface& After = W.H.Display().Presented();
    ASSERT_EQ(After.Width(), Before.Width());
    for (int Y = 0; Y < Before.Height(); ++Y)
        for (int X = 0; X < Before.Width(); ++X)
            ASSERT_EQ(After.Pixel(X, Y), Before.Pixel(X, Y)) << X << ", " << Y;
    EXPECT_EQ(W.H.StatusText(), Status);
}

// At higher densities the number is 60 and 72 pixels high and is drawn whole even where its
// cell reaches past the circle.
TEST(Gauge, HigherDensities)
{
    struct
    {
        int PixelsPerInch, CharacterHeight;
    } const Cases[] = {{120, 60}, {144, 72}};
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(std::to_string(C.PixelsPerInch) + " ppi");
        TMainWindow W(C.PixelsPerInch);
        EXPECT_EQ(W.Form.PbxResult->Canvas().Font().Height(), -C.CharacterHeight);
        const auto Face48 = GetFont({"Arial", -C.CharacterHeight, 0});
        EXPECT_EQ(Face48->Metrics().Height - Face48->Metrics().InternalLeading, C.CharacterHeight);
        EXPECT_EQ(GaugeShows(W, 24, C.PixelsPerInch), "");
        EXPECT_EQ(W.H.StatusText(), "Normaali paino");
    }
}

}    // namespace
