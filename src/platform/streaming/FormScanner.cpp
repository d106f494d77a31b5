/*
 * Cuts a form description into identifiers, numbers, strings and bytes for a derived parser. The
 * reading methods share FPlace: each starts there and moves it past what it took, so the order of
 * calls is the order of the text. A string can be tried first with ParsePlainString, which copies
 * nothing; when that returns false, FPlace is unmoved and ParseJoinedPieces can read the same text
 * or report its error. Failures throw through Fail, so code after a check may rely on it. Returned
 * views point into FText and last only as long as its characters.
 */
#include "platform/streaming/FormScanner.h"

#include <cmath>
#include <limits>
#include <optional>

#include "platform/streaming/CNumber.h"
#include "platform/streaming/FormCharacters.h"

void TFormScanner::SkipSpace()
{
    while (!AtEnd())
    {
        char C = Peek();
        if (C == '\n' || (C == '\r' && Peek(1) != '\n'))    // CR LF, LF and a lone CR end a line
        {
            // A line end moves the offset by hand, because Advance would count it as a column. In
            // CR LF the CR falls to the branch below and the LF then counts the line, so the pair
            // counts once.
            ++FPlace.Offset;
            ++FPlace.Line;
            FPlace.Column = 1;
        }
        else if (C == ' ' || C == '\t' || C == '\r')
            Advance(1);
        else
            break;
    }
}

void TFormScanner::Fail(const TFormPlace& At, const std::string& Message) const
{
    throw EFormError(FFileName, At.Line, At.Column, Message);
}

// Reports a byte outside the format as itself, so the message points at the real culprit.
void TFormScanner::FailHere(const std::string& Message) const
{
    // Message is used only at the end of the text or when the byte could belong to the format. The
    // unsigned cast below keeps bytes from 0x80 up positive: 0xE4 is reported as #228, not as a
    // negative number.
    if (!AtEnd() && !IsFormatChar(Peek()))
    {
        unsigned char C = static_cast<unsigned char>(Peek());
        if (C > 0x20 && C < 0x7F)
            Fail(FPlace, std::string("unexpected character '") + static_cast<char>(C) + "'");
        Fail(FPlace, "unexpected character #" + std::to_string(C));
    }
    Fail(FPlace, Message);
}

std::string_view TFormScanner::PeekIdent() const
{
    if (AtEnd() || !IsLetter(Peek()))
        return {};
    std::size_t End = FPlace.Offset + 1;
    while (End < FText.size() && IsIdentChar(FText[End]))
        ++End;
    return FText.substr(FPlace.Offset, End - FPlace.Offset);
}

std::string_view TFormScanner::ReadIdent(const char* Message)
{
    std::string_view Word = PeekIdent();
    if (Word.empty())
        FailHere(Message);
    Advance(Word.size());
    return Word;
}

// Name or Name.Sub.Sub, the dots tight against the names: one run of the text.
std::string_view TFormScanner::ReadDottedIdent()
{
    // Only the offsets of the whole run matter, so the words ReadIdent returns are dropped.
    // "Font.Name" comes back as one view, while "Font." fails just after the dot.
    const std::size_t Begin = FPlace.Offset;
    ReadIdent("expected an identifier");
    while (Peek() == '.')
    {
        Advance(1);
        ReadIdent("expected an identifier");
    }
    return FText.substr(Begin, FPlace.Offset - Begin);
}

void TFormScanner::ParseNumber(TFormValue& Value)
{
    // Errors are reported at the sign, not at the digit that went wrong. A sign must touch its
    // number: "- 5" finds no digits and fails.
    TFormPlace Start = FPlace;
    bool Negative = false;
    if (Peek() == '+' || Peek() == '-')
    {
        Negative = Peek() == '-';
        Advance(1);
    }
    if (Peek() == '$')
    {
        Advance(1);
        std::size_t Begin = FPlace.Offset;
        while (HexDigit(Peek()) >= 0)
            Advance(1);
        // The run must hold a digit and end cleanly, so "$", "$1G" and "$1.5" are all errors
        // rather than a number followed by leftovers.
        if (FPlace.Offset == Begin || IsIdentChar(Peek()) || Peek() == '.')
            Fail(Start, "invalid number");
        Value.Kind = vaInteger;
        Value.Integer = ToInteger(Start, FText.substr(Begin, FPlace.Offset - Begin), 16, Negative);
        return;
    }
    std::size_t Begin = FPlace.Offset;
    while (IsDigit(Peek()))
        Advance(1);
    // At least one digit must come before the dot, so ".5" is invalid; the check after the dot
    // rejects "1." as well.
    if (FPlace.Offset == Begin)
        Fail(Start, "invalid number");
    std::size_t IntegerEnd = FPlace.Offset;
    bool IsFloat = false;
    if (Peek() == '.')
    {
        IsFloat = true;
        Advance(1);
        std::size_t Fraction = FPlace.Offset;
        while (IsDigit(Peek()))
            Advance(1);
        if (FPlace.Offset == Fraction)
            Fail(Start, "invalid number");
    }
    // An exponent alone makes the value a float: "1e3" becomes vaFloat 1000, never an integer.
    if ((Peek() == 'e' || Peek() == 'E'))
    {
        IsFloat = true;
        Advance(1);
        if (Peek() == '+' || Peek() == '-')
            Advance(1);
        std::size_t Exponent = FPlace.Offset;
        while (IsDigit(Peek()))
            Advance(1);
        if (FPlace.Offset == Exponent)
            Fail(Start, "invalid number");
    }
    if (IsIdentChar(Peek()) || Peek() == '.')
        Fail(Start, "invalid number");
    if (!IsFloat)
    {
        Value.Kind = vaInteger;
        Value.Integer = ToInteger(Start, FText.substr(Begin, IntegerEnd - Begin), 10, Negative);
        return;
    }
    // The copy gives ParseCNumber a terminated string, which a view into the text is not. It holds
    // no sign; Negative is applied to the result at the end. The End test demands that the whole
    // run was used.
    const std::string Digits(FText.substr(Begin, FPlace.Offset - Begin));
    const std::optional<TCNumber> Number = ParseCNumber(Digits.c_str());
    if (!Number || Number->End != Digits.c_str() + Digits.size())
        Fail(Start, "invalid number");
    const double Result = Number->Value;
    // Too large, or so small it became zero; a subnormal result is a number like any other.
    if (Number->OutOfRange && (std::isinf(Result) || Result == 0))
        Fail(Start, "number out of range");
    Value.Kind = vaFloat;
    Value.Float = Negative ? -Result : Result;
}

std::int64_t TFormScanner::ToInteger(const TFormPlace& Start, std::string_view Digits, int Base, bool Negative) const
{
    // The magnitude of the most negative value is one more than the largest positive one.
    const std::uint64_t Limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (Negative ? 1 : 0);
    std::uint64_t Magnitude = 0;
    for (char C : Digits)
    {
        auto Digit = static_cast<std::uint64_t>(HexDigit(C));
        // Tests before multiplying, so Magnitude cannot wrap. For 9223372036854775808 the last
        // step compares 922337203685477580 with (Limit - 8) / 10: that is 922337203685477579
        // without a minus sign, so it fails, and 922337203685477580 with one, so it passes.
        if (Magnitude > (Limit - Digit) / static_cast<std::uint64_t>(Base))
            Fail(Start, "number out of range");
        Magnitude = Magnitude * static_cast<std::uint64_t>(Base) + Digit;
    }
    if (!Negative)
        return static_cast<std::int64_t>(Magnitude);
    if (Magnitude == 0)
        return 0;
    // A magnitude of 2^63 does not fit in int64_t, so one is taken off before the cast and again
    // after negating. Zero has returned above, as Magnitude - 1 would wrap.
    return -static_cast<std::int64_t>(Magnitude - 1) - 1;
}

// One quoted piece with no doubled quote, nothing joined to it: the text's own bytes.
// Otherwise the place is left as it was.
bool TFormScanner::ParsePlainString(std::string_view& Text)
{
    const TFormPlace Start = FPlace;
    if (Peek() != '\'')
        return false;
    const std::size_t Begin = FPlace.Offset + 1;
    std::size_t End = Begin;
    while (End < FText.size() && FText[End] != '\'' && FText[End] != '\n' && FText[End] != '\r')
        ++End;
    if (End >= FText.size() || FText[End] != '\'')
        return false;    // unterminated: the full reader reports it
    Advance(End + 1 - FPlace.Offset);
    // A quote here means a doubled quote, as in 'it''s', and '#' means a character code follows.
    // Either way the value is not a plain run of the text's bytes.
    if (Peek() == '\'' || Peek() == '#')
    {
        FPlace = Start;
        return false;
    }
    // A '+' may stand after spaces or on a later line, so the search has to cross whitespace.
    // Without one, the place returns to just after the closing quote.
    const TFormPlace After = FPlace;
    SkipSpace();
    const bool Joined = Peek() == '+';
    FPlace = Joined ? Start : After;
    if (Joined)
        return false;
    Text = FText.substr(Begin, End - Begin);
    return true;
}

void TFormScanner::ParseJoinedPieces(std::string& Text)
{
    // Pieces are appended, so Text keeps whatever it held before. The whitespace skipped in
    // looking for a '+' stays consumed, unlike in ParsePlainString.
    ParseString(Text);
    for (;;)
    {
        SkipSpace();
        if (Peek() != '+')
            return;
        Advance(1);
        SkipSpace();
        if (Peek() != '\'' && Peek() != '#')
            FailHere("expected a string");
        ParseString(Text);
    }
}

// Quoted pieces and character codes, side by side with nothing between them.
void TFormScanner::ParseString(std::string& Text)
{
    for (;;)
    {
        if (Peek() == '\'')
            ParseQuoted(Text);
        else if (Peek() == '#')
            ParseCharacterCode(Text);
        else
            return;
    }
}

void TFormScanner::ParseQuoted(std::string& Text)
{
    TFormPlace Start = FPlace;
    Advance(1);
    for (;;)
    {
        if (AtEnd() || Peek() == '\n' || Peek() == '\r')
            Fail(Start, "unterminated string");
        char C = Peek();
        Advance(1);
        if (C == '\'')
        {
            // A quote followed by another stands for one quote character: the second is skipped
            // and C, the first, is appended. Any other quote ends the piece.
            if (Peek() != '\'')
                return;
            Advance(1);
        }
        Text += C;    // bytes of 0x80 and up stay as they are: the file is Windows-1252
    }
}

void TFormScanner::ParseCharacterCode(std::string& Text)
{
    TFormPlace Start = FPlace;
    Advance(1);
    int Base = 10;
    if (Peek() == '$')
    {
        Base = 16;
        Advance(1);
    }
    std::size_t Begin = FPlace.Offset;
    unsigned Code = 0;
    bool TooLarge = false;
    while ((Base == 16 ? HexDigit(Peek()) >= 0 : IsDigit(Peek())))
    {
        // HexDigit serves both bases, since the loop condition admits only decimal digits when
        // Base is 10. "#65" and "#$41" both give 65.
        Code = Code * static_cast<unsigned>(Base) + static_cast<unsigned>(HexDigit(Peek()));
        if (Code > 255)
        {
            TooLarge = true;
            Code = 256;    // keeps the sum from wrapping however long the digits run
        }
        Advance(1);
    }
    // A code must not run into a letter, so "#65a" fails, while "#65#66" is two codes.
    if (FPlace.Offset == Begin || IsIdentChar(Peek()))
        Fail(Start, "expected a character code");
    if (TooLarge)
        Fail(Start, "character code out of range");
    Text += static_cast<char>(Code);
}

std::string TFormScanner::ReadBinaryBytes()
{
    TFormPlace Start = FPlace;
    Advance(1);
    std::string Bytes;
    // The first digit of a byte waits here; -1 means none is waiting. Whitespace is skipped
    // between any two digits, so "4 1" still makes the byte 0x41, and "{}" gives an empty string.
    int High = -1;
    for (;;)
    {
        SkipSpace();
        if (AtEnd())
            Fail(FPlace, "expected '}'");
        if (Peek() == '}')
        {
            // Reported at the opening brace, because nothing tells which digit is missing.
            if (High >= 0)
                Fail(Start, "odd number of hex digits");
            Advance(1);
            return Bytes;
        }
        int Digit = HexDigit(Peek());
        if (Digit < 0)
            FailHere("expected '}'");
        Advance(1);
        if (High < 0)
            High = Digit;
        else
        {
            Bytes += static_cast<char>(High * 16 + Digit);
            High = -1;
        }
    }
}
