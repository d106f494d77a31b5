// The window losing the pointer while a button is held on the weight's arrow, on a real server:
// another client grabs the keyboard, or the window manager hides the window on a desktop switch
// (openbox unmaps it and marks it iconic). The arrow must stop stepping at once and stay stopped
// once the button is up.
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ProgramSession.h"

namespace
{

// The weight's edit selected whole by moving the focus into it from the height, then copied.
int WeightFromHeight(TProgramSession& S)
{
    S.Key("Tab");
    const std::string Text = S.Copy();
    S.Key("shift+Tab");
    try
    {
        return std::stoi(Text);
    }
    catch (const std::exception&)
    {
        ADD_FAILURE() << "the weight read back as " << Text;
        return 0;
    }
}

void HoldWeightUpArrow(TProgramSession& S)
{
    const TCommandResult R = S.Run({"xdotool", "mousemove", "--window", std::to_string(S.Window()),
                                    std::to_string(WeightUpArrow.X), std::to_string(WeightUpArrow.Y), "mousedown",
                                    "1"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    // Past the first repeat's delay: it steps ten a second from here.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

void ReleaseButton(TProgramSession& S)
{
    const TCommandResult R = S.Run({"xdotool", "mouseup", "1"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
}

// Held some 0.7 s, then lost for 1.5 s: at most some 12 steps from 72, where 15 more would follow
// had the arrow kept stepping; none after.
void ExpectStoppedAtLoss(TProgramSession& S)
{
    ASSERT_TRUE(S.WaitFocused());
    const int Stopped = WeightFromHeight(S);
    EXPECT_GT(Stopped, 72);
    EXPECT_LT(Stopped, 88);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(WeightFromHeight(S), Stopped) << "the arrow stepped on after the release";
}

TEST(PointerLossTest, AKeyboardGrabByAnotherClientStopsAHeldArrow)
{
    TProgramSession S(wmkOpenbox);
    TXClient& C = S.Client();
    ASSERT_TRUE(S.WaitPixel(GaugeTop, Green));
    HoldWeightUpArrow(S);
    // Our press holds the pointer: a pointer grab cannot be had while it lasts, a keyboard grab can.
    EXPECT_FALSE(C.GrabPointer());
    ASSERT_TRUE(C.GrabKeyboard());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ReleaseButton(S);
    C.Ungrab();
    ExpectStoppedAtLoss(S);
}

TEST(PointerLossTest, AHeldArrowStopsWhenTheDesktopIsSwitched)
{
    TProgramSession S(wmkOpenbox);
    TXClient& C = S.Client();
    ASSERT_TRUE(S.WaitPixel(GaugeTop, Green));
    HoldWeightUpArrow(S);
    ASSERT_EQ(S.Run({"wmctrl", "-s", "1"}).ExitCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return !C.Viewable(S.Window()); }, 5000)) << "still shown on the other desktop";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ReleaseButton(S);
    ASSERT_EQ(S.Run({"wmctrl", "-s", "0"}).ExitCode, 0);
    ASSERT_TRUE(C.WaitViewable(S.Window(), 5000));
    ExpectStoppedAtLoss(S);
}

}    // namespace
