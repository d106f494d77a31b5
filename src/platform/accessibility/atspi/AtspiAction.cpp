// The Action interface of the objects that can be activated.
#include "platform/accessibility/atspi/AtspiInterfaces.h"

namespace AtspiInterfaces
{

// An object offers the Action interface only if FindAny finds it and it has at least one action.
// The order of the two tests matters: *Found is read only after FindAny has returned a positive
// result.
int FindAction(sd_bus* Bus, const char* Path, const char* Interface, void* Userdata, void** Found, sd_bus_error* Error)
{
    if (FindAny(Bus, Path, Interface, Userdata, Found, Error) <= 0 || Object(*Found).AccActionCount() <= 0)
        return 0;
    return 1;
}

int GetNActions(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "i", Object(Userdata).AccActionCount());
}

// Shared by the calls that take an index. A result of 0 means Index lies in 0..count-1, so callers
// use it without another test: with three actions, 2 passes while 3 and -1 are refused.
int ReadActionIndex(sd_bus_message* Call, void* Userdata, sd_bus_error* Error, std::int32_t& Index)
{
    if (int R = sd_bus_message_read(Call, "i", &Index); R < 0)
        return R;
    if (Index < 0 || Index >= Object(Userdata).AccActionCount())
        return Refuse(Error, "action index out of range");
    return 0;
}

int GetActionName(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::int32_t Index = 0;
    if (int R = ReadActionIndex(Call, Userdata, Error, Index); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "s", Utf8FromAnsi(Object(Userdata).AccActionName(Index)).c_str());
}

int GetKeyBinding(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::int32_t Index = 0;
    if (int R = ReadActionIndex(Call, Userdata, Error, Index); R < 0)
        return R;
    // The index was checked first, so a bad one gets an error and only a valid one gets the empty
    // binding.
    return sd_bus_reply_method_return(Call, "s", "");
}

int GetActions(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    const TAccessible& Self = Object(Userdata);
    return ReplyWith(Call, [&](sd_bus_message* Reply) {
        return AppendArray(Reply, "(sss)", [&](sd_bus_message* Array) {
            int R = 0;
            // R is part of the loop condition, so the first failed append ends the list and its
            // error is what the array callback returns.
            for (int I = 0; R >= 0 && I < Self.AccActionCount(); ++I)
            {
                const std::string Name = Utf8FromAnsi(Self.AccActionName(I));
                // Name fills both of the first two fields; the empty third one agrees with what
                // GetKeyBinding answers.
                R = sd_bus_message_append(Array, "(sss)", Name.c_str(), Name.c_str(), "");
            }
            return R;
        });
    });
}

int DoAction(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::int32_t Index = 0;
    if (int R = ReadActionIndex(Call, Userdata, Error, Index); R < 0)
        return R;
    // An action that was not carried out is a normal reply of false, not a D-Bus error.
    return sd_bus_reply_method_return(Call, "b", Object(Userdata).AccDoAction(Index) ? 1 : 0);
}

// Description, name and localized name share one handler, so a client gets the same text from all
// three.
const sd_bus_vtable ActionTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("NActions", "i", GetNActions, 0, 0),
    SD_BUS_METHOD("GetDescription", "i", "s", GetActionName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetName", "i", "s", GetActionName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLocalizedName", "i", "s", GetActionName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetKeyBinding", "i", "s", GetKeyBinding, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetActions", "", "a(sss)", GetActions, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("DoAction", "i", "b", DoAction, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}    // namespace AtspiInterfaces
