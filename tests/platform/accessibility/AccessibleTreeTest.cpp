// The accessible tree of the real window as the controls describe it, and what they report to
// the notifier when the user, the program or an assistive technology changes them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/MainWindowFixture.h"

namespace
{

// One report as the recorder received it. Source serves as an identity to compare, so an entry
// stays usable after its object is gone.
struct TRecordedEvent
{
    const TAccessible* Source;
    TAccEvent Event;
    std::string Text;    // the announcement's
};

// Stands where the bus back end stands, for the length of a test.
class TRecorder : public TAccNotifier
{
public:
    // The notifier is one global pointer: what the controls did before this line is not recorded,
    // and the destructor sets the pointer to null instead of restoring an earlier notifier.
    // Recorders therefore must not overlap.
    TRecorder() { GAccNotifier = this; }
    ~TRecorder() override { GAccNotifier = nullptr; }
    void AccEvent(TAccessible& Source, TAccEvent Event) override { Events.push_back({&Source, Event, {}}); }
    // An announcement is filed under aeNameChanged, and the prefix keeps its Text from being empty
    // even when the announced text is. That is how the two readers below tell it from a real name
    // change.
    void AccAnnounce(TAccessible& Source, const std::string& Text) override { Events.push_back({&Source, aeNameChanged, "announce:" + Text}); }

    // Counts plain events only; without the test for an empty Text, announcements would be added
    // to the name changes of the same source.
    int Count(const TAccessible* Source, TAccEvent Event) const
    {
        int N = 0;
        for (const auto& E : Events)
            N += E.Source == Source && E.Event == Event && E.Text.empty();
        return N;
    }
    std::vector<std::string> Announcements() const
    {
        std::vector<std::string> Texts;
        // The 9 characters cut off are the "announce:" prefix that AccAnnounce() put in front.
        for (const auto& E : Events)
            if (!E.Text.empty())
                Texts.push_back(E.Text.substr(9));
        return Texts;
    }
    std::vector<TRecordedEvent> Events;
};

// Googletest builds a new fixture for each test, so every test here starts from a fresh window
// with 174 cm, 72 kg and the slider at 20, whatever another test changed.
class AccessibleTree : public ::testing::Test
{
protected:
    TMainWindow W;
    // F refers into W, so W has to be declared, and thereby constructed, before it.
    TMainForm& F = W.Form;
    TAccessible& Root() { return W.H.App(); }

    // Lists the direct children in index order without descending, so one comparison checks
    // number, order, roles and names of a whole level.
    std::vector<std::pair<TAccRole, std::string>> Children(const TAccessible& Parent)
    {
        std::vector<std::pair<TAccRole, std::string>> Result;
        for (int I = 0; I < Parent.AccChildCount(); ++I)
            Result.emplace_back(Parent.AccChild(I)->AccRole(), Parent.AccChild(I)->AccName());
        return Result;
    }
    // A refused value is recorded as a failure but does not stop the test; the caller then
    // compares a TAccValue that was not filled in.
    static TAccValue ValueOf(const TAccessible& Object)
    {
        TAccValue Value;
        EXPECT_TRUE(Object.AccGetValue(Value));
        return Value;
    }
};

}    // namespace

TEST_F(AccessibleTree, HasTheShapeOfTheWindow)
{
    EXPECT_EQ(Root().AccRole(), arApplication);
    EXPECT_EQ(Root().AccName(), "Tuvelka");
    // These two are assertions that end the test, since the child is fetched by index and the
    // checks below rely on it being the form.
    ASSERT_EQ(Root().AccChildCount(), 1);
    ASSERT_EQ(Root().AccChild(0), static_cast<TAccessible*>(&F));
    EXPECT_EQ(F.AccParent(), &Root());
    EXPECT_EQ(F.AccRole(), arFrame);
    EXPECT_EQ(F.AccName(), "Painoindeksi");
    EXPECT_NE(F.AccStates() & asActive, 0u);

    // \xE4 is a Windows-1252 byte, the encoding the controls keep their text in. The colon after
    // it is no hex digit, so the escape ends where it should.
    const std::string Target = "Aseta tavoiteltu painoindeksi ja lue ihannepaino ylt\xE4:";
    using P = std::pair<TAccRole, std::string>;
    // The target text appears twice because the slider takes its name from the label that points
    // at it.
    EXPECT_EQ(Children(F), (std::vector<P>{{arLabel, Target}, {arLabel, "20"}, {arLabel, "25"}, {arPanel, ""},
                                           {arStatusBar, "Normaali paino"}, {arSlider, Target}}));
    // The up-downs are part of their edits' spin buttons, not objects of their own.
    EXPECT_EQ(Children(*F.PnlControls), (std::vector<P>{{arLabel, "Pituus (cm)"}, {arLabel, "Paino (kg)"}, {arLabel, "24"},
                                                        {arSpinButton, "Pituus (cm)"}, {arSpinButton, "Paino (kg)"}}));
    // Walks down to each child and back up: the parent a child names and the index it finds for
    // itself must agree with the parent's own list.
    for (int I = 0; I < F.PnlControls->AccChildCount(); ++I)
    {
        EXPECT_EQ(F.PnlControls->AccChild(I)->AccParent(), F.PnlControls);
        EXPECT_EQ(AccIndexInParent(*F.PnlControls->AccChild(I)), I);
    }
    // The gauge's name is the bare number, here 24 from 72 / 1.74² = 23.8, so its description has
    // to say what the number means.
    EXPECT_EQ(F.PbxResult->AccDescription(), "painoindeksi");
}

TEST_F(AccessibleTree, LabelsNameTheControlsTheyPointAt)
{
    const std::pair<TLabel*, TWinControl*> Pairs[] = {{F.LblHeight, F.TxtHeight}, {F.LblWeight, F.TxtWeight}, {F.LblIndex, F.TrkIndex}};
    // The relation is checked from both ends, since a screen reader may start at either one, and
    // the control's name must be the label's caption.
    for (const auto& [Label, Control] : Pairs)
    {
        EXPECT_EQ(Label->AccRelation(arLabelFor), static_cast<TAccessible*>(Control));
        EXPECT_EQ(Control->AccRelation(arLabelledBy), static_cast<TAccessible*>(Label));
        EXPECT_EQ(Control->AccName(), Label->Caption());
    }
    // A label that names nothing relates to nothing, and is named by nothing.
    EXPECT_EQ(F.LblBottomIndex->AccRelation(arLabelFor), nullptr);
    EXPECT_EQ(F.LblBottomIndex->AccRelation(arLabelledBy), nullptr);
    EXPECT_EQ(F.StatusBar->AccRelation(arLabelledBy), nullptr);
}

TEST_F(AccessibleTree, ValuesTextsStatesAndActions)
{
    const TAccValue Height = ValueOf(*F.TxtHeight);
    EXPECT_EQ((std::vector<double>{Height.Minimum, Height.Maximum, Height.Step, Height.Current}), (std::vector<double>{150, 210, 1, 174}));
    // The edits hold text, but their range, step and position are those of the up-down that
    // belongs to them, 40 to 160 for the weight.
    const TAccValue Weight = ValueOf(*F.TxtWeight);
    EXPECT_EQ((std::vector<double>{Weight.Minimum, Weight.Maximum, Weight.Current}), (std::vector<double>{40, 160, 72}));
    const TAccValue Slider = ValueOf(*F.TrkIndex);
    EXPECT_EQ((std::vector<double>{Slider.Minimum, Slider.Maximum, Slider.Step, Slider.Current}), (std::vector<double>{20, 25, 1, 20}));
    // Objects without a number refuse the query, so the back end can tell "no value" from a value
    // of zero.
    TAccValue None;
    EXPECT_FALSE(F.StatusBar->AccGetValue(None));
    EXPECT_FALSE(F.LblHeight->AccGetValue(None));

    std::string Text;
    ASSERT_TRUE(F.TxtWeight->AccGetText(Text));
    EXPECT_EQ(Text, "72");
    ASSERT_TRUE(F.StatusBar->AccGetText(Text));
    EXPECT_EQ(Text, "Normaali paino");
    // The slider is the opposite case to the status bar: it has a value but no text.
    EXPECT_FALSE(F.TrkIndex->AccGetText(Text));

    // Masking first limits the check to the states named here; others may be set without failing
    // the test.
    EXPECT_EQ(F.TxtHeight->AccStates() & (asFocusable | asFocused | asReadOnly | asSingleLine | asShowing),
              asFocusable | asFocused | asReadOnly | asSingleLine | asShowing);
    EXPECT_EQ(F.TxtWeight->AccStates() & asFocused, 0u);
    EXPECT_EQ(F.TrkIndex->AccStates() & (asFocusable | asHorizontal), asFocusable | asHorizontal);
    EXPECT_EQ(F.PnlControls->AccStates() & asFocusable, 0u);
    // The mask includes asFocusable but the expected value does not, so this also checks that a
    // label cannot take the focus.
    EXPECT_EQ(F.LblHeight->AccStates() & (asFocusable | asEnabled | asVisible), asEnabled | asVisible);

    ASSERT_EQ(F.TxtHeight->AccActionCount(), 2);
    EXPECT_EQ(F.TxtHeight->AccActionName(0), "increment");
    EXPECT_EQ(F.TxtHeight->AccActionName(1), "decrement");
    EXPECT_EQ(F.TrkIndex->AccActionCount(), 0);
    // Valid action indexes run from 0 to the count less one: 2 is the first beyond the end, and -1
    // must not slip through a check of the upper end alone.
    EXPECT_FALSE(F.TxtHeight->AccDoAction(2));
    EXPECT_FALSE(F.TxtHeight->AccDoAction(-1));
}

TEST_F(AccessibleTree, AnActionIsOneArrowClick)
{
    TRecorder Recorder;
    ASSERT_TRUE(F.TxtHeight->AccDoAction(0));
    EXPECT_EQ(W.Height(), 175);
    EXPECT_EQ(F.TxtHeight->Text(), "175");
    // The click's handler repainted the gauge at once, and the gauge's name followed.
    EXPECT_EQ(F.PbxResult->AccName(), std::to_string(CalcIndex(175, 72)));
    EXPECT_EQ(Recorder.Count(F.TxtHeight, aeValueChanged), 1);
    EXPECT_EQ(Recorder.Count(F.TxtHeight, aeTextChanged), 1);

    // At the end of the range the arrow changes nothing and nothing is reported.
    F.UpdHeight->SetPosition(210);
    // Moving the up-down from code may itself be reported, so the list is emptied to leave only
    // what the action causes.
    Recorder.Events.clear();
    // The result tells that the action was carried out, not that something moved: at 210 it is
    // still true.
    ASSERT_TRUE(F.TxtHeight->AccDoAction(0));
    EXPECT_EQ(W.Height(), 210);
    EXPECT_EQ(Recorder.Count(F.TxtHeight, aeValueChanged), 0);
    ASSERT_TRUE(F.TxtHeight->AccDoAction(1));
    EXPECT_EQ(W.Height(), 209);
}

TEST_F(AccessibleTree, SettingASpinButtonStepsItClickByClick)
{
    // The cases run on one window, each starting where the one before ended. From 72 the first
    // takes 18 clicks to 90, the second 70 clicks to the limit of 160, the third 120 clicks down
    // to 40. Fractions go to the nearest whole number, and the last case is already in place and
    // takes none.
    const struct
    {
        double Wanted;
        int Result;
    } Cases[] = {{90, 90}, {1000, 160}, {-5, 40}, {72.4, 72}, {72.6, 73}, {73, 73}};
    for (const auto& C : Cases)
    {
        TRecorder Recorder;
        const int Before = W.Weight();
        ASSERT_TRUE(F.TxtWeight->AccSetValue(C.Wanted)) << C.Wanted;
        EXPECT_EQ(W.Weight(), C.Result) << C.Wanted;
        EXPECT_EQ(F.TxtWeight->Text(), std::to_string(C.Result));
        // One click per step, each with its own repaint: one value change per position passed.
        EXPECT_EQ(Recorder.Count(F.TxtWeight, aeValueChanged), std::abs(C.Result - Before)) << C.Wanted;
        EXPECT_EQ(F.PbxResult->AccName(), std::to_string(CalcIndex(174, static_cast<std::int16_t>(C.Result))));
    }
    // NaN has no nearest position and cannot be held to the range, so it is refused and the weight
    // stays at 73 from the last case.
    EXPECT_FALSE(F.TxtWeight->AccSetValue(std::nan("")));
    EXPECT_EQ(W.Weight(), 73);
}

TEST_F(AccessibleTree, SettingTheSliderMovesItAsItsKeysDo)
{
    TRecorder Recorder;
    // Starts in another class than the one the slider will lead to: 90 kg at 174 cm is 29.7, shown
    // as 30. The explicit Refresh() paints the gauge, and the status text is read only after that.
    F.UpdWeight->SetPosition(90);
    F.PbxResult->Refresh();
    EXPECT_EQ(F.StatusBar->SimpleText(), "Huomattava ylipaino!");
    Recorder.Events.clear();

    ASSERT_TRUE(F.TrkIndex->AccSetValue(22));
    EXPECT_EQ(F.TrkIndex->Position(), 22);
    EXPECT_EQ(W.Weight(), CalcIdealWeight(174, 22));
    EXPECT_EQ(F.PbxResult->AccName(), "22");
    EXPECT_EQ(F.StatusBar->SimpleText(), "Normaali paino");
    // Two line steps, each a position of its own.
    EXPECT_EQ(Recorder.Count(F.TrkIndex, aeValueChanged), 2);
    // A lower bound is enough here, because the number of repaints on the way is not what this
    // test fixes.
    EXPECT_GE(Recorder.Count(F.StatusBar, aeNameChanged), 1);
    EXPECT_GE(Recorder.Count(F.PbxResult, aeNameChanged), 1);
    // The slider rewrote the weight: the new class is announced.
    ASSERT_FALSE(Recorder.Announcements().empty());
    EXPECT_EQ(Recorder.Announcements().back(), "Normaali paino");

    // Beyond the range: held at the end; at the same place: the end of the action still runs
    // the handler (the weight set again), but nothing moves.
    ASSERT_TRUE(F.TrkIndex->AccSetValue(99));
    EXPECT_EQ(F.TrkIndex->Position(), 25);
    // Puts the weight out of step with the slider. If it comes back to the ideal weight although
    // the slider did not move, the handler must have run.
    F.UpdWeight->SetPosition(90);
    Recorder.Events.clear();
    ASSERT_TRUE(F.TrkIndex->AccSetValue(25));
    EXPECT_EQ(W.Weight(), CalcIdealWeight(174, 25));
    EXPECT_EQ(Recorder.Count(F.TrkIndex, aeValueChanged), 0);
    EXPECT_FALSE(F.TrkIndex->AccSetValue(std::nan("")));
}

TEST_F(AccessibleTree, FocusAndActivationAreReported)
{
    TRecorder Recorder;
    // The focus starts on the height edit, so one Tab takes it to the weight edit and yields one
    // event for each of the two.
    W.H.Press(vkTab);
    ASSERT_EQ(W.H.Focused(), F.TxtWeight);
    EXPECT_EQ(Recorder.Count(F.TxtHeight, aeUnfocused), 1);
    EXPECT_EQ(Recorder.Count(F.TxtWeight, aeFocused), 1);

    // grabFocus is a click: the edit is entered without its text being selected (Tab would
    // select it all).
    F.TxtHeight->SetSelection(1, 0);
    ASSERT_TRUE(F.TxtHeight->AccGrabFocus());
    EXPECT_EQ(W.H.Focused(), F.TxtHeight);
    EXPECT_EQ(F.TxtHeight->SelLength(), 0);
    EXPECT_EQ(Recorder.Count(F.TxtHeight, aeFocused), 1);
    ASSERT_TRUE(F.TrkIndex->AccGrabFocus());
    EXPECT_NE(F.TrkIndex->AccStates() & asFocused, 0u);
    EXPECT_FALSE(F.PnlControls->AccGrabFocus());
    EXPECT_FALSE(F.StatusBar->AccGrabFocus());
    EXPECT_FALSE(F.LblHeight->AccGrabFocus());

    Recorder.Events.clear();
    // Deactivating the form takes the focus state from the slider, but the form remembers the
    // control: Activate() gives the focus back to the same one.
    F.Deactivate();
    EXPECT_EQ(Recorder.Count(F.TrkIndex, aeUnfocused), 1);
    EXPECT_EQ(Recorder.Count(&F, aeDeactivated), 1);
    EXPECT_EQ(F.AccStates() & asActive, 0u);
    F.Activate();
    EXPECT_EQ(Recorder.Count(&F, aeActivated), 1);
    EXPECT_EQ(Recorder.Count(F.TrkIndex, aeFocused), 1);
}

TEST_F(AccessibleTree, NamesAndStatesReportTheirChanges)
{
    TRecorder Recorder;
    F.SetCaption("Painoindeksi");    // the same caption: nothing
    F.StatusBar->SetSimpleText("Normaali paino");
    // Looks at the whole list, so an event of another kind or from another control would fail here
    // as well.
    EXPECT_TRUE(Recorder.Events.empty());

    F.SetCaption("Toinen");
    F.LblHeight->SetCaption("Pituus");
    F.StatusBar->SetSimpleText("Alipaino!");
    F.TxtWeight->SetEnabled(false);
    EXPECT_EQ(Recorder.Count(&F, aeNameChanged), 1);
    EXPECT_EQ(Recorder.Count(F.LblHeight, aeNameChanged), 1);
    // The edit was not touched: its name is read through the label, so a new caption is enough to
    // rename it.
    EXPECT_EQ(F.TxtHeight->AccName(), "Pituus");
    EXPECT_EQ(Recorder.Count(F.StatusBar, aeNameChanged), 1);
    EXPECT_EQ(Recorder.Count(F.StatusBar, aeTextChanged), 1);
    EXPECT_EQ(Recorder.Count(F.TxtWeight, aeStateChanged), 1);
    // Disabling removes both states, as a disabled control cannot take the focus either.
    EXPECT_EQ(F.TxtWeight->AccStates() & (asEnabled | asFocusable), 0u);
    // A disabled up-down takes no action and no value from assistive technology either.
    F.UpdWeight->SetEnabled(false);
    EXPECT_FALSE(F.TxtWeight->AccDoAction(0));
    EXPECT_FALSE(F.TxtWeight->AccSetValue(100));
    EXPECT_EQ(W.Weight(), 72);
}

TEST(AccessibleNotifier, ControlsGoingAwayAreReported)
{
    THarness H;
    TForm& Form = H.LoadForm("object F: TForm\n  object L: TLabel\n    Caption = 'x'\n  end\nend\n");
    TLabel& Label = H.Find<TLabel>("L");
    // The recorder comes after the form is loaded, so that the single event expected below is the
    // one from the deletion.
    TRecorder Recorder;
    // The address is kept as a TAccessible pointer before the deletion and afterwards only
    // compared, never followed.
    const TAccessible* Gone = &Label;
    delete &Label;    // a form frees its controls the same way
    ASSERT_EQ(Recorder.Events.size(), 1u);
    EXPECT_EQ(Recorder.Events[0].Source, Gone);
    EXPECT_EQ(Recorder.Events[0].Event, aeDestroyed);
    EXPECT_EQ(Form.AccChildCount(), 0);
}
