// Measuring text from a face's own advances: the same for every font back end.
#include "platform/graphics/Font.h"

TTextExtent MeasureText(const TFontFace& Face, std::string_view Text)
{
    int Width = 0;
    for (const char Character : Text)
        Width += Face.Glyph(static_cast<unsigned char>(Character)).Advance;
    return {Width, Face.Metrics().Height};
}
