// The window as it stands before any input: where every control is, what it shows, where the
// focus is, and how the layout follows the screen's density.
#include "MainWindowFixture.h"

namespace
{

// One row of the expected layout at 96 pixels per inch, with Left and Top counted from the
// parent's corner. The density test reuses the same rows, scaled by the measured text height over
// 13.
struct TPlace
{
    const char* Name;
    const char* Parent;
    // -1 for Width and Height marks a label. The test below measures the text instead, and the
    // density test compares sizes only where Width is positive.
    int Left, Top, Width, Height;
};

// Labels size themselves to their text, so their sizes are measured rather than listed.
const TPlace Places[] = {
    {"LblIndex", "MainForm", 8, 144, -1, -1},     {"LblBottomIndex", "MainForm", 40, 176, -1, -1},
    {"LblTopIndex", "MainForm", 224, 176, -1, -1}, {"PnlControls", "MainForm", 8, 8, 273, 129},
    {"LblHeight", "PnlControls", 16, 16, -1, -1}, {"LblWeight", "PnlControls", 16, 64, -1, -1},
    {"PbxResult", "PnlControls", 144, 16, 100, 100}, {"TxtHeight", "PnlControls", 16, 32, 73, 21},
    {"UpdHeight", "PnlControls", 89, 32, 12, 21},  {"TxtWeight", "PnlControls", 16, 80, 73, 21},
    {"UpdWeight", "PnlControls", 89, 80, 12, 21},  {"StatusBar", "MainForm", 0, 210, 290, 19},
    {"TrkIndex", "MainForm", 64, 168, 150, 33},
};

TEST(MainWindow, EveryControlStandsWhereTheDescriptionPutsIt)
{
    TMainWindow W;
    EXPECT_EQ(W.Form.ClientWidth(), 290);
    EXPECT_EQ(W.Form.ClientHeight(), 229);
    for (const TPlace& P : Places)
    {
        SCOPED_TRACE(P.Name);
        auto& C = W.H.Find<TControl>(P.Name);
        // An ASSERT, because the next line dereferences the parent.
        ASSERT_NE(C.Parent(), nullptr);
        EXPECT_EQ(C.Parent()->Name(), P.Parent);
        EXPECT_EQ(C.Left(), P.Left);
        EXPECT_EQ(C.Top(), P.Top);
        if (auto* Label = dynamic_cast<TLabel*>(&C))
        {
            // Measured with the label's own face and caption, so the expected width holds whatever
            // font the platform supplies.
            const TTextExtent Extent = MeasureText(*Label->Font().Face(), Label->Caption());
            EXPECT_EQ(C.Width(), Extent.Width);
            EXPECT_EQ(C.Height(), 13);
        }
        else
        {
            EXPECT_EQ(C.Width(), P.Width);
            EXPECT_EQ(C.Height(), P.Height);
        }
    }
}

TEST(MainWindow, WindowPropertiesAsTheDisplayGetsThem)
{
    TMainWindow W;
    const TWindowParams& P = W.H.Display().WindowParams();
    EXPECT_EQ(P.Caption, "Painoindeksi");
    EXPECT_EQ(P.IconName, "Tuvelka");
    EXPECT_EQ(P.ClientWidth, 290);
    EXPECT_EQ(P.ClientHeight, 229);
    EXPECT_TRUE(P.StayOnTop);
    EXPECT_FALSE(P.Resizable);
    EXPECT_FALSE(P.Maximizable);
    EXPECT_TRUE(P.Minimizable);
    EXPECT_TRUE(P.CenterOnScreen);
}

TEST(MainWindow, InitialValuesAndFocus)
{
    TMainWindow W;
    EXPECT_EQ(W.Form.TxtHeight->Text(), "174");
    EXPECT_EQ(W.Form.TxtWeight->Text(), "72");
    EXPECT_EQ(W.Height(), 174);
    EXPECT_EQ(W.Weight(), 72);
    EXPECT_EQ(W.Form.TrkIndex->Position(), 20);
    EXPECT_EQ(W.Form.TrkIndex->Min(), 20);
    EXPECT_EQ(W.Form.TrkIndex->Max(), 25);
    // The hex escape ends at the colon, which is no hex digit, so \xE4 stays a single byte.
    EXPECT_EQ(W.Form.LblIndex->Caption(), "Aseta tavoiteltu painoindeksi ja lue ihannepaino ylt\xE4:");
    EXPECT_EQ(W.Form.PnlControls->Caption(), "");
    // Activation focuses the first tab stop and, not being a click, selects its text.
    EXPECT_EQ(W.H.Focused(), W.Form.TxtHeight);
    EXPECT_EQ(W.Form.TxtHeight->SelText(), "174");
}

// Builds the form on a bare THarness, because TMainWindow shows the window in its constructor and
// the blank state before the first paint would be gone.
TEST(MainWindow, StatusBarIsBlankUntilTheGaugePaints)
{
    THarness H;
    auto& Form = H.CreateForm<TMainForm>();
    EXPECT_EQ(Form.StatusBar->SimpleText(), "");
    H.Show();
    EXPECT_EQ(Form.StatusBar->SimpleText(), "Normaali paino");
}

// Starts from TxtHeight, which activation focused. Four presses pass the whole ring of three stops
// and one more, so the wrap from TxtHeight to TxtWeight is covered too.
TEST(MainWindow, TabWalksTheEditsAndTheSliderOnly)
{
    TMainWindow W;
    TWinControl* const Forward[] = {W.Form.TxtWeight, W.Form.TrkIndex, W.Form.TxtHeight, W.Form.TxtWeight};
    for (TWinControl* Expected : Forward)
    {
        W.H.Press(vkTab);
        EXPECT_EQ(W.H.Focused(), Expected) << Expected->Name();
    }
    // Continues from TxtWeight, where the forward walk ended; changing the length of one list
    // shifts what the other must expect.
    TWinControl* const Backward[] = {W.Form.TxtHeight, W.Form.TrkIndex, W.Form.TxtWeight, W.Form.TxtHeight};
    for (TWinControl* Expected : Backward)
    {
        W.H.Press(vkTab, ssShift);
        EXPECT_EQ(W.H.Focused(), Expected) << Expected->Name();
    }
    // Entering by Tab selects the whole number, as activation did.
    W.H.Press(vkTab);
    EXPECT_EQ(W.Form.TxtWeight->SelText(), "72");
}

TEST(MainWindow, EditsAreReadOnlyButCopy)
{
    TMainWindow W;
    W.H.Type("99");
    W.H.Press(vkBack);
    W.H.Press(vkDelete);
    // Cut and paste are tried through both sets of shortcuts: Ctrl+X and Ctrl+V here, Shift+Delete
    // and Shift+Insert below.
    W.H.Press('X', ssCtrl);
    W.H.Press('V', ssCtrl);
    W.H.Press(vkInsert, ssShift);
    W.H.Press(vkDelete, ssShift);
    EXPECT_EQ(W.Form.TxtHeight->Text(), "174");
    EXPECT_EQ(W.Height(), 174);
    // Activation selected "174"; the keys above kept the selection or moved only the caret.
    W.H.Press(vkHome);
    // Home and then Shift+End select the whole text wherever the caret was, so the copy does not
    // depend on what the refused keys did to the selection.
    W.H.Press(vkEnd, ssShift);
    W.H.Press('C', ssCtrl);
    EXPECT_EQ(W.H.ClipboardText(), "174");
    W.H.Press(vkTab);
    // No selecting keys are needed here: entering by Tab has already selected "72".
    W.H.Press(vkInsert, ssCtrl);
    EXPECT_EQ(W.H.ClipboardText(), "72");
}

// At another density the font follows the density, and the layout follows the font's measured
// text height.
TEST(MainWindow, LayoutFollowsTheMeasuredTextHeight)
{
    struct
    {
        int PixelsPerInch, FontHeight;
    } const Cases[] = {{120, -14}, {144, -17}};
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(std::to_string(C.PixelsPerInch) + " ppi");
        // A new window for each case, since the density is fixed when the harness is constructed.
        TMainWindow W(C.PixelsPerInch);
        EXPECT_EQ(W.Form.Font().Height(), C.FontHeight);
        const int T = GetFont({"MS Sans Serif", C.FontHeight, 0})->Metrics().Height;
        // With a text height of 13 every MulDiv below would return the unscaled number, and the
        // test would pass without any scaling having taken place.
        ASSERT_NE(T, 13);
        // MulDiv rounds to the nearest integer: for a text height of 16, 290 * 16 / 13 = 356.9
        // gives 357.
        EXPECT_EQ(W.Form.ClientWidth(), MulDiv(290, T, 13));
        EXPECT_EQ(W.Form.ClientHeight(), MulDiv(229, T, 13));
        for (const TPlace& P : Places)
        {
            SCOPED_TRACE(P.Name);
            auto& Control = W.H.Find<TControl>(P.Name);
            // Compared as a std::string, so the characters count and not the addresses of the two
            // literals.
            if (P.Name == std::string("StatusBar"))
            {
                // Aligned to the bottom over the full width, whatever the scaling gave.
                EXPECT_EQ(Control.Top() + Control.Height(), W.Form.ClientHeight());
                EXPECT_EQ(Control.Width(), W.Form.ClientWidth());
                continue;
            }
            EXPECT_EQ(Control.Left(), MulDiv(P.Left, T, 13));
            EXPECT_EQ(Control.Top(), MulDiv(P.Top, T, 13));
            if (dynamic_cast<TEdit*>(&Control))
            {
                // At the base height of 13 this gives the 21 listed in the table. The border part
                // of 8 does not grow with the font, so the edits must be told apart before the
                // proportional check below.
                EXPECT_EQ(Control.Height(), T + 8);    // the edits follow their font
            }
            else if (P.Width > 0)
            {
                EXPECT_EQ(Control.Width(), MulDiv(P.Width, T, 13));
                // For an up-down only the width is held to the proportion. Its listed height of 21
                // is that of the edit beside it, and the edits do not scale by T / 13.
                if (!dynamic_cast<TUpDown*>(&Control))
                {
                    EXPECT_EQ(Control.Height(), MulDiv(P.Height, T, 13));
                }
            }
        }
    }
}

}    // namespace
