// A small program on the X11 display for the display's tests: opens the window the way the real
// program does, presents a known picture, and prints every event it gets as one line on stdout.
//   C copies "Painoindeksi ä" to CLIPBOARD, P the same to PRIMARY, M shows an error box.
//   While a box is up, lost parts of the window are painted at once and printed as "repainted".
//   --no-top: not stay-on-top. --box-only: only an error box, with no main window.
// Exits 0 on ekClose or ekQuit, 1 with the display's one-line message when there is no display.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/display/x11/X11Display.h"

namespace
{

constexpr TPixel Fill = 0x00336699;
constexpr TPixel Marker = 0x00FF0000;    // the top-left 8 × 8, so a flipped or shifted copy shows

const char* KindName(TEventKind Kind)
{
    switch (Kind)
    {
    case ekMouseMove: return "ekMouseMove";
    case ekMouseDown: return "ekMouseDown";
    case ekMouseUp: return "ekMouseUp";
    case ekMouseWheel: return "ekMouseWheel";
    case ekKeyDown: return "ekKeyDown";
    case ekKeyUp: return "ekKeyUp";
    case ekFocusIn: return "ekFocusIn";
    case ekFocusOut: return "ekFocusOut";
    case ekExpose: return "ekExpose";
    case ekClose: return "ekClose";
    case ekQuit: return "ekQuit";
    case ekMinimized: return "ekMinimized";
    case ekRestored: return "ekRestored";
    case ekSelectionLost: return "ekSelectionLost";
    case ekCancelMode: return "ekCancelMode";
    }
    return "?";
}

void Print(const TInputEvent& E)
{
    std::printf("%s", KindName(E.Kind));
    switch (E.Kind)
    {
    case ekMouseMove:
    case ekMouseDown:
    case ekMouseUp:
    case ekMouseWheel:
        std::printf(" x=%d y=%d button=%d count=%d wheel=%d shift=%d", E.Position.X, E.Position.Y,
                    static_cast<int>(E.Button), E.ClickCount, E.WheelDelta, E.Shift);
        break;
    case ekKeyDown:
    case ekKeyUp:
        std::printf(" key=%d shift=%d repeat=%d text=", E.Key, E.Shift, E.Repeat ? 1 : 0);
        for (unsigned char C : E.Text)
            std::printf("%02x", C);
        break;
    case ekExpose:
        std::printf(" rect=%d,%d,%d,%d", E.Rect.Left, E.Rect.Top, E.Rect.Right, E.Rect.Bottom);
        break;
    default:
        break;
    }
    std::printf(" time=%u\n", E.Time);
}

TIconImage MakeIcon(int Size)
{
    TIconImage Icon;
    Icon.Width = Icon.Height = Size;
    Icon.Pixels.assign(static_cast<std::size_t>(Size) * Size, 0xFFC0C0C0u);
    Icon.Pixels[0] = 0;    // transparent corner
    return Icon;
}

}    // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool StayOnTop = true;
    bool BoxOnly = false;
    for (int I = 1; I < argc; ++I)
    {
        if (std::strcmp(argv[I], "--no-top") == 0)
            StayOnTop = false;
        else if (std::strcmp(argv[I], "--box-only") == 0)
            BoxOnly = true;
    }
    try
    {
        std::unique_ptr<TDisplay> Display = OpenX11Display();
        if (BoxOnly)
        {
            // As a start-up error is reported: no main window yet.
            Display->ShowMessageBox("Application Error", "Exception EReadError in module tuvelka.", mbkError);
            std::printf("box closed\n");
            return 0;
        }
        TWindowParams Params;
        Params.Caption = "Painoindeksi";
        Params.IconName = "Tuvelka";
        Params.ClientWidth = 290;
        Params.ClientHeight = 229;
        Params.StayOnTop = StayOnTop;
        Params.Icons = {MakeIcon(32), MakeIcon(16)};
        Display->CreateWindow(Params);

        TSurface Surface(290, 229, Fill);
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X)
                Surface.SetPixel(X, Y, Marker);

        // What the server loses while a message box's loop runs is painted from here.
        Display->SetRepaintHandler([&](const TRect& Rect) {
            Display->Present(Surface, Rect);
            std::printf("repainted rect=%d,%d,%d,%d\n", Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
        });
        Display->ShowWindow();
        Display->Present(Surface, Surface.Bounds());
        const TSize Screen = Display->ScreenSize();
        std::printf("ready ppi=%d screen=%dx%d\n", Display->PixelsPerInch(), Screen.Width, Screen.Height);

        TInputEvent Event;
        for (;;)
        {
            Display->WaitEvent(Event, -1);
            Print(Event);
            switch (Event.Kind)
            {
            case ekExpose:
                Display->Present(Surface, Event.Rect);
                break;
            case ekKeyDown:
                if (Event.Key == 'C' || Event.Key == 'P')
                {
                    Display->SetClipboardText(Event.Key == 'C' ? ckClipboard : ckPrimary, "Painoindeksi \xE4",
                                              Event.Time);
                    std::printf("copied\n");
                }
                else if (Event.Key == 'M')
                {
                    Display->ShowMessageBox("Tuvelka", "Jotain meni pieleen.", mbkError);
                    std::printf("box closed\n");
                }
                break;
            case ekClose:
            case ekQuit:
                Display->DestroyWindow();
                return 0;
            default:
                break;
            }
        }
    }
    catch (const EDisplayError& Error)
    {
        std::fprintf(stderr, "%s\n", Error.what());
        return 1;
    }
}
