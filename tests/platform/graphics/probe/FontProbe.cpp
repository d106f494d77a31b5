// Asks for the faces named on the command line (name and height pairs) in a process of its own,
// and prints whether fontconfig was initialised and FreeType loaded, which of the font libraries
// are mapped into the process (read from /proc/self/maps, not from our own flags) and, per
// request, the face it got with a hash of its metrics and all 256 glyphs:
//   fontconfig 0|1
//   freetype 0|1
//   mapped <library,library...> or -
//   <family>|<file>|<cell height>|<advance of '0'>|<hash>
// Options before the pairs: --fontconfig-soname NAME and --freetype-soname NAME point the
// loader elsewhere; --prepare calls PrepareFonts first, as the program does at start;
// --truncate-glyph-cache empties the glyph cache file in place once the faces
// are loaded and before any glyph is read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/FontLibraries.h"
#include "platform/graphics/GlyphCache.h"

namespace
{

// The libraries fontconfig and FreeType bring, none of which the probe needs otherwise.
std::string MappedFontLibraries()
{
    std::ifstream Maps("/proc/self/maps");
    std::string Line;
    std::vector<std::string> Found;
    while (std::getline(Maps, Line))
        for (const char* Name : {"libfontconfig", "libfreetype", "libexpat", "libbrotlidec", "libbrotlicommon"})
            if (Line.find(std::string("/") + Name + ".so") != std::string::npos)
            {
                bool Known = false;
                for (const std::string& F : Found)
                    Known = Known || F == Name;
                if (!Known)
                    Found.emplace_back(Name);
            }
    std::string Result;
    for (const std::string& F : Found)
        Result += (Result.empty() ? "" : ",") + F;
    return Result.empty() ? "-" : Result;
}

void Mix(std::uint64_t& Hash, std::int64_t Value)
{
    for (int Shift = 0; Shift < 64; Shift += 8)
    {
        Hash ^= static_cast<std::uint8_t>(static_cast<std::uint64_t>(Value) >> Shift);
        Hash *= 0x100000001B3ULL;
    }
}

std::string HashOf(const TFontFace& Face)
{
    std::uint64_t Hash = 0xCBF29CE484222325ULL;
    const TFontMetrics& M = Face.Metrics();
    for (const int V : {M.Ascent, M.Descent, M.Height, M.InternalLeading, M.AverageCharWidth, M.UnderlineOffset, M.StrikeOutRise, M.LineThickness})
        Mix(Hash, V);
    for (int C = 0; C < 256; ++C)
    {
        const TGlyph& G = Face.Glyph(static_cast<unsigned char>(C));
        for (const int V : {G.Width, G.Height, G.Left, G.Top, G.Advance})
            Mix(Hash, V);
        Mix(Hash, static_cast<std::int64_t>(G.Coverage.size()));
        for (const std::uint8_t B : G.Coverage)
            Mix(Hash, B);
    }
    char Text[17];
    std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(Hash));
    return Text;
}

}    // namespace

int main(int argc, char** argv)
{
    try
    {
        int I = 1;
        std::string FontconfigSoname = "libfontconfig.so.1";
        std::string FreeTypeSoname = "libfreetype.so.6";
        bool TruncateGlyphCache = false;
        bool Save = true;
        bool Prepare = false;
        for (; I < argc && std::string_view(argv[I]).starts_with("--"); ++I)
        {
            const std::string_view Option = argv[I];
            if (Option == "--truncate-glyph-cache")
                TruncateGlyphCache = true;
            else if (Option == "--prepare")
                Prepare = true;
            else if (Option == "--no-save")
                Save = false;
            else if (Option == "--fontconfig-soname" && I + 1 < argc)
                FontconfigSoname = argv[++I];
            else if (Option == "--freetype-soname" && I + 1 < argc)
                FreeTypeSoname = argv[++I];
            else
            {
                std::fprintf(stderr, "unknown option %s\n", argv[I]);
                return 2;
            }
        }
        SetFontLibrarySonames(FontconfigSoname, FreeTypeSoname);
        if (Prepare)
            PrepareFonts();

        std::vector<std::shared_ptr<const TFontFace>> Faces;
        for (; I + 1 < argc; I += 2)
            Faces.push_back(GetFont({argv[I], std::atoi(argv[I + 1]), 0}));
        if (TruncateGlyphCache && truncate(DefaultGlyphCachePath().c_str(), 0) != 0)
        {
            std::perror("truncate");
            return 2;
        }
        std::string Lines;
        for (const auto& Face : Faces)
            Lines += Face->FamilyName() + "|" + Face->FilePath() + "|" + std::to_string(Face->Metrics().Height) + "|" +
                     std::to_string(Face->Glyph('0').Advance) + "|" + HashOf(*Face) + "\n";
        std::printf("fontconfig %d\nfreetype %d\nmapped %s\n%s", FontconfigInitialised() ? 1 : 0, FreeTypeLoaded() ? 1 : 0,
                    MappedFontLibraries().c_str(), Lines.c_str());
        // As the program does once its first frame is out.
        if (Save)
            SaveFontCaches();
        return 0;
    }
    catch (const std::exception& Error)
    {
        std::fprintf(stderr, "%s\n", Error.what());
        return 1;
    }
}
