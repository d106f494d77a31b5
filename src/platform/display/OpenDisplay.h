#pragma once
// The display the program runs on: X11's on $DISPLAY, or the Win32 one. Throws a
// std::runtime_error with a one-line message when there is none to open.
#include <memory>

#include "platform/display/Display.h"

std::unique_ptr<TDisplay> OpenDisplay();
