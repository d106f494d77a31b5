// What the user's actions do to the values and to the gauge.
#include "MainWindowFixture.h"

namespace
{

// Counts the gauge's paints by wrapping its handler.
struct TPaintCounter
{
    // The installed handler keeps a pointer to this counter, so the counter has to stay in place
    // while paints are being provoked. Paints before its construction are not counted, which is
    // why the tests create it after their setup steps.
    explicit TPaintCounter(TMainForm& Form)
    {
        auto Original = Form.PbxResult->OnPaint;
        // Original is captured by value because the local variable is gone when the first paint
        // arrives.
        Form.PbxResult->OnPaint = [this, Original](TObject* Sender) {
            ++Paints;
            Original(Sender);
        };
    }
    int Paints = 0;
};

// Worked out from the two positions and not read from the picture, so the gauge's colour can be
// checked against it.
int ShownIndex(TMainWindow& W) { return CalcIndex(W.Height(), W.Weight()); }

TEST(Input, OneClickOnTheWeightsUpperArrow)
{
    TMainWindow W;
    W.StepUp(*W.Form.UpdWeight);
    EXPECT_EQ(W.Form.TxtWeight->Text(), "73");
    EXPECT_EQ(W.GaugeCentre(), clGreen);
    EXPECT_EQ(W.H.StatusText(), "Normaali paino");
    // The index is rounded to the nearest whole number: 73 kg at 174 cm is 24.1, shown as 24, just
    // as the starting 72 kg (23.8) is.
    EXPECT_EQ(GaugeShows(W, 24), "");
}

TEST(Input, CrossingIntoTheMildClass)
{
    TMainWindow W;
    // 77 kg is the last green weight at 174 cm: 25.4 rounds to 25, while 78 kg gives 25.8 and so
    // 26.
    W.StepTo(*W.Form.UpdWeight, 77);
    EXPECT_EQ(W.GaugeCentre(), clGreen);
    W.StepUp(*W.Form.UpdWeight);
    EXPECT_EQ(W.Form.TxtWeight->Text(), "78");
    EXPECT_EQ(W.GaugeCentre(), clYellow);
    EXPECT_FALSE(InkBox(W.H, W.GaugeInside(), clBlack, clYellow).IsEmpty());
    EXPECT_EQ(W.H.StatusText(), "Liev\xE4 ylipaino");
}

// At a limit a step by arrow or key changes nothing and raises nothing.
TEST(Input, StepsAtTheLimitsDoNothing)
{
    struct
    {
        bool Height;
        int Limit;
        bool Up;
    } const Cases[] = {{true, 150, false}, {true, 210, true}, {false, 40, false}, {false, 160, true}};
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(std::to_string(C.Limit));
        TMainWindow W;
        TUpDown& UpDown = C.Height ? *W.Form.UpdHeight : *W.Form.UpdWeight;
        W.StepTo(UpDown, C.Limit);
        // Created only after the walk to the limit, whose own repaints would otherwise be counted.
        TPaintCounter Counter(W.Form);
        const std::string Status = W.H.StatusText();
        if (C.Up)
            W.StepUp(UpDown, 2);
        else
            W.StepDown(UpDown, 2);
        // The Up or Down key in the edit, too.
        if (!C.Height)
            W.H.Press(vkTab);
        // The key goes to the focused edit, so the weight cases need the Tab before it.
        W.H.Press(C.Up ? vkUp : vkDown);
        EXPECT_EQ(UpDown.Position(), C.Limit);
        EXPECT_EQ((C.Height ? W.Form.TxtHeight : W.Form.TxtWeight)->Text(), std::to_string(C.Limit));
        EXPECT_EQ(Counter.Paints, 0);
        EXPECT_EQ(W.H.StatusText(), Status);
    }
}

TEST(Input, HoldingAnArrowStepsByOneAndStopsAtTheTop)
{
    TMainWindow W;
    std::vector<int> Seen;
    auto Original = W.Form.UpdWeight->OnClick;
    W.Form.UpdWeight->OnClick = [&](TObject* Sender, TUDBtnType Button) {
        // The position has already moved when OnClick runs, so the first value recorded is 73, not
        // 72.
        Seen.push_back(W.Weight());
        Original(Sender, Button);
        // Each step is drawn as it happens, before the next one.
        EXPECT_EQ(W.GaugeCentre(), ClassColors[ClassifyIndex(ShownIndex(W))]);
    };
    // Held far longer than the climb takes: 88 steps lead from 72 to 160, and the handler must not
    // be called again once the limit is reached.
    W.H.Hold(W.UpperArrow(*W.Form.UpdWeight), 60000);
    ASSERT_EQ(Seen.size(), 160u - 72u);
    for (std::size_t I = 0; I < Seen.size(); ++I)
        EXPECT_EQ(Seen[I], 73 + static_cast<int>(I));
    EXPECT_EQ(W.Weight(), 160);
    EXPECT_EQ(GaugeShows(W, 53), "");
    EXPECT_EQ(W.GaugeCentre(), clRed);
}

TEST(Input, RightArrowOnTheSliderRunsTheHandlerOnPressAndRelease)
{
    TMainWindow W;
    W.FocusSlider();
    TPaintCounter Counter(W.Form);
    W.H.KeyDown(vkRight);
    EXPECT_EQ(Counter.Paints, 1);
    // The ideal weight for 21 at 174 cm: 21 * 1.74 * 1.74 = 63.6, rounded to 64.
    EXPECT_EQ(W.Weight(), 64);
    W.H.KeyUp(vkRight);
    EXPECT_EQ(Counter.Paints, 2);
    EXPECT_EQ(W.Form.TrkIndex->Position(), 21);
    EXPECT_EQ(W.Form.TxtWeight->Text(), "64");
    EXPECT_EQ(GaugeShows(W, 21), "");
    EXPECT_EQ(W.H.StatusText(), "Normaali paino");
}

// The slider's target is not re-applied when the height changes afterwards.
TEST(Input, HeightWalkAfterTheSlider)
{
    TMainWindow W;
    W.FocusSlider();
    W.H.Press(vkRight);
    ASSERT_EQ(W.Weight(), 64);
    // The weight stays at 64 kg, so the index falls only through the height: 20.7 at 176 cm still
    // rounds to 21, 20.4 at 177 cm to 20, and 19.3 at 182 cm to 19.
    const int Expected[] = {21, 21, 21, 20, 20, 20, 20, 20, 19};    // 174 .. 182 cm
    for (int Height = 174; Height <= 182; ++Height)
    {
        SCOPED_TRACE(std::to_string(Height) + " cm");
        W.StepTo(*W.Form.UpdHeight, Height);
        EXPECT_EQ(W.Weight(), 64);
        EXPECT_EQ(W.Form.TrkIndex->Position(), 21);
        EXPECT_EQ(GaugeShows(W, Expected[Height - 174]), "");
    }
    EXPECT_EQ(W.GaugeCentre(), clRed);
    EXPECT_EQ(W.H.StatusText(), "Alipaino!");

    // End at 182 cm: 25, weight 83; stepping the weight to 90 and pressing End again restores it.
    W.FocusSlider();
    W.H.Press(vkEnd);
    EXPECT_EQ(W.Form.TrkIndex->Position(), 25);
    EXPECT_EQ(W.Weight(), 83);
    EXPECT_EQ(GaugeShows(W, 25), "");
    W.StepTo(*W.Form.UpdWeight, 90);
    EXPECT_EQ(GaugeShows(W, 27), "");
    W.FocusSlider();
    TPaintCounter Counter(W.Form);
    // The thumb is already at 25, so only the handler running without a change of position can
    // bring 90 kg back to 83 (25 * 1.82 * 1.82 = 82.8).
    W.H.Press(vkEnd);
    EXPECT_EQ(W.Form.TrkIndex->Position(), 25);
    EXPECT_EQ(W.Weight(), 83);
    EXPECT_EQ(GaugeShows(W, 25), "");
    EXPECT_EQ(Counter.Paints, 2);    // the key press and its release
    EXPECT_EQ(W.H.StatusText(), "Normaali paino");
}

TEST(Input, DraggingTheThumbSetsEachIdealWeightInTurn)
{
    TMainWindow W;
    std::vector<int> Weights;
    auto Original = W.Form.TrkIndex->OnChange;
    W.Form.TrkIndex->OnChange = [&](TObject* Sender) {
        Original(Sender);
        // Repeated calls at an unchanged weight are folded into one entry, so the list holds the
        // sequence of weights and not the number of calls.
        if (Weights.empty() || Weights.back() != W.Weight())
            Weights.push_back(W.Weight());
        EXPECT_EQ(GaugeShows(W, W.Form.TrkIndex->Position()), "");
    };
    TTrackBar& Track = *W.Form.TrkIndex;
    const TTrackBarGeometry G(TSize{Track.Width(), Track.Height()}, Track.Orientation(), Track.TickMarks(), 20, 25);
    const TRect Thumb = G.Thumb(20);
    // The press lands in the middle of the thumb, since one on the bare channel would page instead
    // of drag.
    const TPoint From = THarness::PointOf(Track, (Thumb.Left + Thumb.Right) / 2, (Thumb.Top + Thumb.Bottom) / 2);
    const TPoint To = THarness::PointOf(Track, G.TickOffset(25), (Thumb.Top + Thumb.Bottom) / 2);
    W.H.Drag(From, To, 20);
    // The ideal weights for 21 to 25 at 174 cm. 61, the one for 20, is absent because taking hold
    // of the thumb must not apply the old position.
    EXPECT_EQ(Weights, (std::vector<int>{64, 67, 70, 73, 76}));
    EXPECT_EQ(Track.Position(), 25);
    EXPECT_EQ(GaugeShows(W, 25), "");
}

// An action whose ideal weight is the current one leaves the weight alone and still repaints.
TEST(Input, SliderActionWithTheSameWeightStillRepaints)
{
    TMainWindow W;
    W.StepTo(*W.Form.UpdWeight, 61);    // the ideal weight for 20 at 174 cm
    W.FocusSlider();
    TPaintCounter Counter(W.Form);
    W.H.Press(vkHome);    // already at 20
    EXPECT_EQ(W.Form.TxtWeight->Text(), "61");
    EXPECT_EQ(W.Weight(), 61);
    // One paint for the key press and one for its release, though neither position nor weight
    // changed.
    EXPECT_EQ(Counter.Paints, 2);
    EXPECT_EQ(GaugeShows(W, 20), "");
}

}    // namespace
