/*
 * Checks how XPM text becomes a pixel array, once for input that must be accepted and once for
 * input that must be refused. The first test sends a single dense text through DecodeXpm and
 * compares the size and the pixels. The second walks a table of broken texts and compares the
 * whole message of the thrown EIconError, position included. The tests share no state, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources/Xpm.h"

// What the reader accepts beyond the plain one-character form: two characters per pixel, the
// short and long hex forms, colour names in any case, a grey-scale value standing in for a missing
// colour one, symbolic names and multi-word values skipped, hot spot and extensions ignored.
TEST(DecodeXpm, ReadsTheSubsetTheIconSourcesUse)
{
    // Two characters make one pixel, so the first row splits into the keys "  ", "aa" and "ab".
    // The second splits into "b.", ".b" and b followed by a quote; the escaped quote must count as
    // one character, or the row would be too long. No comma stands between the second row and the
    // XPMEXT string, and the reader has to accept that.
    const std::string Text = "/* XPM */\n"
                             "static const char *x[] = {\n"
                             "// size, colours, chars per pixel, hot spot\n"
                             "\"3 2 6 2 1 1 XPMEXT\",\n"
                             "\"   c None\",\n"
                             "\"aa c #F0a\",\n"
                             "\"ab s edge c #123456789ABC\",\n"
                             "\"b. c BLACK\",\n"
                             "\".b m white g4 #808080 s light grey\",\n"
                             "\"b\\\"  c White\",\n"
                             "/* pixels */\n"
                             "\"  aaab\",\n"
                             "\"b..bb\\\"\"\n"
                             "\"XPMEXT ext\", \"XPMENDEXT\"};\n";
    const TIconImage Image = DecodeXpm(Text);
    EXPECT_EQ(Image.Width, 3);
    EXPECT_EQ(Image.Height, 2);
    // Pixels run row by row from the top left as 0xAARRGGBB. #F0a doubles each digit to FF 00 AA,
    // #123456789ABC keeps the high byte of each 16-bit channel, giving 12 56 9A, and None becomes
    // zero, alpha included. The key with both m white and g4 #808080 must yield the g4 value.
    EXPECT_EQ(Image.Pixels, (std::vector<std::uint32_t>{0x00000000, 0xFFFF00AA, 0xFF12569A, 0xFF000000, 0xFF808080, 0xFFFFFFFF}));
}

TEST(DecodeXpm, RejectsMalformedTextWithItsPlace)
{
    const std::string Head = "/* XPM */\n";
    const struct
    {
        std::string Text;
        const char* Message;
    } Cases[] = {
        {"", "line 1, column 1: not an XPM file: it must begin with /* XPM */"},
        {"static char *x[] = {\"1 1 1 1\"};", "line 1, column 1: not an XPM file: it must begin with /* XPM */"},
        {Head, "line 2, column 1: no values string"},
        {Head + "/* open", "line 2, column 1: comment is not closed"},
        {Head + "\"1 1 1 1\n\"", "line 2, column 1: string is not closed on its line"},
        {Head + "\"1 1 1 1\\n\"", "line 2, column 9: unsupported escape in string (only \\\\ and \\\")"},
        {Head + "\"2 2 2\"", "line 2, column 1: the values string must be \"width height colours chars-per-pixel\""},
        {Head + "\"2 2 2 1 0\"", "line 2, column 1: the values string must be \"width height colours chars-per-pixel\""},
        {Head + "\"2 x 2 1\"", "line 2, column 4: 'x' is not a number"},
        {Head + "\"2 -2 2 1\"", "line 2, column 4: '-2' is not a number"},
        {Head + "\"0 2 1 1\"", "line 2, column 1: image size 0 x 2 is outside 1 to 1024"},
        {Head + "\"2 1025 1 1\"", "line 2, column 1: image size 2 x 1025 is outside 1 to 1024"},
        {Head + "\"99999999999 1 1 1\"", "line 2, column 2: '99999999999' is not a number"},
        {Head + "\"2 2 1 3\"", "line 2, column 8: 3 characters per pixel are not supported (1 or 2)"},
        {Head + "\"2 2 0 1\"", "line 2, column 6: colour count 0 is outside 1 to 256"},
        {Head + "\"2 2 300 1\"", "line 2, column 6: colour count 300 is outside 1 to 256"},
        {Head + "\"1 1 2 1\",\n\"a c None\"};", "line 3, column 13: expected 2 colour lines, found 1"},
        {Head + "\"1 1 1 2\",\n\"a\"", "line 3, column 1: colour line is shorter than its 2-character key"},
        {Head + "\"1 1 1 1\",\n\"a\"", "line 3, column 1: no colour given for key 'a'"},
        {Head + "\"1 1 2 1\",\n\"a c None\",\n\"a c #000000\"", "line 4, column 2: pixel key 'a' is defined twice"},
        {Head + "\"1 1 1 1\",\n\"a c gray\"", "line 3, column 6: unknown colour 'gray' (use #RRGGBB, None, black or white)"},
        {Head + "\"1 1 1 1\",\n\"a c #12345\"", "line 3, column 6: unknown colour '#12345' (use #RRGGBB, None, black or white)"},
        {Head + "\"1 1 1 1\",\n\"a c #12345G\"", "line 3, column 6: unknown colour '#12345G' (use #RRGGBB, None, black or white)"},
        {Head + "\"1 1 1 1\",\n\"a c\"", "line 3, column 4: colour context 'c' has no value"},
        {Head + "\"1 1 1 1\",\n\"a c m #000000\"", "line 3, column 4: colour context 'c' has no value"},
        {Head + "\"1 1 1 1\",\n\"a q #000000\"", "line 3, column 4: expected a colour context (c, m, g4, g or s), found 'q'"},
        {Head + "\"1 1 1 1\",\n\"a s name\"", "line 3, column 1: no colour given for key 'a' (only a symbolic name)"},
        {Head + "\"2 2 1 1\",\n\"a c None\",\n\"aa\"", "line 4, column 5: expected 2 pixel rows, found 1"},
        {Head + "\"2 1 1 1\",\n\"a c None\",\n\"aaa\"", "line 4, column 1: pixel row has 3 characters, expected 2"},
        {Head + "\"2 1 1 2\",\n\"a. c None\",\n\"a.a\"", "line 4, column 1: pixel row has 3 characters, expected 4"},
        {Head + "\"2 1 1 1\",\n\"a c None\",\n\"a\x01\"", "line 4, column 3: pixel key '\\x01' has no colour"},
        {Head + "\"2 1 2 2\",\n\"a. c None\",\n\"b. c #000000\",\n\"a.ab\"", "line 5, column 4: pixel key 'ab' has no colour"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Message);
        try
        {
            DecodeXpm(Case.Text);
            // Reached only when DecodeXpm accepted the text. The failure is non-fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "no error";
        }
        catch (const EIconError& Error)
        {
            // Both sides are C strings: EXPECT_STREQ compares their characters, where EXPECT_EQ
            // would compare the pointers.
            EXPECT_STREQ(Error.what(), Case.Message);
        }
    }
}
