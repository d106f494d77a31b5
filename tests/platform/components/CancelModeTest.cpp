// A press whose release never comes: the window loses the pointer (ekCancelMode), is minimised
// or loses the focus while a button is held. The control holding the mouse must end what the
// press began as a release would, and nothing may go on stepping by itself afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/components/Edit.h"
#include "platform/components/TrackBar.h"
#include "platform/components/UpDown.h"
#include "support/Harness.h"

namespace
{
constexpr const char* CancelForm = R"(object CancelTestForm: TCancelTestForm
  ClientWidth = 240
  ClientHeight = 120
  Font.Name = 'Liberation Sans'
  Font.Height = -11
  PixelsPerInch = 96
  TextHeight = 13
  object TxtValue: TEdit
    Left = 16
    Top = 8
    Width = 73
    Height = 21
    TabOrder = 0
    ReadOnly = True
  end
  object UpdValue: TUpDown
    Left = 89
    Top = 8
    Width = 12
    Height = 21
    TabOrder = 1
    Associate = TxtValue
    Min = 40
    Max = 160
    Position = 72
    OnClick = UpdValueClick
  end
  object TxtText: TEdit
    Left = 120
    Top = 8
    Width = 100
    Height = 21
    TabOrder = 2
    Text = 'abcdef'
  end
  object TrkValue: TTrackBar
    Left = 40
    Top = 50
    Width = 150
    Height = 33
    TabOrder = 3
    Max = 25
    Min = 20
    Position = 20
    PageSize = 1
    OnChange = TrkValueChange
  end
end
)";

class TCancelTestForm : public TForm
{
public:
    explicit TCancelTestForm(TComponent* Owner) : TForm(Owner) { ReadForm(*this, CancelForm, "Cancel.dfm"); }

    TEdit* TxtValue = nullptr;
    TUpDown* UpdValue = nullptr;
    TEdit* TxtText = nullptr;
    TTrackBar* TrkValue = nullptr;
    int Clicks = 0;
    std::vector<int> Changes;    // Position as each OnChange saw it

    int ThrowAtClick = 0;    // a handler error at this click

    void UpdValueClick(TObject*, TUDBtnType)
    {
        if (++Clicks == ThrowAtClick)
            throw std::runtime_error("Range check error");
    }
    void TrkValueChange(TObject*) { Changes.push_back(TrkValue->Position()); }

    static void DeclarePublished(TPublishedTable<TCancelTestForm>& Table)
    {
        Table.SetClassName("TCancelTestForm");
        Table.Field("TxtValue", &TCancelTestForm::TxtValue);
        Table.Field("UpdValue", &TCancelTestForm::UpdValue);
        Table.Field("TxtText", &TCancelTestForm::TxtText);
        Table.Field("TrkValue", &TCancelTestForm::TrkValue);
        Table.Handler("UpdValueClick", &TCancelTestForm::UpdValueClick);
        Table.Handler("TrkValueChange", &TCancelTestForm::TrkValueChange);
    }
};

// The ways a window loses a held button's release.
struct TLoss
{
    const char* Name;
    std::function<void(THarness&)> Lose;
};

const TLoss Losses[] = {
    {"the pointer is lost", [](THarness& H) { H.Display().LosePointer(); H.Process(); }},
    {"the window is minimised", [](THarness& H) { H.Minimize(); }},
    {"the focus leaves", [](THarness& H) { H.FocusOut(); }},
};

class CancelModeTest : public ::testing::Test
{
protected:
    // Each case on a window of its own, so nothing a case leaves held reaches the next.
    struct TWindow
    {
        TWindow() : Form(H.CreateForm<TCancelTestForm>()) { H.Show(); }
        THarness H;
        TCancelTestForm& Form;

        TPoint UpperArrow() const { return THarness::PointOf(*Form.UpdValue, 6, 4); }
        TPoint SliderAt(int Position) const
        {
            TTrackBarGeometry G = Form.TrkValue->Geometry();
            return THarness::PointOf(*Form.TrkValue, G.TickOffset(Position), G.Channel().Top + 2);
        }
        // The window back in use after the loss.
        void Regain()
        {
            H.Restore();
            H.FocusIn();
        }
    };
};

TEST_F(CancelModeTest, AHeldArrowStopsAtOnceAndStaysStopped)
{
    for (const TLoss& L : Losses)
    {
        SCOPED_TRACE(L.Name);
        TWindow W;
        TUpDown& U = *W.Form.UpdValue;
        W.H.MouseDown(W.UpperArrow());
        W.H.Advance(TUpDown::RepeatDelayMs + 2 * TUpDown::RepeatIntervalMs);
        ASSERT_EQ(U.Position(), 76);
        ASSERT_EQ(W.Form.CaptureControl(), &U);

        L.Lose(W.H);
        EXPECT_EQ(W.Form.CaptureControl(), nullptr);
        EXPECT_EQ(U.PressedButton(), -1);    // drawn released again
        W.H.Advance(5000);
        W.Regain();
        W.H.Advance(5000);
        EXPECT_EQ(U.Position(), 76);

        // Off the position it stopped at (as a slider action moves the weight): still nothing.
        U.SetPosition(100);
        W.H.Advance(5000);
        EXPECT_EQ(U.Position(), 100);
        EXPECT_EQ(W.Form.Clicks, 4);

        // The next press is an ordinary one: one step, and its release ends it.
        W.H.Click(W.UpperArrow());
        W.H.Advance(5000);
        EXPECT_EQ(U.Position(), 101);
        EXPECT_EQ(W.Form.Clicks, 5);
    }
}

TEST_F(CancelModeTest, AHeldChannelEndsWithItsEndOfActionAndPagesNoMore)
{
    for (const TLoss& L : Losses)
    {
        SCOPED_TRACE(L.Name);
        TWindow W;
        TTrackBar& T = *W.Form.TrkValue;
        W.H.MouseDown(W.SliderAt(25));
        W.H.Advance(TTrackBar::PageRepeatDelayMs);
        ASSERT_EQ(W.Form.Changes, (std::vector<int>{21, 22}));

        L.Lose(W.H);
        EXPECT_EQ(W.Form.Changes, (std::vector<int>{21, 22, 22}));    // the end of the action
        EXPECT_EQ(W.Form.CaptureControl(), nullptr);
        W.H.Advance(5000);
        W.Regain();
        // The release that arrives late belongs to nothing.
        W.H.MouseUp(W.SliderAt(25));
        W.H.Advance(5000);
        EXPECT_EQ(T.Position(), 22);
        EXPECT_EQ(W.Form.Changes.size(), 3u);

        // Home takes the slider to 20, and it stays there.
        T.SetFocus();
        W.H.Press(vkHome);
        W.H.Advance(5000);
        EXPECT_EQ(T.Position(), 20);
        EXPECT_EQ(W.Form.Changes, (std::vector<int>{21, 22, 22, 20, 20}));
    }
}

TEST_F(CancelModeTest, AnInterruptedThumbDragEndsAsAReleaseAndTheNextClickCounts)
{
    for (const TLoss& L : Losses)
    {
        SCOPED_TRACE(L.Name);
        TWindow W;
        TTrackBar& T = *W.Form.TrkValue;
        W.H.MouseDown(W.SliderAt(20));
        W.H.MouseMove(W.SliderAt(21));
        W.H.MouseMove(W.SliderAt(22));
        ASSERT_TRUE(T.Dragging());
        ASSERT_EQ(W.Form.Changes, (std::vector<int>{21, 22}));

        L.Lose(W.H);
        EXPECT_FALSE(T.Dragging());
        // The thumb's release, then the end of the action.
        EXPECT_EQ(W.Form.Changes, (std::vector<int>{21, 22, 22, 22}));
        W.Regain();
        W.H.MouseMove(W.SliderAt(25));
        EXPECT_EQ(T.Position(), 22);

        W.Form.Changes.clear();
        W.H.Click(W.SliderAt(25));
        EXPECT_EQ(W.Form.Changes, (std::vector<int>{23, 23}));
        EXPECT_EQ(T.Position(), 23);
    }
}

TEST_F(CancelModeTest, AMouseSelectionEndsWhereItStoodAndIsOffered)
{
    TWindow W;
    TEdit& E = *W.Form.TxtText;
    const TPoint Start = THarness::PointOf(E, E.TextLeft(), E.Height() / 2);
    W.H.MouseDown(Start);
    W.H.MouseMove({Start.X + 60, Start.Y});
    const std::string Selected = E.SelText();
    ASSERT_FALSE(Selected.empty());

    W.H.Display().LosePointer();
    W.H.Process();
    EXPECT_EQ(W.Form.CaptureControl(), nullptr);
    // PRIMARY is claimed as at a release, and moving the pointer no longer extends it.
    EXPECT_EQ(W.H.ClipboardText(ckPrimary), Selected);
    W.H.MouseMove(Start);
    EXPECT_EQ(E.SelText(), Selected);
}

// An error box takes the input while it is up, the held button's release with it.
TEST_F(CancelModeTest, AnErrorBoxDuringAHeldArrowEndsTheRepetition)
{
    TWindow W;
    TUpDown& U = *W.Form.UpdValue;
    W.Form.ThrowAtClick = 3;
    W.H.MouseDown(W.UpperArrow());
    W.H.Advance(TUpDown::RepeatDelayMs + TUpDown::RepeatIntervalMs);
    ASSERT_EQ(W.H.Display().MessageBoxes().size(), 1u);
    EXPECT_EQ(W.H.Display().MessageBoxes()[0].Text, "Range check error.");
    EXPECT_EQ(W.Form.CaptureControl(), nullptr);
    W.H.Advance(5000);
    EXPECT_EQ(W.Form.Clicks, 3);
    EXPECT_EQ(U.Position(), 75);
}

TEST_F(CancelModeTest, WithNothingHeldTheLossChangesNothing)
{
    TWindow W;
    W.H.Click(W.SliderAt(21));
    W.Form.Changes.clear();
    W.H.Display().LosePointer();
    W.H.Process();
    EXPECT_TRUE(W.Form.Changes.empty());
    EXPECT_EQ(W.Form.Clicks, 0);
    EXPECT_EQ(W.H.Focused(), W.Form.TrkValue);
}

}    // namespace
