// TX11Display on a private Xvfb, seen from outside: the probe program opens the window as the
// real program does and prints its events; the test reads properties, geometry and pixels with
// its own X client and drives real input through XTEST with xdotool.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "e2e/support/Process.h"
#include "e2e/support/XClient.h"
#include "e2e/support/XServer.h"

namespace
{

// Each test runs against live processes: a private X server, in most cases a window manager, an
// observing X client and the probe. X11DisplayTest::Start brings them up in that order, and TProbe
// returns once the first frame is on screen or its waits have run out. From there a test acts
// through command line tools or its own client. It then reads the effect from the probe's output
// lines, which WaitForLine hands over in sequence, or polls the server with WaitUntil. Because the
// lines are consumed as they are read, the order of the waits within a test matters.
constexpr int ClientWidth = 290;
constexpr int ClientHeight = 229;
constexpr std::uint32_t FillPixel = 0x336699;
// Marks the surface's origin: the tests find this colour at (0, 0) and (7, 7) and the fill at (8,
// 8), so a frame that is shifted, or only partly sent, shows up in a few single pixels.
constexpr std::uint32_t MarkerPixel = 0xFF0000;
constexpr std::uint32_t FacePixel = 0xC0C0C0;
constexpr int LineTimeoutMs = 3000;

bool Contains(const std::vector<std::string>& Names, const std::string& Name)
{
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

struct TExtents
{
    // The order is that of _NET_FRAME_EXTENTS, left, right, top, bottom. Extents() fills the
    // struct by position from the property, so reordering the fields would silently swap sides.
    long Left = 0, Right = 0, Top = 0, Bottom = 0;
};

// The probe on a server: started, its first frame presented, its window found and viewable.
class TProbe
{
public:
    // Nothing is asserted here, as a constructor cannot use the fatal macros. A failed step leaves
    // its trace in the fields instead: Ready empty, Window 0 or Painted false, and the caller must
    // check those it depends on.
    TProbe(const TXServer& Server, TXClient& Client, std::vector<std::string> Args = {})
    {
        // The program's path goes in front, so callers pass options alone: {"--no-top"} becomes
        // the path followed by --no-top.
        Args.insert(Args.begin(), TUVELKA_X11_PROBE);
        Process = std::make_unique<TProcess>(Args, std::vector<TEnvChange>{Server.DisplayEnv()});
        Ready = Process->WaitForLine("ready", 5000).value_or("");
        // The title alone would not do: some tests start a second probe while the fixture's own is
        // still running, and both windows carry the same name. The process id picks the right one.
        Window = Client.FindWindow("Painoindeksi", 3000, Process->Pid());
        if (Window != 0 && Client.WaitViewable(Window, 3000))
        {
            // The first frame follows the first Expose: wait for it to reach the server.
            Painted = WaitUntil(
                [&] {
                    // Both colours are needed: the marker shows that the origin has arrived, the
                    // fill that the area beyond it has too.
                    return Client.Pixel(Window, 0, 0) == MarkerPixel
                           && Client.Pixel(Window, 100, 100) == FillPixel;
                },
                3000);
        }
    }

    std::unique_ptr<TProcess> Process;
    std::string Ready;
    unsigned long Window = 0;
    bool Painted = false;
};

class X11DisplayTest : public ::testing::Test
{
protected:
    // Members end in reverse order: the probe, then our client, then the WM and the server.
    void Start(int Width, int Height, std::optional<TWindowManagerKind> Manager, std::vector<std::string> Args = {})
    {
        // The window manager has to be running before the probe maps its window, or the first
        // placement would happen without a frame. The client comes before the probe because TProbe
        // uses it to find the window and read its pixels.
        Server = std::make_unique<TXServer>(Width, Height);
        if (Manager)
            Wm = std::make_unique<TWindowManager>(*Server, *Manager);
        Client = std::make_unique<TXClient>(Server->DisplayName());
        Probe = std::make_unique<TProbe>(*Server, *Client, std::move(Args));
        // rfind with position 0 is a prefix test: it matches at the very start or not at all. A
        // probe that never reported leaves Ready empty, which fails here and prints what it wrote
        // to stderr.
        ASSERT_EQ(Probe->Ready.rfind("ready", 0), 0u) << Probe->Process->Stderr();
        ASSERT_NE(Probe->Window, 0u);
        ASSERT_TRUE(Probe->Painted);
    }

    // The probe goes first, while its server still runs, and the server last. Resetting an empty
    // pointer does nothing, so this also holds without a window manager, after a Start that
    // stopped halfway, and for a test that has already dropped its client.
    void TearDown() override
    {
        Probe.reset();
        Client.reset();
        Wm.reset();
        Server.reset();
        ReapOrphans();
    }

    unsigned long Window() const { return Probe->Window; }
    TProcess& Output() { return *Probe->Process; }

    TExtents Extents()
    {
        const std::vector<long> E = Client->PropertyLongs(Window(), "_NET_FRAME_EXTENTS");
        // With no window manager to set the property the list is empty, and the frame then counts
        // as zero on all sides.
        return E.size() >= 4 ? TExtents{E[0], E[1], E[2], E[3]} : TExtents{};
    }

    // Keys through XTEST go to whoever has the focus: make sure that is us.
    void ExpectFocused()
    {
        ASSERT_TRUE(WaitUntil([&] { return Client->FocusWindow() == Window(); }, 3000))
            << "focus is on " << Client->FocusWindow();
    }

    TCommandResult Run(const std::vector<std::string>& Argv) { return RunOn(*Server, Argv); }
    // The window id as a decimal string, the form in which it goes to wmctrl (with -i) and
    // xdotool.
    std::string Id() const { return std::to_string(Window()); }

    std::unique_ptr<TXServer> Server;
    std::unique_ptr<TWindowManager> Wm;
    std::unique_ptr<TXClient> Client;
    std::unique_ptr<TProbe> Probe;
};

// G is the client area's place on the screen, so taking off the left and top extents gives the
// frame's corner, and it is the frame that must be centred. With extents 1, 1, 20, 1 on 1280 x
// 1024 the outer size is 292 x 250, the frame belongs at (494, 387) and the client area at (495,
// 407). The maximum with 0 covers a frame larger than the screen, whose half difference would be
// negative.
void ExpectCentred(TXClient& Client, unsigned long Window, const TExtents& E, int ScreenWidth, int ScreenHeight)
{
    const TWindowGeometry G = Client.Geometry(Window);
    EXPECT_EQ(G.Width, ClientWidth);
    EXPECT_EQ(G.Height, ClientHeight);
    const long OuterWidth = ClientWidth + E.Left + E.Right, OuterHeight = ClientHeight + E.Top + E.Bottom;
    EXPECT_EQ(G.X - E.Left, std::max(0L, (ScreenWidth - OuterWidth) / 2));
    EXPECT_EQ(G.Y - E.Top, std::max(0L, (ScreenHeight - OuterHeight) / 2));
}

}    // namespace

TEST(X11DisplayOpenTest, NoDisplayGivesOneLineErrorAndExitOne)
{
    struct TCase
    {
        // No value means that DISPLAY is removed from the probe's environment. An empty one is a
        // separate case that must give the same message, while a name that leads to no server is
        // quoted back.
        std::optional<std::string> Display;
        std::string Message;
    };
    const TCase Cases[] = {
        {std::nullopt, "cannot open display (DISPLAY is not set)\n"},
        {std::string(""), "cannot open display (DISPLAY is not set)\n"},
        {std::string(":987"), "cannot open display \":987\"\n"},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Display.value_or("(unset)"));
        const TCommandResult R = RunCommand({TUVELKA_X11_PROBE}, {{"DISPLAY", Case.Display}});
        EXPECT_EQ(R.ExitCode, 1);
        // The whole of stderr is compared, so a second line from Xlib or the probe would fail the
        // case as surely as a wrong text.
        EXPECT_EQ(R.Err, Case.Message);
        EXPECT_EQ(R.Out, "");
    }
}

// ---- under openbox -------------------------------------------------------------------------------

class X11DisplayOpenboxTest : public X11DisplayTest
{
protected:
    void SetUp() override { Start(1280, 1024, wmkOpenbox); }
};

TEST_F(X11DisplayOpenboxTest, WindowCarriesItsPropertiesBeforeTheWmSeesIt)
{
    TXClient& C = *Client;
    const unsigned long W = Window();
    // WM_CLASS holds two strings, each with its own terminating zero. The length is spelled out, 8
    // + 8 = 16 bytes, because a std::string built from the literal alone would end at the first
    // zero.
    EXPECT_EQ(C.PropertyBytes(W, "WM_CLASS").value_or(""), std::string("tuvelka\0Tuvelka\0", 16));
    EXPECT_EQ(C.PropertyBytes(W, "WM_NAME").value_or(""), "Painoindeksi");
    EXPECT_EQ(C.PropertyBytes(W, "WM_ICON_NAME").value_or(""), "Tuvelka");
    std::string Type;
    EXPECT_EQ(C.PropertyBytes(W, "_NET_WM_NAME", &Type).value_or(""), "Painoindeksi");
    EXPECT_EQ(Type, "UTF8_STRING");
    EXPECT_EQ(C.PropertyBytes(W, "_NET_WM_ICON_NAME", &Type).value_or(""), "Tuvelka");
    EXPECT_EQ(Type, "UTF8_STRING");

    EXPECT_EQ(C.PropertyLongs(W, "_NET_WM_PID"), std::vector<long>{Output().Pid()});
    char Host[256] = {};
    // One byte less than the buffer is offered, so the last one stays zero: gethostname need not
    // terminate a name it had to cut.
    gethostname(Host, sizeof Host - 1);
    EXPECT_EQ(C.PropertyBytes(W, "WM_CLIENT_MACHINE").value_or(""), Host);
    // The window is its own client leader, and further down its own window group as well.
    EXPECT_EQ(C.PropertyLongs(W, "WM_CLIENT_LEADER"), std::vector<long>{static_cast<long>(W)});

    const std::vector<std::string> Protocols = C.PropertyAtoms(W, "WM_PROTOCOLS");
    EXPECT_TRUE(Contains(Protocols, "WM_DELETE_WINDOW"));
    EXPECT_TRUE(Contains(Protocols, "_NET_WM_PING"));
    EXPECT_EQ(C.PropertyAtoms(W, "_NET_WM_WINDOW_TYPE"), std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"});
    EXPECT_TRUE(Contains(C.PropertyAtoms(W, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(C.PropertyLongs(W, "_MOTIF_WM_HINTS"), (std::vector<long>{3, 44, 58, 0, 0}));

    // WM_NORMAL_HINTS: flags, x, y, w, h, min w/h, max w/h, ..., win_gravity last.
    const std::vector<long> Normal = C.PropertyLongs(W, "WM_NORMAL_HINTS");
    ASSERT_EQ(Normal.size(), 18u);
    const long PPosition = 4, PMinSize = 16, PMaxSize = 32, PWinGravity = 512, NorthWestGravity = 1;
    // Masking lets other flags be set without failing the test. The four that matter add up to 4 +
    // 16 + 32 + 512 = 564. Without its flag a window manager ignores the field that belongs to it,
    // however well it is filled.
    EXPECT_EQ(Normal[0] & (PPosition | PMinSize | PMaxSize | PWinGravity), PPosition | PMinSize | PMaxSize | PWinGravity);
    EXPECT_EQ((std::vector<long>{Normal[5], Normal[6], Normal[7], Normal[8]}),
              (std::vector<long>{ClientWidth, ClientHeight, ClientWidth, ClientHeight}));
    EXPECT_EQ(Normal[17], NorthWestGravity);

    // WM_HINTS: flags, input, initial_state, ..., window_group last.
    const std::vector<long> Hints = C.PropertyLongs(W, "WM_HINTS");
    ASSERT_EQ(Hints.size(), 9u);
    EXPECT_EQ(Hints[1], 1);    // input True
    EXPECT_EQ(Hints[2], 1);    // NormalState
    EXPECT_EQ(Hints[8], static_cast<long>(W));

    // _NET_WM_ICON: width, height, pixels, for each image in order.
    const std::vector<long> Icon = C.PropertyLongs(W, "_NET_WM_ICON");
    // Two images, each with a width and a height before its pixels: 2 + 1024 + 2 + 256 = 1284
    // items. The second image's size is therefore at 1026 and 1027, and its pixels start at 1028.
    ASSERT_EQ(Icon.size(), 2 + 32 * 32 + 2 + 16 * 16u);
    EXPECT_EQ((std::vector<long>{Icon[0], Icon[1]}), (std::vector<long>{32, 32}));
    EXPECT_EQ((std::vector<long>{Icon[2 + 1024], Icon[3 + 1024]}), (std::vector<long>{16, 16}));
    // Every pixel, as the property is sent in pieces: the transparent corner, then grey (Xlib
    // sign-extends 32-bit items into longs).
    for (const std::size_t Start : {std::size_t{2}, std::size_t{2 + 1024 + 2}})
    {
        const std::size_t Count = Start == 2 ? 1024 : 256;
        EXPECT_EQ(Icon[Start], 0) << "image at " << Start;
        for (std::size_t I = 1; I < Count; ++I)
            ASSERT_EQ(Icon[Start + I] & 0xFFFFFFFFL, 0xFFC0C0C0L) << "pixel " << I << " of the image at " << Start;
    }
}

TEST_F(X11DisplayOpenboxTest, FrameIsCentredAndTheClientShowsTheSurface)
{
    const TExtents E = Extents();
    EXPECT_GT(E.Top, 0) << "openbox gives the frame a title bar";
    ExpectCentred(*Client, Window(), E, 1280, 1024);
    EXPECT_EQ(Client->Pixel(Window(), 0, 0), MarkerPixel);
    EXPECT_EQ(Client->Pixel(Window(), 7, 7), MarkerPixel);
    EXPECT_EQ(Client->Pixel(Window(), 8, 8), FillPixel);
    // The far corner, (288 + 1, 228), shows that the surface reaches the window's last column and
    // row.
    EXPECT_EQ(Client->Pixel(Window(), ClientWidth - 1, ClientHeight - 1), FillPixel);
}

TEST_F(X11DisplayOpenboxTest, MaximiseAndResizeRequestsLeaveTheSize)
{
    Run({"wmctrl", "-i", "-r", Id(), "-b", "add,maximized_vert,maximized_horz"});
    Run({"xdotool", "windowsize", Id(), "600", "500"});
    Run({"wmctrl", "-i", "-r", Id(), "-e", "0,-1,-1,700,600"});
    // Success here means that nothing changes, so there is no state to poll for; a fixed pause has
    // to stand in for one.
    SleepMs(200);    // let openbox act on all three
    const TWindowGeometry G = Client->Geometry(Window());
    EXPECT_EQ(G.Width, ClientWidth);
    EXPECT_EQ(G.Height, ClientHeight);
}

TEST_F(X11DisplayOpenboxTest, ClicksArriveAtClientCoordinatesAndPairIntoDoubleClicks)
{
    ASSERT_EQ(Run({"xdotool", "mousemove", "--window", Id(), "37", "41", "click", "1"}).ExitCode, 0);
    // On a timeout the line is an empty string, and the prefix test below it fails. The tests
    // compare prefixes because the line goes on with values, such as the time, that differ from
    // run to run.
    const std::string Down = Output().WaitForLine("ekMouseDown", LineTimeoutMs).value_or("");
    EXPECT_EQ(Down.rfind("ekMouseDown x=37 y=41 button=0 count=1 ", 0), 0u) << Down;
    const std::string Up = Output().WaitForLine("ekMouseUp", LineTimeoutMs).value_or("");
    EXPECT_EQ(Up.rfind("ekMouseUp x=37 y=41 button=0 ", 0), 0u) << Up;

    // The right button at the same spot: the left click just before must not count towards the
    // pair, so the first press is 1 again and the second, 40 ms behind, is 2. X's button 3 is the
    // probe's button 1.
    ASSERT_EQ(Run({"xdotool", "click", "--repeat", "2", "--delay", "40", "3"}).ExitCode, 0);
    const std::string First = Output().WaitForLine("ekMouseDown", LineTimeoutMs).value_or("");
    const std::string Second = Output().WaitForLine("ekMouseDown", LineTimeoutMs).value_or("");
    EXPECT_EQ(First.rfind("ekMouseDown x=37 y=41 button=1 count=1 ", 0), 0u) << First;
    EXPECT_EQ(Second.rfind("ekMouseDown x=37 y=41 button=1 count=2 ", 0), 0u) << Second;

    ASSERT_EQ(Run({"xdotool", "click", "4"}).ExitCode, 0);
    const std::string Wheel = Output().WaitForLine("ekMouseWheel", LineTimeoutMs).value_or("");
    EXPECT_NE(Wheel.find(" wheel=1 "), std::string::npos) << Wheel;
}

TEST_F(X11DisplayOpenboxTest, KeysThroughXtestMapToVirtualKeys)
{
    ExpectFocused();
    // A Finnish key of its own (the us map has none); the probe must follow the remapping. Left
    // to xdotool, the mapping would be undone again before the probe could look the key up.
    ASSERT_EQ(Run({"xmodmap", "-e", "keycode 47 = adiaeresis Adiaeresis"}).ExitCode, 0);
    struct TCase
    {
        std::string Keys;
        // The text is printed in hexadecimal, in Latin-1: a is 61, A is 41, ä is e4. A key can
        // have text and still no virtual key, as ä does with key=0, and the reverse holds for Tab
        // and Insert. In shift, 1 is Shift and 2 is Ctrl.
        std::string Down;    // the ekKeyDown line up to the time
    };
    const TCase Cases[] = {
        {"Tab", "ekKeyDown key=9 shift=0 repeat=0 text="},
        {"shift+Tab", "ekKeyDown key=9 shift=1 repeat=0 text="},    // ISO_Left_Tab
        {"ISO_Left_Tab", "ekKeyDown key=9 shift=1 repeat=0 text="},
        {"a", "ekKeyDown key=65 shift=0 repeat=0 text=61"},
        {"shift+a", "ekKeyDown key=65 shift=1 repeat=0 text=41"},
        {"ctrl+Insert", "ekKeyDown key=45 shift=2 repeat=0 text="},
        {"KP_Left", "ekKeyDown key=37 shift=0 repeat=0 text="},
        {"Prior", "ekKeyDown key=33 shift=0 repeat=0 text="},
        {"adiaeresis", "ekKeyDown key=0 shift=0 repeat=0 text=e4"},
        {"shift+adiaeresis", "ekKeyDown key=0 shift=1 repeat=0 text=c4"},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Keys);
        ASSERT_EQ(Run({"xdotool", "key", "--delay", "1", Case.Keys}).ExitCode, 0);
        std::string Line;
        // Modifiers come first as keys of their own; the case's key is the last press.
        for (;;)
        {
            Line = Output().WaitForLine("ekKeyDown", LineTimeoutMs).value_or("");
            // For ctrl+Insert the probe first reports key=17 and then key=45, so the Shift and
            // Ctrl presses are passed over. The empty line of a timeout also leaves the loop,
            // which would otherwise not end when the key is missing.
            if (Line.empty() || (Line.find("key=16 ") == std::string::npos && Line.find("key=17 ") == std::string::npos))
                break;
        }
        EXPECT_EQ(Line.substr(0, Case.Down.size()), Case.Down);
        // The time must follow directly after the expected part, so that surplus text fails: an
        // expected 61 does not pass for 6162.
        EXPECT_EQ(Line.compare(Case.Down.size(), 6, " time="), 0) << Line;
        // The key's number is cut out of the expected line: "ekKeyDown key=" is 14 characters, so
        // the digits run from there to the next space. For the case a this gives 65, and the wait
        // is for "ekKeyUp key=65 ".
        EXPECT_TRUE(Output().WaitForLine("ekKeyUp key=" + Case.Down.substr(14, Case.Down.find(' ', 14) - 14) + " ",
                                         LineTimeoutMs));
    }
}

TEST_F(X11DisplayOpenboxTest, ClipboardServesTextTargetsAndRefusesTheRest)
{
    ExpectFocused();
    Run({"xdotool", "key", "c"});
    // The copy has to be confirmed before anyone asks for the selection: xdotool returns when the
    // key is sent, not when the probe has acted on it.
    ASSERT_TRUE(Output().WaitForLine("copied", LineTimeoutMs));

    const TCommandResult Utf8 = Run({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
    EXPECT_EQ(Utf8.ExitCode, 0);
    EXPECT_EQ(Utf8.Out, "Painoindeksi \xC3\xA4");
    const TCommandResult Latin1 = Run({"xclip", "-o", "-selection", "clipboard", "-t", "STRING"});
    // The same text in Latin-1: ä is the single byte E4 here and the pair C3 A4 in UTF-8, so the
    // two targets cannot be served from one buffer.
    EXPECT_EQ(Latin1.Out, "Painoindeksi \xE4");
    const TCommandResult Targets = Run({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
    for (const char* Target : {"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "STRING", "TEXT",
                               "text/plain;charset=utf-8"})
        EXPECT_NE(Targets.Out.find(std::string(Target) + "\n"), std::string::npos) << Target << " in " << Targets.Out;
    EXPECT_EQ(Run({"xclip", "-o", "-selection", "clipboard", "-t", "image/png"}).ExitCode, 1);

    TXClient& C = *Client;
    EXPECT_EQ(C.Convert("CLIPBOARD", "TEXT").Bytes, "Painoindeksi \xC3\xA4");
    const TSelectionReply Time = C.Convert("CLIPBOARD", "TIMESTAMP");
    ASSERT_EQ(Time.Longs.size(), 1u);
    // The owner must state the server time at which it took the selection; 0 is X's CurrentTime
    // and would tell a requestor nothing.
    EXPECT_NE(Time.Longs[0], 0);
    EXPECT_TRUE(C.Convert("PRIMARY", "UTF8_STRING").Refused) << "only CLIPBOARD was copied to";

    // MULTIPLE converts each pair in order and sets the failed ones to None.
    const TSelectionReply Multiple = C.ConvertMultiple("CLIPBOARD", {"UTF8_STRING", "NO_SUCH_TARGET", "STRING"});
    ASSERT_FALSE(Multiple.Refused);
    // Three pairs of target and property make six items, so the properties are at the odd places
    // 1, 3 and 5. The unknown target in the middle has its property set to 0, and the pair after
    // it must still be converted.
    ASSERT_EQ(Multiple.Longs.size(), 6u);
    EXPECT_EQ(C.AtomName(static_cast<unsigned long>(Multiple.Longs[1])), "TUVELKA_TEST_PAIR_0");
    EXPECT_EQ(Multiple.Longs[3], 0);
    EXPECT_EQ(C.AtomName(static_cast<unsigned long>(Multiple.Longs[5])), "TUVELKA_TEST_PAIR_2");
    EXPECT_EQ(C.RequestorBytes("TUVELKA_TEST_PAIR_0").value_or(""), "Painoindeksi \xC3\xA4");
    EXPECT_EQ(C.RequestorBytes("TUVELKA_TEST_PAIR_2").value_or(""), "Painoindeksi \xE4");
    EXPECT_TRUE(C.ConvertMultiple("CLIPBOARD", {"UTF8_STRING", "STRING"}, true).Refused);

    // A requestor that is gone before its answer arrives must not take us down.
    {
        // The block closes this connection straight after the request, so the probe may be
        // answering to a window that no longer exists. Xlib's default handler ends the program on
        // such an error, so the xclip call below is the real check.
        TXClient Vanishing(Server->DisplayName());
        Vanishing.RequestOnly("CLIPBOARD", "UTF8_STRING");
    }

    // Still alive and serving after all that, and nothing to report.
    EXPECT_EQ(Run({"xclip", "-o", "-selection", "clipboard"}).Out, "Painoindeksi \xC3\xA4");
    EXPECT_EQ(Output().Stderr(), "");
}

TEST_F(X11DisplayOpenboxTest, PrimaryLostToAnotherOwnerIsReported)
{
    ExpectFocused();
    Run({"xdotool", "key", "p"});
    ASSERT_TRUE(Output().WaitForLine("copied", LineTimeoutMs));
    EXPECT_EQ(Run({"xclip", "-o", "-selection", "primary"}).Out, "Painoindeksi \xC3\xA4");
    // xclip -i stays around to serve its text: it is killed with the server's clients at the end.
    TProcess Other({"xclip", "-i", "-selection", "primary", "-quiet", "/dev/null"}, {Server->DisplayEnv()});
    EXPECT_TRUE(Output().WaitForLine("ekSelectionLost", LineTimeoutMs));
}

TEST_F(X11DisplayOpenboxTest, ClosingByTheWmGivesCloseAndExitZero)
{
    // The window announces _NET_WM_PING, so it has to answer as well: a window manager may take a
    // silent window for a hung program.
    EXPECT_TRUE(Client->Ping(Window()));
    ASSERT_EQ(Run({"wmctrl", "-i", "-c", Id()}).ExitCode, 0);
    EXPECT_TRUE(Output().WaitForLine("ekClose", LineTimeoutMs));
    EXPECT_EQ(Output().WaitExit(3000), 0) << Output().Stderr();
}

TEST_F(X11DisplayOpenboxTest, ClipboardIsHandedToTheManagerAtExit)
{
    ExpectFocused();
    Run({"xdotool", "key", "c"});
    ASSERT_TRUE(Output().WaitForLine("copied", LineTimeoutMs));
    TXClient Manager(Server->DisplayName());
    // The manager must own its selection before the close is asked for, because the probe looks
    // for one on its way out. In X a selection's contents are lost with their owner unless
    // somebody has fetched them.
    Manager.BecomeClipboardManager();
    ASSERT_EQ(Run({"wmctrl", "-i", "-c", Id()}).ExitCode, 0);
    EXPECT_EQ(Manager.AwaitSaveTargets(2000), "Painoindeksi \xC3\xA4");
    // The clock starts once the manager has the text, so the limit measures only what the probe
    // still waits for afterwards.
    const std::int64_t Start = SteadyMs();
    EXPECT_EQ(Output().WaitExit(3000), 0) << Output().Stderr();
    EXPECT_LT(SteadyMs() - Start, 1000) << "the manager's answer ends the wait";
}

TEST_F(X11DisplayOpenboxTest, MinimiseAndRestoreKeepThePosition)
{
    const TWindowGeometry Before = Client->Geometry(Window());
    Run({"xdotool", "windowminimize", Id()});
    EXPECT_TRUE(Output().WaitForLine("ekMinimized", LineTimeoutMs));
    Run({"wmctrl", "-i", "-a", Id()});
    EXPECT_TRUE(Output().WaitForLine("ekRestored", LineTimeoutMs));
    ASSERT_TRUE(Client->WaitViewable(Window(), 2000));
    // openbox animates the restore: wait for the frame to settle where it was.
    TWindowGeometry After;
    WaitUntil(
        [&] {
            After = Client->Geometry(Window());
            return After.X == Before.X && After.Y == Before.Y;
        },
        1500);
    // Checked again after the wait, whose result is not used: a window that never came back fails
    // here with both positions in the message.
    EXPECT_EQ(After.X, Before.X);
    EXPECT_EQ(After.Y, Before.Y);
    EXPECT_TRUE(Contains(Client->PropertyAtoms(Window(), "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));
    // The server lost the contents while unmapped: Expose must have had them sent again.
    EXPECT_TRUE(WaitUntil([&] { return Client->Pixel(Window(), 150, 150) == FillPixel; }, 2000));
    EXPECT_EQ(Client->Pixel(Window(), 0, 0), MarkerPixel);
}

TEST_F(X11DisplayOpenboxTest, HeldKeyRepeatsAsPressesWithoutReleases)
{
    ExpectFocused();
    Run({"xdotool", "keydown", "Down"});
    const std::string First = Output().WaitForLine("ekKeyDown", LineTimeoutMs).value_or("");
    EXPECT_EQ(First.rfind("ekKeyDown key=40 shift=0 repeat=0 ", 0), 0u) << First;
    // The server's auto-repeat starts after its delay (660 ms on Xvfb).
    const std::string Repeat = Output().WaitForLine("ekKey", LineTimeoutMs).value_or("");
    // The wait above accepts presses and releases alike. X sends auto-repeat as release and press
    // pairs, so a release that slipped through would be the line found here instead of the repeat.
    EXPECT_EQ(Repeat.rfind("ekKeyDown key=40 shift=0 repeat=1 ", 0), 0u) << Repeat;
    Run({"xdotool", "keyup", "Down"});
    std::string Line;
    // Any number of repeats may have been printed before the key came up; they are skipped, and
    // the first line that differs must be the release. A timeout gives an empty line, which ends
    // the loop and fails the check.
    do
        Line = Output().WaitForLine("ekKey", LineTimeoutMs).value_or("");
    while (Line.rfind("ekKeyDown key=40 shift=0 repeat=1 ", 0) == 0);
    EXPECT_EQ(Line.rfind("ekKeyUp key=40 ", 0), 0u) << Line;
}

TEST_F(X11DisplayOpenboxTest, MessageBoxIsAModalDialogThatKeepsTheClipboardServed)
{
    ExpectFocused();
    Run({"xdotool", "key", "c"});
    ASSERT_TRUE(Output().WaitForLine("copied", LineTimeoutMs));
    Run({"xdotool", "key", "m"});
    const unsigned long Box = Client->FindWindow("Tuvelka", 3000);
    ASSERT_NE(Box, 0u);
    ASSERT_TRUE(Client->WaitViewable(Box, 3000));
    EXPECT_EQ(Client->PropertyAtoms(Box, "_NET_WM_WINDOW_TYPE"), std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
    EXPECT_EQ(Client->PropertyLongs(Box, "WM_TRANSIENT_FOR"), std::vector<long>{static_cast<long>(Window())});

    // Modal: clicks on the main window are not delivered, the clipboard is still served.
    Run({"xdotool", "mousemove", "--window", Id(), "20", "20", "click", "1"});
    EXPECT_EQ(Run({"xclip", "-o", "-selection", "clipboard"}).Out, "Painoindeksi \xC3\xA4");

    // The box is centred over the main window and shows its red sign at the left.
    const TWindowGeometry Main = Client->Geometry(Window()), Dialog = Client->Geometry(Box);
    EXPECT_NEAR(Dialog.X + Dialog.Width / 2, Main.X + Main.Width / 2, 2);
    EXPECT_EQ(Client->Pixel(Box, 27, 14), 0xFF0000u);

    // The program's loop waits for the box, the display keeps no pixels of the window: a part
    // another window uncovers is painted at once through the handler.
    const unsigned long Cover = Client->CreateBareWindow(Main.X, Main.Y, 40, 30, true, 0x000000);
    Client->MapRaised(Cover);
    // Makes sure that the cover is really on screen. Destroyed too early, it would uncover nothing
    // and no repaint would follow.
    ASSERT_TRUE(WaitUntil([&] { return Client->Pixel(Window(), 20, 20) == 0x000000u; }, 3000)) << "not covered";
    Client->DestroyWindow(Cover);
    const std::string Repainted = Output().WaitForLine("repainted", LineTimeoutMs).value_or("");
    // The cover lay at the client area's origin, so the part reported must be exactly its 40 x 30
    // pixels and not the whole window.
    EXPECT_EQ(Repainted, "repainted rect=0,0,40,30") << Repainted;
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Both points lie within the 40 x 30 that were covered, one on the marker and one on
            // the fill.
            return Client->Pixel(Window(), 3, 3) == MarkerPixel && Client->Pixel(Window(), 30, 20) == FillPixel;
        },
        3000))
        << "the uncovered part";

    // Keys go to the window with the focus, so Return has to wait until the box has it.
    ASSERT_TRUE(WaitUntil([&] { return Client->FocusWindow() == Box; }, 3000));
    Run({"xdotool", "key", "Return"});
    ASSERT_TRUE(Output().WaitForLine("box closed", LineTimeoutMs));

    // The click made under the box was dropped: the first one delivered is the one after it.
    Run({"xdotool", "mousemove", "--window", Id(), "50", "60", "click", "1"});
    const std::string Down = Output().WaitForLine("ekMouseDown", LineTimeoutMs).value_or("");
    // The position tells the two clicks apart: the one made under the box was at (20, 20).
    EXPECT_EQ(Down.rfind("ekMouseDown x=50 y=60 ", 0), 0u) << Down;
}

TEST(X11DisplayMessageBoxTest, ErrorBoxWithoutAMainWindowIsCentredAndClosedByEscape)
{
    TXServer Server;
    TWindowManager Wm(Server, wmkOpenbox);
    TProcess Probe({TUVELKA_X11_PROBE, "--box-only"}, {Server.DisplayEnv()});
    {
        TXClient Client(Server.DisplayName());
        const unsigned long Box = Client.FindWindow("Application Error", 3000, Probe.Pid());
        ASSERT_NE(Box, 0u);
        ASSERT_TRUE(Client.WaitViewable(Box, 3000));
        // Centred by its outer size, like the main window.
        const TWindowGeometry G = Client.Geometry(Box);
        const std::vector<long> E = Client.PropertyLongs(Box, "_NET_FRAME_EXTENTS");
        ASSERT_EQ(E.size(), 4u);
        // Half of an odd difference is rounded, hence the tolerance of one pixel. The items are
        // left, right, top, bottom, so the width takes E[0] and E[1] and the height E[2] and E[3].
        EXPECT_NEAR(G.X - E[0], (1280 - (G.Width + E[0] + E[1])) / 2, 1);
        EXPECT_NEAR(G.Y - E[2], (1024 - (G.Height + E[2] + E[3])) / 2, 1);
        EXPECT_TRUE(WaitUntil([&] { return Client.Pixel(Box, 27, 14) == 0xFF0000u; }, 2000)) << "the red sign";
        EXPECT_TRUE(WaitUntil([&] { return Client.FocusWindow() == Box; }, 3000));
        RunOn(Server, {"xdotool", "key", "Escape"});
    }
    EXPECT_TRUE(Probe.WaitForLine("box closed", LineTimeoutMs));
    EXPECT_EQ(Probe.WaitExit(2000), 0) << Probe.Stderr();
}

// ---- with no window manager --------------------------------------------------------------------

class X11DisplayBareTest : public X11DisplayTest
{
protected:
    void SetUp() override { Start(1280, 1024, std::nullopt); }
};

TEST_F(X11DisplayBareTest, SignalsEndTheSessionWithExitZero)
{
    for (int Signal : {SIGTERM, SIGHUP, SIGINT})
    {
        SCOPED_TRACE(Signal);
        // Each signal ends the probe it is sent to, so each gets a new one. It hides the fixture's
        // member of the same name, whose process runs on beside it.
        TProbe Probe(*Server, *Client);
        ASSERT_EQ(Probe.Ready.rfind("ready", 0), 0u);
        Probe.Process->Signal(Signal);
        EXPECT_TRUE(Probe.Process->WaitForLine("ekQuit", LineTimeoutMs));
        // Exit code 0 shows that the signal was turned into an ordinary end of the loop; a process
        // killed by its default action would have no such code.
        EXPECT_EQ(Probe.Process->WaitExit(2000), 0);
        EXPECT_EQ(Probe.Process->Stderr(), "");
    }
}

TEST_F(X11DisplayBareTest, ServerGoingAwayEndsWithExitZeroQuietly)
{
    Client.reset();    // our own connection would take the test down with it
    Server->Kill();
    const std::int64_t Start = SteadyMs();
    const std::optional<int> Code = Output().WaitExit(2000);
    const std::int64_t Elapsed = SteadyMs() - Start;
    // Xlib's default reaction to a lost connection is to print a message and exit with 1, so the
    // code 0 and the empty stderr show that the probe deals with the loss itself.
    EXPECT_EQ(Code, 0);
    EXPECT_LT(Elapsed, 500);
    EXPECT_EQ(Output().Stderr(), "");
}

TEST_F(X11DisplayBareTest, WindowResizedByAnotherClientTakesItsSizeBack)
{
    // No window manager: nothing enforces the hints, the server applies another client's size
    // as asked; the fixed window asks for its own again and shows its whole surface.
    for (const char* Size : {"400x300", "100x80"})
    {
        SCOPED_TRACE(Size);
        const std::string Text(Size);
        const std::string Width = Text.substr(0, Text.find('x')), Height = Text.substr(Text.find('x') + 1);
        ASSERT_EQ(Run({"xdotool", "windowsize", Id(), Width, Height}).ExitCode, 0);
        EXPECT_TRUE(WaitUntil(
            [&] {
                const auto G = Client->Geometry(Window());
                return G.Width == ClientWidth && G.Height == ClientHeight;
            },
            2000));
        // Checked after the size is back, as (289, 228) lies outside a window of 100 x 80. It is
        // in the part that shrinking cut off, so its colour proves that the regained area was
        // painted again.
        EXPECT_TRUE(WaitUntil([&] { return Client->Pixel(Window(), ClientWidth - 1, ClientHeight - 1) == FillPixel; }, 2000));
        EXPECT_EQ(Client->Pixel(Window(), 0, 0), MarkerPixel);
    }
}

TEST_F(X11DisplayBareTest, PixelsPerInchComesFromXftDpi)
{
    struct TCase
    {
        std::string Resource;
        std::string Ready;
    };
    // Fractions are dropped, 144.4 giving 144, and 9000 is held to 480. A value that is no number,
    // or no Xft.dpi at all, gives 96. The space after each number keeps 96 from matching a longer
    // one.
    const TCase Cases[] = {
        {"Xft.dpi: 120\n", "ready ppi=120 "},
        {"Xft.dpi: 96.0\n", "ready ppi=96 "},
        {"Xft.dpi: 144.4\n", "ready ppi=144 "},
        {"Xft.dpi: 9000\n", "ready ppi=480 "},
        {"Xft.dpi: many\n", "ready ppi=96 "},
        {"Xft.antialias: 1\n", "ready ppi=96 "},
    };
    char Template[] = "/tmp/tuvelka-xrdb-XXXXXX";
    const int Fd = mkstemp(Template);
    ASSERT_GE(Fd, 0);
    // Only the unique name is needed: mkstemp has replaced the X's in Template and created the
    // file, and each case rewrites it by name.
    close(Fd);
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Resource);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before xrdb reads it.
        std::ofstream(Template) << Case.Resource;
        // Loading replaces the server's resources instead of adding to them. The last case relies
        // on it: an Xft.dpi left from the case before would hide the default.
        ASSERT_EQ(Run({"xrdb", "-nocpp", "-load", Template}).ExitCode, 0);
        TProbe Probe(*Server, *Client, {"--no-top"});
        EXPECT_EQ(Probe.Ready.substr(0, Case.Ready.size()), Case.Ready);
    }
    unlink(Template);
}

// ---- centring on other screens and under icewm ------------------------------------------------------

TEST_F(X11DisplayTest, WindowLargerThanTheScreenSitsAtTheTopLeftNeverBeyond)
{
    Start(200, 150, wmkOpenbox);
    const TExtents E = Extents();
    const TWindowGeometry G = Client->Geometry(Window());
    // Plain centring would put even the bare client area at (200 - 290) / 2 = -45, with the title
    // bar out of reach above the screen. The frame's corner must stop at 0 in both directions.
    EXPECT_EQ(G.X - E.Left, 0);
    EXPECT_EQ(G.Y - E.Top, 0);
    EXPECT_EQ(Probe->Ready, "ready ppi=96 screen=200x150");
}

TEST_F(X11DisplayTest, IcewmCentresTheFrameAndKeepsTheHints)
{
    Start(1280, 1024, wmkIcewm);
    const TExtents E = Extents();
    EXPECT_GT(E.Top, 0);
    // The extents are read from the running window manager, so the same check serves for a frame
    // of another size than openbox's.
    ExpectCentred(*Client, Window(), E, 1280, 1024);
    EXPECT_TRUE(Contains(Client->PropertyAtoms(Window(), "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(Client->PropertyBytes(Window(), "WM_CLASS").value_or(""), std::string("tuvelka\0Tuvelka\0", 16));
    EXPECT_EQ(Client->Pixel(Window(), 100, 100), FillPixel);
    ASSERT_EQ(Run({"wmctrl", "-i", "-c", Id()}).ExitCode, 0);
    EXPECT_EQ(Output().WaitExit(3000), 0) << Output().Stderr();
}
