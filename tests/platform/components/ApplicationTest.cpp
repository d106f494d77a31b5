// The application object: creating forms, the window it shows, the loop, escaped errors and
// timers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "MainFormDouble.h"
#include "platform/components/Application.h"
#include "platform/components/Timer.h"
#include "support/Harness.h"

namespace
{
// The constructor of TRecordingForm fills this with two addresses, so a test can check after the
// call what was true during construction.
struct TSeenAtConstruction
{
    const void* Reference = nullptr;
    const void* Self = nullptr;
};
TSeenAtConstruction Seen;
class TRecordingForm;
// At namespace scope because the form's constructor receives only its owner and could not
// otherwise see the variable CreateForm is to fill.
TRecordingForm* RecordingForm = nullptr;

class TRecordingForm : public TForm
{
public:
    // Copies the reference as it stands at this moment. Were it assigned only after the
    // constructor returned, Reference would hold the earlier value and differ from Self.
    explicit TRecordingForm(TComponent* Owner) : TForm(Owner) { Seen = {RecordingForm, this}; }
};

class TFailingForm : public TForm
{
public:
    explicit TFailingForm(TComponent* Owner) : TForm(Owner)
    {
        // The misspelt Captoin is what makes the read throw, and the exception leaves through this
        // constructor. With the name spelt correctly the test of a failed build would have no
        // failure to observe.
        ReadForm(*this, "object F: TForm\n  Captoin = 'x'\nend\n", "Bad.dfm", TPublishedInfo{});
    }
};

// Holds no controls, so keys reach the form's own OnKeyDown and no control's timer mixes with
// those the tests start.
constexpr const char* KeyForm = R"(object KeyForm: TForm
  ClientWidth = 100
  ClientHeight = 50
end
)";
}    // namespace

TEST(ApplicationTest, CreateFormSetsTheReferenceBeforeConstructionAndMakesTheFirstTheMainForm)
{
    THarness H;
    H.App().CreateForm(RecordingForm);
    // Has to come before the second CreateForm, whose construction overwrites Seen.
    EXPECT_EQ(Seen.Reference, Seen.Self);
    EXPECT_EQ(static_cast<TForm*>(RecordingForm), H.App().MainForm());
    EXPECT_EQ(RecordingForm->Owner(), &H.App());
    EXPECT_FALSE(H.Display().WindowCreated()) << "hidden until the loop shows it";

    TRecordingForm* Second = nullptr;
    H.App().CreateForm(Second);
    EXPECT_EQ(H.App().MainForm(), static_cast<TForm*>(RecordingForm));
}

TEST(ApplicationTest, AFormThatFailsToBuildIsFreedAndItsReferenceCleared)
{
    THarness H;
    TFailingForm* Form = nullptr;
    EXPECT_THROW(H.App().CreateForm(Form), EFormError);
    EXPECT_EQ(Form, nullptr);
    EXPECT_EQ(H.App().MainForm(), nullptr);
    // The application owns the forms it creates, so a count of zero shows that the half-built form
    // has also left its owner's list.
    EXPECT_EQ(H.App().ComponentCount(), 0);
}

TEST(ApplicationTest, TheMainWindowGetsTheFormsProperties)
{
    THarness H;
    H.CreateForm<TMainFormDouble>();
    H.Show();
    const TWindowParams& P = H.Display().WindowParams();
    EXPECT_EQ(P.Caption, "Painoindeksi");
    EXPECT_EQ(P.IconName, "Tuvelka");
    EXPECT_EQ(P.ClientWidth, 290);
    EXPECT_EQ(P.ClientHeight, 229);
    EXPECT_FALSE(P.Resizable);
    EXPECT_FALSE(P.Maximizable);
    EXPECT_TRUE(P.Minimizable);
    EXPECT_TRUE(P.StayOnTop);
    EXPECT_TRUE(P.CenterOnScreen);
    EXPECT_TRUE(H.Display().WindowVisible());
}

TEST(ApplicationTest, AnErrorEscapingAHandlerIsShownAndTheLoopGoesOn)
{
    THarness H;
    TForm& Form = H.LoadForm(KeyForm);
    int Calls = 0;
    Form.OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState) {
        // Counted before the throws, so calls that end in an error count too. 'A' throws nothing;
        // its call shows that a key still arrives after two errors.
        ++Calls;
        if (Key == 'X')
            throw std::runtime_error("Invalid floating point operation");
        if (Key == 'Y')
            throw std::runtime_error("Ends with a stop.");
    };
    // Run as the entry does: the queued events, then the close that ends the loop.
    auto Queue = [&](TEventKind Kind, std::uint16_t Key = 0) {
        TInputEvent E;
        E.Kind = Kind;
        E.Key = Key;
        H.Display().Post(E);
    };
    Queue(ekKeyDown, 'X');
    Queue(ekKeyDown, 'Y');
    Queue(ekKeyDown, 'A');
    Queue(ekClose);
    H.App().Run();

    EXPECT_EQ(Calls, 3) << "the loop went on after each error";
    ASSERT_EQ(H.Display().MessageBoxes().size(), 2u);
    EXPECT_EQ(H.Display().MessageBoxes()[0].Caption, "Tuvelka");
    // A stop is appended to the exception's text whatever it ends with, which is why the second
    // message ends with two.
    EXPECT_EQ(H.Display().MessageBoxes()[0].Text, "Invalid floating point operation.");
    EXPECT_EQ(H.Display().MessageBoxes()[0].Kind, mbkError);
    EXPECT_EQ(H.Display().MessageBoxes()[1].Text, "Ends with a stop..");
    EXPECT_TRUE(H.App().Terminated());
}

TEST(ApplicationTest, TheLoopEndsWhenTheSessionEnds)
{
    THarness H;
    H.LoadForm(KeyForm);
    TInputEvent Quit;
    Quit.Kind = ekQuit;
    H.Display().Post(Quit);
    H.App().Run();
    EXPECT_TRUE(H.App().Terminated());
}

TEST(ApplicationTest, TimersFireInDeadlineOrderAndStopWhenKilled)
{
    THarness H;
    H.LoadForm(KeyForm);
    std::vector<std::pair<std::int64_t, char>> Fired;
    TTimer Fast;
    TTimer Slow;
    int SlowFires = 0;
    // Slow is started before Fast although it is declared after it, so it goes first at 150, where
    // both are due (3 x 50 and 5 x 30). It stops itself inside its own handler at the third
    // firing, so nothing from it follows at 200.
    Slow.Start(50, [&] { Fired.emplace_back(H.Display().NowMs(), 'S'); if (++SlowFires == 3) Slow.Stop(); });
    Fast.Start(30, [&] { Fired.emplace_back(H.Display().NowMs(), 'F'); });
    H.Advance(200);
    const std::vector<std::pair<std::int64_t, char>> Expected{
        {30, 'F'}, {50, 'S'}, {60, 'F'}, {90, 'F'}, {100, 'S'}, {120, 'F'}, {150, 'S'}, {150, 'F'}, {180, 'F'}};
    EXPECT_EQ(Fired, Expected) << "ties go to the older timer";
    EXPECT_FALSE(Slow.Active());
    EXPECT_TRUE(Fast.Active());
    // Fast last fired at 180, so its next deadline is 180 + 30 = 210, beyond the 200 the clock has
    // reached.
    EXPECT_EQ(H.App().NextTimerDeadline(), 210);
    Fast.Stop();
    EXPECT_EQ(H.App().NextTimerDeadline(), -1) << "an idle program has nothing to wake for";
}

TEST(ApplicationTest, AnErrorEscapingATimerIsShownAndTheTimerKeepsRunning)
{
    THarness H;
    H.LoadForm(KeyForm);
    int Fires = 0;
    // Still running when the test ends; being declared after H, it is destroyed before the
    // harness.
    TTimer Timer;
    Timer.Start(10, [&] {
        ++Fires;
        throw std::runtime_error("Tick failed");
    });
    // 25 ms covers the deadlines at 10 and 20 but not the one at 30, hence two firings and one box
    // for each.
    H.Advance(25);
    EXPECT_EQ(Fires, 2);
    ASSERT_EQ(H.Display().MessageBoxes().size(), 2u);
    EXPECT_EQ(H.Display().MessageBoxes()[0].Text, "Tick failed.");
}
