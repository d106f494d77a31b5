// Shows the real window on the headless display in a process of its own, as the entry starts
// it, and prints what the font layer did and the frame it presented:
//   fontconfig 0|1
//   freetype 0|1
//   mapped -
//   frame <width> <height> <hash of the pixels>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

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
    if (argc > 1)
    {
        std::fprintf(stderr, "unknown option %s\n", argv[1]);
        return 2;
    }
    try
    {
        THeadlessDisplay Display;
        TApplication App(Display);
        App.Initialize();
        App.CreateForm(MainForm);
        MainForm->Show();
        App.ProcessMessages();
        const std::string Frame = FrameLine(Display.Presented());
        std::printf("fontconfig %d\nfreetype %d\nmapped -\n%s", FontconfigInitialised() ? 1 : 0, FreeTypeLoaded() ? 1 : 0, Frame.c_str());
        // What the entry does once its first frame is out.
        SaveFontCaches();
        return 0;
    }
    catch (const std::exception& Error)
    {
        std::fprintf(stderr, "%s\n", Error.what());
        return 1;
    }
}
