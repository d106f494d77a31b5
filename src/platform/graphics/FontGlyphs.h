#pragma once
// The glyphs a face has produced, kept for the life of the face: a small index by byte and a
// store that grows by the glyphs actually asked for. A window draws a few dozen of a face's 256
// bytes; a slot for every byte came to 14 KiB per face, all of it touched when the face was made.
//
// A glyph handed out stays where it is: the store never moves what it holds.
#include <array>
#include <cstdint>
#include <deque>
#include <utility>

#include "platform/graphics/Font.h"

class TGlyphStore
{
public:
    // The glyph kept for Character, or nullptr before it is added.
    const TGlyph* Find(unsigned char Character) const
    {
        const std::uint16_t Slot = FSlotOf[Character];
        return Slot == 0 ? nullptr : &FGlyphs[Slot - 1u];
    }
    // Keeps Glyph as Character's; call once per Character.
    const TGlyph& Add(unsigned char Character, TGlyph Glyph)
    {
        FGlyphs.push_back(std::move(Glyph));
        FSlotOf[Character] = static_cast<std::uint16_t>(FGlyphs.size());
        return FGlyphs.back();
    }

private:
    std::array<std::uint16_t, 256> FSlotOf{};    // 1 + the glyph's place in FGlyphs; 0 for none yet
    std::deque<TGlyph> FGlyphs;
};
