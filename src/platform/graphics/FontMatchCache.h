#pragma once
// Where font requests landed, kept between runs so that a start whose fonts are known needs no
// fontconfig at all: initialising fontconfig parses its whole configuration, which costs more than
// the rest of the first frame. The file records, next to each answer, everything the answer
// depends on: the fontconfig shared object that gave it, the program name and the environment
// variables that steer fontconfig, and the identity (inode, size, times) of every configuration
// file and directory, font directory, cache directory and font file involved (fontconfig writes
// a rebuilt cache as a new file renamed into its folder, so the folder's state covers its cache
// files). An answer is used only while all of that is unchanged, which stat() calls can tell
// without loading fontconfig.
//
// The file is untrusted input: it is read with bounded sizes and parsed strictly, and anything
// unexpected makes the whole file count as absent. It is replaced atomically (a temporary file
// in the same directory, then rename), so a reader never sees half of it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/FileState.h"

// One answer: the face file and how to load it.
struct TFontMatch
{
    std::string FilePath;
    int Index = 0;
    std::string FamilyName;     // the family the face carries, e.g. "Liberation Sans"
    std::string MatchedName;    // the name given to fontconfig in the end
    bool Embolden = false;      // fontconfig asks for synthetic bold
    std::array<long, 4> Matrix{0x10000, 0, 0, 0x10000};    // xx, xy, yx, yy in 16.16, for a synthetic slant
    bool HasMatrix() const { return Matrix != std::array<long, 4>{0x10000, 0, 0, 0x10000}; }
    friend bool operator==(const TFontMatch&, const TFontMatch&) = default;
};

// A loaded shared library as the font caches record it: its real path and that file's state, so
// that an upgraded or replaced library is noticed without loading it.
struct TLibraryIdentity
{
    std::string Path;
    TFileState State;
    friend bool operator==(const TLibraryIdentity&, const TLibraryIdentity&) = default;
};

// The environment variables fontconfig reads, in the order they are recorded.
const std::vector<std::string_view>& FontEnvironmentVariables();

// The folder of the font caches for this user: $XDG_CACHE_HOME/tuvelka, else ~/.cache/tuvelka;
// empty when neither variable holds an absolute path.
std::string FontCacheDirectory();
// The match cache in it: fontmatch-v2 (empty without a folder).
std::string DefaultFontMatchCachePath();

class TFontMatchCache
{
public:
    // Reads Path. Returns true when the file was there, well formed, written for this program,
    // and nothing it depends on has changed since, the recorded fontconfig library included;
    // otherwise the cache is left empty and false comes back. Every recorded file is checked
    // here, before any answer can be used: on a stock system some 85 stat() calls.
    bool Load(const std::string& Path);
    // The reader alone, every check but the recorded files' states: for the fuzzer, which must
    // reach the answers of any input whatever the disk holds. The program never calls it.
    bool LoadWithoutFileChecks(const std::string& Path);
    // The files the loaded answers were recorded against, in the file's order.
    std::vector<std::string> Dependencies() const;
    // Whether the answers came from a file that still held when it was read.
    bool Loaded() const { return FLoaded; }

    const TFontMatch* Find(std::string_view Name, std::uint8_t Style) const;
    void Add(const std::string& Name, std::uint8_t Style, const TFontMatch& Match);
    void Clear();
    // Whether the loaded file was recorded against exactly these paths and the answers' own
    // face files, and every one of them is still as recorded: only then were its answers given
    // under the configuration that fontconfig has now.
    bool RecordedAgainst(const std::vector<std::string>& Dependencies) const;

    // Writes every answer with the fontconfig library that gave them and the current state of
    // Dependencies and of the answers' own files, creating the directory when needed. ReadSinceNs
    // is when fontconfig began reading (CLOCK_REALTIME, the clock of file times): a file changed
    // later may differ from what it read, so then nothing is written (the folders that hold Path
    // excepted, which our own writes change). File times can lag by a clock tick, so a change in
    // the first few milliseconds of the read can pass for an earlier one. False when it
    // could not or must not be written (or the library is unknown); the cache on disk is then
    // whatever it was before.
    bool Save(const std::string& Path, const TLibraryIdentity& Fontconfig, const std::vector<std::string>& Dependencies,
              std::int64_t ReadSinceNs) const;

    // Bounds on what a file may hold; a larger file is not read.
    static constexpr std::size_t MaxFileBytes = 1 << 20;
    static constexpr std::size_t MaxLineBytes = 16 << 10;
    static constexpr std::size_t MaxEntries = 4096;

private:
    struct TEntry
    {
        std::string Name;
        std::uint8_t Style = 0;
        TFontMatch Match;
    };
    bool Load(const std::string& Path, bool CheckFiles);
    bool Parse(std::string_view Text, bool CheckFiles);

    std::vector<TEntry> FEntries;
    // Every file the answers were recorded against, as it was then (and at the load).
    std::vector<std::pair<std::string, TFileState>> FDependencies;
    bool FLoaded = false;
};
