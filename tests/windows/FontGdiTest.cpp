// The GDI font back end in the test prefix, where "MS Sans Serif" is the raster face of
// sserife.fon, as on Windows, and "Arial" an outline face (Liberation Sans, Wine's stand-in).
// The raster figures are the ones the window's layout is designed on: cell 13 at 11 pixels,
// the label widths 52 and 48, the long caption 246 minus its 3-pixel margin.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextEncoding.h"

namespace
{

// Whether every glyph of Text has only full or empty pixels (raster), or some in between.
bool OnlyFullOrEmpty(const TFontFace& Face, const std::string& Text)
{
    for (const char C : Text)
        for (const std::uint8_t Coverage : Face.Glyph(static_cast<unsigned char>(C)).Coverage)
            if (Coverage != 0 && Coverage != 255)
                return false;
    return true;
}

int InkOf(const TGlyph& Glyph)
{
    int Ink = 0;
    for (const std::uint8_t Coverage : Glyph.Coverage)
        Ink += Coverage > 0;
    return Ink;
}

TEST(GdiFont, TheRasterFaceHasTheCellAndWidthsTheLayoutIsDesignedOn)
{
    const auto Face = GetFont({"MS Sans Serif", -11, 0});
    const TFontMetrics& M = Face->Metrics();
    EXPECT_EQ(M.Ascent, 11);
    EXPECT_EQ(M.Descent, 2);
    EXPECT_EQ(M.Height, 13);
    EXPECT_EQ(M.AverageCharWidth, 5);
    struct
    {
        const char* Text;
        int Width;
    } const Cases[] = {
        {"Pituus (cm)", 52},
        {"Paino (kg)", 48},
        {"24", 12},
        {"Aseta tavoiteltu painoindeksi ja lue ihannepaino yl\xE4:", 243},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(MeasureText(*Face, C.Text).Width, C.Width);
        EXPECT_EQ(MeasureText(*Face, C.Text).Height, 13);
        // Drawn through a DIB, not an outline: every pixel full or empty, and ink in each letter.
        EXPECT_TRUE(OnlyFullOrEmpty(*Face, C.Text));
    }
    for (const unsigned char C : std::string("P\xE4(9"))
    {
        SCOPED_TRACE(C);
        const TGlyph& G = Face->Glyph(C);
        EXPECT_GT(InkOf(G), 0);
        EXPECT_EQ(G.Top, M.Ascent);
        EXPECT_EQ(G.Height, M.Height);
        EXPECT_GE(G.Left, 0);
        EXPECT_LE(G.Left + G.Width, G.Advance + M.Height / 2 + 1);
    }
    // The space advances and draws nothing.
    EXPECT_GT(Face->Glyph(' ').Advance, 0);
    EXPECT_EQ(InkOf(Face->Glyph(' ')), 0);
}

TEST(GdiFont, AnOutlineFaceHasGreyCoverageFromItsOutline)
{
    const auto Face = GetFont({"Arial", FontHeightFromPoints(36, 96), 0});
    // GDI's cell: the win ascent and descent rounded each (43 + 10), not FreeType's 44 + 11.
    EXPECT_EQ(Face->Metrics().Height, 53);
    EXPECT_EQ(MeasureText(*Face, "24").Width, 54);
    const TGlyph& Two = Face->Glyph('2');
    ASSERT_GT(Two.Width, 0);
    ASSERT_EQ(Two.Coverage.size(), static_cast<std::size_t>(Two.Width * Two.Height));
    EXPECT_FALSE(OnlyFullOrEmpty(*Face, "24"));
    // The glyph stands on the baseline within the cell.
    EXPECT_GT(Two.Top, 0);
    EXPECT_LE(Two.Top, Face->Metrics().Ascent);
    EXPECT_LE(Two.Height - Two.Top, Face->Metrics().Descent);
    // Full coverage is reached inside the strokes: the 0..64 levels are scaled to 0..255.
    int Full = 0;
    for (const std::uint8_t C : Two.Coverage)
        Full += C == 255;
    EXPECT_GT(Full, 0);
}

TEST(GdiFont, HeightsAreDefaultedClampedAndFacesShared)
{
    EXPECT_EQ(GetFont({"MS Sans Serif", 0, 0})->Request().Height, -11);
    EXPECT_EQ(GetFont({"Arial", -5000, 0})->Request().Height, -1000);
    EXPECT_EQ(GetFont({"Arial", 5000, 0})->Request().Height, 1000);
    EXPECT_EQ(GetFont({"Arial", -20, fsBold}), GetFont({"Arial", -20, fsBold}));
    EXPECT_NE(GetFont({"Arial", -20, fsBold}), GetFont({"Arial", -20, 0}));
    // A positive height is the cell.
    EXPECT_EQ(GetFont({"MS Sans Serif", 13, 0})->Metrics().Height, 13);
    // The face GDI chose is named; a name it does not know still gives a face.
    EXPECT_EQ(GetFont({"MS Sans Serif", -11, 0})->FamilyName(), "MS Sans Serif");
    EXPECT_FALSE(GetFont({"No Such Face At All", -11, 0})->FamilyName().empty());
    // Bold is bolder: more ink in the same letter.
    EXPECT_GT(InkOf(GetFont({"Arial", -20, fsBold})->Glyph('H')), InkOf(GetFont({"Arial", -20, 0})->Glyph('H')));
}

}  // namespace
