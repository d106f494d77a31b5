#include "platform/resources/Resources.h"

#include "platform/resources/ResourceTable.h"

std::optional<std::string_view> FindResource(std::string_view Name)
{
    // A handful of entries: a linear search is all it needs.
    const TResourceTable& Table = TuvelkaResourceTable;
    for (std::size_t I = 0; I < Table.Count; ++I)
    {
        const TResourceEntry& Entry = Table.Entries[I];
        if (Name == Entry.Name)
            return std::string_view(reinterpret_cast<const char*>(Entry.Data), Entry.Size);
    }
    return std::nullopt;
}
