#include "platform/graphics/FreeTypeFace.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <optional>
#include <utility>

#include "platform/graphics/TextEncoding.h"
#include "platform/runtime/FloatingPoint.h"

namespace
{

// FreeType, opened and initialised once; nullptr when it would not initialise. Throws when
// the library cannot be opened.
FT_Library FreeTypeInstance()
{
    const TFreeTypeLibrary& Ft = FreeType();
    static FT_Library Library = [&] {
        FT_Library L = nullptr;
        if (Ft.InitFreeType(&L) != 0)
            L = nullptr;
        return L;
    }();
    return Library;
}

int RoundScaled(long DesignUnits, int PixelsPerEm, int UnitsPerEm)
{
    if (UnitsPerEm <= 0)
        return 0;
    return static_cast<int>(RoundHalfAway(static_cast<double>(DesignUnits) * PixelsPerEm / UnitsPerEm));
}

struct TCellMetrics
{
    int Ascent = 0;
    int Descent = 0;
};

// The one rounding rule for ascent and descent: FreeType's size metrics, the ascender rounded
// up and the descender rounded down to whole pixels. Liberation Sans at 11 pixels per em gets
// 10 + 3 = 13, the cell height the window layout was designed for (the OS/2 win metrics,
// rounded to nearest, would give 12).
TCellMetrics CellOf(FT_Face Face)
{
    const FT_Size_Metrics& Size = Face->size->metrics;
    return {static_cast<int>((Size.ascender + 63) >> 6), static_cast<int>((-Size.descender + 63) >> 6)};
}

bool RequestPixelsPerEm(const TFreeTypeLibrary& Ft, FT_Face Face, FT_Size_Request_Type Type, long Pixels)
{
    FT_Size_RequestRec Size{};
    Size.type = Type;
    Size.height = Pixels * 64;
    return Ft.RequestSize(Face, &Size) == 0;
}

// Sizes the face for a request height and returns the character height it got. A negative
// height is the em; a positive one is the cell, so the largest whole em whose cell still fits
// is taken (FreeType's REAL_DIM alone can overshoot by a pixel once the cell is rounded).
std::optional<int> SizeFace(const TFreeTypeLibrary& Ft, FT_Face Face, int Height)
{
    if (Height < 0)
    {
        if (!RequestPixelsPerEm(Ft, Face, FT_SIZE_REQUEST_TYPE_NOMINAL, -Height))
            return std::nullopt;
        return -Height;
    }
    if (!RequestPixelsPerEm(Ft, Face, FT_SIZE_REQUEST_TYPE_REAL_DIM, Height))
        return std::nullopt;
    const auto CellAt = [&](int PixelsPerEm) {
        if (!RequestPixelsPerEm(Ft, Face, FT_SIZE_REQUEST_TYPE_NOMINAL, PixelsPerEm))
            return INT_MAX;
        const TCellMetrics Cell = CellOf(Face);
        return Cell.Ascent + Cell.Descent;
    };
    int PixelsPerEm = std::max<int>(1, Face->size->metrics.y_ppem);
    while (PixelsPerEm > 1 && CellAt(PixelsPerEm) > Height)
        --PixelsPerEm;
    while (PixelsPerEm < MaxFontHeight && CellAt(PixelsPerEm + 1) <= Height)
        ++PixelsPerEm;
    if (!RequestPixelsPerEm(Ft, Face, FT_SIZE_REQUEST_TYPE_NOMINAL, PixelsPerEm))
        return std::nullopt;
    return PixelsPerEm;
}

}    // namespace

std::shared_ptr<TFreeTypeFile> OpenFreeTypeFile(const std::string& Path, int Index)
{
    FT_Library Library = FreeTypeInstance();
    if (!Library)
        return nullptr;
    const TFreeTypeLibrary& Ft = FreeType();
    // Taken first, so that a file changed while FreeType reads it counts as changed next time.
    const TFileState State = StateOf(Path);
    FT_Face Face = nullptr;
    if (Ft.NewFace(Library, Path.c_str(), Index, &Face) != 0)
        return nullptr;
    return std::make_shared<TFreeTypeFile>(Ft, Face, State);
}

std::unique_ptr<TSizedFace> TSizedFace::Open(std::shared_ptr<TFreeTypeFile> File, const TFontMatch& Match, int Height)
{
    if (!File || !FT_IS_SCALABLE(File->Face()))
        return nullptr;
    const TFreeTypeLibrary& Ft = File->Ft();
    FT_Size Size = nullptr;
    if (Ft.NewSize(File->Face(), &Size) != 0)
        return nullptr;
    auto Sized = std::unique_ptr<TSizedFace>(new TSizedFace(std::move(File), Size, Match));
    Sized->Activate();
    const std::optional<int> CharacterHeight = SizeFace(Ft, Sized->FFile->Face(), Height);
    if (!CharacterHeight)
        return nullptr;
    Sized->FCharacterHeight = *CharacterHeight;
    return Sized;
}

TSizedFace::TSizedFace(std::shared_ptr<TFreeTypeFile> File, FT_Size Size, const TFontMatch& Match)
    : FFile(std::move(File)), FSize(Size), FMatch(Match)
{
}

TSizedFace::~TSizedFace()
{
    FFile->Ft().DoneSize(FSize);
}

TFontMetrics TSizedFace::Metrics() const
{
    const FT_Face Face = Activate();
    const TFreeTypeLibrary& Ft = FFile->Ft();
    TFontMetrics Metrics;
    const FT_Size_Metrics& Size = Face->size->metrics;
    const TCellMetrics Cell = CellOf(Face);
    Metrics.Ascent = Cell.Ascent;
    Metrics.Descent = Cell.Descent;
    Metrics.Height = Cell.Ascent + Cell.Descent;
    Metrics.InternalLeading = Metrics.Height - FCharacterHeight;
    const int PixelsPerEm = Size.y_ppem;
    const int UnitsPerEm = Face->units_per_EM;

    const auto* OS2 = static_cast<const TT_OS2*>(Ft.GetSfntTable(Face, FT_SFNT_OS2));
    if (OS2 && OS2->xAvgCharWidth > 0)
        Metrics.AverageCharWidth = RoundScaled(OS2->xAvgCharWidth, Size.x_ppem, UnitsPerEm);
    else
        Metrics.AverageCharWidth = Render('x').Advance;

    Metrics.LineThickness = std::max(1, RoundScaled(Face->underline_thickness, PixelsPerEm, UnitsPerEm));
    // underline_position is the centre of the line, below the baseline (negative).
    Metrics.UnderlineOffset = std::max(1, RoundScaled(-Face->underline_position, PixelsPerEm, UnitsPerEm) - Metrics.LineThickness / 2);
    if (OS2 && OS2->yStrikeoutPosition > 0)
        Metrics.StrikeOutRise = RoundScaled(OS2->yStrikeoutPosition, PixelsPerEm, UnitsPerEm);
    else
        Metrics.StrikeOutRise = Metrics.Ascent / 3;
    return Metrics;
}

TGlyph TSizedFace::Render(unsigned char Character) const
{
    const FT_Face Face = Activate();
    const TFreeTypeLibrary& Ft = FFile->Ft();
    TGlyph Result;
    const FT_UInt Index = Ft.GetCharIndex(Face, Cp1252ToUnicode(Character));
    // Default hinting: the advances come out in whole pixels, as text widths must.
    if (Ft.LoadGlyph(Face, Index, FT_LOAD_DEFAULT) != 0)
        return Result;
    FT_GlyphSlot Slot = Face->glyph;
    if (FMatch.Embolden)
        Ft.GlyphSlotEmbolden(Slot);
    Result.Advance = static_cast<int>((Slot->advance.x + 32) >> 6);
    if (Ft.RenderGlyph(Slot, FT_RENDER_MODE_NORMAL) != 0)
        return Result;
    const FT_Bitmap& Bitmap = Slot->bitmap;
    if (Bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || Bitmap.width == 0 || Bitmap.rows == 0)
        return Result;
    Result.Width = static_cast<int>(Bitmap.width);
    Result.Height = static_cast<int>(Bitmap.rows);
    Result.Left = Slot->bitmap_left;
    Result.Top = Slot->bitmap_top;
    Result.Coverage.resize(static_cast<std::size_t>(Result.Width) * static_cast<std::size_t>(Result.Height));
    for (int Y = 0; Y < Result.Height; ++Y)
    {
        const unsigned char* Source = Bitmap.pitch >= 0 ? Bitmap.buffer + static_cast<std::ptrdiff_t>(Y) * Bitmap.pitch
                                                        : Bitmap.buffer + static_cast<std::ptrdiff_t>(Result.Height - 1 - Y) * -Bitmap.pitch;
        std::copy(Source, Source + Result.Width, Result.Coverage.begin() + static_cast<std::ptrdiff_t>(Y) * Result.Width);
    }
    return Result;
}

FT_Face TSizedFace::Activate() const
{
    const TFreeTypeLibrary& Ft = FFile->Ft();
    Ft.ActivateSize(FSize);
    FT_Matrix Matrix{FMatch.Matrix[0], FMatch.Matrix[1], FMatch.Matrix[2], FMatch.Matrix[3]};
    Ft.SetTransform(FFile->Face(), FMatch.HasMatrix() ? &Matrix : nullptr, nullptr);
    return FFile->Face();
}
