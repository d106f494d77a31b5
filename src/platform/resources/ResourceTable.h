#pragma once
// The table that tuvelka_embed_resources() generates into a program, and that FindResource reads.
// The generated source defines TuvelkaResourceTable; a program that embeds nothing gets the empty
// weak default from this library instead (see ResourceTableDefault.cpp).
#include <cstddef>

struct TResourceEntry
{
    const char* Name;
    const unsigned char* Data;    // followed by one NUL byte not counted in Size, for text resources
    std::size_t Size;
};

struct TResourceTable
{
    const TResourceEntry* Entries;
    std::size_t Count;
};

extern const TResourceTable TuvelkaResourceTable;
