// Fonts on Windows: GDI matches the face name itself (there "MS Sans Serif" is the system's raster
// font, with its own cell), gives the metrics, and renders the glyphs: TrueType faces through
// their outlines at 8-bit coverage, raster faces by drawing the character into a small DIB,
// since the system refuses outlines for them. Nothing is cached between runs: GDI has the
// faces loaded already, so there is neither fontconfig nor FreeType to spare a start.
#include "platform/win32/Windows.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/FontGlyphs.h"
#include "platform/graphics/TextEncoding.h"
#include "platform/win32/Text.h"

namespace
{

constexpr int DefaultHeight = -11;
// Larger requests are clamped: one glyph at this size is already a megabyte of coverage.
constexpr int MaxHeight = 1000;

int ClampHeight(int Height)
{
    if (Height == 0)
        return DefaultHeight;
    return std::clamp(Height, -MaxHeight, MaxHeight);
}

// GGO_GRAY8_BITMAP's 65 levels (0..64) to the 0..255 the rasteriser blends with.
std::uint8_t CoverageOf(BYTE Level)
{
    return static_cast<std::uint8_t>((std::min<int>(Level, 64) * 255 + 32) / 64);
}

class TGdiFace final : public TFontFace
{
public:
    TGdiFace(const TFontRequest& Request, int Height) : FRequest{Cp1252ToUtf8(Request.Name), Height, Request.Style}
    {
        FContext = CreateCompatibleDC(nullptr);
        if (FContext == nullptr)
            throw std::runtime_error("no memory device context for fonts");
        const std::wstring Name = Cp1252ToWide(Request.Name).substr(0, LF_FACESIZE - 1);
        // Underline and strike-out are drawn by the canvas from the metrics, not by GDI.
        FFont = CreateFontW(Height, 0, 0, 0, (Request.Style & fsBold) ? FW_BOLD : FW_NORMAL, (Request.Style & fsItalic) ? TRUE : FALSE,
                            FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, Name.c_str());
        if (FFont == nullptr)
        {
            DeleteDC(FContext);
            throw std::runtime_error("GDI created no font for \"" + Request.Name + "\"");
        }
        SelectObject(FContext, FFont);
        ReadMetrics();
        wchar_t Face[LF_FACESIZE] = {};
        const int Length = GetTextFaceW(FContext, LF_FACESIZE, Face);
        FFamily = Cp1252ToUtf8(WideToCp1252(std::wstring_view(Face, Length > 0 ? static_cast<std::size_t>(Length - 1) : 0)));
    }
    ~TGdiFace() override
    {
        DeleteDC(FContext);
        DeleteObject(FFont);
    }
    TGdiFace(const TGdiFace&) = delete;
    TGdiFace& operator=(const TGdiFace&) = delete;

    const TFontMetrics& Metrics() const override { return FMetrics; }
    const std::string& FamilyName() const override { return FFamily; }
    // GDI does not say which file a face came from.
    const std::string& FilePath() const override { return FPath; }
    const TFontRequest& Request() const override { return FRequest; }
    bool Outline() const { return FOutline; }

    const TGlyph& Glyph(unsigned char Character) const override
    {
        if (const TGlyph* Kept = FGlyphs.Find(Character))
            return *Kept;
        return FGlyphs.Add(Character, FOutline ? RenderOutline(Character) : RenderRaster(Character));
    }

private:
    void ReadMetrics()
    {
        TEXTMETRICW Text{};
        if (!GetTextMetricsW(FContext, &Text))
            throw std::runtime_error("GDI gave no metrics for \"" + FRequest.Name + "\"");
        FOutline = (Text.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR)) != 0;
        FMetrics.Ascent = Text.tmAscent;
        FMetrics.Descent = Text.tmDescent;
        FMetrics.Height = Text.tmAscent + Text.tmDescent;
        FMetrics.InternalLeading = Text.tmInternalLeading;
        FMetrics.AverageCharWidth = Text.tmAveCharWidth;
        // Raster faces have no stated lines: one pixel, just under the baseline, and the
        // strike-out a third of the way up, as the system draws them.
        FMetrics.LineThickness = 1;
        FMetrics.UnderlineOffset = 1;
        FMetrics.StrikeOutRise = FMetrics.Ascent / 3;
        if (!FOutline)
            return;
        const UINT Size = GetOutlineTextMetricsW(FContext, 0, nullptr);
        if (Size == 0)
            return;
        std::vector<std::uint64_t> Storage((Size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
        auto* Outline = reinterpret_cast<OUTLINETEXTMETRICW*>(Storage.data());
        if (GetOutlineTextMetricsW(FContext, Size, Outline) == 0)
            return;
        FMetrics.LineThickness = std::max(1, static_cast<int>(Outline->otmsUnderscoreSize));
        // The underscore position is the line's centre, below the baseline (negative).
        FMetrics.UnderlineOffset = std::max(1, -Outline->otmsUnderscorePosition - FMetrics.LineThickness / 2);
        if (Outline->otmsStrikeoutPosition > 0)
            FMetrics.StrikeOutRise = Outline->otmsStrikeoutPosition;
    }

    TGlyph RenderOutline(unsigned char Character) const
    {
        TGlyph Result;
        const UINT Code = static_cast<UINT>(Cp1252ToUnicode(Character));
        const MAT2 Identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        GLYPHMETRICS Metrics{};
        const DWORD Size = GetGlyphOutlineW(FContext, Code, GGO_GRAY8_BITMAP, &Metrics, 0, nullptr, &Identity);
        if (Size == GDI_ERROR)
            return RenderRaster(Character);
        Result.Advance = Metrics.gmCellIncX;
        // A blank glyph (the space) has a one-pixel box and no bitmap.
        if (Size == 0)
            return Result;
        std::vector<BYTE> Bitmap(Size);
        if (GetGlyphOutlineW(FContext, Code, GGO_GRAY8_BITMAP, &Metrics, Size, Bitmap.data(), &Identity) == GDI_ERROR)
            return Result;
        Result.Width = static_cast<int>(Metrics.gmBlackBoxX);
        Result.Height = static_cast<int>(Metrics.gmBlackBoxY);
        Result.Left = Metrics.gmptGlyphOrigin.x;
        Result.Top = Metrics.gmptGlyphOrigin.y;
        // Rows are padded to whole double words.
        const std::size_t Pitch = (static_cast<std::size_t>(Result.Width) + 3) & ~std::size_t(3);
        if (Pitch * static_cast<std::size_t>(Result.Height) > Bitmap.size())
            return TGlyph{0, 0, 0, 0, Result.Advance, {}};
        Result.Coverage.resize(static_cast<std::size_t>(Result.Width) * static_cast<std::size_t>(Result.Height));
        for (int Y = 0; Y < Result.Height; ++Y)
            for (int X = 0; X < Result.Width; ++X)
                Result.Coverage[static_cast<std::size_t>(Y * Result.Width + X)] = CoverageOf(Bitmap[Pitch * static_cast<std::size_t>(Y) + static_cast<std::size_t>(X)]);
        return Result;
    }

    // The character drawn white on black into a 32-bit top-down DIB one cell high, the overhang
    // of an italic or bold raster face included; any channel is then the coverage.
    TGlyph RenderRaster(unsigned char Character) const
    {
        TGlyph Result;
        const wchar_t Code = static_cast<wchar_t>(Cp1252ToUnicode(Character));
        SIZE Extent{};
        if (!GetTextExtentPoint32W(FContext, &Code, 1, &Extent))
            return Result;
        Result.Advance = Extent.cx;
        const int Width = Extent.cx + FMetrics.Height / 2 + 1;
        const int Height = FMetrics.Height;
        if (Width <= 0 || Height <= 0)
            return Result;
        BITMAPINFO Info{};
        Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        Info.bmiHeader.biWidth = Width;
        Info.bmiHeader.biHeight = -Height;
        Info.bmiHeader.biPlanes = 1;
        Info.bmiHeader.biBitCount = 32;
        Info.bmiHeader.biCompression = BI_RGB;
        void* Bits = nullptr;
        HBITMAP Bitmap = CreateDIBSection(FContext, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
        if (Bitmap == nullptr || Bits == nullptr)
            return Result;
        HGDIOBJ Previous = SelectObject(FContext, Bitmap);
        SetTextColor(FContext, RGB(255, 255, 255));
        SetBkColor(FContext, RGB(0, 0, 0));
        SetTextAlign(FContext, TA_TOP | TA_LEFT | TA_NOUPDATECP);
        const RECT Area{0, 0, Width, Height};
        ExtTextOutW(FContext, 0, 0, ETO_OPAQUE, &Area, &Code, 1, nullptr);
        GdiFlush();
        const auto* Pixels = static_cast<const std::uint32_t*>(Bits);
        // Only the columns that were drawn: a box from the first to the last lit column.
        int First = Width, Last = -1;
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X)
                if ((Pixels[Y * Width + X] & 0xFF) != 0)
                {
                    First = std::min(First, X);
                    Last = std::max(Last, X);
                }
        if (Last >= First)
        {
            Result.Width = Last - First + 1;
            Result.Height = Height;
            Result.Left = First;
            Result.Top = FMetrics.Ascent;
            Result.Coverage.resize(static_cast<std::size_t>(Result.Width) * static_cast<std::size_t>(Height));
            for (int Y = 0; Y < Height; ++Y)
                for (int X = 0; X < Result.Width; ++X)
                    Result.Coverage[static_cast<std::size_t>(Y * Result.Width + X)] =
                        static_cast<std::uint8_t>(Pixels[Y * Width + First + X] & 0xFF);
        }
        SelectObject(FContext, Previous);
        DeleteObject(Bitmap);
        return Result;
    }

    TFontRequest FRequest;
    HDC FContext = nullptr;
    HFONT FFont = nullptr;
    bool FOutline = false;
    TFontMetrics FMetrics;
    std::string FFamily;
    std::string FPath;
    mutable TGlyphStore FGlyphs;
};

struct TFontCache
{
    std::mutex Lock;
    std::map<std::tuple<std::string, int, TFontStyles>, std::shared_ptr<const TFontFace>> ByRequest;
};

TFontCache& Cache()
{
    static TFontCache* const Instance = new TFontCache;    // never destroyed: faces outlive statics
    return *Instance;
}

}  // namespace

std::shared_ptr<const TFontFace> GetFont(const TFontRequest& Request)
{
    TFontCache& C = Cache();
    const std::lock_guard Guard(C.Lock);
    const auto Key = std::make_tuple(Request.Name, Request.Height, Request.Style);
    if (const auto Found = C.ByRequest.find(Key); Found != C.ByRequest.end())
        return Found->second;
    std::shared_ptr<const TFontFace> Face = std::make_shared<TGdiFace>(Request, ClampHeight(Request.Height));
    C.ByRequest.emplace(Key, Face);
    return Face;
}

bool FontconfigInitialised()
{
    return false;
}

bool FreeTypeLoaded()
{
    return false;
}

// GDI's fonts need no initialising of their own.
void PrepareFonts()
{
}

// GDI keeps no caches of ours: nothing to write after the first frame.
bool FontCachesPending()
{
    return false;
}

void SaveFontCaches()
{
}
