// The font match cache: answers written and read back, every recorded dependency and
// environment variable invalidating them, the recorded fontconfig library too, malformed files
// ignored; and whole starts in fresh processes (tuvelka_font_probe), where it shows whether
// fontconfig was initialised at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/FontMatchCache.h"
#include "platform/graphics/probe/RunProbe.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace
{

namespace fs = std::filesystem;

// The two faces the window asks for at start, requested by a fresh process.
TProbeRun Probe(const TEnvironment& Changes)
{
    // No option list is passed, unlike in PreparedStartsGiveTheSameFaces, which has to append
    // WindowFaces itself because it adds options of its own.
    return RunProbe(Changes);
}

// Fresh starts against a cache folder of the test's own; Reference is fontconfig's own answer
// for the same environment, with no cache at all.
class FontMatchCacheStart : public ::testing::Test
{
public:
    // Besides running before each test, this is called again by hand in
    // ChangedConfigurationAsksFontconfigAgain to start a case afresh. Env is therefore assigned as
    // a whole: a LANG or FONTCONFIG_FILE set by the previous case must not survive into the next.
    void SetUp() override
    {
        Folder = std::make_unique<TTempFolder>();
        Dir = Folder->Path();
        // The probe is not told this path. It must equal what DefaultFontMatchCachePath derives
        // from the XDG_CACHE_HOME set below, so a change to the naming there has to be repeated
        // here.
        CachePath = Dir + "/cache/tuvelka/fontmatch-v2";
        Env = {{"XDG_CACHE_HOME", Dir + "/cache"}, {"HOME", Dir}};
    }
    // With XDG_CACHE_HOME unset and HOME empty, DefaultFontMatchCachePath gives an empty path, so
    // there is no cache to read or write. The changes go into a copy: Env keeps its cache folder
    // for the Probe calls that follow, and whatever a test added to Env, such as FONTCONFIG_FILE,
    // applies to the reference too.
    TProbeRun Reference()
    {
        TEnvironment Uncached = Env;
        Uncached["XDG_CACHE_HOME"] = std::nullopt;
        Uncached["HOME"] = "";
        return Probe(Uncached);
    }
    // A configuration of our own that reads the system's, and a folder it includes.
    void UseOwnConfiguration()
    {
        // The folder has to exist before the first probe records its dependencies, so that a file
        // added later shows up as a change to a folder already recorded.
        fs::create_directories(Dir + "/conf.d");
        WriteFile(Dir + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n  <include>/etc/fonts/fonts.conf</include>\n"
                                       "  <include ignore_missing=\"yes\">" + Dir + "/conf.d</include>\n</fontconfig>\n");
        // Set in Env rather than in this process, so both Probe(Env) and Reference() see it and
        // the other tests do not.
        Env["FONTCONFIG_FILE"] = Dir + "/fonts.conf";
    }

    std::unique_ptr<TTempFolder> Folder;    // a fresh one at every SetUp
    // The fixture's members are public because the case tables change them through a
    // FontMatchCacheStart&, which C++ would refuse for protected members from inside the derived
    // test class.
    std::string Dir;
    std::string CachePath;
    TEnvironment Env;
};

TEST_F(FontMatchCacheStart, WrittenCacheOpensTheSameFacesWithoutFontconfig)
{
    const TProbeRun Expected = Reference();
    ASSERT_EQ(Expected.ExitCode, 0);
    ASSERT_TRUE(Expected.Fontconfig);
    // Guards the comparisons below: if the probe listed no face, two empty listings would be equal
    // and the test would prove nothing.
    ASSERT_NE(Expected.Faces.find("|"), std::string::npos);

    const TProbeRun First = Probe(Env);
    EXPECT_EQ(First.ExitCode, 0);
    EXPECT_TRUE(First.Fontconfig) << "nothing was recorded yet";
    EXPECT_EQ(First.Faces, Expected.Faces);
    // Also confirms that CachePath is where the probe really writes; the tests that damage the
    // file rely on it.
    ASSERT_TRUE(fs::exists(CachePath));

    const TProbeRun Second = Probe(Env);
    EXPECT_EQ(Second.ExitCode, 0);
    EXPECT_FALSE(Second.Fontconfig) << ReadFile(CachePath);
    EXPECT_EQ(Second.Faces, Expected.Faces);
}

// Each case starts twice before its change, to record and then to show that the record holds, and
// twice after it, to miss and then to hold again. Without the second start, a cache that never
// held would pass as one that noticed the change.
TEST_F(FontMatchCacheStart, ChangedConfigurationAsksFontconfigAgain)
{
    struct TCase
    {
        const char* Name;
        std::function<void(FontMatchCacheStart&)> Change;
    };
    const TCase Cases[] = {
        {"configuration file edited", [](FontMatchCacheStart& T) { Touch(T.Dir + "/fonts.conf"); }},
        {"file added to an included folder",
         [](FontMatchCacheStart& T) { WriteFile(T.Dir + "/conf.d/50-test.conf", "<?xml version=\"1.0\"?>\n<fontconfig/>\n"); }},
        {"another language", [](FontMatchCacheStart& T) { T.Env["LANG"] = "fi_FI.UTF-8"; }},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // TearDown here is gtest's empty one; it is SetUp that replaces the folder. A fresh folder
        // keeps one case's change from being the reason for the next case's miss.
        TearDown();
        SetUp();
        UseOwnConfiguration();
        ASSERT_TRUE(Probe(Env).Fontconfig);
        ASSERT_FALSE(Probe(Env).Fontconfig) << "the cache did not hold before the change";

        Case.Change(*this);
        // Taken after the change, because a different configuration or language may rightly lead
        // to different faces.
        const TProbeRun Expected = Reference();
        const TProbeRun After = Probe(Env);
        EXPECT_EQ(After.ExitCode, 0);
        EXPECT_TRUE(After.Fontconfig);
        EXPECT_EQ(After.Faces, Expected.Faces);
        EXPECT_FALSE(Probe(Env).Fontconfig) << "the cache was not written again";
    }
}

// As the program starts: fontconfig initialised on a thread of its own while there is no cache
// file, and a start with one, holding or not, going as it did.
TEST_F(FontMatchCacheStart, PreparedStartsGiveTheSameFaces)
{
    UseOwnConfiguration();
    const TProbeRun Expected = Reference();
    ASSERT_EQ(Expected.ExitCode, 0);
    // Puts the caller's options first, then --prepare, then the faces: {"--fontconfig-soname",
    // "x"} becomes --fontconfig-soname x --prepare followed by WindowFaces.
    const auto Prepared = [](std::vector<std::string> Options) {
        Options.push_back("--prepare");
        Options.insert(Options.end(), WindowFaces.begin(), WindowFaces.end());
        return Options;
    };
    struct TCase
    {
        const char* Name;
        std::function<void()> Change;
        bool Fontconfig;
    };
    // These cases share one folder and depend on their order. The first run writes the cache, the
    // second uses it, the edit makes the third miss and write it again, and the fourth finds a
    // file with a valid first line but no end record. Neither change alters what the configuration
    // says, so one Expected serves them all.
    const TCase Cases[] = {
        {"first run", [] {}, true},
        {"cache holds", [] {}, false},
        {"configuration edited", [&] { Touch(Dir + "/fonts.conf"); }, true},
        {"cache cut short", [&] { WriteFile(CachePath, "tuvelka-fontmatch 2\n"); }, true},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Case.Change();
        const TProbeRun Run = RunProbe(Env, Prepared({}));
        EXPECT_EQ(Run.ExitCode, 0) << Run.Errors;
        EXPECT_EQ(Run.Fontconfig, Case.Fontconfig);
        EXPECT_EQ(Run.Faces, Expected.Faces);
        if (!Case.Fontconfig)
        {
            // Fontconfig being false says that it was not initialised; this also rules out that
            // the preparing thread loaded the library for nothing.
            EXPECT_EQ(Run.Mapped, "-") << "a start that needs no fontconfig loaded it";
        }
    }

    // A fontconfig that cannot be loaded is reported by the request that needs it.
    const TProbeRun Missing = RunProbe({{"XDG_CACHE_HOME", std::nullopt}, {"HOME", ""}},
                                       Prepared({"--fontconfig-soname", "libtuvelka-missing.so.1"}));
    // This run has no cache path, so its request cannot be answered from a file and has to reach
    // the missing library.
    EXPECT_EQ(Missing.ExitCode, 1);
    EXPECT_TRUE(Missing.Errors.starts_with("cannot load libtuvelka-missing.so.1 (")) << Missing.Errors;
}

// The probes run under plain.conf from start to end; renaming.conf is given to fc-cache alone.
// Recorded file times of the configuration and fonts therefore stay the same, and the rebuilt
// fontconfig cache is the one thing that can give the change away.
TEST_F(FontMatchCacheStart, FontconfigCacheRebuiltWithOtherContentsIsNoticed)
{
    // fontconfig with a cache folder of the test's own, which fc-cache then rebuilds under a scan
    // rule that renames the family the window's names land on: the configuration and the fonts
    // are as they were, only fontconfig's cache answers differently.
    WriteFile(Dir + "/plain.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>/usr/share/fonts</dir>\n  <cachedir>" + Dir +
                                       "/fontconfig-cache</cachedir>\n  <include>/etc/fonts/conf.d</include>\n</fontconfig>\n");
    // Including plain.conf gives this configuration the same font folder and cachedir. A scan rule
    // is applied while font files are read, so the new family name is stored in the very cache
    // that plain.conf uses afterwards.
    WriteFile(Dir + "/renaming.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n  <include>" + Dir + "/plain.conf</include>\n"
                                      "  <match target=\"scan\">\n    <test name=\"family\"><string>Liberation Sans</string></test>\n"
                                      "    <edit name=\"family\" mode=\"assign\" binding=\"same\"><string>Renamed Sans</string></edit>\n"
                                      "  </match>\n</fontconfig>\n");
    // The variable is set for this one command. The -f is needed because the font files have not
    // changed, and fc-cache would otherwise leave a cache that looks current as it is.
    const auto RebuildFontconfigCache = [&](const std::string& Configuration) {
        return std::system(("FONTCONFIG_FILE='" + Dir + "/" + Configuration + "' fc-cache -f >/dev/null 2>&1").c_str());
    };
    Env["FONTCONFIG_FILE"] = Dir + "/plain.conf";
    ASSERT_EQ(RebuildFontconfigCache("plain.conf"), 0);
    const TProbeRun Before = Reference();
    // The test needs Liberation Sans installed and chosen for the window's names, or the renaming
    // would change no answer. The "|" ends the name, so a longer family such as Liberation Sans
    // Narrow does not count.
    ASSERT_NE(Before.Faces.find("Liberation Sans|"), std::string::npos) << Before.Faces;
    ASSERT_TRUE(Probe(Env).Fontconfig);
    ASSERT_FALSE(Probe(Env).Fontconfig) << "the cache did not hold before the rebuild";

    ASSERT_EQ(RebuildFontconfigCache("renaming.conf"), 0);
    const TProbeRun Rebuilt = Reference();
    // Shows that fontconfig's own answer has changed before the probe is asked whether it noticed.
    ASSERT_EQ(Rebuilt.Faces.find("Liberation Sans|"), std::string::npos) << "the rebuilt cache still names the family";
    const TProbeRun After = Probe(Env);
    EXPECT_EQ(After.ExitCode, 0) << After.Errors;
    EXPECT_TRUE(After.Fontconfig) << "the answers of the old cache were used";
    EXPECT_EQ(After.Faces, Rebuilt.Faces);
    const TProbeRun Next = Probe(Env);
    EXPECT_FALSE(Next.Fontconfig) << "the answers were not recorded again";
    EXPECT_EQ(Next.Faces, Rebuilt.Faces);
}

TEST_F(FontMatchCacheStart, UnreadableCacheFallsBackAndIsRewritten)
{
    const TProbeRun Expected = Reference();
    const std::string Huge(3 << 20, 'x');
    // The literal is split after \x7f because E is a hex digit and would be taken into the escape.
    // The array keeps its embedded zero bytes, and the sizeof Garbage - 1 below passes them on
    // while dropping the terminator; a plain const char* would stop at the first zero.
    static const char Garbage[] = "\x7f" "ELF\x02\x01\x01\0\0\0 binary\xff\xfe\n";
    const std::pair<const char*, std::string> Cases[] = {
        {"empty", ""},
        {"garbage", std::string(Garbage, sizeof Garbage - 1)},
        {"one huge line", Huge},
        {"another format version", "tuvelka-fontmatch 1\nend\n"},
    };
    for (const auto& [Name, Content] : Cases)
    {
        SCOPED_TRACE(Name);
        // No probe has written a cache when the first case runs, so its folder does not exist yet.
        // Later cases overwrite the file that the previous one had rewritten.
        fs::create_directories(fs::path(CachePath).parent_path());
        WriteFile(CachePath, Content);
        const TProbeRun Run = Probe(Env);
        EXPECT_EQ(Run.ExitCode, 0);
        EXPECT_TRUE(Run.Fontconfig);
        EXPECT_EQ(Run.Faces, Expected.Faces);
        EXPECT_TRUE(ReadFile(CachePath).starts_with("tuvelka-fontmatch 2\n"));
        EXPECT_FALSE(Probe(Env).Fontconfig);
    }
}

TEST_F(FontMatchCacheStart, WithoutUsableCacheFolderFontsStillWork)
{
    // A path below a regular file cannot be created by any user, root included, which removing
    // write permission would not ensure.
    WriteFile(Dir + "/plain-file", "not a folder");
    const std::pair<const char*, TEnvironment> Cases[] = {
        {"cache folder below a file", {{"XDG_CACHE_HOME", Dir + "/plain-file/cache"}, {"HOME", Dir + "/plain-file"}}},
        {"no home and no cache folder", {{"XDG_CACHE_HOME", std::nullopt}, {"HOME", std::nullopt}}},
        {"relative paths", {{"XDG_CACHE_HOME", "cache"}, {"HOME", "home"}}},
    };
    const TProbeRun Expected = Reference();
    for (const auto& [Name, Changes] : Cases)
    {
        SCOPED_TRACE(Name);
        // The second start is the real check: fontconfig is needed again, so the first left
        // nothing behind that a later start would use.
        for (int Start = 0; Start < 2; ++Start)
        {
            const TProbeRun Run = Probe(Changes);
            EXPECT_EQ(Run.ExitCode, 0);
            EXPECT_TRUE(Run.Fontconfig);
            EXPECT_EQ(Run.Faces, Expected.Faces);
        }
    }
}

// The cache on its own, in this process.
class FontMatchCacheFile : public ::testing::Test
{
public:
    // The font, configuration and library files hold placeholder bytes, because these tests depend
    // on the state of the files and not on what is in them. The cache subfolder in Path is left
    // uncreated, so Save has to make it.
    void SetUp() override
    {
        Folder = std::make_unique<TTempFolder>();
        Dir = Folder->Path();
        Path = Dir + "/cache/fontmatch-v2";
        Dependency = Dir + "/fonts.conf";
        FaceFile = Dir + "/Face.ttf";
        LibraryFile = Dir + "/libfontconfig.so.1.12.0";
        WriteFile(Dependency, "<fontconfig/>\n");
        WriteFile(FaceFile, "face bytes");
        WriteFile(LibraryFile, "library bytes");
        Regular.FilePath = FaceFile;
        Regular.FamilyName = "Liberation Sans";
        Regular.MatchedName = "Arial";
        // Odd fills the fields that Regular leaves at their defaults, so a field lost on the way
        // to the file or back shows up in the comparison. MalformedFilesAreIgnored looks for " 3
        // Fam" in the saved text, so the index and the start of the family name must stay together
        // with it.
        Odd.FilePath = FaceFile;
        Odd.Index = 3;
        // The percent sign is the file's escape character, and a space would separate fields; both
        // must be escaped to come back unchanged, as must the tab and the UTF-8 bytes around them.
        Odd.FamilyName = "Fam 100% \xc3\x84\xc3\xa4k\tn\xc3\xb6";
        // Must come back empty even though the reader refuses a line with an empty field.
        Odd.MatchedName = "";
        Odd.Embolden = true;
        Odd.Matrix = {0x10000, 0x3333, 0, 0x10000};
    }
    // The library as the loader would report it at the time of the save.
    TLibraryIdentity Library() const { return {LibraryFile, StateOf(LibraryFile)}; }
    bool SaveBoth()
    {
        TFontMatchCache Cache;
        Cache.Add("Arial", 0, Regular);
        Cache.Add("MS Sans Serif", fsBold | fsItalic, Odd);
        // missing.conf does not exist at this point. It is recorded as absent, which lets a later
        // load notice that it has appeared.
        return Cache.Save(Path, Library(), {Dependency, Dir + "/missing.conf"}, ReadLater);
    }
    // As though fontconfig read its files after every change the test made.
    static constexpr std::int64_t ReadLater = std::numeric_limits<std::int64_t>::max();

    std::unique_ptr<TTempFolder> Folder;    // a fresh one at every SetUp
    std::string Dir, Path, Dependency, FaceFile, LibraryFile;
    TFontMatch Regular, Odd;
};

TEST_F(FontMatchCacheFile, SavedAnswersComeBackExactly)
{
    ASSERT_TRUE(SaveBoth());
    TFontMatchCache Cache;
    ASSERT_TRUE(Cache.Load(Path));
    ASSERT_NE(Cache.Find("Arial", 0), nullptr);
    EXPECT_EQ(*Cache.Find("Arial", 0), Regular);
    ASSERT_NE(Cache.Find("MS Sans Serif", fsBold | fsItalic), nullptr);
    EXPECT_EQ(*Cache.Find("MS Sans Serif", fsBold | fsItalic), Odd);
    EXPECT_TRUE(Cache.Find("MS Sans Serif", 0) == nullptr) << "another style is another answer";
    // The files are named in the reverse of the order SaveBoth gave them, so the comparison must
    // not depend on order. The next check shows that a part of the recorded list is not enough.
    EXPECT_TRUE(Cache.RecordedAgainst({Dir + "/missing.conf", Dependency}));
    EXPECT_FALSE(Cache.RecordedAgainst({Dependency}));
    // Changed after the load: its answers no longer go with what fontconfig reads now.
    Touch(Dependency);
    EXPECT_FALSE(Cache.RecordedAgainst({Dir + "/missing.conf", Dependency}));
}

// Save compares the change times of the files with the time fontconfig read them, and an equal
// time is accepted. With the configuration changed at 500 and the face at 700, reading times of
// 499 and 699 are refused and 700 is accepted.
TEST_F(FontMatchCacheFile, AnswersAreNotWrittenAgainstFilesChangedSinceFontconfigRead)
{
    TFontMatchCache Cache;
    Cache.Add("Arial", 0, Regular);
    const std::int64_t ConfigChanged = StateOf(Dependency).ChangedNs;
    const std::int64_t FaceChanged = StateOf(FaceFile).ChangedNs;
    EXPECT_FALSE(Cache.Save(Path, Library(), {Dependency}, ConfigChanged - 1)) << "changed while fontconfig read";
    EXPECT_FALSE(Cache.Save(Path, Library(), {}, FaceChanged - 1)) << "the answer's own face file counts too";
    EXPECT_FALSE(fs::exists(Path));

    // The test's folder holds the configuration and the cache: creating the cache's folder in it
    // is our own change, not one that fontconfig missed.
    const std::int64_t ReadAfterBoth = std::max(ConfigChanged, FaceChanged);
    ASSERT_TRUE(Cache.Save(Path, Library(), {Dependency, Dir}, ReadAfterBoth));
    // The first save created the cache folder inside Dir and so moved Dir's change time; this one
    // starts from a Dir already changed that way and must succeed as well.
    ASSERT_TRUE(Cache.Save(Path, Library(), {Dependency, Dir}, ReadAfterBoth));
    TFontMatchCache Loaded;
    // The record has to hold against Dir as it now stands, with the cache folder in it.
    EXPECT_TRUE(Loaded.Load(Path));
}

TEST_F(FontMatchCacheFile, AnyRecordedChangeInvalidates)
{
    struct TCase
    {
        const char* Name;
        std::function<void(FontMatchCacheFile&)> Change;
    };
    const TCase Cases[] = {
        {"configuration edited in place", [](FontMatchCacheFile& T) { Touch(T.Dependency); }},
        {"configuration grew", [](FontMatchCacheFile& T) { WriteFile(T.Dependency, "<fontconfig></fontconfig>\n"); }},
        {"configuration removed", [](FontMatchCacheFile& T) { fs::remove(T.Dependency); }},
        {"a missing configuration appeared", [](FontMatchCacheFile& T) { WriteFile(T.Dir + "/missing.conf", ""); }},
        {"face file replaced", [](FontMatchCacheFile& T) {
             // The same bytes under a new file moved into place: size and content match the old
             // file, so neither is enough to tell that the face was replaced. The library case
             // below does the same.
             WriteFile(T.Dir + "/new.ttf", "face bytes");
             fs::rename(T.Dir + "/new.ttf", T.FaceFile);
         }},
        {"language changed", [](FontMatchCacheFile&) { setenv("LC_ALL", "fi_FI.UTF-8", 1); }},
        {"fontconfig upgraded", [](FontMatchCacheFile& T) {
             WriteFile(T.Dir + "/new.so", "library bytes");
             fs::rename(T.Dir + "/new.so", T.LibraryFile);
         }},
        {"fontconfig removed", [](FontMatchCacheFile& T) { fs::remove(T.LibraryFile); }},
    };
    // The value is copied at once because setenv may invalidate the pointer from getenv. Unset is
    // kept apart from empty, so that the variable can be removed again.
    const char* SavedLcAll = std::getenv("LC_ALL");
    const std::optional<std::string> LcAll = SavedLcAll ? std::optional<std::string>(SavedLcAll) : std::nullopt;
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        TearDown();
        SetUp();
        ASSERT_TRUE(SaveBoth());
        Case.Change(*this);
        TFontMatchCache Cache;
        EXPECT_FALSE(Cache.Load(Path));
        // A refused load must leave the object empty, not holding the answers read before the
        // mismatch was found.
        EXPECT_FALSE(Cache.Loaded());
        EXPECT_TRUE(Cache.Find("Arial", 0) == nullptr);
        // The environment belongs to the whole process, so it is restored before the next SaveBoth
        // records it. The checks after Change are EXPECTs, which do not return early and skip
        // this.
        if (LcAll)
            setenv("LC_ALL", LcAll->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
}

TEST_F(FontMatchCacheFile, MalformedFilesAreIgnored)
{
    ASSERT_TRUE(SaveBoth());
    const std::string Good = ReadFile(Path);
    // Breaks one rule in an otherwise good file by replacing the first occurrence of From. If the
    // file format changes and From is no longer there, the EXPECT names the outdated text.
    const auto Replaced = [&](const std::string& From, const std::string& To) {
        std::string Text = Good;
        const std::size_t At = Text.find(From);
        EXPECT_NE(At, std::string::npos) << From;
        return At == std::string::npos ? Text : Text.replace(At, From.size(), To);
    };
    // The size cases are built from the cache's own limits and follow them if they change. The
    // garbage case gives its length, 10, because the text begins with a zero byte. In the escape
    // cases, %2G has a second digit that is not hexadecimal and %2 has none at all.
    const std::pair<const char*, std::string> Cases[] = {
        {"empty", ""},
        {"cut in the middle of a line", Good.substr(0, Good.size() / 2)},
        {"cut at a line before the end", Good.substr(0, Good.rfind("end\n"))},
        {"no newline at the end", Good.substr(0, Good.size() - 1)},
        {"garbage", std::string("\0\1\2\3\xff\n\n\n\n\n", 10)},
        {"one line over the limit", std::string(TFontMatchCache::MaxLineBytes + 10, 'a') + "\n" + Good},
        {"file over the limit", Good + std::string(TFontMatchCache::MaxFileBytes, '\n')},
        {"another format version", Replaced("tuvelka-fontmatch 2", "tuvelka-fontmatch 1")},
        {"the library recorded as missing", Replaced(LibraryFile + " f ", LibraryFile + " - ")},
        {"the library at a relative path", Replaced("fontconfig /", "fontconfig ")},
        {"bad escape", Replaced("Liberation%20Sans", "Liberation%2GSans")},
        {"escape cut short", Replaced("Liberation%20Sans", "Liberation%2")},
        {"negative face index", Replaced(" 3 Fam", " -3 Fam")},
        {"number with trailing text", Replaced(" 3 Fam", " 3x Fam")},
        {"style out of range", Replaced("match 3 ", "match 300 ")},
        {"a field too many", Replaced("\nend\n", " 7\nend\n")},
        {"an empty field", Replaced("match 0 Arial", "match 0  Arial")},
        {"unknown record", Replaced("\nend\n", "\nfrobnicate 1\nend\n")},
        {"face file never checked", Replaced("file " + FaceFile, "file " + Dir + "/other.ttf")},
        {"environment out of order", Replaced("env FONTCONFIG_FILE", "env FONTCONFIG_PATH")},
    };
    for (const auto& [Name, Content] : Cases)
    {
        SCOPED_TRACE(Name);
        WriteFile(Path, Content);
        TFontMatchCache Cache;
        EXPECT_FALSE(Cache.Load(Path));
        EXPECT_TRUE(Cache.Find("Arial", 0) == nullptr);
        EXPECT_TRUE(Cache.Find("MS Sans Serif", fsBold | fsItalic) == nullptr);
    }
    // A folder where the file should be is no file either.
    fs::remove(Path);
    // Opening a folder for reading can succeed on Linux and fail at the first read, so this takes
    // a different path from a missing file.
    fs::create_directory(Path);
    TFontMatchCache Cache;
    EXPECT_FALSE(Cache.Load(Path));
}

TEST_F(FontMatchCacheFile, SaveFailsCleanlyWhereNoFolderCanBeMade)
{
    TFontMatchCache Cache;
    Cache.Add("Arial", 0, Regular);
    // The paths refused here are one below a regular file, the empty one that
    // DefaultFontMatchCachePath returns when it finds no usable folder, and a relative one, which
    // would depend on the working directory.
    EXPECT_FALSE(Cache.Save(FaceFile + "/cache/fontmatch-v2", Library(), {Dependency}, ReadLater));
    EXPECT_FALSE(Cache.Save("", Library(), {Dependency}, ReadLater));
    EXPECT_FALSE(Cache.Save("relative", Library(), {Dependency}, ReadLater));
    EXPECT_EQ(ReadFile(FaceFile), "face bytes");
    // Answers from a fontconfig that cannot be identified are not recorded.
    EXPECT_FALSE(Cache.Save(Path, TLibraryIdentity{}, {Dependency}, ReadLater));
    // Dir exists and has a valid state, but a folder cannot be the library that gave the answers.
    EXPECT_FALSE(Cache.Save(Path, {Dir, StateOf(Dir)}, {Dependency}, ReadLater));
    EXPECT_FALSE(fs::exists(Path));
    // Nothing half-written is left beside a file that could be written.
    ASSERT_TRUE(Cache.Save(Path, Library(), {Dependency}, ReadLater));
    // Counts everything in the cache folder, so a temporary file left beside the finished one
    // would make it 2.
    int Files = 0;
    for ([[maybe_unused]] const auto& Entry : fs::directory_iterator(fs::path(Path).parent_path()))
        ++Files;
    EXPECT_EQ(Files, 1);
}

TEST(FontMatchCachePath, FollowsTheCacheFolderConventions)
{
    const char* SavedCache = std::getenv("XDG_CACHE_HOME");
    const char* SavedHome = std::getenv("HOME");
    const std::string Cache = SavedCache ? SavedCache : "";
    const std::optional<std::string> Home = SavedHome ? std::optional<std::string>(SavedHome) : std::nullopt;
    // An absolute XDG_CACHE_HOME wins; otherwise .cache under an absolute HOME is used; otherwise
    // the path is empty, meaning no cache. A relative value counts as unset: "relative" with "/h"
    // gives /h/.cache/tuvelka/fontmatch-v2. A nullptr stands for a variable that is not set.
    const struct
    {
        const char* CacheHome;
        const char* HomeValue;
        const char* Expected;
    } Cases[] = {
        {"/c", "/h", "/c/tuvelka/fontmatch-v2"},
        {"", "/h", "/h/.cache/tuvelka/fontmatch-v2"},
        {"relative", "/h", "/h/.cache/tuvelka/fontmatch-v2"},
        {nullptr, "/h", "/h/.cache/tuvelka/fontmatch-v2"},
        {nullptr, "", ""},
        {"relative", "relative", ""},
        {nullptr, nullptr, ""},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.CacheHome ? Case.CacheHome : "(unset)") + " / " + (Case.HomeValue ? Case.HomeValue : "(unset)"));
        Case.CacheHome ? setenv("XDG_CACHE_HOME", Case.CacheHome, 1) : unsetenv("XDG_CACHE_HOME");
        Case.HomeValue ? setenv("HOME", Case.HomeValue, 1) : unsetenv("HOME");
        EXPECT_EQ(DefaultFontMatchCachePath(), Case.Expected);
    }
    // Put back for the tests that run later in this process.
    setenv("XDG_CACHE_HOME", Cache.c_str(), 1);
    Home ? setenv("HOME", Home->c_str(), 1) : unsetenv("HOME");
}

}    // namespace
