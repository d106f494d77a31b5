#pragma once
// Fonts: a request by face name, height and style, matched through fontconfig after our own
// substitution of face names (so "MS Sans Serif" lands on a face with Arial's metrics), loaded
// and rendered with FreeType. Only scalable outline faces are used. Faces are cached for the
// life of the process; a request never fails for its name or height: a missing face falls back
// to the best sans face and says which face it used. Only a system without any usable outline
// font, or without the library a request needs, makes GetFont throw (std::runtime_error).
//
// Height follows the classic convention: negative = character height (internal leading
// excluded, FreeType's nominal size), positive = cell height (ascent + descent; the largest whole
// pixels-per-em whose cell fits). 0 means the default, -11; magnitudes above 1000 are clamped.
//
// Metrics use one rounding rule: FreeType's size metrics, the ascender rounded up and the
// descender rounded down to whole pixels (Liberation Sans at 11 px: 10 + 3 = 13). Glyphs use
// FreeType's default hinting and are rendered antialiased; advances are the hinted whole pixels.
// Two caches between runs spare a start the libraries: where a name landed (FontMatchCache.h),
// and the metrics and glyphs of each loaded face size (GlyphCache.h). Each is checked against
// what it depends on before its first answer is used, so a face handed out is what the system's
// fonts give now, and it stays so for the life of the process. While nothing has changed,
// fontconfig and FreeType are not even loaded (FontLibraries.h opens them on demand); otherwise
// they answer, and SaveFontCaches writes the caches again once the window is on screen.
// Not thread-safe beyond GetFont itself: faces produce glyphs lazily, so use them from one thread.
// Windows-1252 conversions and MulDiv are in TextEncoding.h.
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
    int UnderlineOffset = 0;    // from the baseline down to the underline's top row
    int StrikeOutRise = 0;      // from the baseline up to the strike-out line's top row
    int LineThickness = 1;      // of both lines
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
    // A glyph for one Windows-1252 byte (rendered or read on first use, then kept).
    virtual const TGlyph& Glyph(unsigned char Character) const = 0;
    // The family of the face actually loaded, e.g. "Liberation Sans".
    virtual const std::string& FamilyName() const = 0;
    virtual const std::string& FilePath() const = 0;
    // The request as it was resolved, for diagnostics: the name after our substitutions as it
    // went to fontconfig (UTF-8), the height after clamping, the style.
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

// Call once at start, before the display is opened: when there is no match cache (a first run),
// fontconfig is loaded here and initialised on a thread of its own while the display opens, and
// the first request waits for it there. A start with a cache file only looks it up; the first
// request reads and checks it as before, and asks fontconfig itself when it does not hold.
void PrepareFonts();

// Whether this process learned answers or loaded faces that the caches do not hold yet.
bool FontCachesPending();
// Writes what FontCachesPending says is missing: the match cache, and each face loaded through
// FreeType with all of its glyphs. Kept off the path to the first frame: a first run renders only
// the glyphs its window draws, and the rest once the window is on screen. Errors only leave the
// caches as they were.
void SaveFontCaches();

// Whether this process has loaded and initialised fontconfig: false while every face came from
// the match cache.
bool FontconfigInitialised();
// Whether this process has loaded FreeType: false while every face and glyph came from the
// glyph cache.
bool FreeTypeLoaded();
