#pragma once
// The classes a form description may name, and their properties with typed setters. The form
// builder (streaming/FormReader) checks each value against its property's kind and range and
// calls the setter; it knows no class itself.
//
// Registering a class:
//     auto R = Registry.Register<TLabel>("TLabel", "TGraphicControl");
//     R.String("Caption", &TLabel::SetCaption);
//     R.Enum<TAlignment>("Alignment", {{"taLeftJustify", taLeftJustify}, ...}, &TLabel::SetAlignment);
// A setter is anything std::invoke can call with (T&, value): a member function pointer of T
// or of a base, or a lambda. Properties of the parent class are found through it. Property
// names, identifiers and target class names are string literals: the tables keep views of them.
//
// Each class registers itself and its properties in its own source file, through a function that
// ClassRegistry() calls on first use (declared at the end).
#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/components/Component.h"
#include "platform/graphics/Color.h"

enum TPropertyKind
{
    pkInteger,       // a number within Min..Max
    pkString,        // a quoted string
    pkBoolean,       // True or False
    pkEnum,          // one identifier of Identifiers
    pkSet,           // [a, b]: the values of the members or-ed together
    pkColor,         // a colour identifier (clBtnFace) or a number
    pkComponent,     // the name of another component of the form, resolved after reading
    pkEvent,         // the name of a handler of the form
    pkCollection,    // < item ... end >, at most MaxItems items
};

// A value on its way to a property's setter: the field its kind uses is set.
struct TPropertyValue
{
    std::int64_t Number = 0;              // integer, boolean, enum, set, colour; a collection's item count
    const std::string* Text = nullptr;    // string
    TComponent* Component = nullptr;      // component: the resolved one
    const std::any* Event = nullptr;      // event: a std::function of the event's signature
};

// Built once for every property of every class, so it is kept small: the names are views of the
// registrations' string literals, and one setter serves every kind.
struct TPropertyInfo
{
    std::string_view Name;    // may be dotted: "Font.Name"
    TPropertyKind Kind = pkInteger;
    std::int64_t Min = std::numeric_limits<std::int32_t>::min();
    std::int64_t Max = std::numeric_limits<std::int32_t>::max();
    std::vector<std::pair<std::string_view, std::int64_t>> Identifiers;    // pkEnum, pkSet
    std::string_view ComponentClass;             // pkComponent: the class the target must be, for messages
    bool (*AcceptsComponent)(TComponent*) = nullptr;    // pkComponent
    std::type_index EventSignature = typeid(void);      // pkEvent: e.g. void(TObject*)
    int MaxItems = 0;                                   // pkCollection
    std::function<void(TComponent&, const TPropertyValue&)> Set;
};

class TClassInfo
{
public:
    std::string Name;
    const TClassInfo* Parent = nullptr;
    // Creates an instance owned by Owner; empty for abstract classes.
    std::function<TComponent*(TComponent& Owner)> Create;
    // Whether a component is of this class or derived from it.
    std::function<bool(const TComponent*)> IsInstance;
    std::vector<TPropertyInfo> Properties;

    // This class's property or an inherited one (ASCII case ignored); nullptr when none.
    const TPropertyInfo* FindProperty(std::string_view Name) const;
};

template <class T>
class TClassRegistration
{
public:
    explicit TClassRegistration(TClassInfo& Info) : FInfo(Info) {}

    template <class F>
    TClassRegistration& Integer(std::string_view Name, F Setter, std::int64_t Min = std::numeric_limits<std::int32_t>::min(),
                                std::int64_t Max = std::numeric_limits<std::int32_t>::max())
    {
        TPropertyInfo& P = Add(Name, pkInteger);
        P.Min = Min;
        P.Max = Max;
        P.Set = [Setter](TComponent& C, const TPropertyValue& V) { std::invoke(Setter, static_cast<T&>(C), static_cast<int>(V.Number)); };
        return *this;
    }
    template <class F>
    TClassRegistration& String(std::string_view Name, F Setter)
    {
        Add(Name, pkString).Set = [Setter](TComponent& C, const TPropertyValue& V) { std::invoke(Setter, static_cast<T&>(C), *V.Text); };
        return *this;
    }
    template <class F>
    TClassRegistration& Boolean(std::string_view Name, F Setter)
    {
        Add(Name, pkBoolean).Set = [Setter](TComponent& C, const TPropertyValue& V) { std::invoke(Setter, static_cast<T&>(C), V.Number != 0); };
        return *this;
    }
    template <class E, class F>
    TClassRegistration& Enum(std::string_view Name, std::initializer_list<std::pair<const char*, E>> Values, F Setter)
    {
        TPropertyInfo& P = Add(Name, pkEnum);
        P.Identifiers.reserve(Values.size());
        for (const auto& [Identifier, Value] : Values)
            P.Identifiers.emplace_back(Identifier, static_cast<std::int64_t>(Value));
        P.Set = [Setter](TComponent& C, const TPropertyValue& V) { std::invoke(Setter, static_cast<T&>(C), static_cast<E>(V.Number)); };
        return *this;
    }
    // Members' values are bit masks; the setter gets them or-ed, as TSet (an unsigned type).
    template <class TSet, class F>
    TClassRegistration& Set(std::string_view Name, std::initializer_list<std::pair<const char*, std::int64_t>> Members, F Setter)
    {
        TPropertyInfo& P = Add(Name, pkSet);
        P.Identifiers.reserve(Members.size());
        for (const auto& [Identifier, Value] : Members)
            P.Identifiers.emplace_back(Identifier, Value);
        P.Set = [Setter](TComponent& C, const TPropertyValue& V) { std::invoke(Setter, static_cast<T&>(C), static_cast<TSet>(V.Number)); };
        return *this;
    }
    template <class F>
    TClassRegistration& Color(std::string_view Name, F Setter)
    {
        Add(Name, pkColor).Set = [Setter](TComponent& C, const TPropertyValue& V) { std::invoke(Setter, static_cast<T&>(C), static_cast<TColor>(V.Number)); };
        return *this;
    }
    // A reference to a component of class TTarget (named TargetClass in messages).
    template <class TTarget, class F>
    TClassRegistration& Component(std::string_view Name, std::string_view TargetClass, F Setter)
    {
        TPropertyInfo& P = Add(Name, pkComponent);
        P.ComponentClass = TargetClass;
        P.AcceptsComponent = [](TComponent* C) { return dynamic_cast<TTarget*>(C) != nullptr; };
        P.Set = [Setter](TComponent& C, const TPropertyValue& V) { std::invoke(Setter, static_cast<T&>(C), dynamic_cast<TTarget*>(V.Component)); };
        return *this;
    }
    // An event member of type std::function<TSignature>, bound to a handler of that signature.
    template <class TSignature, class TMemberOf>
    TClassRegistration& Event(std::string_view Name, std::function<TSignature> TMemberOf::*Member)
    {
        TPropertyInfo& P = Add(Name, pkEvent);
        P.EventSignature = typeid(TSignature);
        P.Set = [Member](TComponent& C, const TPropertyValue& V) {
            static_cast<T&>(C).*Member = std::any_cast<std::function<TSignature>>(*V.Event);
        };
        return *this;
    }
    template <class F>
    TClassRegistration& Collection(std::string_view Name, int MaxItems, F Setter)
    {
        TPropertyInfo& P = Add(Name, pkCollection);
        P.MaxItems = MaxItems;
        P.Set = [Setter](TComponent& C, const TPropertyValue& V) { std::invoke(Setter, static_cast<T&>(C), static_cast<int>(V.Number)); };
        return *this;
    }

private:
    TPropertyInfo& Add(std::string_view Name, TPropertyKind Kind)
    {
        FInfo.Properties.push_back({});
        TPropertyInfo& P = FInfo.Properties.back();
        P.Name = Name;
        P.Kind = Kind;
        return P;
    }

    TClassInfo& FInfo;
};

class TClassRegistry
{
public:
    // Registers class T under Name, deriving its properties from ParentName (registered
    // before; empty for none). Creatable when T is constructible from an owner pointer.
    template <class T>
    TClassRegistration<T> Register(const std::string& Name, const std::string& ParentName)
    {
        TClassInfo& Info = Add(Name, ParentName);
        if constexpr (std::is_constructible_v<T, TComponent*> && !std::is_abstract_v<T>)
            Info.Create = [](TComponent& Owner) -> TComponent* { return CreateComponent<T>(Owner); };
        Info.IsInstance = [](const TComponent* C) { return dynamic_cast<const T*>(C) != nullptr; };
        return TClassRegistration<T>(Info);
    }
    // The class of that name (ASCII case ignored), or nullptr.
    const TClassInfo* Find(std::string_view Name) const;
    // The standard colour identifiers (clBlack .. clInfoBk, clNone, clDefault).
    static bool ColorFromIdent(std::string_view Name, TColor& Color);

private:
    TClassInfo& Add(const std::string& Name, const std::string& ParentName);

    std::vector<std::unique_ptr<TClassInfo>> FClasses;
};

// The registry with the standard classes, registered on first use.
TClassRegistry& ClassRegistry();

// The standard classes, each registered by its own source file. ClassRegistry() calls these once,
// parents first; called by name, no class's object is left out of a program by the linker, as a
// self-registering static object in a static library would be.
void RegisterControlClasses(TClassRegistry& Registry);    // Control.cpp: TControl, TGraphicControl,
                                                          // TWinControl, TCustomControl
void RegisterFormClass(TClassRegistry& Registry);         // Form.cpp
void RegisterPanelClass(TClassRegistry& Registry);        // Panel.cpp
void RegisterLabelClass(TClassRegistry& Registry);        // Label.cpp
void RegisterStatusBarClass(TClassRegistry& Registry);    // StatusBar.cpp
void RegisterPaintBoxClass(TClassRegistry& Registry);     // PaintBox.cpp
void RegisterEditClass(TClassRegistry& Registry);         // Edit.cpp
void RegisterUpDownClass(TClassRegistry& Registry);       // UpDown.cpp
void RegisterTrackBarClass(TClassRegistry& Registry);     // TrackBar.cpp

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
