/*
 * Makes X11 the display that OpenDisplay returns to its callers.
 */
#include "platform/display/OpenDisplay.h"

#include "platform/display/x11/X11Display.h"

std::unique_ptr<TDisplay> OpenDisplay()
{
    return OpenX11Display();
}
