// The window on screens of other depths than 24: 16 bits (565), as some remote desktops give, and
// 30 (10 bits a channel). The program draws on them, its pixels converted as they are presented.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ProgramSession.h"
#include "e2e/support/Process.h"
#include "e2e/support/XClient.h"
#include "e2e/support/XServer.h"

namespace
{

// What the server holds for each colour, worked out by hand from its masks.
struct TDepthCase
{
    int Depth;
    std::uint32_t Green, White, Face;
};

class ScreenDepth : public testing::TestWithParam<TDepthCase>
{
};

TEST_P(ScreenDepth, TheWindowIsDrawnInTheScreensPixels)
{
    const TDepthCase Case = GetParam();
    TXServer Server(1280, 1024, Case.Depth);
    TWindowManager Wm(Server, wmkOpenbox);
    TXClient Client(Server.DisplayName());
    TProcess Program(std::vector<std::string>{ProgramPath()}, OnDisplay(Server));
    const unsigned long W = Client.FindWindow("Painoindeksi", 10000, Program.Pid());
    ASSERT_NE(W, 0u) << Program.Stderr();
    ASSERT_TRUE(Client.WaitViewable(W, 5000));
    // The gauge's green, the weight's edit, the face beside the labels.
    EXPECT_TRUE(WaitUntil([&] { return Client.ServerPixel(W, GaugeTop.X, GaugeTop.Y) == Case.Green; }, 5000))
        << Hex(Client.ServerPixel(W, GaugeTop.X, GaugeTop.Y));
    EXPECT_EQ(Client.ServerPixel(W, 60, 100), Case.White);
    EXPECT_EQ(Client.ServerPixel(W, 140, 80), Case.Face);
    // A step of the weight repaints in the same pixels: the class stays green at 73 kg.
    const TCommandResult R = RunOn(Server, {"xdotool", "mousemove", "--window", std::to_string(W),
                                            std::to_string(WeightUpArrow.X), std::to_string(WeightUpArrow.Y), "click",
                                            "1"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    SleepMs(200);
    EXPECT_EQ(Client.ServerPixel(W, GaugeTop.X, GaugeTop.Y), Case.Green);
    EXPECT_FALSE(Program.WaitExit(0).has_value()) << Program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenDepth,
                         testing::Values(TDepthCase{16, 0x0400, 0xFFFF, 0xBDF7},
                                         TDepthCase{30, 0x00080800, 0x3FFFFFFF, 0x303C0F03}),
                         [](const testing::TestParamInfo<TDepthCase>& Info) {
                             return "Depth" + std::to_string(Info.param.Depth);
                         });

}    // namespace
