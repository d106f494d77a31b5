/*
 * Copies density and size from the display; a density of zero or less becomes 96.
 */
#include "platform/components/Screen.h"

TScreen* Screen = nullptr;

TScreen::TScreen(const TDisplay& Display) : FPixelsPerInch(Display.PixelsPerInch()), FSize(Display.ScreenSize())
{
    if (FPixelsPerInch <= 0)
        FPixelsPerInch = 96;
}

int ScreenPixelsPerInch()
{
    return Screen ? Screen->PixelsPerInch() : 96;
}
