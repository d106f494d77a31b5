#pragma once
// The system's texts are single-byte Windows-1252; these turn them into what other interfaces
// take (Unicode code points for glyph lookup, UTF-8 and Latin-1 for window properties and the
// clipboard), and give the classic integer scaling that sizes and layouts use.
#include <string>
#include <string_view>

// Windows-1252 to Unicode, 0x80..0x9F included (undefined code points map to themselves).
char32_t Cp1252ToUnicode(unsigned char Character);
std::string Cp1252ToUtf8(std::string_view Text);
// Latin-1 bytes of the text; characters outside Latin-1 become '?'.
std::string Cp1252ToLatin1(std::string_view Text);

// MulDiv as the system has it: Number * Numerator / Denominator, rounded half away from zero;
// -1 for a zero denominator or a result outside int.
int MulDiv(int Number, int Numerator, int Denominator);
// Height in pixels for a size in points: -MulDiv(Points, PixelsPerInch, 72).
int FontHeightFromPoints(int Points, int PixelsPerInch);
