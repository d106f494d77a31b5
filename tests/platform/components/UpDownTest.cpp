// The up-down: its number handling, the two-layer position (the control's own and the last one
// the component knows), steps by arrow and key, and auto-repeat while an arrow is held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/components/Edit.h"
#include "platform/components/UpDown.h"
#include "support/Harness.h"

namespace
{
// The Associate comes before the range and the position, the edit's stored text is not the
// position and the up-down's stored Left is off by a few pixels: loading must bind the two
// only once every setting has been read.
constexpr const char* UpDownForm = R"(object UpDownTestForm: TUpDownTestForm
  ClientWidth = 200
  ClientHeight = 120
  Font.Name = 'Liberation Sans'
  Font.Height = -11
  PixelsPerInch = 96
  TextHeight = 13
  object TxtValue: TEdit
    Left = 16
    Top = 16
    Width = 73
    Height = 21
    TabOrder = 0
    Text = '0'
    ReadOnly = True
  end
  object UpdValue: TUpDown
    Left = 95
    Top = 16
    Width = 12
    Height = 21
    TabOrder = 1
    Associate = TxtValue
    Min = 40
    Max = 160
    Position = 72
    Wrap = False
    OnClick = UpdValueClick
    OnChanging = UpdValueChanging
  end
  object TxtOther: TEdit
    Left = 16
    Top = 60
    Width = 73
    Height = 21
    TabOrder = 2
    Text = 'x'
  end
end
)";

// One OnClick as the form's handler saw it. The defaulted comparison covers both members, so a
// test can compare a whole list of clicks, order included, in a single expectation.
struct TClickRecord
{
    TUDBtnType Button;
    int Position;    // what the handler reads
    friend bool operator==(const TClickRecord&, const TClickRecord&) = default;
};

// GoogleTest finds this operator through the record's own namespace and uses it to print a failed
// comparison, as in btNext@73 instead of raw bytes.
std::ostream& operator<<(std::ostream& Out, const TClickRecord& R)
{
    return Out << (R.Button == btNext ? "btNext@" : "btPrev@") << R.Position;
}

// The loaded up-down reports to this form, which keeps the clicks, counts the OnChanging calls and
// answers them with AllowChange. Object and handler names in the form text must agree with
// DeclarePublished.
class TUpDownTestForm : public TForm
{
public:
    explicit TUpDownTestForm(TComponent* Owner) : TForm(Owner) { ReadForm(*this, UpDownForm, "UpDown.dfm"); }

    TEdit* TxtValue = nullptr;
    TUpDown* UpdValue = nullptr;
    TEdit* TxtOther = nullptr;

    std::vector<TClickRecord> Clicks;
    int ChangingCalls = 0;
    bool AllowChange = true;

    // Reading Position here is not neutral: it also records the control's value as the last known
    // one. After a raised click the next comparison therefore starts from the position the handler
    // saw.
    void UpdValueClick(TObject*, TUDBtnType Button) { Clicks.push_back({Button, UpdValue->Position()}); }
    void UpdValueChanging(TObject*, bool& Allow)
    {
        ++ChangingCalls;
        // Allow is a reference, so writing it is the answer to the control: false refuses the
        // step. The count goes up either way.
        Allow = AllowChange;
    }

    static void DeclarePublished(TPublishedTable<TUpDownTestForm>& Table)
    {
        Table.SetClassName("TUpDownTestForm");
        Table.Field("TxtValue", &TUpDownTestForm::TxtValue);
        Table.Field("UpdValue", &TUpDownTestForm::UpdValue);
        Table.Field("TxtOther", &TUpDownTestForm::TxtOther);
        Table.Handler("UpdValueClick", &TUpDownTestForm::UpdValueClick);
        Table.Handler("UpdValueChanging", &TUpDownTestForm::UpdValueChanging);
    }
};

class UpDownTest : public ::testing::Test
{
protected:
    UpDownTest() : Form(H.CreateForm<TUpDownTestForm>()) { H.Show(); }

    // The up-down is 12 wide and, like its edit, 21 high. Column 6 is in the middle, row 4 falls
    // in the upper half and row 16 in the lower, the halves meeting at 21 / 2 = 10.
    TPoint UpperArrow() const { return THarness::PointOf(*Form.UpdValue, 6, 4); }
    TPoint LowerArrow() const { return THarness::PointOf(*Form.UpdValue, 6, 16); }

    // Must stay declared before Form, which is initialised from it and refers to a form created
    // through it.
    THarness H;
    TUpDownTestForm& Form;
};

TEST(UpDownNumbers, FormatsWithDigitGroupingFromAThousand)
{
    struct TCase
    {
        int Value;
        bool Thousands;
        const char* Separator;
        const char* Expected;
    };
    // The sign stays outside the grouping, and 1234567 shows that formatting is not bound to
    // sixteen bits. The literal with \xA0 is split in two because a hex escape takes in every hex
    // digit after it and would swallow 768.
    const TCase Cases[] = {
        {72, true, ",", "72"},
        {999, true, ",", "999"},
        {1000, true, ",", "1,000"},
        {-1234, true, ".", "-1.234"},
        {-32768, true, "\xA0", "-32\xA0"
                               "768"},
        {1234567, true, " ", "1 234 567"},
        {1000, false, ",", "1000"},
        {0, true, ",", "0"},
    };
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(C.Value);
        EXPECT_EQ(FormatUpDownPosition(C.Value, C.Thousands, C.Separator), C.Expected);
    }
}

TEST(UpDownNumbers, ReadsTheEditTextOnlyWhenItIsASixteenBitNumber)
{
    struct TCase
    {
        const char* Text;
        bool Valid;
        int Value;
    };
    // Spaces around the number and the separator within it are accepted, so " 1,234 " reads as
    // 1234, while a space between digits is not. 32767 is the largest signed sixteen-bit value,
    // and 32768 is refused rather than wrapped to a negative number.
    const TCase Cases[] = {
        {"72", true, 72},     {" 1,234 ", true, 1234}, {"-5", true, -5},  {"32767", true, 32767},
        {"32768", false, 0},  {"abc", false, 0},       {"", false, 0},    {"1.5", false, 0},
        {"7 2", false, 0},
    };
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(C.Text);
        int Value = 0;
        EXPECT_EQ(ParseUpDownText(C.Text, ",", Value), C.Valid);
        // For refused text only the return value counts; nothing is expected of Value.
        if (C.Valid)
        {
            EXPECT_EQ(Value, C.Value);
        }
    }
}

TEST(UpDownNumbers, StepsStopAtTheLimitsOrWrapToTheOtherEnd)
{
    struct TCase
    {
        int Position;
        int Delta;
        bool Wrap;
        int Expected;
    };
    // The limits are 40 and 160. 158 + 5 = 163 is past Max: without wrap it stops at 160, with
    // wrap it lands on 40 exactly, the surplus 3 not being carried over. Wrap changes nothing
    // inside the range, as 100 - 5 = 95 shows.
    const TCase Cases[] = {
        {72, 1, false, 73},   {160, 1, false, 160}, {40, -1, false, 40}, {158, 5, false, 160},
        {160, 1, true, 40},   {40, -1, true, 160},  {158, 5, true, 40},  {100, -5, true, 95},
    };
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << C.Position << " + " << C.Delta << (C.Wrap ? " wrap" : ""));
        EXPECT_EQ(StepUpDownPosition(C.Position, C.Delta, 40, 160, C.Wrap), C.Expected);
    }
}

TEST_F(UpDownTest, LoadingBindsTheEditAfterEverySettingAndRaisesNothing)
{
    // The form stores '0' as the edit's text, so 72 can only have been written by the up-down. The
    // stored Left of 95 does not survive either: the edit ends at 16 + 73 = 89, and the up-down is
    // moved there.
    EXPECT_EQ(Form.TxtValue->Text(), "72");
    EXPECT_EQ(Form.UpdValue->Position(), 72);
    EXPECT_TRUE(Form.Clicks.empty());
    EXPECT_EQ(Form.ChangingCalls, 0);
    // Against the edit's right edge and as tall as it.
    EXPECT_EQ(Form.UpdValue->Left(), Form.TxtValue->Left() + Form.TxtValue->Width());
    EXPECT_EQ(Form.UpdValue->Top(), Form.TxtValue->Top());
    EXPECT_EQ(Form.UpdValue->Height(), Form.TxtValue->Height());
}

enum TStepInput { siUpperArrow, siLowerArrow, siUpKey, siDownKey };

TEST_F(UpDownTest, AStepRaisesOnClickOnlyWhenThePositionMoved)
{
    struct TCase
    {
        const char* Name;
        int Start;
        TStepInput Input;
        bool Wrap;
        int Increment;
        int Expected;
        std::vector<TClickRecord> Clicks;
    };
    // The button tells how the new position compares with the last known one, not which arrow was
    // pressed. Wrapping from 160 to 40 by the upper arrow thus gives btPrev. At a limit without
    // wrap the two are equal and no click is raised.
    const TCase Cases[] = {
        {"upper arrow raises", 72, siUpperArrow, false, 1, 73, {{btNext, 73}}},
        {"lower arrow lowers", 72, siLowerArrow, false, 1, 71, {{btPrev, 71}}},
        {"Up key raises", 72, siUpKey, false, 1, 73, {{btNext, 73}}},
        {"Down key lowers", 72, siDownKey, false, 1, 71, {{btPrev, 71}}},
        {"upper arrow at Max", 160, siUpperArrow, false, 1, 160, {}},
        {"lower arrow at Min", 40, siLowerArrow, false, 1, 40, {}},
        {"Up key at Max", 160, siUpKey, false, 1, 160, {}},
        {"Down key at Min", 40, siDownKey, false, 1, 40, {}},
        {"increment 5", 72, siUpperArrow, false, 5, 77, {{btNext, 77}}},
        {"wrap past Max reports a lower position", 160, siUpperArrow, true, 1, 40, {{btPrev, 40}}},
    };
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        Form.UpdValue->SetWrap(C.Wrap);
        Form.UpdValue->SetIncrement(C.Increment);
        Form.UpdValue->SetPosition(C.Start);
        Form.Clicks.clear();
        // The arrow keys reach the up-down through its edit, so the edit needs the focus for the
        // key cases. The mouse cases work without it.
        Form.TxtValue->SetFocus();
        switch (C.Input)
        {
        case siUpperArrow: H.Click(UpperArrow()); break;
        case siLowerArrow: H.Click(LowerArrow()); break;
        case siUpKey: H.Press(vkUp); break;
        case siDownKey: H.Press(vkDown); break;
        }
        EXPECT_EQ(Form.Clicks, C.Clicks);
        EXPECT_EQ(Form.UpdValue->Position(), C.Expected);
        // A plain std::to_string is enough because all the expected values are below 1000, where
        // no digit grouping sets in.
        EXPECT_EQ(Form.TxtValue->Text(), std::to_string(C.Expected));
    }
}

TEST_F(UpDownTest, OnChangingCanRefuseAStep)
{
    Form.AllowChange = false;
    H.Click(UpperArrow());
    EXPECT_EQ(Form.ChangingCalls, 1);
    EXPECT_TRUE(Form.Clicks.empty());
    EXPECT_EQ(Form.TxtValue->Text(), "72");
    Form.AllowChange = true;
    // The refused step left the position at 72, so the same click now gives 73.
    H.Click(UpperArrow());
    EXPECT_EQ(Form.ChangingCalls, 2);
    EXPECT_EQ(Form.TxtValue->Text(), "73");
}

TEST_F(UpDownTest, WritingPositionEqualToTheLastKnownDoesNothing)
{
    // A text the up-down did not write shows whether a write reached the control.
    Form.TxtValue->SetText("abc");
    // 72 is already the last known position from loading, so the write stops in the component. The
    // edit would read "72" again had it reached the control.
    Form.UpdValue->SetPosition(72);
    EXPECT_EQ(Form.TxtValue->Text(), "abc");

    Form.UpdValue->SetPosition(90);
    EXPECT_EQ(Form.TxtValue->Text(), "90");
    EXPECT_TRUE(Form.Clicks.empty());
}

TEST_F(UpDownTest, WritingRecordsTheValueBeforeTheControlHoldsItInRange)
{
    Form.UpdValue->SetPosition(500);
    // LastKnownPosition and ControlPosition look at each layer without changing it. Calling
    // Position here instead would record 160, and the click below would then compare equal and
    // raise nothing.
    EXPECT_EQ(Form.UpdValue->LastKnownPosition(), 500);
    EXPECT_EQ(Form.UpdValue->ControlPosition(), 160);
    EXPECT_EQ(Form.TxtValue->Text(), "160");
    EXPECT_TRUE(Form.Clicks.empty());
    // The next report (160) is compared with the recorded 500, not with the control's old
    // position: the upper arrow at Max reports a lower position than the component knew.
    H.Click(UpperArrow());
    // An assertion that ends the test, since the next line indexes the list.
    ASSERT_EQ(Form.Clicks.size(), 1u);
    EXPECT_EQ(Form.Clicks[0].Button, btPrev);
}

TEST_F(UpDownTest, ReadingTakesTheLowSixteenBitsAsSignedAndRecordsThem)
{
    // Min has to be lowered first, or -5 would be held at the loaded Min of 40.
    Form.UpdValue->SetMin(-100);
    Form.UpdValue->SetPosition(-5);
    // An edit text that is not a number makes the control flag its answer in the high bits.
    Form.TxtValue->SetText("abc");
    std::uint32_t Answer = Form.UpdValue->ControlAnswer();
    EXPECT_NE(Answer & 0xFFFF0000u, 0u);
    // The low word 0xFFFB is 65531, and 65531 - 65536 = -5 as a signed sixteen-bit number.
    // Position must drop the flag bits above it to come to the same value.
    EXPECT_EQ(Answer & 0xFFFFu, 0xFFFBu);
    EXPECT_EQ(Form.UpdValue->Position(), -5);

    // Reading records: after writing 500 (held at 160), a read takes 160, so the upper arrow
    // at Max then compares equal and raises nothing.
    Form.TxtValue->SetText("0");
    Form.UpdValue->SetPosition(500);
    EXPECT_EQ(Form.UpdValue->Position(), 160);
    EXPECT_EQ(Form.UpdValue->LastKnownPosition(), 160);
    H.Click(UpperArrow());
    EXPECT_TRUE(Form.Clicks.empty());
}

TEST_F(UpDownTest, AHeldArrowStepsByOneAtEachRepetitionAndStopsAtMax)
{
    Form.UpdValue->SetPosition(150);
    H.MouseDown(UpperArrow());
    EXPECT_EQ(Form.Clicks.size(), 1u);    // the press itself steps
    // Stopping one millisecond short and then adding one pins the first repetition to the exact
    // delay.
    H.Advance(TUpDown::RepeatDelayMs - 1);
    EXPECT_EQ(Form.Clicks.size(), 1u);
    H.Advance(1);
    EXPECT_EQ(Form.Clicks.size(), 2u);
    // Two steps are done by now, the press and the first repetition. Eight more intervals bring
    // the count to 10 and the position from 150 to 160.
    for (int Expected = 3; Expected <= 10; ++Expected)
    {
        H.Advance(TUpDown::RepeatIntervalMs);
        EXPECT_EQ(Form.Clicks.size(), static_cast<std::size_t>(Expected));
    }
    // 151 to 160, one at a time, all raising.
    std::vector<TClickRecord> Expected;
    for (int P = 151; P <= 160; ++P)
        Expected.push_back({btNext, P});
    EXPECT_EQ(Form.Clicks, Expected);

    // The arrow is still held here, but at Max the position no longer moves, so further
    // repetitions raise no click.
    H.Advance(2000);
    EXPECT_EQ(Form.Clicks.size(), 10u);
    H.MouseUp(UpperArrow());
    H.Advance(2000);
    EXPECT_EQ(Form.Clicks.size(), 10u);
    EXPECT_EQ(Form.TxtValue->Text(), "160");
}

TEST_F(UpDownTest, RepetitionPausesWhileThePointerIsOffThePressedArrow)
{
    H.MouseDown(UpperArrow());
    H.Advance(TUpDown::RepeatDelayMs);
    // From 72 the press gives 73 and the first repetition 74.
    EXPECT_EQ(Form.UpdValue->Position(), 74);
    EXPECT_EQ(Form.UpdValue->PressedButton(), btNext);

    // Sliding onto the other arrow with the button down does not press that one: the position
    // neither rises nor falls while the pointer is there.
    H.MouseMove(LowerArrow());
    EXPECT_EQ(Form.UpdValue->PressedButton(), -1);    // the pressed look follows the pointer
    H.Advance(1000);
    EXPECT_EQ(Form.UpdValue->Position(), 74);

    H.MouseMove(UpperArrow());
    // Back on the pressed arrow a single interval is enough for the next step, not the longer
    // first delay.
    H.Advance(TUpDown::RepeatIntervalMs);
    EXPECT_EQ(Form.UpdValue->Position(), 75);
    H.MouseUp(UpperArrow());
    H.Advance(1000);
    // Max is far off at 160, so it is the release that ends the repetition here, not the limit.
    EXPECT_EQ(Form.UpdValue->Position(), 75);
    EXPECT_EQ(Form.Clicks.size(), 3u);
}

TEST_F(UpDownTest, AutoRepeatedKeyDownsInTheEditStepOnceEach)
{
    Form.TxtValue->SetFocus();
    // Three repeats after the first key-down make four steps, 72 + 4 = 76, with one click each.
    // The key's release adds none.
    H.Press(vkUp, 0, 3);
    EXPECT_EQ(Form.UpdValue->Position(), 76);
    EXPECT_EQ(Form.Clicks.size(), 4u);

    Form.UpdValue->SetArrowKeys(false);
    H.Press(vkUp);
    EXPECT_EQ(Form.UpdValue->Position(), 76);

    // Only the associated edit's keys step it.
    Form.UpdValue->SetArrowKeys(true);
    // The arrow keys are switched on again beforehand, so the focus on the other edit is the only
    // reason left for the position to stay at 76.
    Form.TxtOther->SetFocus();
    H.Press(vkUp);
    EXPECT_EQ(Form.UpdValue->Position(), 76);
}

TEST_F(UpDownTest, AnArrowClickLeavesTheFocusWhereItIs)
{
    Form.TxtOther->SetFocus();
    H.Click(UpperArrow());
    // The step still happens, from 72 to 73, so a click on an arrow needs no focus on the up-down
    // or on its edit.
    EXPECT_EQ(H.Focused(), Form.TxtOther);
    EXPECT_EQ(Form.UpdValue->Position(), 73);
}

TEST_F(UpDownTest, TheHeldArrowLooksPressedAndTheUpperTrianglePointsUp)
{
    const TUpDown& U = *Form.UpdValue;
    TPoint Corner = THarness::PointOf(U, 0, 0);
    // The corner pixel belongs to the bevel of the upper arrow: light while the arrow is raised,
    // in shadow colour while it is held.
    EXPECT_EQ(H.Pixel(Corner), ColorToRGB(cl3DLight));
    H.MouseDown(UpperArrow());
    EXPECT_EQ(H.Pixel(Corner), ColorToRGB(clBtnShadow));
    H.MouseUp(UpperArrow());
    EXPECT_EQ(H.Pixel(Corner), ColorToRGB(cl3DLight));

    // Rows of black pixels in the upper arrow grow wider downward, in the lower one upward.
    // Inside the 2-pixel bevels only: the outer dark shadow is black too.
    auto InkWidths = [&](int Top, int Bottom) {
        std::vector<int> Widths;
        // With a height of 21 the halves are rows 0 to 9 and 10 to 20, of which rows 2 to 7 and 12
        // to 18 are scanned. Columns run from 2 to 9 of the 12.
        for (int Y = Top + 2; Y < Bottom - 2; ++Y)
        {
            int Count = 0;
            for (int X = 2; X < U.Width() - 2; ++X)
                Count += H.Pixel(THarness::PointOf(U, X, Y)) == ColorToRGB(clBtnText);
            // Rows without ink are left out, so the list holds just the triangle's rows from top
            // to bottom, wherever in the half it stands.
            if (Count > 0)
                Widths.push_back(Count);
        }
        return Widths;
    };
    EXPECT_EQ(InkWidths(0, U.Height() / 2), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(InkWidths(U.Height() / 2, U.Height()), (std::vector<int>{5, 3, 1}));
}
}
