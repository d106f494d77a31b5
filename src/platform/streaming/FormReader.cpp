#include "platform/streaming/FormReader.h"

#include <charconv>

#include "platform/components/ClassRegistry.h"
#include "platform/components/Control.h"
#include "platform/components/Screen.h"
#include "platform/resources/Resources.h"

const TPublishedField* TPublishedInfo::FindField(std::string_view Name) const
{
    for (const TPublishedField& F : Fields)
        if (SameText(F.Name, Name))
            return &F;
    return nullptr;
}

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
    char Buffer[24];
    auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    return std::string(Buffer, Result.ptr);
}

class TBuilder
{
public:
    TBuilder(TForm& Form, const std::string& FileName, const TPublishedInfo& Info)
        : FForm(Form), FFileName(FileName), FInfo(Info), FRegistry(ClassRegistry())
    {
    }

    void Build(const TFormObject& Root)
    {
        if (!SameText(Root.ClassName, FInfo.ClassName))
            Fail(Root.Line, Root.Column, "expected class " + FInfo.ClassName + ", found " + Root.ClassName);
        if (Root.Inherited)
            Fail(Root.Line, Root.Column, "inherited descriptions are not supported");
        const TClassInfo* FormClass = FRegistry.Find("TForm");
        FForm.SetClassName(FInfo.ClassName);
        FForm.SetName(Root.Name);
        FForm.SetLoading(true);
        try
        {
            for (const TFormProperty& Property : Root.Properties)
                Apply(FForm, *FormClass, FInfo.ClassName, Property);
            for (const TFormObject& Child : Root.Children)
                BuildChild(Child, FForm);
            ResolveReferences();
            FForm.ScaleForDensity(ScreenPixelsPerInch());
            FForm.SetLoading(false);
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
            throw;
        }
    }

private:
    struct TReference
    {
        TComponent* Component;
        const TPropertyInfo* Property;
        std::string ClassName;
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
        if (!Class || !Class->Create)
            Fail(Object.Line, Object.Column, "unknown class " + Quoted(Object.ClassName));
        if (Object.Inherited)
            Fail(Object.Line, Object.Column, "inherited descriptions are not supported");
        if (!Object.Name.empty() &&
            (FForm.FindComponent(Object.Name) || SameText(Object.Name, FForm.Name())))
            Fail(Object.Line, Object.Column, "duplicate name " + Quoted(Object.Name));
        const TPublishedField* Field = Object.Name.empty() ? nullptr : FInfo.FindField(Object.Name);
        if (!Object.Name.empty() && FInfo.Declared && !Field)
            Fail(Object.Line, Object.Column, FInfo.ClassName + " has no field " + Quoted(Object.Name));

        TComponent* Component = Class->Create(FForm);
        FCreated.push_back(Component);
        Component->SetLoading(true);
        Component->SetName(Object.Name);
        if (Field)
        {
            if (!Field->Accepts(Component))
                Fail(Object.Line, Object.Column,
                     "field " + Quoted(Object.Name) + " of " + FInfo.ClassName + " is not a " + Class->Name);
            Field->Assign(FForm, Component);
        }
        if (auto* Control = dynamic_cast<TControl*>(Component))
        {
            auto* Parent = dynamic_cast<TWinControl*>(&Enclosing);
            if (!Parent)
                Fail(Object.Line, Object.Column,
                     Quoted(Object.Name) + " cannot be placed on " + Enclosing.ClassName());
            Control->SetParent(Parent);
        }
        for (const TFormProperty& Property : Object.Properties)
            Apply(*Component, *Class, Class->Name, Property);
        for (const TFormObject& Child : Object.Children)
            BuildChild(Child, *Component);
    }

    void Apply(TComponent& Component, const TClassInfo& Class, const std::string& ClassName, const TFormProperty& Property)
    {
        const TPropertyInfo* Info = Class.FindProperty(Property.Name);
        if (!Info)
            Fail(Property.Line, Property.Column, "unknown property " + Quoted(Property.Name) + " of " + ClassName);
        const TFormValue& Value = Property.Value;
        // Only an error names the property: no text is built on the way that succeeds.
        const auto Subject = [&] { return Quoted(Info->Name) + " of " + ClassName; };
        auto Expect = [&](const char* What) { FailAt(Value, Property, Subject() + " expects " + What); };
        auto Identifier = [&](std::int64_t& Result, const std::string& Name) {
            for (const auto& [Ident, Number] : Info->Identifiers)
                if (SameText(Ident, Name))
                {
                    Result = Number;
                    return;
                }
            FailAt(Value, Property, "unknown value " + Quoted(Name) + " for " + Subject());
        };
        auto InRange = [&](std::int64_t Number, std::int64_t Min, std::int64_t Max) {
            if (Number < Min || Number > Max)
                FailAt(Value, Property,
                       ::Number(Number) + " is out of range for " + Subject() + " (" + ::Number(Min) + ".." + ::Number(Max) + ")");
        };

        switch (Info->Kind)
        {
        case pkInteger:
            if (Value.Kind != vaInteger)
                Expect("an integer");
            InRange(Value.Integer, Info->Min, Info->Max);
            Info->SetNumber(Component, Value.Integer);
            break;
        case pkString:
            if (Value.Kind != vaString)
                Expect("a string");
            Info->SetText(Component, Value.Text);
            break;
        case pkBoolean:
            if (Value.Kind != vaIdent || !(SameText(Value.Text, "True") || SameText(Value.Text, "False")))
                Expect("True or False");
            Info->SetNumber(Component, SameText(Value.Text, "True") ? 1 : 0);
            break;
        case pkEnum:
        {
            if (Value.Kind != vaIdent)
                Expect("an identifier");
            std::int64_t Number = 0;
            Identifier(Number, Value.Text);
            Info->SetNumber(Component, Number);
            break;
        }
        case pkSet:
        {
            if (Value.Kind != vaSet)
                Expect("a set");
            std::int64_t Bits = 0;
            for (const std::string& Member : Value.Set)
            {
                std::int64_t Number = 0;
                Identifier(Number, Member);
                Bits |= Number;
            }
            Info->SetNumber(Component, Bits);
            break;
        }
        case pkColor:
        {
            TColor Color = 0;
            if (Value.Kind == vaIdent)
            {
                if (!TClassRegistry::ColorFromIdent(Value.Text, Color))
                    FailAt(Value, Property, "unknown value " + Quoted(Value.Text) + " for " + Subject());
            }
            else if (Value.Kind == vaInteger)
            {
                // Written either as a signed 32-bit number or as its unsigned hexadecimal form.
                InRange(Value.Integer, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max());
                Color = static_cast<TColor>(static_cast<std::uint32_t>(Value.Integer));
            }
            else
                Expect("a colour");
            Info->SetNumber(Component, Color);
            break;
        }
        case pkComponent:
            if (Value.Kind != vaIdent)
                Expect("a component name");
            FReferences.push_back({&Component, Info, ClassName, &Property});
            break;
        case pkEvent:
        {
            if (Value.Kind != vaIdent)
                Expect("a handler name");
            const TPublishedHandler* Handler = FInfo.FindHandler(Value.Text);
            if (!Handler)
                FailAt(Value, Property, FInfo.ClassName + " has no handler " + Quoted(Value.Text));
            if (Handler->Signature != Info->EventSignature)
                FailAt(Value, Property, "handler " + Quoted(Value.Text) + " does not fit " + Subject());
            Info->SetEvent(Component, Handler->Bind(FForm));
            break;
        }
        case pkCollection:
            if (Value.Kind != vaCollection)
                Expect("a collection");
            if (static_cast<int>(Value.Items.size()) > Info->MaxItems)
                FailAt(Value, Property,
                       Subject() + (Info->MaxItems == 0 ? std::string(" takes no items") : " takes at most " + ::Number(Info->MaxItems) + " items"));
            Info->SetCollection(Component, static_cast<int>(Value.Items.size()));
            break;
        }
    }

    void ResolveReferences()
    {
        for (const TReference& Reference : FReferences)
        {
            const TFormValue& Value = Reference.Source->Value;
            TComponent* Target = FForm.FindComponent(Value.Text);
            if (!Target && SameText(Value.Text, FForm.Name()))
                Target = &FForm;
            if (!Target)
                FailAt(Value, *Reference.Source, "unknown component " + Quoted(Value.Text));
            if (!Reference.Property->AcceptsComponent(Target))
                FailAt(Value, *Reference.Source,
                       Quoted(Reference.Property->Name) + " of " + Reference.ClassName + " expects a " +
                           Reference.Property->ComponentClass + ", found " + Target->ClassName());
            Reference.Property->SetComponent(*Reference.Component, Target);
        }
    }

    TForm& FForm;
    const std::string& FFileName;
    const TPublishedInfo& FInfo;
    TClassRegistry& FRegistry;
    std::vector<TComponent*> FCreated;
    std::vector<TReference> FReferences;
};
}    // namespace

void BuildForm(TForm& Form, const TFormObject& Description, const std::string& FileName, const TPublishedInfo& Info)
{
    TBuilder(Form, FileName, Info).Build(Description);
}

void ReadForm(TForm& Form, std::string_view Text, const std::string& FileName, const TPublishedInfo& Info)
{
    const TFormObject Description = ParseForm(Text, FileName);
    BuildForm(Form, Description, FileName, Info);
}

void ReadFormResource(TForm& Form, std::string_view ResourceName, const std::string& FileName, const TPublishedInfo& Info)
{
    const auto Bytes = FindResource(ResourceName);
    if (!Bytes)
        throw EFormError(FileName, 1, 1, "no resource " + Quoted(ResourceName));
    ReadForm(Form, *Bytes, FileName, Info);
}
