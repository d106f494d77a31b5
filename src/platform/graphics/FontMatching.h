#pragma once
// Where a requested face name lands: our own substitution of the classic face names first, then
// fontconfig, and the answers of earlier runs from the match cache (FontMatchCache.h) while
// everything they depend on is as it was. The cache is checked in full when it is opened, before
// any answer of it is used, so that a start lays its window out with the fonts that the system's
// configuration gives now.
//
// Internal to the graphics folder (it brings fontconfig's and FreeType's headers); used under
// the face cache's lock.
#include <optional>
#include <string>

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
    void OpenCache();

    bool FCacheOpened = false;
    std::string FCachePath;
    TFontMatchCache FCache;
    bool FUnsaved = false;
};
