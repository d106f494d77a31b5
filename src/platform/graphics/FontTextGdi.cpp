// What Font.h declares beside the faces, for the GDI build: text measuring, the classic MulDiv,
// and Windows-1252 to Unicode.
#include <array>
#include <climits>

#include "platform/graphics/Font.h"

namespace
{

// Indexed by the byte minus 0x80. The five bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to themselves, so every lookup yields a character.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,    // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,    // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,    // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,    // 0x98
};

}  // namespace

// Adds up the advances without kerning or line breaks; empty text has width 0 but still the full
// line height.
TTextExtent MeasureText(const TFontFace& Face, std::string_view Text)
{
    int Width = 0;
    for (const char Character : Text)
        Width += Face.Glyph(static_cast<unsigned char>(Character)).Advance;
    return {Width, Face.Metrics().Height};
}

// The result -1 is ambiguous: it marks a zero denominator or an overflow, but can also be a true
// quotient.
int MulDiv(int Number, int Numerator, int Denominator)
{
    if (Denominator == 0)
        return -1;
    // The product of two ints can exceed 32 bits, so it is widened first.
    long long Product = static_cast<long long>(Number) * Numerator;
    long long Divisor = Denominator;
    if (Divisor < 0)
    {
        // Moves the sign to the product, as the rounding below needs a positive divisor.
        Product = -Product;
        Divisor = -Divisor;
    }
    // Half away from zero: add half the divisor to the magnitude before truncating.
    const long long Magnitude = ((Product < 0 ? -Product : Product) + Divisor / 2) / Divisor;
    const long long Result = Product < 0 ? -Magnitude : Magnitude;
    if (Result > INT_MAX || Result < INT_MIN)
        return -1;
    return static_cast<int>(Result);
}

int FontHeightFromPoints(int Points, int PixelsPerInch)
{
    // Negative requests the em height, not the cell: 8 points at 96 per inch give (768 + 36) / 72
    // = 11, so -11.
    return -MulDiv(Points, PixelsPerInch, 72);
}

char32_t Cp1252ToUnicode(unsigned char Character)
{
    if (Character >= 0x80 && Character <= 0x9F)
        return Cp1252High[Character - 0x80];
    return Character;
}

std::string Cp1252ToUtf8(std::string_view Text)
{
    std::string Result;
    Result.reserve(Text.size());
    for (const char Byte : Text)
    {
        const char32_t C = Cp1252ToUnicode(static_cast<unsigned char>(Byte));
        if (C < 0x80)
            Result += static_cast<char>(C);
        else if (C < 0x800)
        {
            Result += static_cast<char>(0xC0 | (C >> 6));
            Result += static_cast<char>(0x80 | (C & 0x3F));
        }
        else
        {
            // Three bytes suffice, since no table entry exceeds 0xFFFF: 0x80 becomes 0x20AC,
            // written E2 82 AC.
            Result += static_cast<char>(0xE0 | (C >> 12));
            Result += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
            Result += static_cast<char>(0x80 | (C & 0x3F));
        }
    }
    return Result;
}

// Keeps the length, one byte per character; the undefined bytes pass through unchanged.
std::string Cp1252ToLatin1(std::string_view Text)
{
    std::string Result(Text);
    for (char& Byte : Result)
        if (Cp1252ToUnicode(static_cast<unsigned char>(Byte)) > 0xFF)
            Byte = '?';
    return Result;
}
