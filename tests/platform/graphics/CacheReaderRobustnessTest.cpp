// The font caches' readers against damaged and hostile files, in this process: real caches,
// written by the font layer in a fresh process, cut short at every length; and files that claim
// counts and sizes beyond any real one.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/FontMatchCache.h"
#include "platform/graphics/GlyphCache.h"
#include "platform/graphics/probe/RunProbe.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace
{

namespace fs = std::filesystem;

// This process takes the environment and program name the writer had, since the match cache
// holds only for those; put back when the test ends.
class TWriterIdentity
{
public:
    TWriterIdentity(const std::string& Home, const std::string& CacheHome)
    {
        for (const char* Name : {"HOME", "XDG_CACHE_HOME"})
            if (const char* Value = std::getenv(Name))
                FSaved.emplace_back(Name, std::string(Value));
            else
                FSaved.emplace_back(Name, std::nullopt);
        setenv("HOME", Home.c_str(), 1);
        setenv("XDG_CACHE_HOME", CacheHome.c_str(), 1);
        FProgram = program_invocation_short_name;
        program_invocation_short_name = ProbeName;
    }
    ~TWriterIdentity()
    {
        for (const auto& [Name, Value] : FSaved)
            Value ? setenv(Name.c_str(), Value->c_str(), 1) : unsetenv(Name.c_str());
        program_invocation_short_name = FProgram;
    }

private:
    static inline char ProbeName[] = "tuvelka_font_probe";
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
    char* FProgram = nullptr;
};

std::string Little(std::uint64_t Value, int Count)
{
    std::string Bytes;
    for (int I = 0; I < Count; ++I)
        Bytes += static_cast<char>(Value >> (8 * I));
    return Bytes;
}

std::string Patched(std::string Bytes, std::size_t At, std::uint64_t Value, int Count)
{
    Bytes.replace(At, static_cast<std::size_t>(Count), Little(Value, Count));
    return Bytes;
}

// Both caches as the font layer writes them at start: the window's two faces, requested by a
// fresh process with a cache folder of the test's own.
class RealCaches : public ::testing::Test
{
public:
    void SetUp() override
    {
        Home = Folder.Path();
        CacheHome = Home + "/cache";
        const TProbeRun Run = RunProbe({{"XDG_CACHE_HOME", CacheHome}, {"HOME", Home}});
        ASSERT_EQ(Run.ExitCode, 0) << Run.Errors;
        MatchBytes = ReadFile(CacheHome + "/tuvelka/fontmatch-v2");
        GlyphBytes = ReadFile(CacheHome + "/tuvelka/glyphs-v1");
        ASSERT_FALSE(MatchBytes.empty());
        ASSERT_FALSE(GlyphBytes.empty());
        Damaged = Home + "/damaged";
    }

    // The match cache read from Bytes; the faces of its answers, when it was accepted.
    std::optional<std::vector<TFontMatch>> ReadMatches(const std::string& Bytes)
    {
        WriteFile(Damaged, Bytes);
        return ReadMatches();
    }
    std::optional<std::vector<TFontMatch>> ReadMatches()
    {
        TFontMatchCache Cache;
        if (!Cache.Load(Damaged))
            return std::nullopt;
        std::vector<TFontMatch> Matches;
        for (const char* Name : {"MS Sans Serif", "Arial"})
            if (const TFontMatch* Match = Cache.Find(Name, 0))
                Matches.push_back(*Match);
        return Matches;
    }

    // How many of the window's two faces (the answers' faces at the heights the window asks
    // for) the glyph cache in Bytes gives with all their glyphs; nullopt when it refuses the file.
    std::optional<int> ReadFaces(const std::string& Bytes, const std::vector<TFontMatch>& Matches)
    {
        WriteFile(Damaged, Bytes);
        return ReadFaces(Matches);
    }
    std::optional<int> ReadFaces(const std::vector<TFontMatch>& Matches)
    {
        TGlyphCache Cache;
        if (!Cache.Open(Damaged))
            return std::nullopt;
        int Found = 0;
        const int Heights[] = {-11, -48};
        for (std::size_t I = 0; I < Matches.size() && I < 2; ++I)
        {
            const TFontMatch& Match = Matches[I];
            const TFaceKey Key{Match.FilePath, Match.Index, Heights[I], Match.Embolden, Match.Matrix};
            if (const auto Face = Cache.Find(Key, Match.FamilyName))
            {
                TGlyph Glyph;
                bool All = true;
                for (int C = 0; C < 256; ++C)
                    All = All && Face->ReadGlyph(static_cast<unsigned char>(C), Glyph);
                Found += All ? 1 : 0;
            }
        }
        return Found;
    }

    TTempFolder Folder;
    std::string Home;
    std::string CacheHome;
    std::string MatchBytes;
    std::string GlyphBytes;
    std::string Damaged;
};

TEST_F(RealCaches, CutAtEveryLengthIsRefusedWholeAndTheWholeFileIsRead)
{
    const TWriterIdentity Identity(Home, CacheHome);
    const std::optional<std::vector<TFontMatch>> Whole = ReadMatches(MatchBytes);
    ASSERT_TRUE(Whole) << "the file as written was refused:\n" << MatchBytes;
    ASSERT_EQ(Whole->size(), 2u);
    ASSERT_EQ(ReadFaces(GlyphBytes, *Whole), std::optional<int>(2));

    // Cut in place, from the longest prefix down, so that no length costs a rewrite.
    std::vector<std::size_t> MatchAccepted;
    WriteFile(Damaged, MatchBytes);
    for (std::size_t Length = MatchBytes.size(); Length-- > 0;)
    {
        ASSERT_EQ(truncate(Damaged.c_str(), static_cast<off_t>(Length)), 0);
        if (ReadMatches())
            MatchAccepted.push_back(Length);
    }
    EXPECT_EQ(MatchAccepted, std::vector<std::size_t>{}) << "of " << MatchBytes.size() << " bytes";

    // The glyph file as cut, and cut with its header's size made to agree, so that the index
    // and the data ranges are checked against the cut too, not only the recorded size.
    std::vector<std::size_t> GlyphAccepted;
    std::vector<std::size_t> AgreeingAccepted;
    WriteFile(Damaged, GlyphBytes);
    for (std::size_t Length = GlyphBytes.size(); Length-- > 0;)
    {
        ASSERT_EQ(truncate(Damaged.c_str(), static_cast<off_t>(Length)), 0);
        if (ReadFaces(*Whole))
            GlyphAccepted.push_back(Length);
        if (Length < 32)
            continue;
        const int Descriptor = open(Damaged.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(Descriptor, 0);
        const std::string Size = Little(Length, 8);
        const bool Written = pwrite(Descriptor, Size.data(), 8, 24) == 8;
        const std::string Recorded = Little(GlyphBytes.size(), 8);
        const std::optional<int> Faces = ReadFaces(*Whole);
        const bool Restored = pwrite(Descriptor, Recorded.data(), 8, 24) == 8;
        close(Descriptor);
        ASSERT_TRUE(Written && Restored);
        if (Faces)
            AgreeingAccepted.push_back(Length);
    }
    EXPECT_EQ(GlyphAccepted, std::vector<std::size_t>{}) << "of " << GlyphBytes.size() << " bytes";
    RecordProperty("MatchCacheLengths", static_cast<int>(MatchBytes.size()));    // in --gtest_output=xml
    RecordProperty("GlyphCacheLengths", static_cast<int>(GlyphBytes.size()));
    EXPECT_EQ(AgreeingAccepted, std::vector<std::size_t>{}) << "with the recorded size made to agree";
}

// Runs Check in a child process whose address space may grow by only 64 MiB over what it has,
// so that a reader that sized anything by a claim of gigabytes fails there instead of taking the
// memory. The sanitizers' shadow memory leaves no such limit to set: there Check runs as is,
// where the sanitizer stops any allocation of a terabyte.
bool HoldsInBoundedMemory(const std::function<bool()>& Check)
{
#if defined(__SANITIZE_ADDRESS__)
    return Check();
#else
    std::ifstream Statm("/proc/self/statm");
    std::uint64_t Pages = 0;
    Statm >> Pages;
    const pid_t Child = fork();
    if (Child == 0)
    {
        const rlim_t Limit = Pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
        const rlimit Bound{Limit, Limit};
        int Code = 3;
        try
        {
            if (setrlimit(RLIMIT_AS, &Bound) == 0)
                Code = Check() ? 0 : 1;
        }
        catch (...)
        {
            Code = 2;
        }
        _exit(Code);
    }
    int Status = 0;
    return Child > 0 && waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
#endif
}

// Files that claim more than the bounds allow: an entry count of four thousand million, texts
// and an index of four gigabytes, glyphs of 2^31 pixels a side, files of a terabyte (sparse).
// Each is refused by its claim, before anything is held for it.
TEST_F(RealCaches, ClaimsBeyondTheBoundsAreRefusedBeforeAnythingIsHeldForThem)
{
    const TWriterIdentity Identity(Home, CacheHome);
    const std::optional<std::vector<TFontMatch>> Matches = ReadMatches(MatchBytes);
    ASSERT_TRUE(Matches);
    ASSERT_EQ(ReadFaces(GlyphBytes, *Matches), std::optional<int>(2));

    // The glyph file: header at 16 (u32 entries, u32 index bytes, u64 file bytes), then the first
    // entry, its face path's length first; the first entry's data right after the index, the
    // first glyph's width and height first.
    const std::uint64_t IndexBytes = static_cast<unsigned char>(GlyphBytes[20]) | static_cast<unsigned char>(GlyphBytes[21]) << 8;
    const std::uint64_t FirstData = 32 + IndexBytes;
    struct TCase
    {
        const char* Name;
        std::string Bytes;
        off_t SparseSize = 0;    // the file is extended to this size with a hole
    };
    const TCase GlyphCases[] = {
        {"entry count 2^32 - 1", Patched(GlyphBytes, 16, 0xFFFFFFFF, 4)},
        {"one entry more than the bound", Patched(GlyphBytes, 16, TGlyphCache::MaxEntries + 1, 4)},
        {"index of 4 GiB", Patched(GlyphBytes, 20, 0xFFFFFFFF, 4)},
        {"file of 2^64 - 1 bytes", Patched(GlyphBytes, 24, ~std::uint64_t{0}, 8)},
        {"face path of 4 GiB", Patched(GlyphBytes, 32, 0xFFFFFFFF, 4)},
        {"first glyph 2^31 - 1 pixels a side", Patched(Patched(GlyphBytes, FirstData, 0x7FFFFFFF, 4), FirstData + 4, 0x7FFFFFFF, 4)},
        {"first glyph 512 x 512, more than its entry holds", Patched(Patched(GlyphBytes, FirstData, 512, 4), FirstData + 4, 512, 4)},
        {"a terabyte, as the header says", Patched(GlyphBytes, 24, std::uint64_t{1} << 40, 8), off_t{1} << 40},
    };
    for (const TCase& Case : GlyphCases)
    {
        SCOPED_TRACE(Case.Name);
        WriteFile(Damaged, Case.Bytes);
        if (Case.SparseSize)
        {
            ASSERT_EQ(truncate(Damaged.c_str(), Case.SparseSize), 0) << errno;
        }
        EXPECT_TRUE(HoldsInBoundedMemory([&] {
            TGlyphCache Cache;
            if (!Cache.Open(Damaged))
                return true;
            const TFontMatch& Small = (*Matches)[0];
            const TFontMatch& Large = (*Matches)[1];
            // A refused entry is not found; the other one may still be.
            return !Cache.Find({Small.FilePath, Small.Index, -11, Small.Embolden, Small.Matrix}, Small.FamilyName) ||
                   !Cache.Find({Large.FilePath, Large.Index, -48, Large.Embolden, Large.Matrix}, Large.FamilyName);
        }));
    }

    WriteFile(Damaged, MatchBytes);
    ASSERT_EQ(truncate(Damaged.c_str(), off_t{1} << 40), 0) << errno;
    EXPECT_TRUE(HoldsInBoundedMemory([&] { return !TFontMatchCache().Load(Damaged); })) << "a match cache of a terabyte";
}

// A recorded path with a NUL byte in it would be checked and opened as the shorter path before
// the NUL: here the real face with ".bak" after a NUL, whose check would pass.
TEST_F(RealCaches, PathsWithANulByteAreRefused)
{
    const TWriterIdentity Identity(Home, CacheHome);
    const std::optional<std::vector<TFontMatch>> Matches = ReadMatches(MatchBytes);
    ASSERT_TRUE(Matches && !Matches->empty());
    const std::string Face = (*Matches)[0].FilePath;
    std::string Bytes = MatchBytes;
    for (std::size_t At = 0; (At = Bytes.find(Face + ' ', At)) != std::string::npos; At += Face.size())
        Bytes.insert(At + Face.size(), "%00.bak");
    ASSERT_NE(Bytes, MatchBytes);
    EXPECT_FALSE(ReadMatches(Bytes));
}

}    // namespace
