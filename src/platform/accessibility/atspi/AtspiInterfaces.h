#pragma once
// The AT-SPI2 interfaces of every object, as sd-bus vtables on the object prefix. sd-bus checks
// each call's signature against the vtable before a handler runs; the handlers check the
// values (indices, offsets, coordinate types) and refuse what is out of range.
//
// One file per interface (AtspiAccessible.cpp also holds the root's Application); this header
// holds what they share, and AtspiObjects.cpp registers them all (AddAtspiObjects).
#include <cstdint>
#include <string>

#include "platform/accessibility/atspi/AtspiBackend.h"

namespace AtspiInterfaces
{

// The back end the handlers answer for, set when the interfaces are registered.
extern TAtspiBackend* GBackend;

std::uint32_t AtspiRole(TAccRole Role);
void AtspiStates(TAccStates States, std::uint32_t Words[2]);
int Refuse(sd_bus_error* Error, const char* Why);
// The object a handler's user data points at.
TAccessible& Object(void* Userdata);
bool OriginFor(const TAccessible& Of, std::uint32_t CoordType, TPoint& Origin);
// An object's bounds in a coordinate type; false for an unknown type.
bool Extents(const TAccessible& Self, std::uint32_t CoordType, TRect& Rect);
// Appends the names of the interfaces an object answers (as).
int AppendInterfaces(sd_bus_message* Message, const TAccessible& Self);
// Answers false to what the layer does not let a client change.
int RefuseBool(sd_bus_message* Call, void*, sd_bus_error*);

// Answers Call with a reply that Fill appends to (Fill returns an sd-bus status); the reply goes
// out only when every append succeeded.
template <class TFill>
int ReplyWith(sd_bus_message* Call, TFill Fill)
{
    sd_bus_message* Reply = nullptr;
    int R = sd_bus_message_new_method_return(Call, &Reply);
    if (R >= 0)
        R = Fill(Reply);
    if (R >= 0)
        R = sd_bus_send(nullptr, Reply, nullptr);
    sd_bus_message_unref(Reply);
    return R;
}

// Appends an array of ElementSignature whose elements Fill appends.
template <class TFill>
int AppendArray(sd_bus_message* Message, const char* ElementSignature, TFill Fill)
{
    int R = sd_bus_message_open_container(Message, 'a', ElementSignature);
    if (R >= 0)
        R = Fill(Message);
    if (R >= 0)
        R = sd_bus_message_close_container(Message);
    return R;
}

// Each interface's vtable, and the find function that says which objects answer it.
int FindAny(sd_bus*, const char* Path, const char*, void*, void** Found, sd_bus_error*);
extern const sd_bus_vtable AccessibleTable[];
int FindRoot(sd_bus*, const char* Path, const char*, void*, void** Found, sd_bus_error*);
extern const sd_bus_vtable ApplicationTable[];
int FindComponent(sd_bus* Bus, const char* Path, const char* Interface, void* Userdata, void** Found, sd_bus_error* Error);
extern const sd_bus_vtable ComponentTable[];
int FindText(sd_bus* Bus, const char* Path, const char* Interface, void* Userdata, void** Found, sd_bus_error* Error);
extern const sd_bus_vtable TextTable[];
int FindValue(sd_bus* Bus, const char* Path, const char* Interface, void* Userdata, void** Found, sd_bus_error* Error);
extern const sd_bus_vtable ValueTable[];
int FindAction(sd_bus* Bus, const char* Path, const char* Interface, void* Userdata, void** Found, sd_bus_error* Error);
extern const sd_bus_vtable ActionTable[];
extern const sd_bus_vtable CacheTable[];    // at CachePath, one object

}    // namespace AtspiInterfaces
