// A window manager that does everything a client must survive: it takes SubstructureRedirect on
// the root and then ignores every hint, every ConfigureRequest and every client message; it maps a
// window only some time after asked (300 ms unless --map-delay says otherwise), and never gives
// anyone the input focus.
//
// The test drives the rest with SIGUSR1, one step per signal, on every window it has mapped:
//   1. a synthetic ConfigureNotify claiming 1 x 1, then a real resize to 4000 x 4000;
//   2. a real resize to 1 x 1;
//   3. back to the position and size the window was created with.
// Each step is written to stdout ("HUGE", "TINY", "RESTORED") once the server has done it, as are
// "READY" when it holds the redirect and "MAPREQUEST <id>" / "MAPPED <id>".
//
// With --late-extents MS it plays a manager that draws a frame (4, 4, 24, 4) but publishes
// _NET_FRAME_EXTENTS only MS after the map ("EXTENTS <id>"), still answering no request for them:
// it then grants moves, putting the frame where asked and the client inside it. With --user-move
// X,Y it also moves each window's frame to X,Y right after the map, as a user dragging it would
// ("MOVED <id>").
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{

int SignalPipe[2] = {-1, -1};
bool RedirectRefused = false;

void OnSignal(int Number)
{
    const unsigned char Byte = static_cast<unsigned char>(Number);
    const int Saved = errno;
    [[maybe_unused]] const ssize_t Written = write(SignalPipe[1], &Byte, 1);
    errno = Saved;
}

// Windows vanish under us all the time; only the failed redirect at start matters.
int OnXError(Display*, XErrorEvent* Error)
{
    if (Error->error_code == BadAccess)
        RedirectRefused = true;
    return 0;
}

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Say(const std::string& Line)
{
    std::printf("%s\n", Line.c_str());
    std::fflush(stdout);
}

struct TClient
{
    Window Id = 0;
    int X = 0, Y = 0;
    unsigned Width = 1, Height = 1;
    long long MapAt = 0;    // 0 once mapped
    long long ExtentsAt = 0;    // with late extents: when to publish them, 0 once done
};

// The frame of --late-extents: left, right, top, bottom.
constexpr long Frame[4] = {4, 4, 24, 4};

struct TOptions
{
    int MapDelayMs = 300;
    int LateExtentsMs = -1;    // none
    bool UserMove = false;
    int UserX = 0, UserY = 0;
};

class THostileWm
{
public:
    THostileWm(Display* Dpy, const TOptions& Options)
        : FDpy(Dpy), FRoot(DefaultRootWindow(Dpy)), FMapDelayMs(Options.MapDelayMs), FOptions(Options)
    {
    }

    int Run()
    {
        XSelectInput(FDpy, FRoot, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(FDpy, False);
        if (RedirectRefused)
        {
            std::fprintf(stderr, "hostile wm: another window manager holds the root\n");
            return 2;
        }
        Say("READY");
        for (;;)
        {
            while (XPending(FDpy) > 0)
            {
                XEvent Ev;
                XNextEvent(FDpy, &Ev);
                Handle(Ev);
            }
            MapDue();
            PublishDueExtents();
            // Flushing reads what has come into Xlib's queue, where poll cannot see it.
            if (XPending(FDpy) > 0)
                continue;
            pollfd Fds[2] = {{ConnectionNumber(FDpy), POLLIN, 0}, {SignalPipe[0], POLLIN, 0}};
            if (poll(Fds, 2, NextTimeoutMs()) < 0 && errno != EINTR)
                return 1;
            if (Fds[1].revents & POLLIN)
            {
                unsigned char Byte = 0;
                while (read(SignalPipe[0], &Byte, 1) == 1)
                {
                    if (Byte == SIGUSR1)
                        Step();
                    else
                        return 0;    // SIGTERM, SIGINT, SIGHUP
                }
            }
        }
    }

private:
    void Handle(const XEvent& Ev)
    {
        switch (Ev.type)
        {
        case MapRequest: {
            TClient C;
            C.Id = Ev.xmaprequest.window;
            XWindowAttributes A{};
            if (!XGetWindowAttributes(FDpy, C.Id, &A))
                return;
            C.X = A.x;
            C.Y = A.y;
            C.Width = static_cast<unsigned>(A.width);
            C.Height = static_cast<unsigned>(A.height);
            C.MapAt = NowMs() + FMapDelayMs;
            Forget(C.Id);
            FClients.push_back(C);
            Say("MAPREQUEST " + std::to_string(C.Id));
            break;
        }
        case DestroyNotify:
            Forget(Ev.xdestroywindow.window);
            break;
        case ConfigureRequest:
            if (FOptions.LateExtentsMs >= 0)
                GrantMove(Ev.xconfigurerequest);
            break;
        default:
            // ConfigureRequest, client messages (_NET_WM_STATE, _NET_ACTIVE_WINDOW, frame extents),
            // property changes: all ignored.
            break;
        }
    }

    TClient* Find(Window Id)
    {
        for (TClient& C : FClients)
            if (C.Id == Id)
                return &C;
        return nullptr;
    }

    // The frame goes where asked (the request names the frame's corner: north-west gravity), the
    // client inside it; before the map there is no frame yet.
    void GrantMove(const XConfigureRequestEvent& Request)
    {
        if (!(Request.value_mask & (CWX | CWY)))
            return;
        TClient* C = Find(Request.window);
        if (C == nullptr || C->MapAt != 0)
        {
            XMoveWindow(FDpy, Request.window, Request.x, Request.y);
            if (C != nullptr)
            {
                C->X = Request.x;
                C->Y = Request.y;
            }
        }
        else
            XMoveWindow(FDpy, C->Id, Request.x + Frame[0], Request.y + Frame[2]);
        XSync(FDpy, False);
    }

    void PublishDueExtents()
    {
        const long long Now = NowMs();
        for (TClient& C : FClients)
            if (C.ExtentsAt != 0 && C.ExtentsAt <= Now)
            {
                C.ExtentsAt = 0;
                XChangeProperty(FDpy, C.Id, XInternAtom(FDpy, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(Frame), 4);
                XSync(FDpy, False);
                Say("EXTENTS " + std::to_string(C.Id));
            }
    }

    void Forget(Window Id)
    {
        FClients.erase(std::remove_if(FClients.begin(), FClients.end(), [&](const TClient& C) { return C.Id == Id; }),
                       FClients.end());
    }

    void MapDue()
    {
        const long long Now = NowMs();
        for (TClient& C : FClients)
            if (C.MapAt != 0 && C.MapAt <= Now)
            {
                C.MapAt = 0;
                const bool Framed = FOptions.LateExtentsMs >= 0;
                if (Framed)
                    XMoveWindow(FDpy, C.Id, C.X + Frame[0], C.Y + Frame[2]);    // inside the frame at once
                XMapWindow(FDpy, C.Id);
                XSync(FDpy, False);
                Say("MAPPED " + std::to_string(C.Id));
                if (!Framed)
                    continue;
                if (FOptions.UserMove)
                {
                    XMoveWindow(FDpy, C.Id, FOptions.UserX + Frame[0], FOptions.UserY + Frame[2]);
                    XSync(FDpy, False);
                    Say("MOVED " + std::to_string(C.Id));
                }
                C.ExtentsAt = NowMs() + FOptions.LateExtentsMs + 1;
            }
    }

    int NextTimeoutMs() const
    {
        long long Next = -1;
        for (const TClient& C : FClients)
            for (const long long At : {C.MapAt, C.ExtentsAt})
                if (At != 0)
                    Next = Next < 0 ? At : std::min(Next, At);
        if (Next < 0)
            return -1;
        return static_cast<int>(std::max(0LL, Next - NowMs()));
    }

    void Step()
    {
        FStep = FStep % 3 + 1;
        for (const TClient& C : FClients)
        {
            if (C.MapAt != 0)
                continue;
            if (FStep == 1)
            {
                // The lie first: a client that trusts it lays itself out for 1 x 1.
                XEvent Fake{};
                Fake.xconfigure.type = ConfigureNotify;
                Fake.xconfigure.event = C.Id;
                Fake.xconfigure.window = C.Id;
                Fake.xconfigure.x = C.X;
                Fake.xconfigure.y = C.Y;
                Fake.xconfigure.width = 1;
                Fake.xconfigure.height = 1;
                XSendEvent(FDpy, C.Id, False, StructureNotifyMask, &Fake);
                XMoveResizeWindow(FDpy, C.Id, C.X, C.Y, 4000, 4000);
            }
            else if (FStep == 2)
                XResizeWindow(FDpy, C.Id, 1, 1);
            else
                XMoveResizeWindow(FDpy, C.Id, C.X, C.Y, C.Width, C.Height);
        }
        XSync(FDpy, False);
        Say(FStep == 1 ? "HUGE" : FStep == 2 ? "TINY" : "RESTORED");
    }

    Display* FDpy;
    Window FRoot;
    int FMapDelayMs;
    TOptions FOptions;
    int FStep = 0;
    std::vector<TClient> FClients;
};

}    // namespace

int main(int Argc, char** Argv)
{
    TOptions Options;
    for (int I = 1; I < Argc; ++I)
    {
        if (std::strcmp(Argv[I], "--map-delay") == 0 && I + 1 < Argc)
            Options.MapDelayMs = std::atoi(Argv[++I]);
        else if (std::strcmp(Argv[I], "--late-extents") == 0 && I + 1 < Argc)
            Options.LateExtentsMs = std::max(0, std::atoi(Argv[++I]));
        else if (std::strcmp(Argv[I], "--user-move") == 0 && I + 1 < Argc
                 && std::sscanf(Argv[I + 1], "%d,%d", &Options.UserX, &Options.UserY) == 2)
        {
            Options.UserMove = true;
            ++I;
        }
        else
        {
            std::fprintf(stderr, "usage: %s [--map-delay MS] [--late-extents MS [--user-move X,Y]]\n", Argv[0]);
            return 2;
        }
    }
    if (pipe2(SignalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return 1;
    struct sigaction Action{};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    for (int Number : {SIGUSR1, SIGTERM, SIGINT, SIGHUP})
        sigaction(Number, &Action, nullptr);

    Display* Dpy = XOpenDisplay(nullptr);
    if (Dpy == nullptr)
    {
        std::fprintf(stderr, "hostile wm: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(OnXError);
    const int Code = THostileWm(Dpy, Options).Run();
    XCloseDisplay(Dpy);
    return Code;
}
