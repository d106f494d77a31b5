// The desktop entry and the AppStream metainfo: the validators of the desktops that read them,
// and the few values that must agree between the two files and the build.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SourceFile.h"

namespace {

const std::string AppId = "local.tuvelka.tuvelka";
const std::string DesktopFile = "src/app/desktop/" + AppId + ".desktop";
const std::string MetainfoFile = "src/app/desktop/" + AppId + ".metainfo.xml";

bool HaveTool(const std::string& Name)
{
    return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

struct TRun
{
    int ExitCode = -1;
    std::string Output;
};

TRun RunCommand(const std::string& Command)
{
    TRun Result;
    std::FILE* Pipe = popen((Command + " 2>&1").c_str(), "r");
    if (!Pipe)
        return Result;
    std::array<char, 512> Buffer;
    while (std::size_t Read = std::fread(Buffer.data(), 1, Buffer.size(), Pipe))
        Result.Output.append(Buffer.data(), Read);
    const int Status = pclose(Pipe);
    Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Result;
}

bool HasLine(const std::string& Text, const std::string& Line)
{
    return ("\n" + Text).find("\n" + Line + "\n") != std::string::npos;
}

}

TEST(DesktopFiles, DesktopEntryPassesDesktopFileValidate)
{
    if (!HaveTool("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is missing: tools/install-deps installs desktop-file-utils";
    const TRun Result = RunCommand("desktop-file-validate '" + SourcePath(DesktopFile) + "'");
    EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
    EXPECT_EQ(Result.Output, "") << "hints and warnings count too";
}

TEST(DesktopFiles, MetainfoPassesAppstreamValidation)
{
    if (!HaveTool("appstreamcli"))
        GTEST_SKIP() << "appstreamcli is missing: tools/install-deps installs appstream";
    const TRun Result = RunCommand("appstreamcli validate --no-net --no-color '" + SourcePath(MetainfoFile) + "'");
    EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
    // Infos are allowed (the id's domain is not a public one); warnings and errors are not.
    EXPECT_EQ(Result.Output.find("\nW:"), std::string::npos) << Result.Output;
    EXPECT_EQ(Result.Output.find("E:"), std::string::npos) << Result.Output;
    EXPECT_NE(Result.Output.find("Validation was successful"), std::string::npos) << Result.Output;
}

// Names that tie the files together: the window's WM_CLASS, the program's name, the icon that
// the build installs, the launchable that the metainfo points to.
TEST(DesktopFiles, AgreeWithEachOtherAndTheBuild)
{
    const std::string Entry = ReadSourceFile(DesktopFile);
    const std::string Lines[] = {"[Desktop Entry]", "Type=Application", "Name=Tuvelka", "Exec=tuvelka", "Icon=" + AppId,
                                   "Terminal=false", "Categories=Utility;Calculator;", "StartupWMClass=Tuvelka"};
    for (const std::string& Line : Lines)
        EXPECT_TRUE(HasLine(Entry, Line)) << Line;
    EXPECT_NE(Entry.find("\nComment="), std::string::npos);
    EXPECT_NE(Entry.find("\nComment[fi]="), std::string::npos);
    EXPECT_NE(Entry.find("\nKeywords="), std::string::npos);

    const std::string Metainfo = ReadSourceFile(MetainfoFile);
    EXPECT_NE(Metainfo.find("<id>" + AppId + "</id>"), std::string::npos);
    EXPECT_NE(Metainfo.find("<launchable type=\"desktop-id\">" + AppId + ".desktop</launchable>"), std::string::npos);
    EXPECT_NE(Metainfo.find("<release version=\"1.0.0\" date=\"2026-12-20\"/>"), std::string::npos);

    const std::string Build = ReadSourceFile("src/app/Desktop.cmake");
    EXPECT_NE(Build.find("set(TUVELKA_APP_ID " + AppId + ")"), std::string::npos);
}
