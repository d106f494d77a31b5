#include "platform/graphics/Font.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/graphics/FontLibraries.h"
#include "platform/graphics/FontMatchCache.h"
#include "platform/graphics/GlyphCache.h"
#include "platform/runtime/FloatingPoint.h"

namespace
{

constexpr int DefaultHeight = -11;
// Larger requests are clamped: one glyph at this size is already a megabyte of coverage.
constexpr int MaxHeight = 1000;

constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,    // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,    // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,    // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,    // 0x98
};

char AsciiLower(char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool EqualsIgnoreCase(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) { return AsciiLower(X) == AsciiLower(Y); });
}

// The face names the classic system replaces before it looks for a font, and our own last
// step: "Microsoft Sans Serif" has Arial's metrics, and fontconfig knows Arial's metric twin.
struct TSubstitute
{
    std::string_view From;
    std::string_view To;
};
constexpr std::array<TSubstitute, 6> Substitutes = {{
    {"MS Sans Serif", "Microsoft Sans Serif"},
    {"MS Shell Dlg", "Microsoft Sans Serif"},
    {"MS Shell Dlg 2", "Tahoma"},
    {"Helv", "MS Sans Serif"},
    {"Helvetica", "Arial"},
    {"Microsoft Sans Serif", "Arial"},
}};

std::optional<std::string_view> SubstituteFor(std::string_view Name)
{
    for (const TSubstitute& S : Substitutes)
        if (EqualsIgnoreCase(S.From, Name))
            return S.To;
    return std::nullopt;
}

int ClampHeight(int Height)
{
    if (Height == 0)
        return DefaultHeight;
    return std::clamp(Height, -MaxHeight, MaxHeight);
}

using TMatch = TFontMatch;

// Set once fontconfig has been opened and initialised in this process; the match cache exists
// so that a start with known fonts never gets here.
std::atomic<bool> FontconfigReady{false};

const TFontconfigLibrary& InitialisedFontconfig()
{
    const TFontconfigLibrary& Fc = Fontconfig();
    static std::once_flag Once;
    std::call_once(Once, [&] {
        Fc.Init();
        FontconfigReady = true;
    });
    return Fc;
}

// Asks fontconfig for Family with the style; only scalable outline faces count. With
// RequireExact the matched face must carry the family name itself, not a substitute.
std::optional<TMatch> MatchFamily(const TFontconfigLibrary& Fc, const std::string& Family, TFontStyles Style, bool RequireExact)
{
    FcPattern* Pattern = Fc.PatternCreate();
    if (!Pattern)
        return std::nullopt;
    Fc.PatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
    Fc.PatternAddInteger(Pattern, FC_WEIGHT, (Style & fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    Fc.PatternAddInteger(Pattern, FC_SLANT, (Style & fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    Fc.PatternAddBool(Pattern, FC_SCALABLE, FcTrue);
    Fc.PatternAddBool(Pattern, FC_OUTLINE, FcTrue);
    Fc.ConfigSubstitute(nullptr, Pattern, FcMatchPattern);
    Fc.DefaultSubstitute(Pattern);
    FcResult Result = FcResultNoMatch;
    FcPattern* Font = Fc.FontMatch(nullptr, Pattern, &Result);
    Fc.PatternDestroy(Pattern);
    if (!Font)
        return std::nullopt;

    std::optional<TMatch> Match;
    FcChar8* File = nullptr;
    FcBool Scalable = FcFalse;
    FcBool Outline = FcFalse;
    const bool Usable = Fc.PatternGetString(Font, FC_FILE, 0, &File) == FcResultMatch &&
                        Fc.PatternGetBool(Font, FC_SCALABLE, 0, &Scalable) == FcResultMatch && Scalable &&
                        Fc.PatternGetBool(Font, FC_OUTLINE, 0, &Outline) == FcResultMatch && Outline;
    if (Usable)
    {
        bool Exact = false;
        FcChar8* FamilyValue = nullptr;
        std::string FirstFamily;
        for (int I = 0; Fc.PatternGetString(Font, FC_FAMILY, I, &FamilyValue) == FcResultMatch; ++I)
        {
            const std::string_view Name(reinterpret_cast<const char*>(FamilyValue));
            if (I == 0)
                FirstFamily = Name;
            if (EqualsIgnoreCase(Name, Family))
                Exact = true;
        }
        if (Exact || !RequireExact)
        {
            Match.emplace();
            Match->FilePath = reinterpret_cast<const char*>(File);
            int Index = 0;
            if (Fc.PatternGetInteger(Font, FC_INDEX, 0, &Index) == FcResultMatch)
                Match->Index = Index;
            Match->FamilyName = FirstFamily;
            Match->MatchedName = Family;
            FcBool Embolden = FcFalse;
            if (Fc.PatternGetBool(Font, FC_EMBOLDEN, 0, &Embolden) == FcResultMatch)
                Match->Embolden = Embolden;
            FcMatrix* Matrix = nullptr;
            if (Fc.PatternGetMatrix(Font, FC_MATRIX, 0, &Matrix) == FcResultMatch && Matrix)
            {
                const auto Fixed = [](double V) { return static_cast<FT_Fixed>(RoundHalfAway(V * 65536.0)); };
                Match->Matrix = {Fixed(Matrix->xx), Fixed(Matrix->xy), Fixed(Matrix->yx), Fixed(Matrix->yy)};
            }
        }
    }
    Fc.PatternDestroy(Font);
    return Match;
}

// All of the matching in one place: our substitution chain first (each step taken only while
// the name is not installed under its own name), fontconfig for the last name, and the best
// sans face when that yields nothing usable.
std::optional<TMatch> ResolveFace(const std::string& Name, TFontStyles Style)
{
    const TFontconfigLibrary& Fc = InitialisedFontconfig();
    std::string Current = Name.empty() ? std::string("sans-serif") : Name;
    for (std::size_t Step = 0; Step <= Substitutes.size(); ++Step)
    {
        const std::optional<std::string_view> Next = SubstituteFor(Current);
        if (!Next)
            break;
        if (std::optional<TMatch> Exact = MatchFamily(Fc, Current, Style, true))
            return Exact;
        Current = std::string(*Next);
    }
    if (std::optional<TMatch> Match = MatchFamily(Fc, Current, Style, false))
        return Match;
    return MatchFamily(Fc, "sans-serif", Style, false);
}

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
    while (PixelsPerEm < MaxHeight && CellAt(PixelsPerEm + 1) <= Height)
        ++PixelsPerEm;
    if (!RequestPixelsPerEm(Ft, Face, FT_SIZE_REQUEST_TYPE_NOMINAL, PixelsPerEm))
        return std::nullopt;
    return PixelsPerEm;
}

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

// A face file at one size: an FT_Size of its own on the shared FT_Face, and the match's
// synthetic bold and slant.
class TSizedFace
{
public:
    static std::unique_ptr<TSizedFace> Open(std::shared_ptr<TFreeTypeFile> File, const TMatch& Match, int Height)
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
    ~TSizedFace() { FFile->Ft().DoneSize(FSize); }
    TSizedFace(const TSizedFace&) = delete;
    TSizedFace& operator=(const TSizedFace&) = delete;

    const TFreeTypeFile& File() const { return *FFile; }
    int CharacterHeight() const { return FCharacterHeight; }

    TFontMetrics Metrics() const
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

    TGlyph Render(unsigned char Character) const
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
            const unsigned char* Source = Bitmap.pitch >= 0
                                              ? Bitmap.buffer + static_cast<std::ptrdiff_t>(Y) * Bitmap.pitch
                                              : Bitmap.buffer + static_cast<std::ptrdiff_t>(Result.Height - 1 - Y) * -Bitmap.pitch;
            std::copy(Source, Source + Result.Width, Result.Coverage.begin() + static_cast<std::ptrdiff_t>(Y) * Result.Width);
        }
        return Result;
    }

private:
    TSizedFace(std::shared_ptr<TFreeTypeFile> File, FT_Size Size, const TMatch& Match) : FFile(std::move(File)), FSize(Size), FMatch(Match) {}

    // The FT_Face is shared between sizes (and their transforms): each use makes this size and
    // this transform the face's current ones.
    FT_Face Activate() const
    {
        const TFreeTypeLibrary& Ft = FFile->Ft();
        Ft.ActivateSize(FSize);
        FT_Matrix Matrix{FMatch.Matrix[0], FMatch.Matrix[1], FMatch.Matrix[2], FMatch.Matrix[3]};
        Ft.SetTransform(FFile->Face(), FMatch.HasMatrix() ? &Matrix : nullptr, nullptr);
        return FFile->Face();
    }

    std::shared_ptr<TFreeTypeFile> FFile;
    FT_Size FSize;
    TMatch FMatch;
    int FCharacterHeight = 0;
};

// One loaded face at one size: its metrics and its glyphs, from FreeType or from the glyph
// cache. Requests that land on the same file and size share it.
class TFaceData
{
public:
    TFaceData(const TMatch& Match, int Height, std::unique_ptr<TSizedFace> Sized)
        : FMatch(Match), FHeight(Height), FCharacterHeight(Sized->CharacterHeight()), FMetrics(Sized->Metrics()), FSized(std::move(Sized))
    {
    }
    TFaceData(const TMatch& Match, int Height, std::shared_ptr<const TCachedFace> Cached)
        : FMatch(Match), FHeight(Height), FCharacterHeight(Cached->Face().CharacterHeight), FMetrics(Cached->Face().Metrics),
          FCached(std::move(Cached))
    {
    }
    TFaceData(const TFaceData&) = delete;
    TFaceData& operator=(const TFaceData&) = delete;

    const TFontMetrics& Metrics() const { return FMetrics; }
    const TGlyph& Glyph(unsigned char Character) const
    {
        std::optional<TGlyph>& Slot = FGlyphs[Character];
        if (!Slot)
            Slot = Produce(Character);
        return *Slot;
    }
    const std::string& FamilyName() const { return FMatch.FamilyName; }
    const std::string& FilePath() const { return FMatch.FilePath; }
    int CharacterHeight() const { return FCharacterHeight; }
    // The FreeType size when the face was loaded through FreeType.
    const TSizedFace* Sized() const { return FSized.get(); }

private:
    TGlyph Produce(unsigned char Character) const
    {
        if (FCached && !FCacheFailed)
        {
            TGlyph Glyph;
            if (FCached->ReadGlyph(Character, Glyph))
                return Glyph;
            // The file was cut short or rewritten in place under us: from now on this face's
            // glyphs come from FreeType. Glyphs are asked for while painting, where nothing may
            // escape, so a FreeType that cannot be had leaves the glyphs empty.
            FCacheFailed = true;
            try
            {
                FSized = TSizedFace::Open(OpenFreeTypeFile(FMatch.FilePath, FMatch.Index), FMatch, FHeight);
            }
            catch (const std::exception&)
            {
                FSized.reset();
            }
        }
        if (FSized)
            return FSized->Render(Character);
        TGlyph Empty;
        if (FCached)
            Empty.Advance = FCached->Advance(Character);    // text still measures as it did
        return Empty;
    }

    TMatch FMatch;
    int FHeight;
    int FCharacterHeight;
    TFontMetrics FMetrics;
    mutable std::unique_ptr<TSizedFace> FSized;
    std::shared_ptr<const TCachedFace> FCached;
    mutable bool FCacheFailed = false;
    mutable std::array<std::optional<TGlyph>, 256> FGlyphs;
};

// What a caller holds: the shared face data plus the request as it was resolved for this caller.
class TSharedFace final : public TFontFace
{
public:
    TSharedFace(std::shared_ptr<const TFaceData> Data, TFontRequest Resolved) : FData(std::move(Data)), FRequest(std::move(Resolved)) {}

    const TFontMetrics& Metrics() const override { return FData->Metrics(); }
    const TGlyph& Glyph(unsigned char Character) const override { return FData->Glyph(Character); }
    const std::string& FamilyName() const override { return FData->FamilyName(); }
    const std::string& FilePath() const override { return FData->FilePath(); }
    const TFontRequest& Request() const override { return FRequest; }

private:
    std::shared_ptr<const TFaceData> FData;
    TFontRequest FRequest;
};

TFaceKey KeyOf(const TMatch& Match, int Height)
{
    return {Match.FilePath, Match.Index, Height, Match.Embolden, Match.Matrix};
}

struct TFontCache
{
    std::mutex Lock;
    std::map<std::tuple<std::string, int, TFontStyles>, std::shared_ptr<const TFontFace>> ByRequest;
    std::map<TFaceKey, std::shared_ptr<const TFaceData>> ByFace;
    // One FreeType face per file and index, whatever the sizes loaded from it.
    std::map<std::pair<std::string, int>, std::shared_ptr<TFreeTypeFile>> ByFile;
    // Matching does not depend on the height, so a name seen before costs no fontconfig work.
    std::map<std::pair<std::string, TFontStyles>, std::optional<TMatch>> ByName;
    // The answers of earlier runs, opened at the first request.
    bool DiskOpened = false;
    bool TrustDisk = false;
    std::string DiskPath;
    TFontMatchCache Disk;
    // The glyphs of earlier runs, opened at the first face to load.
    bool GlyphsOpened = false;
    std::string GlyphsPath;
    TGlyphCache Glyphs;
};

// Read on every canvas operation, so without the cache's lock.
std::atomic<unsigned> Generation{0};

TFontCache& Cache()
{
    static TFontCache* Instance = new TFontCache;    // faces live for the process
    return *Instance;
}

bool IsAbsolute(const char* Path)
{
    return Path && Path[0] == '/';
}

// Everything fontconfig read or looked at to answer, and the user's optional configuration that
// it would read once it exists: a change to any of them may change an answer.
std::vector<std::string> FontconfigDependencies(const TFontconfigLibrary& Fc)
{
    std::vector<std::string> Paths;
    FcConfig* Config = Fc.ConfigGetCurrent();
    const auto AddList = [&](FcStrList* List) {
        if (!List)
            return;
        while (FcChar8* Item = Fc.StrListNext(List))
            Paths.emplace_back(reinterpret_cast<const char*>(Item));
        Fc.StrListDone(List);
    };
    AddList(Fc.ConfigGetConfigFiles(Config));
    // A file added next to a configuration file, in a directory that is read as a whole.
    const std::size_t ConfigCount = Paths.size();
    for (std::size_t I = 0; I < ConfigCount; ++I)
        if (const std::size_t Slash = Paths[I].rfind('/'); Slash != std::string::npos && Slash > 0)
            Paths.push_back(Paths[I].substr(0, Slash));
    AddList(Fc.ConfigGetConfigDirs(Config));
    AddList(Fc.ConfigGetFontDirs(Config));
    AddList(Fc.ConfigGetCacheDirs(Config));
    const char* Home = std::getenv("HOME");
    const char* ConfigHome = std::getenv("XDG_CONFIG_HOME");
    const std::string UserConfig = IsAbsolute(ConfigHome) ? std::string(ConfigHome) : IsAbsolute(Home) ? std::string(Home) + "/.config" : std::string();
    if (!UserConfig.empty())
        for (const char* Name : {"/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d"})
            Paths.push_back(UserConfig + Name);
    if (IsAbsolute(Home))
        for (const char* Name : {"/.fonts.conf", "/.fonts.conf.d"})
            Paths.push_back(std::string(Home) + Name);
    return Paths;
}

// A name's answer: from the match cache while it holds, else from fontconfig, which is then
// recorded for the next run.
std::optional<TMatch> ResolveName(TFontCache& C, const std::string& Name, TFontStyles Style, bool UseDisk)
{
    if (!C.DiskOpened)
    {
        C.DiskOpened = true;
        C.DiskPath = DefaultFontMatchCachePath();
        C.Disk.Load(C.DiskPath, !C.TrustDisk);
    }
    if (UseDisk)
        if (const TMatch* Known = C.Disk.Find(Name, Style))
            return *Known;

    std::optional<TMatch> Match = ResolveFace(Name, Style);
    if (Match && !C.DiskPath.empty())
    {
        const TFontconfigLibrary& Fc = InitialisedFontconfig();
        const std::vector<std::string> Dependencies = FontconfigDependencies(Fc);
        // Earlier answers stay only when fontconfig depends on exactly what they were checked against.
        if (C.Disk.Loaded() && !C.Disk.RecordedAgainst(Dependencies))
            C.Disk.Clear();
        C.Disk.Add(Name, Style, *Match);
        C.Disk.Save(C.DiskPath, Fc.Identity, Dependencies);
    }
    return Match;
}

// Loads a face through FreeType, on the file's shared FT_Face.
std::shared_ptr<const TFaceData> LoadFace(TFontCache& C, const TMatch& Match, int Height)
{
    const auto FileKey = std::make_pair(Match.FilePath, Match.Index);
    std::shared_ptr<TFreeTypeFile> File;
    if (const auto Found = C.ByFile.find(FileKey); Found != C.ByFile.end())
        File = Found->second;
    else if ((File = OpenFreeTypeFile(Match.FilePath, Match.Index)))
        C.ByFile.emplace(FileKey, File);
    std::unique_ptr<TSizedFace> Sized = TSizedFace::Open(std::move(File), Match, Height);
    if (!Sized)
        return nullptr;
    return std::make_shared<TFaceData>(Match, Height, std::move(Sized));
}

// Records a face just loaded through FreeType in the glyph cache with all of its glyphs, so
// that the next run needs no FreeType for it, whatever text it shows.
void RecordGlyphs(const std::string& Path, const TFaceKey& Key, const TFaceData& Data)
{
    const TSizedFace* Sized = Data.Sized();
    if (Path.empty() || !Sized || Data.CharacterHeight() > TGlyphCache::MaxCharacterHeight)
        return;
    const TGlyphCacheFace Face{Key, Sized->File().State(), Data.FamilyName(), Data.Metrics(), Data.CharacterHeight()};
    TGlyphCache::Save(Path, Face, Sized->File().Ft().Identity, [&](unsigned char Character) { return Sized->Render(Character); });
}

// The loaded face for a match at a height, shared by every request that lands on it: from the
// glyph cache while its entry holds, else through FreeType, which is then recorded.
std::shared_ptr<const TFaceData> FaceFor(TFontCache& C, const std::optional<TMatch>& Match, int Height)
{
    if (!Match)
        return nullptr;
    const TFaceKey Key = KeyOf(*Match, Height);
    if (const auto Found = C.ByFace.find(Key); Found != C.ByFace.end())
        return Found->second;
    if (!C.GlyphsOpened)
    {
        C.GlyphsOpened = true;
        C.GlyphsPath = DefaultGlyphCachePath();
        C.Glyphs.Open(C.GlyphsPath);
    }
    std::shared_ptr<const TFaceData> Data;
    if (std::shared_ptr<const TCachedFace> Cached = C.Glyphs.Find(Key, Match->FamilyName))
        Data = std::make_shared<TFaceData>(*Match, Height, std::move(Cached));
    else if ((Data = LoadFace(C, *Match, Height)))
        RecordGlyphs(C.GlyphsPath, Key, *Data);
    if (Data)
        C.ByFace.emplace(Key, Data);
    return Data;
}

}  // namespace

void TrustFontMatchesUntilChecked()
{
    TFontCache& C = Cache();
    const std::lock_guard Guard(C.Lock);
    C.TrustDisk = true;
}

bool CheckTrustedFontMatches()
{
    TFontCache& C = Cache();
    const std::lock_guard Guard(C.Lock);
    if (!C.Disk.Trusted() || C.Disk.Check())
        return true;
    // The file no longer holds: ask fontconfig for every name used so far, which also records
    // the answers again. Faces keyed by file and height stay valid whatever the names map to.
    bool Same = true;
    for (auto& [Key, Match] : C.ByName)
    {
        std::optional<TMatch> Fresh = ResolveName(C, Key.first, Key.second, false);
        Same = Same && Fresh == Match;
        Match = std::move(Fresh);
    }
    if (Same)
        return true;
    C.ByRequest.clear();
    ++Generation;
    return false;
}

unsigned FontGeneration()
{
    return Generation.load(std::memory_order_acquire);
}

bool FontconfigInitialised()
{
    return FontconfigReady;
}

bool FreeTypeLoaded()
{
    return FreeTypeOpened();
}

std::shared_ptr<const TFontFace> GetFont(const TFontRequest& Request)
{
    TFontCache& C = Cache();
    const std::lock_guard Guard(C.Lock);
    const auto RequestKey = std::make_tuple(Request.Name, Request.Height, Request.Style);
    if (const auto Found = C.ByRequest.find(RequestKey); Found != C.ByRequest.end())
        return Found->second;

    const int Height = ClampHeight(Request.Height);
    std::shared_ptr<const TFontFace> Face;
    for (const std::string& Name : {Cp1252ToUtf8(Request.Name), std::string("sans-serif")})
    {
        const auto NameKey = std::make_pair(Name, Request.Style);
        auto Resolved = C.ByName.find(NameKey);
        if (Resolved == C.ByName.end())
            Resolved = C.ByName.emplace(NameKey, ResolveName(C, Name, Request.Style, true)).first;
        std::shared_ptr<const TFaceData> Data = FaceFor(C, Resolved->second, Height);
        // A recorded face that no longer loads is asked for again, of fontconfig this time.
        const TMatch* Recorded = C.Disk.Find(Name, Request.Style);
        if (!Data && Resolved->second && Recorded && *Recorded == *Resolved->second)
        {
            Resolved->second = ResolveName(C, Name, Request.Style, false);
            Data = FaceFor(C, Resolved->second, Height);
        }
        if (Data)
        {
            Face = std::make_shared<TSharedFace>(std::move(Data), TFontRequest{Resolved->second->MatchedName, Height, Request.Style});
            break;
        }
    }
    if (!Face)
        throw std::runtime_error("no scalable outline font is installed (fontconfig found none for \"" + Request.Name + "\" nor for sans-serif)");
    C.ByRequest.emplace(RequestKey, Face);
    return Face;
}

TTextExtent MeasureText(const TFontFace& Face, std::string_view Text)
{
    int Width = 0;
    for (const char Character : Text)
        Width += Face.Glyph(static_cast<unsigned char>(Character)).Advance;
    return {Width, Face.Metrics().Height};
}

int MulDiv(int Number, int Numerator, int Denominator)
{
    if (Denominator == 0)
        return -1;
    long long Product = static_cast<long long>(Number) * Numerator;
    long long Divisor = Denominator;
    if (Divisor < 0)
    {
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
            Result += static_cast<char>(0xE0 | (C >> 12));
            Result += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
            Result += static_cast<char>(0x80 | (C & 0x3F));
        }
    }
    return Result;
}

std::string Cp1252ToLatin1(std::string_view Text)
{
    std::string Result(Text);
    for (char& Byte : Result)
        if (Cp1252ToUnicode(static_cast<unsigned char>(Byte)) > 0xFF)
            Byte = '?';
    return Result;
}
