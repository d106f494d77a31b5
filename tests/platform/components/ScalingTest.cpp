// Scaling the real window to the screen's density: the font by the ratio of densities, then the
// layout by the measured text height of "0" over the stored 13.
#include <gtest/gtest.h>

#include "MainFormDouble.h"
#include "platform/graphics/Font.h"
#include "support/Harness.h"

TEST(ScalingTest, RealWindowFollowsTheScreenDensity)
{
    // The text heights are those of Liberation Sans, what "MS Sans Serif" lands on here.
    const struct
    {
        int PixelsPerInch;
        int FontHeight;
        int TextHeight;
    } Cases[] = {{96, -11, 13}, {120, -14, 16}, {144, -17, 20}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.PixelsPerInch);
        THarnessOptions Options;
        Options.PixelsPerInch = Case.PixelsPerInch;
        THarness H(Options);
        auto& Form = H.CreateForm<TMainFormDouble>();
        ASSERT_EQ(Form.Font().Height(), Case.FontHeight);
        ASSERT_EQ(MeasureText(*Form.Font().Face(), "0").Height, Case.TextHeight);
        EXPECT_EQ(Form.Font().Height(), Form.TxtHeight->Font().Height()) << "controls inherit the font";
        EXPECT_EQ(Form.TextHeight(), Case.TextHeight);

        const int T = Case.TextHeight;
        auto S = [T](int Design) { return MulDiv(Design, T, 13); };
        EXPECT_EQ(Form.ClientWidth(), S(290));
        EXPECT_EQ(Form.ClientHeight(), S(229));
        const struct
        {
            const TControl* Control;
            int Left, Top, Width, Height;
        } Bounds[] = {
            {Form.PnlControls, 8, 8, 273, 129},
            {Form.PbxResult, 144, 16, 100, 100},
            {Form.TrkIndex, 64, 168, 150, 33},
        };
        for (const auto& B : Bounds)
        {
            SCOPED_TRACE(B.Control->Name());
            EXPECT_EQ(B.Control->BoundsRect(), TRect::FromBounds(S(B.Left), S(B.Top), S(B.Width), S(B.Height)));
        }
        // Edits: position scaled, height from the font (cell + 8 border pixels); the up-down
        // stands against the edit and is as tall.
        EXPECT_EQ(Form.TxtHeight->Left(), S(16));
        EXPECT_EQ(Form.TxtHeight->Top(), S(32));
        EXPECT_EQ(Form.TxtHeight->Width(), S(73));
        EXPECT_EQ(Form.TxtHeight->Height(), T + 8);
        EXPECT_EQ(Form.UpdHeight->Left(), Form.TxtHeight->Left() + Form.TxtHeight->Width());
        EXPECT_EQ(Form.UpdHeight->Height(), Form.TxtHeight->Height());
        // Labels: left and top scaled, size from the text in the scaled font.
        EXPECT_EQ(Form.LblHeight->Left(), S(16));
        EXPECT_EQ(Form.LblHeight->Top(), S(16));
        EXPECT_EQ(Form.LblHeight->Height(), T);
        EXPECT_EQ(Form.LblHeight->Width(), MeasureText(*Form.Font().Face(), "Pituus (cm)").Width);
        // The status bar keeps to the bottom over the full width.
        EXPECT_EQ(Form.StatusBar->BoundsRect(),
                  TRect::FromBounds(0, Form.ClientHeight() - S(19), Form.ClientWidth(), S(19)));
    }
}

TEST(ScalingTest, UnscaledFormKeepsItsLayout)
{
    THarnessOptions Options;
    Options.PixelsPerInch = 144;
    THarness H(Options);
    TForm& Form = H.LoadForm(R"(object F: TForm
  ClientWidth = 290
  ClientHeight = 229
  Font.Name = 'Liberation Sans'
  Font.Height = -11
  PixelsPerInch = 96
  TextHeight = 13
  Scaled = False
  object PnlA: TPanel
    Left = 8
    Top = 8
    Width = 273
    Height = 129
  end
end
)");
    EXPECT_EQ(Form.Font().Height(), -11);
    EXPECT_EQ(Form.ClientWidth(), 290);
    EXPECT_EQ(H.Find("PnlA").BoundsRect(), TRect::FromBounds(8, 8, 273, 129));
}
