#include "platform/display/x11/X11Accessibility.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

std::string ReadAccessibilityBusAddress(Display* Dpy, Window Root)
{
    // Only looked up, never created: an atom that does not exist means no bus was ever started.
    const Atom Property = XInternAtom(Dpy, "AT_SPI_BUS", True);
    if (Property == 0)
        return {};
    Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0;
    unsigned long After = 0;
    unsigned char* Data = nullptr;
    // An address is short; 4 KiB (1024 longs) is far more than any bus gives.
    if (XGetWindowProperty(Dpy, Root, Property, 0, 1024, False, XA_STRING, &Type, &Format, &Count, &After, &Data) != Success)
        return {};
    std::string Address;
    if (Data != nullptr && Type == XA_STRING && Format == 8 && After == 0)
        Address.assign(reinterpret_cast<const char*>(Data), Count);
    if (Data != nullptr)
        XFree(Data);
    return Address;
}

unsigned long WatchAccessibilityBusProperty(Display* Dpy, Window Root, bool Watch)
{
    // This client selects nothing else on the root window, so the mask is its own to set.
    XSelectInput(Dpy, Root, Watch ? PropertyChangeMask : NoEventMask);
    return XInternAtom(Dpy, "AT_SPI_BUS", False);
}

TPoint ReadClientOrigin(Display* Dpy, Window Win, Window Root)
{
    if (Win == 0)
        return {};
    int X = 0;
    int Y = 0;
    Window Child = 0;
    if (!XTranslateCoordinates(Dpy, Win, Root, 0, 0, &X, &Y, &Child))
        return {};
    return {X, Y};
}
