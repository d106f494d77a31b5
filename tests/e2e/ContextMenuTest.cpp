// The weight's context menu on a real server: opened by a real right click, driven by XTEST
// keys, and its Kopioi read back from CLIPBOARD with xclip.
#include <string>

#include <gtest/gtest.h>

#include "ProgramSession.h"

namespace
{

constexpr std::uint32_t MenuFace = 0xC0C0C0;
constexpr std::uint32_t EditFace = 0xFFFFFF;

TEST(ContextMenuTest, TheWeightIsSelectedAndCopiedThroughTheMenu)
{
    TProgramSession S(wmkOpenbox);
    ASSERT_TRUE(S.WaitPixel(GaugeTop, Green));
    const std::string Id = std::to_string(S.Window());
    const auto RightClick = [&] {
        const TCommandResult R = S.Run({"xdotool", "mousemove", "--window", Id, std::to_string(WeightText.X),
                                        std::to_string(WeightText.Y), "click", "3"});
        ASSERT_EQ(R.ExitCode, 0) << R.Err;
    };
    // Past the digits in the weight's edit; the menu's face once it opens at the pointer.
    const TPoint Probe{60, 100};
    ASSERT_EQ(S.Pixel(Probe), EditFace);

    RightClick();
    ASSERT_TRUE(S.WaitPixel(Probe, MenuFace)) << "no menu at the pointer";
    S.Keys({"End", "Return"});    // Valitse kaikki
    ASSERT_TRUE(S.WaitPixel(Probe, EditFace)) << "the menu did not close";

    RightClick();
    ASSERT_TRUE(S.WaitPixel(Probe, MenuFace));
    S.Keys({"Down", "Down", "Down"});    // Kumoa, Leikkaa, Kopioi: the separator is passed
    EXPECT_EQ(S.Copy("Return"), "72");
    EXPECT_TRUE(S.WaitPixel(Probe, EditFace));

    // Escape closes it without doing anything.
    RightClick();
    ASSERT_TRUE(S.WaitPixel(Probe, MenuFace));
    S.Key("Escape");
    EXPECT_TRUE(S.WaitPixel(Probe, EditFace));
    EXPECT_TRUE(S.WaitPixel(GaugeTop, Green));
}

}    // namespace
