// Termination signals at the moments where the program is not simply waiting in its loop: before
// its window is mapped, and while it hands the clipboard over. (A signal to the plain running
// program is covered with the other end-to-end tests.)
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramSession.h"
#include "e2e/support/Process.h"
#include "e2e/support/XServer.h"

namespace
{

enum TSignalMoment { smBeforeTheMap, smHandingOverTheClipboard };

struct TSignalCase
{
    int Number;
    TSignalMoment Moment;
};

class TerminationSignal : public testing::TestWithParam<TSignalCase>
{
};

TEST_P(TerminationSignal, EndsTheProgramWithCodeZero)
{
    const TSignalCase Case = GetParam();
    std::unique_ptr<TXServer> Server;
    std::unique_ptr<TProcess> Wm;
    std::unique_ptr<TProgramSession> Session;
    std::unique_ptr<TProcess> Started;
    TProcess* Program = nullptr;
    std::int64_t SentAt = 0;
    if (Case.Moment == smBeforeTheMap)
    {
        // The window manager sits on the map request, so the window is never shown.
        Server = std::make_unique<TXServer>();
        Wm = std::make_unique<TProcess>(std::vector<std::string>{HostileWmPath(), "--map-delay", "60000"},
                                        OnDisplay(*Server));
        ASSERT_TRUE(Wm->WaitForLine("READY", 5000)) << Wm->Stderr();
        Started = std::make_unique<TProcess>(std::vector<std::string>{ProgramPath()}, OnDisplay(*Server));
        Program = Started.get();
        ASSERT_TRUE(Wm->WaitForLine("MAPREQUEST", 10000))
            << "the program " << (Program->WaitExit(0) ? "ended with " + std::to_string(*Program->WaitExit(0)) : "runs")
            << "; its errors: " << Program->Stderr() << "; the window manager's: " << Wm->Stderr();
    }
    else
    {
        // The program owns CLIPBOARD and a clipboard manager is there that never answers: the
        // hand-over at exit has to give up by itself.
        Session = std::make_unique<TProgramSession>(wmkOpenbox);
        Session->Client().BecomeClipboardManager();
        ASSERT_EQ(Session->Copy(), "174");
        Program = &Session->Program();
    }
    SentAt = SteadyMs();
    Program->Signal(Case.Number);
    EXPECT_EQ(Program->WaitExit(5000), std::optional<int>(0)) << Program->Stderr();
    EXPECT_LT(SteadyMs() - SentAt, 3000);
    EXPECT_EQ(Program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, TerminationSignal,
                         testing::Values(TSignalCase{SIGTERM, smBeforeTheMap}, TSignalCase{SIGHUP, smBeforeTheMap},
                                         TSignalCase{SIGINT, smBeforeTheMap},
                                         TSignalCase{SIGTERM, smHandingOverTheClipboard},
                                         TSignalCase{SIGHUP, smHandingOverTheClipboard},
                                         TSignalCase{SIGINT, smHandingOverTheClipboard}),
                         [](const testing::TestParamInfo<TSignalCase>& Info) {
                             return std::string(sigabbrev_np(Info.param.Number))
                                    + (Info.param.Moment == smBeforeTheMap ? "BeforeTheMap" : "WithASilentClipboardManager");
                         });

// A signal is a normal end too (a session going down sends one): a clipboard manager that answers
// has to get the text, as it does when the window is closed.
TEST(TerminationSignalClipboard, HandsTheClipboardToTheManager)
{
    TProgramSession Session(wmkOpenbox);
    Session.Client().BecomeClipboardManager();
    ASSERT_EQ(Session.Copy(), "174");
    Session.Program().Signal(SIGTERM);
    EXPECT_EQ(Session.Client().AwaitSaveTargets(3000), std::optional<std::string>("174"));
    EXPECT_EQ(Session.Program().WaitExit(5000), std::optional<int>(0));
}

}    // namespace
