// Another client destroying our window (xdotool windowclose, as some task managers and window
// managers do to windows they think stuck) ends the session as closing it does: exit code 0 at
// once, nothing on standard error, the clipboard handed to the clipboard manager first. A message
// box's window destroyed the same way counts as dismissed.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramSession.h"

namespace
{

enum TMoment
{
    dmIdle,
    dmArrowHeld,            // the up-down repeating under a held button
    dmOwningClipboard,      // with a clipboard manager to hand the text to
    dmErrorBoxOpen,         // the box's window is destroyed, then the main window
    dmStartUpErrorBoxOpen,  // a box with no main window, as a start-up error shows it
};

struct TCase
{
    const char* Name;
    TMoment Moment;
    bool UnderOpenbox;
};

std::ostream& operator<<(std::ostream& Out, const TCase& Case)
{
    return Out << Case.Name;
}

class DestroyedWindowTest : public ::testing::TestWithParam<TCase>
{
protected:
    void TearDown() override
    {
        Program.reset();
        Client.reset();
        Wm.reset();
        Server.reset();
        ReapOrphans();
    }

    // Starts the real program, or for a box the display's probe program (the real one shows an
    // error box only for a fault), and waits for its window to be up with the focus.
    void Start(const TCase& Case)
    {
        Server = std::make_unique<TXServer>();
        if (Case.UnderOpenbox)
            Wm = std::make_unique<TWindowManager>(*Server, wmkOpenbox);
        Client = std::make_unique<TXClient>(Server->DisplayName());
        std::vector<std::string> Argv{ProgramPath()};
        if (Case.Moment == dmErrorBoxOpen)
            Argv = {TUVELKA_X11_PROBE};
        else if (Case.Moment == dmStartUpErrorBoxOpen)
            Argv = {TUVELKA_X11_PROBE, "--box-only"};
        Program = std::make_unique<TProcess>(Argv, std::vector<TEnvChange>{Server->DisplayEnv()});
        Window = Client->FindWindow(Case.Moment == dmStartUpErrorBoxOpen ? "Application Error" : "Painoindeksi", 10000,
                                    Program->Pid());
        ASSERT_NE(Window, 0u) << Program->Stderr();
        ASSERT_TRUE(Client->WaitViewable(Window, 10000));
        ASSERT_TRUE(WaitUntil([&] { return Client->FocusWindow() == Window; }, 10000)) << "never focused";
    }

    TCommandResult Run(const std::vector<std::string>& Argv) { return RunOn(*Server, Argv); }

    void Destroy(unsigned long Target)
    {
        const TCommandResult Closed = Run({"xdotool", "windowclose", std::to_string(Target)});
        ASSERT_EQ(Closed.ExitCode, 0) << Closed.Err;
    }

    void Keys(const std::string& Keys)
    {
        const TCommandResult Sent = Run({"xdotool", "key", "--delay", "5", Keys});
        ASSERT_EQ(Sent.ExitCode, 0) << Sent.Err;
    }

    std::unique_ptr<TXServer> Server;
    std::unique_ptr<TWindowManager> Wm;
    std::unique_ptr<TXClient> Client;
    std::unique_ptr<TProcess> Program;
    unsigned long Window = 0;
};

TEST_P(DestroyedWindowTest, EndsTheSessionAsACloseDoes)
{
    const TCase& Case = GetParam();
    Start(Case);
    if (HasFatalFailure())
        return;
    switch (Case.Moment)
    {
    case dmIdle:
        Destroy(Window);
        break;
    case dmArrowHeld:
    {
        const TCommandResult Held = Run({"xdotool", "mousemove", "--window", std::to_string(Window),
                                         std::to_string(WeightUpArrow.X), std::to_string(WeightUpArrow.Y), "mousedown", "1"});
        ASSERT_EQ(Held.ExitCode, 0) << Held.Err;
        SleepMs(700);    // past the first delay: the steps repeat
        Destroy(Window);
        break;
    }
    case dmOwningClipboard:
        Client->BecomeClipboardManager();
        Client->ClaimSelection("CLIPBOARD");
        Keys("ctrl+c");
        ASSERT_TRUE(WaitUntil([&] { return !Client->OwnsSelection("CLIPBOARD"); }, 5000)) << "no copy";
        Destroy(Window);
        EXPECT_EQ(Client->AwaitSaveTargets(3000), std::optional<std::string>("174"));
        break;
    case dmErrorBoxOpen:
    {
        Keys("m");
        const unsigned long Box = Client->FindWindow("Tuvelka", 10000, Program->Pid());
        ASSERT_NE(Box, 0u);
        ASSERT_TRUE(Client->WaitViewable(Box, 10000));
        Destroy(Box);
        EXPECT_TRUE(Program->WaitForLine("box closed", 3000)) << "the box did not return";
        Destroy(Window);
        break;
    }
    case dmStartUpErrorBoxOpen:
        Destroy(Window);
        EXPECT_TRUE(Program->WaitForLine("box closed", 3000)) << "the box did not return";
        break;
    }
    EXPECT_EQ(Program->WaitExit(3000), std::optional<int>(0));
    EXPECT_EQ(Program->Stderr(), "");
    if (Case.Moment == dmArrowHeld)
        Run({"xdotool", "mouseup", "1"});
}

const TCase Cases[] = {
    {"idle_openbox", dmIdle, true},
    {"idle_no_wm", dmIdle, false},
    {"arrow_held_openbox", dmArrowHeld, true},
    {"arrow_held_no_wm", dmArrowHeld, false},
    {"owning_clipboard_openbox", dmOwningClipboard, true},
    {"owning_clipboard_no_wm", dmOwningClipboard, false},
    {"error_box_open_openbox", dmErrorBoxOpen, true},
    {"error_box_open_no_wm", dmErrorBoxOpen, false},
    {"start_up_error_box_openbox", dmStartUpErrorBoxOpen, true},
    {"start_up_error_box_no_wm", dmStartUpErrorBoxOpen, false},
};

INSTANTIATE_TEST_SUITE_P(Faults, DestroyedWindowTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

}    // namespace
