/*
 * Turns X errors, a lost connection and termination signals into state that the rest of the
 * display code can query or poll. An X error counts towards an open trap first, is then matched
 * against the two window lists, and is printed only if neither claims it. InstallXlibHandlers has
 * to run before any of this takes effect for X, while signals are caught only during the life of a
 * TSignalPipe.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "platform/display/x11/X11Display.h"

#include "platform/display/x11/XlibHooks.h"

namespace
{

int GErrorTrapDepth = 0;
// Only ever rises, so nested traps can share it: each compares it with the value it saw at its
// start.
int GTrappedErrors = 0;
std::vector<Window> GOwnWindows;
std::vector<Window> GDestroyedByOthers;
int GSignalPipe[2] = {-1, -1};
constexpr int HandledSignals[3] = {SIGTERM, SIGHUP, SIGINT};

bool Contains(const std::vector<Window>& Windows, Window Id)
{
    return std::find(Windows.begin(), Windows.end(), Id) != Windows.end();
}

// Only another client can make a window of ours that we have not destroyed go away; the requests
// we sent before we heard of it then fail with these.
bool CausedByOthers(const XErrorEvent& Error)
{
    if (Error.error_code != BadWindow && Error.error_code != BadDrawable)
        return false;
    // An error can arrive before the DestroyNotify, so it alone marks the window as destroyed. The
    // id stays in GOwnWindows until NoteDestroyedByOthers or ForgetOwnWindow removes it.
    if (Contains(GOwnWindows, Error.resourceid))
    {
        if (!Contains(GDestroyedByOthers, Error.resourceid))
            GDestroyedByOthers.push_back(Error.resourceid);
        return true;
    }
    return Contains(GDestroyedByOthers, Error.resourceid);
}

int OnXError(Display* Dpy, XErrorEvent* Error)
{
    if (GErrorTrapDepth > 0)
    {
        ++GTrappedErrors;
        return 0;
    }
    if (CausedByOthers(*Error))
        return 0;
    char Text[256] = {};
    XGetErrorText(Dpy, Error->error_code, Text, sizeof Text);
    std::fprintf(stderr, "tuvelka: X error: %s (request %d.%d)\n", Text, Error->request_code, Error->minor_code);
    return 0;    // Xlib's default handler would end the program here
}

// Quiet: the exit handler below records the loss and the loop ends the session with ekQuit.
int OnXIOError(Display*)
{
    return 0;
}

void OnXIOErrorExit(Display*, void* UserData)
{
    *static_cast<bool*>(UserData) = true;
}

void OnSignal(int)
{
    // The write may change errno under the code that the signal interrupted, so it is put back.
    const int Saved = errno;
    const char Byte = 1;
    [[maybe_unused]] const ssize_t Written = write(GSignalPipe[1], &Byte, 1);
    errno = Saved;
}

}    // namespace

void InstallXlibHandlers(Display* Dpy, bool* IoError)
{
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    XSetIOErrorExitHandler(Dpy, OnXIOErrorExit, IoError);
}

void NoteOwnWindow(Window Id)
{
    if (!Contains(GOwnWindows, Id))
        GOwnWindows.push_back(Id);
}

void ForgetOwnWindow(Window Id)
{
    std::erase(GOwnWindows, Id);
}

void NoteDestroyedByOthers(Window Id)
{
    if (!Contains(GDestroyedByOthers, Id))
        GDestroyedByOthers.push_back(Id);
    ForgetOwnWindow(Id);
}

bool OwnWindowDestroyedByOthers(Window Id)
{
    return Contains(GDestroyedByOthers, Id);
}

TErrorTrap::TErrorTrap(Display* Dpy) : FDpy(Dpy), FBefore(GTrappedErrors)
{
    ++GErrorTrapDepth;
}

TErrorTrap::~TErrorTrap()
{
    if (!FFinished)
        --GErrorTrapDepth;
}

bool TErrorTrap::Finish()
{
    // The round trip brings in the errors of all earlier requests while the trap is still open;
    // lowering the depth first would send them to the printing path. With FBefore 4 and two errors
    // trapped, the count is 6 and the result false.
    XSync(FDpy, False);
    --GErrorTrapDepth;
    FFinished = true;
    return GTrappedErrors == FBefore;
}

TSignalPipe::TSignalPipe()
{
    // The destructor leaves the pipe open, so a later TSignalPipe reuses it. O_NONBLOCK keeps the
    // handler from hanging on a full pipe and lets TakeSignals stop at an empty one.
    if (GSignalPipe[0] < 0 && pipe2(GSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        throw EDisplayError(std::string("cannot create the signal pipe: ") + std::strerror(errno));
    struct sigaction Action = {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (int Index = 0; Index < 3; ++Index)
        sigaction(HandledSignals[Index], &Action, &FOldActions[Index]);
    struct sigaction Ignore = {};
    Ignore.sa_handler = SIG_IGN;
    sigemptyset(&Ignore.sa_mask);
    sigaction(SIGPIPE, &Ignore, &FOldPipeAction);
}

TSignalPipe::~TSignalPipe()
{
    for (int Index = 0; Index < 3; ++Index)
        sigaction(HandledSignals[Index], &FOldActions[Index], nullptr);
    sigaction(SIGPIPE, &FOldPipeAction, nullptr);
}

int TSignalPipe::ReadFd() const
{
    return GSignalPipe[0];
}

bool TSignalPipe::TakeSignals()
{
    bool Taken = false;
    char Bytes[64];
    // Several signals may have queued bytes; they merge into one true, without telling which
    // signal came.
    while (read(GSignalPipe[0], Bytes, sizeof Bytes) > 0)
        Taken = true;
    return Taken;
}
