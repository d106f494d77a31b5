#pragma once
// The reader of the text form description: turns
//     object PnlControls: TPanel
//       Left = 8
//       Font.Name = 'MS Sans Serif'
//       object LblHeight: TLabel ... end
//     end
// into a tree of objects and properties, each with its line and column, without knowing any
// class. The builder (components) applies the tree to real components.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

enum TFormValueKind
{
    vaInteger,     // 12, -11, $FF
    vaFloat,       // 1.5
    vaString,      // 'Abc'#13'x' — Windows-1252 bytes, pieces joined (also across '+')
    vaIdent,       // alClient, True, False, Font.Name-like dotted identifiers
    vaSet,         // [biSystemMenu, biMinimize]
    vaList,        // ( 1 2 3 )
    vaBinary,      // { 0A1B }
    vaCollection,  // < item ... end >
};

struct TFormProperty;

struct TFormValue
{
    TFormValueKind Kind = vaInteger;
    std::int64_t Integer = 0;
    double Float = 0;
    std::string Text;                       // string bytes, identifier, or binary bytes
    std::vector<std::string> Set;           // set members
    std::vector<TFormValue> List;           // list items
    std::vector<std::vector<TFormProperty>> Items;    // collection items
    int Line = 0;
    int Column = 0;
};

struct TFormProperty
{
    std::string Name;    // possibly dotted: "Font.Name"
    TFormValue Value;
    int Line = 0;
    int Column = 0;
};

struct TFormObject
{
    std::string Name;
    std::string ClassName;
    bool Inherited = false;    // 'inherited' in place of 'object'
    std::vector<TFormProperty> Properties;
    std::vector<TFormObject> Children;
    int Line = 0;
    int Column = 0;
};

// An error in a form description, with its place. what() is "File:Line:Column: Message".
class EFormError : public std::runtime_error
{
public:
    EFormError(std::string File, int Line, int Column, const std::string& Message);
    const std::string& File() const { return FFile; }
    int Line() const { return FLine; }
    int Column() const { return FColumn; }
    const std::string& Message() const { return FMessage; }

private:
    std::string FFile;
    int FLine;
    int FColumn;
    std::string FMessage;
};

// Parses one top-level object. Throws EFormError on any syntax error; never crashes, whatever
// the bytes.
TFormObject ParseForm(std::string_view Text, const std::string& FileName);
