// The x11 display's translation of input, without a server: keysyms as each layout's keymap gives
// them, modifier states, buttons and timestamps in, the display's events out.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/display/x11/EventTranslation.h"

namespace
{

// Keycodes of the evdev keymap (Xvfb's): the US names of their positions.
constexpr unsigned KeyOne = 10, KeyQ = 24, KeyI = 31, KeyA = 38, KeySemicolon = 47, KeyZ = 52, KeyX = 53,
                   KeyC = 54, KeyM = 58, KeyInsert = 118, KeyLeft = 113, KeyUp = 111, KeyRight = 114,
                   KeyDown = 116, KeyTab = 23;

// One key of a keymap: its keycode, what it types now and its level-1 keysym per group, with what
// each group has on the key at the US A (Latin unless given).
TKeySymbols KeyOf(unsigned Keycode, TKeySym Typed, std::vector<TKeySym> Groups, int ActiveGroup = 0,
                  std::vector<TKeySym> KeyA = {})
{
    TKeySymbols Key;
    Key.Keycode = Keycode;
    Key.Typed = Typed;
    Key.GroupCount = static_cast<int>(Groups.size());
    for (std::size_t Group = 0; Group < Groups.size(); ++Group)
    {
        Key.GroupLevel1[Group] = Groups[Group];
        Key.GroupKeyA[Group] = Group < KeyA.size() ? KeyA[Group] : XK_a;
    }
    Key.ActiveGroup = ActiveGroup;
    return Key;
}

// What the key at the US A types in the non-Latin layouts.
const std::vector<TKeySym> Russian{XK_Cyrillic_ef}, Greek{XK_Greek_alpha}, Hebrew{XK_hebrew_shin};

struct TLayoutKey
{
    const char* Layout;    // as setxkbmap names it
    TKeySymbols Key;
    std::uint16_t Virtual;
};

// Level-1 keysyms as Debian 12's xkeyboard-config gives them (read back with xmodmap -pke on Xvfb).
TEST(KeyTranslation, LettersKeepTheirLatinMeaningInEveryLayout)
{
    const TLayoutKey Rows[] = {
        // The key marked C, which Ctrl+C is pressed on.
        {"us", KeyOf(KeyC, XK_c, {XK_c}), 'C'},
        {"fi", KeyOf(KeyC, XK_c, {XK_c}), 'C'},
        {"ru", KeyOf(KeyC, XK_Cyrillic_es, {XK_Cyrillic_es}, 0, Russian), 'C'},
        {"gr", KeyOf(KeyC, XK_Greek_psi, {XK_Greek_psi}, 0, Greek), 'C'},
        {"il", KeyOf(KeyC, XK_hebrew_bet, {XK_hebrew_bet}, 0, Hebrew), 'C'},
        {"fr", KeyOf(KeyC, XK_c, {XK_c}, 0, {XK_q}), 'C'},
        // Dvorak types c on the key at US I, and j where US has c: the letter wins, not the place.
        {"us dvorak", KeyOf(KeyI, XK_c, {XK_c}), 'C'},
        {"us dvorak", KeyOf(KeyC, XK_j, {XK_j}), 'J'},
        // AZERTY's A, Q, Z, W and M sit elsewhere than on US keyboards.
        {"fr", KeyOf(KeyQ, XK_a, {XK_a}, 0, {XK_q}), 'A'},
        {"fr", KeyOf(KeyA, XK_q, {XK_q}, 0, {XK_q}), 'Q'},
        {"fr", KeyOf(KeyZ, XK_w, {XK_w}, 0, {XK_q}), 'W'},
        {"fr", KeyOf(KeySemicolon, XK_m, {XK_m}, 0, {XK_q}), 'M'},
        // A Latin layout's own punctuation is no letter, wherever the US letter would be.
        {"fr", KeyOf(KeyM, XK_comma, {XK_comma}, 0, {XK_q}), vkNone},
        {"us dvorak", KeyOf(KeyQ, XK_apostrophe, {XK_apostrophe}), vkNone},
        {"fi", KeyOf(KeySemicolon, XK_odiaeresis, {XK_odiaeresis}), vkNone},
        // Shift and Caps Lock type capitals: still the same key.
        {"us", KeyOf(KeyC, XK_C, {XK_c}), 'C'},
        {"ru", KeyOf(KeyC, XK_Cyrillic_ES, {XK_Cyrillic_es}, 0, Russian), 'C'},
        // A layout of another script: its letter keys take their US position, punctuation on them
        // too; keys off the US letters name none.
        {"ru", KeyOf(KeyA, XK_Cyrillic_ef, {XK_Cyrillic_ef}, 0, Russian), 'A'},
        {"ru", KeyOf(KeyX, XK_Cyrillic_che, {XK_Cyrillic_che}, 0, Russian), 'X'},
        {"ru", KeyOf(KeySemicolon, XK_Cyrillic_zhe, {XK_Cyrillic_zhe}, 0, Russian), vkNone},
        {"gr", KeyOf(KeyM, XK_Greek_mu, {XK_Greek_mu}, 0, Greek), 'M'},
        {"gr", KeyOf(KeyQ, XK_semicolon, {XK_semicolon}, 0, Greek), 'Q'},
        {"gr", KeyOf(KeySemicolon, XK_dead_acute, {XK_dead_acute}, 0, Greek), vkNone},
        {"il", KeyOf(KeyZ, XK_hebrew_zain, {XK_hebrew_zain}, 0, Hebrew), 'Z'},
        {"il", KeyOf(KeyQ, XK_slash, {XK_slash}, 0, Hebrew), 'Q'},
        // ru,fi: the active group's letter, else the first group that has one.
        {"ru,fi with fi active", KeyOf(KeyC, XK_c, {XK_Cyrillic_es, XK_c}, 1, {XK_Cyrillic_ef, XK_a}), 'C'},
        {"ru,fi with ru active", KeyOf(KeyC, XK_Cyrillic_es, {XK_Cyrillic_es, XK_c}, 0, {XK_Cyrillic_ef, XK_a}), 'C'},
        {"fi,ru with ru active", KeyOf(KeyC, XK_Cyrillic_es, {XK_c, XK_Cyrillic_es}, 1, {XK_a, XK_Cyrillic_ef}), 'C'},
        {"ru,fi with ru active, at US Q", KeyOf(KeyQ, XK_Cyrillic_shorti, {XK_Cyrillic_shorti, XK_q}, 0, {XK_Cyrillic_ef, XK_a}), 'Q'},
        // ru,fr and us(dvorak),ru: the Latin group names the key, not its US position.
        {"ru,fr with ru active, at US Q", KeyOf(KeyQ, XK_Cyrillic_shorti, {XK_Cyrillic_shorti, XK_a}, 0, {XK_Cyrillic_ef, XK_q}), 'A'},
        {"us dvorak,ru with ru active", KeyOf(KeyC, XK_Cyrillic_es, {XK_j, XK_Cyrillic_es}, 1, {XK_a, XK_Cyrillic_ef}), 'J'},
        // A key with fewer groups than the keyboard wraps the active group into its own.
        {"ru,fi on a one-group key", KeyOf(KeyC, XK_Cyrillic_es, {XK_Cyrillic_es}, 1, Russian), 'C'},
    };
    for (const TLayoutKey& Row : Rows)
    {
        SCOPED_TRACE(std::string(Row.Layout) + ", keycode " + std::to_string(Row.Key.Keycode));
        EXPECT_EQ(VirtualKeyOf(Row.Key), Row.Virtual);
    }
}

TEST(KeyTranslation, NamedKeysAndDigitsMeanTheSameInEveryLayout)
{
    const char* Layouts[] = {"us", "fi", "ru", "gr", "il", "us dvorak", "fr"};
    struct TNamed
    {
        TKeySymbols Key;
        std::uint16_t Virtual;
    };
    const TNamed Keys[] = {
        {KeyOf(KeyInsert, XK_Insert, {XK_Insert}), vkInsert},
        {KeyOf(KeyLeft, XK_Left, {XK_Left}), vkLeft},
        {KeyOf(KeyUp, XK_Up, {XK_Up}), vkUp},
        {KeyOf(KeyRight, XK_Right, {XK_Right}), vkRight},
        {KeyOf(KeyDown, XK_Down, {XK_Down}), vkDown},
        {KeyOf(KeyTab, XK_Tab, {XK_Tab}), vkTab},
        {KeyOf(KeyTab, XK_ISO_Left_Tab, {XK_Tab}), vkTab},
        {KeyOf(110, XK_Home, {XK_Home}), vkHome},
        {KeyOf(115, XK_End, {XK_End}), vkEnd},
        {KeyOf(112, XK_Prior, {XK_Prior}), vkPrior},
        {KeyOf(117, XK_Next, {XK_Next}), vkNext},
        {KeyOf(119, XK_Delete, {XK_Delete}), vkDelete},
        {KeyOf(70, XK_F4, {XK_F4}), vkF4},
        {KeyOf(76, XK_F10, {XK_F10}), vkF10},
        {KeyOf(135, XK_Menu, {XK_Menu}), vkApps},    // the context-menu key
        {KeyOf(64, XK_Alt_L, {XK_Alt_L}), vkMenu},    // Alt, the Menu key of the virtual keys
        {KeyOf(108, XK_ISO_Level3_Shift, {XK_ISO_Level3_Shift}), vkNone},    // AltGr
        {KeyOf(37, XK_Control_L, {XK_Control_L}), vkControl},
        {KeyOf(50, XK_Shift_L, {XK_Shift_L}), vkShift},
        {KeyOf(83, XK_KP_Left, {XK_KP_4}), vkLeft},    // keypad without NumLock
        {KeyOf(83, XK_KP_4, {XK_KP_4}), 0x64},         // and with
    };
    for (const char* Layout : Layouts)
        for (const TNamed& Named : Keys)
        {
            SCOPED_TRACE(std::string(Layout) + ", keycode " + std::to_string(Named.Key.Keycode));
            EXPECT_EQ(VirtualKeyOf(Named.Key), Named.Virtual);
        }
    // The number row: digits at level 1 everywhere but AZERTY, whose digits are shifted.
    EXPECT_EQ(VirtualKeyOf(KeyOf(KeyOne, XK_1, {XK_1})), '1');
    EXPECT_EQ(VirtualKeyOf(KeyOf(KeyOne, XK_exclam, {XK_1})), '1');
    EXPECT_EQ(VirtualKeyOf(KeyOf(KeyOne, XK_ampersand, {XK_ampersand})), '1');
    EXPECT_EQ(VirtualKeyOf(KeyOf(KeyOne + 9, XK_agrave, {XK_agrave})), '0');
}

TEST(KeyTranslation, NoGroupsNoKey)
{
    EXPECT_EQ(VirtualKeyOf(KeyOf(KeyC, XK_c, {})), vkNone);
    EXPECT_EQ(VirtualKeyOf(KeyOf(KeyC, NoSymbol, {NoSymbol})), vkNone);
}

TEST(KeyTranslation, ModifiersAndTypedText)
{
    EXPECT_EQ(ShiftStateOf(0), 0);
    EXPECT_EQ(ShiftStateOf(ShiftMask), ssShift);
    EXPECT_EQ(ShiftStateOf(ControlMask | Mod1Mask), ssCtrl | ssAlt);
    // Caps Lock, NumLock (Mod2), the buttons and the XKB group bits are no shift state.
    EXPECT_EQ(ShiftStateOf(LockMask | Mod2Mask | Button1Mask | (1u << 13)), 0);

    EXPECT_EQ(TypedText("5"), "5");
    EXPECT_EQ(TypedText("\xE4"), "\xE4");                        // ä, the same byte in both
    EXPECT_EQ(TypedText(std::string("\x03\x7F\x85\x9F\xA0", 5)), "\xA0");    // controls and C1 dropped
}

TEST(KeyTranslation, PressesReleasesAndRepeats)
{
    TKeysDown Down;
    TKeyInput Press;
    Press.Press = true;
    Press.ModifierState = ControlMask;
    Press.Time = 1000;
    Press.Symbols = KeyOf(KeyC, XK_c, {XK_c});
    Press.Typed = "\x03";

    std::optional<TInputEvent> First = TranslateKey(Press, Down);
    ASSERT_TRUE(First);
    EXPECT_EQ(First->Kind, ekKeyDown);
    EXPECT_EQ(First->Key, 'C');
    EXPECT_EQ(First->Shift, ssCtrl);
    EXPECT_FALSE(First->Repeat);
    EXPECT_EQ(First->Text, "");    // Ctrl+C types a control character: no text
    EXPECT_EQ(First->Time, 1000u);

    Press.Time = 1030;
    std::optional<TInputEvent> Again = TranslateKey(Press, Down);
    ASSERT_TRUE(Again);
    EXPECT_TRUE(Again->Repeat);    // held down: an auto-repeat

    TKeyInput Release = Press;
    Release.Press = false;
    std::optional<TInputEvent> Up = TranslateKey(Release, Down);
    ASSERT_TRUE(Up);
    EXPECT_EQ(Up->Kind, ekKeyUp);
    EXPECT_FALSE(Down.test(KeyC));
    EXPECT_FALSE(TranslateKey(Press, Down)->Repeat);

    // Shift+Tab comes as ISO_Left_Tab, which carries Shift even when the state does not say so.
    TKeyInput BackTab;
    BackTab.Symbols = KeyOf(KeyTab, XK_ISO_Left_Tab, {XK_Tab});
    EXPECT_EQ(TranslateKey(BackTab, Down)->Shift, ssShift);

    TKeyInput Outside;
    Outside.Symbols.Keycode = 300;
    EXPECT_FALSE(TranslateKey(Outside, Down));
}

TEST(KeyTranslation, AReleaseWithAPressRightBehindIsAnAutoRepeat)
{
    struct TRow
    {
        const char* Name;
        bool NextIsPress;
        unsigned NextKeycode;
        std::uint32_t NextTime;
        bool Repeat;
    };
    const TRow Rows[] = {
        {"same key, same time", true, KeyC, 5000, true},
        {"same key, 20 ms later", true, KeyC, 5020, true},
        {"same key, 21 ms later", true, KeyC, 5021, false},
        {"another key", true, KeyX, 5000, false},
        {"a release behind", false, KeyC, 5000, false},
        {"an earlier press", true, KeyC, 4990, false},
    };
    for (const TRow& Row : Rows)
    {
        SCOPED_TRACE(Row.Name);
        EXPECT_EQ(ReleaseIsAutoRepeat(KeyC, 5000, Row.NextIsPress, Row.NextKeycode, Row.NextTime), Row.Repeat);
    }
}

TEST(ButtonTranslation, ButtonsWheelAndDoubleClicks)
{
    TClickHistory History;
    struct TRow
    {
        const char* Name;
        TButtonInput Input;
        std::optional<TEventKind> Kind;
        int ClickCount;
    };
    const TRow Rows[] = {
        {"first press", {true, Button1, {10, 10}, 0, 1000}, ekMouseDown, 1},
        {"its release", {false, Button1, {10, 10}, 0, 1050}, ekMouseUp, 1},
        {"second press in time and near", {true, Button1, {12, 8}, 0, 1400}, ekMouseDown, 2},
        {"third press starts a pair", {true, Button1, {12, 8}, 0, 1500}, ekMouseDown, 1},
        {"fourth press ends it", {true, Button1, {12, 8}, 0, 1600}, ekMouseDown, 2},
        {"fifth press", {true, Button1, {12, 8}, 0, 1650}, ekMouseDown, 1},
        {"too far", {true, Button1, {15, 8}, 0, 1700}, ekMouseDown, 1},
        {"another button", {true, Button3, {15, 8}, 0, 1750}, ekMouseDown, 1},
        {"back to the first", {true, Button1, {15, 8}, 0, 1800}, ekMouseDown, 1},
        {"too late", {true, Button1, {15, 8}, 0, 2301}, ekMouseDown, 1},
        {"just in time", {true, Button1, {15, 8}, 0, 2801}, ekMouseDown, 2},
        {"middle", {true, Button2, {15, 8}, 0, 3750}, ekMouseDown, 1},
        {"wheel press", {true, Button4, {15, 8}, 0, 4000}, ekMouseWheel, 1},
        {"wheel release", {false, Button4, {15, 8}, 0, 4001}, std::nullopt, 0},
        {"button 8", {true, 8, {15, 8}, 0, 5000}, std::nullopt, 0},
    };
    for (const TRow& Row : Rows)
    {
        SCOPED_TRACE(Row.Name);
        const std::optional<TInputEvent> Event = TranslateButton(Row.Input, History);
        ASSERT_EQ(Event.has_value(), Row.Kind.has_value());
        if (!Event)
            continue;
        EXPECT_EQ(Event->Kind, *Row.Kind);
        EXPECT_EQ(Event->ClickCount, Row.ClickCount);
        EXPECT_EQ(Event->Position, Row.Input.Position);
        EXPECT_EQ(Event->Time, Row.Input.Time);
    }

    TClickHistory Fresh;
    EXPECT_EQ(TranslateButton({true, Button3, {0, 0}, 0, 0}, Fresh)->Button, mbRight);
    EXPECT_EQ(TranslateButton({true, Button2, {0, 0}, 0, 0}, Fresh)->Button, mbMiddle);
    EXPECT_EQ(TranslateButton({true, Button5, {0, 0}, 0, 0}, Fresh)->WheelDelta, -1);
    EXPECT_EQ(TranslateButton({true, Button4, {0, 0}, ShiftMask, 0}, Fresh)->WheelDelta, 1);
    EXPECT_EQ(TranslateButton({false, Button1, {0, 0}, ShiftMask | ControlMask, 0}, Fresh)->Shift, ssShift | ssCtrl);
}

TEST(FocusTranslation, OnlyRealFocusChangesCount)
{
    EXPECT_TRUE(FocusChangeCounts(NotifyNormal, NotifyNonlinear));
    EXPECT_TRUE(FocusChangeCounts(NotifyWhileGrabbed, NotifyAncestor));
    EXPECT_FALSE(FocusChangeCounts(NotifyGrab, NotifyNonlinear));
    EXPECT_FALSE(FocusChangeCounts(NotifyUngrab, NotifyNonlinear));
    EXPECT_FALSE(FocusChangeCounts(NotifyNormal, NotifyPointer));
    EXPECT_FALSE(FocusChangeCounts(NotifyNormal, NotifyInferior));
}

}    // namespace

namespace
{

// A pointer event after some presses and releases: does it show the window lost the pointer?
struct THeldCase
{
    const char* What;
    std::vector<std::pair<bool, unsigned>> Before;    // press or release, button
    unsigned State;                                   // the later event's state
    bool Lost;
};

}    // namespace

TEST(PointerLoss, AStateWithoutAHeldButtonShowsItsReleaseWentElsewhere)
{
    const THeldCase Cases[] = {
        {"nothing held", {}, 0, false},
        {"nothing held, others' buttons down", {}, Button1Mask | Button3Mask, false},
        {"left held and down", {{true, 1}}, Button1Mask, false},
        {"left held, modifiers only", {{true, 1}}, ShiftMask | Mod2Mask, true},
        {"left held, another button down", {{true, 1}}, Button3Mask, true},
        {"left and right held, right gone", {{true, 1}, {true, 3}}, Button1Mask, true},
        {"left and right held, both down", {{true, 1}, {true, 3}}, Button1Mask | Button3Mask | LockMask, false},
        {"left released", {{true, 1}, {false, 1}}, 0, false},
        {"middle held", {{true, 2}}, Button2Mask, false},
        {"middle held, gone", {{true, 2}}, 0, true},
        {"a wheel notch holds nothing", {{true, 4}}, 0, false},
        {"a release never pressed", {{false, 1}}, 0, false},
    };
    for (const THeldCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        THeldButtons Held;
        for (const auto& [Press, Button] : Case.Before)
            Held.Note(Press, Button);
        EXPECT_EQ(Held.LostIn(Case.State), Case.Lost);
    }
    THeldButtons Held;
    Held.Note(true, 1);
    EXPECT_TRUE(Held.Any());
    Held.Forget();
    EXPECT_FALSE(Held.Any());
    EXPECT_FALSE(Held.LostIn(0)) << "a button forgotten is not lost twice";
}

TEST(PointerLoss, OnlyAGrabWhileAButtonIsHeldTakesThePointer)
{
    struct
    {
        int Mode;
        bool Held;
        bool Taken;
    } const Cases[] = {
        {NotifyGrab, true, true},    {NotifyGrab, false, false},     {NotifyNormal, true, false},
        {NotifyUngrab, true, false}, {NotifyWhileGrabbed, true, false},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE("mode " + std::to_string(Case.Mode) + (Case.Held ? ", held" : ""));
        EXPECT_EQ(GrabTookPointer(Case.Mode, Case.Held), Case.Taken);
    }
}
