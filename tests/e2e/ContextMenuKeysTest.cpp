// The weight's context menu opened from the keyboard, as a right click opens it: XTEST keys on a
// real server, and Kopioi read back from CLIPBOARD with xclip.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "ProgramSession.h"

namespace
{

// Shift+F10 and the Menu key open the weight's menu at the edit; Kopioi copies the value.
TEST(ContextMenuKeysTest, ShiftF10AndTheMenuKeyOpenTheMenuAtTheEdit)
{
    constexpr std::uint32_t MenuFace = 0xC0C0C0;
    constexpr std::uint32_t EditFace = 0xFFFFFF;
    // In the weight's edit past its digits, just inside the menu's corner at the edit's middle.
    constexpr TPoint Probe{63, 103};
    TProgramSession S(wmkOpenbox);
    ASSERT_TRUE(S.WaitPixel(GaugeTop, Green));
    for (const char* Opener : {"shift+F10", "Menu"})
    {
        SCOPED_TRACE(Opener);
        S.Key("Tab");    // into the weight, all of it selected
        ASSERT_EQ(S.Pixel(Probe), EditFace);
        S.Key(Opener);
        ASSERT_TRUE(S.WaitPixel(Probe, MenuFace)) << "no menu";
        S.Keys({"Down", "Down", "Down"});    // Kumoa, Leikkaa, Kopioi: the separator is passed
        EXPECT_EQ(S.Copy("Return"), "72");
        EXPECT_TRUE(S.WaitPixel(Probe, EditFace)) << "the menu did not close";
        S.Key("shift+Tab");
    }
}

}    // namespace
