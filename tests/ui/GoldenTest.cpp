// Whole-window pictures, compared with the committed PNGs in golden/ with a small tolerance (so
// a different FreeType build's antialiasing does not fail them, while a moved edge does).
// TUVELKA_UPDATE_GOLDEN=1 writes them anew from the current build, and reports the tests skipped.
#include "MainWindowFixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/graphics/Png.h"

namespace
{

constexpr int Tolerance = 48;        // per channel
constexpr int AllowedPixels = 40;    // antialiased glyph edges only

void ExpectGolden(TMainWindow& W, const std::string& Name)
{
    const std::string Path = std::string(std::getenv("TUVELKA_SOURCE_DIR")) + "/tests/ui/golden/" + Name + ".png";
    const TSurface& Shown = W.H.Display().Presented();
    const char* Update = std::getenv("TUVELKA_UPDATE_GOLDEN");
    if (Update != nullptr && std::string(Update) == "1")
    {
        // A run that writes the pictures compares nothing, so it must not count as a pass.
        WritePng(Path, Shown);
        GTEST_SKIP() << Path << " written anew from this build; nothing compared";
    }
    ASSERT_TRUE(std::filesystem::exists(Path)) << Path << " is missing; TUVELKA_UPDATE_GOLDEN=1 writes it";
    const TSurfaceDifference D = CompareSurfaces(ReadPng(Path), Shown, Tolerance);
    EXPECT_FALSE(D.SizesDiffer) << Name;
    EXPECT_LE(D.Count, AllowedPixels) << Name << ": first at " << D.First.X << ", " << D.First.Y << "; frame saved as "
                                      << W.H.SaveFrame("golden-" + Name);
}

TEST(Golden, OneStatePerClassAt96PixelsPerInch)
{
    struct
    {
        const char* Name;
        int Height, Weight;
    } const States[] = {{"initial", 174, 72}, {"under", 182, 60}, {"mild", 174, 80}, {"marked", 160, 96}};
    for (const auto& S : States)
    {
        SCOPED_TRACE(S.Name);
        TMainWindow W;
        W.StepTo(*W.Form.UpdHeight, S.Height);
        W.StepTo(*W.Form.UpdWeight, S.Weight);
        // Back to the state after activation: focus and selection in the height edit.
        W.H.Press(vkTab, ssShift);
        while (W.H.Focused() != W.Form.TxtHeight)
            W.H.Press(vkTab);
        W.H.Advance(10000);    // the caret has stopped blinking, so the picture is settled
        ExpectGolden(W, S.Name);
    }
}

TEST(Golden, HigherDensities)
{
    for (int PixelsPerInch : {120, 144})
    {
        SCOPED_TRACE(PixelsPerInch);
        TMainWindow W(PixelsPerInch);
        W.H.Advance(10000);
        ExpectGolden(W, "initial-" + std::to_string(PixelsPerInch));
    }
}

}    // namespace
