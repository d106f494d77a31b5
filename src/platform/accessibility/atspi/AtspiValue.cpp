// The Value interface of the objects that hold a number.
#include <cmath>

#include "platform/accessibility/atspi/AtspiInterfaces.h"

namespace AtspiInterfaces
{

// Answers the bus's question whether Path has this interface: 1 with Found set, or 0 for none.
// FindAny must run first, because it fills the object that AccGetValue is then asked on. An object
// without a number, and a negative result from FindAny, both end as 0.
int FindValue(sd_bus* Bus, const char* Path, const char* Interface, void* Userdata, void** Found, sd_bus_error* Error)
{
    TAccValue Value;
    if (FindAny(Bus, Path, Interface, Userdata, Found, Error) <= 0 || !Object(*Found).AccGetValue(Value))
        return 0;
    return 1;
}

// Asks the object anew on each call and keeps nothing, so two properties read one after the other
// can come from different moments.
TAccValue ValueOf(void* Userdata)
{
    TAccValue Value;
    Object(Userdata).AccGetValue(Value);
    return Value;
}

int GetMinimumValue(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "d", ValueOf(Userdata).Minimum);
}

int GetMaximumValue(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "d", ValueOf(Userdata).Maximum);
}

int GetMinimumIncrement(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "d", ValueOf(Userdata).Step);
}

int GetCurrentValue(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "d", ValueOf(Userdata).Current);
}

int SetCurrentValue(sd_bus*, const char*, const char*, const char*, sd_bus_message* Value, void* Userdata, sd_bus_error* Error)
{
    double Wanted = 0;
    if (int R = sd_bus_message_read(Value, "d", &Wanted); R < 0)
        return R;
    // A D-Bus double may carry NaN or an infinity. NaN compares false with everything, so a plain
    // range check further on could let it through.
    if (!std::isfinite(Wanted))
        return Refuse(Error, "not a number");
    // sd_bus_error_set returns a negative errno for this error name, so the caller receives an
    // error reply and not a silent success.
    if (!Object(Userdata).AccSetValue(Wanted))
        return sd_bus_error_set(Error, SD_BUS_ERROR_ACCESS_DENIED, "the value cannot be changed now");
    return 0;
}

int GetValueText(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", "");
}

// The type string in a row must match what its getter appends. Without the UNPRIVILEGED flag,
// sd-bus would refuse writes to CurrentValue from callers lacking privileges.
const sd_bus_vtable ValueTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("MinimumValue", "d", GetMinimumValue, 0, 0),
    SD_BUS_PROPERTY("MaximumValue", "d", GetMaximumValue, 0, 0),
    SD_BUS_PROPERTY("MinimumIncrement", "d", GetMinimumIncrement, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("CurrentValue", "d", GetCurrentValue, SetCurrentValue, 0, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Text", "s", GetValueText, 0, 0),
    SD_BUS_VTABLE_END,
};

}    // namespace AtspiInterfaces
