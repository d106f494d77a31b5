// The track bar: where its parts stand, and which notifications raise OnChange — every one,
// with the position taken just before, whatever its kind; none from code or while loading.
#include <gtest/gtest.h>

#include <vector>

#include "platform/components/Edit.h"
#include "platform/components/TrackBar.h"
#include "support/Harness.h"

namespace
{
// Max before Min: after Min the position is already held at 20.
constexpr const char* TrackBarForm = R"(object TrackBarTestForm: TTrackBarTestForm
  ClientWidth = 240
  ClientHeight = 100
  Font.Name = 'Liberation Sans'
  Font.Height = -11
  PixelsPerInch = 96
  TextHeight = 13
  object TxtOther: TEdit
    Left = 40
    Top = 4
    Width = 73
    Height = 21
    TabOrder = 0
  end
  object TrkValue: TTrackBar
    Left = 40
    Top = 30
    Width = 150
    Height = 33
    TabOrder = 1
    Max = 25
    Min = 20
    Position = 20
    Orientation = trHorizontal
    TickStyle = tsAuto
    TickMarks = tmBottomRight
    Frequency = 1
    PageSize = 1
    SelStart = 0
    SelEnd = 0
    OnChange = TrkValueChange
  end
end
)";

// The names in DeclarePublished are the same as those in the form text: object names fill the two
// pointers, and OnChange = TrkValueChange finds its handler. Renaming a member means changing both
// places.
class TTrackBarTestForm : public TForm
{
public:
    // The member initialisers have run before this body starts, so ReadForm fills pointers that
    // are already null and a list that is already empty. A notification raised while loading would
    // therefore stay in Changes for a test to find.
    explicit TTrackBarTestForm(TComponent* Owner) : TForm(Owner) { ReadForm(*this, TrackBarForm, "TrackBar.dfm"); }

    TEdit* TxtOther = nullptr;
    TTrackBar* TrkValue = nullptr;
    std::vector<int> Changes;    // Position as each OnChange saw it

    // The position is read back from the control rather than passed in, so the list shows what a
    // handler would see at that moment.
    void TrkValueChange(TObject*) { Changes.push_back(TrkValue->Position()); }

    static void DeclarePublished(TPublishedTable<TTrackBarTestForm>& Table)
    {
        Table.SetClassName("TTrackBarTestForm");
        Table.Field("TxtOther", &TTrackBarTestForm::TxtOther);
        Table.Field("TrkValue", &TTrackBarTestForm::TrkValue);
        Table.Handler("TrkValueChange", &TTrackBarTestForm::TrkValueChange);
    }
};

class TrackBarTest : public ::testing::Test
{
protected:
    // The window is shown only after the form is loaded and both references are bound, so each
    // test starts with a visible form at position 20.
    TrackBarTest() : Form(H.CreateForm<TTrackBarTestForm>()), Trk(*Form.TrkValue) { H.Show(); }

    // The middle of the thumb (and of the channel's rows) at a position.
    TPoint ThumbAt(int Position) const
    {
        TTrackBarGeometry G = Trk.Geometry();
        // The point is taken two rows below the channel's top. It is reckoned from the current
        // geometry, so it is good for pressing the thumb as well as for pressing the bare channel
        // at a position the thumb has not reached.
        return THarness::PointOf(Trk, G.TickOffset(Position), G.Channel().Top + 2);
    }

    // The order of these three matters: members are initialised as declared, Form comes from H,
    // and Trk comes from a pointer that Form has loaded. H is also destroyed after the references
    // that depend on it.
    THarness H;
    TTrackBarTestForm& Form;
    TTrackBar& Trk;
};

TEST(TrackBarGeometry, TheEndTicksMarkTheEndsOfTheThumbsTravel)
{
    struct TCase
    {
        TSize Size;
        TTrackBarOrientation Orientation;
        TTickMark Marks;
        int Min;
        int Max;
    };
    // The rows vary one thing or another: the axis, the marked side, and a range that crosses
    // zero. With 0 to 100 on a bar 150 pixels wide, neighbouring positions are less than two
    // pixels apart, so a rounding slip would show when an offset is mapped back.
    const TCase Cases[] = {
        {{150, 33}, trHorizontal, tmBottomRight, 20, 25},
        {{150, 33}, trHorizontal, tmTopLeft, 0, 100},
        {{33, 150}, trVertical, tmBottomRight, 20, 25},
        {{200, 45}, trHorizontal, tmBoth, -3, 3},
    };
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << C.Size.Width << "x" << C.Size.Height << " " << C.Min << ".." << C.Max);
        TTrackBarGeometry G(C.Size, C.Orientation, C.Marks, C.Min, C.Max);
        TRect Channel = G.Channel();
        bool Horizontal = C.Orientation == trHorizontal;
        int ChannelStart = Horizontal ? Channel.Left : Channel.Top;
        int ChannelEnd = Horizontal ? Channel.Right : Channel.Bottom;
        TRect First = G.Thumb(C.Min);
        TRect Last = G.Thumb(C.Max);
        // The thumb's travel is the channel, end to end.
        EXPECT_EQ(Horizontal ? First.Left : First.Top, ChannelStart);
        EXPECT_EQ(Horizontal ? Last.Right : Last.Bottom, ChannelEnd);
        for (int P = C.Min; P <= C.Max; ++P)
        {
            // Each position's tick is under its thumb's middle, and the middle maps back to it.
            TRect Thumb = G.Thumb(P);
            // Right and Bottom lie one past the last pixel, hence the - 1. A thumb from Left 10 to
            // Right 21 covers pixels 10 to 20, and (10 + 21 - 1) / 2 gives 15, its middle pixel.
            int Middle = Horizontal ? (Thumb.Left + Thumb.Right - 1) / 2 : (Thumb.Top + Thumb.Bottom - 1) / 2;
            EXPECT_EQ(G.TickOffset(P), Middle);
            EXPECT_EQ(G.PositionAt(G.TickOffset(P)), P);
            // Ticks stand clear of the thumb, on the marked side only.
            TRect Below = G.Tick(P, true);
            TRect Above = G.Tick(P, false);
            // The side without marks must answer with an empty rectangle. With tmBoth neither side
            // may be empty, since both comparisons are then false.
            EXPECT_EQ(Below.IsEmpty(), C.Marks == tmTopLeft);
            EXPECT_EQ(Above.IsEmpty(), C.Marks == tmBottomRight);
            EXPECT_FALSE(Below.Intersects(Thumb));
            EXPECT_FALSE(Above.Intersects(Thumb));
        }
        // Beyond the ends the nearest end.
        EXPECT_EQ(G.PositionAt(-100), C.Min);
        EXPECT_EQ(G.PositionAt(1000), C.Max);
    }
}

TEST_F(TrackBarTest, LoadingAndSettingFromCodeRaiseNothing)
{
    EXPECT_EQ(Trk.Position(), 20);
    EXPECT_TRUE(Form.Changes.empty());
    struct TStep
    {
        const char* Name;
        void (*Set)(TTrackBar&, int);
        int Value;
        int Position;
    };
    // The rows run in order on one control, each from the state the last one left. Position 40 is
    // held at 25, lowering Max to 23 pulls it to 23, and after a move to 20 raising Min to 22
    // pushes it to 22, where a write of 0 is held too. Reordering them changes the expected
    // values.
    const TStep Steps[] = {
        {"Position inside", [](TTrackBar& T, int V) { T.SetPosition(V); }, 23, 23},
        {"Position past Max", [](TTrackBar& T, int V) { T.SetPosition(V); }, 40, 25},
        {"Max below the position", [](TTrackBar& T, int V) { T.SetMax(V); }, 23, 23},
        {"Position at Min", [](TTrackBar& T, int V) { T.SetPosition(V); }, 20, 20},
        {"Min above the position", [](TTrackBar& T, int V) { T.SetMin(V); }, 22, 22},
        {"Position below Min", [](TTrackBar& T, int V) { T.SetPosition(V); }, 0, 22},
    };
    for (const TStep& S : Steps)
    {
        SCOPED_TRACE(S.Name);
        S.Set(Trk, S.Value);
        EXPECT_EQ(Trk.Position(), S.Position);
        EXPECT_EQ(Trk.ControlPosition(), S.Position);
    }
    // Checked once after the loop: a notification from any step fails here, but the trace no
    // longer names the step.
    EXPECT_TRUE(Form.Changes.empty());
}

TEST_F(TrackBarTest, EveryKeyNotifiesOnItsPressAndAgainOnItsRelease)
{
    struct TCase
    {
        const char* Name;
        int Start;
        std::uint16_t Key;
        int Repeats;
        std::vector<int> Changes;
    };
    // The last entry in each list belongs to the release, the ones before it to key-downs. Two
    // repeats make three key-downs, 21, 22 and 23, and the release adds a second 23. Page keys
    // move by one here because the form sets PageSize to 1.
    const TCase Cases[] = {
        {"Right", 20, vkRight, 0, {21, 21}},
        {"Down", 22, vkDown, 0, {23, 23}},
        {"Left", 22, vkLeft, 0, {21, 21}},
        {"Up", 22, vkUp, 0, {21, 21}},
        {"Page Down", 22, vkNext, 0, {23, 23}},
        {"Page Up", 22, vkPrior, 0, {21, 21}},
        {"End", 20, vkEnd, 0, {25, 25}},
        {"Home at Min still notifies", 20, vkHome, 0, {20, 20}},
        {"Left at Min still notifies", 20, vkLeft, 0, {20, 20}},
        {"End at Max still notifies", 25, vkEnd, 0, {25, 25}},
        {"auto-repeated Right", 20, vkRight, 2, {21, 22, 23, 23}},
    };
    Trk.SetFocus();
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        Trk.SetPosition(C.Start);
        Form.Changes.clear();
        H.Press(C.Key, 0, C.Repeats);
        EXPECT_EQ(Form.Changes, C.Changes);
    }
}

TEST_F(TrackBarTest, LineAndPageSizesSetTheStep)
{
    // Max has to grow first, as the loaded range ends at 25 and would hold the larger steps. From
    // 20 the keys then give 20 + 3 = 23, 23 + 10 = 33 and 33 - 10 = 23, each listed twice for
    // press and release.
    Trk.SetMax(100);
    Trk.SetLineSize(3);
    Trk.SetPageSize(10);
    Trk.SetFocus();
    H.Press(vkRight);
    H.Press(vkNext);
    H.Press(vkPrior);
    EXPECT_EQ(Form.Changes, (std::vector<int>{23, 23, 33, 33, 23, 23}));
}

TEST_F(TrackBarTest, DraggingTheThumbNotifiesAtEachNewPositionAndAtTheRelease)
{
    // Taking hold of the thumb adds no entry of its own: the expected list starts at 21, not 20.
    H.Drag(ThumbAt(20), ThumbAt(25), 20);
    // The release gives the thumb's final position and then the end of the action.
    EXPECT_EQ(Form.Changes, (std::vector<int>{21, 22, 23, 24, 25, 25, 25}));
    EXPECT_FALSE(Trk.Dragging());
}

TEST_F(TrackBarTest, AClickOnTheThumbWithoutMovingStillNotifies)
{
    Trk.SetPosition(22);
    H.Click(ThumbAt(22));
    // Both entries come although the position never changed, so a handler must not take OnChange
    // as proof of a new value.
    EXPECT_EQ(Form.Changes, (std::vector<int>{22, 22}));
}

TEST_F(TrackBarTest, AHeldClickInTheChannelPagesUntilTheThumbReachesThePointer)
{
    // The thumb is at 20 and the press lands at 24, so this is a press in the channel. The first
    // page, to 21, comes with the press itself, before any time has passed.
    H.MouseDown(ThumbAt(24));
    EXPECT_EQ(Form.Changes, (std::vector<int>{21}));
    H.Advance(TTrackBar::PageRepeatDelayMs);
    EXPECT_EQ(Form.Changes, (std::vector<int>{21, 22}));
    H.Advance(TTrackBar::PageRepeatIntervalMs);
    H.Advance(TTrackBar::PageRepeatIntervalMs);
    EXPECT_EQ(Form.Changes, (std::vector<int>{21, 22, 23, 24}));
    // The thumb now lies under the pointer: no more pages.
    H.Advance(1000);
    EXPECT_EQ(Trk.Position(), 24);
    EXPECT_EQ(Form.Changes.size(), 4u);
    H.MouseUp(ThumbAt(24));
    // Only one entry is added at this release, against two after a drag or a click on the thumb.
    EXPECT_EQ(Form.Changes, (std::vector<int>{21, 22, 23, 24, 24}));

    // Toward Min from the other side, one page per click.
    Form.Changes.clear();
    // The thumb stands at 24, so the click pages once toward 20, to 23, and the release repeats
    // 23. It is too short for a second page.
    H.Click(ThumbAt(20));
    EXPECT_EQ(Form.Changes, (std::vector<int>{23, 23}));
}

TEST_F(TrackBarTest, TakesTheFocusByTabOrAClickAndThenShowsTheFocusRectangle)
{
    TPoint Corner = THarness::PointOf(Trk, 0, 0);
    TColor Face = ColorToRGB(Trk.Color());
    // Tab leads to the track bar only if the focus starts on the edit, which has TabOrder 0
    // against the bar's 1.
    ASSERT_EQ(H.Focused(), Form.TxtOther);
    EXPECT_EQ(H.Pixel(Corner), Face);
    H.Press(vkTab);
    EXPECT_EQ(H.Focused(), &Trk);
    EXPECT_EQ(H.Pixel(Corner), ColorToRGB(clBtnText));
    EXPECT_EQ(H.Pixel(THarness::PointOf(Trk, 1, 0)), Face);    // dotted
    EXPECT_EQ(H.Pixel(THarness::PointOf(Trk, 2, 0)), ColorToRGB(clBtnText));

    Form.TxtOther->SetFocus();
    // The form has to handle the pending repaint before the pixel is read, or the old focus
    // rectangle could still be there.
    H.Process();
    EXPECT_EQ(H.Pixel(Corner), Face);
    H.Click(ThumbAt(20));
    EXPECT_EQ(H.Focused(), &Trk);
    EXPECT_EQ(H.Pixel(Corner), ColorToRGB(clBtnText));
}

TEST_F(TrackBarTest, SixTicksBelowTheChannelAndTheThumbFollowsThePosition)
{
    TTrackBarGeometry G = Trk.Geometry();
    for (int P = 20; P <= 25; ++P)
    {
        SCOPED_TRACE(P);
        TRect Tick = G.Tick(P, true);
        EXPECT_EQ(H.Pixel(THarness::PointOf(Trk, Tick.Left, Tick.Top)), ColorToRGB(clBtnText));
        // Nothing between two ticks.
        if (P < 25)
        {
            // The sample is taken midway between two neighbours in the same row as the ticks. The
            // last position is left out because P + 1 would be past Max.
            EXPECT_EQ(H.Pixel(THarness::PointOf(Trk, (G.TickOffset(P) + G.TickOffset(P + 1)) / 2, Tick.Top)),
                      ColorToRGB(Trk.Color()));
        }
    }
    // The thumb's highlighted left edge moves with the position; the channel shows where it left.
    TRect Thumb20 = G.Thumb(20);
    // The point is fixed while the thumb is at 20 and read again after the move. G stays usable
    // because the position is an argument to Thumb, not part of the geometry.
    TPoint Edge = THarness::PointOf(Trk, Thumb20.Left, Thumb20.Top + 2);
    EXPECT_EQ(H.Pixel(Edge), ColorToRGB(clBtnHighlight));
    Trk.SetPosition(25);
    H.Process();
    EXPECT_EQ(H.Pixel(Edge), ColorToRGB(Trk.Color()));
    TRect Thumb25 = G.Thumb(25);
    EXPECT_EQ(H.Pixel(THarness::PointOf(Trk, Thumb25.Left, Thumb25.Top + 2)), ColorToRGB(clBtnHighlight));
}
}
