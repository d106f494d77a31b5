// libFuzzer target: the font match cache's reader on arbitrary bytes, read from a file as the
// program reads it. Whatever it accepts, the writer must write again, the reader must accept
// that, and writing it once more must give the same file (but for the states of the recorded
// files, which may change in between).
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "CacheFuzzSupport.h"
#include "platform/graphics/FontMatchCache.h"

namespace
{

// The seeds record the fontconfig library's inode and times on the machine that wrote them. So
// that they reach the rest of the reader on any machine, the recorded state of a library that
// exists here is replaced with its state here; every other byte is the fuzzer's.
std::string WithLocalLibraryState(std::string_view Input)
{
    const std::size_t First = Input.find('\n');
    if (First == std::string_view::npos)
        return std::string(Input);
    const std::size_t Second = Input.find('\n', First + 1);
    if (Second == std::string_view::npos)
        return std::string(Input);
    const std::string_view Line = Input.substr(First + 1, Second - First - 1);
    constexpr std::string_view Kind = "fontconfig ";
    const std::size_t PathEnd = Line.find(' ', Kind.size());
    if (!Line.starts_with(Kind) || PathEnd == std::string_view::npos)
        return std::string(Input);
    const std::string Path(Line.substr(Kind.size(), PathEnd - Kind.size()));
    const TFileState State = StateOf(Path);
    if (!State.Exists || State.Directory)
        return std::string(Input);
    std::string Result(Input.substr(0, First + 1));
    Result += std::string(Kind) + Path + " f " + std::to_string(State.Inode) + ' ' + std::to_string(State.Size) + ' ' +
              std::to_string(State.ModifiedNs) + ' ' + std::to_string(State.ChangedNs);
    Result += Input.substr(Second);
    return Result;
}

// A written file without the states its file records hold: the writer records each as it finds
// it, and other programs change system folders (fontconfig's cache folder, say) at any time.
std::string WithoutFileStates(const std::string& Text)
{
    std::string Result;
    for (std::size_t Start = 0; Start < Text.size();)
    {
        std::size_t End = Text.find('\n', Start);
        End = End == std::string::npos ? Text.size() : End + 1;
        std::string_view Line(Text.data() + Start, End - Start);
        if (Line.starts_with("file "))
            Line = Line.substr(0, Line.find(' ', 5));
        Result += Line;
        Start = End;
    }
    return Result;
}

}    // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetSeedEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static TMemoryFile Input;
    static const std::string Written = ScratchFolder() + "/fontmatch-v2";
    static const std::string Again = ScratchFolder() + "/fontmatch-again";
    static const TLibraryIdentity Library = [] {
        const std::string Path = ScratchFolder() + "/libfontconfig.so.1";
        if (!ReplaceFileAtomically(Path, [](int Descriptor) { return WriteFully(Descriptor, "library"); }))
            std::abort();
        return TLibraryIdentity{Path, StateOf(Path)};
    }();

    Input.Fill(WithLocalLibraryState(std::string_view(reinterpret_cast<const char*>(Data), Size)));
    TFontMatchCache Cache;
    if (!Cache.LoadWithoutFileChecks(Input.Path()))
    {
        if (Cache.Loaded() || !Cache.Dependencies().empty())
            std::abort();    // a refused file leaves nothing behind
        return 0;
    }

    // What was accepted survives a round through the writer.
    // As though fontconfig had read its files after every change to them.
    constexpr std::int64_t ReadLater = std::numeric_limits<std::int64_t>::max();
    if (Cache.Save(Written, Library, Cache.Dependencies(), ReadLater))
    {
        TFontMatchCache Reread;
        if (!Reread.LoadWithoutFileChecks(Written))
            std::abort();
        if (!Reread.Save(Again, Library, Reread.Dependencies(), ReadLater) || WithoutFileStates(ReadWhole(Again)) != WithoutFileStates(ReadWhole(Written)))
            std::abort();
    }
    // And the real reader, which compares the recorded files with the disk, on the same input.
    TFontMatchCache Checked;
    Checked.Load(Input.Path());
    return 0;
}
