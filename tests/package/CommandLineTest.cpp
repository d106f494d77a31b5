// The program's command line: --help and --version answer on standard output and exit 0, anything
// else is refused with exit code 2, and none of them opens a display. Every case runs once without
// DISPLAY and once with a DISPLAY that names no server: an attempt to open it would end with
// "cannot open display" and code 1 instead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/support/Process.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

const std::string Program = TUVELKA_PROGRAM;
const std::string Hint = "Try 'tuvelka --help' for more information.\n";

const std::vector<std::vector<TEnvChange>> NoDisplays = {
    {{"DISPLAY", std::nullopt}},
    {{"DISPLAY", "unix:/nonexistent/X0"}},
};

struct TCase
{
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Out;    // exact, or the start of the text when OutStartsWith
    bool OutStartsWith;
    std::string Err;    // exact
};

}

TEST(CommandLine, AnswersWithoutOpeningADisplay)
{
    const std::string Version = "tuvelka " TUVELKA_VERSION "\n";
    const std::vector<TCase> Cases = {
        {{"--version"}, 0, Version, false, ""},
        {{"--help"}, 0, "Usage: tuvelka [--help | --version]\n", true, ""},
        // --help wins over --version, in either order.
        {{"--version", "--help"}, 0, "Usage: tuvelka", true, ""},
        {{"--help", "--version"}, 0, "Usage: tuvelka", true, ""},
        {{"--frob"}, 2, "", false, "tuvelka: unknown option '--frob'\n" + Hint},
        {{"-h"}, 2, "", false, "tuvelka: unknown option '-h'\n" + Hint},
        {{"--versio"}, 2, "", false, "tuvelka: unknown option '--versio'\n" + Hint},
        {{"--version=2"}, 2, "", false, "tuvelka: unknown option '--version=2'\n" + Hint},
        {{"72"}, 2, "", false, "tuvelka: unexpected argument '72'\n" + Hint},
        {{""}, 2, "", false, "tuvelka: unexpected argument ''\n" + Hint},
        {{"-"}, 2, "", false, "tuvelka: unexpected argument '-'\n" + Hint},
        // A wrong argument anywhere refuses the whole line, so nothing is printed on stdout.
        {{"--help", "--frob"}, 2, "", false, "tuvelka: unknown option '--frob'\n" + Hint},
        {{"--version", "x"}, 2, "", false, "tuvelka: unexpected argument 'x'\n" + Hint},
    };
    for (const auto& Env : NoDisplays)
        for (const TCase& Case : Cases)
        {
            std::vector<std::string> Argv = {Program};
            Argv.insert(Argv.end(), Case.Arguments.begin(), Case.Arguments.end());
            std::string Name = "DISPLAY=" + Env[0].Value.value_or("<unset>") + " tuvelka";
            for (const std::string& Argument : Case.Arguments)
                Name += " '" + Argument + "'";
            SCOPED_TRACE(Name);
            const TCommandResult Result = RunCommand(Argv, Env);
            EXPECT_EQ(Result.ExitCode, Case.ExitCode);
            if (Case.OutStartsWith)
                EXPECT_THAT(Result.Out, StartsWith(Case.Out));
            else
                EXPECT_EQ(Result.Out, Case.Out);
            EXPECT_EQ(Result.Err, Case.Err);
        }
}

TEST(CommandLine, HelpNamesBothOptionsAndWhatTheProgramDoes)
{
    const TCommandResult Result = RunCommand({Program, "--help"}, NoDisplays[0]);
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_THAT(Result.Out, HasSubstr("\n  --help "));
    EXPECT_THAT(Result.Out, HasSubstr("\n  --version "));
    EXPECT_THAT(Result.Out, HasSubstr("body mass index"));
    EXPECT_EQ(Result.Out.back(), '\n');
    for (std::size_t Start = 0, End; (End = Result.Out.find('\n', Start)) != std::string::npos; Start = End + 1)
        EXPECT_LE(End - Start, 79u) << "line too long for a terminal: " << Result.Out.substr(Start, End - Start);
}

// An answer that did not reach standard output is not a success.
TEST(CommandLine, FailsWhenStandardOutputCannotBeWritten)
{
    for (const char* Option : {"--help", "--version"})
    {
        SCOPED_TRACE(Option);
        const TCommandResult Result =
            RunCommand({"sh", "-c", "exec \"$0\" \"$1\" >/dev/full", Program, Option}, NoDisplays[0]);
        EXPECT_EQ(Result.ExitCode, 1);
        EXPECT_EQ(Result.Err, "tuvelka: cannot write to standard output\n");
    }
}

// Without arguments the program goes on to open its window, as before.
TEST(CommandLine, WithoutArgumentsOpensTheDisplay)
{
    const TCommandResult Result = RunCommand({Program}, NoDisplays[0]);
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_THAT(Result.Err, HasSubstr("cannot open display"));
    EXPECT_EQ(Result.Out, "");
}
