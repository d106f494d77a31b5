// Asks for the faces named on the command line (name and height pairs) in a process of its own,
// and prints whether fontconfig was initialised and, per request, the face it got:
//   fontconfig 0|1
//   <family>|<file>|<cell height>|<advance of '0'>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/graphics/Font.h"

int main(int argc, char** argv)
{
    try
    {
        std::string Faces;
        for (int I = 1; I + 1 < argc; I += 2)
        {
            const auto Face = GetFont({argv[I], std::atoi(argv[I + 1]), 0});
            Faces += Face->FamilyName() + "|" + Face->FilePath() + "|" + std::to_string(Face->Metrics().Height) + "|" +
                     std::to_string(Face->Glyph('0').Advance) + "\n";
        }
        std::printf("fontconfig %d\n%s", FontconfigInitialised() ? 1 : 0, Faces.c_str());
        return 0;
    }
    catch (const std::exception& Error)
    {
        std::fprintf(stderr, "%s\n", Error.what());
        return 1;
    }
}
