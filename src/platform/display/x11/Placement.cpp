/*
 * Computes window positions from the outer size, client area plus frame, and compares a window's
 * later position with where it was put.
 */
#include <algorithm>

#include "platform/display/x11/Placement.h"

TPoint CentredOnMonitor(const TRect& Monitor, TSize Client, const TFrameExtents& Extents)
{
    const long OuterWidth = Client.Width + Extents.Left + Extents.Right;
    const long OuterHeight = Client.Height + Extents.Top + Extents.Bottom;
    // A frame of 642 on a monitor 1920 wide starts at 639; one wider than the monitor starts at
    // its left edge.
    const long Left = Monitor.Left + std::max(0L, (Monitor.Width() - OuterWidth) / 2);
    const long Top = Monitor.Top + std::max(0L, (Monitor.Height() - OuterHeight) / 2);
    return {static_cast<int>(Left), static_cast<int>(Top)};
}

TPoint CentredOn(const TRect& Monitor, TPoint Centre, TSize Client, const TFrameExtents& Extents)
{
    const long OuterWidth = Client.Width + Extents.Left + Extents.Right;
    const long OuterHeight = Client.Height + Extents.Top + Extents.Bottom;
    // The max keeps the clamp's bounds in order when the frame is wider than the monitor. Centre
    // 100 with width 300 gives -50, moved to 0 on a monitor starting there.
    const long Left = std::clamp(Centre.X - OuterWidth / 2, static_cast<long>(Monitor.Left),
                              std::max<long>(Monitor.Left, Monitor.Right - OuterWidth));
    const long Top = std::clamp(Centre.Y - OuterHeight / 2, static_cast<long>(Monitor.Top),
                              std::max<long>(Monitor.Top, Monitor.Bottom - OuterHeight));
    return {static_cast<int>(Left), static_cast<int>(Top)};
}

bool StillWherePlaced(TPoint Placed, TPoint ClientOnRoot, const TFrameExtents& Used, const TFrameExtents& Now)
{
    const auto Inside = [&](const TFrameExtents& Frame) {
        return ClientOnRoot.X == Placed.X + Frame.Left && ClientOnRoot.Y == Placed.Y + Frame.Top;
    };
    // Empty extents stand for a client area exactly at Placed.
    return Inside(Used) || Inside(Now) || Inside({});
}
