// The window on screens of other depths than 24: 16 bits (565), as some remote desktops give, and
// 30 (10 bits a channel). The program draws on them, its pixels converted as they are presented.
// And on a server without MIT-SHM (a remote one), where every piece goes through the socket.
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

// The program's window on a server, once its picture holds still (the caret's blink left out).
struct TShownProgram
{
    explicit TShownProgram(std::vector<std::string> ServerArgs)
        : Server(1280, 1024, 24, std::move(ServerArgs)), Wm(Server, wmkOpenbox), Client(Server.DisplayName()),
          Program(std::vector<std::string>{ProgramPath()}, OnDisplay(Server))
    {
        Window = Client.FindWindow("Painoindeksi", 10000, Program.Pid());
        if (Window != 0 && Client.WaitViewable(Window, 5000))
            WaitUntil([&] { return Client.Pixel(Window, GaugeTop.X, GaugeTop.Y) == Green; }, 5000);
        RunOn(Server, {"xdotool", "mousemove", "0", "0"});    // no hover look
    }

    // Everything but the focused height edit, where the caret blinks.
    std::vector<std::uint32_t> Picture()
    {
        std::vector<std::uint32_t> Result;
        std::vector<std::uint32_t> Previous;
        WaitUntil(
            [&] {
                SleepMs(50);
                Result = Client.Pixels(Window, 0, 0, ClientWidth, ClientHeight);
                for (int Y = 40; Y < 61; ++Y)
                    for (int X = 24; X < 97; ++X)
                        Result[static_cast<std::size_t>(Y) * ClientWidth + X] = 0;
                const bool Still = Result == Previous;
                Previous = Result;
                return Still;
            },
            3000, 0);
        return Result;
    }

    void ClickWeightUp()
    {
        RunOn(Server, {"xdotool", "mousemove", "--window", std::to_string(Window), std::to_string(WeightUpArrow.X),
                       std::to_string(WeightUpArrow.Y), "click", "1", "mousemove", "0", "0"});
    }

    TXServer Server;
    TWindowManager Wm;
    TXClient Client;
    TProcess Program;
    unsigned long Window = 0;
};

TEST(SharedMemory, WithoutItTheWindowShowsThePicturesOfAServerWithIt)
{
    TShownProgram With({});
    TShownProgram Without({"-extension", "MIT-SHM"});
    ASSERT_NE(With.Window, 0u) << With.Program.Stderr();
    ASSERT_NE(Without.Window, 0u) << Without.Program.Stderr();
    const std::vector<std::uint32_t> First = With.Picture();
    EXPECT_EQ(First, Without.Picture()) << "the first frame";
    With.ClickWeightUp();
    Without.ClickWeightUp();
    const std::vector<std::uint32_t> Stepped = With.Picture();
    EXPECT_NE(Stepped, First) << "the click changed nothing";
    EXPECT_EQ(Stepped, Without.Picture()) << "after a step of the weight";
    EXPECT_FALSE(Without.Program.WaitExit(0).has_value()) << Without.Program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenDepth,
                         testing::Values(TDepthCase{16, 0x0400, 0xFFFF, 0xBDF7},
                                         TDepthCase{30, 0x00080800, 0x3FFFFFFF, 0x303C0F03}),
                         [](const testing::TestParamInfo<TDepthCase>& Info) {
                             return "Depth" + std::to_string(Info.param.Depth);
                         });

}    // namespace
