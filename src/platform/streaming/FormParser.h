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
#include <forward_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

enum TFormValueKind : std::uint8_t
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

// The whole tree lives in a few flat tables of the description (TFormDescription below), each
// entry linked to the next one of its object, list or collection by index: one table per kind
// grows once, however the objects nest, and names and plain values are views of the text.
inline constexpr std::uint32_t NoFormEntry = UINT32_MAX;

// The fields are ordered so that the padding is small: a description holds one per property.
struct TFormValue
{
    std::int64_t Integer = 0;
    double Float = 0;
    // String bytes, identifier, or binary bytes: a view of the text where it is written as it
    // is (one quoted piece, an identifier), else of the description's own copy.
    std::string_view Text;
    int Line = 0;
    int Column = 0;
    // A set's members, a list's items or a collection's items (TFormDescription::Set, List, Items).
    std::uint32_t First = NoFormEntry;
    std::uint32_t Count = 0;
    std::uint32_t Next = NoFormEntry;    // the next item of the enclosing list
    TFormValueKind Kind = vaInteger;
};

struct TFormProperty
{
    std::string_view Name;    // possibly dotted: "Font.Name"
    TFormValue Value;
    int Line = 0;
    int Column = 0;
    std::uint32_t Next = NoFormEntry;    // the next property of the same object or item
};

struct TFormItem
{
    int Line = 0;
    int Column = 0;
    std::uint32_t FirstProperty = NoFormEntry;
    std::uint32_t PropertyCount = 0;
    std::uint32_t Next = NoFormEntry;
};

struct TFormObject
{
    std::string_view Name;
    std::string_view ClassName;
    bool Inherited = false;    // 'inherited' in place of 'object'
    int Line = 0;
    int Column = 0;
    std::uint32_t FirstProperty = NoFormEntry;
    std::uint32_t PropertyCount = 0;
    std::uint32_t FirstChild = NoFormEntry;
    std::uint32_t ChildCount = 0;
    std::uint32_t Next = NoFormEntry;    // the next child of the same parent
};

// The entries of one object, list or collection, in the order written.
template <class T>
class TFormChain
{
public:
    class iterator
    {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const std::vector<T>* Table, std::uint32_t At) : FTable(Table), FAt(At) {}
        const T& operator*() const { return (*FTable)[FAt]; }
        const T* operator->() const { return &(*FTable)[FAt]; }
        iterator& operator++()
        {
            FAt = (*FTable)[FAt].Next;
            return *this;
        }
        iterator operator++(int)
        {
            iterator Before = *this;
            ++*this;
            return Before;
        }
        bool operator==(const iterator& Other) const { return FAt == Other.FAt; }

    private:
        const std::vector<T>* FTable = nullptr;
        std::uint32_t FAt = NoFormEntry;
    };

    TFormChain(const std::vector<T>& Table, std::uint32_t First, std::uint32_t Count)
        : FTable(&Table), FFirst(First), FCount(Count)
    {
    }
    iterator begin() const { return {FTable, FFirst}; }
    iterator end() const { return {FTable, NoFormEntry}; }
    std::size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    // Walks the chain: for a look at one entry, not for a loop.
    const T& operator[](std::size_t Index) const
    {
        iterator At = begin();
        while (Index-- > 0)
            ++At;
        return *At;
    }

private:
    const std::vector<T>* FTable;
    std::uint32_t FFirst;
    std::uint32_t FCount;
};

// A parsed description. Its views point into the text it was parsed from, which must outlive it.
class TFormDescription
{
public:
    const TFormObject& Root() const { return FObjects.front(); }
    TFormChain<TFormProperty> Properties(const TFormObject& Object) const
    {
        return {FProperties, Object.FirstProperty, Object.PropertyCount};
    }
    TFormChain<TFormObject> Children(const TFormObject& Object) const
    {
        return {FObjects, Object.FirstChild, Object.ChildCount};
    }
    TFormChain<TFormProperty> Properties(const TFormItem& Item) const
    {
        return {FProperties, Item.FirstProperty, Item.PropertyCount};
    }
    // Empty for a value of another kind.
    std::span<const std::string_view> Set(const TFormValue& Value) const
    {
        if (Value.Kind != vaSet || Value.Count == 0)
            return {};
        return {FMembers.data() + Value.First, Value.Count};
    }
    TFormChain<TFormValue> List(const TFormValue& Value) const
    {
        return Value.Kind == vaList ? TFormChain<TFormValue>(FValues, Value.First, Value.Count)
                                    : TFormChain<TFormValue>(FValues, NoFormEntry, 0);
    }
    TFormChain<TFormItem> Items(const TFormValue& Value) const
    {
        return Value.Kind == vaCollection ? TFormChain<TFormItem>(FItems, Value.First, Value.Count)
                                          : TFormChain<TFormItem>(FItems, NoFormEntry, 0);
    }

private:
    friend class TFormParser;
    std::vector<TFormObject> FObjects;    // in the order their keywords are written: the root first
    std::vector<TFormProperty> FProperties;
    std::vector<TFormValue> FValues;    // list items
    std::vector<TFormItem> FItems;
    std::vector<std::string_view> FMembers;    // each set's members side by side
    std::forward_list<std::string> FTexts;    // values whose bytes differ from what is written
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
// the bytes. The description keeps views of Text: a temporary string is refused.
TFormDescription ParseForm(std::string_view Text, const std::string& FileName);
TFormDescription ParseForm(const char* Text, const std::string& FileName);
TFormDescription ParseForm(std::string&& Text, const std::string& FileName) = delete;
