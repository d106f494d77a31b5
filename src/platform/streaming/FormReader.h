#pragma once
// The builder: applies a parsed form description (FormParser.h) to a form. The top object is
// the form itself; every nested object is created, owned by the form, with its enclosing object
// as parent, and takes its properties in the order written, each checked against the class
// registry (components/ClassRegistry.h) for its kind and range. Component references
// (Associate) are resolved after the whole description is read, in the order written; then the
// published fields are set, the form is scaled to the screen's density and every component gets
// Loaded(). No event is raised while loading. Any mistake is an EFormError with the file, line
// and column; a failed load frees what it created and clears the fields it set.
//
// A form class publishes its fields and handlers through a table:
//     static void DeclarePublished(TPublishedTable<TMainForm>& Table)
//     {
//         Table.SetClassName("TMainForm");
//         Table.Field("PnlControls", &TMainForm::PnlControls);
//         Table.Handler("UpdHeightClick", &TMainForm::UpdHeightClick);
//     }
// and loads itself from its constructor: ReadFormResource(*this, "TMAINFORM", "Main.dfm").
// A class that declares a table must have a field for every named component of its
// description; a plain TForm has no table and takes any names.
#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/components/Component.h"
#include "platform/components/Form.h"
#include "platform/streaming/FormParser.h"

struct TPublishedField
{
    std::string Name;
    std::string ClassName;    // of the field's type, for diagnostics
    std::function<bool(TComponent*)> Accepts;
    std::function<void(TForm&, TComponent*)> Assign;
};

struct TPublishedHandler
{
    std::string Name;
    std::type_index Signature = typeid(void);
    // A std::function of Signature calling the handler on the form, wrapped in std::any.
    std::function<std::any(TForm&)> Bind;
};

struct TPublishedInfo
{
    std::string ClassName = "TForm";
    bool Declared = false;    // a table was declared: every named component needs a field
    std::vector<TPublishedField> Fields;
    std::vector<TPublishedHandler> Handlers;

    const TPublishedField* FindField(std::string_view Name) const;
    const TPublishedHandler* FindHandler(std::string_view Name) const;
};

template <class TFormClass>
class TPublishedTable : public TPublishedInfo
{
public:
    TPublishedTable() { Declared = true; }

    void SetClassName(std::string Name) { ClassName = std::move(Name); }

    template <class TComponentClass>
    void Field(std::string Name, TComponentClass* TFormClass::*Member, std::string FieldClassName = {})
    {
        Fields.push_back({std::move(Name), std::move(FieldClassName),
                          [](TComponent* C) { return dynamic_cast<TComponentClass*>(C) != nullptr; },
                          [Member](TForm& Form, TComponent* C) {
                              static_cast<TFormClass&>(Form).*Member = dynamic_cast<TComponentClass*>(C);
                          }});
    }

    template <class... TArgs>
    void Handler(std::string Name, void (TFormClass::*Method)(TArgs...))
    {
        using TSignature = void(TArgs...);
        Handlers.push_back({std::move(Name), typeid(TSignature), [Method](TForm& Form) -> std::any {
                                auto* Self = static_cast<TFormClass*>(&Form);
                                return std::function<TSignature>([Self, Method](TArgs... Args) { (Self->*Method)(Args...); });
                            }});
    }
};

// The table of a form class: its DeclarePublished, or the plain TForm's empty one.
template <class TFormClass>
TPublishedInfo PublishedInfoOf()
{
    if constexpr (requires(TPublishedTable<TFormClass>& T) { TFormClass::DeclarePublished(T); })
    {
        TPublishedTable<TFormClass> Table;
        TFormClass::DeclarePublished(Table);
        return Table;
    }
    else
        return TPublishedInfo{};
}

// Builds Form from a parsed description.
void BuildForm(TForm& Form, const TFormDescription& Description, const std::string& FileName, const TPublishedInfo& Info);
// Parses Text (FileName names it in messages) and builds Form from it.
void ReadForm(TForm& Form, std::string_view Text, const std::string& FileName, const TPublishedInfo& Info);
// The same from a resource compiled into the program; FileName defaults to the resource's name.
void ReadFormResource(TForm& Form, std::string_view ResourceName, const std::string& FileName, const TPublishedInfo& Info);

template <class TFormClass>
void ReadForm(TFormClass& Form, std::string_view Text, const std::string& FileName)
{
    ReadForm(Form, Text, FileName, PublishedInfoOf<TFormClass>());
}

template <class TFormClass>
void ReadFormResource(TFormClass& Form, std::string_view ResourceName, const std::string& FileName = {})
{
    ReadFormResource(Form, ResourceName, FileName.empty() ? std::string(ResourceName) : FileName,
                     PublishedInfoOf<TFormClass>());
}
