#pragma once
// fontconfig and FreeType, opened at run time only when a request needs them: a start whose
// answers and glyphs are all in the font caches maps neither library, nor the half dozen it
// pulls in. Each function is taken by name into a table typed from the library's own header,
// so the compiler checks every call as if the library were linked.
//
// Only the graphics folder and its tests include this header (it brings the libraries' headers).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/graphics/FontMatchCache.h"

struct TFontconfigLibrary
{
    decltype(&FcInit) Init = nullptr;
    decltype(&FcPatternCreate) PatternCreate = nullptr;
    decltype(&FcPatternDestroy) PatternDestroy = nullptr;
    decltype(&FcPatternAddString) PatternAddString = nullptr;
    decltype(&FcPatternAddInteger) PatternAddInteger = nullptr;
    decltype(&FcPatternAddBool) PatternAddBool = nullptr;
    decltype(&FcPatternGetString) PatternGetString = nullptr;
    decltype(&FcPatternGetInteger) PatternGetInteger = nullptr;
    decltype(&FcPatternGetBool) PatternGetBool = nullptr;
    decltype(&FcPatternGetMatrix) PatternGetMatrix = nullptr;
    decltype(&FcConfigSubstitute) ConfigSubstitute = nullptr;
    decltype(&FcDefaultSubstitute) DefaultSubstitute = nullptr;
    decltype(&FcFontMatch) FontMatch = nullptr;
    decltype(&FcConfigGetCurrent) ConfigGetCurrent = nullptr;
    decltype(&FcConfigGetConfigFiles) ConfigGetConfigFiles = nullptr;
    decltype(&FcConfigGetConfigDirs) ConfigGetConfigDirs = nullptr;
    decltype(&FcConfigGetFontDirs) ConfigGetFontDirs = nullptr;
    decltype(&FcConfigGetCacheDirs) ConfigGetCacheDirs = nullptr;
    decltype(&FcStrListNext) StrListNext = nullptr;
    decltype(&FcStrListDone) StrListDone = nullptr;
    // The shared object that answered, as the match cache records it.
    TLibraryIdentity Identity;
};

struct TFreeTypeLibrary
{
    decltype(&FT_Init_FreeType) InitFreeType = nullptr;
    decltype(&FT_New_Face) NewFace = nullptr;
    decltype(&FT_Done_Face) DoneFace = nullptr;
    decltype(&FT_New_Size) NewSize = nullptr;
    decltype(&FT_Done_Size) DoneSize = nullptr;
    decltype(&FT_Activate_Size) ActivateSize = nullptr;
    decltype(&FT_Request_Size) RequestSize = nullptr;
    decltype(&FT_Set_Transform) SetTransform = nullptr;
    decltype(&FT_Get_Char_Index) GetCharIndex = nullptr;
    decltype(&FT_Load_Glyph) LoadGlyph = nullptr;
    decltype(&FT_Render_Glyph) RenderGlyph = nullptr;
    decltype(&FT_GlyphSlot_Embolden) GlyphSlotEmbolden = nullptr;
    decltype(&FT_Get_Sfnt_Table) GetSfntTable = nullptr;
    // The shared object that rendered, as the glyph cache records it.
    TLibraryIdentity Identity;
};

// The process's libraries, opened at the first call and kept for the life of the process.
// Throw std::runtime_error naming the library and the loader's reason when it cannot be
// opened or lacks a function; a later call tries again.
const TFontconfigLibrary& Fontconfig();
const TFreeTypeLibrary& FreeType();
// Whether FreeType has been opened in this process (fontconfig's flag is in FontMatching.cpp, set
// once it has been initialised as well).
bool FreeTypeOpened();

// The sonames opened: libfontconfig.so.1 and libfreetype.so.6 unless a test has pointed the
// loader elsewhere, which it must do before the first font request.
void SetFontLibrarySonames(const std::string& FontconfigSoname, const std::string& FreeTypeSoname);
