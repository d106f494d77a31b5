#include "platform/streaming/FormParser.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/streaming/CNumber.h"
#include "platform/streaming/FormCharacters.h"

namespace
{

// Objects, lists and collections all count: a hostile input must not reach the end of the stack.
constexpr int MaxNesting = 64;

struct TPlace
{
    std::size_t Offset = 0;
    int Line = 1;
    int Column = 1;
};

// Where the last entry of a chain is, so the next one is linked to it.
struct TChainEnd
{
    std::uint32_t Last = NoFormEntry;
};

// As many properties as the text has '=' signs, up to a bound: a description takes its property
// table in one piece, and a hostile one does not reserve more than it could use.
constexpr std::size_t MaxReservedProperties = 4096;

} // namespace

class TFormParser
{
public:
    TFormParser(std::string_view Text, const std::string& FileName) : FText(Text), FFileName(FileName) {}

    TFormDescription ParseTopLevel()
    {
        FResult.FProperties.reserve(
            std::min<std::size_t>(static_cast<std::size_t>(std::count(FText.begin(), FText.end(), '=')), MaxReservedProperties));
        SkipSpace();
        TPlace Start = FPlace;
        std::string_view Word = PeekIdent();
        if (!IsObjectKeyword(Word))
            FailHere("expected 'object'");
        Advance(Word.size());
        ParseObject(Start, Word, 1);
        SkipSpace();
        if (!AtEnd())
            FailHere("unexpected text after the end of the object");
        return std::move(FResult);
    }

private:
    std::string_view FText;
    const std::string& FFileName;
    TPlace FPlace;
    TFormDescription FResult;

    static std::uint32_t IndexOf(std::size_t Size) { return static_cast<std::uint32_t>(Size - 1); }

    // Links entry Index of Table to the chain that starts at First.
    template <class T>
    static void Link(std::vector<T>& Table, std::uint32_t& First, std::uint32_t& Count, TChainEnd& End, std::uint32_t Index)
    {
        if (End.Last == NoFormEntry)
            First = Index;
        else
            Table[End.Last].Next = Index;
        End.Last = Index;
        ++Count;
    }

    bool AtEnd() const { return FPlace.Offset >= FText.size(); }
    // NUL past the end, which no token starts with, so a test for a given byte needs no bounds check.
    char Peek(std::size_t Ahead = 0) const
    {
        std::size_t At = FPlace.Offset + Ahead;
        return At < FText.size() ? FText[At] : '\0';
    }

    // Only whitespace crosses lines, so every other advance moves along one line.
    void Advance(std::size_t Count)
    {
        FPlace.Offset += Count;
        FPlace.Column += static_cast<int>(Count);
    }

    void SkipSpace()
    {
        while (!AtEnd())
        {
            char C = Peek();
            if (C == '\n' || (C == '\r' && Peek(1) != '\n'))    // CR LF, LF and a lone CR end a line
            {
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

    [[noreturn]] void Fail(const TPlace& At, const std::string& Message) const
    {
        throw EFormError(FFileName, At.Line, At.Column, Message);
    }

    // Reports a byte outside the format as itself, so the message points at the real culprit.
    [[noreturn]] void FailHere(const std::string& Message) const
    {
        if (!AtEnd() && !IsFormatChar(Peek()))
        {
            unsigned char C = static_cast<unsigned char>(Peek());
            if (C > 0x20 && C < 0x7F)
                Fail(FPlace, std::string("unexpected character '") + static_cast<char>(C) + "'");
            Fail(FPlace, "unexpected character #" + std::to_string(C));
        }
        Fail(FPlace, Message);
    }

    std::string_view PeekIdent() const
    {
        if (AtEnd() || !IsLetter(Peek()))
            return {};
        std::size_t End = FPlace.Offset + 1;
        while (End < FText.size() && IsIdentChar(FText[End]))
            ++End;
        return FText.substr(FPlace.Offset, End - FPlace.Offset);
    }

    static bool IsObjectKeyword(std::string_view Word)
    {
        return SameWord(Word, "object") || SameWord(Word, "inherited") || SameWord(Word, "inline");
    }

    std::string_view ReadIdent(const char* Message)
    {
        std::string_view Word = PeekIdent();
        if (Word.empty())
            FailHere(Message);
        Advance(Word.size());
        return Word;
    }

    // Name or Name.Sub.Sub, the dots tight against the names: one run of the text.
    std::string_view ReadDottedIdent()
    {
        const std::size_t Begin = FPlace.Offset;
        ReadIdent("expected an identifier");
        while (Peek() == '.')
        {
            Advance(1);
            ReadIdent("expected an identifier");
        }
        return FText.substr(Begin, FPlace.Offset - Begin);
    }

    std::string_view Keep(std::string&& Text)
    {
        FResult.FTexts.push_front(std::move(Text));
        return FResult.FTexts.front();
    }

    void CheckDepth(const TPlace& At, int Depth) const
    {
        if (Depth > MaxNesting)
            Fail(At, "nesting too deep");
    }

    // The keyword has been read; Start is where it began. Returns the object's index.
    std::uint32_t ParseObject(const TPlace& Start, std::string_view Keyword, int Depth)
    {
        CheckDepth(Start, Depth);
        std::vector<TFormObject>& Objects = FResult.FObjects;
        TFormObject Object;
        Object.Line = Start.Line;
        Object.Column = Start.Column;
        Object.Inherited = SameWord(Keyword, "inherited");
        SkipSpace();
        Object.Name = ReadIdent("expected an identifier");
        SkipSpace();
        if (Peek() != ':')
            FailHere("expected ':'");
        Advance(1);
        SkipSpace();
        Object.ClassName = ReadIdent("expected a class name");
        Objects.push_back(Object);
        const std::uint32_t Self = IndexOf(Objects.size());
        TChainEnd Properties;
        TChainEnd Children;
        for (;;)
        {
            SkipSpace();
            if (AtEnd())
                Fail(FPlace, "expected 'end'");
            TPlace At = FPlace;
            std::string_view Word = PeekIdent();
            if (Word.empty())
                FailHere("expected an identifier");
            if (SameWord(Word, "end"))
            {
                Advance(Word.size());
                return Self;
            }
            if (IsObjectKeyword(Word))
            {
                Advance(Word.size());
                const std::uint32_t Child = ParseObject(At, Word, Depth + 1);
                Link(Objects, Objects[Self].FirstChild, Objects[Self].ChildCount, Children, Child);
            }
            else
            {
                const std::uint32_t Property = ParseProperty(Depth);
                Link(FResult.FProperties, Objects[Self].FirstProperty, Objects[Self].PropertyCount, Properties, Property);
            }
        }
    }

    // Returns the property's index.
    std::uint32_t ParseProperty(int Depth)
    {
        TFormProperty Property;
        Property.Line = FPlace.Line;
        Property.Column = FPlace.Column;
        Property.Name = ReadDottedIdent();
        SkipSpace();
        if (Peek() != '=')
            FailHere("expected '='");
        Advance(1);
        SkipSpace();
        Property.Value = ParseValue(Depth);
        FResult.FProperties.push_back(Property);
        return IndexOf(FResult.FProperties.size());
    }

    // Starts on the value's first byte.
    TFormValue ParseValue(int Depth)
    {
        TFormValue Value;
        Value.Line = FPlace.Line;
        Value.Column = FPlace.Column;
        if (AtEnd())
            Fail(FPlace, "expected a value");
        char C = Peek();
        if (IsDigit(C) || C == '$' || C == '+' || C == '-')
            ParseNumber(Value);
        else if (C == '\'' || C == '#')
        {
            Value.Kind = vaString;
            Value.Text = ParseJoinedString();
        }
        else if (IsLetter(C))
        {
            // Reserved words: a forgotten value before 'end' is reported where it happened.
            std::string_view Word = PeekIdent();
            if (SameWord(Word, "end") || IsObjectKeyword(Word))
                Fail(FPlace, "expected a value");
            Value.Kind = vaIdent;
            Value.Text = ReadDottedIdent();
        }
        else if (C == '[')
            ParseSet(Value);
        else if (C == '(')
            ParseList(Value, Depth);
        else if (C == '{')
            ParseBinary(Value);
        else if (C == '<')
            ParseCollection(Value, Depth);
        else
            FailHere("expected a value");
        return Value;
    }

    void ParseNumber(TFormValue& Value)
    {
        TPlace Start = FPlace;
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
            if (FPlace.Offset == Begin || IsIdentChar(Peek()) || Peek() == '.')
                Fail(Start, "invalid number");
            Value.Kind = vaInteger;
            Value.Integer = ToInteger(Start, FText.substr(Begin, FPlace.Offset - Begin), 16, Negative);
            return;
        }
        std::size_t Begin = FPlace.Offset;
        while (IsDigit(Peek()))
            Advance(1);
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

    std::int64_t ToInteger(const TPlace& Start, std::string_view Digits, int Base, bool Negative) const
    {
        // The magnitude of the most negative value is one more than the largest positive one.
        const std::uint64_t Limit =
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (Negative ? 1 : 0);
        std::uint64_t Magnitude = 0;
        for (char C : Digits)
        {
            auto Digit = static_cast<std::uint64_t>(HexDigit(C));
            if (Magnitude > (Limit - Digit) / static_cast<std::uint64_t>(Base))
                Fail(Start, "number out of range");
            Magnitude = Magnitude * static_cast<std::uint64_t>(Base) + Digit;
        }
        if (!Negative)
            return static_cast<std::int64_t>(Magnitude);
        if (Magnitude == 0)
            return 0;
        return -static_cast<std::int64_t>(Magnitude - 1) - 1;
    }

    // One quoted piece with no doubled quote, nothing joined to it: the text's own bytes.
    // Otherwise the place is left as it was.
    bool ParsePlainString(std::string_view& Text)
    {
        const TPlace Start = FPlace;
        if (Peek() != '\'')
            return false;
        const std::size_t Begin = FPlace.Offset + 1;
        std::size_t End = Begin;
        while (End < FText.size() && FText[End] != '\'' && FText[End] != '\n' && FText[End] != '\r')
            ++End;
        if (End >= FText.size() || FText[End] != '\'')
            return false;    // unterminated: the full reader reports it
        Advance(End + 1 - FPlace.Offset);
        if (Peek() == '\'' || Peek() == '#')
        {
            FPlace = Start;
            return false;
        }
        const TPlace After = FPlace;
        SkipSpace();
        const bool Joined = Peek() == '+';
        FPlace = Joined ? Start : After;
        if (Joined)
            return false;
        Text = FText.substr(Begin, End - Begin);
        return true;
    }

    // 'a' + 'b' across lines: the pieces of one value.
    std::string_view ParseJoinedString()
    {
        std::string_view Plain;
        if (ParsePlainString(Plain))
            return Plain;
        std::string Text;
        ParseJoinedPieces(Text);
        return Keep(std::move(Text));
    }

    void ParseJoinedPieces(std::string& Text)
    {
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
    void ParseString(std::string& Text)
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

    void ParseQuoted(std::string& Text)
    {
        TPlace Start = FPlace;
        Advance(1);
        for (;;)
        {
            if (AtEnd() || Peek() == '\n' || Peek() == '\r')
                Fail(Start, "unterminated string");
            char C = Peek();
            Advance(1);
            if (C == '\'')
            {
                if (Peek() != '\'')
                    return;
                Advance(1);
            }
            Text += C;    // bytes of 0x80 and up stay as they are: the file is Windows-1252
        }
    }

    void ParseCharacterCode(std::string& Text)
    {
        TPlace Start = FPlace;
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
            Code = Code * static_cast<unsigned>(Base) + static_cast<unsigned>(HexDigit(Peek()));
            if (Code > 255)
            {
                TooLarge = true;
                Code = 256;    // keeps the sum from wrapping however long the digits run
            }
            Advance(1);
        }
        if (FPlace.Offset == Begin || IsIdentChar(Peek()))
            Fail(Start, "expected a character code");
        if (TooLarge)
            Fail(Start, "character code out of range");
        Text += static_cast<char>(Code);
    }

    void ParseSet(TFormValue& Value)
    {
        Value.Kind = vaSet;
        Value.First = static_cast<std::uint32_t>(FResult.FMembers.size());
        Advance(1);
        SkipSpace();
        if (Peek() == ']')
        {
            Advance(1);
            return;
        }
        for (;;)
        {
            FResult.FMembers.push_back(ReadIdent("expected an identifier"));
            ++Value.Count;
            SkipSpace();
            if (Peek() == ']')
            {
                Advance(1);
                return;
            }
            if (Peek() != ',')
                FailHere("expected ']'");
            Advance(1);
            SkipSpace();
        }
    }

    void ParseList(TFormValue& Value, int Depth)
    {
        CheckDepth(FPlace, Depth + 1);
        Value.Kind = vaList;
        Advance(1);
        TChainEnd Items;
        for (;;)
        {
            SkipSpace();
            if (Peek() == ')')
            {
                Advance(1);
                return;
            }
            if (!StartsValue(Peek()))
                FailHere("expected ')'");
            const TFormValue Item = ParseValue(Depth + 1);
            FResult.FValues.push_back(Item);
            Link(FResult.FValues, Value.First, Value.Count, Items, IndexOf(FResult.FValues.size()));
        }
    }

    static bool StartsValue(char C)
    {
        return IsLetter(C) || IsDigit(C) || C == '$' || C == '+' || C == '-' || C == '\'' || C == '#' ||
               C == '[' || C == '(' || C == '{' || C == '<';
    }

    void ParseBinary(TFormValue& Value)
    {
        TPlace Start = FPlace;
        Value.Kind = vaBinary;
        Advance(1);
        std::string Bytes;
        int High = -1;
        for (;;)
        {
            SkipSpace();
            if (AtEnd())
                Fail(FPlace, "expected '}'");
            if (Peek() == '}')
            {
                if (High >= 0)
                    Fail(Start, "odd number of hex digits");
                Advance(1);
                Value.Text = Keep(std::move(Bytes));
                return;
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

    void ParseCollection(TFormValue& Value, int Depth)
    {
        CheckDepth(FPlace, Depth + 1);
        Value.Kind = vaCollection;
        Advance(1);
        TChainEnd Items;
        for (;;)
        {
            SkipSpace();
            if (Peek() == '>')
            {
                Advance(1);
                return;
            }
            std::string_view Word = PeekIdent();
            if (Word.empty())
                FailHere("expected '>'");
            if (!SameWord(Word, "item"))
                Fail(FPlace, "expected 'item'");
            TFormItem Item;
            Item.Line = FPlace.Line;
            Item.Column = FPlace.Column;
            Advance(Word.size());
            FResult.FItems.push_back(Item);
            const std::uint32_t Index = IndexOf(FResult.FItems.size());
            Link(FResult.FItems, Value.First, Value.Count, Items, Index);
            ParseItem(Index, Depth + 1);
        }
    }

    void ParseItem(std::uint32_t Index, int Depth)
    {
        TChainEnd Properties;
        for (;;)
        {
            SkipSpace();
            if (AtEnd())
                Fail(FPlace, "expected 'end'");
            std::string_view Word = PeekIdent();
            if (Word.empty())
                FailHere("expected an identifier");
            if (SameWord(Word, "end"))
            {
                Advance(Word.size());
                return;
            }
            const std::uint32_t Property = ParseProperty(Depth);
            TFormItem& Item = FResult.FItems[Index];
            Link(FResult.FProperties, Item.FirstProperty, Item.PropertyCount, Properties, Property);
        }
    }
};

namespace
{

std::string Place(const std::string& File, int Line, int Column, const std::string& Message)
{
    return File + ":" + std::to_string(Line) + ":" + std::to_string(Column) + ": " + Message;
}

} // namespace

EFormError::EFormError(std::string File, int Line, int Column, const std::string& Message)
    : std::runtime_error(Place(File, Line, Column, Message)), FFile(std::move(File)), FLine(Line),
      FColumn(Column), FMessage(Message)
{
}

TFormDescription ParseForm(const char* Text, const std::string& FileName)
{
    return ParseForm(std::string_view(Text), FileName);
}

TFormDescription ParseForm(std::string_view Text, const std::string& FileName)
{
    if (Text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))    // columns are ints
        throw EFormError(FileName, 1, 1, "file too large");
    return TFormParser(Text, FileName).ParseTopLevel();
}
