#pragma once
// The primary monitor from RandR 1.5's GetMonitors, asked with a request of our own. Through
// libXrandr the same answer costs three round trips more before the first frame (its version
// query and the Generic Event extension it sets up) and two more libraries to load.
//
// Private to display/x11: included only by its .cpp files and its tests (Xlib's types in the
// interface).
#include <optional>

#include "platform/graphics/Geometry.h"

#include "platform/display/x11/RequestBatch.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>

// The primary monitor of Root's screen, RandR being as Randr says; nothing when the server lacks
// it, marks no monitor primary, or refuses the request (RandR before 1.5 answers BadRequest,
// which goes to the connection's error handler: trap it around the call).
std::optional<TRect> QueryPrimaryMonitor(Display* Dpy, Window Root, const TExtensionCodes& Randr);
