#pragma once
// A face file opened by FreeType, and one size of it with the sizing and rounding rules of
// Font.h: a negative request height is the em, a positive one the largest whole em whose cell
// fits; ascent and descent are FreeType's size metrics rounded up and down to whole pixels.
//
// Internal to the graphics folder: it brings FreeType's headers (FontLibraries.h).
#include <memory>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/FontLibraries.h"
#include "platform/graphics/FontMatchCache.h"

// Larger requests are clamped: one glyph at this size is already a megabyte of coverage.
constexpr int MaxFontHeight = 1000;

// One face file opened by FreeType, shared by every size loaded from it.
class TFreeTypeFile
{
public:
    TFreeTypeFile(const TFreeTypeLibrary& Ft, FT_Face Face, const TFileState& State) : FFt(Ft), FFace(Face), FState(State) {}
    ~TFreeTypeFile() { FFt.DoneFace(FFace); }
    TFreeTypeFile(const TFreeTypeFile&) = delete;
    TFreeTypeFile& operator=(const TFreeTypeFile&) = delete;

    const TFreeTypeLibrary& Ft() const { return FFt; }
    FT_Face Face() const { return FFace; }
    // Of the file just before FreeType opened it, what the glyph cache records.
    const TFileState& State() const { return FState; }

private:
    const TFreeTypeLibrary& FFt;
    FT_Face FFace;
    TFileState FState;
};

// Opens face Index of the file; nullptr when FreeType cannot read it or would not initialise.
// Throws (std::runtime_error) when the library cannot be opened.
std::shared_ptr<TFreeTypeFile> OpenFreeTypeFile(const std::string& Path, int Index);

// A face file at one size: an FT_Size of its own on the shared FT_Face, and the match's
// synthetic bold and slant.
class TSizedFace
{
public:
    // nullptr when the file is missing, not scalable or cannot take the size.
    static std::unique_ptr<TSizedFace> Open(std::shared_ptr<TFreeTypeFile> File, const TFontMatch& Match, int Height);
    ~TSizedFace();
    TSizedFace(const TSizedFace&) = delete;
    TSizedFace& operator=(const TSizedFace&) = delete;

    const TFreeTypeFile& File() const { return *FFile; }
    // The pixels per em the request height got.
    int CharacterHeight() const { return FCharacterHeight; }

    TFontMetrics Metrics() const;
    // The glyph of one Windows-1252 byte, hinted and antialiased.
    TGlyph Render(unsigned char Character) const;

private:
    TSizedFace(std::shared_ptr<TFreeTypeFile> File, FT_Size Size, const TFontMatch& Match);

    // The FT_Face is shared between sizes (and their transforms): each use makes this size and
    // this transform the face's current ones.
    FT_Face Activate() const;

    std::shared_ptr<TFreeTypeFile> FFile;
    FT_Size FSize;
    TFontMatch FMatch;
    int FCharacterHeight = 0;
};
