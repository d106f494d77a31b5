#pragma once
// Where a top-level window of ours goes, given the frame the window manager puts around it: pure
// arithmetic, tested without a server.
#include "platform/graphics/Geometry.h"

// _NET_FRAME_EXTENTS: the frame's widths around the client area.
struct TFrameExtents
{
    long Left = 0, Right = 0, Top = 0, Bottom = 0;
    friend bool operator==(const TFrameExtents&, const TFrameExtents&) = default;
};

// The frame's top-left corner with the frame centred on Monitor, never off its top-left edge.
TPoint CentredOnMonitor(const TRect& Monitor, TSize Client, const TFrameExtents& Extents);
// The frame's top-left corner with the frame centred on Centre, kept on Monitor where it fits
// (its top-left edge wins where it does not).
TPoint CentredOn(const TRect& Monitor, TPoint Centre, TSize Client, const TFrameExtents& Extents);
// Whether a window placed with its frame's top-left corner at Placed is still there: its client
// area on the root where a frame of the extents it was placed with, or of those known now, puts
// it (or at Placed itself, as a manager that draws no frame leaves it). Anywhere else the user
// has moved it.
bool StillWherePlaced(TPoint Placed, TPoint ClientOnRoot, const TFrameExtents& Used, const TFrameExtents& Now);
