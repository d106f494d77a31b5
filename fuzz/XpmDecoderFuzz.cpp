// libFuzzer target: DecodeXpm on arbitrary text. Whatever it accepts must be well formed; an
// image that a 16-colour icon can hold must survive EncodeIco and DecodeIco unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/resources/IconFile.h"
#include "platform/resources/Xpm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TIconImage Image;
    try
    {
        Image = DecodeXpm(std::string_view(reinterpret_cast<const char*>(Data), Size));
    }
    catch (const EIconError&)
    {
        return 0;
    }
    if (Image.Width < 1 || Image.Height < 1 || Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * static_cast<std::size_t>(Image.Height))
        std::abort();
    try
    {
        const std::vector<TIconImage> Back = DecodeIco(EncodeIco({Image}));
        if (Back.size() != 1 || Back[0].Pixels != Image.Pixels)
            std::abort();
    }
    catch (const EIconError&)
    {
        // Larger than 256 or colours beyond the palette: not an icon, which is fine here.
    }
    return 0;
}
