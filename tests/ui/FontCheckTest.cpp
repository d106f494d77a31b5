// A start takes the font answers of an earlier run on trust and checks them once the first
// frame is out: while nothing they depend on changed, fontconfig is never loaded; when
// something changed, the window ends exactly as a start with fresh answers shows it. Each start
// is a fresh process (tuvelka_window_probe), against a cache folder of the test's own.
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

class FontCheckAfterFirstFrame : public ::testing::Test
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
    TProbeRun Start(const std::vector<std::string>& Options) { return RunProbeProgram(TUVELKA_WINDOW_PROBE, Env, Options); }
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

// The lines after the header: the first frame, then "replaced N", then the frame after the check.
std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> Result;
    std::size_t Start = 0;
    for (std::size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
        Result.push_back(Text.substr(Start, End - Start) + "\n");
    return Result;
}

TEST_F(FontCheckAfterFirstFrame, ShowsWhatFreshAnswersShowOnceChecked)
{
    struct TCase
    {
        const char* Name;
        std::function<void(FontCheckAfterFirstFrame&)> Change;
        bool AnswersChange;
    };
    const TCase Cases[] = {
        {"nothing changed", [](FontCheckAfterFirstFrame&) {}, false},
        {"configuration edited, the same answers", [](FontCheckAfterFirstFrame& T) { Touch(T.Dir + "/fonts.conf"); }, false},
        {"a rule now puts every name on a wider face", [](FontCheckAfterFirstFrame& T) {
             WriteFile(T.Dir + "/conf.d/50-mono.conf",
                       "<?xml version=\"1.0\"?>\n<fontconfig>\n  <match target=\"pattern\">\n"
                       "    <edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>Liberation Mono</string></edit>\n"
                       "  </match>\n</fontconfig>\n");
         }, true},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        TearDown();
        SetUp();
        const std::string Before = Fresh();
        ASSERT_TRUE(Start({}).Fontconfig);
        ASSERT_FALSE(Start({}).Fontconfig) << "the cache did not hold before the change";

        Case.Change(*this);
        const std::string After = Fresh();
        ASSERT_EQ(After != Before, Case.AnswersChange) << "the change did not do what the case says";

        const TProbeRun Run = Start({"--trust", "--check"});
        ASSERT_EQ(Run.ExitCode, 0) << Run.Errors;
        const std::vector<std::string> Reported = Lines(Run.Faces);
        ASSERT_EQ(Reported.size(), 3u) << Run.Faces;
        EXPECT_EQ(Reported[0], Before) << "the first frame comes from the answers taken on trust";
        EXPECT_EQ(Reported[1], Case.AnswersChange ? "replaced 1\n" : "replaced 0\n");
        EXPECT_EQ(Reported[2], After);
        EXPECT_EQ(Run.Fontconfig, Case.Name != std::string("nothing changed")) << "fontconfig is needed only after a change";

        const TProbeRun Next = Start({});
        EXPECT_FALSE(Next.Fontconfig) << "the check did not record the answers again";
        EXPECT_EQ(Next.Faces, After);
    }
}

}    // namespace
