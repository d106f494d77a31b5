// The program's window as window managers and other clients see it, and how the program ends.
#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramSession.h"

using ::testing::Contains;
using ::testing::Not;

namespace
{

class TWindowManagerTest : public ::testing::TestWithParam<TWindowManagerKind>
{
};

std::string NameOf(const ::testing::TestParamInfo<TWindowManagerKind>& Info)
{
    return WindowManagerName(Info.param);
}

// left, right, top, bottom as the window manager announces them.
std::vector<long> FrameExtents(TProgramSession& S)
{
    std::vector<long> Extents;
    WaitUntil(
        [&] {
            Extents = S.Client().PropertyLongs(S.Window(), "_NET_FRAME_EXTENTS");
            return Extents.size() == 4;
        },
        5000);
    return Extents;
}

TEST_P(TWindowManagerTest, WindowPropertiesAreWhatTheWindowManagerNeeds)
{
    TProgramSession S(GetParam());
    TXClient& C = S.Client();
    const unsigned long W = S.Window();

    std::string Type;
    EXPECT_EQ(C.PropertyBytes(W, "WM_NAME", &Type).value_or("<none>"), "Painoindeksi");
    EXPECT_EQ(Type, "STRING");
    EXPECT_EQ(C.PropertyBytes(W, "_NET_WM_NAME", &Type).value_or("<none>"), "Painoindeksi");
    EXPECT_EQ(Type, "UTF8_STRING");
    EXPECT_EQ(C.PropertyBytes(W, "WM_ICON_NAME", &Type).value_or("<none>"), "Tuvelka");
    EXPECT_EQ(C.PropertyBytes(W, "_NET_WM_ICON_NAME", &Type).value_or("<none>"), "Tuvelka");
    EXPECT_EQ(Type, "UTF8_STRING");
    EXPECT_EQ(C.PropertyBytes(W, "WM_CLASS").value_or("<none>"), std::string("tuvelka\0Tuvelka\0", 16));
    EXPECT_EQ(C.PropertyLongs(W, "_NET_WM_PID"), std::vector<long>{S.Program().Pid()});

    const std::vector<std::string> Protocols = C.PropertyAtoms(W, "WM_PROTOCOLS");
    EXPECT_THAT(Protocols, Contains("WM_DELETE_WINDOW"));
    EXPECT_THAT(Protocols, Contains("_NET_WM_PING"));

    // XSizeHints on the wire: flags, x, y, width, height, min w/h, max w/h, ...
    const std::vector<long> Hints = C.PropertyLongs(W, "WM_NORMAL_HINTS");
    ASSERT_GE(Hints.size(), 9u);
    constexpr long PMinSize = 1L << 4, PMaxSize = 1L << 5;
    EXPECT_EQ(Hints[0] & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ((std::vector<long>{Hints[5], Hints[6], Hints[7], Hints[8]}),
              (std::vector<long>{ClientWidth, ClientHeight, ClientWidth, ClientHeight}));

    // Motif: flags, functions, decorations. A window that cannot be resized or maximised, with
    // its title bar and border kept (decorations 0 would take the frame away).
    const std::vector<long> Motif = C.PropertyLongs(W, "_MOTIF_WM_HINTS");
    ASSERT_EQ(Motif.size(), 5u);
    constexpr long FuncResize = 2, FuncMove = 4, FuncMinimize = 8, FuncMaximize = 16, FuncClose = 32;
    constexpr long DecorBorder = 2, DecorTitle = 8, DecorMaximize = 64;
    EXPECT_EQ(Motif[0] & 3, 3);
    EXPECT_EQ(Motif[1] & (FuncMove | FuncMinimize | FuncClose), FuncMove | FuncMinimize | FuncClose);
    EXPECT_EQ(Motif[1] & (FuncResize | FuncMaximize), 0);
    EXPECT_EQ(Motif[2] & (DecorBorder | DecorTitle), DecorBorder | DecorTitle);
    EXPECT_EQ(Motif[2] & DecorMaximize, 0);

    EXPECT_THAT(S.NetWmState(), Contains("_NET_WM_STATE_ABOVE"));
    // The window manager's reading of the hints: nothing offered that would change the size.
    const std::vector<std::string> Allowed = C.PropertyAtoms(W, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_THAT(Allowed, Contains("_NET_WM_ACTION_CLOSE"));
    EXPECT_THAT(Allowed, Not(Contains("_NET_WM_ACTION_RESIZE")));
    EXPECT_THAT(Allowed, Not(Contains("_NET_WM_ACTION_MAXIMIZE_HORZ")));

    const TWindowGeometry G = C.Geometry(W);
    EXPECT_EQ(G.Width, ClientWidth);
    EXPECT_EQ(G.Height, ClientHeight);
}

TEST_P(TWindowManagerTest, IconHasThreeSizesInBlackSilverGreyAndTransparent)
{
    TProgramSession S(GetParam());
    const std::vector<long> Icon = S.Client().PropertyLongs(S.Window(), "_NET_WM_ICON");
    std::vector<std::string> Sizes;
    for (std::size_t At = 0; At + 2 <= Icon.size();)
    {
        const long Width = Icon[At], Height = Icon[At + 1];
        Sizes.push_back(std::to_string(Width) + "x" + std::to_string(Height));
        const std::size_t Count = static_cast<std::size_t>(Width * Height);
        ASSERT_LE(At + 2 + Count, Icon.size()) << "image " << Sizes.back() << " runs past the property";
        int Opaque = 0;
        for (std::size_t I = 0; I < Count; ++I)
        {
            const unsigned long Argb = static_cast<unsigned long>(Icon[At + 2 + I]) & 0xFFFFFFFFul;
            const unsigned long Alpha = Argb >> 24, Rgb = Argb & 0xFFFFFF;
            if (Alpha == 0)
                continue;
            ++Opaque;
            EXPECT_EQ(Alpha, 0xFFu) << Sizes.back() << " pixel " << I;
            EXPECT_TRUE(Rgb == 0x000000 || Rgb == 0xC0C0C0 || Rgb == 0x808080)
                << Sizes.back() << " pixel " << I << " is " << Hex(static_cast<std::uint32_t>(Rgb));
        }
        EXPECT_GT(Opaque, 0) << Sizes.back() << " is empty";
        At += 2 + Count;
    }
    // MAINICON's two images, then the 48 × 48 one for docks and task switchers.
    EXPECT_EQ(Sizes, (std::vector<std::string>{"32x32", "16x16", "48x48"}));
}

// The outer frame (client plus the extents the window manager announced) centred on the screen,
// and pushed to the top-left corner, not off it, when the screen is smaller than the window.
struct TScreenCase
{
    int Width;
    int Height;
};

void PrintTo(const TScreenCase& Screen, std::ostream* Out)
{
    *Out << Screen.Width << "x" << Screen.Height;
}

class TCentringTest : public ::testing::TestWithParam<std::tuple<TWindowManagerKind, TScreenCase>>
{
};

TEST_P(TCentringTest, FrameIsCentredAndNeverOffTheScreen)
{
    const auto [Kind, Screen] = GetParam();
    TProgramSession S(Kind, Screen.Width, Screen.Height);
    const std::vector<long> E = FrameExtents(S);
    ASSERT_EQ(E.size(), 4u) << "no _NET_FRAME_EXTENTS";
    const int Left = static_cast<int>(E[0]), Right = static_cast<int>(E[1]);
    const int Top = static_cast<int>(E[2]), Bottom = static_cast<int>(E[3]);
    const int ExpectX = std::max(0, (Screen.Width - (ClientWidth + Left + Right)) / 2);
    const int ExpectY = std::max(0, (Screen.Height - (ClientHeight + Top + Bottom)) / 2);

    // With NorthWest gravity the position in the size hints is where the frame is asked to go.
    const std::vector<long> Hints = S.Client().PropertyLongs(S.Window(), "WM_NORMAL_HINTS");
    ASSERT_GE(Hints.size(), 3u);
    constexpr long PPosition = 1L << 2;
    EXPECT_EQ(Hints[0] & PPosition, PPosition);

    // The program moves once more if the extents differ from its guess: wait for the place to settle.
    TWindowGeometry G;
    const bool Asked = WaitUntil(
        [&] {
            const std::vector<long> Now = S.Client().PropertyLongs(S.Window(), "WM_NORMAL_HINTS");
            return Now.size() >= 3 && Now[1] == ExpectX && Now[2] == ExpectY;
        },
        3000);
    EXPECT_TRUE(Asked) << "asked for the frame at " << Hints[1] << "," << Hints[2] << ", expected " << ExpectX << ","
                       << ExpectY << " (extents " << Left << "," << Right << "," << Top << "," << Bottom << ")";
    // icewm keeps a window larger than the screen as far on it as it can by pushing its frame's
    // border past the edges, whatever the position asked: there the client itself must be on the screen.
    const bool WmTrimsBorders = Kind == wmkIcewm
                                && (ClientWidth + Left + Right > Screen.Width || ClientHeight + Top + Bottom > Screen.Height);
    const bool Placed = WaitUntil(
        [&] {
            G = S.Client().Geometry(S.Window());
            if (WmTrimsBorders)
                return G.X >= 0 && G.Y >= 0;
            return G.X - Left == ExpectX && G.Y - Top == ExpectY;
        },
        3000);
    EXPECT_TRUE(Placed) << "frame at " << G.X - Left << "," << G.Y - Top << ", expected " << ExpectX << ","
                        << ExpectY;
    EXPECT_EQ(G.Width, ClientWidth);
    EXPECT_EQ(G.Height, ClientHeight);
    if (!WmTrimsBorders)
    {
        const TWindowGeometry Frame = S.Client().Geometry(S.Client().TopLevelOf(S.Window()));
        EXPECT_EQ(Frame.X, ExpectX);
        EXPECT_EQ(Frame.Y, ExpectY);
    }
}

std::string CentringName(const ::testing::TestParamInfo<std::tuple<TWindowManagerKind, TScreenCase>>& Info)
{
    const auto& [Kind, Screen] = Info.param;
    return std::string(WindowManagerName(Kind)) + "_" + std::to_string(Screen.Width) + "x"
           + std::to_string(Screen.Height);
}

INSTANTIATE_TEST_SUITE_P(Screens, TCentringTest,
                         ::testing::Combine(::testing::Values(wmkOpenbox, wmkIcewm),
                                            ::testing::Values(TScreenCase{1280, 1024}, TScreenCase{200, 150})),
                         CentringName);

// Another normal window opened on top of ours and activated does not cover it.
TEST_P(TWindowManagerTest, StaysAboveAnActivatedWindowOverIt)
{
    TProgramSession S(GetParam());
    TXClient& C = S.Client();
    ASSERT_TRUE(S.WaitPixel(GaugeTop, Green));
    const TWindowGeometry Ours = C.Geometry(S.Window());
    constexpr std::uint32_t Blue = 0x0000FF;
    const unsigned long Other = C.CreateWindow("Other", Ours.X - 20, Ours.Y - 20, ClientWidth + 40, ClientHeight + 40,
                                               Blue);
    ASSERT_TRUE(C.WaitViewable(Other, 5000));
    ASSERT_TRUE(WaitUntil([&] { return C.TopLevelOf(Other) != Other; }, 5000)) << "the other window is not managed";
    // Activated, and raised as well: a window manager may activate without raising.
    for (const char* Command : {"windowactivate", "windowraise"})
    {
        const TCommandResult R = S.Run({"xdotool", Command, std::to_string(Other)});
        ASSERT_EQ(R.ExitCode, 0) << Command << ": " << R.Err;
    }
    ASSERT_TRUE(WaitUntil(
        [&] { return C.PropertyLongs(C.Root(), "_NET_ACTIVE_WINDOW") == std::vector<long>{static_cast<long>(Other)}; },
        5000))
        << "the other window was never activated";
    // It really lies over ours: its pixels show just outside our frame.
    const TWindowGeometry OtherPlace = C.Geometry(Other);
    ASSERT_LT(OtherPlace.X, Ours.X);
    ASSERT_GT(OtherPlace.X + OtherPlace.Width, Ours.X + Ours.Width);

    const std::vector<long> Stacking = C.PropertyLongs(C.Root(), "_NET_CLIENT_LIST_STACKING");
    const auto OursAt = std::find(Stacking.begin(), Stacking.end(), static_cast<long>(S.Window()));
    const auto OtherAt = std::find(Stacking.begin(), Stacking.end(), static_cast<long>(Other));
    ASSERT_NE(OursAt, Stacking.end());
    ASSERT_NE(OtherAt, Stacking.end());
    EXPECT_GT(OursAt, OtherAt) << "ours is below the activated window (list bottom to top)";
    // And on the screen: the gauge, not the other window's blue.
    EXPECT_EQ(Hex(S.Pixel(GaugeTop)), Hex(Green));
    EXPECT_THAT(S.NetWmState(), Contains("_NET_WM_STATE_ABOVE"));
}

bool HasState(TProgramSession& S, const std::string& State)
{
    const std::vector<std::string> States = S.NetWmState();
    return std::find(States.begin(), States.end(), State) != States.end();
}

// Returns once the window manager has handled every request sent before: it handles them in
// order, and the skip-pager state it grants shows in _NET_WM_STATE.
void SyncWithWindowManager(TProgramSession& S)
{
    const std::string Id = std::to_string(S.Window());
    for (const char* Change : {"add,skip_pager", "remove,skip_pager"})
    {
        ASSERT_EQ(S.Run({"wmctrl", "-i", "-r", Id, "-b", Change}).ExitCode, 0);
        const bool Want = Change[0] == 'a';
        ASSERT_TRUE(WaitUntil([&] { return HasState(S, "_NET_WM_STATE_SKIP_PAGER") == Want; }, 5000))
            << "the window manager did not answer " << Change;
    }
}

// Neither a maximise request nor a resize changes the size.
TEST_P(TWindowManagerTest, MaximiseAndResizeLeaveTheSize)
{
    TProgramSession S(GetParam());
    const std::string Id = std::to_string(S.Window());
    std::vector<std::vector<std::string>> Requests = {{"wmctrl", "-i", "-r", Id, "-b", "add,maximized_vert,maximized_horz"}};
    Requests.push_back({"xdotool", "windowsize", Id, "600", "500"});
    Requests.push_back({"xdotool", "windowsize", Id, "100", "80"});
    // icewm grants another client's configure request as asked, past the size hints; the program
    // then asks for its own size back, so there the size must return. openbox never lets it go.
    const bool ComesBack = GetParam() == wmkIcewm;
    for (const std::vector<std::string>& Request : Requests)
    {
        const std::string What = Request[0] + " " + Request.back();
        ASSERT_EQ(S.Run(Request).ExitCode, 0) << What;
        SyncWithWindowManager(S);
        if (ComesBack)
        {
            ASSERT_TRUE(WaitUntil(
                [&] {
                    const TWindowGeometry Now = S.Client().Geometry(S.Window());
                    return Now.Width == ClientWidth && Now.Height == ClientHeight;
                },
                3000))
                << What << ": the size did not come back";
        }
        // A change may still come as a second step (the program answering a configure): the
        // size has to hold for a while, not only at one instant.
        TWindowGeometry G;
        const bool Changed = WaitUntil(
            [&] {
                G = S.Client().Geometry(S.Window());
                return G.Width != ClientWidth || G.Height != ClientHeight;
            },
            300);
        EXPECT_FALSE(Changed) << What << ": the client became " << G.Width << "x" << G.Height;
    }
    // Still drawn in full after all of it.
    EXPECT_TRUE(S.WaitPixel(GaugeTop, Green));
    EXPECT_TRUE(S.WaitPixel(GaugeBottom, Green));
}

TEST_P(TWindowManagerTest, ClosedByTheWindowManagerExitsWithZero)
{
    TProgramSession S(GetParam());
    const TCommandResult R = S.Run({"wmctrl", "-c", "Painoindeksi"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(S.Program().WaitExit(10000), std::optional<int>(0)) << S.Program().Stderr();
    EXPECT_EQ(S.Program().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TWindowManagerTest, ::testing::Values(wmkOpenbox, wmkIcewm), NameOf);

class TSignalTest : public ::testing::TestWithParam<int>
{
};

TEST_P(TSignalTest, EndsWithZero)
{
    TProgramSession S(wmkOpenbox);
    S.Program().Signal(GetParam());
    EXPECT_EQ(S.Program().WaitExit(10000), std::optional<int>(0)) << S.Program().Stderr();
    EXPECT_EQ(S.Program().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, TSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& Info) {
                             return Info.param == SIGTERM ? "SIGTERM" : Info.param == SIGHUP ? "SIGHUP" : "SIGINT";
                         });

TEST(ProgramTest, ServerGoingAwayEndsWithZero)
{
    TProgramSession S(wmkOpenbox);
    S.DropClient();
    S.Server().Kill();
    EXPECT_EQ(S.Program().WaitExit(10000), std::optional<int>(0)) << S.Program().Stderr();
}

struct TNoDisplayCase
{
    const char* Name;
    std::optional<std::string> Display;
};

void PrintTo(const TNoDisplayCase& Case, std::ostream* Out)
{
    *Out << "DISPLAY=" << Case.Display.value_or("(unset)");
}

class TNoDisplayTest : public ::testing::TestWithParam<TNoDisplayCase>
{
};

TEST_P(TNoDisplayTest, ExitsWithOneAndOneLine)
{
    TProcess Program({ProgramPath()}, {{"DISPLAY", GetParam().Display}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(Program.WaitExit(10000), std::optional<int>(1));
    const std::string Err = Program.Stderr();
    EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
    EXPECT_EQ(Err.rfind("Application Error: cannot open display", 0), 0u) << Err;
    EXPECT_TRUE(Err.ends_with(" (start-up)\n")) << Err;
    EXPECT_EQ(Program.Stdout(), "");
}

INSTANTIATE_TEST_SUITE_P(Displays, TNoDisplayTest,
                         ::testing::Values(TNoDisplayCase{"Unset", std::nullopt},
                                           TNoDisplayCase{"NoServer", std::string(":4999")}),
                         [](const ::testing::TestParamInfo<TNoDisplayCase>& Info) { return Info.param.Name; });

}    // namespace
