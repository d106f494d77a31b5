// pixel-at <window id> <x> <y>: prints the pixel of an X window at window coordinates as RRGGBB,
// read back from the server (the window must be mapped and unobscured there).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int ArgumentCount, char** Arguments)
{
    if (ArgumentCount != 4)
    {
        std::fprintf(stderr, "usage: pixel-at WINDOW X Y\n");
        return 2;
    }
    Display* Dpy = XOpenDisplay(nullptr);
    if (Dpy == nullptr)
    {
        std::fprintf(stderr, "pixel-at: cannot open the display\n");
        return 1;
    }
    const Window Target = static_cast<Window>(std::strtoul(Arguments[1], nullptr, 0));
    const int X = std::atoi(Arguments[2]);
    const int Y = std::atoi(Arguments[3]);
    XImage* Image = XGetImage(Dpy, Target, X, Y, 1, 1, AllPlanes, ZPixmap);
    if (Image == nullptr)
    {
        std::fprintf(stderr, "pixel-at: no image of window 0x%lx at %d, %d\n", Target, X, Y);
        XCloseDisplay(Dpy);
        return 1;
    }
    // A TrueColor visual of 24 bits on Xvfb: the pixel value is 0xRRGGBB.
    std::printf("%06lX\n", XGetPixel(Image, 0, 0) & 0xFFFFFF);
    XDestroyImage(Image);
    XCloseDisplay(Dpy);
    return 0;
}
