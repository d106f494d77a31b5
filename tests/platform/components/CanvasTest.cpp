// The canvas rules the gauge relies on: brush colour makes a clear brush solid, point sizes
// follow the screen density, and text on a solid brush fills its cell.
#include <gtest/gtest.h>

#include "platform/components/Canvas.h"
#include "platform/components/PaintBox.h"
#include "platform/graphics/Font.h"
#include "support/Harness.h"

TEST(CanvasTest, BrushColourMakesAClearBrushSolid)
{
    TBrush Brush;
    Brush.SetStyle(bsClear);
    Brush.SetColor(clRed);
    EXPECT_EQ(Brush.Style(), bsSolid);
    EXPECT_EQ(Brush.Color(), clRed);
}

TEST(CanvasTest, FontSizeSetsTheHeightAtTheScreenDensity)
{
    // Height is minus points times density over 72, rounded to a whole pixel: 36 x 96 / 72 gives
    // -48, and 8 x 96 / 72 = 10.67 gives -11. Size must still come back as 8 although 11 pixels
    // are 8.25 points.
    const struct
    {
        int PixelsPerInch;
        int Points;
        int Height;
    } Cases[] = {{96, 36, -48}, {120, 36, -60}, {144, 36, -72}, {96, 8, -11}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.PixelsPerInch);
        THarnessOptions Options;
        Options.PixelsPerInch = Case.PixelsPerInch;
        // Never named again, but it has to exist before the font is sized, as the density reaches
        // the font only through it.
        THarness H(Options);
        TFont Font;
        Font.SetSize(Case.Points);
        EXPECT_EQ(Font.Height(), Case.Height);
        EXPECT_EQ(Font.Size(), Case.Points);
    }
}

TEST(CanvasTest, TextOnASolidBrushFillsItsCellAndOnAClearBrushOnlyInks)
{
    THarness H;
    H.LoadForm(R"(object F: TForm
  ClientWidth = 200
  ClientHeight = 100
  Color = clWhite
  object PbxText: TPaintBox
    Left = 0
    Top = 0
    Width = 200
    Height = 100
  end
end
)");
    auto& Box = H.Find<TPaintBox>("PbxText");
    TTextExtent Cell;
    Box.OnPaint = [&](TObject*) {
        TCanvas& C = Box.Canvas();
        C.Font().SetName("Liberation Sans");
        C.Font().SetHeight(-20);
        C.Font().SetColor(clBlack);
        C.Brush().SetColor(clLime);
        // Measured after the font is set, since the extent depends on it, and kept outside the
        // handler for the pixel checks.
        Cell = C.TextExtent("1");
        C.TextOut(10, 10, "1");
        // Set after the colour, because assigning a colour would turn the brush solid again.
        C.Brush().SetStyle(bsClear);
        C.TextOut(110, 10, "1");
    };
    H.Show();
    ASSERT_GT(Cell.Width, 0);
    // The cell's corners hold no ink: the background shows there.
    EXPECT_EQ(H.Pixel(10, 10), clLime);
    // The - 1 picks the last pixel inside the cell; the final check, without it, reads the first
    // one outside.
    EXPECT_EQ(H.Pixel(10 + Cell.Width - 1, 10 + Cell.Height - 1), clLime);
    EXPECT_EQ(H.Pixel(110, 10), clWhite);
    EXPECT_EQ(H.Pixel(110 + Cell.Width - 1, 10 + Cell.Height - 1), clWhite);
    EXPECT_EQ(H.Pixel(10 + Cell.Width, 10), clWhite) << "nothing beyond the cell";
}
