// Start-up failures once the display is open: the error box titled "Application Error" comes up
// (drawn with the server's core font where ours cannot be had), the line goes to standard error,
// and the program ends with 1 only once the box is dismissed or closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramSession.h"
#include "e2e/support/Process.h"
#include "e2e/support/XClient.h"
#include "e2e/support/XServer.h"
#include "support/TempFolder.h"

namespace
{

struct TStartupFailure
{
    std::unique_ptr<TXServer> Server;
    std::unique_ptr<TWindowManager> Wm;
    std::unique_ptr<TXClient> Client;
    std::unique_ptr<TProcess> Program;
    unsigned long Box = 0;

    TStartupFailure(int Depth, const std::vector<TEnvChange>& Env)
    {
        Server = std::make_unique<TXServer>(1280, 1024, Depth);
        Wm = std::make_unique<TWindowManager>(*Server, wmkOpenbox);
        Client = std::make_unique<TXClient>(Server->DisplayName());
        std::vector<TEnvChange> All = OnDisplay(*Server);
        All.insert(All.end(), Env.begin(), Env.end());
        Program = std::make_unique<TProcess>(std::vector<std::string>{ProgramPath()}, All);
        Box = Client->FindWindow("Application Error", 10000, Program->Pid());
    }

    ~TStartupFailure()
    {
        Program.reset();
        Client.reset();
    }

    // Some black text on the box's face.
    bool BoxHasText()
    {
        const TWindowGeometry G = Client->Geometry(Box);
        const std::vector<std::uint32_t> Pixels = Client->Pixels(Box, 0, 0, G.Width, G.Height);
        return std::count(Pixels.begin(), Pixels.end(), 0u) > 20;
    }

    // Still running while the box is up, then 1 once it is gone.
    void ExpectExitOneOnlyAfter(const std::function<void()>& Dismiss)
    {
        ASSERT_TRUE(Client->WaitViewable(Box, 5000));
        EXPECT_TRUE(WaitUntil([&] { return BoxHasText(); }, 3000)) << "the box shows no text";
        EXPECT_FALSE(Program->WaitExit(500).has_value()) << "ended with the box still up";
        Dismiss();
        EXPECT_EQ(Program->WaitExit(5000), std::optional<int>(1));
        EXPECT_NE(Program->Stderr().find("Application Error: "), std::string::npos) << Program->Stderr();
    }
};

TEST(StartupFailureTest, AScreenWithoutATrueColorVisualShowsTheErrorBox)
{
    TStartupFailure S(8, {});
    ASSERT_NE(S.Box, 0u) << S.Program->Stderr();
    S.ExpectExitOneOnlyAfter([&] {
        ASSERT_TRUE(WaitUntil([&] { return S.Client->FocusWindow() == S.Box; }, 5000));
        EXPECT_EQ(RunOn(*S.Server, {"xdotool", "key", "Return"}).ExitCode, 0);
    });
    EXPECT_NE(S.Program->Stderr().find("has no TrueColor visual"), std::string::npos) << S.Program->Stderr();
}

TEST(StartupFailureTest, NoScalableFontShowsTheErrorBoxInTheServersFont)
{
    // fontconfig sees one empty folder; its caches and ours go to the test's own folder.
    TTempFolder Folder;
    std::filesystem::create_directories(Folder / "fonts");
    std::ofstream(Folder / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << (Folder / "fonts")
                                         << "</dir>\n  <cachedir>" << (Folder / "fc-cache")
                                         << "</cachedir>\n</fontconfig>\n";
    TStartupFailure S(24, {{"FONTCONFIG_FILE", Folder / "fonts.conf"},
                           {"XDG_CACHE_HOME", Folder / "cache"},
                           {"HOME", Folder.Path()}});
    ASSERT_NE(S.Box, 0u) << S.Program->Stderr();
    S.ExpectExitOneOnlyAfter([&] { S.Client->SendDelete(S.Box); });
    EXPECT_NE(S.Program->Stderr().find("no scalable outline font"), std::string::npos) << S.Program->Stderr();
}

}    // namespace
