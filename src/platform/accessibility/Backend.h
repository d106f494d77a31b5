#pragma once
// The contract between the program and an accessibility back end module. The module is opened
// with dlopen and exports one C function, AccBackendEntryName, of type TAccBackendStart. The
// back end answers the bus for the tree under Root, hears the controls' changes as the
// notifier, and is a wait source of the display's loop. Only virtual calls cross the boundary.
#include "platform/accessibility/Accessible.h"
#include "platform/display/Display.h"

class TAccBackend : public TAccNotifier, public TWaitSource
{
public:
    // False once the back end has given up (the bus is gone): the loop stops waiting on it.
    virtual bool Alive() const = 0;
};

// Connects to the bus at Address and registers Root; nullptr when that fails at once.
using TAccBackendStart = TAccBackend* (*)(const char* Address, TDisplay* Display, TAccessible* Root);
using TAccBackendStop = void (*)(TAccBackend* Backend);

inline constexpr const char* AccBackendStartName = "TuvelkaAccessibilityStart";
inline constexpr const char* AccBackendStopName = "TuvelkaAccessibilityStop";
