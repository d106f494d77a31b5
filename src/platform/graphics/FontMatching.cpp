#include "platform/graphics/FontMatching.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/graphics/FontLibraries.h"
#include "platform/runtime/FloatingPoint.h"

namespace
{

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

// Set once fontconfig has been opened and initialised in this process; the match cache exists
// so that a start with known fonts never gets here.
std::atomic<bool> FontconfigReady{false};
// When fontconfig began reading its configuration and caches, on the clock file times come
// from: a file changed since may not be what it read.
std::int64_t FontconfigReadSinceNs = 0;

const TFontconfigLibrary& InitialisedFontconfig()
{
    const TFontconfigLibrary& Fc = Fontconfig();
    static std::once_flag Once;
    std::call_once(Once, [&] {
        timespec Now{};
        clock_gettime(CLOCK_REALTIME, &Now);
        FontconfigReadSinceNs = static_cast<std::int64_t>(Now.tv_sec) * 1000000000 + Now.tv_nsec;
        Fc.Init();
        FontconfigReady = true;
    });
    return Fc;
}

}    // namespace

// Asks fontconfig for Family with the style; only scalable outline faces count.
TFontMatcher::TFamilyAnswer TFontMatcher::AskFontconfig(const std::string& Family, TFontStyles Style)
{
    const auto Key = std::make_pair(Family, Style);
    if (const auto Known = FAsked.find(Key); Known != FAsked.end())
        return Known->second;
    const TFontconfigLibrary& Fc = InitialisedFontconfig();
    TFamilyAnswer Answer;
    FcPattern* Pattern = Fc.PatternCreate();
    if (!Pattern)
        return Answer;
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
        return FAsked.emplace(Key, Answer).first->second;

    FcChar8* File = nullptr;
    FcBool Scalable = FcFalse;
    FcBool Outline = FcFalse;
    const bool Usable = Fc.PatternGetString(Font, FC_FILE, 0, &File) == FcResultMatch &&
                        Fc.PatternGetBool(Font, FC_SCALABLE, 0, &Scalable) == FcResultMatch && Scalable &&
                        Fc.PatternGetBool(Font, FC_OUTLINE, 0, &Outline) == FcResultMatch && Outline;
    if (Usable)
    {
        FcChar8* FamilyValue = nullptr;
        std::string FirstFamily;
        for (int I = 0; Fc.PatternGetString(Font, FC_FAMILY, I, &FamilyValue) == FcResultMatch; ++I)
        {
            const std::string_view Name(reinterpret_cast<const char*>(FamilyValue));
            if (I == 0)
                FirstFamily = Name;
            if (EqualsIgnoreCase(Name, Family))
                Answer.CarriesName = true;
        }
        TFontMatch& Match = Answer.Match.emplace();
        Match.FilePath = reinterpret_cast<const char*>(File);
        int Index = 0;
        if (Fc.PatternGetInteger(Font, FC_INDEX, 0, &Index) == FcResultMatch)
            Match.Index = Index;
        Match.FamilyName = FirstFamily;
        Match.MatchedName = Family;
        FcBool Embolden = FcFalse;
        if (Fc.PatternGetBool(Font, FC_EMBOLDEN, 0, &Embolden) == FcResultMatch)
            Match.Embolden = Embolden;
        FcMatrix* Matrix = nullptr;
        if (Fc.PatternGetMatrix(Font, FC_MATRIX, 0, &Matrix) == FcResultMatch && Matrix)
        {
            const auto Fixed = [](double V) { return static_cast<FT_Fixed>(RoundHalfAway(V * 65536.0)); };
            Match.Matrix = {Fixed(Matrix->xx), Fixed(Matrix->xy), Fixed(Matrix->yx), Fixed(Matrix->yy)};
        }
    }
    Fc.PatternDestroy(Font);
    return FAsked.emplace(Key, Answer).first->second;
}

// All of the matching in one place: our substitution chain first (each step taken only while
// the name is not installed under its own name), fontconfig for the last name, and the best
// sans face when that yields nothing usable.
std::optional<TFontMatch> TFontMatcher::ResolveFace(const std::string& Name, TFontStyles Style)
{
    std::string Current = Name.empty() ? std::string("sans-serif") : Name;
    for (std::size_t Step = 0; Step <= Substitutes.size(); ++Step)
    {
        const std::optional<std::string_view> Next = SubstituteFor(Current);
        if (!Next)
            break;
        if (const TFamilyAnswer Exact = AskFontconfig(Current, Style); Exact.CarriesName)
            return Exact.Match;
        Current = std::string(*Next);
    }
    if (std::optional<TFontMatch> Match = AskFontconfig(Current, Style).Match)
        return Match;
    return AskFontconfig("sans-serif", Style).Match;
}

namespace
{

bool IsAbsolute(const char* Path)
{
    return Path && Path[0] == '/';
}

// Everything fontconfig read or looked at to answer, and the user's optional configuration that
// it would read once it exists: a change to any of them may change an answer. The cache folders
// stand for fontconfig's own cache files, which it only ever replaces (a new file renamed in), so
// a rebuilt cache changes its folder.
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

}    // namespace

void InitialiseFontconfigInBackground()
{
    // The loading stays here: mapping and relocating the libraries on the thread, alongside the
    // caller's own start-up work, measured slower than loading them first.
    try
    {
        Fontconfig();
    }
    catch (const std::exception&)
    {
        return;    // left to the request that needs fontconfig: it tries again and reports why
    }
    // Every signal stays with the threads that were there: the thread inherits a full mask.
    sigset_t All;
    sigset_t Before;
    sigfillset(&All);
    if (pthread_sigmask(SIG_SETMASK, &All, &Before) != 0)
        return;
    try
    {
        // Detached: nothing it touches is ever destroyed (the loader's state and fontconfig's
        // configuration stay for the process), so a process that ends early may end it anywhere.
        std::thread([] {
            try
            {
                InitialisedFontconfig();
            }
            catch (const std::exception&)
            {
                // Left to the request that needs fontconfig: it tries again and reports why.
            }
        }).detach();
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the first request initialises fontconfig itself.
    }
    pthread_sigmask(SIG_SETMASK, &Before, nullptr);
}

bool FontconfigInitialised()
{
    return FontconfigReady;
}

void TFontMatcher::OpenCache()
{
    if (FCacheOpened)
        return;
    FCacheOpened = true;
    FCachePath = DefaultFontMatchCachePath();
    FCache.Load(FCachePath);
}

const TFontMatch* TFontMatcher::Cached(const std::string& Name, TFontStyles Style)
{
    OpenCache();
    return FCache.Find(Name, Style);
}

std::optional<TFontMatch> TFontMatcher::Resolve(const std::string& Name, TFontStyles Style, bool UseCache)
{
    OpenCache();
    if (UseCache)
        if (const TFontMatch* Known = FCache.Find(Name, Style))
            return *Known;

    std::optional<TFontMatch> Match = ResolveFace(Name, Style);
    if (Match && !FCachePath.empty())
    {
        // Earlier answers stay only while fontconfig depends on exactly what they were checked
        // against, all of it still as it was: otherwise they were given under another configuration.
        if (FCache.Loaded() && !FCache.RecordedAgainst(FontconfigDependencies(InitialisedFontconfig())))
            FCache.Clear();
        FCache.Add(Name, Style, *Match);
        FUnsaved = true;
    }
    return Match;
}

void TFontMatcher::SaveCache()
{
    if (!FUnsaved)
        return;
    FUnsaved = false;
    // Only answers of fontconfig are unsaved, so it is initialised already.
    const TFontconfigLibrary& Fc = InitialisedFontconfig();
    FCache.Save(FCachePath, Fc.Identity, FontconfigDependencies(Fc), FontconfigReadSinceNs);
}
