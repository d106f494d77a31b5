#pragma once
// Windows .ico files: the classic form, each image a BITMAPINFOHEADER with doubled height, a
// palette, the colour bitmap and the 1-bit AND mask, rows bottom-up and padded to 32 bits.
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/IconImage.h"
#include "platform/resources/IconError.h"

// Writes 16-colour images over the standard palette (black, maroon, green, olive, navy, purple,
// teal, silver, grey, red, lime, yellow, blue, fuchsia, aqua, white). Every pixel must be fully
// transparent (alpha 0) or opaque in one of those colours; a transparent pixel is written as index
// 0 with its mask bit set. A 32 × 32 image takes 744 bytes, a 16 × 16 one 296.
// Throws EIconError for an empty list, a size outside 1–256 or a colour the palette lacks.
std::string EncodeIco(const std::vector<TIconImage>& Images);

// Reads every image of an icon file: 1-, 4- and 8-bit palettised, 24- and 32-bit uncompressed.
// Pixels where the mask says transparent are 0; a 32-bit image uses its alpha (its mask too).
// PNG-compressed images and other compressions are refused. Throws EIconError "image N: what"
// (N from 1) or "icon file: what".
std::vector<TIconImage> DecodeIco(std::string_view Bytes);

// The standard 16-colour palette as 0xRRGGBB, in palette order.
extern const unsigned StandardPalette16[16];
