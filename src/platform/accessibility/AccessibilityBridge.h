#pragma once
#include <memory>

#include "platform/accessibility/AccessibilityModule.h"

// The program's side: opens the module once the first frame is out when a bus exists, and
// again whenever a bus is published later while none serves (a screen reader's stack started
// after the program, or restarted). Freed before the tree it serves.
class TAccessibilityBridge
{
public:
    TAccessibilityBridge(TDisplay& Display, TAccessible& Root) : FDisplay(Display), FRoot(Root) {}
    ~TAccessibilityBridge();
    TAccessibilityBridge(const TAccessibilityBridge&) = delete;
    TAccessibilityBridge& operator=(const TAccessibilityBridge&) = delete;

    void Start();
    bool Serving() const { return FModule != nullptr && FModule->Backend().Alive(); }

private:
    void OpenIfNeeded();

    TDisplay& FDisplay;
    TAccessible& FRoot;
    std::unique_ptr<TAccessibilityModule> FModule;
    bool FWatching = false;
};
