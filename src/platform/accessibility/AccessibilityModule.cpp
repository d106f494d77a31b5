#include "platform/accessibility/AccessibilityModule.h"

#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>
#endif

#ifndef TUVELKA_MODULE_DIR
#define TUVELKA_MODULE_DIR "libexec/tuvelka"
#endif
#ifndef TUVELKA_INSTALL_MODULE_DIR
#define TUVELKA_INSTALL_MODULE_DIR "/usr/libexec/tuvelka"
#endif

bool TAccessibilityModule::TurnedOff()
{
    const char* Off = std::getenv("NO_AT_BRIDGE");
    return Off != nullptr && std::strcmp(Off, "1") == 0;
}

#ifdef _WIN32

// The platform's own accessibility comes with its standard controls there: no module.
std::string TAccessibilityModule::ProgramFolder()
{
    return {};
}

std::unique_ptr<TAccessibilityModule> TAccessibilityModule::Open(TDisplay&, TAccessible&)
{
    return nullptr;
}

TAccessibilityModule::~TAccessibilityModule() = default;

#else

std::string TAccessibilityModule::ProgramFolder()
{
    char Path[4096];
    const ssize_t Length = readlink("/proc/self/exe", Path, sizeof Path - 1);
    if (Length <= 0)
        return {};
    std::string Folder(Path, static_cast<std::size_t>(Length));
    const std::size_t Slash = Folder.rfind('/');
    return Slash == std::string::npos ? std::string() : Folder.substr(0, Slash);
}

std::unique_ptr<TAccessibilityModule> TAccessibilityModule::Open(TDisplay& Display, TAccessible& Root)
{
    if (TurnedOff())
        return nullptr;
    const std::string Address = Display.AccessibilityBusAddress();
    if (Address.empty())
        return nullptr;

    // Beside the program in a build; installed, in the module folder beside its bin folder (so a
    // copy installed under another prefix finds its own), then where this build installs it.
    void* Handle = nullptr;
    if (const std::string Folder = ProgramFolder(); !Folder.empty())
    {
        Handle = dlopen((Folder + "/" + FileName).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (Handle == nullptr)
            Handle = dlopen((Folder + "/../" + TUVELKA_MODULE_DIR + "/" + FileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (Handle == nullptr)
        Handle = dlopen((std::string(TUVELKA_INSTALL_MODULE_DIR) + "/" + FileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Handle == nullptr)
        return nullptr;
    auto Start = reinterpret_cast<TAccBackendStart>(dlsym(Handle, AccBackendStartName));
    auto Stop = reinterpret_cast<TAccBackendStop>(dlsym(Handle, AccBackendStopName));
    TAccBackend* Backend = Start != nullptr && Stop != nullptr ? Start(Address.c_str(), &Display, &Root) : nullptr;
    if (Backend == nullptr)
    {
        dlclose(Handle);
        return nullptr;
    }
    return std::unique_ptr<TAccessibilityModule>(new TAccessibilityModule(Handle, Backend, Stop, Display));
}

TAccessibilityModule::TAccessibilityModule(void* Handle, TAccBackend* Backend, TAccBackendStop Stop, TDisplay& Display)
    : FHandle(Handle), FBackend(Backend), FStop(Stop), FDisplay(Display)
{
    GAccNotifier = FBackend;
    FDisplay.SetWaitSource(FBackend);
}

TAccessibilityModule::~TAccessibilityModule()
{
    GAccNotifier = nullptr;
    FDisplay.SetWaitSource(nullptr);
    FStop(FBackend);
    // The module stays mapped: sd-bus may have registered process-wide state (its
    // thread-local default buses, atexit handlers) that must not point into unmapped code.
    (void)FHandle;
}

#endif
