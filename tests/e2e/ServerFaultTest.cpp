// The real program on a bare X server, and when the X server is killed at any moment.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "ProgramSession.h"
#include "e2e/support/Process.h"
#include "e2e/support/ProcessInfo.h"
#include "e2e/support/XClient.h"
#include "e2e/support/XServer.h"

namespace
{

// Without a window manager nothing but the program itself talks to the server after the map: the
// first frame, and the focus the program then takes itself, must come without any further event
// to wake the loop.
TEST(BareServer, FirstFrameAndFocusNeedNoFurtherEvent)
{
    for (int Run = 0; Run < 5; ++Run)
    {
        SCOPED_TRACE("run " + std::to_string(Run));
        TXServer Server;
        TProcess Program({ProgramPath()}, OnDisplay(Server));
        TXClient Client(Server.DisplayName());
        const unsigned long W = Client.FindWindow("Painoindeksi", 10000, Program.Pid());
        ASSERT_NE(W, 0u) << Program.Stderr();
        ASSERT_TRUE(Client.WaitViewable(W, 5000));
        EXPECT_TRUE(WaitUntil([&] { return Client.Pixel(W, 202, 34) == Green; }, 3000))
            << "the gauge shows " << Hex(Client.Pixel(W, 202, 34));
        EXPECT_TRUE(WaitUntil([&] { return Client.FocusWindow() == W; }, 3000));
        // The pixels live in a shared segment the server took, already removed so that it
        // cannot outlive the program.
        EXPECT_TRUE(MapsRemovedSharedSegment(Program.Pid()));
        Program.Kill();
    }
}

TEST(ServerKilled, ExitsZeroAtOnceWheneverItHappens)
{
    // Some runs under openbox (a frame-extents wait during start-up), some without a window manager;
    // some killed while the program starts, some once its window is up.
    std::mt19937 Random(20240611);
    std::uniform_int_distribution<int> DelayMs(0, 250);
    for (int Run = 0; Run < 25; ++Run)
    {
        const bool WithWm = Run % 2 == 0;
        const bool AfterMap = Run % 5 == 4;
        const int Delay = DelayMs(Random);
        SCOPED_TRACE("run " + std::to_string(Run) + (WithWm ? " under openbox" : " without a window manager")
                     + (AfterMap ? ", after the map" : ", during start-up") + ", delay " + std::to_string(Delay)
                     + " ms");
        TXServer Server;
        std::unique_ptr<TWindowManager> Wm;
        if (WithWm)
            Wm = std::make_unique<TWindowManager>(Server, wmkOpenbox);
        TProcess Program({ProgramPath()}, OnDisplay(Server));
        // The connection has to be up first: a server lost before that is "cannot open display".
        ASSERT_TRUE(WaitUntil([&] { return HasConnectedSocket(Program.Pid()); }, 5000, 1));
        SleepMs(2);    // the connection set-up reply
        if (AfterMap)
        {
            TXClient Client(Server.DisplayName());
            const unsigned long W = Client.FindWindow("Painoindeksi", 10000, Program.Pid());
            ASSERT_NE(W, 0u);
            ASSERT_TRUE(Client.WaitViewable(W, 5000));
        }
        SleepMs(AfterMap ? Delay / 5 : Delay);
        const std::int64_t KilledAt = SteadyMs();
        Server.Kill();
        EXPECT_EQ(Program.WaitExit(500), std::optional<int>(0)) << Program.Stderr();
        EXPECT_LT(SteadyMs() - KilledAt, 500);
        EXPECT_EQ(Program.Stderr(), "");
        Program.Kill();
    }
}

}    // namespace
