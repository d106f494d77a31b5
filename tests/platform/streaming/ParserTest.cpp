/*
 * Checks the parser that turns the text of a form into a tree of objects, properties and values,
 * and the place it reports for bad text. ParseForm returns a description whose tables refer to the
 * source text; Tree copies it into owned structs, which the tests then compare. ValueOf and
 * ErrorOf narrow this to one value or one error message. The later tests push nesting, random
 * edits and stored inputs through the same parser and require either a result or an EFormError
 * with a place inside the text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/streaming/FormParser.h"

namespace
{

const char* const Example = R"(object MainForm: TMainForm
  Left = 424
  Top = 248
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'Painoindeksi'
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object LblHeight: TLabel
    Caption = 'Pituus (cm)'
  end
  object TxtHeight: TEdit
    Text = '174'
  end
end
)";

std::string SourceDir()
{
    // The environment variable wins, so the tests can run against a moved source tree; otherwise
    // the path built into the program is used.
    const char* Dir = std::getenv("TUVELKA_SOURCE_DIR");
    return Dir ? Dir : TUVELKA_TEST_SOURCE_DIR;
}

std::string ReadFile(const std::filesystem::path& Path)
{
    // Binary mode keeps CR LF pairs and single bytes as they are in the file. Translated line ends
    // would shift the places being checked.
    std::ifstream File(Path, std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

// The parsed tables copied into a nested tree of owned values: the checks below compare whole
// parts, and the copies outlive the text they were read from.
struct TPropertyCopy;

// One struct serves all kinds, and Kind tells which field holds the value: Text is used for
// strings, identifiers and binary bytes alike. Line and Column mark where the value begins, not
// where its property does.
struct TValueCopy
{
    TFormValueKind Kind = vaInteger;
    std::int64_t Integer = 0;
    double Float = 0;
    std::string Text;
    std::vector<std::string> Set;
    std::vector<TValueCopy> List;
    // One inner vector for each item of a collection. TPropertyCopy is still incomplete here;
    // std::vector allows that as long as the type is complete before the vector is used.
    std::vector<std::vector<TPropertyCopy>> Items;
    int Line = 0;
    int Column = 0;
};

struct TPropertyCopy
{
    std::string Name;
    TValueCopy Value;
    int Line = 0;
    int Column = 0;
};

struct TObjectCopy
{
    std::string Name;
    std::string ClassName;
    bool Inherited = false;
    std::vector<TPropertyCopy> Properties;
    std::vector<TObjectCopy> Children;
    int Line = 0;
    int Column = 0;
};

// Declared ahead because the copying is mutually recursive: a value may hold items, items hold
// properties, and those hold values again.
std::vector<TPropertyCopy> CopyOf(const TFormDescription& D, TFormChain<TFormProperty> Properties);

TValueCopy CopyOf(const TFormDescription& D, const TFormValue& Value)
{
    // The initialisers go by position, so their order must follow the fields of TValueCopy. The
    // three empty braces stand for Set, List and Items, which the loops below fill.
    TValueCopy Copy{Value.Kind, Value.Integer, Value.Float, std::string(Value.Text), {}, {}, {}, Value.Line, Value.Column};
    // The three loops run for a value of any kind, so the accessors have to give an empty range
    // when the kind does not fit.
    for (std::string_view Member : D.Set(Value))
        Copy.Set.emplace_back(Member);
    for (const TFormValue& Item : D.List(Value))
        Copy.List.push_back(CopyOf(D, Item));
    for (const TFormItem& Item : D.Items(Value))
        Copy.Items.push_back(CopyOf(D, D.Properties(Item)));
    return Copy;
}

std::vector<TPropertyCopy> CopyOf(const TFormDescription& D, TFormChain<TFormProperty> Properties)
{
    std::vector<TPropertyCopy> Copy;
    for (const TFormProperty& P : Properties)
        Copy.push_back({std::string(P.Name), CopyOf(D, P.Value), P.Line, P.Column});
    // The walk along the chain and the stored size come from different sources, so they are
    // checked against each other. A broken link would otherwise lose entries unnoticed.
    EXPECT_EQ(Copy.size(), Properties.size());
    return Copy;
}

TObjectCopy CopyOf(const TFormDescription& D, const TFormObject& Object)
{
    TObjectCopy Copy{std::string(Object.Name), std::string(Object.ClassName), Object.Inherited,
                     CopyOf(D, D.Properties(Object)), {}, Object.Line, Object.Column};
    for (const TFormObject& Child : D.Children(Object))
        Copy.Children.push_back(CopyOf(D, Child));
    EXPECT_EQ(Copy.Children.size(), D.Children(Object).size());
    return Copy;
}

TObjectCopy Tree(const std::string& Text, const std::string& FileName = "Main.dfm")
{
    // The description must stay alive until CopyOf has returned, because its names and texts are
    // views. Returning the copy lets callers pass a temporary string.
    const TFormDescription Description = ParseForm(std::string_view(Text), FileName);
    return CopyOf(Description, Description.Root());
}

// The value of the one property of a one-property object.
TValueCopy ValueOf(const std::string& ValueText)
{
    TObjectCopy Object = Tree("object A: TA\n  P = " + ValueText + "\nend");
    EXPECT_EQ(Object.Properties.size(), 1u);
    // The failed size check above does not stop the function, so the empty case returns a default
    // value instead of reading past the end.
    return Object.Properties.empty() ? TValueCopy() : Object.Properties[0].Value;
}

// Gives the full message with file, line and column. It takes a view, so texts holding NUL bytes
// arrive whole.
std::string ErrorOf(std::string_view Text)
{
    try
    {
        ParseForm(Text, "Main.dfm");
    }
    catch (const EFormError& Error)
    {
        return Error.what();
    }
    // No real message looks like this, so a text that parses by mistake shows up as a plain
    // mismatch.
    return "(no error)";
}

TEST(FormParser, ExampleBecomesTheTree)
{
    TObjectCopy Form = Tree(Example);
    EXPECT_EQ(Form.Name, "MainForm");
    EXPECT_EQ(Form.ClassName, "TMainForm");
    EXPECT_FALSE(Form.Inherited);
    EXPECT_EQ(Form.Line, 1);
    EXPECT_EQ(Form.Column, 1);

    std::vector<std::string> Names;
    for (const auto& P : Form.Properties)
        Names.push_back(P.Name);
    // Dotted names such as Font.Name stay one name and are not split into sub-objects.
    EXPECT_EQ(Names, (std::vector<std::string>{"Left", "Top", "BorderIcons", "Caption", "Font.Name", "Font.Height",
                                               "Font.Style", "OldCreateOrder", "PixelsPerInch", "TextHeight"}));
    const auto& P = Form.Properties;
    EXPECT_EQ(P[0].Value.Kind, vaInteger);
    EXPECT_EQ(P[0].Value.Integer, 424);
    EXPECT_EQ(P[2].Value.Kind, vaSet);
    EXPECT_EQ(P[2].Value.Set, (std::vector<std::string>{"biSystemMenu", "biMinimize"}));
    EXPECT_EQ(P[3].Value.Kind, vaString);
    EXPECT_EQ(P[3].Value.Text, "Painoindeksi");
    EXPECT_EQ(P[4].Value.Text, "MS Sans Serif");
    EXPECT_EQ(P[5].Value.Kind, vaInteger);
    EXPECT_EQ(P[5].Value.Integer, -11);
    EXPECT_EQ(P[6].Value.Kind, vaSet);
    EXPECT_TRUE(P[6].Value.Set.empty());
    // The parser knows no boolean kind: False is an identifier, and giving it a meaning is left to
    // whoever applies the property.
    EXPECT_EQ(P[7].Value.Kind, vaIdent);
    EXPECT_EQ(P[7].Value.Text, "False");

    // Places are where the name and the value begin.
    EXPECT_EQ(P[5].Line, 7);
    EXPECT_EQ(P[5].Column, 3);
    EXPECT_EQ(P[5].Value.Line, 7);
    // Two spaces put the name at column 3; its 11 characters and " = " put the value at column 17.
    // The minus sign belongs to the number, so the place is that of the sign.
    EXPECT_EQ(P[5].Value.Column, 17);

    ASSERT_EQ(Form.Children.size(), 2u);
    const TObjectCopy& Label = Form.Children[0];
    EXPECT_EQ(Label.Name, "LblHeight");
    EXPECT_EQ(Label.ClassName, "TLabel");
    EXPECT_EQ(Label.Line, 12);
    EXPECT_EQ(Label.Column, 3);
    ASSERT_EQ(Label.Properties.size(), 1u);
    EXPECT_EQ(Label.Properties[0].Value.Text, "Pituus (cm)");
    EXPECT_EQ(Label.Properties[0].Line, 13);
    EXPECT_EQ(Label.Properties[0].Column, 5);
    EXPECT_TRUE(Label.Children.empty());
    EXPECT_EQ(Form.Children[1].Name, "TxtHeight");
    EXPECT_EQ(Form.Children[1].Properties[0].Value.Text, "174");
}

TEST(FormParser, ReadsTheProgramsOwnForm)
{
    TObjectCopy Form = Tree(ReadFile(SourceDir() + "/src/ui/Main.dfm"));
    int Controls = 0;
    const TObjectCopy* UpdHeight = nullptr;
    // A lambda cannot name itself, so it receives itself as Self. The explicit void return type is
    // needed, because the recursive call comes before a return type could be deduced.
    auto Visit = [&](const auto& Self, const TObjectCopy& Object) -> void {
        for (const auto& Child : Object.Children)
        {
            ++Controls;
            // Points into Form, which must stay unchanged while the pointer is in use.
            if (Child.Name == "UpdHeight")
                UpdHeight = &Child;
            Self(Self, Child);
        }
    };
    Visit(Visit, Form);
    // Counts children at any depth but not the form itself. Adding a control to Main.dfm or
    // removing one means changing this number.
    EXPECT_EQ(Controls, 13);
    ASSERT_NE(UpdHeight, nullptr);
    auto Associate = std::find_if(UpdHeight->Properties.begin(), UpdHeight->Properties.end(),
                                  [](const TPropertyCopy& P) { return P.Name == "Associate"; });
    ASSERT_NE(Associate, UpdHeight->Properties.end());
    EXPECT_EQ(Associate->Value.Kind, vaIdent);
    EXPECT_EQ(Associate->Value.Text, "TxtHeight");
    // Depends on the order in Main.dfm: the first child's last property must be this caption. Its
    // \xE4 is one byte, as the text is kept undecoded.
    EXPECT_EQ(Form.Children[0].Properties.back().Value.Text,
              "Aseta tavoiteltu painoindeksi ja lue ihannepaino ylt\xE4:");
}

// The property table is reserved from the text's '=' signs, up to a bound: more properties than
// that, and signs inside strings, must neither lose nor reorder any of them.
TEST(FormParser, ManyPropertiesKeepTheirOrder)
{
    std::string Text = "object A: TA\n";
    const int Count = 5000;
    for (int I = 0; I < Count; ++I)
    {
        // Odd numbers become integers and even ones strings that start with '='. The 5000
        // properties thus hold 7500 signs, and the five child objects add 15 more, so the text has
        // 7515 signs for 5005 properties.
        Text += "  P" + std::to_string(I) + " = " + (I % 2 ? std::to_string(I) : "'=" + std::to_string(I) + "'") + "\n";
        // Places a child at 0, 1000, 2000, 3000 and 4000, so the form's own chain of properties is
        // interrupted and has to continue after the child.
        if (I % 1000 == 0)
            Text += "  object C" + std::to_string(I) + ": TB\n    Q = 'x'#13'=='\n  end\n";
    }
    Text += "end";
    const TObjectCopy Form = Tree(Text);
    ASSERT_EQ(Form.Properties.size(), static_cast<std::size_t>(Count));
    for (int I = 0; I < Count; ++I)
    {
        SCOPED_TRACE(I);
        EXPECT_EQ(Form.Properties[I].Name, "P" + std::to_string(I));
        if (I % 2)
            EXPECT_EQ(Form.Properties[I].Value.Integer, I);
        else
            EXPECT_EQ(Form.Properties[I].Value.Text, "=" + std::to_string(I));
    }
    ASSERT_EQ(Form.Children.size(), 5u);
    for (const TObjectCopy& Child : Form.Children)
    {
        ASSERT_EQ(Child.Properties.size(), 1u);
        // The #13 between the quoted parts is a carriage return inside the value, not a line end
        // of the text.
        EXPECT_EQ(Child.Properties[0].Value.Text, "x\r==");
    }
}

TEST(FormParser, Numbers)
{
    // The integer cases reach both ends of the 64-bit range; the lowest one works only if the sign
    // is considered before the range check, since its magnitude is one above the maximum. A point
    // or an exponent makes a float, even for the whole number 3e2.
    struct
    {
        const char* Text;
        TFormValueKind Kind;
        std::int64_t Integer;
        double Float;
    } const Cases[] = {
        {"0", vaInteger, 0, 0},
        {"+3", vaInteger, 3, 0},
        {"-1", vaInteger, -1, 0},
        {"-11", vaInteger, -11, 0},
        {"$FF", vaInteger, 255, 0},
        {"$00ff00", vaInteger, 0xFF00, 0},
        {"-$10", vaInteger, -16, 0},
        {"9223372036854775807", vaInteger, INT64_MAX, 0},
        {"-9223372036854775808", vaInteger, INT64_MIN, 0},
        {"$7FFFFFFFFFFFFFFF", vaInteger, INT64_MAX, 0},
        {"1.5", vaFloat, 0, 1.5},
        {"-2.25e3", vaFloat, 0, -2250},
        {"+2.5E-1", vaFloat, 0, 0.25},
        {"3e2", vaFloat, 0, 300},
        {"4.9e-324", vaFloat, 0, 4.9e-324},    // the smallest subnormal is still a number
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.Text);
        TValueCopy Value = ValueOf(C.Text);
        EXPECT_EQ(Value.Kind, C.Kind);
        // Only the field that belongs to the kind is compared. Floats are compared exactly, so the
        // conversion must give the nearest double.
        if (C.Kind == vaInteger)
            EXPECT_EQ(Value.Integer, C.Integer);
        else
            EXPECT_EQ(Value.Float, C.Float);
    }
}

TEST(FormParser, Strings)
{
    struct
    {
        const char* Text;
        // A std::string rather than a C string, because one expected value ends in a NUL that
        // counts: #13#10'x'#0 gives four bytes.
        std::string Bytes;
    } const Cases[] = {
        {"''", ""},
        {"'It''s'", "It's"},
        {"''''", "'"},
        {"'Liev'#228' ylipaino'", "Liev\xE4 ylipaino"},
        {"#$E4", "\xE4"},
        {"#13#10'x'#0", std::string("\r\nx\0", 4)},
        {"'Pai' +\n    'no' + #228", "Paino\xE4"},
        {"'a'\r\n  +\t'b'", "ab"},
        {"'yl\xE4'", "yl\xE4"},    // a Windows-1252 byte written as itself
        {"'(a = [b]) { }'", "(a = [b]) { }"},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.Text);
        TValueCopy Value = ValueOf(C.Text);
        EXPECT_EQ(Value.Kind, vaString);
        // Quoted parts and # codes that touch form one string, while a gap or a line break needs a
        // + between them. A doubled quote inside quotes stands for a single one.
        EXPECT_EQ(Value.Text, C.Bytes);
    }
    // A NUL byte is only an error outside a string.
    EXPECT_EQ(ValueOf(std::string("'a\0b'", 5)).Text, std::string("a\0b", 3));
}

TEST(FormParser, IdentifiersSetsListsAndBinary)
{
    TValueCopy Ident = ValueOf("Panel1.Edit_2");
    EXPECT_EQ(Ident.Kind, vaIdent);
    EXPECT_EQ(Ident.Text, "Panel1.Edit_2");
    EXPECT_EQ(ValueOf("nil").Text, "nil");

    // Blanks and line breaks around the commas do not matter, and the members keep their written
    // order.
    TValueCopy Set = ValueOf("[ fsBold ,fsItalic,\n fsUnderline ]");
    EXPECT_EQ(Set.Kind, vaSet);
    EXPECT_EQ(Set.Set, (std::vector<std::string>{"fsBold", "fsItalic", "fsUnderline"}));

    // List items are separated by blanks alone, so "3 -4" is two numbers, while the + joins 'tw'
    // and 'o' into one item. That makes nine items, the last three being a set, an empty list and
    // a nested list.
    TValueCopy List = ValueOf("(\n 'one'\n 'tw' + 'o' 3 -4 1.5 alNone [a] ( ) ('in'))");
    EXPECT_EQ(List.Kind, vaList);
    ASSERT_EQ(List.List.size(), 9u);
    EXPECT_EQ(List.List[0].Text, "one");
    EXPECT_EQ(List.List[0].Line, 3);
    EXPECT_EQ(List.List[0].Column, 2);
    EXPECT_EQ(List.List[1].Text, "two");
    EXPECT_EQ(List.List[2].Integer, 3);
    EXPECT_EQ(List.List[3].Integer, -4);
    EXPECT_EQ(List.List[4].Float, 1.5);
    EXPECT_EQ(List.List[5].Text, "alNone");
    EXPECT_EQ(List.List[6].Set, std::vector<std::string>{"a"});
    EXPECT_EQ(List.List[7].Kind, vaList);
    EXPECT_TRUE(List.List[7].List.empty());
    ASSERT_EQ(List.List[8].List.size(), 1u);
    EXPECT_EQ(List.List[8].List[0].Text, "in");

    TValueCopy Binary = ValueOf("{\n  0A1b\n  FF 00\n}");
    EXPECT_EQ(Binary.Kind, vaBinary);
    // The digits are paired across blanks and line breaks. The explicit length keeps the final
    // zero byte in the comparison.
    EXPECT_EQ(Binary.Text, std::string("\x0A\x1B\xFF\x00", 4));
    EXPECT_EQ(ValueOf("{}").Text, "");
}

TEST(FormParser, Collections)
{
    TValueCopy Empty = ValueOf("<>");
    EXPECT_EQ(Empty.Kind, vaCollection);
    EXPECT_TRUE(Empty.Items.empty());

    TValueCopy Panels = ValueOf("<\n  item\n    Width = 50\n    Text = 'a'\n  end\n  item\n  end\n  item\n"
                                "    Sub = < item X = 1 end >\n  end>");
    EXPECT_EQ(Panels.Kind, vaCollection);
    ASSERT_EQ(Panels.Items.size(), 3u);
    ASSERT_EQ(Panels.Items[0].size(), 2u);
    EXPECT_EQ(Panels.Items[0][0].Name, "Width");
    EXPECT_EQ(Panels.Items[0][0].Value.Integer, 50);
    EXPECT_EQ(Panels.Items[0][0].Line, 4);
    EXPECT_EQ(Panels.Items[0][0].Column, 5);
    EXPECT_EQ(Panels.Items[0][1].Value.Text, "a");
    EXPECT_TRUE(Panels.Items[1].empty());
    ASSERT_EQ(Panels.Items[2].size(), 1u);
    const TValueCopy& Sub = Panels.Items[2][0].Value;
    ASSERT_EQ(Sub.Items.size(), 1u);
    EXPECT_EQ(Sub.Items[0][0].Value.Integer, 1);
}

TEST(FormParser, ObjectKeywordsAndLayout)
{
    // Keywords in any case, inherited and inline objects, children between properties, CR LF and a lone CR
    // as line ends, a tab as one column.
    TObjectCopy Form = Tree("INHERITED Main: TMain\r\n\tA = 1\r\n  Inline Pnl:TPanel End\r"
                            "  object\n  Lbl\n  :\n  TLabel\n  end\n\tB = 2\nEND");
    EXPECT_TRUE(Form.Inherited);
    EXPECT_EQ(Form.Name, "Main");
    ASSERT_EQ(Form.Properties.size(), 2u);
    EXPECT_EQ(Form.Properties[0].Line, 2);
    EXPECT_EQ(Form.Properties[0].Column, 2);
    EXPECT_EQ(Form.Properties[1].Name, "B");
    EXPECT_EQ(Form.Properties[1].Line, 9);
    EXPECT_EQ(Form.Properties[1].Column, 2);
    ASSERT_EQ(Form.Children.size(), 2u);
    // Only the "inherited" keyword sets the flag; an inline object counts as an ordinary one.
    EXPECT_FALSE(Form.Children[0].Inherited);
    EXPECT_EQ(Form.Children[0].ClassName, "TPanel");
    EXPECT_EQ(Form.Children[0].Line, 3);
    EXPECT_EQ(Form.Children[0].Column, 3);
    EXPECT_EQ(Form.Children[1].Name, "Lbl");
    EXPECT_EQ(Form.Children[1].ClassName, "TLabel");
    EXPECT_EQ(Form.Children[1].Line, 4);
}

TEST(FormParser, BadInputsNameTheirPlace)
{
    const std::string Head = "object A: TA\n  ";
    struct
    {
        std::string Text;
        const char* Error;
    } const Cases[] = {
        {"", "1:1: expected 'object'"},
        {"  \n  thing A: TA\nend", "2:3: expected 'object'"},
        {"object : TA end", "1:8: expected an identifier"},
        {"object A TA end", "1:10: expected ':'"},
        {"object A: 12 end", "1:11: expected a class name"},
        {Head + "Left 12\nend", "2:8: expected '='"},
        {Head + "Left = ]\nend", "2:10: expected a value"},
        {Head + "Left =", "2:9: expected a value"},
        {Head + "Left =\nend", "3:1: expected a value"},
        {Head + "Left = (object)\nend", "2:11: expected a value"},
        {Head + "1 = 1\nend", "2:3: expected an identifier"},
        {Head + "Font. = 1\nend", "2:8: expected an identifier"},
        {Head + "Left = 1\n", "3:1: expected 'end'"},
        {"object A: TA\n  object B: TB\n  end\n", "4:1: expected 'end'"},
        {"object A: TA\nend\nend", "3:1: unexpected text after the end of the object"},
        {Head + "Caption = 'abc\nend", "2:13: unterminated string"},
        {Head + "Caption = 'abc'#256\nend", "2:18: character code out of range"},
        {Head + "Caption = #$100\nend", "2:13: character code out of range"},
        {Head + "Caption = #99999999999999999999\nend", "2:13: character code out of range"},
        {Head + "Caption = #\nend", "2:13: expected a character code"},
        {Head + "Caption = #12ab\nend", "2:13: expected a character code"},
        {Head + "Caption = 'a' +\nend", "3:1: expected a string"},
        {Head + "Left = 12abc\nend", "2:10: invalid number"},
        {Head + "Left = $\nend", "2:10: invalid number"},
        {Head + "Left = -\nend", "2:10: invalid number"},
        {Head + "Left = 1.\nend", "2:10: invalid number"},
        {Head + "Left = 1.2.3\nend", "2:10: invalid number"},
        {Head + "Left = 1e\nend", "2:10: invalid number"},
        {Head + "Left = 9223372036854775808\nend", "2:10: number out of range"},
        {Head + "Left = -9223372036854775809\nend", "2:10: number out of range"},
        {Head + "Left = $8000000000000000\nend", "2:10: number out of range"},
        {Head + "Left = 1e999\nend", "2:10: number out of range"},
        {Head + "Left = 1e-999\nend", "2:10: number out of range"},
        {Head + "S = [a, b\nend", "3:1: expected ']'"},
        {Head + "S = [a,]\nend", "2:10: expected an identifier"},
        {Head + "L = (1 2", "2:11: expected ')'"},
        {Head + "L = (1 = 2)\nend", "2:10: expected ')'"},
        {Head + "B = {0A1 ]}\nend", "2:12: expected '}'"},
        {Head + "B = {0A", "2:10: expected '}'"},
        {Head + "B = {0A1}\nend", "2:7: odd number of hex digits"},
        {Head + "C = < Foo end >\nend", "2:9: expected 'item'"},
        {Head + "C = < item end", "2:17: expected '>'"},
        {Head + "C = < item X = 1\n", "3:1: expected 'end'"},
        {Head + "Left = 1;\nend", "2:11: unexpected character ';'"},
        {Head + "Left = 1\n" + std::string(1, '\0') + "end", "3:1: unexpected character #0"},
        {Head + "Caption = \xE9\nend", "2:13: unexpected character #233"},
        {"object A: TA\n  Left = 1\nend\x1A", "3:4: unexpected character #26"},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.Text);
        // The expected places leave out the file name, which ErrorOf always passes as Main.dfm.
        EXPECT_EQ(ErrorOf(C.Text), std::string("Main.dfm:") + C.Error);
    }
}

TEST(FormParser, ErrorCarriesItsParts)
{
    try
    {
        ParseForm("object A: TA\n  Left 12\nend", "Other.dfm");
        FAIL() << "no error";
    }
    catch (const EFormError& Error)
    {
        EXPECT_EQ(Error.File(), "Other.dfm");
        EXPECT_EQ(Error.Line(), 2);
        // Left takes columns 3 to 6, so the 12 found in place of the '=' is at column 8.
        EXPECT_EQ(Error.Column(), 8);
        // Message holds the bare reason, without the file and place that what() puts in front.
        EXPECT_EQ(Error.Message(), "expected '='");
    }
}

// Puts one object on a line, so the object at depth N opens on line N. They share the name O,
// which the parser accepts.
std::string NestedObjects(int Levels)
{
    std::string Text;
    for (int I = 0; I < Levels; ++I)
        Text += "object O: T\n";
    for (int I = 0; I < Levels; ++I)
        Text += "end\n";
    return Text;
}

TEST(FormParser, DeepNestingIsRefused)
{
    TObjectCopy Deepest = Tree(NestedObjects(64));
    // Starts at 1 because the root is itself a level.
    int Depth = 1;
    for (const TObjectCopy* O = &Deepest; !O->Children.empty(); O = &O->Children[0])
        ++Depth;
    EXPECT_EQ(Depth, 64);
    EXPECT_EQ(ErrorOf(NestedObjects(65)), "Main.dfm:65:1: nesting too deep");

    // Far beyond any stack: lists, collections and their mixtures stop at the limit too.
    const std::string Head = "object A: TA\n  P = ";
    // The root object is level 1, so 63 parentheses fit, in columns 7 to 69. The 64th, at column
    // 70, is the one refused.
    EXPECT_EQ(ErrorOf(Head + std::string(100000, '(')), "Main.dfm:2:70: nesting too deep");
    std::string Items;
    for (int I = 0; I < 20000; ++I)
        Items += "<item P=";
    // Each piece is eight characters and adds one level, as the item inside a collection does not
    // count separately. The 64th bracket opens at 7 + 63 * 8 = 511.
    EXPECT_EQ(ErrorOf(Head + Items), "Main.dfm:2:" + std::to_string(7 + 63 * 8) + ": nesting too deep");
    std::string Mixed;
    for (int I = 0; I < 20000; ++I)
        Mixed += "(<item P=";
    try
    {
        Tree(Head + Mixed);
        FAIL() << "no error";
    }
    catch (const EFormError& Error)
    {
        EXPECT_EQ(Error.Message(), "nesting too deep");
    }
}

// An error's place must lie inside the text (or just past its end), or the message points nowhere.
void ExpectParsesOrFailsInside(const std::string& Text)
{
    try
    {
        // An EFormError is a valid outcome. An exception of another type is not caught here and
        // fails the test.
        ParseForm(Text, "Main.dfm");
    }
    catch (const EFormError& Error)
    {
        std::vector<std::size_t> LineLengths{0};
        for (std::size_t I = 0; I < Text.size(); ++I)
        {
            // A CR ends a line only when no LF follows. In a CR LF pair the LF ends the line and
            // the CR counts as one more column, so "ab\r\n" has length 3.
            if (Text[I] == '\n' || (Text[I] == '\r' && (I + 1 == Text.size() || Text[I + 1] != '\n')))
                LineLengths.push_back(0);
            else
                ++LineLengths.back();
        }
        ASSERT_GE(Error.Line(), 1) << Error.what();
        // Must come before the column check, which uses the line number as an index.
        ASSERT_LE(static_cast<std::size_t>(Error.Line()), LineLengths.size()) << Error.what();
        ASSERT_GE(Error.Column(), 1) << Error.what();
        ASSERT_LE(static_cast<std::size_t>(Error.Column()), LineLengths[Error.Line() - 1] + 1) << Error.what();
    }
}

TEST(FormParser, ArbitraryBytesNeverCrash)
{
    const std::string Seeds[] = {Example, ReadFile(SourceDir() + "/src/ui/Main.dfm"),
                                 "object A: TA\n  L = ( 'a'#9 + 'b' $1F -2.5e3 [x, y] {00ff} < item P = 1 end > )\nend"};
    // Fragments of the syntax, so that edits break the structure and not just single bytes. The
    // NUL piece needs an explicit length, as a plain literal would convert to an empty string.
    const std::string Pieces[] = {"object ", "end ", "item ", "'", "''", "#", "#$", "$", "+", "-", "e", ".",
                                  "[", "]", "(", ")", "{", "}", "<", ">", "=", ":", ",", "\n", "\r", "\t",
                                  std::string(1, '\0'), "\xE4", "9"};
    // The fixed seed repeats the same rounds on the next run, so a reported round number can be
    // reproduced with the same standard library.
    std::mt19937 Random(20240611);
    // Gives 0 to N - 1. N must not be zero, or N - 1 would wrap around to the largest value.
    auto Below = [&](std::size_t N) { return std::uniform_int_distribution<std::size_t>(0, N - 1)(Random); };
    for (int Round = 0; Round < 4000; ++Round)
    {
        std::string Text;
        // Every fourth round uses pure random bytes, up to 199 of them; the others damage a seed
        // text, which gets past the first tokens far more often.
        if (Round % 4 == 0)
        {
            std::size_t Length = Below(200);
            for (std::size_t I = 0; I < Length; ++I)
                Text += static_cast<char>(Below(256));
        }
        else
        {
            Text = Seeds[Below(std::size(Seeds))];
            // Makes one to eight edits, but stops once the text is empty: the position could then
            // no longer be drawn.
            for (std::size_t Edits = 1 + Below(8); Edits > 0 && !Text.empty(); --Edits)
            {
                std::size_t At = Below(Text.size());
                switch (Below(5))
                {
                case 0: Text[At] = static_cast<char>(Below(256)); break;
                case 1: Text.erase(At, 1 + Below(20)); break;
                case 2: Text.insert(At, Pieces[Below(std::size(Pieces))]); break;
                // Copies up to 39 characters from elsewhere in the text, which repeats or nests
                // its parts. substr makes its own string, so inserting into the same text is fine.
                case 3: Text.insert(At, Text.substr(Below(Text.size()), Below(40))); break;
                // Cuts the text off at the position, which imitates a file that ends too early and
                // may leave nothing at all.
                default: Text.resize(At); break;
                }
            }
        }
        SCOPED_TRACE("round " + std::to_string(Round));
        ExpectParsesOrFailsInside(Text);
        // A fatal assertion leaves only the helper, so the test has to check for it and stop at
        // the first bad round.
        if (HasFatalFailure())
            return;
    }
}

// Inputs that once broke the parser stay in regressions/, so the fault cannot return unnoticed;
// the fuzzer's seeds are replayed with them.
TEST(FormParser, RegressionsAndSeedsReplay)
{
    int Replayed = 0;
    for (const char* Relative : {"/tests/platform/streaming/regressions", "/fuzz/corpus/form"})
    {
        const std::filesystem::path Folder = SourceDir() + Relative;
        // Checked first because directory_iterator throws on a missing folder, and this message
        // names the path.
        ASSERT_TRUE(std::filesystem::is_directory(Folder)) << Folder;
        for (const auto& Entry : std::filesystem::directory_iterator(Folder))
        {
            // README describes the folder and is no input; subfolders are not entered.
            if (!Entry.is_regular_file() || Entry.path().filename() == "README")
                continue;
            SCOPED_TRACE(Entry.path().string());
            ExpectParsesOrFailsInside(ReadFile(Entry.path()));
            ++Replayed;
        }
    }
    // Without this the test would pass even if both folders were empty.
    EXPECT_GT(Replayed, 0);
}

} // namespace
