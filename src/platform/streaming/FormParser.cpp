/*
 * Turns the text of a form description into the flat, index-linked tables of a TFormDescription by
 * recursive descent. ParseForm checks the size and runs ParseTopLevel, which reads one object; an
 * object reads its properties and child objects, and values recurse through lists and collections.
 * Entries are appended to a table per kind and then linked to their owner's chain, so Next keeps
 * the written order even where nesting mixes the table. A syntax error leaves as an exception and
 * the partial result is dropped.
 */
#include "platform/streaming/FormParser.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "platform/streaming/FormCharacters.h"
#include "platform/streaming/FormScanner.h"

namespace
{

// Objects, lists and collections all count: a hostile input must not reach the end of the stack.
constexpr int MaxNesting = 64;

// Where the last entry of a chain is, so the next one is linked to it.
struct TChainEnd
{
    // NoFormEntry while the chain is empty, which tells Link to set the owner's First instead of a
    // predecessor's Next.
    std::uint32_t Last = NoFormEntry;
};

// As many properties as the text has '=' signs, up to a bound: a description takes its property
// table in one piece, and a hostile one does not reserve more than it could use.
constexpr std::size_t MaxReservedProperties = 4096;

} // namespace

// Good for one parse: ParseTopLevel moves the result out of the parser.
class TFormParser : private TFormScanner
{
public:
    TFormParser(std::string_view Text, const std::string& FileName) : TFormScanner(Text, FileName) {}

    TFormDescription ParseTopLevel()
    {
        // Only an estimate: an '=' inside a quoted string is counted too, and a text with more
        // properties than the bound still grows the table.
        FResult.FProperties.reserve(
            std::min<std::size_t>(static_cast<std::size_t>(std::count(FText.begin(), FText.end(), '=')), MaxReservedProperties));
        SkipSpace();
        // Copied before Advance moves the cursor, so the object's place is that of its keyword.
        TFormPlace Start = FPlace;
        std::string_view Word = PeekIdent();
        if (!IsObjectKeyword(Word))
            FailHere("expected 'object'");
        Advance(Word.size());
        ParseObject(Start, Word, 1);
        SkipSpace();
        if (!AtEnd())
            FailHere("unexpected text after the end of the object");
        // A member is not moved implicitly on return. The views into FTexts survive the move,
        // since the list hands over its nodes and the strings stay where they are.
        return std::move(FResult);
    }

private:
    TFormDescription FResult;

    // Takes the size after the push: size 5 gives index 4. Each entry uses up at least one byte of
    // a text capped at INT_MAX bytes, so an index fits 32 bits and never equals NoFormEntry.
    static std::uint32_t IndexOf(std::size_t Size) { return static_cast<std::uint32_t>(Size - 1); }

    // Links entry Index of Table to the chain that starts at First.
    template <class T>
    static void Link(std::vector<T>& Table, std::uint32_t& First, std::uint32_t& Count, TChainEnd& End, std::uint32_t Index)
    {
        // Linking entries 3 and 7 to an empty chain sets First to 3, then Table[3].Next to 7, and
        // leaves Count at 2.
        if (End.Last == NoFormEntry)
            First = Index;
        else
            Table[End.Last].Next = Index;
        End.Last = Index;
        ++Count;
    }

    static bool IsObjectKeyword(std::string_view Word)
    {
        // SameWord folds the case of its first argument only, so the keywords here must be lower
        // case.
        return SameWord(Word, "object") || SameWord(Word, "inherited") || SameWord(Word, "inline");
    }

    std::string_view Keep(std::string&& Text)
    {
        // A forward_list never moves its strings, so views handed out earlier stay valid as more
        // are added; a growing vector would move the bytes of short strings.
        FResult.FTexts.push_front(std::move(Text));
        return FResult.FTexts.front();
    }

    void CheckDepth(const TFormPlace& At, int Depth) const
    {
        // The root is at depth 1, so level 64 still passes and 65 fails.
        if (Depth > MaxNesting)
            Fail(At, "nesting too deep");
    }

    // The keyword has been read; Start is where it began. Returns the object's index.
    std::uint32_t ParseObject(const TFormPlace& Start, std::string_view Keyword, int Depth)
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
        // Pushed before its contents are read, so a parent precedes its children and the root gets
        // index 0, where Root() looks for it.
        Objects.push_back(Object);
        // Kept as an index because nested objects push onto the same vector, and its growth would
        // leave a pointer or reference dangling.
        const std::uint32_t Self = IndexOf(Objects.size());
        TChainEnd Properties;
        TChainEnd Children;
        for (;;)
        {
            SkipSpace();
            if (AtEnd())
                Fail(FPlace, "expected 'end'");
            TFormPlace At = FPlace;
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
                // Objects[Self] is looked up only after the child has been parsed. With root 0,
                // child 1, grandchild 2 and second child 3, the root's FirstChild is 1 and
                // Objects[1].Next is 3.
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
        // Pushed after its value, so properties inside a collection value come first in the table:
        // in Columns = < item Width = 5 end >, Width gets the lower index. Readers must follow
        // Next, not table order.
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
        // The first byte alone picks the branch; StartsValue must accept the same bytes, or lists
        // would refuse a value that is legal elsewhere.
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

    // 'a' + 'b' across lines: the pieces of one value.
    std::string_view ParseJoinedString()
    {
        std::string_view Plain;
        // A single quoted piece stays a view of the text; only joined pieces need a string of
        // their own.
        if (ParsePlainString(Plain))
            return Plain;
        std::string Text;
        ParseJoinedPieces(Text);
        return Keep(std::move(Text));
    }

    void ParseSet(TFormValue& Value)
    {
        Value.Kind = vaSet;
        // Members need no links: a set holds identifiers only, so no other set can push between
        // them and First plus Count describe the run. An empty set keeps Count 0.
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
            // An identifier must follow a comma, so [a,] is an error although [] is accepted.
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
            // Items are separated by white space alone; a comma starts no value and ends up here.
            if (!StartsValue(Peek()))
                FailHere("expected ')'");
            const TFormValue Item = ParseValue(Depth + 1);
            // Nested items are already in the table by now. For ( (1 2) 3 ) the entries are 1, 2,
            // the inner list and 3, so the outer First is 2 and entry 2 links to 3.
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
        Value.Kind = vaBinary;
        // The decoded bytes appear nowhere in the text, so the description has to own them.
        Value.Text = Keep(ReadBinaryBytes());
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
            // Pushed before its properties are read; ParseItem gets the index because a nested
            // collection may grow FItems.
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
            // Taken after ParseProperty, whose value may hold a collection that reallocates
            // FItems.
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
    // The explicit string_view picks the other overload; passing Text itself would call this one
    // again. Text must be null-terminated.
    return ParseForm(std::string_view(Text), FileName);
}

TFormDescription ParseForm(std::string_view Text, const std::string& FileName)
{
    if (Text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))    // columns are ints
        throw EFormError(FileName, 1, 1, "file too large");
    return TFormParser(Text, FileName).ParseTopLevel();
}
