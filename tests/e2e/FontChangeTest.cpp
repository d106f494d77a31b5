// A change to the font set-up between two runs: the next start lays its window out with the
// fonts the configuration gives now, so its first frame already has the size and the pixels of
// a start with empty caches under the same configuration, and keeps them. The user's
// configuration and caches are folders of the test's own (XDG_CONFIG_HOME, XDG_CACHE_HOME); the
// rule in it sends "Arial" (where the window's "MS Sans Serif" ends up) to DejaVu Sans, whose
// wider text makes the window larger.
#include <stdlib.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramSession.h"

namespace
{

namespace fs = std::filesystem;

// The client area as another client reads it.
struct TPicture
{
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
    friend bool operator==(const TPicture&, const TPicture&) = default;
};

// What a start showed: the window's size when it was first mapped, its first complete picture,
// and its picture a while later.
struct TStartSeen
{
    int MappedWidth = 0;
    int MappedHeight = 0;
    std::optional<TPicture> First;
    TPicture Later;
};

class FontChangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/tuvelka-font-change-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        Dir = Template;
        fs::create_directories(Dir + "/config/fontconfig");
        Server = std::make_unique<TXServer>();
        Wm = std::make_unique<TWindowManager>(*Server, wmkOpenbox);
        Client = std::make_unique<TXClient>(Server->DisplayName());
        // Away from the centred window, so that nothing in it shows a hover.
        RunOn(*Server, {"xdotool", "mousemove", "0", "0"});
    }
    void TearDown() override
    {
        Client.reset();
        Wm.reset();
        Server.reset();
        std::error_code Ignored;
        fs::remove_all(Dir, Ignored);
    }

    void SetRule(bool Present)
    {
        const std::string Path = Dir + "/config/fontconfig/fonts.conf";
        if (!Present)
        {
            fs::remove(Path);
            return;
        }
        std::ofstream(Path) << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <match target=\"pattern\">\n"
                               "    <test name=\"family\"><string>Arial</string></test>\n"
                               "    <edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>DejaVu Sans</string></edit>\n"
                               "  </match>\n</fontconfig>\n";
    }

    TPicture Picture(unsigned long Window)
    {
        const TWindowGeometry G = Client->Geometry(Window);
        return {G.Width, G.Height, Client->Pixels(Window, 0, 0, G.Width, G.Height)};
    }

    // Starts the program with the cache folder given, lets Look see the window, closes it.
    template <class TLook>
    void Run(const std::string& CacheHome, TLook Look)
    {
        TProcess Program({ProgramPath()}, {Server->DisplayEnv(), {"XDG_CONFIG_HOME", Dir + "/config"}, {"XDG_CACHE_HOME", CacheHome}});
        const unsigned long Window = Client->FindWindow("Painoindeksi", 10000, Program.Pid());
        ASSERT_NE(Window, 0u) << Program.Stderr();
        ASSERT_TRUE(Client->WaitViewable(Window, 10000));
        Look(Window);
        ASSERT_FALSE(Program.WaitExit(0).has_value()) << "the program ended before it was closed: " << Program.Stderr();
        Program.Signal(SIGTERM);
        EXPECT_EQ(Program.WaitExit(5000), std::optional<int>(0));
        EXPECT_EQ(Program.Stderr(), "");
    }

    // The pictures of a start with empty caches: all it shows within a second and a half once
    // settled (the focused edit's caret blinks, so two pictures take turns).
    std::vector<TPicture> Reference()
    {
        const std::string CacheHome = Dir + "/empty-cache";
        fs::create_directories(CacheHome);
        std::vector<TPicture> Pictures;
        Run(CacheHome, [&](unsigned long Window) {
            EXPECT_TRUE(WaitUntil([&] { return Client->FocusWindow() == Window; }, 5000));
            SleepMs(300);
            for (int I = 0; I < 15; ++I)
            {
                if (TPicture P = Picture(Window); std::find(Pictures.begin(), Pictures.end(), P) == Pictures.end())
                    Pictures.push_back(std::move(P));
                SleepMs(100);
            }
        });
        fs::remove_all(CacheHome);
        return Pictures;
    }

    TStartSeen Start(const std::string& CacheHome, const std::vector<TPicture>& Expected)
    {
        TStartSeen Seen;
        Run(CacheHome, [&](unsigned long Window) {
            const TWindowGeometry Mapped = Client->Geometry(Window);
            Seen.MappedWidth = Mapped.Width;
            Seen.MappedHeight = Mapped.Height;
            // The first picture that is complete: one of the expected ones, or what is there
            // once the window has had its time to paint.
            WaitUntil([&] {
                Seen.First = Picture(Window);
                return std::find(Expected.begin(), Expected.end(), *Seen.First) != Expected.end();
            }, 3000, 20);
            // Whatever could still change the window after its first frame (a late check of the
            // cached fonts did, within milliseconds) shows within a second and a half.
            SleepMs(1500);
            Seen.Later = Picture(Window);
        });
        return Seen;
    }

    void ExpectLikeEmptyCaches(const TStartSeen& Seen, const std::vector<TPicture>& Expected)
    {
        ASSERT_FALSE(Expected.empty());
        EXPECT_EQ(Seen.MappedWidth, Expected.front().Width);
        EXPECT_EQ(Seen.MappedHeight, Expected.front().Height);
        ASSERT_TRUE(Seen.First.has_value());
        EXPECT_TRUE(std::find(Expected.begin(), Expected.end(), *Seen.First) != Expected.end())
            << "the first picture, " << Seen.First->Width << " x " << Seen.First->Height << ", is not one of an empty-cache start's";
        EXPECT_TRUE(std::find(Expected.begin(), Expected.end(), Seen.Later) != Expected.end())
            << "the picture 1.5 s later, " << Seen.Later.Width << " x " << Seen.Later.Height << ", is not one of an empty-cache start's";
    }

    std::string Dir;
    std::unique_ptr<TXServer> Server;
    std::unique_ptr<TWindowManager> Wm;
    std::unique_ptr<TXClient> Client;
};

TEST_F(FontChangeTest, EveryStartShowsWhatTheConfigurationGivesNow)
{
    SetRule(true);
    const std::vector<TPicture> WithRule = Reference();
    SetRule(false);
    const std::vector<TPicture> WithoutRule = Reference();
    ASSERT_FALSE(WithRule.empty());
    ASSERT_FALSE(WithoutRule.empty());
    ASSERT_LE(WithRule.size(), 2u) << "the window keeps changing by more than its caret";
    ASSERT_LE(WithoutRule.size(), 2u) << "the window keeps changing by more than its caret";
    ASSERT_NE(WithRule.front().Width, WithoutRule.front().Width) << "the rule does not change the layout; nothing to test";

    struct TStep
    {
        const char* Name;
        bool Rule;
    };
    // The two steps (the rule, then without it), and the reverse (the rule added after a
    // run without it), each on caches of its own that the earlier steps filled.
    const std::vector<std::vector<TStep>> Sequences = {
        {{"with the rule, empty caches", true}, {"the rule removed", false}, {"again without it", false}},
        {{"without the rule, empty caches", false}, {"the rule added", true}, {"again with it", true}},
    };
    for (std::size_t S = 0; S < Sequences.size(); ++S)
    {
        const std::string CacheHome = Dir + "/cache-" + std::to_string(S);
        fs::create_directories(CacheHome);
        for (const TStep& Step : Sequences[S])
        {
            SCOPED_TRACE(Step.Name);
            SetRule(Step.Rule);
            ExpectLikeEmptyCaches(Start(CacheHome, Step.Rule ? WithRule : WithoutRule), Step.Rule ? WithRule : WithoutRule);
        }
    }
}

}    // namespace
