// A start checks the font answers of an earlier run before its window is laid out: while
// nothing they depend on changed, fontconfig is never loaded; when something changed, the first
// frame is already the one a start with fresh answers shows. Each start is a fresh process
// (tuvelka_window_probe), against a cache folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ProbeRun.h"
#include "support/TempFolder.h"

namespace
{

namespace fs = std::filesystem;

class FontCheckBeforeFirstFrame : public ::testing::Test
{
public:
    void SetUp() override
    {
        Folder = std::make_unique<TTempFolder>();
        Dir = Folder->Path();
        fs::create_directories(Dir + "/conf.d");
        WriteFile(Dir + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n  <include>/etc/fonts/fonts.conf</include>\n"
                                       "  <include ignore_missing=\"yes\">" + Dir + "/conf.d</include>\n</fontconfig>\n");
        Env = {{"XDG_CACHE_HOME", Dir + "/cache"}, {"HOME", Dir}, {"FONTCONFIG_FILE", Dir + "/fonts.conf"}};
    }
    TProbeRun Start() { return RunProbeProgram(TUVELKA_WINDOW_PROBE, Env, {}); }
    // The frame of a start with no cache at all: fontconfig's own answers.
    std::string Fresh()
    {
        TEnvironment Uncached = Env;
        Uncached["XDG_CACHE_HOME"] = std::nullopt;
        Uncached["HOME"] = "";
        const TProbeRun Run = RunProbeProgram(TUVELKA_WINDOW_PROBE, Uncached, {});
        EXPECT_EQ(Run.ExitCode, 0) << Run.Errors;
        EXPECT_TRUE(Run.Fontconfig);
        return Run.Faces;
    }

    std::unique_ptr<TTempFolder> Folder;    // a fresh one at every SetUp
    std::string Dir;
    TEnvironment Env;
};

TEST_F(FontCheckBeforeFirstFrame, FirstFrameIsWhatFreshAnswersShow)
{
    struct TCase
    {
        const char* Name;
        std::function<void(FontCheckBeforeFirstFrame&)> Change;
        bool AnswersChange;
        bool Checked;    // whether the cache is found out of date, so fontconfig answers
    };
    const TCase Cases[] = {
        {"nothing changed", [](FontCheckBeforeFirstFrame&) {}, false, false},
        {"configuration edited, the same answers", [](FontCheckBeforeFirstFrame& T) { Touch(T.Dir + "/fonts.conf"); }, false, true},
        {"a rule now puts every name on a wider face", [](FontCheckBeforeFirstFrame& T) {
             WriteFile(T.Dir + "/conf.d/50-mono.conf",
                       "<?xml version=\"1.0\"?>\n<fontconfig>\n  <match target=\"pattern\">\n"
                       "    <edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>Liberation Mono</string></edit>\n"
                       "  </match>\n</fontconfig>\n");
         }, true, true},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        TearDown();
        SetUp();
        const std::string Before = Fresh();
        ASSERT_TRUE(Start().Fontconfig);
        ASSERT_FALSE(Start().Fontconfig) << "the cache did not hold before the change";

        Case.Change(*this);
        const std::string After = Fresh();
        ASSERT_EQ(After != Before, Case.AnswersChange) << "the change did not do what the case says";

        const TProbeRun Run = Start();
        ASSERT_EQ(Run.ExitCode, 0) << Run.Errors;
        EXPECT_EQ(Run.Faces, After) << "the first frame must come from the answers that hold now";
        EXPECT_EQ(Run.Fontconfig, Case.Checked) << "fontconfig is needed only after a change";

        const TProbeRun Next = Start();
        EXPECT_FALSE(Next.Fontconfig) << "the answers were not recorded again";
        EXPECT_EQ(Next.Faces, After);
    }
}

}    // namespace
