// libFuzzer target: DecodeIco on arbitrary bytes. Whatever it accepts must be well formed, and a
// decoded 16-colour image must survive EncodeIco and DecodeIco unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/resources/IconFile.h"

namespace {

// Decodes the input and checks the size and pixel count of each image. Those made only of zero
// pixels and opaque palette colours are also encoded and decoded again, and must come back equal.
// Refusing the input is a normal end, but an EIconError in the second trip is not caught and so
// counts as a failure.
bool FitsThePalette(const TIconImage& Image)
{
    for (std::uint32_t Pixel : Image.Pixels)
    {
        if (Pixel == 0)
            continue;
        // The top byte is alpha: 0x80FF0000 is refused as half transparent.
        if (Pixel >> 24 != 0xFF)
            return false;
        bool Found = false;
        for (unsigned Rgb : StandardPalette16)
            Found = Found || Rgb == (Pixel & 0xFFFFFF);
        if (!Found)
            return false;
    }
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<TIconImage> Images;
    try
    {
        Images = DecodeIco(std::string_view(reinterpret_cast<const char*>(Data), Size));
    }
    catch (const EIconError&)
    {
        return 0;
    }
    for (const TIconImage& Image : Images)
    {
        // Multiplied as size_t, so large sides do not overflow int.
        if (Image.Width < 1 || Image.Height < 1 || Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * static_cast<std::size_t>(Image.Height))
            std::abort();
        if (!FitsThePalette(Image))
            continue;
        const std::vector<TIconImage> Back = DecodeIco(EncodeIco({Image}));
        if (Back.size() != 1 || Back[0].Width != Image.Width || Back[0].Height != Image.Height || Back[0].Pixels != Image.Pixels)
            std::abort();
    }
    return 0;
}
