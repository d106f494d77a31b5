// Parts of the window covered by another client's window under a real window manager and
// uncovered again: each exposed part is painted again, the gauge's included, and nothing else
// changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ProgramSession.h"

namespace
{

TEST(ExposeTest, WhatAnotherWindowUncoversIsPaintedAgain)
{
    TProgramSession S(wmkOpenbox);
    TXClient& C = S.Client();
    ASSERT_TRUE(S.WaitPixel(GaugeTop, Green));
    S.Run({"xdotool", "mousemove", "0", "0"});    // no hover look in the pictures
    const auto Picture = [&] { return C.Pixels(S.Window(), 0, 0, ClientWidth, ClientHeight); };
    std::vector<std::uint32_t> Reference = Picture();
    ASSERT_TRUE(WaitUntil(
        [&] {
            SleepMs(50);
            const std::vector<std::uint32_t> Now = Picture();
            const bool Same = Now == Reference;
            Reference = Now;
            return Same;
        },
        3000, 0));

    // Over the gauge's lower half and the status bar, then over the top-left corner: two
    // windows of another client (unmanaged: openbox would open a managed one beneath the focused
    // window), each taken away again.
    const TWindowGeometry G = C.Geometry(S.Window());
    struct TCover
    {
        int X, Y, Width, Height;
        TPoint Inside;
    };
    const TCover Covers[] = {{150, 80, 120, 140, GaugeBottom}, {0, 0, 90, 60, {20, 20}}};
    for (const TCover& Cover : Covers)
    {
        SCOPED_TRACE(std::to_string(Cover.X) + ", " + std::to_string(Cover.Y));
        const unsigned long W =
            C.CreateBareWindow(G.X + Cover.X, G.Y + Cover.Y, Cover.Width, Cover.Height, true, 0x000000);
        C.MapRaised(W);
        ASSERT_TRUE(S.WaitPixel(Cover.Inside, 0x000000)) << "not covered";
        C.DestroyWindow(W);
        EXPECT_TRUE(WaitUntil([&] { return Picture() == Reference; }, 3000, 10)) << "the uncovered part differs";
    }
}

}    // namespace
