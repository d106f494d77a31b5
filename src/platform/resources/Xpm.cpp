/*
 * Turns the text of an XPM image into 0xAARRGGBB pixels, or throws an EIconError whose message
 * starts with the line and column at fault. The C source is not parsed as such: ReadStrings
 * gathers its string literals, and their order alone gives them meaning, first the values string,
 * then the colour lines, then the pixel rows. ReadHeader must run before the other two readers,
 * because its range checks are what make their table sizes and indexes valid. ReadColours then
 * fills a table indexed by pixel key, and ReadPixels looks up each key of each row in it.
 */
#include "platform/resources/Xpm.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// Larger than any icon source; keeps a hostile header from asking for gigabytes.
constexpr int MaxSide = 1024;

// One C string literal of the file, with the place of each of its characters.
struct TXpmString
{
    // Holds the characters after escapes are resolved, so it can be shorter than the source
    // literal. Columns has one entry per character and must grow in step with it, or messages
    // would point at the wrong place.
    std::string Text;
    std::vector<int> Columns;    // source column of each character of Text
    int Line = 0;
    int Column = 0;              // of the opening quote
};

// Lines and columns count from 1, and a column is one byte: a tab or one byte of a UTF-8 sequence
// each count as one.
std::string Where(int Line, int Column)
{
    return "line " + std::to_string(Line) + ", column " + std::to_string(Column) + ": ";
}

// Being noreturn lets callers use what they have just checked without an else branch, and lets
// ParseColourLine end in a call to it without a return.
[[noreturn]] void Fail(int Line, int Column, const std::string& Message)
{
    throw EIconError(Where(Line, Column) + Message);
}

// Printable form of a pixel key or a colour word for messages: control bytes as \xNN.
std::string Shown(std::string_view Text)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string Out;
    // Taken as unsigned, so that bytes from 0x80 up compare and shift as positive numbers: 0xE9
    // gives 14 and 9, shown as \xE9.
    for (unsigned char C : Text)
    {
        if (C < 0x20 || C >= 0x7F)
        {
            Out += "\\x";
            Out += Hex[C >> 4];
            Out += Hex[C & 15];
        }
        else
            Out += static_cast<char>(C);
    }
    return Out;
}

// The string literals in order; comments and the C around them are skipped.
struct TXpmText
{
    // Strings[0] is the values string, the colour lines start at 1 and the pixel rows follow them.
    std::vector<TXpmString> Strings;
    // Where the text ended; used as the position in messages about strings that are absent and so
    // have no place of their own.
    int EndLine = 1;
    int EndColumn = 1;
};

TXpmText ReadStrings(std::string_view Text)
{
    TXpmText Result;
    std::size_t I = 0;
    int Line = 1;
    int Column = 1;
    auto Advance = [&]() {
        if (Text[I] == '\n')
        {
            ++Line;
            Column = 1;
        }
        else
            ++Column;
        ++I;
    };

    std::size_t Start = 0;
    while (Start < Text.size() && (Text[Start] == ' ' || Text[Start] == '\t' || Text[Start] == '\r' || Text[Start] == '\n'))
        ++Start;
    // Start is at most Text.size(), so substr cannot throw; a text that is too short yields a
    // shorter piece, which fails the comparison.
    if (Text.substr(Start, 9) != "/* XPM */")
        Fail(1, 1, "not an XPM file: it must begin with /* XPM */");

    while (I < Text.size())
    {
        const char C = Text[I];
        if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '*')
        {
            // Kept because an unclosed comment is noticed at the end of the text, while the
            // message should point at its opening.
            const int CommentLine = Line;
            const int CommentColumn = Column;
            Advance();
            Advance();
            while (I < Text.size() && !(Text[I] == '*' && I + 1 < Text.size() && Text[I + 1] == '/'))
                Advance();
            if (I >= Text.size())
                Fail(CommentLine, CommentColumn, "comment is not closed");
            Advance();
            Advance();
        }
        else if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '/')
        {
            // Stops at the newline and leaves it to the main loop, where Advance counts the line.
            while (I < Text.size() && Text[I] != '\n')
                Advance();
        }
        else if (C == '"')
        {
            TXpmString String;
            String.Line = Line;
            String.Column = Column;
            Advance();
            for (;;)
            {
                if (I >= Text.size() || Text[I] == '\n')
                    Fail(String.Line, String.Column, "string is not closed on its line");
                if (Text[I] == '"')
                    break;
                // Taken before a backslash is skipped, so an escaped character is reported at the
                // column of its backslash.
                const int CharColumn = Column;
                if (Text[I] == '\\')
                {
                    Advance();
                    if (I >= Text.size() || (Text[I] != '\\' && Text[I] != '"'))
                        Fail(Line, CharColumn, "unsupported escape in string (only \\\\ and \\\")");
                }
                String.Text += Text[I];
                String.Columns.push_back(CharColumn);
                Advance();
            }
            Advance();
            Result.Strings.push_back(std::move(String));
        }
        else
            Advance();
    }
    Result.EndLine = Line;
    Result.EndColumn = Column;
    return Result;
}

bool IsSpace(char C)
{
    return C == ' ' || C == '\t';
}

// Text is a view into the TXpmString it was cut from, so that string must outlive the token and
// stay unchanged.
struct TToken
{
    std::string_view Text;
    int Column = 0;
};

// The blank-separated words of String from character From on.
std::vector<TToken> Tokens(const TXpmString& String, std::size_t From)
{
    std::vector<TToken> Result;
    std::size_t I = From;
    while (I < String.Text.size())
    {
        while (I < String.Text.size() && IsSpace(String.Text[I]))
            ++I;
        if (I >= String.Text.size())
            break;
        const std::size_t Start = I;
        while (I < String.Text.size() && !IsSpace(String.Text[I]))
            ++I;
        // The column is looked up rather than computed from Start, since escapes earlier in the
        // string shift the two apart.
        Result.push_back({std::string_view(String.Text).substr(Start, I - Start), String.Columns[Start]});
    }
    return Result;
}

// A small unsigned decimal, or nothing.
std::optional<int> Number(std::string_view Text)
{
    // Nine digits give at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow. Signs are refused by the digit test; leading zeros pass.
    if (Text.empty() || Text.size() > 9)
        return std::nullopt;
    int Value = 0;
    for (char C : Text)
    {
        if (C < '0' || C > '9')
            return std::nullopt;
        Value = Value * 10 + (C - '0');
    }
    return Value;
}

bool EqualNoCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I)
    {
        char X = A[I];
        char Y = B[I];
        if (X >= 'A' && X <= 'Z')
            X = static_cast<char>(X - 'A' + 'a');
        if (Y >= 'A' && Y <= 'Z')
            Y = static_cast<char>(Y - 'A' + 'a');
        if (X != Y)
            return false;
    }
    return true;
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// "#RGB", "#RRGGBB" or "#RRRRGGGGBBBB" (of which the high byte of each channel counts), "None",
// "black", "white" → 0xAARRGGBB. Other X colour names are refused rather than guessed: X's
// "gray" is not the palette's grey.
std::optional<std::uint32_t> ParseColour(std::string_view Value)
{
    if (EqualNoCase(Value, "none"))
        return 0u;
    // The top byte is alpha, 0xFF for opaque; None gives 0, transparent with its colour bits
    // cleared too.
    if (EqualNoCase(Value, "black"))
        return 0xFF000000u;
    if (EqualNoCase(Value, "white"))
        return 0xFFFFFFFFu;
    if (Value.empty() || Value[0] != '#')
        return std::nullopt;
    const std::string_view Digits = Value.substr(1);
    // Checked before any conversion, because HexDigit's -1 would otherwise be mixed into a
    // channel.
    for (char C : Digits)
        if (HexDigit(C) < 0)
            return std::nullopt;
    std::uint32_t R = 0, G = 0, B = 0;
    auto Byte = [&](std::size_t At) { return static_cast<std::uint32_t>(HexDigit(Digits[At]) * 16 + HexDigit(Digits[At + 1])); };
    if (Digits.size() == 3)
    {
        // Multiplying by 17 repeats the digit, as 8 * 17 = 0x88, so #F80 becomes 0xFFFF8800.
        R = static_cast<std::uint32_t>(HexDigit(Digits[0]) * 17);
        G = static_cast<std::uint32_t>(HexDigit(Digits[1]) * 17);
        B = static_cast<std::uint32_t>(HexDigit(Digits[2]) * 17);
    }
    else if (Digits.size() == 6)
    {
        R = Byte(0);
        G = Byte(2);
        B = Byte(4);
    }
    else if (Digits.size() == 12)
    {
        // Each channel has four digits, and the first two are its high byte: #123456789ABC gives
        // 12, 56 and 9A, so 0xFF12569A.
        R = Byte(0);
        G = Byte(4);
        B = Byte(8);
    }
    else
        return std::nullopt;
    return 0xFF000000u | R << 16 | G << 8 | B;
}

// The comparison is exact, so a capital C is no context. These words also end a value, so none of
// them can be a word inside a colour name.
bool IsColourKey(std::string_view Word)
{
    return Word == "c" || Word == "m" || Word == "g" || Word == "g4" || Word == "s";
}

// The colour of one colour line, after its pixel key.
std::uint32_t ParseColourLine(const TXpmString& String, std::size_t KeyLength, std::string_view Key)
{
    const std::vector<TToken> Words = Tokens(String, KeyLength);
    if (Words.empty())
        Fail(String.Line, String.Column, "no colour given for key '" + Shown(Key) + "'");
    // Values by context, in the order we prefer them.
    const std::array<std::string_view, 4> Preferred = {"c", "g", "g4", "m"};
    // One slot per entry of Preferred, at the same index. The context s has no slot, so its value
    // is read past and dropped.
    std::array<std::optional<TToken>, 4> Values;
    std::size_t I = 0;
    while (I < Words.size())
    {
        const TToken& Context = Words[I];
        if (!IsColourKey(Context.Text))
            Fail(String.Line, Context.Column, "expected a colour context (c, m, g4, g or s), found '" + Shown(Context.Text) + "'");
        ++I;
        if (I >= Words.size() || IsColourKey(Words[I].Text))
            Fail(String.Line, Context.Column, "colour context '" + std::string(Context.Text) + "' has no value");
        // A value may be several words ("light grey"); it runs up to the next context.
        const TToken First = Words[I];
        std::size_t Last = I;
        while (Last + 1 < Words.size() && !IsColourKey(Words[Last + 1].Text))
            ++Last;
        // The value is cut from the string itself to keep the blanks between its words. In ". c
        // light grey m white" the words start at 4 and 10, so the end is 14 and the value is the
        // 10 characters "light grey".
        const std::size_t EndIndex = static_cast<std::size_t>(Words[Last].Text.data() - String.Text.data()) + Words[Last].Text.size();
        const std::size_t StartIndex = static_cast<std::size_t>(First.Text.data() - String.Text.data());
        const TToken Value{std::string_view(String.Text).substr(StartIndex, EndIndex - StartIndex), First.Column};
        // If a context occurs twice, the first value stays.
        for (std::size_t P = 0; P < Preferred.size(); ++P)
            if (Context.Text == Preferred[P] && !Values[P])
                Values[P] = Value;
        I = Last + 1;
    }
    for (const std::optional<TToken>& Value : Values)
    {
        if (!Value)
            continue;
        // The first filled slot decides: an unknown c colour is an error even when a usable m
        // value follows, and values of lower preference are not examined.
        const std::optional<std::uint32_t> Colour = ParseColour(Value->Text);
        if (!Colour)
            Fail(String.Line, Value->Column, "unknown colour '" + Shown(Value->Text) + "' (use #RRGGBB, None, black or white)");
        return *Colour;
    }
    Fail(String.Line, String.Column, "no colour given for key '" + Shown(Key) + "' (only a symbolic name)");
}


// The values string: "width height colours chars-per-pixel", perhaps with a hot spot and XPMEXT.
struct TXpmHeader
{
    int Width = 0;
    int Height = 0;
    int ColourCount = 0;
    int CharsPerPixel = 0;
};

// How many pixel keys there can be: one or two characters of any byte.
int KeySpaceOf(const TXpmHeader& Header)
{
    return Header.CharsPerPixel == 1 ? 256 : 65536;
}

// The unsigned casts keep bytes from 0x80 up from becoming negative indexes. With two characters
// the first weighs 256, so "ab" is 97 * 256 + 98 = 24930. The caller ensures that the whole key
// lies within Chars.
unsigned KeyIndex(const TXpmHeader& Header, const std::string& Chars, std::size_t At)
{
    const auto First = static_cast<unsigned char>(Chars[At]);
    return Header.CharsPerPixel == 1 ? First : First * 256u + static_cast<unsigned char>(Chars[At + 1]);
}

TXpmHeader ReadHeader(const TXpmText& Source)
{
    const std::vector<TXpmString>& Strings = Source.Strings;
    if (Strings.empty())
        Fail(Source.EndLine, Source.EndColumn, "no values string");
    const TXpmString& Values = Strings[0];
    const std::vector<TToken> Header = Tokens(Values, 0);
    // Four words are the plain form and six add a hot spot; either may end in XPMEXT, making five
    // or seven. The hot spot words are counted but not read.
    const bool HeaderShapeOk = Header.size() == 4 || Header.size() == 6 || (Header.size() == 5 && Header[4].Text == "XPMEXT")
                               || (Header.size() == 7 && Header[6].Text == "XPMEXT");
    std::array<int, 4> Fields{};
    // The shape test in the condition keeps a values string with too few words from being indexed;
    // such a string falls through to the error below.
    for (std::size_t I = 0; HeaderShapeOk && I < 4; ++I)
    {
        const std::optional<int> Value = Number(Header[I].Text);
        if (!Value)
            Fail(Values.Line, Header[I].Column, "'" + Shown(Header[I].Text) + "' is not a number");
        Fields[I] = *Value;
    }
    if (!HeaderShapeOk)
        Fail(Values.Line, Values.Column, "the values string must be \"width height colours chars-per-pixel\"");
    const TXpmHeader Result{Fields[0], Fields[1], Fields[2], Fields[3]};
    // With both sides at most 1024, an image has at most 1048576 pixels.
    if (Result.Width < 1 || Result.Width > MaxSide || Result.Height < 1 || Result.Height > MaxSide)
        Fail(Values.Line, Values.Column, "image size " + std::to_string(Result.Width) + " x " + std::to_string(Result.Height) + " is outside 1 to " + std::to_string(MaxSide));
    if (Result.CharsPerPixel < 1 || Result.CharsPerPixel > 2)
        Fail(Values.Line, Header[3].Column, std::to_string(Result.CharsPerPixel) + " characters per pixel are not supported (1 or 2)");
    // Must follow the check of CharsPerPixel, on which KeySpaceOf depends. Duplicate keys are
    // refused later, so a larger count could not be met anyway.
    const int KeySpace = KeySpaceOf(Result);
    if (Result.ColourCount < 1 || Result.ColourCount > KeySpace)
        Fail(Values.Line, Header[2].Column, "colour count " + std::to_string(Result.ColourCount) + " is outside 1 to " + std::to_string(KeySpace));
    return Result;
}

// The colour of each pixel key, indexed by KeyIndex.
struct TXpmPalette
{
    std::vector<std::uint32_t> Colours;
    // Needed beside Colours because 0 is a real colour there, that of None, and cannot also mark a
    // key without a definition.
    std::vector<bool> Defined;
};

TXpmPalette ReadColours(const TXpmText& Source, const TXpmHeader& Header)
{
    const std::vector<TXpmString>& Strings = Source.Strings;
    const std::size_t ColourCount = static_cast<std::size_t>(Header.ColourCount);
    // ReadHeader has made sure of at least one string, so the subtraction in the message cannot
    // wrap below zero.
    if (Strings.size() < 1 + ColourCount)
        Fail(Source.EndLine, Source.EndColumn, "expected " + std::to_string(Header.ColourCount) + " colour lines, found " + std::to_string(Strings.size() - 1));
    const std::size_t KeySpace = static_cast<std::size_t>(KeySpaceOf(Header));
    TXpmPalette Palette{std::vector<std::uint32_t>(KeySpace, 0), std::vector<bool>(KeySpace, false)};
    const std::size_t KeyLength = static_cast<std::size_t>(Header.CharsPerPixel);
    for (std::size_t C = 1; C <= ColourCount; ++C)
    {
        const TXpmString& Line = Strings[C];
        // Ensures that KeyIndex can read the whole key and that Columns[0] exists, as a key has at
        // least one character.
        if (Line.Text.size() < KeyLength)
            Fail(Line.Line, Line.Column, "colour line is shorter than its " + std::to_string(Header.CharsPerPixel) + "-character key");
        const std::string_view Key = std::string_view(Line.Text).substr(0, KeyLength);
        const unsigned Index = KeyIndex(Header, Line.Text, 0);
        if (Palette.Defined[Index])
            Fail(Line.Line, Line.Columns[0], "pixel key '" + Shown(Key) + "' is defined twice");
        Palette.Colours[Index] = ParseColourLine(Line, KeyLength, Key);
        Palette.Defined[Index] = true;
    }
    return Palette;
}

TIconImage ReadPixels(const TXpmText& Source, const TXpmHeader& Header, const TXpmPalette& Palette)
{
    const std::vector<TXpmString>& Strings = Source.Strings;
    const std::size_t FirstRow = 1 + static_cast<std::size_t>(Header.ColourCount);
    const std::size_t HeightSize = static_cast<std::size_t>(Header.Height);
    const std::size_t WidthSize = static_cast<std::size_t>(Header.Width);
    const std::size_t KeyLength = static_cast<std::size_t>(Header.CharsPerPixel);
    // More strings than needed are accepted, fewer are not. ReadColours has already required
    // FirstRow strings, so the difference in the message is not negative.
    if (Strings.size() < FirstRow + HeightSize)
        Fail(Source.EndLine, Source.EndColumn, "expected " + std::to_string(Header.Height) + " pixel rows, found " + std::to_string(Strings.size() - FirstRow));

    TIconImage Image;
    Image.Width = Header.Width;
    Image.Height = Header.Height;
    // Rows are stored in file order without padding, so pixel X of row Y is at Y * WidthSize + X.
    Image.Pixels.resize(WidthSize * HeightSize);
    for (std::size_t Y = 0; Y < HeightSize; ++Y)
    {
        const TXpmString& Row = Strings[FirstRow + Y];
        // The length must match exactly, which also keeps the key lookups below inside the row: 32
        // pixels at two characters each need 64 characters, counted after escapes are resolved.
        if (Row.Text.size() != WidthSize * KeyLength)
            Fail(Row.Line, Row.Column, "pixel row has " + std::to_string(Row.Text.size()) + " characters, expected " + std::to_string(WidthSize * KeyLength));
        for (std::size_t X = 0; X < WidthSize; ++X)
        {
            const std::size_t At = X * KeyLength;
            const unsigned Index = KeyIndex(Header, Row.Text, At);
            if (!Palette.Defined[Index])
                Fail(Row.Line, Row.Columns[At], "pixel key '" + Shown(std::string_view(Row.Text).substr(At, KeyLength)) + "' has no colour");
            Image.Pixels[Y * WidthSize + X] = Palette.Colours[Index];
        }
    }
    return Image;
}

}

// Each step relies on the checks of the one before, so the order is fixed. An error in any of them
// leaves as an exception, so no partly filled image is returned.
TIconImage DecodeXpm(std::string_view Text)
{
    const TXpmText Source = ReadStrings(Text);
    const TXpmHeader Header = ReadHeader(Source);
    const TXpmPalette Palette = ReadColours(Source, Header);
    // Strings after the rows are XPM extensions, which carry nothing we use.
    return ReadPixels(Source, Header, Palette);
}
