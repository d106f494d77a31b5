#pragma once
// The process-wide hooks Xlib and the signals need: X's error handlers and signal handlers are
// plain functions that cannot carry our state, so what they record lives here.
//
// Private to display/x11: included only by its .cpp files (Xlib's types in the interface).
#include <signal.h>

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>

// Installs the handlers: an X error is printed on standard error (Xlib's default would end the
// program), unless a trap is open or it names a window of ours that another client destroyed; a
// lost connection sets IoError, which the loop turns into the end of the session.
void InstallXlibHandlers(Display* Dpy, bool* IoError);

// Our own windows, for telling an error caused by another client's destroying one of them (not
// printed) from one of ours. Forgotten when we destroy the window ourselves: a request on it after
// that would be our fault.
void NoteOwnWindow(Window Id);
void ForgetOwnWindow(Window Id);
// Its DestroyNotify came while it was ours: errors on it are another client's doing from now on.
void NoteDestroyedByOthers(Window Id);
// True once an error or its DestroyNotify has shown that another client destroyed Id.
bool OwnWindowDestroyedByOthers(Window Id);

// Counts the X errors raised by the requests made while it lives (expected ones: a requestor window
// that went away, an shm attach refused); Finish waits for their replies.
class TErrorTrap
{
public:
    explicit TErrorTrap(Display* Dpy);
    ~TErrorTrap();
    TErrorTrap(const TErrorTrap&) = delete;
    TErrorTrap& operator=(const TErrorTrap&) = delete;

    // True when no error was raised.
    bool Finish();

private:
    Display* FDpy;
    int FBefore;
    bool FFinished = false;
};

// SIGTERM, SIGHUP and SIGINT written to a pipe the loop polls; SIGPIPE ignored, so a write to a
// server that has just gone away ends in the I/O error path. The old actions come back with it.
class TSignalPipe
{
public:
    // Throws EDisplayError when the pipe cannot be made.
    TSignalPipe();
    ~TSignalPipe();
    TSignalPipe(const TSignalPipe&) = delete;
    TSignalPipe& operator=(const TSignalPipe&) = delete;

    int ReadFd() const;
    // Empties the pipe; true when a signal had come.
    bool TakeSignals();

private:
    struct sigaction FOldActions[3] = {};
    struct sigaction FOldPipeAction = {};
};
