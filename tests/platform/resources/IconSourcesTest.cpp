// The drawn icon sources: their sizes, their colours, and that the picture carries the "25".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "SourceFile.h"
#include "platform/resources/IconFile.h"
#include "platform/resources/Xpm.h"

namespace {

constexpr std::uint32_t Black = 0xFF000000;
constexpr std::uint32_t Silver = 0xFFC0C0C0;
constexpr std::uint32_t Grey = 0xFF808080;
constexpr std::uint32_t Transparent = 0;

struct TSource
{
    const char* File;
    int Side;
};

const TSource Sources[] = {
    {"src/app/icons/MainIcon32.xpm", 32},
    {"src/app/icons/MainIcon16.xpm", 16},
    {"src/app/icons/MainIcon48.xpm", 48},
};

std::uint32_t PixelAt(const TIconImage& Image, int X, int Y)
{
    if (X < 0 || Y < 0 || X >= Image.Width || Y >= Image.Height)
        return Transparent;
    return Image.Pixels[static_cast<std::size_t>(Y * Image.Width + X)];
}

struct TBox
{
    int Left, Top, Right, Bottom;    // inclusive
};

// Black pixels with nothing transparent around them are ink on the face, not outline: the
// outline always touches the background or the hole of the ring. Returns their 8-connected blobs.
std::vector<TBox> InkBlobs(const TIconImage& Image)
{
    auto IsInk = [&](int X, int Y) {
        if (PixelAt(Image, X, Y) != Black)
            return false;
        for (int DY = -1; DY <= 1; ++DY)
            for (int DX = -1; DX <= 1; ++DX)
                if (PixelAt(Image, X + DX, Y + DY) == Transparent)
                    return false;
        return true;
    };
    std::vector<bool> Seen(Image.Pixels.size(), false);
    std::vector<TBox> Blobs;
    for (int Y = 0; Y < Image.Height; ++Y)
        for (int X = 0; X < Image.Width; ++X)
        {
            if (Seen[static_cast<std::size_t>(Y * Image.Width + X)] || !IsInk(X, Y))
                continue;
            TBox Box{X, Y, X, Y};
            std::vector<std::pair<int, int>> Stack{{X, Y}};
            Seen[static_cast<std::size_t>(Y * Image.Width + X)] = true;
            while (!Stack.empty())
            {
                const auto [PX, PY] = Stack.back();
                Stack.pop_back();
                Box = {std::min(Box.Left, PX), std::min(Box.Top, PY), std::max(Box.Right, PX), std::max(Box.Bottom, PY)};
                for (int DY = -1; DY <= 1; ++DY)
                    for (int DX = -1; DX <= 1; ++DX)
                    {
                        const int NX = PX + DX, NY = PY + DY;
                        if (NX < 0 || NY < 0 || NX >= Image.Width || NY >= Image.Height)
                            continue;
                        const std::size_t At = static_cast<std::size_t>(NY * Image.Width + NX);
                        if (!Seen[At] && IsInk(NX, NY))
                        {
                            Seen[At] = true;
                            Stack.push_back({NX, NY});
                        }
                    }
            }
            Blobs.push_back(Box);
        }
    return Blobs;
}

bool RowIsBlack(const TIconImage& Image, const TBox& Box, int Y)
{
    for (int X = Box.Left; X <= Box.Right; ++X)
        if (PixelAt(Image, X, Y) != Black)
            return false;
    return true;
}

}

TEST(IconSources, HaveTheirSizeAndOnlyBlackSilverGreyAndTransparent)
{
    for (const TSource& Source : Sources)
    {
        SCOPED_TRACE(Source.File);
        const TIconImage Image = DecodeXpm(ReadSourceFile(Source.File));
        ASSERT_EQ(Image.Width, Source.Side);
        ASSERT_EQ(Image.Height, Source.Side);
        const std::set<std::uint32_t> Used(Image.Pixels.begin(), Image.Pixels.end());
        EXPECT_EQ(Used, (std::set<std::uint32_t>{Black, Silver, Grey, Transparent}));
        // The background shows in the top corners and at both sides halfway down; the flat base
        // may run to the bottom corners.
        const int Last = Source.Side - 1;
        for (auto [X, Y] : {std::pair{0, 0}, {Last, 0}, {0, Last / 2}, {Last, Last / 2}})
            EXPECT_EQ(PixelAt(Image, X, Y), Transparent) << "at " << X << "," << Y;
    }
}

// The face carries two glyphs side by side: a "2" (closed by a full bar at its foot) and a "5"
// (a full bar on top), each as black ink away from the outline.
TEST(IconSources, BearTheNumber25OnTheFace)
{
    for (const TSource& Source : Sources)
    {
        SCOPED_TRACE(Source.File);
        const TIconImage Image = DecodeXpm(ReadSourceFile(Source.File));
        const std::vector<TBox> Blobs = InkBlobs(Image);
        ASSERT_EQ(Blobs.size(), 2u);
        const TBox& Two = Blobs[0].Left < Blobs[1].Left ? Blobs[0] : Blobs[1];
        const TBox& Five = Blobs[0].Left < Blobs[1].Left ? Blobs[1] : Blobs[0];
        EXPECT_LT(Two.Right, Five.Left);
        EXPECT_EQ(Two.Top, Five.Top);
        EXPECT_EQ(Two.Bottom, Five.Bottom);
        EXPECT_GE(Two.Bottom - Two.Top + 1, 5);
        EXPECT_GT(Two.Top, Source.Side / 3) << "the number sits on the body, below the ring";
        EXPECT_TRUE(RowIsBlack(Image, Two, Two.Bottom));
        EXPECT_TRUE(RowIsBlack(Image, Five, Five.Top));
        EXPECT_FALSE(RowIsBlack(Image, Two, Two.Top + 1));
    }
}

// What the program embeds as MAINICON: the 32 × 32 and 16 × 16 sources, with their image data of
// 744 and 296 bytes, and only the palette's black, silver and grey used.
TEST(IconSources, EncodeToTheMainIconImages)
{
    const TIconImage Image32 = DecodeXpm(ReadSourceFile("src/app/icons/MainIcon32.xpm"));
    const TIconImage Image16 = DecodeXpm(ReadSourceFile("src/app/icons/MainIcon16.xpm"));
    const std::string Ico = EncodeIco({Image32, Image16});
    ASSERT_EQ(Ico.size(), 6u + 2 * 16 + 744 + 296);
    const std::vector<TIconImage> Back = DecodeIco(Ico);
    ASSERT_EQ(Back.size(), 2u);
    EXPECT_EQ(Back[0].Pixels, Image32.Pixels);
    EXPECT_EQ(Back[1].Pixels, Image16.Pixels);
    // Colour indices used in the 4-bit bitmaps: 0 (black, and transparent under the mask),
    // 7 (silver) and 8 (grey).
    for (auto [Start, Size] : {std::pair<std::size_t, std::size_t>{38 + 104, 512}, {38 + 744 + 104, 128}})
    {
        std::set<int> Indices;
        for (std::size_t I = Start; I < Start + Size; ++I)
        {
            const auto Byte = static_cast<unsigned char>(Ico[I]);
            Indices.insert(Byte >> 4);
            Indices.insert(Byte & 15);
        }
        EXPECT_EQ(Indices, (std::set<int>{0, 7, 8}));
    }
}
