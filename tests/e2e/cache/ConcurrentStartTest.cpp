// Programs started at the same moment on one empty cache folder, each on an X server of its own:
// every one shows its first frame, and the caches afterwards are whole: the match cache is the
// file a single writer writes, the glyph cache holds only entries byte for byte as a single
// writer wrote them, never a mix; no temporary file is left in the folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CacheRun.h"

namespace
{

namespace fs = std::filesystem;

class ConcurrentStarts : public testing::TestWithParam<int>
{
};

TEST_P(ConcurrentStarts, EveryOneShowsItsFrameAndTheCachesAreWhole)
{
    const int Count = GetParam();
    // One server per program, without a window manager, so that no window covers another.
    std::vector<std::unique_ptr<TCacheRig>> Rigs;
    for (int I = 0; I < Count; ++I)
        Rigs.push_back(std::make_unique<TCacheRig>(false));
    const TTempFolder Folder;
    const std::string Home = Folder.Path() + "/home";
    const std::string Ours = Home + "/cache/tuvelka";
    fs::create_directories(Home);

    // What one writer alone writes in this very folder, and its picture.
    const std::vector<std::uint32_t> Reference = Rigs[0]->SettledPicture(Home);
    const std::string SingleMatches = ReadFile(Ours + "/fontmatch-v2");
    const std::set<std::string> SingleGlyphs = GlyphEntries(ReadFile(Ours + "/glyphs-v1"));
    ASSERT_TRUE(WholeMatchCache(SingleMatches));
    ASSERT_EQ(SingleGlyphs.size(), 2u) << "the window's two faces";
    fs::remove_all(Home + "/cache");

    // Every program waits on a FIFO until the test opens it for writing, which releases them
    // all at once; each then becomes the program.
    const std::string Gate = Folder.Path() + "/gate";
    ASSERT_EQ(mkfifo(Gate.c_str(), 0600), 0);
    std::vector<std::unique_ptr<TProcess>> Programs;
    for (int I = 0; I < Count; ++I)
        Programs.push_back(std::make_unique<TProcess>(ProgramArgv({"sh", "-c", "read gate < '" + Gate + "'; exec \"$1\"", "sh", "{}"}),
                                                      HomeEnv(Rigs[static_cast<std::size_t>(I)]->Server(), Home)));
    // All of them blocked in opening the FIFO (the kernel names the wait wait_for_partner)
    // before it is opened.
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& P : Programs)
            {
                std::ifstream Wchan("/proc/" + std::to_string(P->Pid()) + "/wchan");
                std::string Where;
                Wchan >> Where;
                if (Where != "wait_for_partner" && Where.find("fifo") == std::string::npos)
                    return false;
            }
            return true;
        },
        10000));
    const int Release = open(Gate.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(Release, 0);
    close(Release);

    for (int I = 0; I < Count; ++I)
    {
        SCOPED_TRACE("program " + std::to_string(I));
        TCacheRig& Rig = *Rigs[static_cast<std::size_t>(I)];
        TProcess& Program = *Programs[static_cast<std::size_t>(I)];
        const unsigned long Window = Rig.Client().FindWindow("Painoindeksi", 20000);
        ASSERT_NE(Window, 0u) << Program.Stderr();
        EXPECT_TRUE(WaitUntil([&] { return Rig.Picture(Window) == Reference; }, 20000, 20)) << "not its first frame";
    }
    for (int I = 0; I < Count; ++I)
    {
        SCOPED_TRACE("program " + std::to_string(I));
        TProcess& Program = *Programs[static_cast<std::size_t>(I)];
        Program.Signal(SIGTERM);
        EXPECT_EQ(Program.WaitExit(10000), std::optional<int>(0));
        EXPECT_EQ(Program.Stderr(), "");
    }

    EXPECT_EQ(Temporaries(Ours), std::vector<std::string>{});
    // The same file, but for states of the system's files that changed in between (fontconfig's
    // own cache folder, say), which a writer records as it finds them.
    const std::string Matches = ReadFile(Ours + "/fontmatch-v2");
    EXPECT_TRUE(WholeMatchCache(Matches));
    EXPECT_EQ(WithoutFileStates(Matches), WithoutFileStates(SingleMatches));
    const std::string Glyphs = ReadFile(Ours + "/glyphs-v1");
    ASSERT_TRUE(WholeGlyphCache(Glyphs));
    const std::set<std::string> Entries = GlyphEntries(Glyphs);
    EXPECT_FALSE(Entries.empty());
    RecordProperty("GlyphEntries", static_cast<int>(Entries.size()));    // in --gtest_output=xml; the last writer may have seen one face
    for (const std::string& Entry : Entries)
        EXPECT_EQ(SingleGlyphs.count(Entry), 1u) << "an entry no single writer wrote";
}

INSTANTIATE_TEST_SUITE_P(Programs, ConcurrentStarts, testing::Values(2, 10),
                         [](const testing::TestParamInfo<int>& Info) { return std::to_string(Info.param) + "AtOnce"; });

}    // namespace
