// The paint cycle: immediate repaint of a graphic control, invalidation and exposure painted
// through the same code as a full paint, and the status bar's text rule.
#include <gtest/gtest.h>

#include <stdexcept>

#include "MainFormDouble.h"
#include "platform/components/PaintBox.h"
#include "platform/components/Panel.h"
#include "platform/graphics/Png.h"
#include "platform/graphics/Surface.h"
#include "support/Harness.h"

namespace
{
constexpr const char* BoxOnPanel = R"(object BoxForm: TForm
  ClientWidth = 200
  ClientHeight = 150
  Font.Name = 'Liberation Sans'
  object PnlBack: TPanel
    Left = 10
    Top = 10
    Width = 150
    Height = 120
    object PbxTest: TPaintBox
      Left = 20
      Top = 10
      Width = 100
      Height = 100
    end
  end
end
)";

const TColor Face = ColorToRGB(clBtnFace);
}    // namespace

TEST(PaintCycleTest, RefreshOfAPaintBoxPaintsTheParentFaceFirstAndReturnsAfterOnPaint)
{
    THarness H;
    H.LoadForm(BoxOnPanel);
    auto& Box = H.Find<TPaintBox>("PbxTest");
    // The first paints cover the whole box in red; the later ones draw only a circle, so any
    // red left in the corners would mean the parent's face was not painted under the box.
    bool CircleOnly = false;
    int Paints = 0;
    Box.OnPaint = [&](TObject*) {
        ++Paints;
        TCanvas& C = Box.Canvas();
        if (!CircleOnly)
        {
            C.Brush().SetColor(clRed);
            C.FillRect(Box.ClientRect());
            return;
        }
        C.Brush().SetColor(clLime);
        C.Ellipse(0, 0, Box.Width(), Box.Height());
    };
    H.Show();
    ASSERT_EQ(H.Pixel(H.PointOf(Box, 0, 0)), clRed);

    CircleOnly = true;
    const int Before = Paints;
    Box.Refresh();
    EXPECT_EQ(Paints, Before + 1) << "OnPaint ran inside Refresh";
    EXPECT_TRUE(H.Form().InvalidRect().IsEmpty());
    for (TPoint Corner : {TPoint{0, 0}, TPoint{99, 0}, TPoint{0, 99}, TPoint{99, 99}})
        EXPECT_EQ(H.Pixel(H.PointOf(Box, Corner.X, Corner.Y)), Face) << Corner.X << "," << Corner.Y;
    EXPECT_EQ(H.Pixel(H.PointOf(Box, 50, 50)), clLime);
    EXPECT_EQ(H.Pixel(H.PointOf(Box, 50, 0)), clBlack) << "the outline touches the top edge";
    // Nothing outside the box was repainted.
    EXPECT_EQ(H.Display().LastPresentedRect(), Box.WindowRect());
}

TEST(PaintCycleTest, CanvasIsResetToTheBoxBeforeEachPaintAndUnboundOutside)
{
    THarness H;
    H.LoadForm(BoxOnPanel);
    auto& Box = H.Find<TPaintBox>("PbxTest");
    Box.Font().SetHeight(-17);
    struct TSeen
    {
        std::string FontName;
        int FontHeight = 0;
        TColor Brush = 0;
        TBrushStyle BrushStyle = bsClear;
        TColor Pen = 0;
        int PenWidth = 0;
        TPenStyle PenStyle = psClear;
    } Seen;
    Box.OnPaint = [&](TObject*) {
        TCanvas& C = Box.Canvas();
        Seen = {C.Font().Name(), C.Font().Height(), C.Brush().Color(), C.Brush().Style(), C.Pen().Color(), C.Pen().Width(), C.Pen().Style()};
        // Whatever a paint leaves behind must not reach the next one.
        C.Font().SetName("DejaVu Sans");
        C.Font().SetHeight(-40);
        C.Brush().SetStyle(bsClear);
    };
    H.Show();
    Box.Refresh();
    EXPECT_EQ(Seen.FontName, "Liberation Sans");
    EXPECT_EQ(Seen.FontHeight, -17);
    EXPECT_EQ(Seen.Brush, clBtnFace) << "the panel's colour, through ParentColor";
    EXPECT_EQ(Seen.BrushStyle, bsSolid);
    EXPECT_EQ(Seen.Pen, clBlack);
    EXPECT_EQ(Seen.PenWidth, 1);
    EXPECT_EQ(Seen.PenStyle, psSolid);
    EXPECT_FALSE(Box.Canvas().Bound());
    EXPECT_THROW(Box.Canvas().FillRect({0, 0, 10, 10}), std::logic_error);
}

TEST(PaintCycleTest, DrawingIsClippedToTheBox)
{
    THarness H;
    H.LoadForm(BoxOnPanel);
    auto& Box = H.Find<TPaintBox>("PbxTest");
    Box.OnPaint = [&](TObject*) {
        Box.Canvas().Brush().SetColor(clRed);
        Box.Canvas().FillRect({-50, -50, 500, 500});
    };
    H.Show();
    EXPECT_EQ(H.Pixel(H.PointOf(Box, 0, 0)), clRed);
    EXPECT_EQ(H.Pixel(H.PointOf(Box, 99, 99)), clRed);
    EXPECT_EQ(H.Pixel(H.PointOf(Box, -1, 50)), Face);
    EXPECT_EQ(H.Pixel(H.PointOf(Box, 100, 50)), Face);
    EXPECT_EQ(H.Pixel(H.PointOf(Box, 50, -1)), Face);
}

// Where the display offers the window's own memory (the X11 shared segment), the form draws in
// it and presents without a copy; the pictures are those of a form with a surface of its own,
// and a repaint after a step touches the display's memory too.
TEST(PaintCycleTest, AFormDrawsInTheMemoryTheDisplayOffers)
{
    TSurface Expected;
    {
        THarness Own;
        Own.CreateForm<TMainFormDouble>();
        Own.Show();
        Expected = Own.Display().Presented();
    }

    THarness H;
    H.Display().SetOffersDrawingMemory(true);
    auto& Form = H.CreateForm<TMainFormDouble>();
    H.Show();
    ASSERT_FALSE(H.Display().OfferedMemory().empty());
    EXPECT_EQ(Form.Surface().Data(), H.Display().OfferedMemory().data());
    EXPECT_TRUE(Form.Surface().Borrowed());
    EXPECT_EQ(CompareSurfaces(Expected, H.Display().Presented()).Count, 0);
    // A copy owns its pixels: it survives the window.
    const TSurface Copy = Form.Surface();
    EXPECT_FALSE(Copy.Borrowed());
    EXPECT_NE(Copy.Data(), Form.Surface().Data());
    EXPECT_EQ(CompareSurfaces(Expected, Copy).Count, 0);

    // Invalidated, the part is painted again in the same memory.
    const TRect Part{100, 20, 200, 120};
    TPixel* Memory = const_cast<TPixel*>(H.Display().OfferedMemory().data());
    for (int Y = Part.Top; Y < Part.Bottom; ++Y)
        for (int X = Part.Left; X < Part.Right; ++X)
            Memory[Y * 290 + X] = 0x00FF00;
    Form.InvalidateWindowRect(Part);
    H.Process();
    EXPECT_EQ(CompareSurfaces(Expected, Form.Surface()).Count, 0);
}

// Painted in pieces in memory the display hands out, as the X11 display has it, the window shows
// what a form with a surface of its own shows: the first frame, a click's repaint of the edit and
// the gauge, an exposed part, and a part painted at once while a message box's loop runs. Pieces
// as large as the window, a few rows, one row, and less than a row (columns too).
TEST(PaintCycleTest, APaintInBandsShowsThePixelsOfAWholePaint)
{
    const TRect Exposed{100, 20, 200, 120};
    THarness Own;
    auto& OwnForm = Own.CreateForm<TMainFormDouble>();
    Own.Show();
    const TSurface First = Own.Display().Presented();
    const TPoint Arrow = THarness::PointOf(*OwnForm.UpdWeight, 5, 3);
    Own.Click(Arrow);
    const TSurface AfterClick = Own.Display().Presented();
    ASSERT_GT(CompareSurfaces(First, AfterClick).Count, 0) << "the click changes nothing";

    for (const int Pixels : {290 * 229, 16384, 1000, 290, 100})
    {
        SCOPED_TRACE(std::to_string(Pixels) + " pixels a piece");
        THarness H;
        H.Display().SetOffersBands(Pixels);
        auto& Form = H.CreateForm<TMainFormDouble>();
        H.Show();
        EXPECT_EQ(Form.Surface().Data(), nullptr) << "a whole surface besides the pieces";
        const auto PiecesFit = [&] {
            for (const TRect& Piece : H.Display().PresentedBands())
                if (Piece.Width() * Piece.Height() > Pixels)
                    return false;
            return !H.Display().PresentedBands().empty();
        };
        EXPECT_TRUE(PiecesFit());
        TSurfaceDifference Difference = CompareSurfaces(First, H.Display().Presented());
        EXPECT_EQ(Difference.Count, 0) << "first frame, first at " << Difference.First.X << "," << Difference.First.Y;

        H.Click(Arrow);
        EXPECT_TRUE(PiecesFit());
        Difference = CompareSurfaces(AfterClick, H.Display().Presented());
        EXPECT_EQ(Difference.Count, 0) << "after the click, first at " << Difference.First.X << "," << Difference.First.Y;

        // What the server lost is not kept anywhere: the pieces paint it again, and only it.
        for (const bool AtOnce : {false, true})
        {
            const int Paints = Form.Paints;
            if (AtOnce)
                ASSERT_TRUE(H.Display().RepaintAtOnce(Exposed));
            else
                H.Expose(Exposed);
            EXPECT_GT(Form.Paints, Paints) << "the gauge under the part";
            TRegion Covered;
            for (const TRect& Piece : H.Display().PresentedBands())
            {
                EXPECT_EQ(Piece.Intersect(Exposed), Piece);
                Covered.Add(Piece);
            }
            EXPECT_EQ(Covered.Bounds(), Exposed);
            EXPECT_EQ(CompareSurfaces(AfterClick, H.Display().Presented()).Count, 0);
        }
    }
}

// Any part of the window painted again gives the pixels a full paint gives: the surface is
// corrupted in the part first, so stale pixels cannot pass.
TEST(PaintCycleTest, RepaintedPartEqualsAFullPaintByteForByte)
{
    THarness H;
    auto& Form = H.CreateForm<TMainFormDouble>();
    H.Show();
    const TSurface Full = H.Display().Presented();
    ASSERT_EQ(Full.Width(), 290);
    ASSERT_EQ(CompareSurfaces(Full, Form.Surface()).Count, 0);

    const struct
    {
        const char* Name;
        TRect Rect;
    } Cases[] = {
        {"whole window", {0, 0, 290, 229}},
        {"across the gauge's edge", {140, 20, 200, 90}},
        {"a sliver of the panel bevel", {8, 8, 281, 10}},
        {"the edit and its up-down", {20, 35, 100, 60}},
        {"the status bar text", {0, 212, 120, 229}},
        {"track bar and labels", {30, 150, 260, 205}},
        // Inside one windowed control: nothing under it is painted.
        {"inside the weight's edit", {28, 92, 90, 104}},
        {"inside the panel, the gauge", {150, 22, 254, 126}},
        {"inside the status bar", {100, 214, 200, 226}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        TSurface& Surface = Form.Surface();
        for (int Y = Case.Rect.Top; Y < Case.Rect.Bottom; ++Y)
            for (int X = Case.Rect.Left; X < Case.Rect.Right; ++X)
                Surface.SetPixel(X, Y, 0xFF00FF);
        Form.InvalidateWindowRect(Case.Rect);
        H.Process();
        const TSurfaceDifference Difference = CompareSurfaces(Full, Form.Surface());
        EXPECT_EQ(Difference.Count, 0) << "first at " << Difference.First.X << "," << Difference.First.Y;
        EXPECT_EQ(CompareSurfaces(Full, H.Display().Presented()).Count, 0);
    }
}

// A windowed control that paints all of its rectangle hides what lies under it: a paint box
// the panel covers is not painted for a part inside the panel, and is for a part beyond it.
TEST(PaintCycleTest, NothingUnderAnOpaqueWindowedControlIsPainted)
{
    THarness H;
    H.LoadForm(R"(object CoverForm: TForm
  ClientWidth = 200
  ClientHeight = 150
  object PbxUnder: TPaintBox
    Left = 10
    Top = 10
    Width = 100
    Height = 100
  end
  object PnlOver: TPanel
    Left = 20
    Top = 20
    Width = 60
    Height = 60
  end
end
)");
    auto& Box = H.Find<TPaintBox>("PbxUnder");
    int Paints = 0;
    Box.OnPaint = [&](TObject*) {
        ++Paints;
        Box.Canvas().Brush().SetColor(clRed);
        Box.Canvas().FillRect(Box.ClientRect());
    };
    H.Show();
    ASSERT_GT(Paints, 0);
    const int Shown = Paints;

    H.Form().InvalidateWindowRect({30, 30, 70, 70});
    H.Process();
    EXPECT_EQ(Paints, Shown) << "the box was painted under the panel";
    EXPECT_EQ(H.Pixel({50, 50}), ColorToRGB(clBtnFace)) << "the panel's face";

    H.Form().InvalidateWindowRect({30, 30, 90, 70});
    H.Process();
    EXPECT_EQ(Paints, Shown + 1) << "the part beyond the panel needs the box";
    EXPECT_EQ(H.Pixel({85, 50}), clRed);
    EXPECT_EQ(H.Pixel({50, 50}), ColorToRGB(clBtnFace));
}

// An exposed part is painted again through the controls' own paint code, not sent from a kept
// frame: pixels changed behind the form's back are painted over, the gauge's OnPaint runs when
// the part meets its box, and only the exposed part is painted and sent.
TEST(PaintCycleTest, AnExposedPartIsPaintedThroughTheControlsPaintCode)
{
    THarness H;
    auto& Form = H.CreateForm<TMainFormDouble>();
    H.Show();
    const TSurface Full = H.Display().Presented();
    const TRect Box = Form.PbxResult->WindowRect();
    struct TCase
    {
        const char* Name;
        TRect Part;
        int Paints;    // of the gauge
    };
    const TCase Cases[] = {
        {"inside the gauge", {Box.Left + 30, Box.Top + 20, Box.Left + 70, Box.Top + 45}, 1},
        {"across the gauge's edge", {Box.Left - 20, Box.Top + 40, Box.Left + 10, Box.Top + 60}, 1},
        {"beside the gauge", {0, 150, 60, 200}, 0},
        {"the whole window", Form.ClientRect(), 1},
    };
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        for (int Y = C.Part.Top; Y < C.Part.Bottom; ++Y)
            for (int X = C.Part.Left; X < C.Part.Right; ++X)
                Form.Surface().SetPixel(X, Y, 0xFF00FF);
        const int Paints = Form.Paints;
        const int Presents = H.Display().PresentCount();
        H.Expose(C.Part);
        EXPECT_EQ(Form.Paints, Paints + C.Paints);
        EXPECT_EQ(H.Display().PresentCount(), Presents + 1);
        EXPECT_EQ(H.Display().LastPresentedRect(), C.Part);
        EXPECT_EQ(CompareSurfaces(Full, Form.Surface()).Count, 0);
        EXPECT_EQ(CompareSurfaces(Full, H.Display().Presented()).Count, 0);
    }
}

TEST(PaintCycleTest, StatusBarIgnoresAnEqualTextAndRepaintsADifferentOne)
{
    THarness H;
    auto& Form = H.CreateForm<TMainFormDouble>();
    H.Show();
    TStatusBar& Bar = *Form.StatusBar;
    ASSERT_EQ(Bar.SimpleText(), "Normaali paino") << "set by the gauge's first paint";
    const int Presents = H.Display().PresentCount();

    Bar.SetSimpleText("Normaali paino");
    EXPECT_TRUE(Form.InvalidRect().IsEmpty());
    H.Process();
    EXPECT_EQ(H.Display().PresentCount(), Presents);

    const TRect TextArea = Bar.TextRect().Offset(Bar.Left(), Bar.Top());
    auto InkInTextArea = [&] {
        int Ink = 0;
        for (int Y = TextArea.Top; Y < TextArea.Bottom; ++Y)
            for (int X = TextArea.Left; X < TextArea.Right; ++X)
                Ink += H.Pixel(X, Y) != Face;
        return Ink;
    };
    const int InkBefore = InkInTextArea();
    EXPECT_GT(InkBefore, 0);
    Bar.SetSimpleText("");
    EXPECT_FALSE(Form.InvalidRect().IsEmpty());
    H.Process();
    EXPECT_EQ(InkInTextArea(), 0);
    EXPECT_EQ(H.Display().PresentCount(), Presents + 1);
}

TEST(PaintCycleTest, PanelShowsARaisedBevelAroundItsFace)
{
    THarness H;
    H.LoadForm(BoxOnPanel);
    auto& Panel = H.Find<TPanel>("PnlBack");
    H.Show();
    const TRect R = Panel.WindowRect();
    const TColor Light = ColorToRGB(clBtnHighlight);
    const TColor Dark = ColorToRGB(clBtnShadow);
    EXPECT_EQ(H.Pixel(R.Left, R.Top + 50), Light);
    EXPECT_EQ(H.Pixel(R.Left + 10, R.Top), Light);
    EXPECT_EQ(H.Pixel(R.Right - 1, R.Top + 50), Dark);
    EXPECT_EQ(H.Pixel(R.Left + 10, R.Bottom - 1), Dark);
    EXPECT_EQ(H.Pixel(R.Left + 1, R.Top + 1), Face) << "one pixel wide, face inside";
    EXPECT_EQ(H.Pixel(R.Left + 5, R.Top + 5), Face) << "no caption drawn";
}
