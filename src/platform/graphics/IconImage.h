#pragma once
// An icon image, as the icon codecs read and write it and a display sets it on its window.
#include <cstdint>
#include <vector>

// 0xAARRGGBB pixels, row by row from the top.
struct TIconImage
{
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
};
