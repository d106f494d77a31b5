// The Accessible interface of every object and the Application interface of the root.
#include <cstring>

#include "platform/accessibility/atspi/AtspiInterfaces.h"

namespace AtspiInterfaces
{

// GetRoleName sends these English names for both the plain and the localized role name. A value
// outside the enumeration also ends as "unknown".
const char* RoleName(TAccRole Role)
{
    switch (Role)
    {
    case arApplication: return "application";
    case arFrame: return "frame";
    case arPanel: return "panel";
    case arLabel: return "label";
    case arImage: return "image";
    case arSpinButton: return "spin button";
    case arSlider: return "slider";
    case arStatusBar: return "status bar";
    case arEdit: return "entry";
    case arUnknown: break;
    }
    return "unknown";
}

// ---- Accessible

int FindAny(sd_bus*, const char* Path, const char*, void*, void** Found, sd_bus_error*)
{
    // sd-bus asks this before it runs a handler. Returning 1 says the path names an object, and
    // the pointer left in Found reaches the handlers as Userdata, which they pass to Object.
    // Returning 0 makes the interface absent at that path.
    TAccessible* Target = GBackend->ObjectAt(Path);
    if (Target == nullptr)
        return 0;
    *Found = Target;
    return 1;
}

int GetName(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    // A property getter appends just the bare value, in the type its table entry declares, and a
    // negative result goes back to sd-bus as an error. D-Bus strings must be UTF-8 while the
    // tree's texts are Windows-1252, hence the conversion. The temporary string lives long enough,
    // since the append copies it.
    return sd_bus_message_append(Reply, "s", Utf8FromAnsi(Object(Userdata).AccName()).c_str());
}

int GetDescription(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", Utf8FromAnsi(Object(Userdata).AccDescription()).c_str());
}

int GetParent(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return GBackend->AppendParentReference(Reply, Object(Userdata));
}

int GetChildCount(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "i", Object(Userdata).AccChildCount());
}

// Shared by Locale and AccessibleId: the tree has neither, but a property read still has to yield
// a string.
int GetEmptyString(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", "");
}

int GetChildAtIndex(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::int32_t Index = 0;
    // A negative code returned from a method handler makes sd-bus answer the caller with an error,
    // so no reply is built here.
    if (int R = sd_bus_message_read(Call, "i", &Index); R < 0)
        return R;
    const TAccessible& Self = Object(Userdata);
    // The index comes from another process, so it is checked before AccChild sees it: with 3
    // children 0 to 2 pass, while -1 and 3 are refused. An object without children refuses every
    // index.
    if (Index < 0 || Index >= Self.AccChildCount())
        return Refuse(Error, "child index out of range");
    return ReplyWith(Call, [&](sd_bus_message* Reply) { return GBackend->AppendReference(Reply, Self.AccChild(Index)); });
}

int GetChildren(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    const TAccessible& Self = Object(Userdata);
    return ReplyWith(Call, [&](sd_bus_message* Reply) {
        return AppendArray(Reply, "(so)", [&](sd_bus_message* Array) {
            int R = 0;
            // The test of R ends the loop at the first failed append and hands that code back.
            // Without children R stays 0 and the array is empty.
            for (int I = 0; R >= 0 && I < Self.AccChildCount(); ++I)
                R = GBackend->AppendReference(Array, Self.AccChild(I));
            return R;
        });
    });
}

int GetIndexInParent(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    // Below the root the position is found by searching the parent's children, so -1 also comes
    // back for an object that has no parent or that its parent leaves out.
    const TAccessible& Self = Object(Userdata);
    // The root's index among the desktop's children is the registry's to know.
    return sd_bus_reply_method_return(Call, "i", &Self == GBackend->Root() ? -1 : AccIndexInParent(Self));
}

int GetRelationSet(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    const TAccessible& Self = Object(Userdata);
    // Pairs each relation with its AT-SPI number; the program's own enum values are 0 and 1 and
    // must not be sent in their place.
    const std::pair<TAccRelation, std::uint32_t> Relations[] = {{arLabelFor, 1}, {arLabelledBy, 2}};
    return ReplyWith(Call, [&](sd_bus_message* Reply) {
        return AppendArray(Reply, "(ua(so))", [&](sd_bus_message* Array) {
            int R = 0;
            for (const auto& [Relation, Number] : Relations)
            {
                const TAccessible* Target = Self.AccRelation(Relation);
                // A relation without a target gets no entry, so an object with none answers an
                // empty array. Once R is negative the remaining relations are skipped too, which
                // keeps the first error from being overwritten.
                if (R < 0 || Target == nullptr)
                    continue;
                // One entry is a struct of the relation number and an array of targets, here with
                // a single one. The parts must be written in the order of the signature, and after
                // a failure the later steps are skipped, closing the struct included.
                R = sd_bus_message_open_container(Array, 'r', "ua(so)");
                if (R >= 0)
                    R = sd_bus_message_append(Array, "u", Number);
                if (R >= 0)
                    R = AppendArray(Array, "(so)", [&](sd_bus_message* Targets) { return GBackend->AppendReference(Targets, Target); });
                if (R >= 0)
                    R = sd_bus_message_close_container(Array);
            }
            return R;
        });
    });
}

int GetRole(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    // TAccRole has a numbering of its own, so it is translated rather than sent as it is.
    return sd_bus_reply_method_return(Call, "u", AtspiRole(Object(Userdata).AccRole()));
}

int GetRoleName(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    return sd_bus_reply_method_return(Call, "s", RoleName(Object(Userdata).AccRole()));
}

int GetState(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    // AT-SPI has more than 32 states, so a state set travels as two 32-bit words, and the
    // program's single word is spread over them.
    std::uint32_t Words[2];
    AtspiStates(Object(Userdata).AccStates(), Words);
    // For an array the element count comes before the elements: 2, then the two words.
    return sd_bus_reply_method_return(Call, "au", 2, Words[0], Words[1]);
}

int GetAttributes(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    // In the dictionary the count is of entries, not of strings: 1 is followed by one key and its
    // value, and 0 by nothing. Objects other than the root have no attributes to give.
    if (&Object(Userdata) == GBackend->Root())
        return sd_bus_reply_method_return(Call, "a{ss}", 1, "toolkit", Utf8FromAnsi(GBackend->Root()->AccToolkitName()).c_str());
    return sd_bus_reply_method_return(Call, "a{ss}", 0);
}

int GetApplication(sd_bus_message* Call, void*, sd_bus_error*)
{
    // Userdata is not needed, as the answer is the root whichever object was asked.
    return ReplyWith(Call, [](sd_bus_message* Reply) { return GBackend->AppendReference(Reply, GBackend->Root()); });
}

int AppendInterfaces(sd_bus_message* Message, const TAccessible& Self)
{
    return AppendArray(Message, "s", [&](sd_bus_message* Array) {
        int R = 0;
        // The loop runs on after a failure but appends nothing more, so R still holds the first
        // error at the end.
        for (const char* Name : GBackend->InterfacesOf(Self))
            if (R >= 0)
                R = sd_bus_message_append(Array, "s", Name);
        return R;
    });
}

int GetInterfaces(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    return ReplyWith(Call, [&](sd_bus_message* Reply) { return AppendInterfaces(Reply, Object(Userdata)); });
}

// Ties the bus names to the handlers. The signatures must match what each handler reads and
// appends, because the handlers spell out those types again by hand. The zero offset gives a
// property getter the found object's pointer unchanged. SD_BUS_VTABLE_UNPRIVILEGED admits ordinary
// callers; without it sd-bus checks the sender's privileges first.
const sd_bus_vtable AccessibleTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Name", "s", GetName, 0, 0),
    SD_BUS_PROPERTY("Description", "s", GetDescription, 0, 0),
    SD_BUS_PROPERTY("Parent", "(so)", GetParent, 0, 0),
    SD_BUS_PROPERTY("ChildCount", "i", GetChildCount, 0, 0),
    SD_BUS_PROPERTY("Locale", "s", GetEmptyString, 0, 0),
    SD_BUS_PROPERTY("AccessibleId", "s", GetEmptyString, 0, 0),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", GetChildAtIndex, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetChildren", "", "a(so)", GetChildren, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetIndexInParent", "", "i", GetIndexInParent, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", GetRelationSet, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRole", "", "u", GetRole, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRoleName", "", "s", GetRoleName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", GetRoleName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetState", "", "au", GetState, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", GetAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetApplication", "", "(so)", GetApplication, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetInterfaces", "", "as", GetInterfaces, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// ---- Application (the root only)

std::int32_t GApplicationId = 0;

// Accepts the root path alone, so handlers reached through it get the root as Userdata, and other
// paths appear without the interface.
int FindRoot(sd_bus*, const char* Path, const char*, void*, void** Found, sd_bus_error*)
{
    if (std::strcmp(Path, TAtspiBackend::RootPath) != 0)
        return 0;
    *Found = GBackend->Root();
    return 1;
}

int GetToolkitName(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", Utf8FromAnsi(Object(Userdata).AccToolkitName()).c_str());
}

int GetToolkitVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", Utf8FromAnsi(Object(Userdata).AccToolkitVersion()).c_str());
}

int GetAtspiVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", "2.1");
}

// Userdata is unused because the number belongs to the process, not to an object; it is 0 at the
// start.
int GetId(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "i", GApplicationId);
}

int SetId(sd_bus*, const char*, const char*, const char*, sd_bus_message* Value, void*, sd_bus_error*)
{
    // The message already stands inside the property's variant, so the bare integer is read
    // straight into the global, and GetId answers with it from then on.
    return sd_bus_message_read(Value, "i", &GApplicationId);
}

int GetLocale(sd_bus_message* Call, void*, sd_bus_error*)
{
    // The category is read, which rejects a malformed call, but it does not change the answer.
    std::uint32_t Category = 0;
    if (int R = sd_bus_message_read(Call, "u", &Category); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "s", "");
}

int GetApplicationBusAddress(sd_bus_message* Call, void*, sd_bus_error*)
{
    // No peer-to-peer server: every call comes through the bus.
    return sd_bus_reply_method_return(Call, "s", "");
}

// Serves both registering and deregistering: the call succeeds, yet nothing is recorded, so no
// listener list exists here to consult.
int IgnoreListener(sd_bus_message* Call, void*, sd_bus_error*)
{
    // After the read Event points into Call's own memory, so it must not be freed or kept.
    const char* Event = nullptr;
    if (int R = sd_bus_message_read(Call, "s", &Event); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "");
}

// Id is the one entry that can be written, and its flag lets callers without special privileges do
// so. The two listener methods share one handler, so a change to it affects both.
const sd_bus_vtable ApplicationTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", GetToolkitName, 0, 0),
    SD_BUS_PROPERTY("Version", "s", GetToolkitVersion, 0, 0),
    SD_BUS_PROPERTY("AtspiVersion", "s", GetAtspiVersion, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("Id", "i", GetId, SetId, 0, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLocale", "u", "s", GetLocale, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetApplicationBusAddress", "", "s", GetApplicationBusAddress, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RegisterEventListener", "s", "", IgnoreListener, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("DeregisterEventListener", "s", "", IgnoreListener, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}    // namespace AtspiInterfaces
