#pragma once
// Creating and destroying a top-level window of ours, and asking for its focus. Where it goes is
// Placement.h's.
//
// Private to display/x11: included only by its .cpp files (Xlib's types in the interface).
#include "platform/graphics/Geometry.h"

#include "platform/display/x11/Connection.h"
#include "platform/display/x11/Properties.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>

// An InputOutput child of the root with the screen's visual, no border, NorthWestGravity contents,
// the background pixel and the events of EventMask. Known to the error hooks as ours.
Window CreateTopLevelWindow(TXConnection& Connection, TPoint Position, TSize Size, unsigned long BackgroundPixel,
                            long EventMask);
// Destroys it (unless the connection is lost), first telling the error hooks it is no longer ours.
void DestroyTopLevelWindow(TXConnection& Connection, Window Target);

// Asks the window manager for the focus on Target (or takes it without one).
void Activate(TXConnection& Connection, TProperties& Properties, Window Target, Time LastTime);
