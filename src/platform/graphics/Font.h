#pragma once
// Fonts: a request by face name, height and style, matched through fontconfig after our own
// substitution of face names (so "MS Sans Serif" lands on a face with Arial's metrics), loaded
// and rendered with FreeType. Faces are cached; a request never fails: a missing face falls back
// to the best sans face and says which face it used.
//
// Height follows the classic convention: negative = character height (internal leading
// excluded), positive = cell height (ascent + descent).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;    // a set of TFontStyle bits

struct TFontRequest
{
    std::string Name;    // face name, Windows-1252
    int Height = -11;
    TFontStyles Style = 0;
    friend bool operator==(const TFontRequest&, const TFontRequest&) = default;
};

struct TFontMetrics
{
    int Ascent = 0;
    int Descent = 0;
    int Height = 0;             // Ascent + Descent: the cell height, what a canvas reports as text height
    int InternalLeading = 0;    // Height - character height
    int AverageCharWidth = 0;
};

// One rendered glyph: 8-bit coverage, placed relative to the pen position on the baseline.
struct TGlyph
{
    int Width = 0;
    int Height = 0;
    int Left = 0;       // from the pen position to the bitmap's left column
    int Top = 0;        // from the baseline up to the bitmap's top row
    int Advance = 0;    // whole pixels
    std::vector<std::uint8_t> Coverage;    // Width * Height
};

class TFontFace
{
public:
    virtual ~TFontFace() = default;
    virtual const TFontMetrics& Metrics() const = 0;
    // A glyph for one Windows-1252 byte (rendered on first use, then cached).
    virtual const TGlyph& Glyph(unsigned char Character) const = 0;
    // The family of the face actually loaded, e.g. "Liberation Sans".
    virtual const std::string& FamilyName() const = 0;
    virtual const std::string& FilePath() const = 0;
    // The requested name after our substitution and fontconfig's matching, for diagnostics.
    virtual const TFontRequest& Request() const = 0;
};

// Width = the sum of the advances, height = the cell height of the face.
struct TTextExtent
{
    int Width = 0;
    int Height = 0;
};
TTextExtent MeasureText(const TFontFace& Face, std::string_view Text);

// The process-wide cache of faces. Cheap to call with a request seen before.
std::shared_ptr<const TFontFace> GetFont(const TFontRequest& Request);

// Height in pixels for a size in points: -MulDiv(Points, PixelsPerInch, 72).
int FontHeightFromPoints(int Points, int PixelsPerInch);
// MulDiv as the system has it: Number * Numerator / Denominator, rounded half away from zero.
int MulDiv(int Number, int Numerator, int Denominator);

// Windows-1252 to Unicode, 0x80..0x9F included (undefined code points map to themselves).
char32_t Cp1252ToUnicode(unsigned char Character);
std::string Cp1252ToUtf8(std::string_view Text);
// Latin-1 bytes of the text; characters outside Latin-1 become '?'.
std::string Cp1252ToLatin1(std::string_view Text);
