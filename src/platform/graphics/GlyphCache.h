#pragma once
// Rendered glyphs kept between runs, so that a start whose faces are known needs no FreeType:
// one entry per loaded face size holds its metrics and the glyphs of all 256 Windows-1252 bytes,
// rendered when the face was loaded, together with the state of the face file and the identity
// of the FreeType library (and its FREETYPE_PROPERTIES) that rendered them. An entry is used
// only while all of that is unchanged.
//
// Opening reads only the small index; a face found there reads its glyph table, and each
// glyph's coverage is read from a descriptor kept open when the glyph is first used, so a large
// entry never becomes resident as a whole.
//
// The file is untrusted input: sizes are bounded, every offset and length is checked, and
// anything unexpected makes the file (or the one entry) count as absent. It is replaced
// atomically, keeping the other entries that still hold, newest first, as far as the bounds go.
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/FontMatchCache.h"

// One face file loaded at one size, as the font layer shares it between requests.
struct TFaceKey
{
    std::string FilePath;
    int Index = 0;
    int Height = 0;    // the request height after clamping
    bool Embolden = false;
    std::array<long, 4> Matrix{0x10000, 0, 0, 0x10000};
    friend auto operator<=>(const TFaceKey&, const TFaceKey&) = default;
};

// What an entry holds besides its glyphs.
struct TGlyphCacheFace
{
    TFaceKey Key;
    TFileState FaceState;    // of the face file when FreeType opened it
    std::string FamilyName;
    TFontMetrics Metrics;
    int CharacterHeight = 0;
};

// A face found in the file. Glyphs are read on demand; a read that fails (the file was cut
// short under us) returns false, and the caller renders the glyph some other way.
class TCachedFace
{
public:
    const TGlyphCacheFace& Face() const { return FFace; }
    // The glyph with its coverage; Glyph is left as it was when false comes back.
    bool ReadGlyph(unsigned char Character, TGlyph& Glyph) const;
    int Advance(unsigned char Character) const { return FBoxes[Character].Advance; }

    // A glyph's box as the file records it. The file's bounds (TGlyphCache) keep every field
    // within 16 bits, so a face's 256 boxes take 2.5 KiB.
    struct TBox
    {
        std::int16_t Width = 0;
        std::int16_t Height = 0;
        std::int16_t Left = 0;
        std::int16_t Top = 0;
        std::int16_t Advance = 0;
    };

private:
    friend class TGlyphCache;
    TGlyphCacheFace FFace;
    std::shared_ptr<const int> FDescriptor;
    std::uint64_t FCoverageOffset = 0;                // in the file, of glyph 0's coverage
    std::array<TBox, 256> FBoxes{};
    std::array<std::uint32_t, 256> FCoverageAt{};    // from FCoverageOffset
    // A small face's whole coverage, read at once: the text of a window needs dozens of its
    // glyphs, and a read each costs more than the bytes. Empty for a large face.
    std::vector<std::uint8_t> FCoverage;
};

class TGlyphCache
{
public:
    // Opens Path and reads its index; false, and nothing to find, when the file is absent or
    // malformed.
    bool Open(const std::string& Path);
    // The entry for Key with this family, while the face file and the recorded FreeType
    // library are as they were; nullptr otherwise or when the entry is malformed.
    std::shared_ptr<const TCachedFace> Find(const TFaceKey& Key, const std::string& FamilyName) const;

    // Writes Face with the 256 glyphs Render gives, rendered by the library Renderer, as the
    // first entry of the file at Path, followed by that file's other entries that still hold.
    // False when nothing could be written or the face is beyond the bounds below.
    static bool Save(const std::string& Path, const TGlyphCacheFace& Face, const TLibraryIdentity& Renderer,
                     const std::function<TGlyph(unsigned char Character)>& Render);

    // Bounds on what a file may hold. Faces above MaxCharacterHeight are not recorded.
    static constexpr int MaxCharacterHeight = 128;
    static constexpr int MaxGlyphSide = 4 * MaxCharacterHeight;
    static constexpr int MaxPlacement = 8 * MaxCharacterHeight;    // of Left, Top, Advance and the metrics
    static constexpr std::uint32_t MaxEntries = 32;
    static constexpr std::uint32_t MaxTextBytes = 1024;
    static constexpr std::uint32_t MaxIndexBytes = 64 << 10;
    static constexpr std::uint64_t MaxEntryBytes = 4 << 20;
    static constexpr std::uint64_t MaxFileBytes = 16 << 20;

    // An entry as the index records it.
    struct TEntry
    {
        TGlyphCacheFace Face;
        TLibraryIdentity Renderer;
        bool HasProperties = false;
        std::string Properties;    // FREETYPE_PROPERTIES as it was
        std::uint64_t DataOffset = 0;
        std::uint64_t DataLength = 0;
    };

private:
    std::shared_ptr<const int> FDescriptor;
    std::vector<TEntry> FEntries;
};

// The file for this user: glyphs-v1 in FontCacheDirectory(); empty without a folder.
std::string DefaultGlyphCachePath();
