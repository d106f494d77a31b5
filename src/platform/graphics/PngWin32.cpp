// PNG files on Windows, where there is no libpng: the format written with zlib. Written as 8-bit
// RGB; read are the 8-bit, non-interlaced kinds (grey, grey with alpha, RGB, RGBA, palette),
// which is every file the tests keep. Anything else is refused with its reason.
#include "platform/graphics/Png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace
{

[[noreturn]] void Fail(const std::string& Path, const std::string& Reason)
{
    throw std::runtime_error(Path + ": " + Reason);
}

// ReadPng compares these eight bytes first and starts its walk over the chunks right behind them.
constexpr std::array<unsigned char, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG numbers have their high byte first: 300 is written as 00 00 01 2C.
void PutBig32(std::vector<unsigned char>& Out, std::uint32_t Value)
{
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        Out.push_back(static_cast<unsigned char>(Value >> Shift));
}

// The reverse of PutBig32; the caller makes sure that four bytes can be read. Each byte is widened
// to unsigned before the shift, since as an int a byte of 0x80 or more would be shifted into the
// sign bit.
std::uint32_t Big32(const unsigned char* Bytes)
{
    return (std::uint32_t(Bytes[0]) << 24) | (std::uint32_t(Bytes[1]) << 16) | (std::uint32_t(Bytes[2]) << 8) | Bytes[3];
}

// A chunk is its length, a four-letter type, the data and a checksum. The length counts the data
// alone but the checksum covers type and data, which is why Start is taken only after the length
// has been written.
void PutChunk(std::vector<unsigned char>& Out, const char* Type, const std::vector<unsigned char>& Data)
{
    PutBig32(Out, static_cast<std::uint32_t>(Data.size()));
    const std::size_t Start = Out.size();
    Out.insert(Out.end(), Type, Type + 4);
    Out.insert(Out.end(), Data.begin(), Data.end());
    PutBig32(Out, static_cast<std::uint32_t>(crc32(0, Out.data() + Start, static_cast<uInt>(Out.size() - Start))));
}

// Picks whichever of left (A), above (B) and above left (C) lies nearest to A + B - C. Ties go to
// A, then B; the order is part of the format, as reader and writer must choose alike. With A 100,
// B 50 and C 60, P is 90, the distances are 10, 40 and 30, and A is returned.
int Paeth(int A, int B, int C)
{
    const int P = A + B - C;
    const int PA = std::abs(P - A), PB = std::abs(P - B), PC = std::abs(P - C);
    if (PA <= PB && PA <= PC)
        return A;
    return PB <= PC ? B : C;
}

}  // namespace

void WritePng(const std::string& Path, const TSurface& Surface)
{
    WritePng(Path, Surface, Surface.Bounds());
}

void WritePng(const std::string& Path, const TSurface& Surface, const TRect& Rect)
{
    const TRect Area = Rect.Intersect(Surface.Bounds());
    if (Area.IsEmpty())
        Fail(Path, "nothing to write: the area is empty or outside the surface");
    std::vector<unsigned char> Raw;
    // Each row is one filter byte and three bytes per pixel, so a row of 10 pixels takes 31 bytes.
    Raw.reserve(static_cast<std::size_t>(Area.Height()) * (1 + static_cast<std::size_t>(Area.Width()) * 3));
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
    {
        Raw.push_back(0);    // no filter
        for (int X = Area.Left; X < Area.Right; ++X)
        {
            const TPixel P = Surface.Pixel(X, Y);
            Raw.push_back(static_cast<unsigned char>(P >> 16));
            Raw.push_back(static_cast<unsigned char>(P >> 8));
            Raw.push_back(static_cast<unsigned char>(P));
        }
    }
    // compressBound gives the worst case, so pixels that do not shrink still fit. Packed goes into
    // compress2 as the room available and comes back as the length used, to which the buffer is
    // then cut.
    uLongf Packed = compressBound(static_cast<uLong>(Raw.size()));
    std::vector<unsigned char> Compressed(Packed);
    if (compress2(Compressed.data(), &Packed, Raw.data(), static_cast<uLong>(Raw.size()), 6) != Z_OK)
        Fail(Path, "zlib could not compress the pixels");
    Compressed.resize(Packed);

    std::vector<unsigned char> File(Signature.begin(), Signature.end());
    // Two four-byte sizes and five single bytes make 13, the least that ReadPng accepts for this
    // chunk.
    std::vector<unsigned char> Header;
    PutBig32(Header, static_cast<std::uint32_t>(Area.Width()));
    PutBig32(Header, static_cast<std::uint32_t>(Area.Height()));
    Header.insert(Header.end(), {8, 2, 0, 0, 0});    // 8-bit RGB, deflate, adaptive filters, no interlace
    PutChunk(File, "IHDR", Header);
    PutChunk(File, "IDAT", Compressed);
    PutChunk(File, "IEND", {});
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(File.data()), static_cast<std::streamsize>(File.size()));
    if (!Out)
        Fail(Path, "cannot write PNG: the file cannot be written");
}

TSurface ReadPng(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        Fail(Path, "cannot read PNG: the file cannot be opened");
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<unsigned char> File((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (File.size() < Signature.size() || !std::equal(Signature.begin(), Signature.end(), File.begin()))
        Fail(Path, "cannot read PNG: not a PNG file");
    std::uint32_t Width = 0, Height = 0;
    int Depth = 0, Kind = -1, Interlace = 0;
    std::vector<unsigned char> Palette, Packed;
    // Length, type and checksum take 12 bytes even in an empty chunk, so with fewer left there is
    // no further chunk to look at.
    for (std::size_t At = Signature.size(); At + 12 <= File.size();)
    {
        const std::uint32_t Length = Big32(&File[At]);
        // The loop condition guarantees that the subtraction cannot wrap, and a length from the
        // file is never added before it is checked. With 100 bytes and At 33, a Length up to 55
        // passes.
        if (Length > File.size() - At - 12)
            Fail(Path, "truncated chunk");
        const std::string Type(reinterpret_cast<const char*>(&File[At + 4]), 4);
        const unsigned char* Data = &File[At + 8];
        // The IDAT chunks are pieces of a single zlib stream, so they are joined in file order and
        // inflated only after the loop. Chunk types not named here are stepped over.
        if (Type == "IHDR" && Length >= 13)
        {
            Width = Big32(Data);
            Height = Big32(Data + 4);
            Depth = Data[8];
            Kind = Data[9];
            Interlace = Data[12];
        }
        else if (Type == "PLTE")
            Palette.assign(Data, Data + Length);
        else if (Type == "IDAT")
            Packed.insert(Packed.end(), Data, Data + Length);
        else if (Type == "IEND")
            break;
        At += 12 + Length;
    }
    // Samples per pixel for each colour kind; 0 marks a kind that is refused below.
    const int Channels = Kind == 0 ? 1 : Kind == 2 ? 3 : Kind == 3 ? 1 : Kind == 4 ? 2 : Kind == 6 ? 4 : 0;
    // Must come before the buffers are sized: at 16384 a side and four channels Raw already takes
    // about 1 GB.
    if (Width == 0 || Height == 0 || Width > 1u << 14 || Height > 1u << 14)
        Fail(Path, "no image, or an image too large");
    if (Depth != 8 || Channels == 0 || Interlace != 0)
        Fail(Path, "only 8-bit non-interlaced images are read here");
    const std::size_t Stride = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Channels);
    std::vector<unsigned char> Raw((Stride + 1) * Height);
    uLongf RawSize = static_cast<uLongf>(Raw.size());
    // Data too long for Raw makes uncompress fail, and data too short shows in RawSize, so past
    // this line every row is complete.
    if (uncompress(Raw.data(), &RawSize, Packed.data(), static_cast<uLong>(Packed.size())) != Z_OK || RawSize != Raw.size())
        Fail(Path, "the pixel data does not inflate to the image's size");

    // The filters refer to the row above, which for the first row counts as all zeros.
    std::vector<unsigned char> Previous(Stride, 0), Row(Stride);
    TSurface Result(static_cast<int>(Width), static_cast<int>(Height), 0);
    for (std::uint32_t Y = 0; Y < Height; ++Y)
    {
        const unsigned char* Line = &Raw[Y * (Stride + 1)];
        const int Filter = Line[0];
        for (std::size_t I = 0; I < Stride; ++I)
        {
            // A is the same channel one pixel to the left, B the one above, C the one above left;
            // beyond the left edge they are 0. A comes from Row, which holds finished bytes, so a
            // row has to be worked from left to right.
            const int A = I >= static_cast<std::size_t>(Channels) ? Row[I - static_cast<std::size_t>(Channels)] : 0;
            const int B = Previous[I];
            const int C = I >= static_cast<std::size_t>(Channels) ? Previous[I - static_cast<std::size_t>(Channels)] : 0;
            const int X = Line[1 + I];
            int Value = 0;
            switch (Filter)
            {
            case 0: Value = X; break;
            case 1: Value = X + A; break;
            case 2: Value = X + B; break;
            case 3: Value = X + (A + B) / 2; break;
            case 4: Value = X + Paeth(A, B, C); break;
            default: Fail(Path, "unknown row filter");
            }
            // Filter sums are taken modulo 256, which the cast does: X 250 and A 10 make 260,
            // stored as 4.
            Row[I] = static_cast<unsigned char>(Value);
        }
        for (std::uint32_t X = 0; X < Width; ++X)
        {
            const unsigned char* P = &Row[X * static_cast<std::size_t>(Channels)];
            // Grey images keep their first sample in all three channels. The alpha sample of kinds
            // 4 and 6 takes part in the unfiltering but not in the pixel.
            unsigned R = P[0], G = P[0], B = P[0];
            if (Channels >= 3)
            {
                G = P[1];
                B = P[2];
            }
            if (Kind == 3)
            {
                // Tests the last of the entry's three bytes: a palette of two colours has 6 bytes,
                // so index 1 (byte 5) passes and index 2 (byte 8) fails. Without a palette chunk
                // every index fails.
                if (std::size_t(P[0]) * 3 + 2 >= Palette.size())
                    Fail(Path, "palette index outside the palette");
                R = Palette[P[0] * 3u];
                G = Palette[P[0] * 3u + 1];
                B = Palette[P[0] * 3u + 2];
            }
            Result.SetPixel(static_cast<int>(X), static_cast<int>(Y), (R << 16) | (G << 8) | B);
        }
        // The finished row becomes the row above for the next pass. What is left in Row does no
        // harm, since each byte there is written before A reads it.
        Previous.swap(Row);
    }
    return Result;
}
