#pragma once
// The few MIT-SHM requests the window's image needs, sent by hand. Through libXext the first of
// them also sets up the Generic Event extension, two round trips before the first frame, and the
// library is one more to load.
//
// Private to display/x11: included only by its .cpp files and its tests (Xlib's types in the
// interface).
#include <cstdint>
#include <optional>

#include "platform/display/x11/RequestBatch.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>

struct TShmExtension
{
    int Opcode = 0;
};

// MIT-SHM as the server's answer about it says, when it is there.
std::optional<TShmExtension> UseShmExtension(const TExtensionCodes& Codes);
// The server attaches the segment ShmId under Segment (an id from XAllocID). A refusal comes as
// an error to the connection's handler: trap it and make a round trip.
void ShmAttach(Display* Dpy, const TShmExtension& Shm, XID Segment, int ShmId);
void ShmDetach(Display* Dpy, const TShmExtension& Shm, XID Segment);

struct TShmPut
{
    int ImageWidth = 0;    // the image the segment holds from Offset, ZPixmap rows of ImageWidth
    int ImageHeight = 0;
    int Depth = 24;
    std::uint32_t Offset = 0;    // bytes into the segment
    int SrcX = 0, SrcY = 0;      // the rectangle's corner in the image
    int X = 0, Y = 0, Width = 0, Height = 0;    // the rectangle in the window
};
// Without a completion event: the server has read the segment once it has handled the request,
// which the request number of any later event or reply tells (LastKnownRequestProcessed).
void ShmPutImage(Display* Dpy, const TShmExtension& Shm, Drawable Target, GC Gc, XID Segment, const TShmPut& Put);
