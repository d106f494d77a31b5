/*
 * Pins the arithmetic and lookups that turn a font request into measured text. A point size
 * becomes a signed pixel height through MulDiv and FontHeightFromPoints, GetFont turns name,
 * height and style into a shared face, and the face answers with metrics and with glyphs addressed
 * by Windows-1252 bytes. The expected family names, file names and pixel figures tie the tests to
 * the Liberation Sans and DejaVu Sans files of the machine they run on. Where tests compare
 * addresses they hold on to the faces, so that an address stands for one live object.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextEncoding.h"

namespace
{

using namespace std::string_literals;

TEST(MulDiv, RoundsHalfAwayFromZero)
{
    struct
    {
        int Number, Numerator, Denominator, Result;
    } const Cases[] = {
        {8, 96, 72, 11},   {36, 96, 72, 48},  {36, 120, 72, 60}, {36, 144, 72, 72}, {11, 120, 96, 14},
        {1, 1, 2, 1},      {-1, 1, 2, -1},    {3, 1, 2, 2},      {5, 1, -2, -3},    {-5, -1, 2, 3},
        {7, 1, 3, 2},      {8, 1, 3, 3},      {0, 5, 7, 0},      {INT_MAX, 2, 2, INT_MAX},
        {1, 1, 0, -1},     {INT_MAX, 4, 1, -1},    // no quotient, or one outside int: -1
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(std::to_string(C.Number) + " * " + std::to_string(C.Numerator) + " / " + std::to_string(C.Denominator));
        EXPECT_EQ(MulDiv(C.Number, C.Numerator, C.Denominator), C.Result);
    }
    // A point is 1/72 inch, so 8 * 96 / 72 = 10.67 rounds to 11. The minus sign marks a character
    // height; a positive number would ask for a cell height.
    EXPECT_EQ(FontHeightFromPoints(8, 96), -11);
    EXPECT_EQ(FontHeightFromPoints(36, 120), -60);
}

// Bytes 0x80 to 0x9F are where Windows-1252 departs from Latin-1. The five without a character,
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D, map to the code point of the same number instead of failing.
TEST(Cp1252, MapsTheHighControlsRangeAndLeavesTheUndefinedBytes)
{
    struct
    {
        unsigned char Byte;
        char32_t Unicode;
    } const Cases[] = {
        {0x41, U'A'},     {0x80, U'\u20AC'}, {0x85, U'\u2026'}, {0x8A, U'\u0160'}, {0x91, U'\u2018'}, {0x96, U'\u2013'},
        {0x99, U'\u2122'}, {0x9F, U'\u0178'}, {0x81, 0x81},     {0x8D, 0x8D},      {0x8F, 0x8F},      {0x90, 0x90},
        {0x9D, 0x9D},     {0xA0, 0xA0},      {0xE4, 0xE4},      {0xFF, 0xFF},      {0x00, 0x00},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE("byte " + std::to_string(C.Byte));
        EXPECT_EQ(Cp1252ToUnicode(C.Byte), C.Unicode);
    }
    EXPECT_EQ(Cp1252ToUtf8("P\xE4ino \x80\x99"), "P\xC3\xA4ino \xE2\x82\xAC\xE2\x84\xA2");
    EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");
    // The euro and the letter at 0x9F lie above U+00FF and turn into question marks. 0x81 passes
    // through, because U+0081 still fits in one Latin-1 byte.
    EXPECT_EQ(Cp1252ToLatin1("\x80 \xE4\x81\x9F!"), "? \xE4\x81?!");
}

// Figures pinned per face: they decide the window layout (text height 13 at 96 pixels per
// inch) and where the gauge's number lands.
TEST(Font, MetricsAndExtentsPerFace)
{
    // Two relations hold in each row and help when one is added: Ascent + Descent = CellHeight,
    // and CellHeight - InternalLeading = the character height, which is a negative Height without
    // its sign. For Arial at -48, 44 + 11 = 55 and 55 - 7 = 48. The row with 13 reaches the same
    // size as -11, since 13 - 2 = 11.
    struct
    {
        const char* Name;
        int Height;
        const char* Family;
        int Ascent, Descent, CellHeight, InternalLeading;
        const char* Text;
        int TextWidth;
    } const Cases[] = {
        {"MS Sans Serif", -11, "Liberation Sans", 10, 3, 13, 2, "0", 6},
        {"MS Sans Serif", -14, "Liberation Sans", 13, 3, 16, 2, "0", 8},    // 8 points at 120 pixels per inch
        {"Arial", -48, "Liberation Sans", 44, 11, 55, 7, "24", 54},
        {"Arial", -48, "Liberation Sans", 44, 11, 55, 7, "9", 27},
        {"Arial", -60, "Liberation Sans", 55, 13, 68, 8, "24", 66},
        {"Arial", -72, "Liberation Sans", 66, 16, 82, 10, "24", 80},
        {"Liberation Sans", -11, "Liberation Sans", 10, 3, 13, 2, "0", 6},
        {"Arial", 13, "Liberation Sans", 10, 3, 13, 2, "0", 6},    // positive: the cell height
        {"DejaVu Sans", -11, "DejaVu Sans", 11, 3, 14, 3, "0", 7},
        {"DejaVu Sans", -48, "DejaVu Sans", 45, 12, 57, 9, "24", 62},
    };
    for (const auto& C : Cases)
    {
        const auto Face = GetFont({C.Name, C.Height, 0});
        SCOPED_TRACE(std::string(C.Name) + " at " + std::to_string(C.Height) + " from " + Face->FilePath());
        const TFontMetrics& M = Face->Metrics();
        EXPECT_EQ(Face->FamilyName(), C.Family);
        EXPECT_EQ(M.Ascent, C.Ascent);
        EXPECT_EQ(M.Descent, C.Descent);
        EXPECT_EQ(M.Height, C.CellHeight);
        EXPECT_EQ(M.InternalLeading, C.InternalLeading);
        const TTextExtent Extent = MeasureText(*Face, C.Text);
        EXPECT_EQ(Extent.Width, C.TextWidth);
        EXPECT_EQ(Extent.Height, C.CellHeight);
    }
}

TEST(Font, PointSizesGiveTheirCharacterHeight)
{
    for (const int PixelsPerInch : {96, 120, 144})
    {
        SCOPED_TRACE(std::to_string(PixelsPerInch) + " pixels per inch");
        const auto Face = GetFont({"Arial", FontHeightFromPoints(36, PixelsPerInch), 0});
        // 36 points are half an inch, so the character height must be half the pixels per inch:
        // 48, 60 and 72. The cell is taller by the internal leading, which therefore comes off
        // first.
        EXPECT_EQ(Face->Metrics().Height - Face->Metrics().InternalLeading, PixelsPerInch / 2);
    }
}

TEST(Font, SubstitutionReportsWhatWasAskedAndWhatWasLoaded)
{
    const auto Face = GetFont({"MS Sans Serif", -11, 0});
    // Two replacements follow one another: MS Sans Serif becomes Arial in the request, then Arial
    // is answered with Liberation Sans. Request() shows the first step, FamilyName() and
    // FilePath() the second.
    EXPECT_EQ(Face->Request().Name, "Arial");    // after our substitutions
    EXPECT_EQ(Face->Request().Height, -11);
    EXPECT_EQ(Face->FamilyName(), "Liberation Sans");
    EXPECT_NE(Face->FilePath().find("LiberationSans-Regular"), std::string::npos) << Face->FilePath();
    // The names are matched without regard to case, as face names are.
    EXPECT_EQ(GetFont({"ms sans serif", -11, 0})->FamilyName(), "Liberation Sans");
}

TEST(Font, CacheReturnsTheSameFaceForTheSameRequest)
{
    const auto A = GetFont({"Arial", -20, 0});
    EXPECT_EQ(GetFont({"Arial", -20, 0}), A);
    EXPECT_NE(GetFont({"Arial", -21, 0}), A);
    // Requests landing on one file and size share its glyphs but keep their own request.
    const auto B = GetFont({"Liberation Sans", -20, 0});
    EXPECT_EQ(&B->Glyph('0'), &A->Glyph('0'));
    EXPECT_EQ(B->Request().Name, "Liberation Sans");
}

TEST(Font, StylesSelectTheirFaces)
{
    const auto Bold = GetFont({"Arial", -20, fsBold});
    const auto Italic = GetFont({"Arial", -20, fsItalic});
    EXPECT_NE(Bold->FilePath().find("LiberationSans-Bold"), std::string::npos) << Bold->FilePath();
    EXPECT_NE(Italic->FilePath().find("LiberationSans-Italic"), std::string::npos) << Italic->FilePath();
    const auto Ink = [](const TGlyph& G) {
        long Sum = 0;
        for (const std::uint8_t C : G.Coverage)
            Sum += C;
        return Sum;
    };
    // Bold must carry more than 1.25 times the ink of the regular face. A regular face handed out
    // as bold would have equal ink and fail here.
    EXPECT_GT(Ink(Bold->Glyph('l')), Ink(GetFont({"Arial", -20, 0})->Glyph('l')) * 5 / 4);
}

TEST(Font, MissingFaceFallsBackToSansAndSaysWhich)
{
    const auto Face = GetFont({"No Such Face Tuvelka", -11, 0});
    EXPECT_TRUE(Face->FamilyName() == "DejaVu Sans" || Face->FamilyName() == "Liberation Sans") << Face->FamilyName();
    EXPECT_FALSE(Face->FilePath().empty());
    EXPECT_GT(Face->Glyph('0').Advance, 0);
}

TEST(Font, OddNamesAndHeightsNeverFail)
{
    struct
    {
        // A std::string and not a char pointer, so that the name with a zero byte inside keeps its
        // full six bytes.
        std::string Name;
        int Height;
    } const Cases[] = {
        {"", -11},       {" ", -11},         {"Arial", 0},        {"Arial", 1},          {"Arial", -1},
        {"Arial", 100000}, {"Arial", -100000}, {"Arial", INT_MIN}, {"Arial", INT_MAX},   {"Arial:bold", -11},
        {"Arial,Courier", -11}, {"-", -11},   {"\x80\xFF\x81", -11}, {"Ari\0al"s, -11},  {std::string(5000, 'x'), -11},
        {"Fixed", -11},  {"cursor", -11},     {"monospace", -11},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE("\"" + C.Name.substr(0, 20) + "\" at " + std::to_string(C.Height));
        std::shared_ptr<const TFontFace> Face;
        ASSERT_NO_THROW(Face = GetFont({C.Name, C.Height, 0}));
        ASSERT_TRUE(Face);
        EXPECT_GT(Face->Metrics().Height, 0);
        EXPECT_NE(Face->Request().Height, 0);
        // The request keeps a height already brought into range: 0 is replaced, and 100000 or
        // INT_MIN ends up within 1000 either way. std::abs depends on this as well, because the
        // absolute value of INT_MIN does not fit in an int.
        EXPECT_LE(std::abs(Face->Request().Height), 1000);
        EXPECT_GE(Face->Glyph('A').Advance, 0);
        EXPECT_GE(MeasureText(*Face, "Painoindeksi \x80").Width, 0);
    }
    // 0 is the default height.
    EXPECT_EQ(GetFont({"Arial", 0, 0})->Metrics().Height, GetFont({"Arial", -11, 0})->Metrics().Height);
}

TEST(Font, GlyphsAreLookedUpThroughTheCodePage)
{
    const auto Face = GetFont({"Arial", -20, 0});
    const TGlyph& Euro = Face->Glyph(0x80);
    const TGlyph& Undefined = Face->Glyph(0x81);    // U+0081: not in the face, the missing glyph
    EXPECT_GT(Euro.Width, 0);
    // Equal coverage would mean that the euro had ended in the missing glyph too, as it could if
    // its byte were taken for U+0080.
    EXPECT_NE(Euro.Coverage, Undefined.Coverage);
    EXPECT_EQ(Face->Glyph(' ').Width * Face->Glyph(' ').Height, 0);
    EXPECT_GT(Face->Glyph(' ').Advance, 0);
    const TGlyph& Zero = Face->Glyph('0');
    // Coverage holds one byte per pixel with no padding between rows.
    EXPECT_EQ(Zero.Coverage.size(), static_cast<std::size_t>(Zero.Width * Zero.Height));
    EXPECT_LE(Zero.Top, Face->Metrics().Ascent);
}

// A face keeps only the glyphs asked for, in the order asked: every byte must still get its own
// glyph, and a glyph handed out must stay where it is while the face gains the others.
TEST(Font, EveryByteKeepsItsOwnGlyphWhateverTheOrderAskedIn)
{
    const auto Scattered = GetFont({"Arial", -23, 0});
    // A cell height that lands on the same 23 pixels per em: the same glyphs, from a face of its own.
    std::shared_ptr<const TFontFace> InOrder;
    // A cell height includes the internal leading, so the cell that yields 23 pixels per em is at
    // least 23 tall. The search goes upward from there and stops at the first match.
    for (int Height = 23; Height < 40 && !InOrder; ++Height)
    {
        const auto Face = GetFont({"Arial", Height, 0});
        if (Face->Metrics().Height - Face->Metrics().InternalLeading == 23)
            InOrder = Face;
    }
    ASSERT_TRUE(InOrder);
    // If both requests shared one set of glyphs, the comparison below would set a face against
    // itself and prove nothing.
    ASSERT_NE(&InOrder->Glyph('0'), &Scattered->Glyph('0'));

    std::vector<const TGlyph*> Handed(256);
    std::vector<TGlyph> Copies(256);
    for (int I = 0; I < 256; ++I)
    {
        // 97 is odd and shares no factor with 256, which makes this a permutation: I = 0, 1, 2, 3
        // give 13, 110, 207, 48.
        const auto C = static_cast<unsigned char>((I * 97 + 13) % 256);    // every byte once, scattered
        Handed[C] = &Scattered->Glyph(C);
        Copies[C] = *Handed[C];
    }
    for (int C = 0; C < 256; ++C)
    {
        const TGlyph& Expected = InOrder->Glyph(static_cast<unsigned char>(C));
        const TGlyph& Again = Scattered->Glyph(static_cast<unsigned char>(C));
        EXPECT_EQ(&Again, Handed[C]) << C;
        // Checks the glyph as it reads now and the copy taken when it was handed out, so that one
        // drawn wrong at first and one overwritten later both show up.
        for (const TGlyph* G : {&Again, static_cast<const TGlyph*>(&Copies[C])})
        {
            EXPECT_EQ(G->Width, Expected.Width) << C;
            EXPECT_EQ(G->Height, Expected.Height) << C;
            EXPECT_EQ(G->Left, Expected.Left) << C;
            EXPECT_EQ(G->Top, Expected.Top) << C;
            EXPECT_EQ(G->Advance, Expected.Advance) << C;
            EXPECT_EQ(G->Coverage, Expected.Coverage) << C;
        }
    }
}

}  // namespace
