// The real program when its window manager misbehaves: it dies and another takes over, or it
// lies, ignores every hint and request, maps late and resizes at will.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramSession.h"
#include "e2e/support/Process.h"
#include "e2e/support/ProcessInfo.h"
#include "e2e/support/XClient.h"
#include "e2e/support/XServer.h"

namespace
{

// A real click (XTEST through xdotool) at client coordinates of Window.
void ClickAt(const TXServer& Server, unsigned long Window, TPoint At, int Count = 1)
{
    const TCommandResult R =
        RunOn(Server, {"xdotool", "mousemove", "--window", std::to_string(Window), std::to_string(At.X),
                       std::to_string(At.Y), "click", "--repeat", std::to_string(Count), "--delay", "40", "1"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
}

// XTEST keys to whoever has the focus, then what the program put on CLIPBOARD; taking CLIPBOARD
// ourselves first makes a copy that did not happen visible.
std::string KeysThenCopy(const TXServer& Server, TXClient& Client, unsigned long Window,
                         const std::vector<std::string>& Keys)
{
    if (!WaitUntil([&] { return Client.FocusWindow() == Window; }, 5000))
        return "<the program does not have the focus>";
    Client.ClaimSelection("CLIPBOARD");
    std::vector<std::string> Argv{"xdotool", "key", "--clearmodifiers", "--delay", "5"};
    Argv.insert(Argv.end(), Keys.begin(), Keys.end());
    Argv.push_back("ctrl+c");
    const TCommandResult R = RunOn(Server, Argv);
    if (R.ExitCode != 0)
        return "<xdotool key failed: " + R.Err + ">";
    if (!WaitUntil([&] { return !Client.OwnsSelection("CLIPBOARD") && Client.SelectionOwner("CLIPBOARD") != 0; },
                   5000))
        return "<the program did not take CLIPBOARD>";
    const TSelectionReply Reply = Client.Convert("CLIPBOARD", "UTF8_STRING");
    return Reply.Refused ? "<refused>" : Reply.Bytes;
}

class WindowManagerReplaced : public testing::TestWithParam<TWindowManagerKind>
{
};

TEST_P(WindowManagerReplaced, WindowStaysUsableAndKeepsItsValues)
{
    TXServer Server;
    auto Wm = std::make_unique<TWindowManager>(Server, wmkOpenbox);
    TXClient Client(Server.DisplayName());
    TProcess Program({ProgramPath()}, OnDisplay(Server));
    const unsigned long W = Client.FindWindow("Painoindeksi", 10000, Program.Pid());
    ASSERT_NE(W, 0u) << Program.Stderr();
    ASSERT_TRUE(WaitUntil([&] { return Client.Viewable(W) && Client.TopLevelOf(W) != W; }, 10000));

    // 72 -> 75 kg: index 25, still green.
    ClickAt(Server, W, WeightUpArrow, 3);
    EXPECT_EQ(KeysThenCopy(Server, Client, W, {"Tab"}), "75");

    Wm.reset();    // killed: the server hands the window back to the root
    ASSERT_TRUE(WaitUntil([&] { return Client.TopLevelOf(W) == W; }, 5000));
    Wm = std::make_unique<TWindowManager>(Server, GetParam());
    ASSERT_TRUE(WaitUntil([&] { return Client.Viewable(W) && Client.TopLevelOf(W) != W; }, 10000))
        << "the new window manager did not take the window over";
    RunOn(Server, {"xdotool", "windowactivate", std::to_string(W)});
    ASSERT_TRUE(WaitUntil([&] { return Client.FocusWindow() == W; }, 5000));

    // 75 -> 78 kg: index 26, the gauge turns yellow, which needs both the kept 75 and the new clicks.
    ClickAt(Server, W, WeightUpArrow, 3);
    EXPECT_TRUE(WaitUntil([&] { return Client.Pixel(W, GaugeTop.X, GaugeTop.Y) == Yellow; }, 5000))
        << Hex(Client.Pixel(W, GaugeTop.X, GaugeTop.Y));
    EXPECT_EQ(KeysThenCopy(Server, Client, W, {"shift+Tab", "Tab"}), "78");
    EXPECT_EQ(KeysThenCopy(Server, Client, W, {"shift+Tab"}), "174");
    const TWindowGeometry G = Client.Geometry(W);
    EXPECT_EQ(G.Width, ClientWidth);
    EXPECT_EQ(G.Height, ClientHeight);

    RunOn(Server, {"wmctrl", "-i", "-c", std::to_string(W)});
    EXPECT_EQ(Program.WaitExit(5000), std::optional<int>(0));
    EXPECT_EQ(Program.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, WindowManagerReplaced, testing::Values(wmkIcewm, wmkOpenbox),
                         [](const testing::TestParamInfo<TWindowManagerKind>& Info) {
                             return std::string("By") + WindowManagerName(Info.param);
                         });

class HostileWindowManager : public testing::Test
{
protected:
    void SetUp() override
    {
        Server = std::make_unique<TXServer>();
        Wm = std::make_unique<TProcess>(std::vector<std::string>{HostileWmPath()}, OnDisplay(*Server));
        ASSERT_TRUE(Wm->WaitForLine("READY", 5000)) << HostileWmPath() << ": " << Wm->Stderr();
        Client = std::make_unique<TXClient>(Server->DisplayName());
        Program = std::make_unique<TProcess>(std::vector<std::string>{ProgramPath()}, OnDisplay(*Server));
    }

    // One step of the window manager's script; waits until it reports it done.
    void Step(const std::string& Report)
    {
        Wm->Signal(SIGUSR1);
        ASSERT_TRUE(Wm->WaitForLine(Report, 5000)) << Report;
    }

    std::vector<std::uint32_t> Picture(unsigned long W) { return Client->Pixels(W, 0, 0, ClientWidth, ClientHeight); }

    // The picture, once two grabs a moment apart agree.
    std::vector<std::uint32_t> SettledPicture(unsigned long W)
    {
        std::vector<std::uint32_t> Last = Picture(W), Now;
        WaitUntil(
            [&] {
                SleepMs(30);
                Now = Picture(W);
                const bool Same = Now == Last;
                Last = Now;
                return Same;
            },
            3000, 0);
        return Now;
    }

    bool ShowsAgain(unsigned long W, const std::vector<std::uint32_t>& Reference)
    {
        return WaitUntil([&] { return Picture(W) == Reference; }, 3000, 10);
    }

    // How much processor time the program takes while nothing happens for two seconds.
    long IdleCpuMs(const char* Figure)
    {
        const long Before = CpuTicks(Program->Pid());
        SleepMs(2000);
        const long Ms = TicksToMs(CpuTicks(Program->Pid()) - Before);
        RecordProperty(Figure, static_cast<int>(Ms));    // in --gtest_output=xml
        return Ms;
    }

    std::unique_ptr<TXServer> Server;
    std::unique_ptr<TProcess> Wm;
    std::unique_ptr<TXClient> Client;
    std::unique_ptr<TProcess> Program;
};

TEST_F(HostileWindowManager, SurvivesLiesAndResizesAndRepaintsWhatIsUncovered)
{
    const unsigned long W = Client->FindWindow("Painoindeksi", 10000, Program->Pid());
    ASSERT_NE(W, 0u) << Program->Stderr();
    ASSERT_TRUE(Wm->WaitForLine("MAPPED " + std::to_string(W), 5000)) << "the window was never mapped late";
    ASSERT_TRUE(Client->WaitViewable(W, 5000));
    RunOn(*Server, {"xdotool", "mousemove", "0", "0"});    // no hover look in the pictures
    ASSERT_TRUE(WaitUntil([&] { return Client->Pixel(W, GaugeTop.X, GaugeTop.Y) == Green; }, 5000));
    const std::vector<std::uint32_t> Reference = SettledPicture(W);
    ASSERT_EQ(Reference.size(), static_cast<std::size_t>(ClientWidth * ClientHeight));

    // Told it is 1 x 1, then made 4000 x 4000: the layout stays, nothing spins.
    Step("HUGE");
    ASSERT_TRUE(WaitUntil([&] { return Client->Geometry(W).Width == 4000; }, 3000));
    EXPECT_TRUE(ShowsAgain(W, Reference)) << "the picture changed in the huge window";
    EXPECT_LT(IdleCpuMs("IdleCpuMsHuge"), 50) << "busy while idle in a window it did not ask for";

    // Down to 1 x 1 and back: everything uncovered by the growth is painted again.
    Step("TINY");
    ASSERT_TRUE(WaitUntil([&] { return Client->Geometry(W).Width == 1; }, 3000));
    Step("RESTORED");
    ASSERT_TRUE(WaitUntil([&] { return Client->Geometry(W).Width == ClientWidth; }, 3000));
    EXPECT_TRUE(ShowsAgain(W, Reference)) << "not all of the window was repainted after it grew back";

    // A window laid over ours and taken away: the uncovered part is painted again.
        const TWindowGeometry G = Client->Geometry(W);
    const unsigned long Cover = Client->CreateBareWindow(G.X + 20, G.Y + 10, 200, 150, true, 0x000000);
    Client->MapRaised(Cover);
    ASSERT_TRUE(WaitUntil([&] { return Client->Pixel(W, GaugeTop.X, GaugeTop.Y) == 0; }, 3000));
    Client->DestroyWindow(Cover);
    EXPECT_TRUE(ShowsAgain(W, Reference)) << "the uncovered part was left unpainted";
    EXPECT_LT(IdleCpuMs("IdleCpuMsAfter"), 50);

    ASSERT_FALSE(Program->WaitExit(0).has_value()) << Program->Stderr();
    Client->SendDelete(W);
    EXPECT_EQ(Program->WaitExit(5000), std::optional<int>(0));
    EXPECT_EQ(Program->Stderr(), "");
}

}    // namespace
