/*
 * Builds a live form from a parsed description. ReadFormResource fetches the text, ReadForm parses
 * it and BuildForm runs a TBuilder over the tree. The builder applies the form's own properties,
 * then creates the children depth first, each with its properties before its own children.
 * Properties that name components are only collected on the way and resolved once the whole tree
 * exists. Scaling, the end of the loading state and the Loaded calls follow in that order, and a
 * misfit between description and classes is thrown as EFormError with its place.
 */
#include "platform/streaming/FormReader.h"

#include <charconv>

#include "platform/components/ClassRegistry.h"
#include "platform/components/Control.h"
#include "platform/components/Screen.h"
#include "platform/resources/Resources.h"

// The first match wins. The result points into Fields, so it holds only while that list is
// unchanged; null means no such field.
const TPublishedField* TPublishedInfo::FindField(std::string_view Name) const
{
    for (const TPublishedField& F : Fields)
        if (SameText(F.Name, Name))
            return &F;
    return nullptr;
}

// Searches like FindField and looks at the name only; ApplyEvent compares the signature.
const TPublishedHandler* TPublishedInfo::FindHandler(std::string_view Name) const
{
    for (const TPublishedHandler& H : Handlers)
        if (SameText(H.Name, Name))
            return &H;
    return nullptr;
}

namespace
{
std::string Quoted(std::string_view Text)
{
    return "'" + std::string(Text) + "'";
}

std::string Number(std::int64_t Value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room. It writes no terminator, hence the string is cut at Result.ptr.
    char Buffer[24];
    auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    return std::string(Buffer, Result.ptr);
}

// Keeps references to everything it is given, so the form, description, file name and info must
// outlive Build. It serves one build, as its lists are never cleared.
class TBuilder
{
public:
    TBuilder(TForm& Form, const TFormDescription& Description, const std::string& FileName, const TPublishedInfo& Info)
        : FForm(Form), FDescription(Description), FFileName(FileName), FInfo(Info), FRegistry(ClassRegistry())
    {
    }

    void Build()
    {
        const TFormObject& Root = FDescription.Root();
        // Both root checks come before the form is touched and outside the try, so a wrong
        // description leaves the form and its fields as they were.
        if (!SameText(Root.ClassName, FInfo.ClassName))
            Fail(Root.Line, Root.Column, "expected class " + FInfo.ClassName + ", found " + std::string(Root.ClassName));
        if (Root.Inherited)
            Fail(Root.Line, Root.Column, "inherited descriptions are not supported");
        // The root's properties are looked up in the entry of TForm, while messages name the
        // published class.
        const TClassInfo* FormClass = FRegistry.Find("TForm");
        FForm.SetClassName(FInfo.ClassName);
        // Set before any child is built, because BuildChild refuses a child that bears the form's
        // name.
        FForm.SetName(std::string(Root.Name));
        FForm.SetLoading(true);
        try
        {
            for (const TFormProperty& Property : FDescription.Properties(Root))
                Apply(FForm, *FormClass, FInfo.ClassName, Property);
            for (const TFormObject& Child : FDescription.Children(Root))
                BuildChild(Child, FForm);
            // Waits for the last child, since a property may name a component written further
            // down.
            ResolveReferences();
            // Runs once over the finished tree, while the form and its components are still marked
            // as loading.
            FForm.ScaleForDensity(ScreenPixelsPerInch());
            FForm.SetLoading(false);
            // A loop of its own: every component has left the loading state before the first
            // Loaded runs, so none meets a half-loaded neighbour. The form's Loaded comes last.
            for (TComponent* C : FCreated)
                C->SetLoading(false);
            for (TComponent* C : FCreated)
                C->Loaded();
            static_cast<TComponent&>(FForm).Loaded();
        }
        catch (...)
        {
            // What was created stays owned by the form, which the caller frees; no field may
            // point into a form that failed to load.
            for (const TPublishedField& Field : FInfo.Fields)
                Field.Assign(FForm, nullptr);
            FForm.SetLoading(false);
            for (TComponent* C : FCreated)
                C->SetLoading(false);
            // Rethrown as it is, so the caller gets the original place and message.
            throw;
        }
    }

private:
    // A component property put off until ResolveReferences. Source points into the description,
    // which therefore has to stay in place for the whole build.
    struct TReference
    {
        TComponent* Component;
        const TPropertyInfo* Property;
        const std::string* ClassName;    // the published info's or the registry's: both outlive the build
        const TFormProperty* Source;
    };

    [[noreturn]] void Fail(int Line, int Column, const std::string& Message) const
    {
        throw EFormError(FFileName, Line, Column, Message);
    }
    [[noreturn]] void FailAt(const TFormValue& Value, const TFormProperty& Property, const std::string& Message) const
    {
        if (Value.Line > 0)
            Fail(Value.Line, Value.Column, Message);
        Fail(Property.Line, Property.Column, Message);
    }

    void BuildChild(const TFormObject& Object, TComponent& Enclosing)
    {
        const TClassInfo* Class = FRegistry.Find(Object.ClassName);
        // A registered class without a Create function is reported like an unknown one.
        if (!Class || !Class->Create)
            Fail(Object.Line, Object.Column, "unknown class " + Quoted(Object.ClassName));
        if (Object.Inherited)
            Fail(Object.Line, Object.Column, "inherited descriptions are not supported");
        // Unnamed components skip this check and the field lookup. The form's own name is compared
        // separately from the search among its components.
        if (!Object.Name.empty() &&
            (FForm.FindComponent(Object.Name) || SameText(Object.Name, FForm.Name())))
            Fail(Object.Line, Object.Column, "duplicate name " + Quoted(Object.Name));
        const TPublishedField* Field = Object.Name.empty() ? nullptr : FInfo.FindField(Object.Name);
        // A missing field is an error only if the info is marked Declared; otherwise the component
        // is built without one.
        if (!Object.Name.empty() && FInfo.Declared && !Field)
            Fail(Object.Line, Object.Column, FInfo.ClassName + " has no field " + Quoted(Object.Name));

        // The form is passed to Create at every depth; nesting in the description decides only the
        // parent of a control.
        TComponent* Component = Class->Create(FForm);
        // Recorded at once, so that the catch block in Build can end its loading state if a later
        // step throws.
        FCreated.push_back(Component);
        Component->SetLoading(true);
        Component->SetName(std::string(Object.Name));
        if (Field)
        {
            // Tested before Assign, so a field never receives a component of a type it does not
            // accept.
            if (!Field->Accepts(Component))
                Fail(Object.Line, Object.Column,
                     "field " + Quoted(Object.Name) + " of " + FInfo.ClassName + " is not a " + Class->Name);
            Field->Assign(FForm, Component);
        }
        // Only controls need a parent, which must be a TWinControl. Other components may be
        // written inside any object.
        if (auto* Control = dynamic_cast<TControl*>(Component))
        {
            auto* Parent = dynamic_cast<TWinControl*>(&Enclosing);
            if (!Parent)
                Fail(Object.Line, Object.Column,
                     Quoted(Object.Name) + " cannot be placed on " + Enclosing.ClassName());
            Control->SetParent(Parent);
        }
        // Applied when the name, field and parent are already set, and before the children are
        // built.
        for (const TFormProperty& Property : FDescription.Properties(Object))
            Apply(*Component, *Class, Class->Name, Property);
        for (const TFormObject& Child : FDescription.Children(Object))
            BuildChild(Child, *Component);
    }

    // One property of the description being applied, and what its messages name.
    struct TAssignment
    {
        // Refers to the arguments of one Apply call and must not outlive it; for that reason a
        // TReference stores pointers to the longer-lived objects instead.
        TComponent& Component;
        const TPropertyInfo& Info;
        const std::string& ClassName;
        const TFormProperty& Property;

        const TFormValue& Value() const { return Property.Value; }
        // Only an error names the property: no text is built on the way that succeeds.
        std::string Subject() const { return Quoted(Info.Name) + " of " + ClassName; }
    };

    [[noreturn]] void Fail(const TAssignment& A, const std::string& Message) const
    {
        FailAt(A.Value(), A.Property, Message);
    }
    void Expect(const TAssignment& A, bool Fits, const char* What) const
    {
        if (!Fits)
            Fail(A, A.Subject() + " expects " + What);
    }
    void CheckRange(const TAssignment& A, std::int64_t Value, std::int64_t Min, std::int64_t Max) const
    {
        // Both bounds are allowed: with 0..10, the values 0 and 10 pass and 11 fails.
        if (Value < Min || Value > Max)
            Fail(A, Number(Value) + " is out of range for " + A.Subject() + " (" + Number(Min) + ".." + Number(Max) + ")");
    }
    // The number an identifier of an enumeration or a set stands for.
    std::int64_t IdentifierValue(const TAssignment& A, std::string_view Name) const
    {
        // The first match wins. Fail does not return, so no value is needed after the loop.
        for (const auto& [Ident, Value] : A.Info.Identifiers)
            if (SameText(Ident, Name))
                return Value;
        Fail(A, "unknown value " + Quoted(Name) + " for " + A.Subject());
    }

    void Apply(TComponent& Component, const TClassInfo& Class, const std::string& ClassName, const TFormProperty& Property)
    {
        // A dotted name such as Font.Name goes to the lookup in one piece.
        const TPropertyInfo* Info = Class.FindProperty(Property.Name);
        if (!Info)
            Fail(Property.Line, Property.Column, "unknown property " + Quoted(Property.Name) + " of " + ClassName);
        const TAssignment A{Component, *Info, ClassName, Property};
        const TFormValue& Value = Property.Value;
        switch (Info->Kind)
        {
        case pkInteger:
            Expect(A, Value.Kind == vaInteger, "an integer");
            CheckRange(A, Value.Integer, Info->Min, Info->Max);
            Info->Set(Component, {.Number = Value.Integer});
            break;
        case pkString:
        {
            Expect(A, Value.Kind == vaString, "a string");
            const std::string Text(Value.Text);
            // The setter gets the address of a local that ends with this case, so it must copy the
            // text and not keep the pointer.
            Info->Set(Component, {.Text = &Text});
            break;
        }
        case pkBoolean:
            Expect(A, Value.Kind == vaIdent && (SameText(Value.Text, "True") || SameText(Value.Text, "False")), "True or False");
            Info->Set(Component, {.Number = SameText(Value.Text, "True") ? 1 : 0});
            break;
        case pkEnum:
            Expect(A, Value.Kind == vaIdent, "an identifier");
            Info->Set(Component, {.Number = IdentifierValue(A, Value.Text)});
            break;
        case pkSet:
            Expect(A, Value.Kind == vaSet, "a set");
            Info->Set(Component, {.Number = SetValue(A)});
            break;
        case pkColor:
            Info->Set(Component, {.Number = ColorValue(A)});
            break;
        case pkComponent:
            Expect(A, Value.Kind == vaIdent, "a component name");
            // Nothing is set yet, as the target may not exist. The addresses stored belong to the
            // component, registry, class name and description, not to A.
            FReferences.push_back({&Component, Info, &ClassName, &Property});
            break;
        case pkEvent:
            ApplyEvent(A);
            break;
        case pkCollection:
            ApplyCollection(A);
            break;
        }
    }

    std::int64_t SetValue(const TAssignment& A) const
    {
        std::int64_t Bits = 0;
        // Identifiers of a set carry bit masks: members worth 1 and 4 give 5. A repeated member
        // changes nothing and an empty set gives 0.
        for (std::string_view Member : FDescription.Set(A.Value()))
            Bits |= IdentifierValue(A, Member);
        return Bits;
    }

    TColor ColorValue(const TAssignment& A) const
    {
        const TFormValue& Value = A.Value();
        TColor Color = 0;
        if (Value.Kind == vaIdent)
        {
            if (!TClassRegistry::ColorFromIdent(Value.Text, Color))
                Fail(A, "unknown value " + Quoted(Value.Text) + " for " + A.Subject());
        }
        else if (Value.Kind == vaInteger)
        {
            // Written either as a signed 32-bit number or as its unsigned hexadecimal form.
            CheckRange(A, Value.Integer, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max());
            // -1 and $FFFFFFFF both pass the range check and become the same 32 bits here.
            Color = static_cast<TColor>(static_cast<std::uint32_t>(Value.Integer));
        }
        else
            Fail(A, A.Subject() + " expects a colour");
        return Color;
    }

    void ApplyEvent(const TAssignment& A) const
    {
        const TFormValue& Value = A.Value();
        Expect(A, Value.Kind == vaIdent, "a handler name");
        const TPublishedHandler* Handler = FInfo.FindHandler(Value.Text);
        if (!Handler)
            Fail(A, FInfo.ClassName + " has no handler " + Quoted(Value.Text));
        // Compared before binding, because the std::any passed on no longer shows the handler's
        // type to the compiler.
        if (Handler->Signature != A.Info.EventSignature)
            Fail(A, "handler " + Quoted(Value.Text) + " does not fit " + A.Subject());
        const std::any Bound = Handler->Bind(FForm);
        // Bound is a local, so the setter has to copy the handler out of it.
        A.Info.Set(A.Component, {.Event = &Bound});
    }

    void ApplyCollection(const TAssignment& A) const
    {
        const TFormValue& Value = A.Value();
        Expect(A, Value.Kind == vaCollection, "a collection");
        const std::int64_t MaxItems = A.Info.MaxItems;
        const auto Count = static_cast<std::int64_t>(FDescription.Items(Value).size());
        // A limit of 0 means that only an empty collection fits, and it gets its own wording.
        if (Count > MaxItems)
            Fail(A, A.Subject() + (MaxItems == 0 ? std::string(" takes no items") : " takes at most " + Number(MaxItems) + " items"));
        // The setter receives the number of items.
        A.Info.Set(A.Component, {.Number = Count});
    }

    void ResolveReferences()
    {
        for (const TReference& Reference : FReferences)
        {
            const TFormValue& Value = Reference.Source->Value;
            TComponent* Target = FForm.FindComponent(Value.Text);
            // The form is not expected among its own components, so its name is tried when the
            // search finds nothing.
            if (!Target && SameText(Value.Text, FForm.Name()))
                Target = &FForm;
            if (!Target)
                FailAt(Value, *Reference.Source, "unknown component " + Quoted(Value.Text));
            // The target's class is known only now, so this check could not be made in Apply.
            if (!Reference.Property->AcceptsComponent(Target))
                FailAt(Value, *Reference.Source,
                       Quoted(Reference.Property->Name) + " of " + *Reference.ClassName + " expects a " +
                           std::string(Reference.Property->ComponentClass) + ", found " + Target->ClassName());
            Reference.Property->Set(*Reference.Component, {.Component = Target});
        }
    }

    TForm& FForm;
    const TFormDescription& FDescription;
    const std::string& FFileName;
    const TPublishedInfo& FInfo;
    TClassRegistry& FRegistry;
    // In creation order, a parent before its children, which is also the order of the Loaded
    // calls. The pointers do not own.
    std::vector<TComponent*> FCreated;
    std::vector<TReference> FReferences;
};
}    // namespace

void BuildForm(TForm& Form, const TFormDescription& Description, const std::string& FileName, const TPublishedInfo& Info)
{
    TBuilder(Form, Description, FileName, Info).Build();
}

// Parsing ends before the form is touched, so a syntax error leaves the form unchanged.
void ReadForm(TForm& Form, std::string_view Text, const std::string& FileName, const TPublishedInfo& Info)
{
    // Lives only while the form is built.
    const TFormDescription Description = ParseForm(Text, FileName);
    BuildForm(Form, Description, FileName, Info);
}

void ReadFormResource(TForm& Form, std::string_view ResourceName, const std::string& FileName, const TPublishedInfo& Info)
{
    const auto Bytes = FindResource(ResourceName);
    if (!Bytes)
        throw EFormError(FileName, 1, 1, "no resource " + Quoted(ResourceName));
    ReadForm(Form, *Bytes, FileName, Info);
}
