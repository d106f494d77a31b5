// The floor: the same window in plain Xlib, the least an X client must do to show it. Open the
// display, create and name a fixed-size window, map it, and on the first Expose draw every part
// with core X drawing in the server's default font: the panel, the labels, the two spin boxes,
// the gauge, the slider with its ticks and the status bar. A press on a spin box's arrow steps
// its value and redraws the number, the gauge and, when the class changes, the status text, so
// the click latency has a floor too. No pressed looks, no focus, no slider dragging.
//
// Built with FLOOR_FONTCONFIG (peer-xlib-fontconfig) it is the floor of a first run instead: before
// mapping it waits for fontconfig's initialisation and the matches of the two families the
// program's form names, which a start with no cache of its own cannot draw its texts without. They
// run on a thread of their own while the display opens and the window is made, the most overlap a
// program can have; the window is then drawn as above, in the server's fonts.
#include "PeerModel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

#ifdef FLOOR_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <thread>
#endif

namespace
{

constexpr int ClientWidth = 290, ClientHeight = 229;
constexpr int GaugeLeft = 152, GaugeTop = 24, GaugeSize = 100;
constexpr unsigned long Face = 0xF0F0F0, Shadow = 0xA0A0A0, DarkShadow = 0x696969, Highlight = 0xFFFFFF,
                        Black = 0x000000, EditColor = 0xFFFFFF;

struct TBox
{
    int Left, Top, Width, Height;
    bool Contains(int X, int Y) const { return X >= Left && X < Left + Width && Y >= Top && Y < Top + Height; }
};

// The real window's layout, in client coordinates.
constexpr TBox Panel{8, 8, 273, 129};
constexpr TBox Edits[2] = {{24, 40, 73, 21}, {24, 88, 73, 21}};
constexpr TBox Arrows[2] = {{97, 40, 12, 21}, {97, 88, 12, 21}};
constexpr TBox Slider{64, 168, 150, 33};
constexpr TBox StatusBar{0, 210, 290, 19};

// The server's fonts are Latin-1.
const char* ClassTextLatin1(int Class)
{
    static constexpr const char* Texts[4] = {"Alipaino!", "Normaali paino", "Liev\xE4 ylipaino", "Huomattava ylipaino!"};
    return Texts[Class];
}

unsigned long Pixel(Peer::TRgb Color)
{
    // A 24-bit TrueColor screen, as every X server here runs.
    return (static_cast<unsigned long>(Color.Red) << 16) | (static_cast<unsigned long>(Color.Green) << 8) |
           Color.Blue;
}

struct TFloor
{
    Display* Dpy;
    Window Win;
    GC Gc;
    XFontStruct* Font = nullptr;    // the default font's metrics, once asked for
    int Values[2] = {Peer::HeightStart, Peer::WeightStart};
    int ShownClass = -1;

    // Until the metrics are in, those of the default font "fixed" (6 x 13).
    int TextWidth(const char* Text, int Length) const { return Font ? XTextWidth(Font, Text, Length) : 6 * Length; }
    int Ascent() const { return Font ? Font->ascent : 10; }

    void Fill(unsigned long Color, const TBox& B)
    {
        XSetForeground(Dpy, Gc, Color);
        XFillRectangle(Dpy, Win, Gc, B.Left, B.Top, static_cast<unsigned>(B.Width), static_cast<unsigned>(B.Height));
    }

    // A one-pixel frame: Light along the top and left, Dark along the bottom and right.
    void Frame(const TBox& B, unsigned long Light, unsigned long Dark)
    {
        const int R = B.Left + B.Width - 1, Bottom = B.Top + B.Height - 1;
        XSetForeground(Dpy, Gc, Light);
        XDrawLine(Dpy, Win, Gc, B.Left, B.Top, R, B.Top);
        XDrawLine(Dpy, Win, Gc, B.Left, B.Top, B.Left, Bottom);
        XSetForeground(Dpy, Gc, Dark);
        XDrawLine(Dpy, Win, Gc, B.Left, Bottom, R, Bottom);
        XDrawLine(Dpy, Win, Gc, R, B.Top, R, Bottom);
    }

    void Text(int X, int Top, const char* Text)
    {
        XSetForeground(Dpy, Gc, Black);
        XDrawString(Dpy, Win, Gc, X, Top + Ascent(), Text, static_cast<int>(std::strlen(Text)));
    }

    void DrawNumber(int Which)
    {
        const TBox& E = Edits[Which];
        Fill(EditColor, {E.Left + 2, E.Top + 2, E.Width - 4, E.Height - 4});
        char Digits[8];
        std::snprintf(Digits, sizeof Digits, "%d", Values[Which]);
        Text(E.Left + 4, E.Top + 4, Digits);
    }

    void DrawSpinBox(int Which)
    {
        const TBox& E = Edits[Which];
        Frame(E, Shadow, Highlight);
        Frame({E.Left + 1, E.Top + 1, E.Width - 2, E.Height - 2}, DarkShadow, Face);
        DrawNumber(Which);
        const TBox& A = Arrows[Which];
        const int Half = A.Height / 2;
        for (int Button = 0; Button < 2; ++Button)
        {
            const TBox B{A.Left, A.Top + Button * Half, A.Width, Button == 0 ? Half : A.Height - Half};
            Fill(Face, B);
            Frame(B, Highlight, DarkShadow);
            const int Middle = B.Left + B.Width / 2, Tip = B.Top + (Button == 0 ? 3 : B.Height - 4);
            const int Base = Button == 0 ? Tip + 2 : Tip - 2;
            XPoint Triangle[3] = {{static_cast<short>(Middle - 3), static_cast<short>(Base)},
                                  {static_cast<short>(Middle + 3), static_cast<short>(Base)},
                                  {static_cast<short>(Middle), static_cast<short>(Button == 0 ? Tip - 1 : Tip + 1)}};
            XSetForeground(Dpy, Gc, Black);
            XFillPolygon(Dpy, Win, Gc, Triangle, 3, Convex, CoordModeOrigin);
        }
    }

    void DrawGauge(int Class, int Index)
    {
        Fill(Face, {GaugeLeft, GaugeTop, GaugeSize + 1, GaugeSize + 1});
        XSetForeground(Dpy, Gc, Pixel(Peer::ClassColor(Class)));
        XFillArc(Dpy, Win, Gc, GaugeLeft, GaugeTop, GaugeSize, GaugeSize, 0, 360 * 64);
        char Digits[8];
        const int Length = std::snprintf(Digits, sizeof Digits, "%d", Index);
        XSetForeground(Dpy, Gc, Pixel(Peer::ClassNumberColor(Class)));
        XDrawString(Dpy, Win, Gc, GaugeLeft + (GaugeSize - TextWidth(Digits, Length)) / 2,
                    GaugeTop + (GaugeSize + Ascent()) / 2, Digits, Length);
    }

    void DrawStatus(int Class)
    {
        Fill(Face, StatusBar);
        Frame({StatusBar.Left + 2, StatusBar.Top + 2, StatusBar.Width - 4, StatusBar.Height - 3}, Shadow, Highlight);
        Text(StatusBar.Left + 5, StatusBar.Top + 4, ClassTextLatin1(Class));
        ShownClass = Class;
    }

    void DrawSlider()
    {
        const int ChannelTop = Slider.Top + 8;
        Frame({Slider.Left + 8, ChannelTop, Slider.Width - 16, 4}, Shadow, Highlight);
        const int Steps = Peer::TargetMax - Peer::TargetMin;
        const int Thumb = Slider.Left + 8 + (Slider.Width - 16) * (Peer::TargetStart - Peer::TargetMin) / Steps;
        const TBox ThumbBox{Thumb - 5, Slider.Top + 2, 11, 18};
        Fill(Face, ThumbBox);
        Frame(ThumbBox, Highlight, DarkShadow);
        XSetForeground(Dpy, Gc, Black);
        for (int I = 0; I <= Steps; ++I)
        {
            const int X = Slider.Left + 8 + (Slider.Width - 16) * I / Steps;
            XDrawLine(Dpy, Win, Gc, X, Slider.Top + 23, X, Slider.Top + 26);
        }
    }

    void DrawAll()
    {
        Frame(Panel, Highlight, Shadow);
        Text(24, 24, "Pituus (cm)");
        Text(24, 72, "Paino (kg)");
        DrawSpinBox(0);
        DrawSpinBox(1);
        const int Index = Peer::CalcIndex(Values[0], Values[1]);
        DrawGauge(Peer::ClassifyIndex(Index), Index);
        Text(8, 144, "Aseta tavoiteltu painoindeksi ja lue ihannepaino ylt\xE4:");
        Text(40, 176, "20");
        Text(224, 176, "25");
        DrawSlider();
        DrawStatus(Peer::ClassifyIndex(Index));
    }

    void Press(int X, int Y)
    {
        for (int Which = 0; Which < 2; ++Which)
        {
            const TBox& A = Arrows[Which];
            if (!A.Contains(X, Y))
                continue;
            const int Min = Which == 0 ? Peer::HeightMin : Peer::WeightMin;
            const int Max = Which == 0 ? Peer::HeightMax : Peer::WeightMax;
            const int Next = Values[Which] + (Y < A.Top + A.Height / 2 ? 1 : -1);
            if (Next < Min || Next > Max)
                return;
            Values[Which] = Next;
            DrawNumber(Which);
            const int Index = Peer::CalcIndex(Values[0], Values[1]);
            const int Class = Peer::ClassifyIndex(Index);
            DrawGauge(Class, Index);
            if (Class != ShownClass)
                DrawStatus(Class);
            return;
        }
    }
};

} // namespace

#ifdef FLOOR_FONTCONFIG
// What the program asks fontconfig before its first frame when nothing is cached.
void InitialiseFontconfig()
{
    FcInit();
    for (const char* Family : {"MS Sans Serif", "Arial"})
    {
        FcPattern* Pattern = FcPatternCreate();
        FcPatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family));
        FcConfigSubstitute(nullptr, Pattern, FcMatchPattern);
        FcDefaultSubstitute(Pattern);
        FcResult Result = FcResultNoMatch;
        if (FcPattern* Match = FcFontMatch(nullptr, Pattern, &Result))
            FcPatternDestroy(Match);
        FcPatternDestroy(Pattern);
    }
}
#endif

int main()
{
#ifdef FLOOR_FONTCONFIG
    std::thread Fontconfig(InitialiseFontconfig);
#endif
    Display* Dpy = XOpenDisplay(nullptr);
    if (!Dpy)
    {
        std::fprintf(stderr, "xlib-floor: cannot open the display\n");
#ifdef FLOOR_FONTCONFIG
        Fontconfig.join();
#endif
        return 1;
    }
    const int Screen = DefaultScreen(Dpy);
    const int Left = (DisplayWidth(Dpy, Screen) - ClientWidth) / 2;
    const int Top = (DisplayHeight(Dpy, Screen) - ClientHeight) / 2;
    const Window Win = XCreateSimpleWindow(Dpy, RootWindow(Dpy, Screen), Left, Top, ClientWidth, ClientHeight, 0,
                                           0, Face);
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
    TFloor Floor{Dpy, Win, XCreateGC(Dpy, Win, 0, nullptr)};
#ifdef FLOOR_FONTCONFIG
    Fontconfig.join();
#endif
    XMapWindow(Dpy, Win);

    for (bool Running = true; Running;)
    {
        XEvent Event;
        XNextEvent(Dpy, &Event);
        switch (Event.type)
        {
        case Expose:
            if (Event.xexpose.count == 0)
                Floor.DrawAll();
            XFlush(Dpy);
            // Metrics of the server's default font, asked only after the first frame is out.
            if (!Floor.Font)
                Floor.Font = XQueryFont(Dpy, XGContextFromGC(Floor.Gc));
            break;
        case ButtonPress:
            if (Event.xbutton.button == Button1)
            {
                Floor.Press(Event.xbutton.x, Event.xbutton.y);
                XFlush(Dpy);
            }
            break;
        case ClientMessage:
            if (static_cast<Atom>(Event.xclient.data.l[0]) == DeleteWindow)
                Running = false;
            break;
        default:
            break;
        }
    }
    if (Floor.Font)
        XFreeFontInfo(nullptr, Floor.Font, 0);
    XFreeGC(Dpy, Floor.Gc);
    XDestroyWindow(Dpy, Win);
    XCloseDisplay(Dpy);
    return 0;
}
