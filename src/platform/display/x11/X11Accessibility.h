#pragma once
// What the accessibility back end needs of the X server: the bus address that the bus launcher
// publishes on the root window, and where the window's client area lies on the screen. Kept
// apart from the display's event handling; the X types are spelled as Xlib declares them so
// that this header needs no Xlib include.
#include <string>

#include "platform/graphics/Geometry.h"

struct _XDisplay;

// The AT_SPI_BUS property of the root window, or "" when it does not exist (no accessibility
// bus runs on this screen). One round trip.
std::string ReadAccessibilityBusAddress(_XDisplay* Dpy, unsigned long Root);
// Selects the root window's property changes (Watch) or no events of it, and returns the atom
// whose changes tell of the bus.
unsigned long WatchAccessibilityBusProperty(_XDisplay* Dpy, unsigned long Root, bool Watch);
// The screen coordinates of the window's client origin (0, 0 when the window is gone).
TPoint ReadClientOrigin(_XDisplay* Dpy, unsigned long Window, unsigned long Root);
