// The glyph cache: whole starts in fresh processes (tuvelka_font_probe), where the memory map
// shows whether fontconfig and FreeType were loaded at all and a hash of every glyph shows that
// the cache gives what FreeType gives; invalidation, hostile files and missing libraries there
// too; and the file on its own in this process.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/FontMatchCache.h"
#include "platform/graphics/GlyphCache.h"
#include "platform/graphics/probe/RunProbe.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace
{

namespace fs = std::filesystem;

// Where the fields of a glyph cache file lie, walked the way GlyphCache.cpp describes the format.
struct TLayout
{
    // DataOffset and DataLength are values read from the file; the other members are positions in
    // it, at which a test can patch. DataOffset itself counts from the start of the file, not from
    // the end of the index.
    struct TEntry
    {
        std::size_t FaceState = 0;
        std::size_t Metrics = 0;
        std::size_t RendererState = 0;
        std::size_t DataOffsetField = 0;
        std::size_t DataLengthField = 0;
        std::uint64_t DataOffset = 0;
        std::uint64_t DataLength = 0;
    };
    std::uint32_t Count = 0;
    std::uint32_t IndexBytes = 0;
    std::vector<TEntry> Entries;
};

// Puts Count bytes together, lowest first: 34 12 00 00 reads as 0x1234. The step through unsigned
// char keeps a byte such as 0xFF from widening to a negative number that fills the upper bits.
// at() throws past the end, so a file of another layout fails the test instead of yielding stray
// positions.
std::uint64_t Little(const std::string& Bytes, std::size_t At, int Count)
{
    std::uint64_t Value = 0;
    for (int I = 0; I < Count; ++I)
        Value |= static_cast<std::uint64_t>(static_cast<unsigned char>(Bytes.at(At + static_cast<std::size_t>(I)))) << (8 * I);
    return Value;
}

// Walks the index with one moving position, because texts make the entries differ in length and an
// entry's place is known only once those before it are passed. It expects a well-formed file, so
// tests take the layout from a good file before they damage it.
TLayout LayoutOf(const std::string& Bytes)
{
    TLayout L;
    L.Count = static_cast<std::uint32_t>(Little(Bytes, 16, 4));
    L.IndexBytes = static_cast<std::uint32_t>(Little(Bytes, 20, 4));
    // The index starts after the header: 16 bytes of magic and version, 4 of entry count, 4 of
    // index size and 8 of file length.
    std::size_t At = 32;
    const auto Skip = [&](std::size_t Count) { At += Count; };
    // A text is a 4-byte length followed by that many bytes, so "Arial" takes 4 + 5 = 9.
    const auto SkipText = [&] { At += 4 + Little(Bytes, At, 4); };
    for (std::uint32_t I = 0; I < L.Count; ++I)
    {
        TLayout::TEntry& E = L.Entries.emplace_back();
        SkipText();                 // face path
        Skip(4 + 4 + 1 + 4 * 8);    // index, height, embolden, matrix
        E.FaceState = At;
        // The recorded state of a file. The tests below patch its byte 1 for the inode and its
        // byte 17 for the modification time.
        Skip(33);
        SkipText();                 // family
        E.Metrics = At;
        Skip(8 * 4 + 4);            // metrics, character height
        SkipText();                 // FreeType's path
        E.RendererState = At;
        Skip(33);
        // The flag byte tells whether a properties text follows. Skipping one that is not there
        // would shift the positions of this entry's data fields and of the entries after it.
        const bool HasProperties = Little(Bytes, At, 1) == 1;
        Skip(1);
        if (HasProperties)
            SkipText();
        E.DataOffsetField = At;
        E.DataOffset = Little(Bytes, At, 8);
        E.DataLengthField = At + 8;
        E.DataLength = Little(Bytes, At + 8, 8);
        Skip(16);
    }
    return L;
}

// Takes the bytes by value and returns the changed copy, so one good file can feed many damaged
// ones. It writes the lowest byte first, as Little reads: -5 over 8 bytes becomes FB followed by
// seven FF. The length of the file stays the same.
std::string Patched(std::string Bytes, std::size_t At, std::uint64_t Value, int Count)
{
    for (int I = 0; I < Count; ++I)
        Bytes.at(At + static_cast<std::size_t>(I)) = static_cast<char>(Value >> (8 * I));
    return Bytes;
}

// Gives the loader's own wording for a library that cannot be loaded, since that text depends on
// the system and the probe's message is compared with it exactly. The first dlerror() clears an
// older error. Should the library load after all, the words returned make that comparison fail.
std::string DlopenError(const char* Soname)
{
    dlerror();
    if (void* Handle = dlopen(Soname, RTLD_NOW | RTLD_LOCAL))
    {
        dlclose(Handle);
        return "it loaded";
    }
    return dlerror();
}

std::string DlsymError(const char* Soname, const char* Name)
{
    void* Handle = dlopen(Soname, RTLD_NOW | RTLD_LOCAL);
    if (!Handle)
        return "it did not load";
    dlerror();
    // Copied into a string before dlclose, because a later call may reuse the buffer behind
    // dlerror().
    const std::string Error = dlsym(Handle, Name) ? "it was found" : dlerror();
    dlclose(Handle);
    return Error;
}

// Fresh starts against a cache folder of the test's own.
class GlyphCacheStart : public ::testing::Test
{
public:
    // Also called by hand from a test that loops over cases. It assigns each member anew, so a
    // case starts with a fresh cache folder and without the variables an earlier case put into
    // Env.
    void SetUp() override
    {
        Folder = std::make_unique<TTempFolder>();
        Dir = Folder->Path();
        GlyphPath = Dir + "/cache/tuvelka/glyphs-v1";
        Env = {{"XDG_CACHE_HOME", Dir + "/cache"}, {"HOME", Dir}};
    }
    // fontconfig's and FreeType's own answer for the same environment, with no cache at all.
    TProbeRun Reference(const std::vector<std::string>& Arguments = WindowFaces)
    {
        // Works on a copy, so Env keeps pointing at the test's cache folder. Variables a test has
        // added, such as FREETYPE_PROPERTIES, come along in the copy, and the reference is drawn
        // under the same settings.
        TEnvironment Uncached = Env;
        Uncached["XDG_CACHE_HOME"] = std::nullopt;
        Uncached["HOME"] = "";
        return RunProbe(Uncached, Arguments);
    }
    // Both caches written by a first start; the second start needs neither library.
    void Warm(const std::vector<std::string>& Arguments = WindowFaces)
    {
        // The first start must load FreeType, so no glyph cache that already serves these faces
        // may exist when Warm is called. A failed ASSERT leaves only this function; the calling
        // test goes on.
        ASSERT_TRUE(RunProbe(Env, Arguments).FreeType);
        ASSERT_FALSE(RunProbe(Env, Arguments).FreeType) << "the glyph cache did not hold";
    }

    std::unique_ptr<TTempFolder> Folder;    // a fresh one at every SetUp
    std::string Dir;
    std::string GlyphPath;
    TEnvironment Env;
};

// Compares a start without caches, one that fills them and one that reads them. The first also
// proves that the probe can see both libraries in its memory map, without which their absence in
// the last run would mean nothing.
TEST_F(GlyphCacheStart, WarmStartMapsNeitherLibraryAndDrawsTheSame)
{
    const TProbeRun Expected = Reference();
    ASSERT_EQ(Expected.ExitCode, 0) << Expected.Errors;
    EXPECT_TRUE(Expected.FreeType);
    EXPECT_NE(Expected.Mapped.find("libfreetype"), std::string::npos) << "the probe would not see the library: " << Expected.Mapped;
    EXPECT_NE(Expected.Mapped.find("libfontconfig"), std::string::npos) << Expected.Mapped;

    const TProbeRun Cold = RunProbe(Env);
    EXPECT_EQ(Cold.ExitCode, 0) << Cold.Errors;
    EXPECT_TRUE(Cold.FreeType);
    EXPECT_EQ(Cold.Faces, Expected.Faces);
    ASSERT_TRUE(fs::exists(GlyphPath));

    const TProbeRun Warm = RunProbe(Env);
    EXPECT_EQ(Warm.ExitCode, 0) << Warm.Errors;
    EXPECT_FALSE(Warm.Fontconfig);
    EXPECT_FALSE(Warm.FreeType);
    EXPECT_EQ(Warm.Mapped, "-");
    EXPECT_EQ(Warm.Faces, Expected.Faces) << "a glyph from the cache differs from FreeType's";
}

// A first start draws with what it asked for and writes no cache on the way to its first
// frame; the caches come with SaveFontCaches, after it.
TEST_F(GlyphCacheStart, CachesAreWrittenOnlyWhenAskedAfterTheFrame)
{
    std::vector<std::string> Unsaved = {"--no-save"};
    Unsaved.insert(Unsaved.end(), WindowFaces.begin(), WindowFaces.end());
    const TProbeRun Drawn = RunProbe(Env, Unsaved);
    ASSERT_EQ(Drawn.ExitCode, 0) << Drawn.Errors;
    EXPECT_TRUE(Drawn.Fontconfig);
    EXPECT_FALSE(fs::exists(Dir + "/cache/tuvelka/fontmatch-v2"));
    EXPECT_FALSE(fs::exists(GlyphPath));

    // The unsaved run left nothing behind, so this is a first start once more and has to write
    // both files itself. The third start then shows that they are enough.
    const TProbeRun Saved = RunProbe(Env);
    ASSERT_EQ(Saved.ExitCode, 0) << Saved.Errors;
    EXPECT_EQ(Saved.Faces, Drawn.Faces);
    EXPECT_TRUE(fs::exists(Dir + "/cache/tuvelka/fontmatch-v2"));
    EXPECT_TRUE(fs::exists(GlyphPath));

    const TProbeRun Warm = RunProbe(Env);
    EXPECT_FALSE(Warm.Fontconfig);
    EXPECT_FALSE(Warm.FreeType);
    EXPECT_EQ(Warm.Faces, Drawn.Faces);
}

TEST_F(GlyphCacheStart, ChangedDependencyOrRequestRendersAgain)
{
    const std::vector<std::string> OtherHeight = {"MS Sans Serif", "-11", "Arial", "-47"};
    // Changes what the cache recorded about a file instead of touching the system's own font or
    // library. Flipping the lowest bit always gives a different value, and it is done in each
    // entry, so none can still match. The bytes hit are no lengths, so the positions found
    // beforehand stay right during the loop.
    const auto PatchAll = [](GlyphCacheStart& T, std::size_t TLayout::TEntry::*Field, std::size_t Offset) {
        std::string Bytes = ReadFile(T.GlyphPath);
        for (const TLayout::TEntry& E : LayoutOf(Bytes).Entries)
            Bytes[E.*Field + Offset] = static_cast<char>(Bytes[E.*Field + Offset] ^ 1);
        WriteFile(T.GlyphPath, Bytes);
    };
    struct TCase
    {
        const char* Name;
        std::function<void(GlyphCacheStart&)> Change;
        // Cases that name no arguments start with the faces the cache was warmed for; the last one
        // asks for another height instead.
        std::vector<std::string> Arguments = WindowFaces;
    };
    const TCase Cases[] = {
        {"face file changed", [&](GlyphCacheStart& T) { PatchAll(T, &TLayout::TEntry::FaceState, 1); }},    // the inode
        {"FreeType library changed", [&](GlyphCacheStart& T) { PatchAll(T, &TLayout::TEntry::RendererState, 17); }},    // mtime
        {"FreeType's properties set", [](GlyphCacheStart& T) { T.Env["FREETYPE_PROPERTIES"] = "truetype:interpreter-version=35"; }},
        {"another height", [](GlyphCacheStart&) {}, OtherHeight},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        TearDown();
        SetUp();
        Warm();
        Case.Change(*this);
        // Taken after the change, because a new property or height may alter the glyphs
        // themselves; the cached start is held to what FreeType draws now.
        const TProbeRun Expected = Reference(Case.Arguments);
        const TProbeRun After = RunProbe(Env, Case.Arguments);
        EXPECT_EQ(After.ExitCode, 0) << After.Errors;
        EXPECT_FALSE(After.Fontconfig) << "the match cache should still hold";
        EXPECT_TRUE(After.FreeType);
        EXPECT_EQ(After.Faces, Expected.Faces);
        // A second start without FreeType shows that the stale entry was replaced and not merely
        // passed over.
        EXPECT_FALSE(RunProbe(Env, Case.Arguments).FreeType) << "the entry was not written again";
    }
}

TEST_F(GlyphCacheStart, HostileFilesFallBackToFreeType)
{
    const TProbeRun Expected = Reference();
    Warm();
    const std::string Good = ReadFile(GlyphPath);
    const TLayout L = LayoutOf(Good);
    // The patches below need a second entry, for the overlapping offsets and for a length that
    // runs past the end of the file.
    ASSERT_EQ(L.Count, 2u);
    const TLayout::TEntry& First = L.Entries[0];
    const TLayout::TEntry& Second = L.Entries[1];
    // A glyph's record takes 20 bytes and the table is indexed by byte value, so 'A' lies 65 * 20
    // = 1300 bytes into the data. Width is at 0 in the record, height at 4 and an offset at 8.
    const std::size_t GlyphA = First.DataOffset + 'A' * 20;
    const std::size_t GlyphSpace = First.DataOffset + ' ' * 20;
    // Each content is made from the same good file before the loop overwrites it, so one kind of
    // damage does not carry over into the next. In the case of sizes not adding up, the space,
    // which has no ink, claims 1 by 1 pixel and so one coverage byte more than the data holds.
    const std::pair<const char*, std::string> Cases[] = {
        {"empty", ""},
        {"cut inside the header", Good.substr(0, 10)},
        {"header only", Good.substr(0, 32)},
        {"cut inside the index", Good.substr(0, 32 + L.IndexBytes / 2)},
        {"cut after the index", Good.substr(0, 32 + L.IndexBytes)},
        {"cut inside a glyph table", Good.substr(0, First.DataOffset + 100)},
        {"cut inside the coverage", Good.substr(0, First.DataOffset + First.DataLength / 2)},
        {"one byte short", Good.substr(0, Good.size() - 1)},
        {"one byte more", Good + '\0'},
        {"bad magic", Patched(Good, 0, 'T', 1)},
        {"another format version", Patched(Good, 15, '2', 1)},
        {"huge entry count", Patched(Good, 16, 0xFFFFFFFF, 4)},
        {"an entry more than the index holds", Patched(Good, 16, L.Count + 1, 4)},
        {"no entries but data", Patched(Good, 16, 0, 4)},
        {"huge index", Patched(Good, 20, 0xFFFFFFFF, 4)},
        {"index shorter than its entries", Patched(Good, 20, L.IndexBytes - 1, 4)},
        {"recorded file length wrong", Patched(Good, 24, Good.size() + 1, 8)},
        {"huge text length", Patched(Good, 32, 0xFFFFFFFF, 4)},
        {"data offset past the end", Patched(Good, First.DataOffsetField, Good.size() + 10, 8)},
        {"data offset negative", Patched(Good, First.DataOffsetField, static_cast<std::uint64_t>(-5), 8)},
        {"overlapping entries", Patched(Good, Second.DataOffsetField, First.DataOffset, 8)},
        {"data length past the end", Patched(Good, Second.DataLengthField, Second.DataLength + 1, 8)},
        {"huge data length", Patched(Good, First.DataLengthField, std::uint64_t{1} << 62, 8)},
        {"negative glyph width", Patched(Good, GlyphA, static_cast<std::uint32_t>(-1), 4)},
        {"huge glyph height", Patched(Good, GlyphA + 4, 1 << 30, 4)},
        {"huge glyph offset", Patched(Good, GlyphA + 8, 0x7FFFFFFF, 4)},
        {"glyph sizes not adding up", Patched(Patched(Good, GlyphSpace, 1, 4), GlyphSpace + 4, 1, 4)},
        {"negative ascent", Patched(Good, First.Metrics, static_cast<std::uint32_t>(-3), 4)},
    };
    for (const auto& [Name, Content] : Cases)
    {
        SCOPED_TRACE(Name);
        WriteFile(GlyphPath, Content);
        const TProbeRun Run = RunProbe(Env);
        EXPECT_EQ(Run.ExitCode, 0) << Run.Errors;
        // Right faces alone would not show that the damage was noticed; loading FreeType does.
        EXPECT_TRUE(Run.FreeType);
        EXPECT_EQ(Run.Faces, Expected.Faces);
        EXPECT_FALSE(RunProbe(Env).FreeType) << "the file was not written again";
    }

    // Neither a folder nor a FIFO (which a blocking open would wait on for ever) is a file.
    for (const char* Kind : {"folder", "fifo"})
    {
        SCOPED_TRACE(Kind);
        // Clears the file left by the last case, and then the folder of the first round, since
        // mkdir and mkfifo fail on a path that exists.
        fs::remove_all(GlyphPath);
        ASSERT_EQ(std::string(Kind) == "folder" ? mkdir(GlyphPath.c_str(), 0700) : mkfifo(GlyphPath.c_str(), 0600), 0);
        const TProbeRun Run = RunProbe(Env);
        EXPECT_EQ(Run.ExitCode, 0) << Run.Errors;
        EXPECT_TRUE(Run.FreeType);
        EXPECT_EQ(Run.Faces, Expected.Faces);
    }
}

TEST_F(GlyphCacheStart, FileCutShortUnderARunningStartFallsBackToFreeType)
{
    const TProbeRun Expected = Reference();
    Warm();
    std::vector<std::string> Arguments = {"--truncate-glyph-cache"};
    Arguments.insert(Arguments.end(), WindowFaces.begin(), WindowFaces.end());
    // The match cache is left whole, so fontconfig stays out. The faces must equal the reference
    // in full, even though the glyph file shrinks during the run.
    const TProbeRun Run = RunProbe(Env, Arguments);
    EXPECT_EQ(Run.ExitCode, 0) << Run.Errors;
    EXPECT_FALSE(Run.Fontconfig);
    EXPECT_TRUE(Run.FreeType);
    EXPECT_EQ(Run.Faces, Expected.Faces);
}

TEST_F(GlyphCacheStart, MissingLibraryIsReportedOnlyWhenNeeded)
{
    const TProbeRun Expected = Reference();
    Warm();
    const TEnvironment Uncached = {{"XDG_CACHE_HOME", std::nullopt}, {"HOME", ""}};
    const auto With = [](std::vector<std::string> Options) {
        Options.insert(Options.end(), WindowFaces.begin(), WindowFaces.end());
        return Options;
    };
    struct TCase
    {
        const char* Name;
        // Runs just before its own case, not while the table is built. The order matters: the
        // second case deletes the glyph cache, and the Warm() of the third counts on that, because
        // its first start has to load FreeType.
        std::function<void()> Prepare;
        TEnvironment Environment;
        std::vector<std::string> Arguments;
        int ExitCode;
        std::string Errors;
    };
    // The expected messages contain the loader's text as this process gets it for the same names.
    // libz.so.1 does load but has no FreeType functions, so that case fails at the symbol lookup
    // and not at the loading.
    const TCase Cases[] = {
        {"no fontconfig, nothing cached", [] {}, Uncached, With({"--fontconfig-soname", "libtuvelka-missing.so.1"}), 1,
         "cannot load libtuvelka-missing.so.1 (" + DlopenError("libtuvelka-missing.so.1") + ")\n"},
        {"a FreeType without its functions, no glyphs cached", [&] { fs::remove(GlyphPath); }, Env,
         With({"--freetype-soname", "libz.so.1"}), 1, "libz.so.1 has no FT_Init_FreeType (" + DlsymError("libz.so.1", "FT_Init_FreeType") + ")\n"},
        {"neither library, everything cached", [&] { Warm(); }, Env,
         With({"--fontconfig-soname", "libtuvelka-missing.so.1", "--freetype-soname", "libtuvelka-missing.so.6"}), 0, ""},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Case.Prepare();
        const TProbeRun Run = RunProbe(Case.Environment, Case.Arguments);
        EXPECT_EQ(Run.ExitCode, Case.ExitCode);
        EXPECT_EQ(Run.Errors, Case.Errors);
        // A start that failed has no faces worth comparing; its exit code and message are the
        // whole result.
        if (Case.ExitCode == 0)
        {
            EXPECT_EQ(Run.Faces, Expected.Faces);
        }
    }
}

// The file on its own, in this process, with made-up faces and glyphs.
class GlyphCacheFile : public ::testing::Test
{
public:
    // Creates small stand-alone files for the faces and the library. Their contents are no real
    // fonts, which is enough because the glyphs come from Made; what counts is the state of the
    // files on disk.
    void SetUp() override
    {
        Folder = std::make_unique<TTempFolder>();
        Dir = Folder->Path();
        Path = Dir + "/cache/glyphs-v1";
        FaceFile = Dir + "/Face.ttf";
        OtherFaceFile = Dir + "/Other.ttf";
        LibraryFile = Dir + "/libfreetype.so.6.18.3";
        WriteFile(FaceFile, "face bytes");
        WriteFile(OtherFaceFile, "other face bytes");
        WriteFile(LibraryFile, "library bytes");
    }
    TGlyphCacheFace Face(int CharacterHeight, const std::string& File) const
    {
        TGlyphCacheFace F;
        // The height is negative, as in a request for a character height. 0x10000 is 1.0 in 16.16
        // fixed point, so the matrix is the identity and the face is not slanted.
        F.Key = {File, 0, -CharacterHeight, false, {0x10000, 0, 0, 0x10000}};
        // Read from disk at the time of the call, so a face built after an edit carries the new
        // state.
        F.FaceState = StateOf(File);
        F.FamilyName = "Fam \xc3\x84";
        F.CharacterHeight = CharacterHeight;
        // Keeps the cell consistent, as Save demands. For a character height of 11 the figures
        // start 11, 2, 13, 2: ascent and descent add up to the cell height, and 13 less the
        // leading of 2 is 11 again.
        F.Metrics = {CharacterHeight, CharacterHeight / 4, CharacterHeight + CharacterHeight / 4, CharacterHeight / 4, CharacterHeight / 2, 1, 3, 1};
        return F;
    }
    TLibraryIdentity Library() const { return {LibraryFile, StateOf(LibraryFile)}; }
    // A glyph of its own for every byte and seed, empty ones among them.
    static TGlyph Made(unsigned char C, int Seed)
    {
        // Simple remainders make the glyph repeatable, so Holds can work it out again without
        // storing it. For 'A' (65) and seed 0 the size is 65 % 9 = 2 by 65 % 7 + 1 = 3, with 6
        // coverage bytes. Where C + Seed is a multiple of 9 the glyph is empty.
        TGlyph G;
        G.Width = (C + Seed) % 9;
        G.Height = G.Width == 0 ? 0 : C % 7 + 1;
        G.Left = C % 5 - 2;
        G.Top = C % 11 - Seed;
        G.Advance = C % 13 + Seed;
        for (int I = 0; I < G.Width * G.Height; ++I)
            G.Coverage.push_back(static_cast<std::uint8_t>(C * 31 + I * (Seed + 1)));
        return G;
    }
    bool Save(const TGlyphCacheFace& F, int Seed) const
    {
        return TGlyphCache::Save(Path, F, Library(), [&](unsigned char C) { return Made(C, Seed); });
    }
    // Whether the file holds F with exactly the glyphs of Seed.
    ::testing::AssertionResult Holds(const TGlyphCacheFace& F, int Seed) const
    {
        // Opens the file anew on each call, so the answer comes from the disk and not from an
        // object that has seen the save. The result is returned instead of asserted, which lets
        // tests expect a miss as well.
        TGlyphCache Cache;
        if (!Cache.Open(Path))
            return ::testing::AssertionFailure() << "the file does not open";
        const std::shared_ptr<const TCachedFace> Found = Cache.Find(F.Key, F.FamilyName);
        if (!Found)
            return ::testing::AssertionFailure() << "no entry for height " << F.Key.Height;
        const TGlyphCacheFace& Got = Found->Face();
        const TFontMetrics& A = Got.Metrics;
        const TFontMetrics& B = F.Metrics;
        if (Got.FamilyName != F.FamilyName || Got.CharacterHeight != F.CharacterHeight || A.Ascent != B.Ascent || A.Descent != B.Descent ||
            A.Height != B.Height || A.InternalLeading != B.InternalLeading || A.AverageCharWidth != B.AverageCharWidth ||
            A.UnderlineOffset != B.UnderlineOffset || A.StrikeOutRise != B.StrikeOutRise || A.LineThickness != B.LineThickness)
            return ::testing::AssertionFailure() << "the face's figures differ";
        // Goes through the 256 bytes, the empty glyphs included, so a shift in the table or the
        // coverage shows at the first byte it reaches.
        for (int C = 0; C < 256; ++C)
        {
            TGlyph G;
            const TGlyph Want = Made(static_cast<unsigned char>(C), Seed);
            if (!Found->ReadGlyph(static_cast<unsigned char>(C), G) || G.Width != Want.Width || G.Height != Want.Height || G.Left != Want.Left ||
                G.Top != Want.Top || G.Advance != Want.Advance || G.Coverage != Want.Coverage)
                return ::testing::AssertionFailure() << "glyph " << C << " differs";
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<TTempFolder> Folder;    // a fresh one at every SetUp
    std::string Dir, Path, FaceFile, OtherFaceFile, LibraryFile;
};

TEST_F(GlyphCacheFile, SavedEntriesComeBackExactlyAndKeepEachOther)
{
    const TGlyphCacheFace Small = Face(11, FaceFile);
    const TGlyphCacheFace Large = Face(48, OtherFaceFile);
    // The seeds differ from save to save, so a glyph left over from an earlier entry cannot pass
    // for the new one.
    ASSERT_TRUE(Save(Small, 0));
    EXPECT_TRUE(Holds(Small, 0));
    ASSERT_TRUE(Save(Large, 1));
    EXPECT_TRUE(Holds(Small, 0));
    EXPECT_TRUE(Holds(Large, 1));
    // The same face again replaces its entry; the other stays.
    ASSERT_TRUE(Save(Small, 2));
    EXPECT_TRUE(Holds(Small, 2));
    EXPECT_TRUE(Holds(Large, 1));
    EXPECT_EQ(LayoutOf(ReadFile(Path)).Count, 2u);
    // An entry that no longer holds is not carried into the next file.
    WriteFile(OtherFaceFile, "edited face bytes");
    // Saving one face rewrites the whole file. The entry of the other face recorded its font file
    // before the edit, so it is dropped here and the count goes from 2 to 1.
    ASSERT_TRUE(Save(Small, 3));
    EXPECT_EQ(LayoutOf(ReadFile(Path)).Count, 1u);
    EXPECT_TRUE(Holds(Small, 3));
}

TEST_F(GlyphCacheFile, OldestEntriesGiveWayAtTheBound)
{
    // Each height is an entry of its own, and the file takes MaxEntries of them. Three saves more
    // push out the three oldest, so heights 1 to 3 are gone and 4 is the oldest left.
    for (int Height = 1; Height <= static_cast<int>(TGlyphCache::MaxEntries) + 3; ++Height)
        ASSERT_TRUE(Save(Face(Height, FaceFile), Height)) << Height;
    EXPECT_EQ(LayoutOf(ReadFile(Path)).Count, TGlyphCache::MaxEntries);
    EXPECT_FALSE(Holds(Face(3, FaceFile), 3));
    EXPECT_TRUE(Holds(Face(4, FaceFile), 4));
    EXPECT_TRUE(Holds(Face(TGlyphCache::MaxEntries + 3, FaceFile), TGlyphCache::MaxEntries + 3));
}

TEST_F(GlyphCacheFile, OnlyTheSameFaceFromTheSameFilesIsFound)
{
    struct TCase
    {
        const char* Name;
        // Gets the fixture to change the files on disk, or the face to change what is looked up;
        // either must turn a hit into a miss.
        std::function<void(GlyphCacheFile&, TGlyphCacheFace&)> Change;
    };
    const TCase Cases[] = {
        {"face file replaced", [](GlyphCacheFile& T, TGlyphCacheFace&) {
             // The same bytes in another file. It is created while the old one still exists, so
             // its inode is certain to differ, and the rename then puts it at the recorded path.
             // Equal contents must not be enough for a hit.
             WriteFile(T.Dir + "/new.ttf", "face bytes");
             fs::rename(T.Dir + "/new.ttf", T.FaceFile);
         }},
        {"FreeType replaced", [](GlyphCacheFile& T, TGlyphCacheFace&) {
             WriteFile(T.Dir + "/new.so", "library bytes");
             fs::rename(T.Dir + "/new.so", T.LibraryFile);
         }},
        {"FreeType removed", [](GlyphCacheFile& T, TGlyphCacheFace&) { fs::remove(T.LibraryFile); }},
        {"FreeType's properties set", [](GlyphCacheFile&, TGlyphCacheFace&) { setenv("FREETYPE_PROPERTIES", "autofitter:no-stem-darkening=0", 1); }},
        {"another face index", [](GlyphCacheFile&, TGlyphCacheFace& F) { F.Key.Index = 1; }},
        {"another height", [](GlyphCacheFile&, TGlyphCacheFace& F) { F.Key.Height = 11; }},
        {"synthetic bold", [](GlyphCacheFile&, TGlyphCacheFace& F) { F.Key.Embolden = true; }},
        {"synthetic slant", [](GlyphCacheFile&, TGlyphCacheFace& F) { F.Key.Matrix[1] = 0x3333; }},
        {"another file", [](GlyphCacheFile& T, TGlyphCacheFace& F) { F.Key.FilePath = T.OtherFaceFile; }},
        {"another family", [](GlyphCacheFile&, TGlyphCacheFace& F) { F.FamilyName = "Fam"; }},
    };
    // Kept as a string of its own, because setenv below may invalidate the pointer from getenv.
    const char* Saved = std::getenv("FREETYPE_PROPERTIES");
    const std::optional<std::string> Properties = Saved ? std::optional<std::string>(Saved) : std::nullopt;
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        TearDown();
        SetUp();
        TGlyphCacheFace F = Face(11, FaceFile);
        ASSERT_TRUE(Save(F, 0));
        // The hit before the change is what gives the miss after it a meaning.
        ASSERT_TRUE(Holds(F, 0));
        Case.Change(*this, F);
        TGlyphCache Cache;
        // The file as a whole still opens; whether an entry is out of date is decided in Find.
        ASSERT_TRUE(Cache.Open(Path));
        EXPECT_EQ(Cache.Find(F.Key, F.FamilyName), nullptr);
        // The variable belongs to this process, so it is put back before the next case, whose
        // first save and lookup would otherwise run with it.
        Properties ? setenv("FREETYPE_PROPERTIES", Properties->c_str(), 1) : unsetenv("FREETYPE_PROPERTIES");
    }
}

TEST_F(GlyphCacheFile, FacesBeyondTheBoundsAreNotWritten)
{
    const TGlyphCacheFace Good = Face(11, FaceFile);
    ASSERT_TRUE(Save(Good, 0));
    const std::string Before = ReadFile(Path);
    TGlyphCacheFace TooTall = Face(TGlyphCache::MaxCharacterHeight + 1, FaceFile);
    TGlyphCacheFace OddCell = Good;
    // Breaks the sum of ascent and descent: 11 + 2 = 13, but the cell now claims 14.
    OddCell.Metrics.Height += 1;
    // Puts a single glyph one pixel over the permitted side. Its coverage has the matching length,
    // so the bound is the only thing wrong with it.
    const auto Wide = [](unsigned char C) {
        TGlyph G = Made(C, 0);
        if (C == 'W')
        {
            G.Width = TGlyphCache::MaxGlyphSide + 1;
            G.Height = 1;
            G.Coverage.assign(static_cast<std::size_t>(G.Width), 0xFF);
        }
        return G;
    };
    // Takes one byte from each glyph that has coverage, so the data no longer equals Width *
    // Height.
    const auto ShortCoverage = [](unsigned char C) {
        TGlyph G = Made(C, 0);
        if (!G.Coverage.empty())
            G.Coverage.pop_back();
        return G;
    };
    EXPECT_FALSE(Save(TooTall, 0));
    EXPECT_FALSE(Save(OddCell, 0));
    EXPECT_FALSE(TGlyphCache::Save(Path, Good, Library(), Wide));
    EXPECT_FALSE(TGlyphCache::Save(Path, Good, Library(), ShortCoverage));
    // Glyphs are tied to the library that drew them, so without its identity nothing is saved.
    EXPECT_FALSE(TGlyphCache::Save(Path, Good, TLibraryIdentity{}, [](unsigned char C) { return Made(C, 0); }));
    // Compared byte for byte: a refused save leaves the existing file and its good entry as they
    // were.
    EXPECT_EQ(ReadFile(Path), Before);
}

TEST_F(GlyphCacheFile, AFileCutShortAfterTheFindFailsOnlyTheReadsStillToCome)
{
    // A small face's coverage is read whole when it is found; a large one's glyph by glyph, so
    // only the large one can meet the cut.
    const auto Large = [](unsigned char C) {
        // Each glyph that is not empty grows to 40 * 40 = 1600 bytes. 227 of the 256 are not
        // empty, which makes 363200 bytes of coverage, while the small face has at most 8 by 7
        // pixels per glyph.
        TGlyph G = Made(C, 0);
        if (G.Width > 0)
        {
            G.Width = G.Height = 40;
            G.Coverage.assign(40 * 40, static_cast<std::uint8_t>(C));
        }
        return G;
    };
    const std::function<TGlyph(unsigned char)> Renders[] = {[](unsigned char C) { return Made(C, 0); }, Large};
    for (const bool IsLarge : {false, true})
    {
        SCOPED_TRACE(IsLarge ? "large face" : "small face");
        const auto& Render = Renders[IsLarge];
        const TGlyphCacheFace F = Face(11, FaceFile);
        ASSERT_TRUE(TGlyphCache::Save(Path, F, Library(), Render));
        TGlyphCache Cache;
        ASSERT_TRUE(Cache.Open(Path));
        const std::shared_ptr<const TCachedFace> Found = Cache.Find(F.Key, F.FamilyName);
        ASSERT_NE(Found, nullptr);
        // Truncating acts on the very file that was opened. Removing or renaming it would leave
        // the contents within reach of whoever has it open.
        ASSERT_EQ(truncate(Path.c_str(), 0), 0);
        TGlyph Glyph;
        // A value no render gives, since Made keeps the advance at seed 0 below 13; it shows
        // whether a failed read wrote to the glyph.
        Glyph.Advance = 77;
        if (IsLarge)
        {
            EXPECT_FALSE(Found->ReadGlyph('A', Glyph));
            EXPECT_EQ(Glyph.Advance, 77) << "a failed read leaves the glyph alone";
        }
        else
        {
            ASSERT_TRUE(Found->ReadGlyph('A', Glyph));
            EXPECT_EQ(Glyph.Coverage, Render('A').Coverage);
        }
        // Holds for both sizes after the cut, so the advance comes from what Find has already
        // read. Text can be measured even when a glyph's coverage is out of reach.
        EXPECT_EQ(Found->Advance('A'), Render('A').Advance);
        // A glyph without coverage needs no read.
        ASSERT_EQ(Render(9).Width, 0);
        // Byte 9 has width 9 % 9 = 0 in both renders, so the read succeeds for the large face too,
        // although its file is now empty.
        EXPECT_TRUE(Found->ReadGlyph(9, Glyph));
        EXPECT_EQ(Glyph.Advance, Render(9).Advance);
        // The next round starts without the emptied file.
        std::filesystem::remove(Path);
    }
}

}    // namespace
