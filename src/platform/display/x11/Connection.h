#pragma once
// The connection to the X server and the facts about its screen that the display's parts share:
// the default screen and its visual, the pixels per inch, the primary monitor, the atoms and the
// extensions asked about at start.
//
// Private to display/x11: included only by its .cpp files (Xlib's types in the interface).
#include <cstdint>
#include <memory>

#include "platform/graphics/Geometry.h"

#include "platform/display/x11/Atoms.h"
#include "platform/display/x11/PixelFormat.h"
#include "platform/display/x11/RequestBatch.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>

// The display's clock: monotonic milliseconds.
std::int64_t MonotonicMs();

class TXConnection
{
public:
    // Opens the display named by DISPLAY, checks its visual, reads the pixels per inch, sends the
    // start flight and reads the primary monitor. Throws EDisplayError.
    TXConnection();
    // Closes the connection (after a lost connection Xlib only frees its memory there).
    ~TXConnection();
    TXConnection(const TXConnection&) = delete;
    TXConnection& operator=(const TXConnection&) = delete;

    Display* Dpy() const { return FDpy; }
    int ScreenNumber() const { return FScreenNumber; }
    Window Root() const { return FRoot; }
    Visual* ScreenVisual() const { return FScreenVisual; }
    int Depth() const { return FDepth; }
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    GC DefaultGc() const { return DefaultGC(FDpy, FScreenNumber); }

    // The server is gone: no X call may follow. Set by the I/O error exit handler.
    bool IoError() const { return FIoError; }

    TAtoms& Atoms() { return *FAtoms; }
    Atom operator[](TAtom Which) { return (*FAtoms)[Which]; }
    const TExtensionCodes& RandrCodes();
    const TExtensionCodes& SharedMemoryCodes();

    int PixelsPerInch() const { return FPixelsPerInch; }
    // The primary monitor, or the whole screen.
    const TRect& Monitor() const { return FMonitor; }
    // Reads the monitor again unless it was read a moment ago.
    void RefreshMonitor();

private:
    void ReadPixelsPerInch();
    void ReadMonitor();

    Display* FDpy = nullptr;
    int FScreenNumber = 0;
    Window FRoot = 0;
    Visual* FScreenVisual = nullptr;
    int FDepth = 0;
    TPixelFormat FPixelFormat = pfNone;
    bool FIoError = false;
    std::unique_ptr<TAtoms> FAtoms;
    TExtensionCodes FRandr;
    TExtensionCodes FSharedMemory;
    int FPixelsPerInch = 96;
    TRect FMonitor;
    std::int64_t FMonitorReadMs = -1;
};
