// The window minimised while a button is held on an arrow or the slider's channel, the release
// never arriving: after restoring, nothing steps by itself, and later input does what it says.
#include "MainWindowFixture.h"

namespace
{

TEST(LostRelease, AHeldWeightArrowStopsWhenTheWindowIsMinimised)
{
    TMainWindow W;
    W.H.MouseDown(W.UpperArrow(*W.Form.UpdWeight));
    W.H.Advance(TUpDown::RepeatDelayMs + 4 * TUpDown::RepeatIntervalMs);
    ASSERT_EQ(W.Weight(), 78);

    W.H.Minimize();
    W.H.Advance(20000);
    W.H.Restore();
    W.H.Advance(20000);
    EXPECT_EQ(W.Weight(), 78);
    EXPECT_EQ(W.Form.TxtWeight->Text(), "78");

    // A slider action moves the weight; nothing climbs from there either.
    W.FocusSlider();
    W.H.Press(vkRight);
    W.H.Advance(20000);
    EXPECT_EQ(W.Weight(), 64);
    EXPECT_EQ(GaugeShows(W, 21), "");
}

TEST(LostRelease, AHeldChannelStopsWhenTheWindowIsMinimisedAndHomeStaysHome)
{
    TMainWindow W;
    TTrackBar& T = *W.Form.TrkIndex;
    const TTrackBarGeometry G = T.Geometry();
    W.H.MouseDown(THarness::PointOf(T, G.TickOffset(25), G.Channel().Top + 2));
    W.H.Advance(TTrackBar::PageRepeatDelayMs);
    ASSERT_EQ(T.Position(), 22);
    ASSERT_EQ(W.Weight(), 67);

    W.H.Minimize();
    W.H.Advance(20000);
    W.H.Restore();
    W.H.Advance(20000);
    EXPECT_EQ(T.Position(), 22);

    W.H.Press(vkHome);
    W.H.Advance(20000);
    EXPECT_EQ(T.Position(), 20);
    EXPECT_EQ(W.Weight(), 61);
    // A step of the weight after it is not rewritten by the slider.
    W.StepUp(*W.Form.UpdWeight);
    W.H.Advance(20000);
    EXPECT_EQ(W.Weight(), 62);
}

}    // namespace
