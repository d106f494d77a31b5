// A button held on the weight's arrow while the window is minimised: the release goes to
// whatever lies under the pointer then, not to us. The arrow must stop stepping when the window
// goes, and stay stopped after it comes back.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ProgramSession.h"

namespace
{

// The weight's edit selected whole by moving the focus into it from the height, then copied.
std::string CopyWeightFromHeight(TProgramSession& S)
{
    S.Key("Tab");
    const std::string Text = S.Copy();
    S.Key("shift+Tab");
    return Text;
}

class TLostReleaseTest : public ::testing::TestWithParam<TWindowManagerKind>
{
};

TEST_P(TLostReleaseTest, AHeldArrowStopsWhenTheWindowIsMinimisedAndStaysStopped)
{
    TProgramSession S(GetParam());
    TXClient& C = S.Client();
    ASSERT_TRUE(S.WaitPixel(GaugeTop, Green));
    const std::string Id = std::to_string(S.Window());
    const std::string X = std::to_string(WeightUpArrow.X);
    const std::string Y = std::to_string(WeightUpArrow.Y);
    ASSERT_EQ(S.Run({"xdotool", "mousemove", "--window", Id, X, Y, "mousedown", "1"}).ExitCode, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));

    ASSERT_EQ(S.Run({"xdotool", "windowminimize", Id}).ExitCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return !C.Viewable(S.Window()); }, 5000)) << "not minimised";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(S.Run({"xdotool", "mouseup", "1"}).ExitCode, 0);
    ASSERT_EQ(S.Run({"xdotool", "windowactivate", Id}).ExitCode, 0);
    ASSERT_TRUE(C.WaitViewable(S.Window(), 5000)) << "not restored";
    ASSERT_TRUE(S.WaitFocused());

    // The arrow click left the focus in the height.
    const std::string Stopped = CopyWeightFromHeight(S);
    const int Weight = std::stoi(Stopped);
    EXPECT_GT(Weight, 72);
    // The hold and a slow minimise give at most some 17 steps; the 1.5 s minimised would add
    // 15 more at ten a second.
    EXPECT_LT(Weight, 90);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(CopyWeightFromHeight(S), Stopped);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TLostReleaseTest, ::testing::Values(wmkOpenbox, wmkIcewm),
                         [](const ::testing::TestParamInfo<TWindowManagerKind>& Info) {
                             return WindowManagerName(Info.param);
                         });

}    // namespace
