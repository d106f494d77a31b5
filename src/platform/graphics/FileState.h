#pragma once
// The identity of files and folders as stat() reports it, and the atomic replacement the font
// caches are written by (POSIX only, as the caches are).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The identity of a file or directory as stat() reports it; a missing path is a state too.
struct TFileState
{
    bool Exists = false;
    bool Directory = false;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;
    friend bool operator==(const TFileState&, const TFileState&) = default;
};
TFileState StateOf(const std::string& Path);

// Makes Directory and the folders above it that are missing (mode 0700); true when Directory is
// a directory in the end.
bool MakeDirectories(const std::string& Directory);

// Replaces the file at Path (creating its folder) with what Write puts through the descriptor it
// is given, by way of a temporary file in the same folder and a rename, so a reader sees the
// old file or the new one, never half of one. False, and nothing changed, when Write returns
// false or anything else fails.
bool ReplaceFileAtomically(const std::string& Path, const std::function<bool(int Descriptor)>& Write);
// write() until all of Bytes is written; false on an error.
bool WriteFully(int Descriptor, std::string_view Bytes);
