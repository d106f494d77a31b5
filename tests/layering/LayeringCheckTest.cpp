/*
 * Tests the layering rules in two ways: in memory, where a constant manifest and a short list of
 * files go through ReadLayeringManifest and CheckLayering, and as the built checker program, run
 * through the shell on a fixture tree on disk. The in-memory cases start from a tree that yields
 * no problems and plant one file in it, so whatever is reported comes from that file. Messages are
 * compared whole, with path, line number and wording, so rewording one of them in the checker
 * means changing it here too.
 */
#include "layering/LayeringCheck.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <stdexcept>

#include <gtest/gtest.h>

namespace
{
// A small tree in the shape of ours: a colour header target of its own, graphics linking it
// publicly and runtime privately, a display seam over graphics, an X11 back end below it that
// reserves <X11/...> and shares its folder with a target of key translation, components over
// the seam, and a model that may use the colour header only.
const char* const Manifest = R"(# a comment
target color
header graphics/Color.h
target runtime
folder runtime
target graphics
folder graphics
uses color
uses runtime
exports color
target display
folder display
uses graphics
exports graphics
target x11
folder display/x11
source display/x11/X11Display.cpp
uses display
uses runtime
uses x11keys
exports display
only X11/
target x11keys
folder display/x11
source display/x11/Keys.cpp
target components
folder components
uses display
exports display
target model
folder model
uses color
exports color
)";

// Builds a fresh list on each call, so a test can replace or append files without touching another
// test. The list is not in path order (display/ stands before components/), unlike what
// ReadSourceTree returns. Adding a file or an include here changes the totals in
// ACleanTreeHasNoProblems.
std::vector<TSourceFile> CleanTree()
{
    // X11Display.cpp carries the odd spellings: blanks on both sides of the #, a path that climbs
    // with .. to display/Display.h, and a macro name instead of a quoted file. It adds 3 to the
    // include count, not 4.
    return {
        {"graphics/Color.h", "#pragma once\n#include <cstdint>\n"},
        {"graphics/Surface.h", "#pragma once\n#include \"graphics/Color.h\"\n"},
        {"graphics/Font.cpp", "#include \"graphics/Surface.h\"\n#include \"runtime/Fpu.h\"\n"},
        {"runtime/Fpu.h", "#pragma once\n"},
        {"display/Display.h", "#pragma once\n#include \"graphics/Surface.h\"\n"},
        // Relative to the file first, as the compiler looks; and a private link used by a
        // header that only its own target includes.
        {"display/x11/Atoms.h", "#pragma once\n#include \"runtime/Fpu.h\"\n#include <X11/Xlib.h>\n"},
        {"display/x11/X11Display.h", "#pragma once\n"},
        {"display/x11/X11Display.cpp",
         "#include \"Atoms.h\"\n  #  include \"../Display.h\"\n#include FT_FREETYPE_H\n#include \"display/x11/Keys.h\"\n"},
        {"display/x11/Keys.h", "#pragma once\n"},
        {"display/x11/Keys.cpp", "#include \"Keys.h\"\n"},
        // Through two exports: components → display → graphics → color.
        {"components/Control.h", "#pragma once\n#include \"graphics/Color.h\"\n#include \"display/Display.h\"\n"},
        {"model/IndexModel.h", "#pragma once\n#include \"graphics/Color.h\"\n"},
        // No target holds app/ in this configuration: not checked, and not reported when included.
        {"app/main.cpp", "#include \"nowhere/Missing.h\"\n"},
        {"components/Form.cpp", "#include \"app/Extra.h\"\n"},
        {"app/Extra.h", "#pragma once\n"},
    };
}

// Parses the manifest again for each call; the report holds its own strings, so it outlives the
// temporary layering.
TLayeringReport Check(std::vector<TSourceFile> Files)
{
    return CheckLayering(ReadLayeringManifest(Manifest), Files, "src");
}

// The totals matter as much as the empty list: a checker that skipped files or failed to recognise
// include lines would find no problems either.
TEST(LayeringCheck, ACleanTreeHasNoProblems)
{
    const TLayeringReport Report = Check(CleanTree());
    EXPECT_EQ(Report.Problems, std::vector<std::string>{});
    EXPECT_EQ(Report.Files, 13);       // all but app/'s two files
    EXPECT_EQ(Report.Includes, 15);    // FT_FREETYPE_H names no file of ours
}

TEST(LayeringCheck, ReportsEachPlantedViolationWithItsPlace)
{
    struct TCase
    {
        const char* Name;
        // Takes the place of the clean file with the same path, or joins the tree as a new file.
        TSourceFile Planted;
        std::vector<std::string> Expected;
    };
    const std::vector<TCase> Cases = {
        {"an edge no target links",
         {"graphics/Canvas.h", "#pragma once\n\n#include \"display/Display.h\"\n"},
         {"src/graphics/Canvas.h:3: includes display/Display.h of target display, which target graphics does not link"}},
        {"a private link does not pass on",
         {"components/Timer.cpp", "#include \"runtime/Fpu.h\"\n"},
         {"src/components/Timer.cpp:1: includes runtime/Fpu.h of target runtime, which target components does not link"}},
        {"the colour header depends on nothing",
         {"graphics/Color.h", "#pragma once\n#include \"graphics/Surface.h\"\n"},
         {"src/graphics/Color.h:2: includes graphics/Surface.h of target graphics, which target color does not link"}},
        {"the model gets the colour header and no more of graphics",
         {"model/IndexModel.h", "#pragma once\n#include \"graphics/Color.h\"\n#include \"graphics/Surface.h\"\n"},
         {"src/model/IndexModel.h:3: includes graphics/Surface.h of target graphics, which target model does not link"}},
        {"an inner folder's target holds its files",
         {"display/Display.h", "#pragma once\n#include \"display/x11/X11Display.h\"\n"},
         {"src/display/Display.h:2: includes display/x11/X11Display.h of target x11, which target display does not link"}},
        {"targets that share a folder each hold their own files",
         {"display/x11/Keys.cpp", "#include \"Keys.h\"\n#include \"X11Display.h\"\n"},
         {"src/display/x11/Keys.cpp:2: includes X11Display.h of target x11, which target x11keys does not link"}},
        {"a reserved system header",
         {"components/Control.h", "#pragma once\n#include <X11/Xlib.h>\n#include <vector>\n"},
         {"src/components/Control.h:2: includes <X11/Xlib.h>, which only the files of target x11 may include"}},
        {"a file that does not exist",
         {"components/Edit.cpp", "#include \"components/Contorl.h\"\n#include \"../../outside.h\"\n"},
         {"src/components/Edit.cpp:1: includes components/Contorl.h, which is no file under src/",
          "src/components/Edit.cpp:2: includes ../../outside.h, which is no file under src/"}},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        std::vector<TSourceFile> Files = CleanTree();
        bool Replaced = false;
        // Appending without this search would leave two files with one path. graphics/Color.h is
        // replaced, for example, while graphics/Canvas.h finds no match and is appended.
        for (TSourceFile& File : Files)
            if (File.Path == Case.Planted.Path)
            {
                File = Case.Planted;
                Replaced = true;
            }
        if (!Replaced)
            Files.push_back(Case.Planted);
        // Compares the full list, so a second, unexpected problem fails the case as well.
        EXPECT_EQ(Check(Files).Problems, Case.Expected);
    }
}

TEST(LayeringCheck, AHeaderReachingAPrivateLinkIsAFaultOnceAnotherTargetIncludesIt)
{
    std::vector<TSourceFile> Files = CleanTree();
    // display/x11/Atoms.h reaches runtime, which x11 links privately: fine while x11 alone
    // includes it, a fault when components compiles it too.
    Files.push_back({"components/Screen.cpp", "#include \"display/x11/Atoms.h\"\n"});
    // The order follows the paths, not the input: Screen.cpp was appended last, yet components/
    // sorts before display/. The second message points into Atoms.h, which is unchanged from the
    // clean tree, and names the file that pulls it in. The <X11/Xlib.h> line there raises nothing,
    // as the header itself belongs to x11.
    const std::vector<std::string> Expected = {
        "src/components/Screen.cpp:1: includes display/x11/Atoms.h of target x11, which target components does not link",
        "src/display/x11/Atoms.h:2: includes runtime/Fpu.h of target runtime, which target x11 links only privately, yet "
        "src/components/Screen.cpp of target components includes this header",
    };
    EXPECT_EQ(Check(Files).Problems, Expected);
}

// An error tied to one record gives that record's line. One that shows only once all records are
// known, such as a link to a target that is nowhere declared, says "manifest:" without a number.
TEST(LayeringCheck, RefusesAManifestItCannotUse)
{
    // The second source path, a/../a/A.cpp, must be reduced to a/A.cpp before the comparison, or
    // the double listing would go unnoticed.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"folder a\n", "manifest line 1: 'folder' before the first target"},
        {"target a\nfolder a\nlinks b\n", "manifest line 3: unknown record 'links'"},
        {"target a\nfolder a\ntarget a\nfolder b\n", "manifest line 3: target a given twice"},
        {"target a\nfolder a\nsource a/A.cpp\ntarget b\nfolder b\nsource a/../a/A.cpp\n", "manifest line 6: a/A.cpp is listed by both a and b"},
        {"target a\nfolder a\nheader a/A.h\n", "manifest line 3: target a holds both a folder and headers"},
        {"target a\nfolder ../a\n", "manifest line 2: folder ../a lies outside the root"},
        {"target a\nfolder a\nuses\n", "manifest line 3: 'uses' without a value"},
        {"target a\nfolder a\nuses tuvelka_grahpics\n", "manifest: target a links tuvelka_grahpics, which the manifest does not hold"},
        {"target a\nuses a\n", "manifest: target a holds no folder and no headers"},
    };
    for (const auto& [Text, Message] : Cases)
    {
        SCOPED_TRACE(Text);
        try
        {
            // The result is dropped because only the exception counts. A normal return reaches
            // ADD_FAILURE, and an exception of another type is left to the test framework, which
            // fails the test.
            ReadLayeringManifest(Text);
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& Error)
        {
            EXPECT_EQ(std::string(Error.what()), Message);
        }
    }
}

struct TRun
{
    // The program's own exit status, or -1 when it did not exit normally, for instance when a
    // signal ended it.
    int ExitCode;
    std::string Output;
};

// Reads the output to its end before waiting for the program; waiting first could hang both sides
// once the pipe is full. The parameter Manifest is a file path and hides the constant of that
// name.
TRun RunChecker(const std::string& Manifest, const std::string& Root)
{
    // popen connects standard output alone, so 2>&1 is what brings error messages into Output.
    const std::string Command = std::string(TUVELKA_CHECK_LAYERING) + " '" + Manifest + "' '" + Root + "' 2>&1";
    FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe)
        throw std::runtime_error("cannot start " + Command);
    std::string Output;
    std::array<char, 4096> Buffer;
    // fread returns 0 at the end of the output, which ends the loop. The buffer has no terminating
    // null, hence the append by count.
    while (std::size_t Read = std::fread(Buffer.data(), 1, Buffer.size(), Pipe))
        Output.append(Buffer.data(), Read);
    const int Status = pclose(Pipe);
    // pclose returns a wait status, not the exit code, and WEXITSTATUS has a meaning only where
    // WIFEXITED holds.
    return {WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, Output};
}

// The program itself, on a tree on disk with two planted violations.
TEST(LayeringCheck, TheProgramFailsOnTheFixtureTree)
{
    const std::string Fixture = std::string(TUVELKA_TEST_SOURCE_DIR) + "/tests/layering/fixture";
    // The root ends in a slash here, yet the messages must still begin with plain "src/".
    const TRun Run = RunChecker(Fixture + "/targets.txt", Fixture + "/src/");
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Output,
              "src/top/Top.h:4: includes base/Base.h of target base, which target top does not link\n"
              "src/top/Top.h:5: includes <X11/Xlib.h>, which only the files of target base may include\n"
              "3 files, 5 includes checked, 2 problems\n");
}

// Passing the fixture folder instead of its src/ makes the paths start with src/, so no target
// holds them. Status 2 keeps this apart from the 1 for problems found; without it a mistyped root
// would look like a tree with nothing wrong.
TEST(LayeringCheck, TheProgramRefusesToCheckNothing)
{
    const std::string Fixture = std::string(TUVELKA_TEST_SOURCE_DIR) + "/tests/layering/fixture";
    const TRun Run = RunChecker(Fixture + "/targets.txt", Fixture);
    EXPECT_EQ(Run.ExitCode, 2);
    EXPECT_EQ(Run.Output, "check-layering: no file under " + Fixture + " belongs to a target of the manifest\n");
}
}    // namespace
