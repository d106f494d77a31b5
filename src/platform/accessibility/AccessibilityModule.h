#pragma once
// Opens the accessibility back end when it is wanted: an accessibility bus exists on the
// screen, and NO_AT_BRIDGE is not set to 1 (as for other toolkits). The module is looked for
// beside the program, then in the installed library folder; without it the program runs as
// before. Nothing of it is loaded or linked otherwise.
#include <memory>
#include <string>

#include "platform/accessibility/Backend.h"

class TAccessibilityModule
{
public:
    // The back end's file name, and the installed folder it is looked for in after the
    // program's own folder.
    static constexpr const char* FileName = "libtuvelka-atspi.so";

    // Starts the back end, or returns nullptr when accessibility is off or unavailable.
    static std::unique_ptr<TAccessibilityModule> Open(TDisplay& Display, TAccessible& Root);
    ~TAccessibilityModule();
    TAccessibilityModule(const TAccessibilityModule&) = delete;
    TAccessibilityModule& operator=(const TAccessibilityModule&) = delete;

    TAccBackend& Backend() { return *FBackend; }

    // The folder of the running program, where the module is looked for first.
    static std::string ProgramFolder();
    // NO_AT_BRIDGE=1: the user turned accessibility off for this program.
    static bool TurnedOff();

private:
    TAccessibilityModule(void* Handle, TAccBackend* Backend, TAccBackendStop Stop, TDisplay& Display);

    void* FHandle;
    TAccBackend* FBackend;
    TAccBackendStop FStop;
    TDisplay& FDisplay;
};
