/*
 * Checks the icon encoder and decoder against exact bytes, against each other and against files
 * built here by hand. EncodeIco is compared with a literal layout and with known sizes and
 * offsets, then its output goes through DecodeIco and must give the same pixels back. BuildIco
 * supplies the depths that a 16-colour encoder cannot produce. The error tests compare whole
 * messages, so rewording one in the codec means changing it here too. Offsets in the tests count
 * from the start of the file: 6 bytes of header, 16 per directory entry, then the image data.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SourceFile.h"
#include "platform/resources/IconFile.h"
#include "platform/resources/Xpm.h"

namespace {

// The pixel count is the product of the sides, so Filled(0, 5, 0) has no pixels and its size is
// the only thing wrong with it.
TIconImage Filled(int Width, int Height, std::uint32_t Pixel)
{
    return {Width, Height, std::vector<std::uint32_t>(static_cast<std::size_t>(Width * Height), Pixel)};
}

// Takes ints so that values above 127 can be listed without narrowing errors; each keeps only its
// low 8 bits, so 256 becomes 0.
std::string Bytes(std::initializer_list<int> Values)
{
    std::string Out;
    for (int V : Values)
        Out += static_cast<char>(V);
    return Out;
}

// Overwrites two bytes in place, low byte first: 300 is stored as 0x2C 0x01. The string must
// already reach At + 1, since nothing here grows it.
void Put16(std::string& To, std::size_t At, unsigned Value)
{
    To[At] = static_cast<char>(Value & 0xFF);
    To[At + 1] = static_cast<char>((Value >> 8) & 0xFF);
}

// The low half goes first to stay little-endian. Negative fields are passed as their unsigned
// pattern, so -32 is written as E0 FF FF FF.
void Put32(std::string& To, std::size_t At, std::uint32_t Value)
{
    Put16(To, At, Value & 0xFFFF);
    Put16(To, At + 2, Value >> 16);
}

// Grows the string before writing, because Put32 needs its four bytes to exist.
void Append32(std::string& To, std::uint32_t Value)
{
    To.append(4, '\0');
    Put32(To, To.size() - 4, Value);
}

// An independent writer of one-image icon files of any depth, so the reader is checked against
// bytes it did not produce itself. Values are palette indices, or 0xAARRGGBB for 24 and 32 bits;
// rows top-down, Transparent marks mask bits.
struct TBitmapSpec
{
    int Bits;
    int Width;
    int Height;
    std::vector<std::uint32_t> Palette;    // 0xRRGGBB
    std::vector<std::uint32_t> Values;
    std::vector<bool> Transparent;
    // When false, no mask rows are written and Transparent is not read, so it may stay empty.
    bool WithMask = true;
    // Goes into the header as it stands. A palette shorter than the depth allows needs its length
    // here, because in a bitmap header 0 means the full 2^Bits entries.
    std::uint32_t ColoursUsed = 0;
};

std::string BuildIco(const TBitmapSpec& Spec)
{
    std::string Image;
    Append32(Image, 40);
    Append32(Image, static_cast<std::uint32_t>(Spec.Width));
    // The header height counts the colour rows and the mask rows together, and stays doubled even
    // when WithMask is false.
    Append32(Image, static_cast<std::uint32_t>(Spec.Height * 2));
    Image += Bytes({1, 0, Spec.Bits, 0});
    // Compression, image size and the two resolution fields; zero compression means plain
    // uncompressed rows.
    for (int I = 0; I < 4; ++I)
        Append32(Image, 0);
    Append32(Image, Spec.ColoursUsed);
    Append32(Image, 0);
    // Palette entries are stored as blue, green, red and a zero byte, the reverse of how 0xRRGGBB
    // reads.
    for (std::uint32_t Rgb : Spec.Palette)
        Image += Bytes({static_cast<int>(Rgb & 0xFF), static_cast<int>((Rgb >> 8) & 0xFF), static_cast<int>(Rgb >> 16), 0});
    // Rows are padded to whole groups of 32 bits. Two pixels of 24 bits take 48 bits, (48 + 31) /
    // 32 = 2 groups, so 8 bytes; nine pixels of 1 bit take 4 bytes.
    const std::size_t Stride = (static_cast<std::size_t>(Spec.Width * Spec.Bits) + 31) / 32 * 4;
    const std::size_t MaskStride = (static_cast<std::size_t>(Spec.Width) + 31) / 32 * 4;
    // Bitmap rows are stored from the bottom up, while Values runs from the top down.
    for (int Y = Spec.Height - 1; Y >= 0; --Y)
    {
        std::string Row(Stride, '\0');
        for (int X = 0; X < Spec.Width; ++X)
        {
            const std::uint32_t V = Spec.Values[static_cast<std::size_t>(Y * Spec.Width + X)];
            if (Spec.Bits <= 8)
            {
                const int Bit = X * Spec.Bits;
                // The leftmost pixel takes the highest bits of its byte. At 1 bit, X = 8 lands in
                // byte 1 shifted by 7; at 4 bits, X = 1 lands in byte 0 shifted by 0.
                Row[static_cast<std::size_t>(Bit / 8)] |= static_cast<char>(V << (8 - Spec.Bits - Bit % 8));
            }
            else
                for (int B = 0; B < Spec.Bits / 8; ++B)
                    Row[static_cast<std::size_t>(X * (Spec.Bits / 8) + B)] = static_cast<char>(V >> (8 * B));
        }
        Image += Row;
    }
    if (Spec.WithMask)
        for (int Y = Spec.Height - 1; Y >= 0; --Y)
        {
            std::string Row(MaskStride, '\0');
            for (int X = 0; X < Spec.Width; ++X)
                if (Spec.Transparent[static_cast<std::size_t>(Y * Spec.Width + X)])
                    Row[static_cast<std::size_t>(X / 8)] |= static_cast<char>(0x80 >> (X % 8));
            Image += Row;
        }
    std::string File = Bytes({0, 0, 1, 0, 1, 0, Spec.Width, Spec.Height, 0, 0, 1, 0, Spec.Bits, 0});
    Append32(File, static_cast<std::uint32_t>(Image.size()));
    // The image data starts right after the 6-byte header and the single 16-byte entry.
    Append32(File, 22);
    return File + Image;
}

// Four bytes per colour in the order blue, green, red, zero, which is why maroon has its 0x80
// third. The position in the list is the colour index found in the 4-bit rows.
const std::string StandardPaletteBytes = Bytes({
    0x00, 0x00, 0x00, 0, 0x00, 0x00, 0x80, 0, 0x00, 0x80, 0x00, 0, 0x00, 0x80, 0x80, 0,    // black maroon green olive
    0x80, 0x00, 0x00, 0, 0x80, 0x00, 0x80, 0, 0x80, 0x80, 0x00, 0, 0xC0, 0xC0, 0xC0, 0,    // navy purple teal silver
    0x80, 0x80, 0x80, 0, 0x00, 0x00, 0xFF, 0, 0x00, 0xFF, 0x00, 0, 0x00, 0xFF, 0xFF, 0,    // grey red lime yellow
    0xFF, 0x00, 0x00, 0, 0xFF, 0x00, 0xFF, 0, 0xFF, 0xFF, 0x00, 0, 0xFF, 0xFF, 0xFF, 0,    // blue fuchsia aqua white
});

}

// Every byte of a small file: directory, header, palette, bottom-up nibbles, padded mask rows.
TEST(EncodeIco, WritesTheClassicLayoutByteForByte)
{
    // The size 120 expected below is 40 for the header, 64 for the palette, and two rows of 4
    // bytes each for the colours and for the mask.
    const TIconImage Image{3, 2, {0xFF000000, 0xFFC0C0C0, 0x00000000, 0xFF808080, 0xFFFFFFFF, 0xFFFF0000}};
    const std::string Ico = EncodeIco({Image});
    const std::string Expected = Bytes({0, 0, 1, 0, 1, 0,                                      // icon, one image
                                        3, 2, 16, 0, 1, 0, 4, 0, 120, 0, 0, 0, 22, 0, 0, 0,    // directory entry
                                        40, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1, 0, 4, 0,       // header: height doubled
                                        0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
                                 + StandardPaletteBytes
                                 + Bytes({0x8F, 0x90, 0, 0,    // bottom row: grey white | red
                                          0x07, 0x00, 0, 0,    // top row: black silver | transparent as 0
                                          0x00, 0, 0, 0,       // bottom mask row: all opaque
                                          0x20, 0, 0, 0});     // top mask row: third pixel transparent
    EXPECT_EQ(Ico, Expected);
}

// For 32 x 32 the sum is 40 + 64 + 32 rows of 16 bytes + 32 mask rows of 4 = 744; for 16 x 16 it
// is 40 + 64 + 128 + 64 = 296. The second image therefore starts at 38 + 744 = 782.
TEST(EncodeIco, GivesImageDataOf744And296BytesWithTheStandardPalette)
{
    const std::string Ico = EncodeIco({Filled(32, 32, 0xFFC0C0C0), Filled(16, 16, 0)});
    ASSERT_EQ(Ico.size(), 6u + 32 + 744 + 296);
    const std::string Entries = Ico.substr(6, 32);
    EXPECT_EQ(Entries, Bytes({32, 32, 16, 0, 1, 0, 4, 0, 0xE8, 0x02, 0, 0, 38, 0, 0, 0,          // 744 at 38
                              16, 16, 16, 0, 1, 0, 4, 0, 0x28, 0x01, 0, 0, 0x0E, 0x03, 0, 0}));  // 296 at 782
    EXPECT_EQ(Ico.substr(38 + 40, 64), StandardPaletteBytes);
    EXPECT_EQ(Ico.substr(782 + 40, 64), StandardPaletteBytes);
    // Offset 8 of the bitmap header is the height, which must be doubled here but not in the
    // directory.
    EXPECT_EQ(Ico.substr(38 + 8, 4), Bytes({64, 0, 0, 0}));
    EXPECT_EQ(Ico.substr(782 + 8, 4), Bytes({32, 0, 0, 0}));
}

// Messages number images from 1 and give pixels as (x, y). The second case puts a valid image
// first to show that the number follows the faulty one.
TEST(EncodeIco, RefusesWhatA16ColourIconCannotHold)
{
    const struct
    {
        std::vector<TIconImage> Images;
        const char* Message;
    } Cases[] = {
        {{}, "icon file: no images to write"},
        {{Filled(0, 5, 0)}, "image 1: size 0 x 5 is outside 1 to 256"},
        {{Filled(2, 2, 0), Filled(257, 1, 0)}, "image 2: size 257 x 1 is outside 1 to 256"},
        {{TIconImage{2, 2, {0, 0, 0}}}, "image 1: 3 pixels do not fill 2 x 2"},
        {{TIconImage{2, 1, {0, 0xFF123456}}}, "image 1: pixel (1, 0) has colour #123456, which the 16-colour palette lacks"},
        {{TIconImage{1, 2, {0xFF000000, 0x80C0C0C0}}}, "image 1: pixel (0, 1) is partly transparent; a 16-colour icon has only opaque and transparent pixels"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Message);
        try
        {
            // Reaching the next line means nothing was thrown; the failure is recorded and the
            // remaining cases still run.
            EncodeIco(Case.Images);
            ADD_FAILURE() << "no error";
        }
        catch (const EIconError& Error)
        {
            EXPECT_STREQ(Error.what(), Case.Message);
        }
    }
}

TEST(DecodeIco, ReadsBackWhatEncodeIcoWrote)
{
    TIconImage AllColours{13, 7, {}};    // odd width: padded nibble and mask rows
    // Steps through the 16 opaque palette colours and then one transparent pixel. The 91 pixels
    // hold five full rounds of 17, so each colour and the transparent value occur. Transparent
    // pixels must be exactly 0, as that is what comes back.
    for (int I = 0; I < 13 * 7; ++I)
        AllColours.Pixels.push_back(I % 17 == 16 ? 0u : 0xFF000000u | StandardPalette16[I % 17]);
    const std::vector<std::vector<TIconImage>> Cases = {
        {DecodeXpm(ReadSourceFile("src/app/icons/MainIcon32.xpm")), DecodeXpm(ReadSourceFile("src/app/icons/MainIcon16.xpm"))},
        {DecodeXpm(ReadSourceFile("src/app/icons/MainIcon48.xpm"))},
        {AllColours},
        {Filled(1, 1, 0xFFFFFFFF)},
        {Filled(256, 2, 0xFF0000FF), Filled(1, 256, 0)},    // 256 is written as 0 in the directory
    };
    for (std::size_t I = 0; I < Cases.size(); ++I)
    {
        SCOPED_TRACE("case " + std::to_string(I));
        const std::vector<TIconImage> Back = DecodeIco(EncodeIco(Cases[I]));
        ASSERT_EQ(Back.size(), Cases[I].size());
        for (std::size_t J = 0; J < Back.size(); ++J)
        {
            EXPECT_EQ(Back[J].Width, Cases[I][J].Width);
            EXPECT_EQ(Back[J].Height, Cases[I][J].Height);
            EXPECT_EQ(Back[J].Pixels, Cases[I][J].Pixels);
        }
    }
}

TEST(DecodeIco, ReadsPalettisedAndDirectColourBitmaps)
{
    const std::uint32_t Red = 0xFF0000, Teal = 0x008080, White = 0xFFFFFF;
    struct TCase
    {
        const char* Name;
        TBitmapSpec Spec;
        // Pixels as 0xAARRGGBB from the top row down; a masked pixel is expected as 0, with its
        // colour dropped as well.
        std::vector<std::uint32_t> Expected;
    };
    const TCase Cases[] = {
        {"1 bit, 9 wide (row padding)",
         {1, 9, 2, {0x000000, White}, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1}, std::vector<bool>(18, false)},
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF,
          0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}},
        {"8 bit, short palette, mask",
         {8, 3, 2, {Red, Teal, White}, {0, 1, 2, 2, 1, 0}, {false, true, false, false, false, true}, true, 3},
         {0xFFFF0000, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF008080, 0}},
        {"24 bit",
         {24, 2, 2, {}, {0x123456, 0xABCDEF, 0x000000, 0xFFFFFF}, {false, false, true, false}},
         {0xFF123456, 0xFFABCDEF, 0, 0xFFFFFFFF}},
        {"32 bit, alpha kept, mask still applies",
         {32, 2, 2, {}, {0xFFFF0000, 0x800000FF, 0x0000FF00, 0xFF00FF00}, {false, false, false, true}},
         {0xFFFF0000, 0x800000FF, 0, 0}},
        {"32 bit, no alpha at all: the mask decides",
         {32, 2, 1, {}, {0x00112233, 0x00445566}, {false, true}},
         {0xFF112233, 0}},
        {"32 bit without a mask",
         {32, 1, 2, {}, {0xFF010203, 0x00040506}, {}, false},
         {0xFF010203, 0}},
    };
    // The 32-bit cases set out how alpha and mask combine. If some pixel has alpha, alpha is kept
    // and a pixel with alpha 0 becomes 0; if none has, as with 0x00112233, unmasked pixels become
    // opaque.
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const std::vector<TIconImage> Images = DecodeIco(BuildIco(Case.Spec));
        ASSERT_EQ(Images.size(), 1u);
        EXPECT_EQ(Images[0].Width, Case.Spec.Width);
        EXPECT_EQ(Images[0].Height, Case.Spec.Height);
        EXPECT_EQ(Images[0].Pixels, Case.Expected);
    }
}

TEST(DecodeIco, RejectsMalformedFilesWithTheirReason)
{
    // 32 × 32 at offset 38 (744 bytes), 16 × 16 at offset 782 (296 bytes); 1078 in all.
    const std::string Valid = EncodeIco({Filled(32, 32, 0xFFC0C0C0), Filled(16, 16, 0xFF000000)});
    // The fixed offsets in the cases hold only for this layout: 14 and 18 are the first entry's
    // size and offset, and 38 begins its bitmap header, with width at 42, height at 46, depth at
    // 52, compression at 54 and colour count at 70.
    ASSERT_EQ(Valid.size(), 1078u);
    const struct
    {
        const char* Message;
        // Damages one thing in a valid file, so that the expected message comes from the check for
        // that thing. The shortened sizes stop inside successive parts: the palette ends at 104,
        // the colour rows at 616 and the mask at 744, hence 90, 500 and 700. The offset 4294967295
        // also covers overflow, since adding 744 in 32 bits would wrap to 743 and seem to fit.
        std::function<void(std::string&)> Spoil;
    } Cases[] = {
        {"icon file: 0 bytes are too few for an icon header", [](std::string& F) { F.clear(); }},
        {"icon file: 5 bytes are too few for an icon header", [](std::string& F) { F.resize(5); }},
        {"icon file: not an icon (reserved 0, type 2)", [](std::string& F) { Put16(F, 2, 2); }},
        {"icon file: not an icon (reserved 1, type 1)", [](std::string& F) { Put16(F, 0, 1); }},
        {"icon file: holds no images", [](std::string& F) { Put16(F, 4, 0); }},
        {"icon file: 300 images are more than 256", [](std::string& F) { Put16(F, 4, 300); }},
        {"icon file: the directory of 100 images runs past the end of the file (1078 bytes)", [](std::string& F) { Put16(F, 4, 100); }},
        {"image 2: 296 bytes at offset 782 run past the end of the file (800 bytes)", [](std::string& F) { F.resize(800); }},
        {"image 1: 744 bytes at offset 4294967295 run past the end of the file (1078 bytes)", [](std::string& F) { Put32(F, 18, 0xFFFFFFFF); }},
        {"image 1: 4294967295 bytes at offset 38 run past the end of the file (1078 bytes)", [](std::string& F) { Put32(F, 14, 0xFFFFFFFF); }},
        {"image 1: PNG-compressed images are not supported", [](std::string& F) { F.replace(38, 8, "\x89PNG\r\n\x1a\n"); }},
        {"image 1: its 30 bytes are too few for a bitmap header", [](std::string& F) { Put32(F, 14, 30); }},
        {"image 1: bitmap header size 12 is not supported", [](std::string& F) { Put32(F, 38, 12); }},
        {"image 1: bitmap header size 800 is not supported", [](std::string& F) { Put32(F, 38, 800); }},
        {"image 1: width 0 is outside 1 to 256", [](std::string& F) { Put32(F, 42, 0); }},
        {"image 1: width -32 is outside 1 to 256", [](std::string& F) { Put32(F, 42, static_cast<std::uint32_t>(-32)); }},
        {"image 2: bitmap height 33 is not twice a height of 1 to 256", [](std::string& F) { Put32(F, 782 + 8, 33); }},
        {"image 1: bitmap height -64 is not twice a height of 1 to 256", [](std::string& F) { Put32(F, 46, static_cast<std::uint32_t>(-64)); }},
        {"image 1: 16 bits per pixel are not supported (1, 4, 8, 24 or 32)", [](std::string& F) { Put16(F, 52, 16); }},
        {"image 1: compression 1 is not supported, only uncompressed bitmaps", [](std::string& F) { Put32(F, 54, 1); }},
        {"image 1: a palette of 17 colours is too long for 4 bits per pixel", [](std::string& F) { Put32(F, 70, 17); }},
        {"image 1: the palette runs past the end of the image data", [](std::string& F) { Put32(F, 14, 90); }},
        {"image 1: the colour bitmap runs past the end of the image data", [](std::string& F) { Put32(F, 14, 500); }},
        {"image 1: the transparency mask runs past the end of the image data", [](std::string& F) { Put32(F, 14, 700); }},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Message);
        // A fresh copy for each case, so damage does not build up.
        std::string File = Valid;
        Case.Spoil(File);
        try
        {
            DecodeIco(File);
            ADD_FAILURE() << "no error";
        }
        catch (const EIconError& Error)
        {
            EXPECT_STREQ(Error.what(), Case.Message);
        }
    }
}

TEST(DecodeIco, RejectsAnIndexBeyondAShortPalette)
{
    // Index 5 fits in 8 bits but the palette has just two entries, and the header says so. The
    // first pixel uses the last valid index, 1, so the error must name the second.
    const TBitmapSpec Spec{8, 2, 1, {0x000000, 0xFFFFFF}, {1, 5}, {false, false}, true, 2};
    try
    {
        DecodeIco(BuildIco(Spec));
        ADD_FAILURE() << "no error";
    }
    catch (const EIconError& Error)
    {
        EXPECT_STREQ(Error.what(), "image 1: colour index 5 at pixel (1, 0) is outside the palette of 2 colours");
    }
}
