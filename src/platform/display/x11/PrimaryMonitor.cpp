#include "platform/display/x11/PrimaryMonitor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Xlib's request macros, last and kept to this file: the header defines short names (Data,
// min, max) and its macros expect the connection to be called dpy.
#include <X11/Xlibint.h>
#include <X11/extensions/randr.h>
#include <X11/extensions/randrproto.h>

namespace
{
// The reply is the server's word, but a broken one must not make us read past it.
constexpr CARD32 MaxMonitors = 64;
constexpr CARD32 MaxOutputs = 256;
}    // namespace

std::optional<TRect> QueryPrimaryMonitor(Display* dpy, Window Root, const TExtensionCodes& Randr)
{
    if (!Randr.Present)
        return std::nullopt;

    LockDisplay(dpy);
    xRRGetMonitorsReq* Request = nullptr;
    GetReq(RRGetMonitors, Request);
    Request->reqType = static_cast<CARD8>(Randr.Opcode);
    Request->randrReqType = X_RRGetMonitors;
    Request->window = static_cast<CARD32>(Root);
    Request->get_active = xTrue;
    xRRGetMonitorsReply Reply{};
    if (!_XReply(dpy, reinterpret_cast<xReply*>(&Reply), 0, xFalse))
    {
        UnlockDisplay(dpy);
        SyncHandle();
        return std::nullopt;
    }
    const std::uint64_t Expected = static_cast<std::uint64_t>(Reply.nmonitors) * sz_xRRMonitorInfo +
                                   static_cast<std::uint64_t>(Reply.noutputs) * 4;
    if (Reply.nmonitors > MaxMonitors || Reply.noutputs > MaxOutputs || Expected != static_cast<std::uint64_t>(Reply.length) * 4)
    {
        _XEatDataWords(dpy, Reply.length);
        UnlockDisplay(dpy);
        SyncHandle();
        return std::nullopt;
    }
    std::vector<char> Body(static_cast<std::size_t>(Expected));
    if (!Body.empty())
        _XRead(dpy, Body.data(), static_cast<long>(Body.size()));
    UnlockDisplay(dpy);
    SyncHandle();

    // Each monitor is followed by its outputs.
    std::size_t At = 0;
    for (CARD32 Index = 0; Index < Reply.nmonitors; ++Index)
    {
        if (At + sz_xRRMonitorInfo > Body.size())
            break;
        xRRMonitorInfo Monitor;
        std::memcpy(&Monitor, Body.data() + At, sz_xRRMonitorInfo);
        At += sz_xRRMonitorInfo + static_cast<std::size_t>(Monitor.noutput) * 4;
        if (Monitor.primary && Monitor.width > 0 && Monitor.height > 0)
            return TRect::FromBounds(Monitor.x, Monitor.y, Monitor.width, Monitor.height);
    }
    return std::nullopt;
}
