// The font caches' folder under faults, with the real program on a private Xvfb under openbox:
// whatever is wrong with the folder or the files in it, the window shows the picture a normal
// start shows, the program exits with 0 and prints nothing when closed, no writer's temporary
// file stays behind, and nothing the program did not write is changed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CacheRun.h"

namespace
{

namespace fs = std::filesystem;

// A home of the test's own, its cache folder and the two caches' paths in it.
struct THome
{
    TTempFolder Folder;
    std::string Path = Folder.Path();
    std::string CacheHome = Path + "/cache";
    std::string Ours = CacheHome + "/tuvelka";
    std::string Matches = Ours + "/fontmatch-v2";
    std::string Glyphs = Ours + "/glyphs-v1";
};

class CacheFolderFaults : public testing::Test
{
protected:
    // A start as the user would see it: the normal picture, exit 0, nothing on stderr.
    void ExpectNormalStart(const TCacheRig::TRun& Run)
    {
        EXPECT_TRUE(Run.Shown) << "the window did not show the normal picture";
        EXPECT_EQ(Run.Exit, std::optional<int>(0));
        EXPECT_EQ(Run.Errors, "");
    }
    // Both caches as a cold start on Home writes them, which the next start finds whole.
    void WriteCaches(const THome& Home)
    {
        const TCacheRig::TRun Cold = Rig.Run(Home.Path);
        ExpectNormalStart(Cold);
        ASSERT_TRUE(WholeMatchCache(ReadFile(Home.Matches)));
        ASSERT_TRUE(WholeGlyphCache(ReadFile(Home.Glyphs)));
    }
    // Started again on what the caches now hold: a start that needs neither font library.
    void ExpectWarmStart(const THome& Home)
    {
        const TCacheRig::TRun Warm = Rig.Run(Home.Path);
        ExpectNormalStart(Warm);
        EXPECT_FALSE(Warm.MappedFontconfig) << "the match cache did not hold";
        EXPECT_FALSE(Warm.MappedFreeType) << "the glyph cache did not hold";
    }

    TCacheRig Rig;
};

// What the cache folder holds before a start with its rights taken away.
enum TContents { ctEmpty, ctWhole, ctOtherVersion };

void Fill(const THome& Home, TContents Contents, const std::function<void(const THome&)>& WriteCaches)
{
    fs::create_directories(Home.Ours);
    if (Contents == ctWhole)
        WriteCaches(Home);
    if (Contents == ctOtherVersion)
    {
        WriteFile(Home.Matches, "tuvelka-fontmatch 1\nend\n");
        WriteFile(Home.Glyphs, std::string("tuvelka-glyphs 0") + std::string(16, '\0'));
    }
}

TEST_F(CacheFolderFaults, UnwritableFolderChangesNothing)
{
    struct TCase
    {
        const char* Name;
        TContents Contents;
        bool WholeHome;    // the user's whole cache folder unwritable, ours not there yet
    };
    const TCase Cases[] = {
        {"our folder unwritable, empty", ctEmpty, false},
        {"our folder unwritable, whole caches in it", ctWhole, false},
        {"our folder unwritable, caches of another version in it", ctOtherVersion, false},
        {"the user's cache folder unwritable, ours not made yet", ctEmpty, true},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const THome Home;
        if (Case.WholeHome)
            fs::create_directories(Home.CacheHome);
        else
            Fill(Home, Case.Contents, [&](const THome& H) { WriteCaches(H); });
        const std::string Locked = Case.WholeHome ? Home.CacheHome : Home.Ours;
        ASSERT_EQ(chmod(Locked.c_str(), 0500), 0);
        const auto Before = Snapshot(Locked);

        const TCacheRig::TRun Run = Rig.Run(Home.Path, WithoutPermissionOverride());
        ExpectNormalStart(Run);
        if (Case.Contents == ctWhole)
        {
            EXPECT_FALSE(Run.MappedFontconfig) << "whole caches in a read-only folder are still read";
            EXPECT_FALSE(Run.MappedFreeType);
        }
        EXPECT_EQ(Snapshot(Locked), Before);
    }
}

TEST_F(CacheFolderFaults, ReadOnlyFileSystemChangesNothing)
{
    for (const TContents Contents : {ctEmpty, ctWhole, ctOtherVersion})
    {
        SCOPED_TRACE(Contents == ctEmpty ? "empty" : Contents == ctWhole ? "whole caches" : "caches of another version");
        const THome Home;
        Fill(Home, Contents, [&](const THome& H) { WriteCaches(H); });
        std::string Reason;
        // The user's cache folder, bound onto itself read-only in the program's own namespace.
        const auto Wrapper = InMountNamespace("mount --bind '" + Home.CacheHome + "' '" + Home.CacheHome + "' && mount -o remount,bind,ro '" +
                                                  Home.CacheHome + "' && exec \"$1\"",
                                              Reason);
        if (!Wrapper)
            GTEST_SKIP() << Reason;
        const auto Before = Snapshot(Home.CacheHome);

        const TCacheRig::TRun Run = Rig.Run(Home.Path, *Wrapper);
        ExpectNormalStart(Run);
        if (Contents == ctWhole)
        {
            EXPECT_FALSE(Run.MappedFontconfig);
            EXPECT_FALSE(Run.MappedFreeType);
        }
        EXPECT_EQ(Snapshot(Home.CacheHome), Before);
    }
}

// A file-size limit below the glyph cache's size: the display face's entry cannot be written,
// the window font's can. The limit's signal must not end the program.
TEST_F(CacheFolderFaults, FileSizeLimitLeavesWholeCachesThatFit)
{
    const THome Home;
    const TCacheRig::TRun Limited = Rig.Run(Home.Path, {"prlimit", "--fsize=65536"});
    ExpectNormalStart(Limited);
    EXPECT_EQ(Temporaries(Home.Ours), std::vector<std::string>{});
    const std::string Glyphs = ReadFile(Home.Glyphs);
    EXPECT_TRUE(WholeMatchCache(ReadFile(Home.Matches)));
    EXPECT_TRUE(WholeGlyphCache(Glyphs));
    EXPECT_LE(Glyphs.size(), 65536u);

    // Without the limit the rest is written, and then everything holds.
    ExpectNormalStart(Rig.Run(Home.Path));
    EXPECT_GT(ReadFile(Home.Glyphs).size(), 65536u);
    EXPECT_TRUE(WholeGlyphCache(ReadFile(Home.Glyphs)));
    ExpectWarmStart(Home);
    EXPECT_EQ(Temporaries(Home.Ours), std::vector<std::string>{});
}

// The cache folder on a file system of 64 KiB, which the glyph cache does not fit. What the
// program leaves there is copied out when it has ended, as the file system goes with it.
TEST_F(CacheFolderFaults, FullDiskLeavesWholeCachesOrNone)
{
    const THome Home;
    const std::string After = Home.Path + "/after";
    fs::create_directories(Home.CacheHome);
    fs::create_directories(After);
    std::string Reason;
    const auto Wrapper = InMountNamespace("mount -t tmpfs -o size=64k,mode=0700 tmpfs '" + Home.CacheHome + "' && { \"$1\"; code=$?; cp -a '" +
                                              Home.CacheHome + "/.' '" + After + "/' && df -k '" + Home.CacheHome + "' | tail -n 1; exit $code; }",
                                          Reason);
    if (!Wrapper)
        GTEST_SKIP() << Reason;
    const TCacheRig::TRun Run = Rig.Run(Home.Path, *Wrapper);
    ExpectNormalStart(Run);
    ASSERT_TRUE(fs::is_directory(After + "/tuvelka")) << Run.Output;
    EXPECT_EQ(Temporaries(After + "/tuvelka"), std::vector<std::string>{});
    for (const auto& [Name, State] : Snapshot(After + "/tuvelka"))
    {
        SCOPED_TRACE(Name);
        EXPECT_TRUE(Name == "fontmatch-v2" ? WholeMatchCache(State.Content) : Name == "glyphs-v1" && WholeGlyphCache(State.Content));
    }
    // The display face alone is 200 KiB: had the disk not been full, the file would hold it.
    EXPECT_LT(ReadFile(After + "/tuvelka/glyphs-v1").size(), 65536u);
}

// Things other than caches where the caches belong. Each is read as no cache; what the program
// writes replaces a link or a file of its own name, never what a link points to, and never a
// folder.
TEST_F(CacheFolderFaults, OddFilesWhereTheCachesBelong)
{
    struct TCase
    {
        const char* Name;
        std::function<void(const THome&)> Plant;
        bool Rewritten;    // both caches are written whole in their place
    };
    const std::string Zero = "/dev/zero";
    const TCase Cases[] = {
        {"both caches are folders, with a file in each",
         [](const THome& H) {
             for (const std::string& P : {H.Matches, H.Glyphs})
             {
                 fs::create_directories(P);
                 WriteFile(P + "/keep", "not ours");
             }
         },
         false},
        {"both caches link to /dev/zero",
         [&](const THome& H) {
             for (const std::string& P : {H.Matches, H.Glyphs})
                 fs::create_symlink(Zero, P);
         },
         true},
        {"both caches link to another user's file",
         [](const THome& H) {
             fs::create_directories(H.Path + "/other");
             WriteFile(H.Path + "/other/secret", "another user's bytes\n");
             if (Root())
             {
                 EXPECT_EQ(chown((H.Path + "/other/secret").c_str(), 65534, 65534), 0);
             }
             chmod((H.Path + "/other/secret").c_str(), 0600);
             for (const std::string& P : {H.Matches, H.Glyphs})
                 fs::create_symlink(H.Path + "/other/secret", P);
         },
         true},
        {"a cache of another version under each name, and files of other versions beside them",
         [](const THome& H) {
             WriteFile(H.Matches, "tuvelka-fontmatch 1\nfontconfig /usr/lib/libfontconfig.so.1\nend\n");
             WriteFile(H.Glyphs, std::string("tuvelka-glyphs 2") + std::string(16, '\0'));
             WriteFile(H.Ours + "/fontmatch-v1", "tuvelka-fontmatch 1\nend\n");
             WriteFile(H.Ours + "/glyphs-v2", "tuvelka-glyphs 2\n");
         },
         true},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const THome Home;
        fs::create_directories(Home.Ours);
        Case.Plant(Home);
        auto Untouched = Snapshot(Home.Path);
        if (Case.Rewritten)
            for (const char* Name : {"cache/tuvelka/fontmatch-v2", "cache/tuvelka/glyphs-v1"})
                Untouched.erase(Name);

        ExpectNormalStart(Rig.Run(Home.Path));
        auto After = Snapshot(Home.Path);
        for (auto It = After.begin(); It != After.end();)
            It = It->first.starts_with("cache/fontconfig") ? After.erase(It) : std::next(It);    // fontconfig's own
        if (Case.Rewritten)
        {
            EXPECT_TRUE(WholeMatchCache(After["cache/tuvelka/fontmatch-v2"].Content));
            EXPECT_TRUE(WholeGlyphCache(After["cache/tuvelka/glyphs-v1"].Content));
            After.erase("cache/tuvelka/fontmatch-v2");
            After.erase("cache/tuvelka/glyphs-v1");
        }
        EXPECT_EQ(After, Untouched) << "something the program did not write changed";
        EXPECT_EQ(Temporaries(Home.Ours), std::vector<std::string>{});
        struct stat Info{};
        EXPECT_TRUE(stat(Zero.c_str(), &Info) == 0 && S_ISCHR(Info.st_mode));
        if (Case.Rewritten)
            ExpectWarmStart(Home);
    }
}

// Real caches cut short by a crash or a full disk of earlier: the start falls back, and writes
// back the caches a cold start writes. (Every length is tried in process, in
// CacheReaderRobustnessTest; here a few, with the program.)
TEST_F(CacheFolderFaults, TruncatedCachesAreWrittenAgainWhole)
{
    const THome Home;
    WriteCaches(Home);
    const std::string Matches = ReadFile(Home.Matches);
    const std::string Glyphs = ReadFile(Home.Glyphs);
    for (const bool CutMatches : {true, false})
        for (const double Fraction : {0.0, 0.5, 1.0})
        {
            const std::string& Whole = CutMatches ? Matches : Glyphs;
            const std::size_t Length = Fraction == 1.0 ? Whole.size() - 1 : static_cast<std::size_t>(Whole.size() * Fraction);
            SCOPED_TRACE(std::string(CutMatches ? "match cache" : "glyph cache") + " cut to " + std::to_string(Length));
            WriteFile(CutMatches ? Home.Matches : Home.Glyphs, Whole.substr(0, Length));
            ExpectNormalStart(Rig.Run(Home.Path));
            const std::string NowMatches = ReadFile(Home.Matches);
            const std::string NowGlyphs = ReadFile(Home.Glyphs);
            EXPECT_TRUE(WholeMatchCache(NowMatches));
            EXPECT_TRUE(WholeGlyphCache(NowGlyphs));
            // As written before the cut, but for the states of system files other programs change.
            EXPECT_EQ(WithoutFileStates(NowMatches), WithoutFileStates(Matches));
            EXPECT_EQ(GlyphEntries(NowGlyphs), GlyphEntries(Glyphs));
            EXPECT_EQ(Temporaries(Home.Ours), std::vector<std::string>{});
        }
    ExpectWarmStart(Home);
}

// The faces the caches recorded, changed or gone since: here a copy of a serif face in a font
// folder of the test's own, which a rule of its own configuration puts first for the window's
// names. Gone or replaced by another face, the rule finds nothing and the window shows its
// normal faces again.
TEST_F(CacheFolderFaults, FontFilesChangedOrVanishedSinceTheCachesWereWritten)
{
    const std::string System = "/usr/share/fonts/truetype/liberation2/";
    struct TCase
    {
        const char* Name;
        const char* Figure;    // the starts it took, in --gtest_output=xml
        std::function<void(const std::string& Face)> Change;
    };
    const TCase Cases[] = {
        {"the face file removed", "StartsUntilWarmAfterRemoval", [](const std::string& Face) { fs::remove(Face); }},
        {"the face file replaced by another face", "StartsUntilWarmAfterReplacement",
         [&](const std::string& Face) {
             fs::copy_file(System + "LiberationSans-Regular.ttf", Face + ".new");
             fs::rename(Face + ".new", Face);
         }},
    };
    const std::vector<std::uint32_t> Normal = Rig.Reference();
    std::vector<std::uint32_t> Serif;
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Rig.SetReference(Normal);
        const THome Home;
        const std::string Fonts = Home.Path + "/fonts";
        const std::string Face = Fonts + "/Serif.ttf";
        fs::create_directories(Fonts);
        fs::copy_file(System + "LiberationSerif-Regular.ttf", Face);
        WriteFile(Home.Path + "/fonts.conf",
                  // fontconfig's own cache of the new folder goes into the test's folder: the
                  // first writable cache folder is where it writes, and /var/cache/fontconfig is
                  // writable to root.
                  "<?xml version=\"1.0\"?>\n<fontconfig>\n  <cachedir>" + Home.Path + "/fc-cache</cachedir>\n"
                  "  <include>/etc/fonts/fonts.conf</include>\n  <dir>" + Fonts +
                      "</dir>\n  <selectfont><rejectfont><glob>" + System +
                      "LiberationSerif*</glob></rejectfont></selectfont>\n"
                      "  <match target=\"pattern\"><test name=\"family\"><string>MS Sans Serif</string></test>"
                      "<edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>Liberation Serif</string></edit></match>\n"
                      "  <match target=\"pattern\"><test name=\"family\"><string>Arial</string></test>"
                      "<edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>Liberation Serif</string></edit></match>\n"
                      "</fontconfig>\n");
        const std::vector<TEnvChange> Env{{"FONTCONFIG_FILE", Home.Path + "/fonts.conf"}};

        // The serif start, cold and then warm: the caches hold the copy's answers and glyphs.
        if (Serif.empty())
            Serif = Rig.SettledPicture(Home.Path, Env);
        else
        {
            Rig.SetReference(Serif);
            ExpectNormalStart(Rig.Run(Home.Path, {}, Env));
        }
        ASSERT_NE(Serif, Normal) << "the serif face did not show; the test shows nothing";
        Rig.SetReference(Serif);
        // A start during which fontconfig wrote its own cache of the new folder records nothing
        // (its answers may predate that cache), so the warm start may be the second one.
        TCacheRig::TRun Warm = Rig.Run(Home.Path, {}, Env);
        ExpectNormalStart(Warm);
        if (Warm.MappedFontconfig)
        {
            Warm = Rig.Run(Home.Path, {}, Env);
            ExpectNormalStart(Warm);
        }
        ASSERT_FALSE(Warm.MappedFontconfig);
        ASSERT_FALSE(Warm.MappedFreeType);

        // Without the serif face the rule finds nothing: the normal faces, as ever.
        Case.Change(Face);
        Rig.SetReference(Normal);
        ExpectNormalStart(Rig.Run(Home.Path, {}, Env));
        EXPECT_TRUE(WholeMatchCache(ReadFile(Home.Matches)));
        EXPECT_TRUE(WholeGlyphCache(ReadFile(Home.Glyphs)));
        EXPECT_EQ(Temporaries(Home.Ours), std::vector<std::string>{});
        // The starts right after the change may still ask fontconfig or FreeType again (an
        // answer or a face recorded under what the stale answer said; see docs/RELIABILITY.md);
        // within a few starts both caches hold, each start showing the normal picture.
        int Starts = 1;
        for (bool Held = false; !Held && Starts < 5; ++Starts)
        {
            const TCacheRig::TRun Next = Rig.Run(Home.Path, {}, Env);
            ExpectNormalStart(Next);
            Held = !Next.MappedFontconfig && !Next.MappedFreeType;
        }
        EXPECT_LT(Starts, 5) << "the caches were not written again for the new state";
        RecordProperty(Case.Figure, Starts);
        EXPECT_EQ(Temporaries(Home.Ours), std::vector<std::string>{});
    }
}

}    // namespace
