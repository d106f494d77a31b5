// The registration of the object interfaces, and the conversions more than one of them needs.
#include "platform/accessibility/atspi/AtspiInterfaces.h"

namespace AtspiInterfaces
{

// Puts the AT-SPI interfaces on the bus and translates the toolkit's roles, states and coordinate
// origins into the protocol's numbers. AddAtspiObjects stores the back end in GBackend before it
// registers anything, because OriginFor reads that pointer without a check. There is one such
// pointer for the process, so a later registration replaces the back end for all handlers.
TAtspiBackend* GBackend = nullptr;

// The AT-SPI role numbers (atspi-constants.h).
std::uint32_t AtspiRole(TAccRole Role)
{
    switch (Role)
    {
    case arApplication: return 75;
    case arFrame: return 23;
    case arPanel: return 39;
    case arLabel: return 29;
    case arImage: return 27;
    case arSpinButton: return 52;
    case arSlider: return 51;
    case arStatusBar: return 54;
    case arEdit: return 79;    // entry
    case arUnknown: break;
    }
    // Reached for arUnknown and for values outside the enumeration.
    return 67;
}

// The two words of an AT-SPI state set.
void AtspiStates(TAccStates States, std::uint32_t Words[2])
{
    const std::pair<TAccState, int> Map[] = {
        {asActive, 1},     {asEditable, 7},   {asEnabled, 8},     {asFocusable, 11},       {asFocused, 12},
        {asHorizontal, 14}, {asSensitive, 24}, {asShowing, 25},    {asSingleLine, 26},      {asVertical, 29},
        {asVisible, 30},   {asSelectableText, 38}, {asReadOnly, 43},
    };
    // Both words are cleared first because the loop only sets bits. State 38 lands in word 38 / 32
    // = 1 at bit 38 % 32 = 6; states without a row in the map are dropped.
    Words[0] = Words[1] = 0;
    for (const auto& [Bit, Number] : Map)
        if (States & Bit)
            Words[Number / 32] |= 1u << (Number % 32);
}

int Refuse(sd_bus_error* Error, const char* Why)
{
    // sd_bus_error_set returns a negative errno for the error it fills in, so a handler can return
    // this result directly and the client gets an error reply.
    return sd_bus_error_set(Error, SD_BUS_ERROR_INVALID_ARGS, Why);
}

TAccessible& Object(void* Userdata)
{
    // The pointer must have been stored as a TAccessible*, since a cast from void* cannot adjust a
    // pointer to a derived class.
    return *static_cast<TAccessible*>(Userdata);
}

// Coordinate types: 0 the screen, 1 the window, 2 the parent.
bool OriginFor(const TAccessible& Of, std::uint32_t CoordType, TPoint& Origin)
{
    Origin = {};
    if (CoordType == 0)
    {
        // Without a display the origin stays at 0, 0 and the call still succeeds.
        if (GBackend->Display())
            Origin = GBackend->Display()->ClientOrigin();
        return true;
    }
    if (CoordType == 1)
        return true;
    if (CoordType == 2)
    {
        // A parent at left 20, top 30 gives the origin -20, -30. A child of the root, or an object
        // with no parent, keeps 0, 0.
        if (const TAccessible* Parent = Of.AccParent(); Parent != nullptr && Parent != GBackend->Root())
        {
            const TRect P = Parent->AccBounds();
            Origin = {-P.Left, -P.Top};
        }
        return true;
    }
    return false;
}

}    // namespace AtspiInterfaces

int AddAtspiObjects(sd_bus* Bus, TAtspiBackend& Backend, std::vector<sd_bus_slot*>& Slots)
{
    using namespace AtspiInterfaces;
    GBackend = &Backend;
    struct
    {
        const char* Interface;
        const sd_bus_vtable* Table;
        sd_bus_object_find_t Find;
    } const Interfaces[] = {
        {"org.a11y.atspi.Accessible", AccessibleTable, FindAny},
        {"org.a11y.atspi.Application", ApplicationTable, FindRoot},
        {"org.a11y.atspi.Component", ComponentTable, FindComponent},
        {"org.a11y.atspi.Text", TextTable, FindText},
        {"org.a11y.atspi.Value", ValueTable, FindValue},
        {"org.a11y.atspi.Action", ActionTable, FindAction},
    };
    for (const auto& I : Interfaces)
    {
        sd_bus_slot* Slot = nullptr;
        // No user data is given here; the find function supplies the object for each path under
        // the prefix.
        const int R = sd_bus_add_fallback_vtable(Bus, &Slot, TAtspiBackend::ObjectPrefix, I.Interface, I.Table, I.Find, nullptr);
        if (R < 0)
            return R;
        // Each slot is stored as soon as it exists, so after a later failure the caller still
        // holds those already registered and can release them.
        Slots.push_back(Slot);
    }
    sd_bus_slot* Slot = nullptr;
    const int R = sd_bus_add_object_vtable(Bus, &Slot, TAtspiBackend::CachePath, "org.a11y.atspi.Cache", CacheTable, nullptr);
    if (R < 0)
        return R;
    Slots.push_back(Slot);
    return 0;
}
