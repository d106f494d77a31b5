#pragma once
// The screen as the application sees it: its density, read once from the display when the
// application starts, and its size. Reachable through the global Screen.
#include "platform/display/Display.h"

class TScreen
{
public:
    explicit TScreen(const TDisplay& Display);

    int PixelsPerInch() const { return FPixelsPerInch; }
    int Width() const { return FSize.Width; }
    int Height() const { return FSize.Height; }

private:
    int FPixelsPerInch = 96;
    TSize FSize;
};

extern TScreen* Screen;

// The screen's density, or 96 before any application exists.
int ScreenPixelsPerInch();
