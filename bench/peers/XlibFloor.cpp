// The floor: the least an X client must do to put the window's gauge on the screen. Open the
// display, create and name a fixed-size window, map it, and on the first Expose fill the circle
// and write the number with core X drawing. A button press steps the weight and redraws, so the
// click latency has a floor too. No controls are drawn.
#include "PeerModel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

namespace
{

constexpr int ClientWidth = 290, ClientHeight = 229;
constexpr int GaugeLeft = 152, GaugeTop = 24, GaugeSize = 100;

unsigned long Pixel(Peer::TRgb Color)
{
    // A 24-bit TrueColor screen, as every X server here runs.
    return (static_cast<unsigned long>(Color.Red) << 16) | (static_cast<unsigned long>(Color.Green) << 8) |
           Color.Blue;
}

void DrawGauge(Display* Dpy, Window Win, GC Gc, XFontStruct* Font, int WeightKg)
{
    const int Index = Peer::CalcIndex(Peer::HeightStart, WeightKg);
    const int Class = Peer::ClassifyIndex(Index);
    XSetForeground(Dpy, Gc, 0xF0F0F0);
    XFillRectangle(Dpy, Win, Gc, GaugeLeft, GaugeTop, GaugeSize + 1, GaugeSize + 1);
    XSetForeground(Dpy, Gc, Pixel(Peer::ClassColor(Class)));
    XFillArc(Dpy, Win, Gc, GaugeLeft, GaugeTop, GaugeSize, GaugeSize, 0, 360 * 64);
    char Text[8];
    const int Length = std::snprintf(Text, sizeof Text, "%d", Index);
    const int Width = Font ? XTextWidth(Font, Text, Length) : 6 * Length;
    const int Ascent = Font ? Font->ascent : 10;
    XSetForeground(Dpy, Gc, Pixel(Peer::ClassNumberColor(Class)));
    XDrawString(Dpy, Win, Gc, GaugeLeft + (GaugeSize - Width) / 2, GaugeTop + (GaugeSize + Ascent) / 2, Text,
                Length);
}

} // namespace

int main()
{
    Display* Dpy = XOpenDisplay(nullptr);
    if (!Dpy)
    {
        std::fprintf(stderr, "xlib-floor: cannot open the display\n");
        return 1;
    }
    const int Screen = DefaultScreen(Dpy);
    const int Left = (DisplayWidth(Dpy, Screen) - ClientWidth) / 2;
    const int Top = (DisplayHeight(Dpy, Screen) - ClientHeight) / 2;
    const Window Win = XCreateSimpleWindow(Dpy, RootWindow(Dpy, Screen), Left, Top, ClientWidth, ClientHeight, 0,
                                           0, 0xF0F0F0);
    XStoreName(Dpy, Win, "Painoindeksi");
    XSizeHints* Hints = XAllocSizeHints();
    Hints->flags = PMinSize | PMaxSize | PPosition;
    Hints->min_width = Hints->max_width = ClientWidth;
    Hints->min_height = Hints->max_height = ClientHeight;
    XSetWMNormalHints(Dpy, Win, Hints);
    XFree(Hints);
    Atom DeleteWindow = XInternAtom(Dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(Dpy, Win, &DeleteWindow, 1);
    XSelectInput(Dpy, Win, ExposureMask | ButtonPressMask);
    const GC Gc = XCreateGC(Dpy, Win, 0, nullptr);
    XMapWindow(Dpy, Win);

    XFontStruct* Font = nullptr;
    int WeightKg = Peer::WeightStart;
    for (bool Running = true; Running;)
    {
        XEvent Event;
        XNextEvent(Dpy, &Event);
        switch (Event.type)
        {
        case Expose:
            if (Event.xexpose.count == 0)
                DrawGauge(Dpy, Win, Gc, Font, WeightKg);
            XFlush(Dpy);
            // Metrics of the server's default font, asked only after the first frame is out.
            if (!Font)
                Font = XQueryFont(Dpy, XGContextFromGC(Gc));
            break;
        case ButtonPress:
            WeightKg = WeightKg == Peer::WeightStart ? Peer::WeightStart + 1 : Peer::WeightStart;
            DrawGauge(Dpy, Win, Gc, Font, WeightKg);
            XFlush(Dpy);
            break;
        case ClientMessage:
            if (static_cast<Atom>(Event.xclient.data.l[0]) == DeleteWindow)
                Running = false;
            break;
        default:
            break;
        }
    }
    if (Font)
        XFreeFontInfo(nullptr, Font, 0);
    XFreeGC(Dpy, Gc);
    XDestroyWindow(Dpy, Win);
    XCloseDisplay(Dpy);
    return 0;
}
