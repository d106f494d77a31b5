#pragma once
// Which font back end the tests run against, for the few expectations that pin a cell height.
// FreeType's: the size metrics, ascender rounded up and descender down (Liberation Sans at 11 px:
// 10 + 3 = 13; at 48 px: 44 + 11 = 55). GDI's: the win ascent and descent of the face's OS/2
// table, each rounded to nearest (11 px: 10 + 2 = 12; 48 px: 43 + 10 = 53).
#ifdef TUVELKA_GDI_FONTS
inline constexpr bool GdiFonts = true;
#else
inline constexpr bool GdiFonts = false;
#endif
