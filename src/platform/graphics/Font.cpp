#include "platform/graphics/Font.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/graphics/FontGlyphs.h"
#include "platform/graphics/FontMatching.h"
#include "platform/graphics/FreeTypeFace.h"
#include "platform/graphics/GlyphCache.h"
#include "platform/graphics/TextEncoding.h"

// The face cache: each name is matched once (FontMatching.h), each file and size loaded once
// (FreeTypeFace.h, or from the glyph cache), and the faces kept for the life of the process.

namespace
{

constexpr int DefaultHeight = -11;

int ClampHeight(int Height)
{
    if (Height == 0)
        return DefaultHeight;
    return std::clamp(Height, -MaxFontHeight, MaxFontHeight);
}

using TMatch = TFontMatch;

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
        if (const TGlyph* Kept = FGlyphs.Find(Character))
            return *Kept;
        return FGlyphs.Add(Character, Produce(Character));
    }
    // A copy of the glyph as Glyph gives it, rendered without being kept when it was not asked
    // for yet: recording a face's 256 glyphs keeps only those the window uses.
    TGlyph GlyphForCache(unsigned char Character) const
    {
        if (const TGlyph* Kept = FGlyphs.Find(Character))
            return *Kept;
        return Produce(Character);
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
    mutable TGlyphStore FGlyphs;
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
    TFontMatcher Matcher;
    // The glyphs of earlier runs, opened at the first face to load.
    bool GlyphsOpened = false;
    std::string GlyphsPath;
    TGlyphCache Glyphs;
    // Faces loaded through FreeType and not yet recorded: SaveFontCaches writes them.
    std::vector<std::pair<TFaceKey, std::shared_ptr<const TFaceData>>> Unrecorded;
};

TFontCache& Cache()
{
    static TFontCache* Instance = new TFontCache;    // faces live for the process
    return *Instance;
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

// Records a face loaded through FreeType in the glyph cache with all of its glyphs, so that the
// next run needs no FreeType for it, whatever text it shows. The glyphs this run has drawn
// already are taken as they are.
void RecordGlyphs(const std::string& Path, const TFaceKey& Key, const TFaceData& Data)
{
    const TSizedFace* Sized = Data.Sized();
    if (Path.empty() || !Sized || Data.CharacterHeight() > TGlyphCache::MaxCharacterHeight)
        return;
    const TGlyphCacheFace Face{Key, Sized->File().State(), Data.FamilyName(), Data.Metrics(), Data.CharacterHeight()};
    TGlyphCache::Save(Path, Face, Sized->File().Ft().Identity, [&](unsigned char Character) { return Data.GlyphForCache(Character); });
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
    else if ((Data = LoadFace(C, *Match, Height)) && !C.GlyphsPath.empty())
        C.Unrecorded.emplace_back(Key, Data);    // rendering all 256 glyphs waits for SaveFontCaches
    if (Data)
        C.ByFace.emplace(Key, Data);
    return Data;
}

}  // namespace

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
            Resolved = C.ByName.emplace(NameKey, C.Matcher.Resolve(Name, Request.Style, true)).first;
        std::shared_ptr<const TFaceData> Data = FaceFor(C, Resolved->second, Height);
        // A recorded face that no longer loads is asked for again, of fontconfig this time.
        const TMatch* Recorded = C.Matcher.Cached(Name, Request.Style);
        if (!Data && Resolved->second && Recorded && *Recorded == *Resolved->second)
        {
            Resolved->second = C.Matcher.Resolve(Name, Request.Style, false);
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

void PrepareFonts()
{
    // Only a missing file is looked for here: reading and checking a present one before the
    // display opens measured slower for a warm start than doing it at the first request.
    const std::string Path = DefaultFontMatchCachePath();
    struct stat State{};
    if (Path.empty() || stat(Path.c_str(), &State) != 0)
        InitialiseFontconfigInBackground();
}

bool FontCachesPending()
{
    TFontCache& C = Cache();
    const std::lock_guard Guard(C.Lock);
    return !C.Unrecorded.empty() || C.Matcher.Unsaved();
}

void SaveFontCaches()
{
    TFontCache& C = Cache();
    const std::lock_guard Guard(C.Lock);
    C.Matcher.SaveCache();
    for (const auto& [Key, Data] : C.Unrecorded)
        RecordGlyphs(C.GlyphsPath, Key, *Data);
    C.Unrecorded.clear();
}
