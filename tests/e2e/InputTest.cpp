// The window driven by the keyboard and the pointer, read back through the clipboard and the
// pixels on the screen.
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramSession.h"
#include "e2e/support/ProcessInfo.h"

using ::testing::Contains;

namespace
{

std::vector<std::string> Repeat(const std::string& Key, int Count)
{
    return std::vector<std::string>(static_cast<std::size_t>(Count), Key);
}

// The weight's edit selected whole by moving the focus away and back, then copied.
std::string CopyWeight(TProgramSession& S)
{
    S.Keys({"shift+Tab", "Tab"});
    return S.Copy();
}

TEST(InputTest, FocusStartsInTheHeightAndTabCyclesThroughTheEdits)
{
    TProgramSession S(wmkOpenbox);
    EXPECT_EQ(S.Copy(), "174");
    EXPECT_EQ(S.Copy("ctrl+Insert"), "174");
    S.Key("Tab");
    EXPECT_EQ(S.Copy(), "72");
    S.Key("shift+Tab");
    EXPECT_EQ(S.Copy(), "174");
    // Two Tabs reach the slider, which has nothing to copy (a key is handled in milliseconds, so a
    // second is ample); a third comes round to the height.
    S.Keys({"Tab", "Tab"});
    EXPECT_EQ(S.Copy("ctrl+c", 1000), "<the program did not take CLIPBOARD>");
    S.Key("Tab");
    EXPECT_EQ(S.Copy(), "174");
}

TEST(InputTest, TypingIntoTheReadOnlyEditsChangesNothing)
{
    TProgramSession S(wmkOpenbox);
    ASSERT_TRUE(S.WaitPixel(GaugeTop, Green));
    const std::vector<std::uint32_t> Status = S.StatusPixels();
    const std::vector<std::string> Typing = {"5", "BackSpace", "Delete", "ctrl+x", "shift+Delete", "9", "0"};

    S.Keys(Typing);
    EXPECT_EQ(S.Copy(), "174");
    S.Key("Tab");
    S.Keys(Typing);
    EXPECT_EQ(S.Copy(), "72");
    EXPECT_EQ(Hex(S.Pixel(GaugeTop)), Hex(Green));
    EXPECT_TRUE(S.StatusPixels() == Status) << "the status bar changed";
}

// Clicks on the arrows step their up-down by one; a double-click on the number selects it, which
// makes it the PRIMARY selection, and puts the focus there for a copy.
TEST(InputTest, ArrowClicksStepByOne)
{
    TProgramSession S(wmkOpenbox);
    ASSERT_TRUE(S.WaitPixel(GaugeTop, Green));
    const std::vector<std::uint32_t> NormalStatus = S.StatusPixels();
    struct TRow
    {
        const char* Arrow;
        TPoint At;
        TPoint Edit;
        const char* Shows;
    };
    const TRow Rows[] = {
        {"weight up", WeightUpArrow, WeightText, "73"},
        {"weight down", WeightDownArrow, WeightText, "72"},
        {"weight down", WeightDownArrow, WeightText, "71"},
        {"height up", HeightUpArrow, HeightText, "175"},
        {"height down", HeightDownArrow, HeightText, "174"},
    };
    for (const TRow& Row : Rows)
    {
        SCOPED_TRACE(Row.Arrow + std::string(" to ") + Row.Shows);
        S.Click(Row.At);
        S.Client().ClaimSelection("PRIMARY");
        S.Click(Row.Edit, 2);
        ASSERT_TRUE(WaitUntil([&] { return !S.Client().OwnsSelection("PRIMARY"); }, 5000))
            << "the double-click selected nothing";
        EXPECT_EQ(S.ReadSelection("primary"), Row.Shows);
        EXPECT_EQ(S.Copy(), Row.Shows);
        // 71 to 75 kg at 174 cm and 174 to 175 cm at 71 kg all stay in the normal class.
        EXPECT_EQ(Hex(S.Pixel(GaugeTop)), Hex(Green));
        EXPECT_TRUE(S.StatusPixels() == NormalStatus) << "the status bar left the normal class";
    }
}

// Each slider key sets the weight to the ideal weight for 174 cm and the new target index.
TEST(InputTest, SliderKeysSetTheIdealWeight)
{
    TProgramSession S(wmkOpenbox);
    S.Keys({"Tab", "Tab"});
    struct TRow
    {
        const char* Key;
        int Target;
        const char* Weight;
    };
    const TRow Rows[] = {
        {"Right", 21, "64"}, {"End", 25, "76"},  {"Prior", 24, "73"}, {"Left", 23, "70"},
        {"Up", 22, "67"},    {"Home", 20, "61"}, {"Next", 21, "64"},  {"Down", 22, "67"},
    };
    for (const TRow& Row : Rows)
    {
        SCOPED_TRACE(std::string(Row.Key) + " to " + std::to_string(Row.Target));
        S.Key(Row.Key);
        S.Key("shift+Tab");
        EXPECT_EQ(S.Copy(), Row.Weight);
        S.Key("Tab");
        // The gauge then shows the target itself, always in the normal class.
        EXPECT_EQ(Hex(S.Pixel(GaugeTop)), Hex(Green));
    }
}

// The gauge's fill and the status bar follow the class as the weight is stepped with the keys.
TEST(InputTest, GaugeAndStatusFollowTheClass)
{
    TProgramSession S(wmkOpenbox);
    ASSERT_TRUE(S.WaitPixel(GaugeTop, Green));
    const std::vector<std::uint32_t> Normal = S.StatusPixels();

    // End on the slider: 25 at 174 cm, 76 kg.
    S.Keys({"Tab", "Tab", "End", "shift+Tab"});
    EXPECT_EQ(S.Copy(), "76");
    struct TRow
    {
        const char* Key;
        int Count;
        const char* Weight;
        std::uint32_t Colour;
        const char* Class;
    };
    const TRow Rows[] = {
        {"Up", 2, "78", Yellow, "mild"},       // index 26
        {"Up", 12, "90", Red, "marked"},       // 30
        {"Down", 31, "59", Red, "under"},      // 19
        {"Up", 1, "60", Green, "normal"},      // 20
        {"Up", 17, "77", Green, "normal"},     // 25
        {"Up", 1, "78", Yellow, "mild"},       // 26 again
    };
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> Seen = {{"normal", Normal}};
    for (const TRow& Row : Rows)
    {
        SCOPED_TRACE(std::string("to ") + Row.Weight + " kg");
        S.Keys(Repeat(Row.Key, Row.Count));
        // The copy comes after every step has been handled, so it also marks when to look.
        EXPECT_EQ(CopyWeight(S), Row.Weight);
        EXPECT_TRUE(S.WaitPixel(GaugeTop, Row.Colour)) << "top shows " << Hex(S.Pixel(GaugeTop));
        EXPECT_EQ(Hex(S.Pixel(GaugeBottom)), Hex(Row.Colour));
        // One picture of the status bar per class: the same class shows the same text again,
        // another class shows another.
        const std::vector<std::uint32_t> Status = S.StatusPixels();
        bool Known = false;
        for (const auto& [Class, Picture] : Seen)
        {
            if (Class == Row.Class)
            {
                Known = true;
                EXPECT_TRUE(Picture == Status) << "the status bar differs from the earlier " << Class << " one";
            }
            else
                EXPECT_FALSE(Picture == Status) << "the status bar for " << Row.Class << " looks like " << Class;
        }
        if (!Known)
            Seen.emplace_back(Row.Class, Status);
    }
    EXPECT_EQ(Seen.size(), 4u);
}

// The slider's thumb dragged with the button held: the weight follows every position it passes,
// at either end the ideal weight for 174 cm and that target.
TEST(InputTest, DraggingTheThumbSetsTheIdealWeight)
{
    TProgramSession S(wmkOpenbox);
    ASSERT_TRUE(S.WaitPixel(GaugeTop, Green));
    // TrkIndex (64, 168), 150 wide, at 20: the thumb's middle 13 pixels in; 25 is 123 further.
    const std::string Id = std::to_string(S.Window());
    const auto Drag = [&](int FromX, int ToX) {
        const TCommandResult R = S.Run({"xdotool", "mousemove", "--window", Id, std::to_string(FromX), "178",
                                        "mousedown", "1", "mousemove", "--window", Id, std::to_string((FromX + ToX) / 2),
                                        "178", "mousemove", "--window", Id, std::to_string(ToX), "178", "mouseup", "1"});
        ASSERT_EQ(R.ExitCode, 0) << R.Err;
    };
    // The press gives the slider the focus; one step back is the weight, selected whole.
    Drag(77, 200);
    S.Key("shift+Tab");
    EXPECT_EQ(S.Copy(), "76");
    Drag(200, 77);
    S.Key("shift+Tab");
    EXPECT_EQ(S.Copy(), "61");
    EXPECT_EQ(Hex(S.Pixel(GaugeTop)), Hex(Green));
}

// With the focus in another window the program sleeps, and a pointer merely passing over its
// window does not wake it: nothing in it reacts to a move without a button held.
TEST(InputTest, APointerPassingOverTheWindowWakesNothing)
{
    TProgramSession S(wmkOpenbox);
    TXClient& C = S.Client();
    ASSERT_TRUE(S.WaitPixel(GaugeTop, Green));
    const TWindowGeometry Ours = C.Geometry(S.Window());
    const unsigned long Other = C.CreateWindow("Other", Ours.X + Ours.Width + 40, Ours.Y, 120, 80, 0x0000FF);
    ASSERT_TRUE(C.WaitViewable(Other, 5000));
    ASSERT_EQ(S.Run({"xdotool", "windowactivate", std::to_string(Other)}).ExitCode, 0);
    ASSERT_TRUE(WaitUntil(
        [&] { return C.PropertyLongs(C.Root(), "_NET_ACTIVE_WINDOW") == std::vector<long>{static_cast<long>(Other)}; },
        5000));
    // The focus change and the caret's last blink handled, the program is quiet.
    const pid_t Pid = S.Program().Pid();
    long Before = ContextSwitches(Pid);
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const long Now = ContextSwitches(Pid);
            return std::exchange(Before, Now) == Now;
        },
        5000))
        << "the program does not come to rest";

    const std::string Id = std::to_string(S.Window());
    for (int Step = 0; Step < 12; ++Step)
        ASSERT_EQ(S.Run({"xdotool", "mousemove", "--window", Id, std::to_string(10 + Step * 23),
                         std::to_string(10 + Step * 17)})
                      .ExitCode,
                  0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ContextSwitches(Pid), Before) << "the passing pointer woke the program";
    // Still answering: a click steps the weight as ever.
    S.Click(WeightUpArrow);
    EXPECT_TRUE(WaitUntil([&] { return ContextSwitches(Pid) > Before; }, 5000));
}

class TMinimiseTest : public ::testing::TestWithParam<TWindowManagerKind>
{
};

TEST_P(TMinimiseTest, RestoreKeepsValuesStackingAndFocus)
{
    TProgramSession S(GetParam());
    TXClient& C = S.Client();
    // The weight at 73 and selected whole, with the focus in it.
    S.Keys({"Tab", "Up", "shift+Tab", "Tab"});
    ASSERT_EQ(S.Copy(), "73");

    const std::string Id = std::to_string(S.Window());
    ASSERT_EQ(S.Run({"xdotool", "windowminimize", Id}).ExitCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return !C.Viewable(S.Window()); }, 5000)) << "not minimised";
    ASSERT_EQ(S.Run({"xdotool", "windowactivate", Id}).ExitCode, 0);
    ASSERT_TRUE(C.WaitViewable(S.Window(), 5000)) << "not restored";
    ASSERT_TRUE(S.WaitFocused());

    // Drawn again in full, still above, the focus where it was (the height would copy 174).
    EXPECT_TRUE(S.WaitPixel(GaugeTop, Green));
    EXPECT_TRUE(S.WaitPixel(GaugeBottom, Green));
    EXPECT_THAT(S.NetWmState(), Contains("_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(S.Copy(), "73");
    S.Key("shift+Tab");
    EXPECT_EQ(S.Copy(), "174");
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TMinimiseTest, ::testing::Values(wmkOpenbox, wmkIcewm),
                         [](const ::testing::TestParamInfo<TWindowManagerKind>& Info) {
                             return WindowManagerName(Info.param);
                         });

}    // namespace
