// The real program when its surroundings misbehave: the window manager dies and another takes
// over, a window manager that lies and ignores every hint, the X server killed at any moment,
// termination signals, and clipboard requests from careless or hostile requestors.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "ProgramSession.h"
#include "e2e/support/Process.h"
#include "e2e/support/XClient.h"
#include "e2e/support/XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{

// ---- helpers ------------------------------------------------------------------------------------

std::string HostileWmPath()
{
    // Built next to this test program.
    char Self[4096] = {};
    const ssize_t N = readlink("/proc/self/exe", Self, sizeof Self - 1);
    std::string Path(Self, N > 0 ? static_cast<std::size_t>(N) : 0);
    return Path.substr(0, Path.rfind('/') + 1) + "tuvelka_hostile_wm";
}

// utime + stime of a process, in clock ticks.
long CpuTicks(pid_t Pid)
{
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Line;
    std::getline(Stat, Line);
    std::istringstream Fields(Line.substr(Line.rfind(')') + 2));    // the name may hold spaces
    std::string Field;
    long UserTicks = 0, SystemTicks = 0;
    for (int I = 3; I <= 15 && Fields >> Field; ++I)
    {
        if (I == 14)
            UserTicks = std::stol(Field);
        if (I == 15)
            SystemTicks = std::stol(Field);
    }
    return UserTicks + SystemTicks;
}

long TicksToMs(long Ticks)
{
    return Ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// True once the process holds a connected Unix socket: its X connection (it opens no other).
bool HasConnectedSocket(pid_t Pid)
{
    const std::string Fds = "/proc/" + std::to_string(Pid) + "/fd";
    std::vector<std::string> Inodes;
    if (DIR* Dir = opendir(Fds.c_str()))
    {
        while (dirent* Entry = readdir(Dir))
        {
            char Target[256] = {};
            const std::string Link = Fds + "/" + Entry->d_name;
            const ssize_t N = readlink(Link.c_str(), Target, sizeof Target - 1);
            const std::string Text(Target, N > 0 ? static_cast<std::size_t>(N) : 0);
            if (Text.rfind("socket:[", 0) == 0)
                Inodes.push_back(Text.substr(8, Text.size() - 9));
        }
        closedir(Dir);
    }
    if (Inodes.empty())
        return false;
    // Num RefCount Protocol Flags Type St Inode [Path]; St 03 is connected.
    std::ifstream Unix("/proc/" + std::to_string(Pid) + "/net/unix");
    std::string Line;
    std::getline(Unix, Line);
    while (std::getline(Unix, Line))
    {
        std::istringstream Fields(Line);
        std::string Num, Ref, Protocol, Flags, Type, State, Inode;
        Fields >> Num >> Ref >> Protocol >> Flags >> Type >> State >> Inode;
        if (State == "03")
            for (const std::string& Ours : Inodes)
                if (Ours == Inode)
                    return true;
    }
    return false;
}

std::vector<TEnvChange> OnDisplay(const TXServer& Server)
{
    return {Server.DisplayEnv()};
}

// A real click (XTEST through xdotool) at client coordinates of Window.
void ClickAt(const TXServer& Server, unsigned long Window, TPoint At, int Count = 1)
{
    const TCommandResult R =
        RunOn(Server, {"xdotool", "mousemove", "--window", std::to_string(Window), std::to_string(At.X),
                       std::to_string(At.Y), "click", "--repeat", std::to_string(Count), "--delay", "40", "1"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
}

// XTEST keys to whoever has the focus, then what the program put on CLIPBOARD; taking CLIPBOARD
// ourselves first makes a copy that did not happen visible.
std::string KeysThenCopy(const TXServer& Server, TXClient& Client, unsigned long Window,
                         const std::vector<std::string>& Keys)
{
    if (!WaitUntil([&] { return Client.FocusWindow() == Window; }, 5000))
        return "<the program does not have the focus>";
    Client.ClaimSelection("CLIPBOARD");
    std::vector<std::string> Argv{"xdotool", "key", "--clearmodifiers", "--delay", "5"};
    Argv.insert(Argv.end(), Keys.begin(), Keys.end());
    Argv.push_back("ctrl+c");
    const TCommandResult R = RunOn(Server, Argv);
    if (R.ExitCode != 0)
        return "<xdotool key failed: " + R.Err + ">";
    if (!WaitUntil([&] { return !Client.OwnsSelection("CLIPBOARD") && Client.SelectionOwner("CLIPBOARD") != 0; },
                   5000))
        return "<the program did not take CLIPBOARD>";
    const TSelectionReply Reply = Client.Convert("CLIPBOARD", "UTF8_STRING");
    return Reply.Refused ? "<refused>" : Reply.Bytes;
}

// A second connection of the test's own, in raw Xlib, for requests no polite client makes.
class TRawX
{
public:
    explicit TRawX(const std::string& DisplayName) : FDpy(XOpenDisplay(DisplayName.c_str()))
    {
        if (FDpy == nullptr)
            throw std::runtime_error("cannot open " + DisplayName);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });    // our own windows vanish on purpose
    }
    ~TRawX() { XCloseDisplay(FDpy); }
    TRawX(const TRawX&) = delete;
    TRawX& operator=(const TRawX&) = delete;

    Atom A(const char* Name) { return XInternAtom(FDpy, Name, False); }

    Window NewWindow(int X = 0, int Y = 0, int Width = 1, int Height = 1, bool OverrideRedirect = false,
                     unsigned long Pixel = 0)
    {
        XSetWindowAttributes Attributes{};
        Attributes.override_redirect = OverrideRedirect ? True : False;
        Attributes.background_pixel = Pixel;
        const Window W = XCreateWindow(FDpy, DefaultRootWindow(FDpy), X, Y, static_cast<unsigned>(Width),
                                       static_cast<unsigned>(Height), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &Attributes);
        XSync(FDpy, False);
        return W;
    }
    void Map(Window W)
    {
        XMapRaised(FDpy, W);
        XSync(FDpy, False);
    }
    void Destroy(Window W)
    {
        XDestroyWindow(FDpy, W);
        XSync(FDpy, False);
    }

    void SetLongs(Window W, Atom Property, Atom Type, const std::vector<long>& Longs)
    {
        XChangeProperty(FDpy, W, Property, Type, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(Longs.data()),
                        static_cast<int>(Longs.size()));
        XSync(FDpy, False);
    }
    void SetBytes(Window W, Atom Property, Atom Type, const std::string& Bytes)
    {
        XChangeProperty(FDpy, W, Property, Type, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(Bytes.data()),
                        static_cast<int>(Bytes.size()));
        XSync(FDpy, False);
    }
    std::vector<long> Longs(Window W, Atom Property)
    {
        Atom Type = 0;
        int Format = 0;
        unsigned long Count = 0, After = 0;
        unsigned char* Data = nullptr;
        std::vector<long> Result;
        if (XGetWindowProperty(FDpy, W, Property, 0, 1 << 20, False, AnyPropertyType, &Type, &Format, &Count, &After,
                               &Data)
                == Success
            && Data != nullptr)
        {
            if (Format == 32)
                Result.assign(reinterpret_cast<const long*>(Data), reinterpret_cast<const long*>(Data) + Count);
            XFree(Data);
        }
        return Result;
    }

    // Sends the request and, with Wait, returns the property of the SelectionNotify (None = refused);
    // nullopt when no answer came.
    std::optional<Atom> Request(Window Requestor, Atom Target, Atom Property, Time When = CurrentTime,
                                bool Wait = true)
    {
        XConvertSelection(FDpy, A("CLIPBOARD"), Target, Property, Requestor, When);
        XSync(FDpy, False);
        if (!Wait)
            return std::nullopt;
        XEvent Ev;
        if (!WaitUntil([&] { return XCheckTypedWindowEvent(FDpy, Requestor, SelectionNotify, &Ev) != 0; }, 5000, 2))
            return std::nullopt;
        return Ev.xselection.property;
    }

    // WM_DELETE_WINDOW as a window manager sends it when the user closes the window.
    void SendDelete(Window W)
    {
        XEvent Ev{};
        Ev.xclient.type = ClientMessage;
        Ev.xclient.window = W;
        Ev.xclient.message_type = A("WM_PROTOCOLS");
        Ev.xclient.format = 32;
        Ev.xclient.data.l[0] = static_cast<long>(A("WM_DELETE_WINDOW"));
        Ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(FDpy, W, False, NoEventMask, &Ev);
        XSync(FDpy, False);
    }

private:
    Display* FDpy;
};

// ---- the window manager dies and another one takes over -------------------------------------------

class WindowManagerReplaced : public testing::TestWithParam<TWindowManagerKind>
{
};

TEST_P(WindowManagerReplaced, WindowStaysUsableAndKeepsItsValues)
{
    TXServer Server;
    auto Wm = std::make_unique<TWindowManager>(Server, wmkOpenbox);
    TXClient Client(Server.DisplayName());
    TProcess Program({ProgramPath()}, OnDisplay(Server));
    const unsigned long W = Client.FindWindow("Painoindeksi", 10000, Program.Pid());
    ASSERT_NE(W, 0u) << Program.Stderr();
    ASSERT_TRUE(WaitUntil([&] { return Client.Viewable(W) && Client.TopLevelOf(W) != W; }, 10000));

    // 72 -> 75 kg: index 25, still green.
    ClickAt(Server, W, WeightUpArrow, 3);
    EXPECT_EQ(KeysThenCopy(Server, Client, W, {"Tab"}), "75");

    Wm.reset();    // killed: the server hands the window back to the root
    ASSERT_TRUE(WaitUntil([&] { return Client.TopLevelOf(W) == W; }, 5000));
    Wm = std::make_unique<TWindowManager>(Server, GetParam());
    ASSERT_TRUE(WaitUntil([&] { return Client.Viewable(W) && Client.TopLevelOf(W) != W; }, 10000))
        << "the new window manager did not take the window over";
    RunOn(Server, {"xdotool", "windowactivate", std::to_string(W)});
    ASSERT_TRUE(WaitUntil([&] { return Client.FocusWindow() == W; }, 5000));

    // 75 -> 78 kg: index 26, the gauge turns yellow, which needs both the kept 75 and the new clicks.
    ClickAt(Server, W, WeightUpArrow, 3);
    EXPECT_TRUE(WaitUntil([&] { return Client.Pixel(W, GaugeTop.X, GaugeTop.Y) == Yellow; }, 5000))
        << Hex(Client.Pixel(W, GaugeTop.X, GaugeTop.Y));
    EXPECT_EQ(KeysThenCopy(Server, Client, W, {"shift+Tab", "Tab"}), "78");
    EXPECT_EQ(KeysThenCopy(Server, Client, W, {"shift+Tab"}), "174");
    const TWindowGeometry G = Client.Geometry(W);
    EXPECT_EQ(G.Width, ClientWidth);
    EXPECT_EQ(G.Height, ClientHeight);

    RunOn(Server, {"wmctrl", "-i", "-c", std::to_string(W)});
    EXPECT_EQ(Program.WaitExit(5000), std::optional<int>(0));
    EXPECT_EQ(Program.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, WindowManagerReplaced, testing::Values(wmkIcewm, wmkOpenbox),
                         [](const testing::TestParamInfo<TWindowManagerKind>& Info) {
                             return std::string("By") + WindowManagerName(Info.param);
                         });

// ---- a hostile window manager -------------------------------------------------------------------

class HostileWindowManager : public testing::Test
{
protected:
    void SetUp() override
    {
        Server = std::make_unique<TXServer>();
        Wm = std::make_unique<TProcess>(std::vector<std::string>{HostileWmPath()}, OnDisplay(*Server));
        ASSERT_TRUE(Wm->WaitForLine("READY", 5000)) << HostileWmPath() << ": " << Wm->Stderr();
        Client = std::make_unique<TXClient>(Server->DisplayName());
        Program = std::make_unique<TProcess>(std::vector<std::string>{ProgramPath()}, OnDisplay(*Server));
    }

    // One step of the window manager's script; waits until it reports it done.
    void Step(const std::string& Report)
    {
        Wm->Signal(SIGUSR1);
        ASSERT_TRUE(Wm->WaitForLine(Report, 5000)) << Report;
    }

    std::vector<std::uint32_t> Picture(unsigned long W) { return Client->Pixels(W, 0, 0, ClientWidth, ClientHeight); }

    // The picture, once two grabs a moment apart agree.
    std::vector<std::uint32_t> SettledPicture(unsigned long W)
    {
        std::vector<std::uint32_t> Last = Picture(W), Now;
        WaitUntil(
            [&] {
                SleepMs(30);
                Now = Picture(W);
                const bool Same = Now == Last;
                Last = Now;
                return Same;
            },
            3000, 0);
        return Now;
    }

    bool ShowsAgain(unsigned long W, const std::vector<std::uint32_t>& Reference)
    {
        return WaitUntil([&] { return Picture(W) == Reference; }, 3000, 10);
    }

    // How much processor time the program takes while nothing happens for two seconds.
    long IdleCpuMs(const char* Figure)
    {
        const long Before = CpuTicks(Program->Pid());
        SleepMs(2000);
        const long Ms = TicksToMs(CpuTicks(Program->Pid()) - Before);
        RecordProperty(Figure, static_cast<int>(Ms));    // in --gtest_output=xml
        return Ms;
    }

    std::unique_ptr<TXServer> Server;
    std::unique_ptr<TProcess> Wm;
    std::unique_ptr<TXClient> Client;
    std::unique_ptr<TProcess> Program;
};

TEST_F(HostileWindowManager, SurvivesLiesAndResizesAndRepaintsWhatIsUncovered)
{
    const unsigned long W = Client->FindWindow("Painoindeksi", 10000, Program->Pid());
    ASSERT_NE(W, 0u) << Program->Stderr();
    ASSERT_TRUE(Wm->WaitForLine("MAPPED " + std::to_string(W), 5000)) << "the window was never mapped late";
    ASSERT_TRUE(Client->WaitViewable(W, 5000));
    RunOn(*Server, {"xdotool", "mousemove", "0", "0"});    // no hover look in the pictures
    ASSERT_TRUE(WaitUntil([&] { return Client->Pixel(W, GaugeTop.X, GaugeTop.Y) == Green; }, 5000));
    const std::vector<std::uint32_t> Reference = SettledPicture(W);
    ASSERT_EQ(Reference.size(), static_cast<std::size_t>(ClientWidth * ClientHeight));

    // Told it is 1 x 1, then made 4000 x 4000: the layout stays, nothing spins.
    Step("HUGE");
    ASSERT_TRUE(WaitUntil([&] { return Client->Geometry(W).Width == 4000; }, 3000));
    EXPECT_TRUE(ShowsAgain(W, Reference)) << "the picture changed in the huge window";
    EXPECT_LT(IdleCpuMs("IdleCpuMsHuge"), 50) << "busy while idle in a window it did not ask for";

    // Down to 1 x 1 and back: everything uncovered by the growth is painted again.
    Step("TINY");
    ASSERT_TRUE(WaitUntil([&] { return Client->Geometry(W).Width == 1; }, 3000));
    Step("RESTORED");
    ASSERT_TRUE(WaitUntil([&] { return Client->Geometry(W).Width == ClientWidth; }, 3000));
    EXPECT_TRUE(ShowsAgain(W, Reference)) << "not all of the window was repainted after it grew back";

    // A window laid over ours and taken away: the uncovered part is painted again.
    TRawX Raw(Server->DisplayName());
    const TWindowGeometry G = Client->Geometry(W);
    const Window Cover = Raw.NewWindow(G.X + 20, G.Y + 10, 200, 150, true, 0x000000);
    Raw.Map(Cover);
    ASSERT_TRUE(WaitUntil([&] { return Client->Pixel(W, GaugeTop.X, GaugeTop.Y) == 0; }, 3000));
    Raw.Destroy(Cover);
    EXPECT_TRUE(ShowsAgain(W, Reference)) << "the uncovered part was left unpainted";
    EXPECT_LT(IdleCpuMs("IdleCpuMsAfter"), 50);

    ASSERT_FALSE(Program->WaitExit(0).has_value()) << Program->Stderr();
    Raw.SendDelete(W);
    EXPECT_EQ(Program->WaitExit(5000), std::optional<int>(0));
    EXPECT_EQ(Program->Stderr(), "");
}

// ---- the X server goes away -----------------------------------------------------------------------

// Without a window manager nothing but the program itself talks to the server after the map: the
// first frame, and the focus the program then takes itself, must come without any further event
// to wake the loop.
TEST(BareServer, FirstFrameAndFocusNeedNoFurtherEvent)
{
    for (int Run = 0; Run < 5; ++Run)
    {
        SCOPED_TRACE("run " + std::to_string(Run));
        TXServer Server;
        TProcess Program({ProgramPath()}, OnDisplay(Server));
        TXClient Client(Server.DisplayName());
        const unsigned long W = Client.FindWindow("Painoindeksi", 10000, Program.Pid());
        ASSERT_NE(W, 0u) << Program.Stderr();
        ASSERT_TRUE(Client.WaitViewable(W, 5000));
        EXPECT_TRUE(WaitUntil([&] { return Client.Pixel(W, 202, 34) == Green; }, 3000))
            << "the gauge shows " << Hex(Client.Pixel(W, 202, 34));
        EXPECT_TRUE(WaitUntil([&] { return Client.FocusWindow() == W; }, 3000));
        // The pixels live in a shared segment the server took, already removed so that it
        // cannot outlive the program.
        std::ifstream Maps("/proc/" + std::to_string(Program.Pid()) + "/maps");
        bool SharedSegment = false;
        for (std::string Line; std::getline(Maps, Line);)
            SharedSegment = SharedSegment || (Line.find("/SYSV") != std::string::npos && Line.find(" rw-s ") != std::string::npos &&
                                              Line.find("(deleted)") != std::string::npos);
        EXPECT_TRUE(SharedSegment);
        Program.Kill();
    }
}

TEST(ServerKilled, ExitsZeroAtOnceWheneverItHappens)
{
    // Some runs under openbox (a frame-extents wait during start-up), some without a window manager;
    // some killed while the program starts, some once its window is up.
    std::mt19937 Random(20240611);
    std::uniform_int_distribution<int> DelayMs(0, 250);
    for (int Run = 0; Run < 25; ++Run)
    {
        const bool WithWm = Run % 2 == 0;
        const bool AfterMap = Run % 5 == 4;
        const int Delay = DelayMs(Random);
        SCOPED_TRACE("run " + std::to_string(Run) + (WithWm ? " under openbox" : " without a window manager")
                     + (AfterMap ? ", after the map" : ", during start-up") + ", delay " + std::to_string(Delay)
                     + " ms");
        TXServer Server;
        std::unique_ptr<TWindowManager> Wm;
        if (WithWm)
            Wm = std::make_unique<TWindowManager>(Server, wmkOpenbox);
        TProcess Program({ProgramPath()}, OnDisplay(Server));
        // The connection has to be up first: a server lost before that is "cannot open display".
        ASSERT_TRUE(WaitUntil([&] { return HasConnectedSocket(Program.Pid()); }, 5000, 1));
        SleepMs(2);    // the connection set-up reply
        if (AfterMap)
        {
            TXClient Client(Server.DisplayName());
            const unsigned long W = Client.FindWindow("Painoindeksi", 10000, Program.Pid());
            ASSERT_NE(W, 0u);
            ASSERT_TRUE(Client.WaitViewable(W, 5000));
        }
        SleepMs(AfterMap ? Delay / 5 : Delay);
        const std::int64_t KilledAt = SteadyMs();
        Server.Kill();
        EXPECT_EQ(Program.WaitExit(500), std::optional<int>(0)) << Program.Stderr();
        EXPECT_LT(SteadyMs() - KilledAt, 500);
        EXPECT_EQ(Program.Stderr(), "");
        Program.Kill();
    }
}

// ---- termination signals ----------------------------------------------------------------------------
// (A signal to the plain running program is covered with the other end-to-end tests; these are the
// moments where the program is not simply waiting in its loop.)

enum TSignalMoment { smBeforeTheMap, smHandingOverTheClipboard };

struct TSignalCase
{
    int Number;
    TSignalMoment Moment;
};

class TerminationSignal : public testing::TestWithParam<TSignalCase>
{
};

TEST_P(TerminationSignal, EndsTheProgramWithCodeZero)
{
    const TSignalCase Case = GetParam();
    std::unique_ptr<TXServer> Server;
    std::unique_ptr<TProcess> Wm;
    std::unique_ptr<TProgramSession> Session;
    std::unique_ptr<TProcess> Started;
    TProcess* Program = nullptr;
    std::int64_t SentAt = 0;
    if (Case.Moment == smBeforeTheMap)
    {
        // The window manager sits on the map request, so the window is never shown.
        Server = std::make_unique<TXServer>();
        Wm = std::make_unique<TProcess>(std::vector<std::string>{HostileWmPath(), "--map-delay", "60000"},
                                        OnDisplay(*Server));
        ASSERT_TRUE(Wm->WaitForLine("READY", 5000)) << Wm->Stderr();
        Started = std::make_unique<TProcess>(std::vector<std::string>{ProgramPath()}, OnDisplay(*Server));
        Program = Started.get();
        ASSERT_TRUE(Wm->WaitForLine("MAPREQUEST", 10000))
            << "the program " << (Program->WaitExit(0) ? "ended with " + std::to_string(*Program->WaitExit(0)) : "runs")
            << "; its errors: " << Program->Stderr() << "; the window manager's: " << Wm->Stderr();
    }
    else
    {
        // The program owns CLIPBOARD and a clipboard manager is there that never answers: the
        // hand-over at exit has to give up by itself.
        Session = std::make_unique<TProgramSession>(wmkOpenbox);
        Session->Client().BecomeClipboardManager();
        ASSERT_EQ(Session->Copy(), "174");
        Program = &Session->Program();
    }
    SentAt = SteadyMs();
    Program->Signal(Case.Number);
    EXPECT_EQ(Program->WaitExit(5000), std::optional<int>(0)) << Program->Stderr();
    EXPECT_LT(SteadyMs() - SentAt, 3000);
    EXPECT_EQ(Program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, TerminationSignal,
                         testing::Values(TSignalCase{SIGTERM, smBeforeTheMap}, TSignalCase{SIGHUP, smBeforeTheMap},
                                         TSignalCase{SIGINT, smBeforeTheMap},
                                         TSignalCase{SIGTERM, smHandingOverTheClipboard},
                                         TSignalCase{SIGHUP, smHandingOverTheClipboard},
                                         TSignalCase{SIGINT, smHandingOverTheClipboard}),
                         [](const testing::TestParamInfo<TSignalCase>& Info) {
                             return std::string(sigabbrev_np(Info.param.Number))
                                    + (Info.param.Moment == smBeforeTheMap ? "BeforeTheMap" : "WithASilentClipboardManager");
                         });

// A signal is a normal end too (a session going down sends one): a clipboard manager that answers
// has to get the text, as it does when the window is closed.
TEST(TerminationSignalClipboard, HandsTheClipboardToTheManager)
{
    TProgramSession Session(wmkOpenbox);
    Session.Client().BecomeClipboardManager();
    ASSERT_EQ(Session.Copy(), "174");
    Session.Program().Signal(SIGTERM);
    EXPECT_EQ(Session.Client().AwaitSaveTargets(3000), std::optional<std::string>("174"));
    EXPECT_EQ(Session.Program().WaitExit(5000), std::optional<int>(0));
}

// ---- clipboard requests ---------------------------------------------------------------------------

class ClipboardRequests : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Session = new TProgramSession(wmkOpenbox);
        Copied = Session->Copy();
    }
    static void TearDownTestSuite()
    {
        delete Session;
        Session = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(!Copied.empty() && Copied[0] != '<') << Copied; }

    // Still alive and at work: the ping is answered, the text is served, and a click steps.
    static void ExpectStillResponds()
    {
        EXPECT_FALSE(Session->Program().WaitExit(0).has_value()) << Session->Program().Stderr();
        EXPECT_TRUE(Session->Client().Ping(Session->Window()));
        EXPECT_EQ(Session->Client().Convert("CLIPBOARD", "UTF8_STRING").Bytes, Copied);
    }

    static TProgramSession* Session;
    static std::string Copied;
};

TProgramSession* ClipboardRequests::Session = nullptr;
std::string ClipboardRequests::Copied;

TEST_F(ClipboardRequests, EveryOfferedTargetIsServedAndOthersRefused)
{
    struct TCase
    {
        const char* Target;
        bool Served;
        const char* Type;    // "" for any
    };
    const TCase Cases[] = {
        {"UTF8_STRING", true, "UTF8_STRING"},
        {"STRING", true, "STRING"},
        {"TEXT", true, ""},
        {"text/plain;charset=utf-8", true, "text/plain;charset=utf-8"},
        {"TIMESTAMP", true, "INTEGER"},
        {"TARGETS", true, "ATOM"},
        {"image/png", false, ""},
        {"COMPOUND_TEXT", false, ""},
        {"TUVELKA_NO_SUCH_TARGET", false, ""},
    };
    for (const TCase& C : Cases)
    {
        SCOPED_TRACE(C.Target);
        const TSelectionReply R = Session->Client().Convert("CLIPBOARD", C.Target);
        ASSERT_EQ(!R.Refused, C.Served);
        if (!C.Served)
            continue;
        if (*C.Type != '\0')
        {
            EXPECT_EQ(R.Type, C.Type);
        }
        const std::string Target = C.Target;
        if (Target == "TIMESTAMP")
        {
            ASSERT_EQ(R.Longs.size(), 1u);
            EXPECT_NE(R.Longs[0], 0);
        }
        else if (Target == "TARGETS")
        {
            std::vector<std::string> Names;
            for (long A : R.Longs)
                Names.push_back(Session->Client().AtomName(static_cast<unsigned long>(A)));
            for (const char* Expected :
                 {"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8"})
                EXPECT_NE(std::find(Names.begin(), Names.end(), Expected), Names.end()) << Expected;
        }
        else
        {
            EXPECT_EQ(R.Format, 8);
            EXPECT_EQ(R.Bytes, Copied);
        }
    }
    ExpectStillResponds();
}

TEST_F(ClipboardRequests, MultipleConvertsEachPairAndMarksTheFailedOnes)
{
    const TSelectionReply R =
        Session->Client().ConvertMultiple("CLIPBOARD", {"UTF8_STRING", "TUVELKA_NO_SUCH_TARGET", "STRING", "MULTIPLE"});
    ASSERT_FALSE(R.Refused);
    ASSERT_EQ(R.Longs.size(), 8u);
    TXClient& C = Session->Client();
    EXPECT_EQ(C.AtomName(static_cast<unsigned long>(R.Longs[1])), "TUVELKA_TEST_PAIR_0");
    EXPECT_EQ(R.Longs[3], 0) << "an unknown target must come back as None";
    EXPECT_EQ(C.AtomName(static_cast<unsigned long>(R.Longs[5])), "TUVELKA_TEST_PAIR_2");
    EXPECT_EQ(R.Longs[7], 0) << "MULTIPLE inside MULTIPLE must come back as None";
    EXPECT_EQ(C.RequestorBytes("TUVELKA_TEST_PAIR_0"), std::optional<std::string>(Copied));
    EXPECT_EQ(C.RequestorBytes("TUVELKA_TEST_PAIR_2"), std::optional<std::string>(Copied));
    EXPECT_EQ(C.RequestorBytes("TUVELKA_TEST_PAIR_1"), std::nullopt);
    ExpectStillResponds();
}

TEST_F(ClipboardRequests, GarbageAndVanishingRequestorsAreSurvived)
{
    TRawX X(Session->Server().DisplayName());
    const Window Requestor = X.NewWindow();
    const Atom List = X.A("TUVELKA_GARBAGE_LIST");
    const Atom Pair = X.A("TUVELKA_GARBAGE_PAIR");
    const Atom AtomPair = X.A("ATOM_PAIR");
    const Atom Multiple = X.A("MULTIPLE");
    const long Utf8 = static_cast<long>(X.A("UTF8_STRING"));
    const long NotAnAtom = 0x1FFFFFF0;    // far past any atom the server has handed out

    // Answers that must be refusals.
    {
        SCOPED_TRACE("an odd number of atoms");
        X.SetLongs(Requestor, List, AtomPair, {Utf8, static_cast<long>(Pair), Utf8});
        EXPECT_EQ(X.Request(Requestor, Multiple, List), std::optional<Atom>(0));
    }
    {
        SCOPED_TRACE("a list of text, not atoms");
        X.SetBytes(Requestor, List, XA_STRING, "UTF8_STRING TUVELKA_GARBAGE_PAIR");
        EXPECT_EQ(X.Request(Requestor, Multiple, List), std::optional<Atom>(0));
    }
    {
        SCOPED_TRACE("MULTIPLE without a property");
        EXPECT_EQ(X.Request(Requestor, Multiple, 0), std::optional<Atom>(0));
    }
    {
        SCOPED_TRACE("a list that is not there");
        EXPECT_EQ(X.Request(Requestor, Multiple, X.A("TUVELKA_GARBAGE_MISSING")), std::optional<Atom>(0));
    }
    {
        SCOPED_TRACE("a request older than the ownership");
        EXPECT_EQ(X.Request(Requestor, static_cast<Atom>(Utf8), Pair, 1), std::optional<Atom>(0));
    }

    // Non-atoms as targets come back as None; the well-formed pair next to them is served.
    {
        SCOPED_TRACE("non-atoms in the pairs");
        X.SetLongs(Requestor, List, AtomPair, {NotAnAtom, static_cast<long>(Pair), Utf8, static_cast<long>(Pair)});
        const std::optional<Atom> Answer = X.Request(Requestor, Multiple, List);
        ASSERT_EQ(Answer, std::optional<Atom>(List));
        const std::vector<long> Pairs = X.Longs(Requestor, List);
        ASSERT_EQ(Pairs.size(), 4u);
        EXPECT_EQ(Pairs[1], 0);
        EXPECT_EQ(Pairs[3], static_cast<long>(Pair));
    }
    // A huge list: refused, or every pair answered; either way in time.
    {
        SCOPED_TRACE("a huge list");
        std::vector<long> Huge;
        for (int I = 0; I < 100000; ++I)
        {
            Huge.push_back(Utf8);
            Huge.push_back(static_cast<long>(Pair));
        }
        X.SetLongs(Requestor, List, AtomPair, Huge);
        const std::optional<Atom> Answer = X.Request(Requestor, Multiple, List);
        ASSERT_TRUE(Answer.has_value()) << "no answer to a huge MULTIPLE";
        if (*Answer != 0)
        {
            const std::vector<long> Pairs = X.Longs(Requestor, List);
            ASSERT_EQ(Pairs.size(), Huge.size());
            EXPECT_EQ(Pairs, Huge);
        }
    }

    // Requestors that go away: before the answer, and before the request even arrives.
    for (const Atom Target : {static_cast<Atom>(Utf8), Multiple})
    {
        const Window Gone = X.NewWindow();
        X.SetLongs(Gone, List, AtomPair, {Utf8, static_cast<long>(Pair)});
        X.Request(Gone, Target, Target == Multiple ? List : Pair, CurrentTime, false);
        X.Destroy(Gone);
        const Window NeverThere = X.NewWindow();
        X.Destroy(NeverThere);
        X.Request(NeverThere, Target, Pair, CurrentTime, false);
    }

    ExpectStillResponds();
    // And it still takes input: a click steps the weight.
    Session->Click(WeightUpArrow);
    Session->Key("Tab");
    Copied = Session->Copy();
    EXPECT_EQ(Copied, "73");
}

}    // namespace
