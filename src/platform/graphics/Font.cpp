#include "platform/graphics/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/graphics/FontMatchCache.h"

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

// Set once fontconfig has been initialised in this process; the match cache exists so that a
// start with known fonts never gets here.
std::atomic<bool> FontconfigReady{false};

void InitialiseFontconfig()
{
    static std::once_flag Once;
    std::call_once(Once, [] {
        FcInit();
        FontconfigReady = true;
    });
}

// Asks fontconfig for Family with the style; only scalable outline faces count. With
// RequireExact the matched face must carry the family name itself, not a substitute.
std::optional<TMatch> MatchFamily(const std::string& Family, TFontStyles Style, bool RequireExact)
{
    FcPattern* Pattern = FcPatternCreate();
    if (!Pattern)
        return std::nullopt;
    FcPatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
    FcPatternAddInteger(Pattern, FC_WEIGHT, (Style & fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(Pattern, FC_SLANT, (Style & fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(Pattern, FC_SCALABLE, FcTrue);
    FcPatternAddBool(Pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, Pattern, FcMatchPattern);
    FcDefaultSubstitute(Pattern);
    FcResult Result = FcResultNoMatch;
    FcPattern* Font = FcFontMatch(nullptr, Pattern, &Result);
    FcPatternDestroy(Pattern);
    if (!Font)
        return std::nullopt;

    std::optional<TMatch> Match;
    FcChar8* File = nullptr;
    FcBool Scalable = FcFalse;
    FcBool Outline = FcFalse;
    const bool Usable = FcPatternGetString(Font, FC_FILE, 0, &File) == FcResultMatch &&
                        FcPatternGetBool(Font, FC_SCALABLE, 0, &Scalable) == FcResultMatch && Scalable &&
                        FcPatternGetBool(Font, FC_OUTLINE, 0, &Outline) == FcResultMatch && Outline;
    if (Usable)
    {
        bool Exact = false;
        FcChar8* FamilyValue = nullptr;
        std::string FirstFamily;
        for (int I = 0; FcPatternGetString(Font, FC_FAMILY, I, &FamilyValue) == FcResultMatch; ++I)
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
            if (FcPatternGetInteger(Font, FC_INDEX, 0, &Index) == FcResultMatch)
                Match->Index = Index;
            Match->FamilyName = FirstFamily;
            Match->MatchedName = Family;
            FcBool Embolden = FcFalse;
            if (FcPatternGetBool(Font, FC_EMBOLDEN, 0, &Embolden) == FcResultMatch)
                Match->Embolden = Embolden;
            FcMatrix* Matrix = nullptr;
            if (FcPatternGetMatrix(Font, FC_MATRIX, 0, &Matrix) == FcResultMatch && Matrix)
            {
                const auto Fixed = [](double V) { return static_cast<FT_Fixed>(std::lround(V * 65536.0)); };
                Match->Matrix = {Fixed(Matrix->xx), Fixed(Matrix->xy), Fixed(Matrix->yx), Fixed(Matrix->yy)};
            }
        }
    }
    FcPatternDestroy(Font);
    return Match;
}

// All of the matching in one place: our substitution chain first (each step taken only while
// the name is not installed under its own name), fontconfig for the last name, and the best
// sans face when that yields nothing usable.
std::optional<TMatch> ResolveFace(const std::string& Name, TFontStyles Style)
{
    InitialiseFontconfig();
    std::string Current = Name.empty() ? std::string("sans-serif") : Name;
    for (std::size_t Step = 0; Step <= Substitutes.size(); ++Step)
    {
        const std::optional<std::string_view> Next = SubstituteFor(Current);
        if (!Next)
            break;
        if (std::optional<TMatch> Exact = MatchFamily(Current, Style, true))
            return Exact;
        Current = std::string(*Next);
    }
    if (std::optional<TMatch> Match = MatchFamily(Current, Style, false))
        return Match;
    return MatchFamily("sans-serif", Style, false);
}

FT_Library FreeTypeLibrary()
{
    static FT_Library Library = [] {
        FT_Library L = nullptr;
        if (FT_Init_FreeType(&L) != 0)
            L = nullptr;
        return L;
    }();
    return Library;
}

int RoundScaled(long DesignUnits, int PixelsPerEm, int UnitsPerEm)
{
    if (UnitsPerEm <= 0)
        return 0;
    return static_cast<int>(std::lround(static_cast<double>(DesignUnits) * PixelsPerEm / UnitsPerEm));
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

// One loaded face at one size: the FreeType face, its metrics and its glyphs. Requests that
// land on the same file and size share it.
class TFaceData
{
public:
    TFaceData(FT_Face Face, const TMatch& Match, int CharacterHeight)
        : FFace(Face), FFamilyName(Match.FamilyName), FFilePath(Match.FilePath), FEmbolden(Match.Embolden)
    {
        if (Match.HasMatrix())
        {
            FT_Matrix Matrix{Match.Matrix[0], Match.Matrix[1], Match.Matrix[2], Match.Matrix[3]};
            FT_Set_Transform(FFace, &Matrix, nullptr);
        }
        ComputeMetrics(CharacterHeight);
    }
    ~TFaceData() { FT_Done_Face(FFace); }
    TFaceData(const TFaceData&) = delete;
    TFaceData& operator=(const TFaceData&) = delete;

    const TFontMetrics& Metrics() const { return FMetrics; }
    const TGlyph& Glyph(unsigned char Character) const
    {
        std::optional<TGlyph>& Slot = FGlyphs[Character];
        if (!Slot)
            Slot = Render(Character);
        return *Slot;
    }
    const std::string& FamilyName() const { return FFamilyName; }
    const std::string& FilePath() const { return FFilePath; }

private:
    void ComputeMetrics(int CharacterHeight)
    {
        const FT_Size_Metrics& Size = FFace->size->metrics;
        const TCellMetrics Cell = CellOf(FFace);
        FMetrics.Ascent = Cell.Ascent;
        FMetrics.Descent = Cell.Descent;
        FMetrics.Height = Cell.Ascent + Cell.Descent;
        FMetrics.InternalLeading = FMetrics.Height - CharacterHeight;
        const int PixelsPerEm = Size.y_ppem;
        const int UnitsPerEm = FFace->units_per_EM;

        const auto* OS2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
        if (OS2 && OS2->xAvgCharWidth > 0)
            FMetrics.AverageCharWidth = RoundScaled(OS2->xAvgCharWidth, Size.x_ppem, UnitsPerEm);
        else
            FMetrics.AverageCharWidth = Glyph('x').Advance;

        FMetrics.LineThickness = std::max(1, RoundScaled(FFace->underline_thickness, PixelsPerEm, UnitsPerEm));
        // underline_position is the centre of the line, below the baseline (negative).
        FMetrics.UnderlineOffset = std::max(1, RoundScaled(-FFace->underline_position, PixelsPerEm, UnitsPerEm) - FMetrics.LineThickness / 2);
        if (OS2 && OS2->yStrikeoutPosition > 0)
            FMetrics.StrikeOutRise = RoundScaled(OS2->yStrikeoutPosition, PixelsPerEm, UnitsPerEm);
        else
            FMetrics.StrikeOutRise = FMetrics.Ascent / 3;
    }

    TGlyph Render(unsigned char Character) const
    {
        TGlyph Result;
        const FT_UInt Index = FT_Get_Char_Index(FFace, Cp1252ToUnicode(Character));
        // Default hinting: the advances come out in whole pixels, as text widths must.
        if (FT_Load_Glyph(FFace, Index, FT_LOAD_DEFAULT) != 0)
            return Result;
        FT_GlyphSlot Slot = FFace->glyph;
        if (FEmbolden)
            FT_GlyphSlot_Embolden(Slot);
        Result.Advance = static_cast<int>((Slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(Slot, FT_RENDER_MODE_NORMAL) != 0)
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

    FT_Face FFace;
    TFontMetrics FMetrics;
    std::string FFamilyName;
    std::string FFilePath;
    bool FEmbolden;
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

bool RequestPixelsPerEm(FT_Face Face, FT_Size_Request_Type Type, long Pixels)
{
    FT_Size_RequestRec Size{};
    Size.type = Type;
    Size.height = Pixels * 64;
    return FT_Request_Size(Face, &Size) == 0;
}

// Sizes the face for a request height and returns the character height it got. A negative
// height is the em; a positive one is the cell, so the largest whole em whose cell still fits
// is taken (FreeType's REAL_DIM alone can overshoot by a pixel once the cell is rounded).
std::optional<int> SizeFace(FT_Face Face, int Height)
{
    if (Height < 0)
    {
        if (!RequestPixelsPerEm(Face, FT_SIZE_REQUEST_TYPE_NOMINAL, -Height))
            return std::nullopt;
        return -Height;
    }
    if (!RequestPixelsPerEm(Face, FT_SIZE_REQUEST_TYPE_REAL_DIM, Height))
        return std::nullopt;
    const auto CellAt = [&](int PixelsPerEm) {
        if (!RequestPixelsPerEm(Face, FT_SIZE_REQUEST_TYPE_NOMINAL, PixelsPerEm))
            return INT_MAX;
        const TCellMetrics Cell = CellOf(Face);
        return Cell.Ascent + Cell.Descent;
    };
    int PixelsPerEm = std::max<int>(1, Face->size->metrics.y_ppem);
    while (PixelsPerEm > 1 && CellAt(PixelsPerEm) > Height)
        --PixelsPerEm;
    while (PixelsPerEm < MaxHeight && CellAt(PixelsPerEm + 1) <= Height)
        ++PixelsPerEm;
    if (!RequestPixelsPerEm(Face, FT_SIZE_REQUEST_TYPE_NOMINAL, PixelsPerEm))
        return std::nullopt;
    return PixelsPerEm;
}

std::shared_ptr<const TFaceData> LoadFace(const TMatch& Match, int Height)
{
    FT_Library Library = FreeTypeLibrary();
    if (!Library)
        return nullptr;
    FT_Face Face = nullptr;
    if (FT_New_Face(Library, Match.FilePath.c_str(), Match.Index, &Face) != 0)
        return nullptr;
    const std::optional<int> CharacterHeight = FT_IS_SCALABLE(Face) ? SizeFace(Face, Height) : std::nullopt;
    if (!CharacterHeight)
    {
        FT_Done_Face(Face);
        return nullptr;
    }
    return std::make_shared<TFaceData>(Face, Match, *CharacterHeight);
}

using TFaceKey = std::tuple<std::string, int, int, bool, long, long, long, long>;

TFaceKey KeyOf(const TMatch& Match, int Height)
{
    return {Match.FilePath, Match.Index, Height, Match.Embolden, Match.Matrix[0], Match.Matrix[1], Match.Matrix[2], Match.Matrix[3]};
}

struct TFontCache
{
    std::mutex Lock;
    std::map<std::tuple<std::string, int, TFontStyles>, std::shared_ptr<const TFontFace>> ByRequest;
    std::map<TFaceKey, std::shared_ptr<const TFaceData>> ByFace;
    // Matching does not depend on the height, so a name seen before costs no fontconfig work.
    std::map<std::pair<std::string, TFontStyles>, std::optional<TMatch>> ByName;
    // The answers of earlier runs, opened at the first request.
    bool DiskOpened = false;
    std::string DiskPath;
    TFontMatchCache Disk;
};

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
std::vector<std::string> FontconfigDependencies()
{
    std::vector<std::string> Paths;
    FcConfig* Config = FcConfigGetCurrent();
    const auto AddList = [&](FcStrList* List) {
        if (!List)
            return;
        while (FcChar8* Item = FcStrListNext(List))
            Paths.emplace_back(reinterpret_cast<const char*>(Item));
        FcStrListDone(List);
    };
    AddList(FcConfigGetConfigFiles(Config));
    // A file added next to a configuration file, in a directory that is read as a whole.
    const std::size_t ConfigCount = Paths.size();
    for (std::size_t I = 0; I < ConfigCount; ++I)
        if (const std::size_t Slash = Paths[I].rfind('/'); Slash != std::string::npos && Slash > 0)
            Paths.push_back(Paths[I].substr(0, Slash));
    AddList(FcConfigGetConfigDirs(Config));
    AddList(FcConfigGetFontDirs(Config));
    AddList(FcConfigGetCacheDirs(Config));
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
        C.Disk.Load(C.DiskPath, FcGetVersion());
    }
    if (UseDisk)
        if (const TMatch* Known = C.Disk.Find(Name, Style))
            return *Known;

    std::optional<TMatch> Match = ResolveFace(Name, Style);
    if (Match && !C.DiskPath.empty())
    {
        const std::vector<std::string> Dependencies = FontconfigDependencies();
        // Earlier answers stay only when fontconfig depends on exactly what they were checked against.
        if (C.Disk.Loaded() && !C.Disk.RecordedAgainst(Dependencies))
            C.Disk.Clear();
        C.Disk.Add(Name, Style, *Match);
        C.Disk.Save(C.DiskPath, FcGetVersion(), Dependencies);
    }
    return Match;
}

// The loaded face for a match at a height, shared by every request that lands on it.
std::shared_ptr<const TFaceData> FaceFor(TFontCache& C, const std::optional<TMatch>& Match, int Height)
{
    if (!Match)
        return nullptr;
    const TFaceKey Key = KeyOf(*Match, Height);
    if (const auto Found = C.ByFace.find(Key); Found != C.ByFace.end())
        return Found->second;
    std::shared_ptr<const TFaceData> Data = LoadFace(*Match, Height);
    if (Data)
        C.ByFace.emplace(Key, Data);
    return Data;
}

}  // namespace

bool FontconfigInitialised()
{
    return FontconfigReady;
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
