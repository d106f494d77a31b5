/*
 * Makes the Win32 display, whose constructor throws if class registration fails.
 */
#include "platform/display/OpenDisplay.h"

#include "platform/display/win32/Win32Display.h"

std::unique_ptr<TDisplay> OpenDisplay()
{
    return std::make_unique<TWin32Display>();
}
