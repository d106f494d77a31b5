// Measures one start of a windowed program on an X server: the time from exec until a given colour
// shows at a given point of its top-level window, its peak memory, the shared libraries it loaded,
// how often it wakes while idle, and how fast a click reaches the screen.
//
//   first-frame [--display :N] [--name TITLE] [--point X,Y] [--color RRGGBB] [--timeout-ms MS]
//               [--settle-ms MS] [--idle-s S] [--clicks N --click X,Y [--click X,Y ...]]
//               [--env NAME=VALUE ...] -- COMMAND [ARG...]
//
// Without --display it starts a private Xvfb (no window manager) for this one run. The program is
// found by watching the root window for new top-level windows and their WM_NAME; its pixels are read
// after each DAMAGE event on its window, so no time is lost to a polling interval. At the end it is
// closed as a user would (WM_DELETE_WINDOW), then with SIGTERM, then SIGKILL, and reaped with wait4
// for its peak RSS. One line of key=value pairs goes to standard output.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

struct TPoint
{
    int X = 0;
    int Y = 0;
};

struct TOptions
{
    std::string DisplayName;
    std::string WindowName = "Painoindeksi";
    TPoint Probe{202, 34};
    unsigned long Color = 0x008000;
    int TimeoutMs = 10000;
    int SettleMs = 300;
    int IdleSeconds = 0;
    int Clicks = 0;
    std::vector<TPoint> ClickPoints;
    std::vector<char*> Environment;
    std::vector<char*> Command;
};

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void Fail(const std::string& Message)
{
    std::fprintf(stderr, "first-frame: %s\n", Message.c_str());
    std::exit(2);
}

TPoint ParsePoint(const char* Text)
{
    TPoint Point;
    if (std::sscanf(Text, "%d,%d", &Point.X, &Point.Y) != 2)
        Fail(std::string("not a point X,Y: ") + Text);
    return Point;
}

TOptions ParseOptions(int argc, char** argv)
{
    TOptions Options;
    int I = 1;
    auto Value = [&](const char* Name) -> char* {
        if (I + 1 >= argc)
            Fail(std::string(Name) + " needs a value");
        return argv[++I];
    };
    for (; I < argc; ++I)
    {
        const std::string Arg = argv[I];
        if (Arg == "--")
        {
            ++I;
            break;
        }
        if (Arg == "--display")
            Options.DisplayName = Value("--display");
        else if (Arg == "--name")
            Options.WindowName = Value("--name");
        else if (Arg == "--point")
            Options.Probe = ParsePoint(Value("--point"));
        else if (Arg == "--color")
            Options.Color = std::strtoul(Value("--color"), nullptr, 16);
        else if (Arg == "--timeout-ms")
            Options.TimeoutMs = std::atoi(Value("--timeout-ms"));
        else if (Arg == "--settle-ms")
            Options.SettleMs = std::atoi(Value("--settle-ms"));
        else if (Arg == "--idle-s")
            Options.IdleSeconds = std::atoi(Value("--idle-s"));
        else if (Arg == "--clicks")
            Options.Clicks = std::atoi(Value("--clicks"));
        else if (Arg == "--click")
            Options.ClickPoints.push_back(ParsePoint(Value("--click")));
        else if (Arg == "--env")
            Options.Environment.push_back(Value("--env"));
        else
            Fail("unknown option " + Arg);
    }
    for (; I < argc; ++I)
        Options.Command.push_back(argv[I]);
    if (Options.Command.empty())
        Fail("no command after --");
    if (Options.Clicks > 0 && Options.ClickPoints.empty())
        Fail("--clicks needs at least one --click X,Y");
    Options.Command.push_back(nullptr);
    return Options;
}

// A private server for one run, in its own session so that it and anything it starts end together.
struct TPrivateServer
{
    pid_t Pid = -1;
    std::string DisplayName;

    void Start()
    {
        int Pipe[2];
        if (pipe(Pipe) != 0)
            Fail("pipe");
        Pid = fork();
        if (Pid == 0)
        {
            setsid();
            close(Pipe[0]);
            const std::string Fd = std::to_string(Pipe[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", "1280x1024x24", "-dpi", "96",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(Pipe[1]);
        std::string Number;
        char Ch;
        while (read(Pipe[0], &Ch, 1) == 1 && Ch != '\n')
            Number += Ch;
        close(Pipe[0]);
        if (Number.empty())
            Fail("Xvfb did not start");
        DisplayName = ":" + Number;
    }

    void Stop()
    {
        if (Pid <= 0)
            return;
        kill(-Pid, SIGTERM);
        waitpid(Pid, nullptr, 0);
        Pid = -1;
    }
};

int LastXError = 0;

int RecordXError(Display*, XErrorEvent* Event)
{
    // Windows of the program under test come and go while we look at them; that is expected.
    LastXError = Event->error_code;
    return 0;
}

// Context switches of every thread: a wake-up of any of them costs the machine the same.
long ContextSwitches(pid_t Pid)
{
    long Total = 0;
    const std::string TaskDir = "/proc/" + std::to_string(Pid) + "/task";
    DIR* Dir = opendir(TaskDir.c_str());
    if (!Dir)
        return -1;
    while (dirent* Entry = readdir(Dir))
    {
        if (Entry->d_name[0] == '.')
            continue;
        std::ifstream StatusFile(TaskDir + "/" + Entry->d_name + "/status");
        std::string Line;
        while (std::getline(StatusFile, Line))
        {
            if (Line.rfind("voluntary_ctxt_switches:", 0) == 0 || Line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                Total += std::atol(Line.c_str() + Line.find(':') + 1);
        }
    }
    closedir(Dir);
    return Total;
}

int ThreadCount(pid_t Pid)
{
    int Count = 0;
    const std::string TaskDir = "/proc/" + std::to_string(Pid) + "/task";
    if (DIR* Dir = opendir(TaskDir.c_str()))
    {
        while (dirent* Entry = readdir(Dir))
            Count += Entry->d_name[0] != '.';
        closedir(Dir);
    }
    return Count;
}

// Distinct shared objects mapped, the dynamic loader included.
int SharedLibraries(pid_t Pid)
{
    std::ifstream Maps("/proc/" + std::to_string(Pid) + "/maps");
    std::set<std::string> Files;
    std::string Line;
    while (std::getline(Maps, Line))
    {
        const auto Slash = Line.find('/');
        if (Slash == std::string::npos)
            continue;
        const std::string Path = Line.substr(Slash);
        const std::string Name = Path.substr(Path.rfind('/') + 1);
        const auto So = Name.find(".so");
        if (So != std::string::npos && (So + 3 == Name.size() || Name[So + 3] == '.'))
            Files.insert(Path);
    }
    return static_cast<int>(Files.size());
}

double Median(std::vector<double> Values)
{
    if (Values.empty())
        return -1;
    std::sort(Values.begin(), Values.end());
    const size_t Half = Values.size() / 2;
    return Values.size() % 2 ? Values[Half] : (Values[Half - 1] + Values[Half]) / 2;
}

class TSession
{
public:
    TSession(Display* Dpy, const TOptions& Options) : FDpy(Dpy), FOptions(Options)
    {
        FRoot = DefaultRootWindow(FDpy);
        int Error = 0;
        if (!XDamageQueryExtension(FDpy, &FDamageEvent, &Error))
            Fail("the X server has no DAMAGE extension");
        int Major = 0, Minor = 0;
        XDamageQueryVersion(FDpy, &Major, &Minor);
        int EventBase = 0;
        if (Options.Clicks > 0 && !XTestQueryExtension(FDpy, &EventBase, &Error, &Major, &Minor))
            Fail("the X server has no XTEST extension");
        FWmName = XInternAtom(FDpy, "WM_NAME", False);
        FNetWmName = XInternAtom(FDpy, "_NET_WM_NAME", False);
        FUtf8 = XInternAtom(FDpy, "UTF8_STRING", False);
        FProtocols = XInternAtom(FDpy, "WM_PROTOCOLS", False);
        FDeleteWindow = XInternAtom(FDpy, "WM_DELETE_WINDOW", False);
        XSelectInput(FDpy, FRoot, SubstructureNotifyMask);
        // Idle means idle: the pointer far from any window and the keyboard focus nowhere.
        const int Screen = DefaultScreen(FDpy);
        XWarpPointer(FDpy, 0, FRoot, 0, 0, 0, 0, DisplayWidth(FDpy, Screen) - 1, DisplayHeight(FDpy, Screen) - 1);
        XSetInputFocus(FDpy, 0 /* None */, RevertToNone, CurrentTime);
        XSync(FDpy, False);
    }

    void Run()
    {
        FStartMs = NowMs();
        FPid = fork();
        if (FPid < 0)
            Fail("fork");
        if (FPid == 0)
        {
            setpgid(0, 0);
            for (char* Assignment : FOptions.Environment)
                putenv(Assignment);
            execvp(FOptions.Command[0], FOptions.Command.data());
            std::fprintf(stderr, "first-frame: cannot run %s: %s\n", FOptions.Command[0], std::strerror(errno));
            _exit(127);
        }
        setpgid(FPid, FPid);

        const bool Seen = Pump(FStartMs + FOptions.TimeoutMs, [this] { return FFirstFrameMs >= 0; });
        if (Seen)
        {
            Pump(NowMs() + FOptions.SettleMs, [] { return false; });
            FLibraries = SharedLibraries(FPid);
            FThreads = ThreadCount(FPid);
            if (FOptions.IdleSeconds > 0)
                MeasureIdle();
            if (FOptions.Clicks > 0)
                MeasureClicks();
        }
        Close();
        Print(Seen);
    }

private:
    Display* FDpy;
    const TOptions& FOptions;
    Window FRoot = 0;
    int FDamageEvent = 0;
    Atom FWmName = 0, FNetWmName = 0, FUtf8 = 0, FProtocols = 0, FDeleteWindow = 0;
    pid_t FPid = -1;
    bool FReaped = false;
    int FWaitStatus = 0;
    rusage FUsage{};
    std::map<Window, Damage> FCandidates;
    Window FTarget = 0;
    bool FTargetMapped = false;
    double FFirstFrameMs = -1;
    int FLibraries = -1;
    int FThreads = -1;
    long FIdleWakeups = -1;
    std::vector<double> FClickMs;
    int FClicksMissed = 0;
    double FLastDamageMs = -1;
    std::string FEnd = "running";
    double FStartMs = 0;

    bool TryReap()
    {
        if (FReaped)
            return true;
        const pid_t Got = wait4(FPid, &FWaitStatus, WNOHANG, &FUsage);
        if (Got == FPid)
            FReaped = true;
        return FReaped;
    }

    std::string FetchName(Window Win)
    {
        std::string Name;
        Atom Type = 0;
        int Format = 0;
        unsigned long Count = 0, After = 0;
        unsigned char* Data = nullptr;
        for (Atom Property : {FNetWmName, FWmName})
        {
            if (XGetWindowProperty(FDpy, Win, Property, 0, 256, False, AnyPropertyType, &Type, &Format, &Count,
                                   &After, &Data) == Success &&
                Data)
            {
                if (Format == 8)
                    Name.assign(reinterpret_cast<char*>(Data), Count);
                XFree(Data);
                Data = nullptr;
                if (!Name.empty())
                    break;
            }
        }
        return Name;
    }

    bool IsMapped(Window Win)
    {
        XWindowAttributes Attributes;
        LastXError = 0;
        return XGetWindowAttributes(FDpy, Win, &Attributes) && LastXError == 0 && Attributes.map_state == IsViewable;
    }

    void Adopt(Window Win)
    {
        if (FCandidates.count(Win) || FTarget)
            return;
        // Damage first: whatever is drawn after this point raises an event, whatever was drawn
        // before it shows in the probe below.
        FCandidates[Win] = XDamageCreate(FDpy, Win, XDamageReportNonEmpty);
        XSelectInput(FDpy, Win, PropertyChangeMask | StructureNotifyMask);
        CheckName(Win);
    }

    void CheckName(Window Win)
    {
        if (FTarget || FetchName(Win) != FOptions.WindowName)
            return;
        FTarget = Win;
        for (auto& [Other, Dmg] : FCandidates)
        {
            if (Other != Win)
                XDamageDestroy(FDpy, Dmg);
        }
        const Damage Kept = FCandidates[Win];
        FCandidates.clear();
        FCandidates[Win] = Kept;
        FTargetMapped = IsMapped(Win);
        Probe();
    }

    void Probe()
    {
        if (!FTarget || !FTargetMapped || FFirstFrameMs >= 0)
            return;
        LastXError = 0;
        XImage* Image = XGetImage(FDpy, FTarget, FOptions.Probe.X, FOptions.Probe.Y, 1, 1, AllPlanes, ZPixmap);
        if (!Image)
            return;
        const unsigned long Pixel = XGetPixel(Image, 0, 0) & 0xFFFFFF;
        XDestroyImage(Image);
        if (Pixel == FOptions.Color)
            FFirstFrameMs = NowMs() - FStartMs;
    }

    void Handle(XEvent& Event)
    {
        if (Event.type == FDamageEvent + XDamageNotify)
        {
            auto& Notify = reinterpret_cast<XDamageNotifyEvent&>(Event);
            XDamageSubtract(FDpy, Notify.damage, 0, 0);
            if (Notify.drawable == FTarget)
            {
                FLastDamageMs = NowMs();
                Probe();
            }
            return;
        }
        switch (Event.type)
        {
        case CreateNotify:
            if (Event.xcreatewindow.parent == FRoot && !Event.xcreatewindow.override_redirect)
                Adopt(Event.xcreatewindow.window);
            break;
        case PropertyNotify:
            if (Event.xproperty.atom == FWmName || Event.xproperty.atom == FNetWmName)
                CheckName(Event.xproperty.window);
            break;
        case MapNotify:
            if (Event.xmap.window == FTarget)
            {
                FTargetMapped = true;
                Probe();
            }
            break;
        case UnmapNotify:
            if (Event.xunmap.window == FTarget)
                FTargetMapped = false;
            break;
        case DestroyNotify:
            if (Event.xdestroywindow.window == FTarget)
                FTarget = 0;
            FCandidates.erase(Event.xdestroywindow.window);
            break;
        default:
            break;
        }
    }

    // Handles events until Done() or the deadline; false if the deadline came first or the program ended.
    template <class TDone> bool Pump(double DeadlineMs, TDone Done)
    {
        pollfd Fd{ConnectionNumber(FDpy), POLLIN, 0};
        for (;;)
        {
            while (XPending(FDpy))
            {
                XEvent Event;
                XNextEvent(FDpy, &Event);
                Handle(Event);
            }
            if (Done())
                return true;
            const double Left = DeadlineMs - NowMs();
            if (Left <= 0)
                return false;
            if (TryReap())
            {
                FEnd = "died";
                return false;
            }
            // Wake at least every 5 ms to notice the program dying before it draws.
            poll(&Fd, 1, static_cast<int>(std::min(Left, 5.0)) + 1);
        }
    }

    void MeasureIdle()
    {
        // Without a window manager some programs take the focus themselves when mapped; idling is
        // measured without it, as for a window in the background.
        XSetInputFocus(FDpy, 0 /* None */, RevertToNone, CurrentTime);
        XFlush(FDpy);
        Pump(NowMs() + 200, [] { return false; });
        const long Before = ContextSwitches(FPid);
        Pump(NowMs() + FOptions.IdleSeconds * 1000.0, [] { return false; });
        const long After = ContextSwitches(FPid);
        if (Before >= 0 && After >= 0)
            FIdleWakeups = After - Before;
    }

    TPoint RootPoint(TPoint Local)
    {
        int X = 0, Y = 0;
        Window Child = 0;
        XTranslateCoordinates(FDpy, FTarget, FRoot, Local.X, Local.Y, &X, &Y, &Child);
        return {X, Y};
    }

    // Waits until no damage has come for QuietMs (at most MaxMs).
    void WaitQuiet(double QuietMs, double MaxMs)
    {
        const double Until = NowMs() + MaxMs;
        FLastDamageMs = NowMs();
        Pump(Until, [&] { return NowMs() - FLastDamageMs >= QuietMs; });
    }

    void MeasureClicks()
    {
        const int Screen = DefaultScreen(FDpy);
        size_t PointIndex = static_cast<size_t>(-1);
        for (int I = 0; I < FOptions.Clicks && FTarget && !FReaped; ++I)
        {
            const size_t Next = static_cast<size_t>(I) % FOptions.ClickPoints.size();
            if (Next != PointIndex)
            {
                // Moving changes hover highlights; let them settle so only the press is timed.
                PointIndex = Next;
                const TPoint At = RootPoint(FOptions.ClickPoints[PointIndex]);
                XTestFakeMotionEvent(FDpy, Screen, At.X, At.Y, 0);
                XFlush(FDpy);
                WaitQuiet(I == 0 ? 150 : 30, 1000);
            }
            FLastDamageMs = -1;
            const double Pressed = NowMs();
            XTestFakeButtonEvent(FDpy, 1, True, 0);
            XFlush(FDpy);
            if (Pump(Pressed + 1000, [&] { return FLastDamageMs >= 0; }))
                FClickMs.push_back(FLastDamageMs - Pressed);
            else
                ++FClicksMissed;
            XTestFakeButtonEvent(FDpy, 1, False, 0);
            XFlush(FDpy);
            WaitQuiet(30, 1000);
        }
        const TPoint Away{DisplayWidth(FDpy, Screen) - 1, DisplayHeight(FDpy, Screen) - 1};
        XTestFakeMotionEvent(FDpy, Screen, Away.X, Away.Y, 0);
        XFlush(FDpy);
    }

    void WaitForExit(double Ms)
    {
        const double Until = NowMs() + Ms;
        while (!TryReap() && NowMs() < Until)
        {
            // Keep reading events so that a program blocked on a full connection can go on.
            while (XPending(FDpy))
            {
                XEvent Event;
                XNextEvent(FDpy, &Event);
            }
            usleep(1000);
        }
    }

    void Close()
    {
        if (!FReaped && FTarget)
        {
            XEvent Event{};
            Event.xclient.type = ClientMessage;
            Event.xclient.window = FTarget;
            Event.xclient.message_type = FProtocols;
            Event.xclient.format = 32;
            Event.xclient.data.l[0] = static_cast<long>(FDeleteWindow);
            Event.xclient.data.l[1] = CurrentTime;
            XSendEvent(FDpy, FTarget, False, NoEventMask, &Event);
            XFlush(FDpy);
            WaitForExit(2000);
            if (FReaped)
                FEnd = "closed";
        }
        if (!FReaped)
        {
            kill(FPid, SIGTERM);
            WaitForExit(1000);
            if (FReaped)
                FEnd = "sigterm";
        }
        if (!FReaped)
        {
            kill(FPid, SIGKILL);
            WaitForExit(1000);
            FEnd = "sigkill";
        }
        if (!FReaped)
            Fail("the program could not be reaped");
        // Helpers the program left behind in its group go too.
        kill(-FPid, SIGKILL);
    }

    // The kernel accounts these from the scheduler's clock, not from ticks: exact enough to
    // divide among a few hundred clicks.
    static double CpuMs(const rusage& Usage)
    {
        const auto Ms = [](const timeval& T) { return T.tv_sec * 1e3 + T.tv_usec / 1e3; };
        return Ms(Usage.ru_utime) + Ms(Usage.ru_stime);
    }

    void Print(bool Seen)
    {
        std::ostringstream Out;
        Out.setf(std::ios::fixed);
        Out.precision(3);
        Out << "ok=" << (Seen ? 1 : 0) << " first_frame_ms=" << FFirstFrameMs << " rss_kib=" << FUsage.ru_maxrss
            << " libraries=" << FLibraries << " threads=" << FThreads << " idle_wakeups=" << FIdleWakeups
            << " cpu_ms=" << CpuMs(FUsage);
        if (FOptions.Clicks > 0)
        {
            std::vector<double> Sorted = FClickMs;
            std::sort(Sorted.begin(), Sorted.end());
            Out << " click_median_ms=" << Median(FClickMs) << " click_min_ms=" << (Sorted.empty() ? -1 : Sorted.front())
                << " click_max_ms=" << (Sorted.empty() ? -1 : Sorted.back()) << " clicks=" << FClickMs.size()
                << " clicks_missed=" << FClicksMissed;
        }
        Out << " end=" << FEnd;
        if (WIFEXITED(FWaitStatus))
            Out << " exit=" << WEXITSTATUS(FWaitStatus);
        else if (WIFSIGNALED(FWaitStatus))
            Out << " signal=" << WTERMSIG(FWaitStatus);
        std::printf("%s\n", Out.str().c_str());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const TOptions Options = ParseOptions(argc, argv);
    TPrivateServer Server;
    std::string DisplayName = Options.DisplayName;
    if (DisplayName.empty())
    {
        Server.Start();
        DisplayName = Server.DisplayName;
    }
    setenv("DISPLAY", DisplayName.c_str(), 1);
    Display* Dpy = XOpenDisplay(DisplayName.c_str());
    if (!Dpy)
    {
        Server.Stop();
        Fail("cannot open display " + DisplayName);
    }
    XSetErrorHandler(RecordXError);
    {
        TSession Session(Dpy, Options);
        Session.Run();
    }
    XCloseDisplay(Dpy);
    Server.Stop();
    return 0;
}
