// A window manager that draws a frame but publishes its extents only after the map, and answers no
// request for them: the window is centred without the frame first, then once more when the frame
// becomes known, unless the user moved it in between.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProgramSession.h"
#include "e2e/support/Process.h"
#include "e2e/support/XClient.h"
#include "e2e/support/XServer.h"

namespace
{

// The hostile window manager's frame: left, right, top, bottom.
constexpr int FrameLeft = 4, FrameRight = 4, FrameTop = 24, FrameBottom = 4;
constexpr int ScreenWidth = 1280, ScreenHeight = 1024;

class LateFrameExtents : public testing::Test
{
protected:
    void Start(const std::vector<std::string>& WmOptions)
    {
        Server = std::make_unique<TXServer>(ScreenWidth, ScreenHeight);
        std::vector<std::string> Argv{HostileWmPath(), "--late-extents", "400"};
        Argv.insert(Argv.end(), WmOptions.begin(), WmOptions.end());
        Wm = std::make_unique<TProcess>(Argv, OnDisplay(*Server));
        ASSERT_TRUE(Wm->WaitForLine("READY", 5000)) << HostileWmPath() << ": " << Wm->Stderr();
        Client = std::make_unique<TXClient>(Server->DisplayName());
        Program = std::make_unique<TProcess>(std::vector<std::string>{ProgramPath()}, OnDisplay(*Server));
        Window = Client->FindWindow("Painoindeksi", 10000, Program->Pid());
        ASSERT_NE(Window, 0u) << Program->Stderr();
        ASSERT_TRUE(Wm->WaitForLine("MAPPED " + std::to_string(Window), 5000));
        ASSERT_TRUE(Client->WaitViewable(Window, 5000));
    }

    void TearDown() override
    {
        Program.reset();
        Client.reset();
        Wm.reset();
    }

    bool ClientAt(int X, int Y, int TimeoutMs)
    {
        return WaitUntil(
            [&] {
                const TWindowGeometry G = Client->Geometry(Window);
                return G.X == X && G.Y == Y;
            },
            TimeoutMs);
    }

    std::string Where()
    {
        const TWindowGeometry G = Client->Geometry(Window);
        return "(" + std::to_string(G.X) + ", " + std::to_string(G.Y) + ")";
    }

    std::unique_ptr<TXServer> Server;
    std::unique_ptr<TProcess> Wm;
    std::unique_ptr<TXClient> Client;
    std::unique_ptr<TProcess> Program;
    unsigned long Window = 0;
};

TEST_F(LateFrameExtents, TheFrameIsCentredOnceItsExtentsArrive)
{
    Start({});
    // Centred without a frame first: the client area where the frame's corner should be.
    const int GuessX = (ScreenWidth - ClientWidth) / 2, GuessY = (ScreenHeight - ClientHeight) / 2;
    EXPECT_TRUE(ClientAt(GuessX + FrameLeft, GuessY + FrameTop, 2000)) << Where();
    ASSERT_TRUE(Wm->WaitForLine("EXTENTS " + std::to_string(Window), 5000));
    const int FrameX = (ScreenWidth - (ClientWidth + FrameLeft + FrameRight)) / 2;
    const int FrameY = (ScreenHeight - (ClientHeight + FrameTop + FrameBottom)) / 2;
    EXPECT_TRUE(ClientAt(FrameX + FrameLeft, FrameY + FrameTop, 3000)) << "the frame is not centred: " << Where();
}

TEST_F(LateFrameExtents, AMoveByTheUserBeforeTheExtentsIsKept)
{
    Start({"--user-move", "100,80"});
    ASSERT_TRUE(Wm->WaitForLine("MOVED " + std::to_string(Window), 5000));
    ASSERT_TRUE(Wm->WaitForLine("EXTENTS " + std::to_string(Window), 5000));
    // Time for a move that must not come.
    SleepMs(800);
    EXPECT_TRUE(ClientAt(100 + FrameLeft, 80 + FrameTop, 0)) << "moved back: " << Where();
}

}    // namespace
