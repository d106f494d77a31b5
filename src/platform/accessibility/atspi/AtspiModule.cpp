// The module's two entries, the only symbols it exports.
#include <new>

#include "platform/accessibility/atspi/AtspiBackend.h"

// Creates the AT-SPI back end and hands it over only once Connect has succeeded; null means that
// nothing was started. The caller owns the result and ends it through TuvelkaAccessibilityStop,
// which accepts null and does nothing then.
extern "C" __attribute__((visibility("default"))) TAccBackend* TuvelkaAccessibilityStart(const char* Address, TDisplay* Display,
                                                                                       TAccessible* Root)
{
    if (Address == nullptr || Root == nullptr)
        return nullptr;
    auto* Backend = new (std::nothrow) TAtspiBackend(Display, Root);
    if (Backend == nullptr)
        return nullptr;
    if (!Backend->Connect(Address))
    {
        delete Backend;
        return nullptr;
    }
    return Backend;
}

extern "C" __attribute__((visibility("default"))) void TuvelkaAccessibilityStop(TAccBackend* Backend)
{
    delete Backend;
}
