#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <time.h>

#include "platform/display/x11/X11Display.h"
#include "platform/runtime/FloatingPoint.h"

#include "platform/display/x11/Connection.h"
#include "platform/display/x11/PrimaryMonitor.h"
#include "platform/display/x11/XlibHooks.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xresource.h>

namespace
{
// A monitor read this recently is still the one to centre on.
constexpr std::int64_t MonitorFreshMs = 1000;
}    // namespace

std::int64_t MonotonicMs()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<std::int64_t>(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000;
}

TXConnection::TXConnection()
{
    const char* Name = std::getenv("DISPLAY");
    if (Name == nullptr || *Name == '\0')
        throw EDisplayError("cannot open display (DISPLAY is not set)");
    FDpy = XOpenDisplay(nullptr);
    if (FDpy == nullptr)
        throw EDisplayError(std::string("cannot open display \"") + Name + "\"");
    InstallXlibHandlers(FDpy, &FIoError);

    FScreenNumber = DefaultScreen(FDpy);
    FRoot = RootWindow(FDpy, FScreenNumber);
    FScreenVisual = DefaultVisual(FDpy, FScreenNumber);
    FDepth = DefaultDepth(FDpy, FScreenNumber);
    FPixelFormat = PixelFormatOf(FScreenVisual->c_class == TrueColor, FDepth, FScreenVisual->red_mask,
                                 FScreenVisual->green_mask, FScreenVisual->blue_mask);
    // A visual we cannot draw on is a start-up failure, told in the message box (drawn with core
    // requests) once the window is asked for: the connection stays open for that.

    ReadPixelsPerInch();
    // What the window needs from the server, in one flight; read with the first of it that is
    // needed, which is at once.
    FAtoms = std::make_unique<TAtoms>(FDpy, FIoError);
    FAtoms->SendStart({{"RANDR", &FRandr}, {"MIT-SHM", &FSharedMemory}});
    ReadMonitor();
}

TXConnection::~TXConnection()
{
    if (FDpy == nullptr)
        return;
    FAtoms->Abandon();    // the flights hold on to the connection
    XCloseDisplay(FDpy);
}

const TExtensionCodes& TXConnection::RandrCodes()
{
    FAtoms->FinishStart();
    return FRandr;
}

const TExtensionCodes& TXConnection::SharedMemoryCodes()
{
    FAtoms->FinishStart();
    return FSharedMemory;
}

void TXConnection::ReadPixelsPerInch()
{
    FPixelsPerInch = 96;
    const char* Resources = XResourceManagerString(FDpy);
    if (Resources == nullptr)
        return;
    XrmInitialize();
    XrmDatabase Database = XrmGetStringDatabase(Resources);
    if (Database == nullptr)
        return;
    char* Type = nullptr;
    XrmValue Value{};
    if (XrmGetResource(Database, "Xft.dpi", "Xft.Dpi", &Type, &Value) && Value.addr != nullptr)
    {
        const std::string Text(Value.addr, Value.size > 0 ? Value.size - 1 : 0);
        char* End = nullptr;
        const double Dpi = std::strtod(Text.c_str(), &End);
        // "96" and "96.0" alike; anything absurd keeps the default rather than a broken layout.
        if (End != Text.c_str() && std::isfinite(Dpi) && Dpi > 0)
            FPixelsPerInch = static_cast<int>(RoundHalfAway(std::clamp(Dpi, 48.0, 480.0)));
    }
    XrmDestroyDatabase(Database);
}

void TXConnection::ReadMonitor()
{
    FMonitor = {0, 0, DisplayWidth(FDpy, FScreenNumber), DisplayHeight(FDpy, FScreenNumber)};
    FMonitorReadMs = MonotonicMs();
    // A server without RandR 1.5 refuses the request; the whole screen is then the monitor.
    TErrorTrap Trap(FDpy);
    if (const std::optional<TRect> Primary = QueryPrimaryMonitor(FDpy, FRoot, RandrCodes()))
        FMonitor = *Primary;
}

void TXConnection::RefreshMonitor()
{
    // At start the monitor was read a moment ago, when the display opened.
    if (FMonitorReadMs < 0 || MonotonicMs() - FMonitorReadMs > MonitorFreshMs)
        ReadMonitor();
}
