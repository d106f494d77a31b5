// Shows the real window on the headless display in a process of its own, as the entry starts
// it, and prints what the font layer did and the frame it presented:
//   fontconfig 0|1
//   freetype 0|1
//   mapped -
//   frame <width> <height> <hash of the pixels>
// With --trust, the application's start-up hook runs first (fonts of earlier runs are taken
// on trust); with --check, the trusted fonts are then checked as the loop does after the first
// frame, and two more lines follow:
//   replaced 0|1                                    whether the faces changed under the window
//   frame <width> <height> <hash>                   what it presented after that
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "platform/components/Application.h"
#include "platform/display/headless/HeadlessDisplay.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Surface.h"
#include "ui/Main.h"

namespace
{

std::string FrameLine(const TSurface& Frame)
{
    std::uint64_t Hash = 0xCBF29CE484222325ULL;
    for (int Y = 0; Y < Frame.Height(); ++Y)
        for (int X = 0; X < Frame.Width(); ++X)
        {
            Hash ^= Frame.Pixel(X, Y);
            Hash *= 0x100000001B3ULL;
        }
    char Text[64];
    std::snprintf(Text, sizeof Text, "frame %d %d %016llx\n", Frame.Width(), Frame.Height(), static_cast<unsigned long long>(Hash));
    return Text;
}

}    // namespace

int main(int argc, char** argv)
{
    try
    {
        bool Trust = false;
        bool Check = false;
        for (int I = 1; I < argc; ++I)
        {
            const std::string_view Option = argv[I];
            if (Option == "--trust")
                Trust = true;
            else if (Option == "--check")
                Check = true;
            else
            {
                std::fprintf(stderr, "unknown option %s\n", argv[I]);
                return 2;
            }
        }
        THeadlessDisplay Display;
        TApplication App(Display);
        if (Trust)
            App.Initialize();
        App.CreateForm(MainForm);
        MainForm->Show();
        App.ProcessMessages();
        std::string Lines = FrameLine(Display.Presented());
        if (Check)
        {
            const unsigned Before = FontGeneration();
            App.CheckTrustedFonts();
            App.ProcessMessages();
            Lines += std::string("replaced ") + (FontGeneration() != Before ? "1" : "0") + "\n" + FrameLine(Display.Presented());
        }
        std::printf("fontconfig %d\nfreetype %d\nmapped -\n%s", FontconfigInitialised() ? 1 : 0, FreeTypeLoaded() ? 1 : 0, Lines.c_str());
        return 0;
    }
    catch (const std::exception& Error)
    {
        std::fprintf(stderr, "%s\n", Error.what());
        return 1;
    }
}
