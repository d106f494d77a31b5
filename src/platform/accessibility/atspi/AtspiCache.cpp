// The Cache interface: the whole tree in one answer.
#include "platform/accessibility/atspi/AtspiInterfaces.h"

namespace AtspiInterfaces
{

// The fields are written in the order of the signature, and each step runs only if the one before
// succeeded, so the first error is returned. Writing the references also numbers the object
// through PathOf, so a client can call each path it finds here.
int AppendCacheItem(sd_bus_message* Reply, const TAccessible& Self)
{
    std::uint32_t Words[2];
    AtspiStates(Self.AccStates(), Words);
    int R = sd_bus_message_open_container(Reply, 'r', "(so)(so)(so)iiassusau");
    if (R >= 0)
        R = GBackend->AppendReference(Reply, &Self);
    if (R >= 0)
        R = GBackend->AppendReference(Reply, GBackend->Root());
    if (R >= 0)
        R = GBackend->AppendParentReference(Reply, Self);
    // The root has no parent within this tree, so its index is -1.
    if (R >= 0)
        R = sd_bus_message_append(Reply, "ii", &Self == GBackend->Root() ? -1 : AccIndexInParent(Self), Self.AccChildCount());
    if (R >= 0)
        R = AppendInterfaces(Reply, Self);
    if (R >= 0)
        R = sd_bus_message_append(Reply, "sus", Utf8FromAnsi(Self.AccName()).c_str(), AtspiRole(Self.AccRole()),
                                  Utf8FromAnsi(Self.AccDescription()).c_str());
    // For an array sd-bus expects the element count before the elements.
    if (R >= 0)
        R = sd_bus_message_append(Reply, "au", 2, Words[0], Words[1]);
    if (R >= 0)
        R = sd_bus_message_close_container(Reply);
    return R;
}

// Writes an object before its children, depth first. Null children are left out, and below depth
// 64 nothing is written.
int AppendCacheTree(sd_bus_message* Reply, const TAccessible& Self, int Depth)
{
    int R = AppendCacheItem(Reply, Self);
    for (int I = 0; R >= 0 && Depth < 64 && I < Self.AccChildCount(); ++I)
        if (const TAccessible* Child = Self.AccChild(I))
            R = AppendCacheTree(Reply, *Child, Depth + 1);
    return R;
}

int GetItems(sd_bus_message* Call, void*, sd_bus_error*)
{
    return ReplyWith(Call, [](sd_bus_message* Reply) {
        return AppendArray(Reply, "((so)(so)(so)iiassusau)",
                           [](sd_bus_message* Array) { return AppendCacheTree(Array, *GBackend->Root(), 0); });
    });
}

// The item signature is repeated here, in GetItems and in AppendCacheItem; a changed field has to
// be changed in all of them.
const sd_bus_vtable CacheTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", GetItems, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("AddAccessible", "((so)(so)(so)iiassusau)", 0),
    SD_BUS_SIGNAL("RemoveAccessible", "(so)", 0),
    SD_BUS_VTABLE_END,
};

}    // namespace AtspiInterfaces
