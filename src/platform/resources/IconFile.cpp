/*
 * Writes icon files of 16-colour bitmaps with a transparency mask, and reads icon files whose
 * images are uncompressed bitmaps of 1, 4, 8, 24 or 32 bits per pixel. EncodeIco checks and
 * encodes all images before it writes the directory, because an entry's offset depends on the
 * sizes of the images before it. DecodeIco cuts each image's bytes out by its directory entry,
 * ReadLayout checks where the parts lie, and only then are pixels read. Numbers are little-endian
 * and bitmap rows run bottom-up, while TIconImage runs top-down. Flaws end in EIconError, with
 * images counted from 1.
 */
#include "platform/resources/IconFile.h"

#include <cstdint>
#include <string>

// The values are 0xRRGGBB. A written pixel is a position in this table and EncodeImage writes the
// table in the same order, so the two always agree.
const unsigned StandardPalette16[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

namespace {

constexpr std::size_t DirectoryHeaderSize = 6;
constexpr std::size_t DirectoryEntrySize = 16;
// The header size that is written and the smallest that is read. A file may state a larger one,
// and its palette then starts after that.
constexpr std::size_t BitmapHeaderSize = 40;
// No real icon comes near this; it bounds what a hostile directory can make us decode.
constexpr std::size_t MaxImages = 256;
// Limits both sides in both directions; it is also the largest size the one-byte directory fields
// can express.
constexpr int MaxSide = 256;

// Low byte first: 0x1234 is written as 34 12. Bits above the sixteenth are dropped.
void PutU16(std::string& Out, unsigned Value)
{
    Out += static_cast<char>(Value & 0xFF);
    Out += static_cast<char>((Value >> 8) & 0xFF);
}

void PutU32(std::string& Out, std::uint32_t Value)
{
    for (int Shift = 0; Shift < 32; Shift += 8)
        Out += static_cast<char>((Value >> Shift) & 0xFF);
}

// The casts go through unsigned char because plain char may be signed, and 0xFF would then widen
// to 0xFFFFFFFF. Nothing is checked here: the caller must know that At + 1 lies within Bytes.
std::uint32_t U16(std::string_view Bytes, std::size_t At)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(Bytes[At]))
           | static_cast<std::uint32_t>(static_cast<unsigned char>(Bytes[At + 1])) << 8;
}

std::uint32_t U32(std::string_view Bytes, std::size_t At)
{
    return U16(Bytes, At) | U16(Bytes, At + 2) << 16;
}

// The header's width and height are signed; read this way a set top bit gives a negative number,
// which the range checks refuse.
std::int32_t I32(std::string_view Bytes, std::size_t At)
{
    return static_cast<std::int32_t>(U32(Bytes, At));
}

// Bytes per row of a bitmap, padded to 32 bits.
std::size_t Stride(int Width, int BitsPerPixel)
{
    // Rounds the bits up to whole 32-bit words: 32 pixels of 1 bit take 4 bytes, 33 pixels take 8.
    return (static_cast<std::size_t>(Width) * static_cast<std::size_t>(BitsPerPixel) + 31) / 32 * 4;
}

// Number is the image's place in the file counted from 1, so callers with a loop index pass I + 1.
[[noreturn]] void FailImage(std::size_t Number, const std::string& Message)
{
    throw EIconError("image " + std::to_string(Number) + ": " + Message);
}

[[noreturn]] void FailFile(const std::string& Message)
{
    throw EIconError("icon file: " + Message);
}

std::string HexColour(std::uint32_t Rgb)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string Out = "#";
    // Six hex digits, highest first: 0x0080FF gives #0080FF.
    for (int Shift = 20; Shift >= 0; Shift -= 4)
        Out += Hex[(Rgb >> Shift) & 15];
    return Out;
}

std::string At(int X, int Y)
{
    return "(" + std::to_string(X) + ", " + std::to_string(Y) + ")";
}

// The palette index of an icon pixel, and whether it is transparent.
struct TIndexedPixel
{
    // A position in StandardPalette16; 0 for a transparent pixel.
    unsigned Index;
    bool Transparent;
};

// Colours have to match a palette entry exactly, since nothing is rounded to the nearest one.
// Number, X and Y also go into the error messages.
TIndexedPixel IndexOf(std::size_t Number, const TIconImage& Image, int X, int Y)
{
    const std::uint32_t Pixel = Image.Pixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Image.Width) + static_cast<std::size_t>(X)];
    const std::uint32_t Alpha = Pixel >> 24;
    // The colour bits of a transparent pixel are ignored. Index 0 is black, which leaves the
    // background unchanged where an icon is drawn in the classic way, with the mask by AND and the
    // colours by XOR.
    if (Alpha == 0)
        return {0, true};
    if (Alpha != 0xFF)
        FailImage(Number, "pixel " + At(X, Y) + " is partly transparent; a 16-colour icon has only opaque and transparent pixels");
    for (unsigned I = 0; I < 16; ++I)
        if (StandardPalette16[I] == (Pixel & 0xFFFFFF))
            return {I, false};
    FailImage(Number, "pixel " + At(X, Y) + " has colour " + HexColour(Pixel & 0xFFFFFF) + ", which the 16-colour palette lacks");
}

// Builds header, palette, colour rows and mask rows, in that order. The size and the pixel count
// must have been checked already, as EncodeIco does, because IndexOf reads Pixels without a bounds
// check. A 32 x 32 image has strides of 16 and 4 and comes to 40 + 64 + 640 = 744 bytes.
std::string EncodeImage(std::size_t Number, const TIconImage& Image)
{
    const std::size_t ColourStride = Stride(Image.Width, 4);
    const std::size_t MaskStride = Stride(Image.Width, 1);
    const std::size_t Height = static_cast<std::size_t>(Image.Height);
    std::string Out;
    PutU32(Out, BitmapHeaderSize);
    PutU32(Out, static_cast<std::uint32_t>(Image.Width));
    PutU32(Out, static_cast<std::uint32_t>(Image.Height * 2));    // colour bitmap and mask
    PutU16(Out, 1);                                               // planes
    PutU16(Out, 4);                                               // bits per pixel
    PutU32(Out, 0);                                               // uncompressed
    PutU32(Out, static_cast<std::uint32_t>((ColourStride + MaskStride) * Height));
    PutU32(Out, 0);    // pixels per metre, x and y
    PutU32(Out, 0);
    PutU32(Out, 0);    // colours used: all 16
    PutU32(Out, 0);    // colours important: all
    // A palette entry is blue, green, red and an unused zero byte.
    for (unsigned Rgb : StandardPalette16)
    {
        Out += static_cast<char>(Rgb & 0xFF);
        Out += static_cast<char>((Rgb >> 8) & 0xFF);
        Out += static_cast<char>((Rgb >> 16) & 0xFF);
        Out += '\0';
    }
    const std::size_t ColourStart = Out.size();
    // The zeros matter: indices and mask bits are ORed in below, row padding stays 0, and a mask
    // bit left at 0 means opaque.
    Out.resize(ColourStart + (ColourStride + MaskStride) * Height, '\0');
    const std::size_t MaskStart = ColourStart + ColourStride * Height;
    for (int Y = 0; Y < Image.Height; ++Y)
    {
        const std::size_t Row = static_cast<std::size_t>(Image.Height - 1 - Y);    // bottom-up
        for (int X = 0; X < Image.Width; ++X)
        {
            const TIndexedPixel Pixel = IndexOf(Number, Image, X, Y);
            const std::size_t UX = static_cast<std::size_t>(X);
            // Two pixels share a byte, the left one in the high half: pixels 4 and 5 both go into
            // byte 2 of the row.
            char& ColourByte = Out[ColourStart + Row * ColourStride + UX / 2];
            ColourByte = static_cast<char>(ColourByte | (UX % 2 == 0 ? Pixel.Index << 4 : Pixel.Index));
            if (Pixel.Transparent)
            {
                // Eight pixels share a mask byte, the leftmost in the highest bit: X 10 sets 0x20
                // in byte 1 of the row.
                char& MaskByte = Out[MaskStart + Row * MaskStride + UX / 8];
                MaskByte = static_cast<char>(MaskByte | (0x80 >> (UX % 8)));
            }
        }
    }
    return Out;
}

// Where the parts of one image lie in its data, read from its bitmap header: each checked to lie
// within the data, so the pixels can be read without further bounds checks.
struct TBitmapLayout
{
    int Width = 0;
    int Height = 0;
    int Bits = 0;
    // Counted in entries of four bytes, whereas the starts and strides below are in bytes, the
    // starts from the beginning of the image's data.
    std::size_t PaletteSize = 0;
    std::size_t PaletteStart = 0;
    std::size_t ColourStart = 0;
    std::size_t ColourStride = 0;
    std::size_t MaskStart = 0;
    std::size_t MaskStride = 0;
    // Can be false only for a 32-bit image, as ReadLayout refuses the others without a complete
    // mask.
    bool HasMask = false;
};

// Up to 8 bits a count of 0 stands for the full palette, 16 entries at 4 bits. A shorter palette
// is allowed, which is why PalettePixel still has to check each index.
std::size_t PaletteSize(std::size_t Number, int Bits, std::uint32_t ColoursUsed)
{
    if (Bits <= 8)
    {
        const std::uint32_t Full = 1u << Bits;
        if (ColoursUsed > Full)
            FailImage(Number, "a palette of " + std::to_string(ColoursUsed) + " colours is too long for " + std::to_string(Bits) + " bits per pixel");
        return ColoursUsed == 0 ? Full : ColoursUsed;
    }
    if (ColoursUsed > 256)
        FailImage(Number, "a palette of " + std::to_string(ColoursUsed) + " colours is too long");
    return ColoursUsed;    // an optimisation hint in direct-colour bitmaps: skipped
}

// The order of the checks matters: the data must hold a header before its fields are read, and
// sides and depth must be in range before sizes are computed from them. The colour rows then come
// to at most 256 x 256 x 4 bytes, so the sums below stay small.
TBitmapLayout ReadLayout(std::size_t Number, std::string_view Data)
{
    static const char PngSignature[] = "\x89PNG\r\n\x1a\n";
    // Tested before the header so that such an image gets a message of its own. Data shorter than
    // 8 bytes simply compares unequal.
    if (Data.substr(0, 8) == std::string_view(PngSignature, 8))
        FailImage(Number, "PNG-compressed images are not supported");
    if (Data.size() < BitmapHeaderSize)
        FailImage(Number, "its " + std::to_string(Data.size()) + " bytes are too few for a bitmap header");
    const std::uint32_t HeaderSize = U32(Data, 0);
    // A size beyond the data is refused here, so the palette's start is known to lie within it or
    // at its end.
    if (HeaderSize < BitmapHeaderSize || HeaderSize > Data.size())
        FailImage(Number, "bitmap header size " + std::to_string(HeaderSize) + " is not supported");
    const std::int32_t Width = I32(Data, 4);
    const std::int32_t DoubleHeight = I32(Data, 8);
    const unsigned BitsPerPixel = U16(Data, 14);
    const std::uint32_t Compression = U32(Data, 16);
    const std::uint32_t ColoursUsed = U32(Data, 32);
    if (Width < 1 || Width > MaxSide)
        FailImage(Number, "width " + std::to_string(Width) + " is outside 1 to " + std::to_string(MaxSide));
    // The stated height counts the colour rows and the mask rows together: an icon 32 pixels high
    // says 64.
    if (DoubleHeight < 2 || DoubleHeight > 2 * MaxSide || DoubleHeight % 2 != 0)
        FailImage(Number, "bitmap height " + std::to_string(DoubleHeight) + " is not twice a height of 1 to " + std::to_string(MaxSide));
    // PaletteSize shifts by this number, and PalettePixel needs each pixel to lie within a single
    // byte, which holds for 1, 4 and 8.
    if (BitsPerPixel != 1 && BitsPerPixel != 4 && BitsPerPixel != 8 && BitsPerPixel != 24 && BitsPerPixel != 32)
        FailImage(Number, std::to_string(BitsPerPixel) + " bits per pixel are not supported (1, 4, 8, 24 or 32)");
    if (Compression != 0)
        FailImage(Number, "compression " + std::to_string(Compression) + " is not supported, only uncompressed bitmaps");

    TBitmapLayout L;
    L.Width = Width;
    L.Height = DoubleHeight / 2;
    L.Bits = static_cast<int>(BitsPerPixel);
    L.PaletteSize = PaletteSize(Number, L.Bits, ColoursUsed);
    L.PaletteStart = HeaderSize;
    L.ColourStart = L.PaletteStart + L.PaletteSize * 4;
    L.ColourStride = Stride(Width, L.Bits);
    L.MaskStride = Stride(Width, 1);
    const std::size_t Rows = static_cast<std::size_t>(L.Height);
    // A 32 x 32 image of 4 bits with a 40-byte header and 16 colours has its colours at 104 and
    // its mask at 104 + 16 x 32 = 616, and ends at 744.
    L.MaskStart = L.ColourStart + L.ColourStride * Rows;
    if (L.ColourStart > Data.size())
        FailImage(Number, "the palette runs past the end of the image data");
    if (L.MaskStart > Data.size())
        FailImage(Number, "the colour bitmap runs past the end of the image data");
    // A 32-bit image carries its transparency in the alpha bytes; the mask may then be left off.
    L.HasMask = L.MaskStart + L.MaskStride * Rows <= Data.size();
    if (!L.HasMask && L.Bits != 32)
        FailImage(Number, "the transparency mask runs past the end of the image data");
    return L;
}

// Row counts as the file does, from the bottom, and not as TIconImage does. Without a mask no
// pixel is masked.
bool Masked(const TBitmapLayout& L, std::string_view Data, std::size_t X, std::size_t Row)
{
    return L.HasMask && (static_cast<unsigned char>(Data[L.MaskStart + Row * L.MaskStride + X / 8]) & (0x80 >> (X % 8))) != 0;
}

// Whether a 32-bit image uses its alpha bytes at all: one that leaves them all 0 is opaque.
bool UsesAlpha(const TBitmapLayout& L, std::string_view Data)
{
    if (L.Bits != 32)
        return false;
    // One alpha byte other than 0 settles it for the whole image; pixels under the mask are looked
    // at too.
    for (std::size_t Row = 0; Row < static_cast<std::size_t>(L.Height); ++Row)
        for (std::size_t X = 0; X < static_cast<std::size_t>(L.Width); ++X)
            if (Data[L.ColourStart + Row * L.ColourStride + X * 4 + 3] != 0)
                return true;
    return false;
}

// Reads a pixel of 1, 4 or 8 bits and returns its palette colour as opaque. Y serves only the
// error message; the row to read is given by RowStart.
std::uint32_t PalettePixel(std::size_t Number, const TBitmapLayout& L, std::string_view Data, std::size_t RowStart, std::size_t X, std::size_t Y)
{
    const std::size_t BitOffset = X * static_cast<std::size_t>(L.Bits);
    const unsigned Byte = static_cast<unsigned char>(Data[RowStart + BitOffset / 8]);
    // The leftmost pixel has the highest bits. At 4 bits and X 3 the offset is 12 bits: byte 1,
    // shifted by 8 - 4 - 4 = 0, so the low half is taken. At 8 bits the shift is 0 as well.
    const unsigned Index = (Byte >> (8 - L.Bits - static_cast<int>(BitOffset % 8))) & ((1u << L.Bits) - 1);
    if (Index >= L.PaletteSize)
        FailImage(Number, "colour index " + std::to_string(Index) + " at pixel " + At(static_cast<int>(X), static_cast<int>(Y))
                              + " is outside the palette of " + std::to_string(L.PaletteSize) + " colours");
    const std::size_t Entry = L.PaletteStart + Index * 4;
    return 0xFF000000u | static_cast<std::uint32_t>(static_cast<unsigned char>(Data[Entry + 2])) << 16
           | static_cast<std::uint32_t>(static_cast<unsigned char>(Data[Entry + 1])) << 8
           | static_cast<unsigned char>(Data[Entry]);
}

// Reads a pixel of 24 or 32 bits. Alpha may be true only for 32 bits, as UsesAlpha ensures,
// because a 24-bit pixel has no fourth byte. Without it the pixel is opaque.
std::uint32_t DirectPixel(const TBitmapLayout& L, std::string_view Data, std::size_t RowStart, std::size_t X, bool Alpha)
{
    const std::size_t At = RowStart + X * static_cast<std::size_t>(L.Bits / 8);
    const std::uint32_t PixelAlpha = Alpha ? static_cast<unsigned char>(Data[At + 3]) : 0xFFu;
    // A wholly transparent pixel becomes plain 0, the same as a masked one, whatever its colour
    // bytes hold.
    if (PixelAlpha == 0)
        return 0;
    return PixelAlpha << 24 | static_cast<std::uint32_t>(static_cast<unsigned char>(Data[At + 2])) << 16
           | static_cast<std::uint32_t>(static_cast<unsigned char>(Data[At + 1])) << 8
           | static_cast<unsigned char>(Data[At]);
}

TIconImage DecodeImage(std::size_t Number, std::string_view Data)
{
    const TBitmapLayout L = ReadLayout(Number, Data);
    const std::size_t W = static_cast<std::size_t>(L.Width);
    const std::size_t Rows = static_cast<std::size_t>(L.Height);
    TIconImage Image;
    Image.Width = L.Width;
    Image.Height = L.Height;
    // Starts out transparent throughout, so the loop can simply pass over masked pixels.
    Image.Pixels.assign(W * Rows, 0);
    // Decided once for the image, since a single alpha byte of 0 does not tell a transparent pixel
    // from an image that leaves alpha unused.
    const bool Alpha = UsesAlpha(L, Data);
    for (std::size_t Row = 0; Row < Rows; ++Row)
    {
        const std::size_t Y = Rows - 1 - Row;    // bottom-up
        const std::size_t RowStart = L.ColourStart + Row * L.ColourStride;
        // A masked pixel is not decoded at all, so a colour index outside the palette is no error
        // there.
        for (std::size_t X = 0; X < W; ++X)
            if (!Masked(L, Data, X, Row))
                Image.Pixels[Y * W + X] = L.Bits <= 8 ? PalettePixel(Number, L, Data, RowStart, X, Y) : DirectPixel(L, Data, RowStart, X, Alpha);
    }
    return Image;
}

}

std::string EncodeIco(const std::vector<TIconImage>& Images)
{
    if (Images.empty())
        throw EIconError("icon file: no images to write");
    if (Images.size() > MaxImages)
        throw EIconError("icon file: " + std::to_string(Images.size()) + " images are more than " + std::to_string(MaxImages));
    std::vector<std::string> Encoded;
    for (std::size_t I = 0; I < Images.size(); ++I)
    {
        const TIconImage& Image = Images[I];
        if (Image.Width < 1 || Image.Width > MaxSide || Image.Height < 1 || Image.Height > MaxSide)
            FailImage(I + 1, "size " + std::to_string(Image.Width) + " x " + std::to_string(Image.Height) + " is outside 1 to " + std::to_string(MaxSide));
        // IndexOf computes its position from Width and Height, so Pixels must hold exactly that
        // many.
        if (Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * static_cast<std::size_t>(Image.Height))
            FailImage(I + 1, std::to_string(Image.Pixels.size()) + " pixels do not fill " + std::to_string(Image.Width) + " x " + std::to_string(Image.Height));
        Encoded.push_back(EncodeImage(I + 1, Image));
    }

    std::string Out;
    PutU16(Out, 0);    // reserved
    PutU16(Out, 1);    // an icon, not a cursor
    PutU16(Out, static_cast<unsigned>(Images.size()));
    // The first image follows the directory directly. With two images of 32 x 32 the first lies at
    // 6 + 2 x 16 = 38 and the second at 38 + 744 = 782.
    std::size_t Offset = DirectoryHeaderSize + DirectoryEntrySize * Images.size();
    for (std::size_t I = 0; I < Images.size(); ++I)
    {
        // A side of 256 is written as 0: the field is one byte.
        Out += static_cast<char>(Images[I].Width & 0xFF);
        Out += static_cast<char>(Images[I].Height & 0xFF);
        Out += static_cast<char>(16);    // colours
        Out += '\0';
        PutU16(Out, 1);                  // planes
        PutU16(Out, 4);                  // bits per pixel
        PutU32(Out, static_cast<std::uint32_t>(Encoded[I].size()));
        PutU32(Out, static_cast<std::uint32_t>(Offset));
        Offset += Encoded[I].size();
    }
    // The images have to follow in directory order with nothing between them, or the offsets
    // written above would not fit.
    for (const std::string& Image : Encoded)
        Out += Image;
    return Out;
}

// A flaw in one image throws for the whole file; the images decoded before it are not returned.
std::vector<TIconImage> DecodeIco(std::string_view Bytes)
{
    if (Bytes.size() < DirectoryHeaderSize)
        FailFile(std::to_string(Bytes.size()) + " bytes are too few for an icon header");
    const std::uint32_t Reserved = U16(Bytes, 0);
    const std::uint32_t Type = U16(Bytes, 2);
    const std::size_t Count = U16(Bytes, 4);
    if (Reserved != 0 || Type != 1)
        FailFile("not an icon (reserved " + std::to_string(Reserved) + ", type " + std::to_string(Type) + ")");
    if (Count == 0)
        FailFile("holds no images");
    if (Count > MaxImages)
        FailFile(std::to_string(Count) + " images are more than " + std::to_string(MaxImages));
    // Once this holds, the loop can read each directory entry without a further check.
    if (DirectoryHeaderSize + DirectoryEntrySize * Count > Bytes.size())
        FailFile("the directory of " + std::to_string(Count) + " images runs past the end of the file (" + std::to_string(Bytes.size()) + " bytes)");

    std::vector<TIconImage> Images;
    for (std::size_t I = 0; I < Count; ++I)
    {
        // Only the length and the offset are taken from the entry. Size and depth come from the
        // bitmap's own header, so the entry's other fields are not compared with it.
        const std::size_t Entry = DirectoryHeaderSize + DirectoryEntrySize * I;
        const std::size_t Size = U32(Bytes, Entry + 8);
        const std::size_t Offset = U32(Bytes, Entry + 12);
        // Offset is tested first so that the subtraction cannot wrap. Adding Offset and Size
        // instead could overflow where size_t has 32 bits.
        if (Offset > Bytes.size() || Size > Bytes.size() - Offset)
            FailImage(I + 1, std::to_string(Size) + " bytes at offset " + std::to_string(Offset) + " run past the end of the file (" + std::to_string(Bytes.size()) + " bytes)");
        // The part is a view into Bytes, not a copy, and the positions in TBitmapLayout count from
        // its start.
        Images.push_back(DecodeImage(I + 1, Bytes.substr(Offset, Size)));
    }
    return Images;
}
