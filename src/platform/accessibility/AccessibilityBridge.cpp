/*
 * Start tries to open the module at once, then leaves a watch on the display that tries again
 * whenever it is called.
 */
#include "platform/accessibility/AccessibilityBridge.h"

void TAccessibilityBridge::Start()
{
    if (TAccessibilityModule::TurnedOff())
        return;
    OpenIfNeeded();
    FDisplay.WatchAccessibilityBus([this] { OpenIfNeeded(); });
    FWatching = true;
}

void TAccessibilityBridge::OpenIfNeeded()
{
    if (Serving())
        return;
    // The old module must go first: its destructor clears GAccNotifier and the wait source, which
    // would wipe what a new module had just set.
    FModule.reset();
    FModule = TAccessibilityModule::Open(FDisplay, FRoot);
}

TAccessibilityBridge::~TAccessibilityBridge()
{
    // The callback holds this, so it is withdrawn before the object goes.
    if (FWatching)
        FDisplay.WatchAccessibilityBus(nullptr);
    FModule.reset();
}
