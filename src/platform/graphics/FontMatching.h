#pragma once
// Where a requested face name lands: our own substitution of the classic face names first, then
// fontconfig, and the answers of earlier runs from the match cache (FontMatchCache.h) while
// everything they depend on is as it was. The cache is checked in full when it is opened, before
// any answer of it is used, so that a start lays its window out with the fonts that the system's
// configuration gives now.
//
// Internal to the graphics folder (it brings fontconfig's and FreeType's headers); used under
// the face cache's lock.
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/graphics/Font.h"
#include "platform/graphics/FontMatchCache.h"

class TFontMatcher
{
public:
    // The answer for Name (UTF-8) with the style: the match cache's while it holds and UseCache
    // is set, else fontconfig's, which the cache then records for the next run. nullopt only
    // when fontconfig finds no usable outline face at all. Throws when fontconfig is needed and
    // cannot be opened.
    std::optional<TFontMatch> Resolve(const std::string& Name, TFontStyles Style, bool UseCache);
    // What the match cache answered for the name, nullptr when it has no answer.
    const TFontMatch* Cached(const std::string& Name, TFontStyles Style);
    // Whether fontconfig gave answers that the file does not hold yet; SaveCache writes them.
    bool Unsaved() const { return FUnsaved; }
    void SaveCache();

private:
    // What fontconfig gave for one family and style: the usable face, if any, and whether it
    // carries the family's own name.
    struct TFamilyAnswer
    {
        std::optional<TFontMatch> Match;
        bool CarriesName = false;
    };
    void OpenCache();
    // fontconfig's answer for the family, asked once per process: its configuration does not
    // change while the process runs, and a classic name's chain often ends on a name that is
    // also asked for in its own right ("MS Sans Serif" ends on Arial).
    TFamilyAnswer AskFontconfig(const std::string& Family, TFontStyles Style);
    std::optional<TFontMatch> ResolveFace(const std::string& Name, TFontStyles Style);

    bool FCacheOpened = false;
    std::string FCachePath;
    TFontMatchCache FCache;
    bool FUnsaved = false;
    std::map<std::pair<std::string, TFontStyles>, TFamilyAnswer> FAsked;
};

// Loads fontconfig and initialises it on a thread of its own, returning once the library is
// loaded: the first request that needs fontconfig waits for that thread's work or, when the
// thread has not begun yet, does it itself. A failure is left to that request, which tries
// again and reports it.
void InitialiseFontconfigInBackground();
