// Focus: the tab order, activation, and the focus coming back after deactivation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainFormDouble.h"
#include "platform/components/ClassRegistry.h"
#include "support/Harness.h"

namespace
{
// A windowed control that records how it got and lost the focus.
class TProbe : public TCustomControl
{
public:
    // A probe is a tab stop from the start, so only a description that says TabStop = False, as
    // PrbNoStop does, takes it out of the tab cycle.
    explicit TProbe(TComponent* Owner) : TCustomControl(Owner) { SetTabStop(true); }
    std::string ClassName() const override { return "TProbe"; }

    // Entries in the order the calls arrive. Gaining the focus from another control gives "enter
    // by ..." and then "focus"; the window losing and regaining it gives only "blur" and "focus".
    std::vector<std::string> Log;

protected:
    void DoEnter(TFocusReason Reason) override
    {
        // Reason is the index, so the strings must stand in the order of the TFocusReason
        // enumerators, counted from 0.
        static const char* Names[] = {"enter by mouse", "enter by keyboard", "enter by activation", "enter by program"};
        Log.push_back(Names[Reason]);
    }
    void DoExit() override { Log.push_back("exit"); }
    void FocusChanged(bool HasFocus) override { Log.push_back(HasFocus ? "focus" : "blur"); }
};

// Must run before LoadForm reads ProbeForm, which names TProbe as a class. Several tests call it
// in one process, so the static flag lets only the first call register.
void RegisterProbe()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    auto R = ClassRegistry().Register<TProbe>("TProbe", "TCustomControl");
    (void)R;
}

// Probes in two panels, with the tab orders written against the creation order, one probe
// disabled, one hidden and one that is no tab stop.
constexpr const char* ProbeForm = R"(object ProbeForm: TForm
  ClientWidth = 300
  ClientHeight = 200
  object PnlB: TPanel
    Left = 0
    Top = 100
    Width = 300
    Height = 100
    TabOrder = 1
    object PrbB2: TProbe
      Left = 100
      Top = 10
      Width = 50
      Height = 20
      TabOrder = 1
    end
    object PrbB1: TProbe
      Left = 10
      Top = 10
      Width = 50
      Height = 20
      TabOrder = 0
    end
    object PrbHidden: TProbe
      Left = 200
      Top = 10
      Width = 50
      Height = 20
      Visible = False
    end
  end
  object PnlA: TPanel
    Left = 0
    Top = 0
    Width = 300
    Height = 100
    TabOrder = 0
    object PrbA1: TProbe
      Left = 10
      Top = 10
      Width = 50
      Height = 20
    end
    object PrbOff: TProbe
      Left = 100
      Top = 10
      Width = 50
      Height = 20
      Enabled = False
    end
    object PrbNoStop: TProbe
      Left = 200
      Top = 10
      Width = 50
      Height = 20
      TabStop = False
    end
  end
end
)";

// Gives a name even when nothing has the focus, so a failed comparison prints readable text and a
// null pointer is not followed.
std::string FocusedName(THarness& H)
{
    TWinControl* F = H.Focused();
    return F ? F->Name() : "(none)";
}
}    // namespace

TEST(FocusTest, RealWindowTabOrderAndTabCycle)
{
    THarness H;
    auto& Form = H.CreateForm<TMainFormDouble>();
    // The numbers count separately under each parent: 0 to 2 for the panel, status bar and track
    // bar, and again from 0 for the edits and up-downs.
    EXPECT_EQ(Form.PnlControls->TabOrder(), 0);
    EXPECT_EQ(Form.StatusBar->TabOrder(), 1) << "by its place";
    EXPECT_EQ(Form.TrkIndex->TabOrder(), 2);
    EXPECT_EQ(Form.TxtHeight->TabOrder(), 0);
    EXPECT_EQ(Form.UpdHeight->TabOrder(), 1);
    EXPECT_EQ(Form.TxtWeight->TabOrder(), 2);
    EXPECT_EQ(Form.UpdWeight->TabOrder(), 3);

    H.Show();
    EXPECT_EQ(FocusedName(H), "TxtHeight") << "activation focuses the first tab stop";
    // The third Tab wraps from TrkIndex to TxtHeight. The up-downs and the status bar have tab
    // orders too, but the cycle passes over them.
    for (const char* Expected : {"TxtWeight", "TrkIndex", "TxtHeight", "TxtWeight"})
    {
        H.Press(vkTab);
        EXPECT_EQ(FocusedName(H), Expected);
    }
    // Starts on TxtWeight, where the loop above ended, so the second step wraps backwards from the
    // first stop to the last.
    for (const char* Expected : {"TxtHeight", "TrkIndex", "TxtWeight"})
    {
        H.Press(vkTab, ssShift);
        EXPECT_EQ(FocusedName(H), Expected);
    }
}

TEST(FocusTest, TabFollowsTabOrderDepthFirstAndSkipsWhatCannotTakeTheFocus)
{
    RegisterProbe();
    THarness H;
    H.LoadForm(ProbeForm);
    H.Show();
    EXPECT_EQ(FocusedName(H), "PrbA1");
    // PnlA comes first by its TabOrder of 0, though it is created second. From PrbA1, Tab passes
    // PrbOff and PrbNoStop, enters PnlB at PrbB1, and after PrbB2 passes PrbHidden and wraps.
    for (const char* Expected : {"PrbB1", "PrbB2", "PrbA1"})
    {
        H.Press(vkTab);
        EXPECT_EQ(FocusedName(H), Expected);
    }
    H.Press(vkTab, ssShift);
    EXPECT_EQ(FocusedName(H), "PrbB2") << "Shift+Tab wraps backwards";

    // Enabling one and showing another puts them into the cycle where their order says.
    H.Find<TProbe>("PrbOff").SetEnabled(true);
    H.Find<TProbe>("PrbHidden").SetVisible(true);
    // The focus was on PrbB2; moving it to PrbA1 makes the loop start at the head of the order.
    H.Find<TProbe>("PrbA1").SetFocus();
    // PrbHidden has no TabOrder of its own and comes after its two ordered siblings. PrbNoStop is
    // still passed over.
    for (const char* Expected : {"PrbOff", "PrbB1", "PrbB2", "PrbHidden", "PrbA1"})
    {
        H.Press(vkTab);
        EXPECT_EQ(FocusedName(H), Expected);
    }
}

TEST(FocusTest, ActivationClickAndReactivationReportTheirReasons)
{
    RegisterProbe();
    THarness H;
    H.LoadForm(ProbeForm);
    auto& A1 = H.Find<TProbe>("PrbA1");
    auto& B1 = H.Find<TProbe>("PrbB1");
    H.Show();
    // The whole log is compared, so a second entry or a stray blur while the window is shown would
    // fail here.
    EXPECT_EQ(A1.Log, (std::vector<std::string>{"enter by activation", "focus"}));

    H.Click(THarness::CenterOf(B1));
    EXPECT_EQ(FocusedName(H), "PrbB1");
    EXPECT_EQ(B1.Log, (std::vector<std::string>{"enter by mouse", "focus"}));
    EXPECT_EQ(A1.Log.back(), "exit");

    // Away and back: the same control gets the focus again, without a new entry.
    B1.Log.clear();
    H.FocusOut();
    EXPECT_EQ(FocusedName(H), "(none)");
    EXPECT_FALSE(B1.Focused());
    H.FocusIn();
    EXPECT_EQ(FocusedName(H), "PrbB1");
    H.Minimize();
    H.Restore();
    EXPECT_EQ(FocusedName(H), "PrbB1");
    // The first blur and focus come from FocusOut and FocusIn, the second pair from Minimize and
    // Restore. An "exit" or "enter" among them would mean the form had treated the window's
    // deactivation as a move to another control.
    EXPECT_EQ(B1.Log, (std::vector<std::string>{"blur", "focus", "blur", "focus"}));

    // Tab goes on from the control that got the focus back, and only now does PrbB1 log its exit.
    H.Press(vkTab);
    EXPECT_EQ(B1.Log.back(), "exit");
    EXPECT_EQ(H.Find<TProbe>("PrbB2").Log, (std::vector<std::string>{"enter by keyboard", "focus"}));
}

TEST(FocusTest, ClickOnAControlThatIsNoTabStopLeavesTheFocus)
{
    RegisterProbe();
    THarness H;
    H.LoadForm(ProbeForm);
    H.Show();
    H.Click(THarness::CenterOf(H.Find<TProbe>("PrbNoStop")));
    H.Click(THarness::CenterOf(H.Find<TProbe>("PrbOff")));
    // Inside PnlB, which starts at y = 100, this is y = 90, well below the probes, which end at
    // 30.
    H.Click({290, 190});    // the panel's face
    EXPECT_EQ(FocusedName(H), "PrbA1");
}

TEST(FocusTest, RealWindowFocusComesBackAfterMinimiseAndRestore)
{
    THarness H;
    auto& Form = H.CreateForm<TMainFormDouble>();
    H.Show();
    // Two Tabs lead from TxtHeight over TxtWeight to TrkIndex. The last stop is used because a
    // restore that merely focused the first one would then be noticed.
    H.Press(vkTab);
    H.Press(vkTab);
    ASSERT_EQ(FocusedName(H), "TrkIndex");
    H.Minimize();
    EXPECT_FALSE(Form.TrkIndex->Focused());
    H.Restore();
    EXPECT_EQ(FocusedName(H), "TrkIndex");
}
