// The copy shortcuts and the arrows under the keyboard layouts users have, switched with
// setxkbmap while the program runs: real XTEST keys on the key the layout marks, the clipboard
// read back with xclip.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramSession.h"

namespace
{

struct TLayout
{
    const char* Name;                  // for the test's name
    std::vector<std::string> Setxkbmap;
    const char* CKey;                  // the keysym the key marked C types in the active group
};

std::ostream& operator<<(std::ostream& Out, const TLayout& Layout)
{
    return Out << Layout.Name;
}

class KeyboardLayoutTest : public ::testing::TestWithParam<TLayout>
{
};

// Under every layout: Ctrl+C and Ctrl+Insert copy the focused edit; Down and Up step it.
TEST_P(KeyboardLayoutTest, CopyShortcutsAndArrowsWork)
{
    const TLayout& Layout = GetParam();
    TProgramSession S(wmkOpenbox);
    // A copy under the start's US layout first, so the keymap the program knows is the old one
    // when the layout changes under it.
    ASSERT_EQ(S.Copy(), "174");
    std::vector<std::string> Command{"setxkbmap"};
    Command.insert(Command.end(), Layout.Setxkbmap.begin(), Layout.Setxkbmap.end());
    const TCommandResult Set = S.Run(Command);
    ASSERT_EQ(Set.ExitCode, 0) << Set.Err;

    const std::string CtrlC = std::string("ctrl+") + Layout.CKey;
    EXPECT_EQ(S.Copy(CtrlC), "174");
    EXPECT_EQ(S.Copy("ctrl+Insert"), "174");
    // A step leaves the edit unselected: away and back selects it whole for the copy.
    S.Keys({"Down", "shift+Tab", "Tab"});
    EXPECT_EQ(S.Copy(CtrlC), "173");
    S.Keys({"Up", "Up", "shift+Tab", "Tab"});
    EXPECT_EQ(S.Copy("ctrl+Insert"), "175");
    // The weight's edit, reached with Tab, copies the same way.
    S.Key("Tab");
    EXPECT_EQ(S.Copy(CtrlC), "72");
    EXPECT_EQ(S.Program().Stderr(), "");
}

const TLayout Layouts[] = {
    {"us", {"-layout", "us"}, "c"},
    {"fi", {"-layout", "fi"}, "c"},
    // Russian first and active, Finnish second: the letter comes from the second group.
    {"ru_fi", {"-layout", "ru,fi"}, "Cyrillic_es"},
    // Greek alone: no group has a Latin letter there, so the key's US position names it.
    {"gr", {"-layout", "gr"}, "Greek_psi"},
    {"il", {"-layout", "il"}, "hebrew_bet"},
    // Dvorak's c is on the key at US I: the letter the layout types, not the place, is the key.
    {"us_dvorak", {"-layout", "us", "-variant", "dvorak"}, "c"},
    {"fr_azerty", {"-layout", "fr"}, "c"},
};

INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardLayoutTest, ::testing::ValuesIn(Layouts),
                         [](const ::testing::TestParamInfo<TLayout>& Info) { return std::string(Info.param.Name); });

}    // namespace
