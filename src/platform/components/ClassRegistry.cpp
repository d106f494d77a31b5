/*
 * Holds the table of component classes that a form description can name, and looks up classes,
 * properties and colour identifiers in it. ClassRegistry builds the table on its first call by
 * running the registration functions in order; they reach Add, which links a class to its parent.
 * FindProperty later follows those links upwards. Names are compared with SameText throughout the
 * lookups.
 */
#include "platform/components/ClassRegistry.h"

#include <array>
#include <stdexcept>

const TPropertyInfo* TClassInfo::FindProperty(std::string_view PropertyName) const
{
    // The class's own properties are searched before its parent's, so a property registered again
    // in a derived class hides the inherited one. The pointer returned points into the Properties
    // vector and is lost if that class gains another property.
    for (const TClassInfo* Class = this; Class; Class = Class->Parent)
        for (const TPropertyInfo& P : Class->Properties)
            if (SameText(P.Name, PropertyName))
                return &P;
    return nullptr;
}

const TClassInfo* TClassRegistry::Find(std::string_view Name) const
{
    for (const auto& Class : FClasses)
        if (SameText(Class->Name, Name))
            return Class.get();
    return nullptr;
}

TClassInfo& TClassRegistry::Add(const std::string& Name, const std::string& ParentName)
{
    const TClassInfo* Parent = nullptr;
    if (!ParentName.empty())
    {
        Parent = Find(ParentName);
        if (!Parent)
            throw std::logic_error("class " + Name + " registered before its parent " + ParentName);
    }
    // Find ignores case, so "tlabel" would clash with "TLabel".
    if (Find(Name))
        throw std::logic_error("class " + Name + " registered twice");
    auto Info = std::make_unique<TClassInfo>();
    Info->Name = Name;
    Info->Parent = Parent;
    // The vector holds pointers, so a class's address stays put as the vector grows. Parent links
    // and the reference returned here rely on that.
    FClasses.push_back(std::move(Info));
    return *FClasses.back();
}

bool TClassRegistry::ColorFromIdent(std::string_view Name, TColor& Color)
{
    // The size must follow the rows: too many do not compile, while too few leave null names at
    // the end for the loop below to compare.
    static const std::array<std::pair<const char*, TColor>, 43> Colors{{
        {"clBlack", clBlack},
        {"clMaroon", clMaroon},
        {"clGreen", clGreen},
        {"clOlive", clOlive},
        {"clNavy", clNavy},
        {"clPurple", clPurple},
        {"clTeal", clTeal},
        {"clGray", clGray},
        {"clSilver", clSilver},
        {"clRed", clRed},
        {"clLime", clLime},
        {"clYellow", clYellow},
        {"clBlue", clBlue},
        {"clFuchsia", clFuchsia},
        {"clAqua", clAqua},
        {"clWhite", clWhite},
        {"clScrollBar", clScrollBar},
        {"clBackground", clBackground},
        {"clActiveCaption", clActiveCaption},
        {"clInactiveCaption", clInactiveCaption},
        {"clMenu", clMenu},
        {"clWindow", clWindow},
        {"clWindowFrame", clWindowFrame},
        {"clMenuText", clMenuText},
        {"clWindowText", clWindowText},
        {"clCaptionText", clCaptionText},
        {"clActiveBorder", clActiveBorder},
        {"clInactiveBorder", clInactiveBorder},
        {"clAppWorkSpace", clAppWorkSpace},
        {"clHighlight", clHighlight},
        {"clHighlightText", clHighlightText},
        {"clBtnFace", clBtnFace},
        {"clBtnShadow", clBtnShadow},
        {"clGrayText", clGrayText},
        {"clBtnText", clBtnText},
        {"clInactiveCaptionText", clInactiveCaptionText},
        {"clBtnHighlight", clBtnHighlight},
        {"cl3DDkShadow", cl3DDkShadow},
        {"cl3DLight", cl3DLight},
        {"clInfoText", clInfoText},
        {"clInfoBk", clInfoBk},
        {"clNone", clNone},
        {"clDefault", clDefault},
    }};
    // Color is written only on a match; an unknown name leaves the caller's value as it was.
    for (const auto& [Ident, Value] : Colors)
        if (SameText(Ident, Name))
        {
            Color = Value;
            return true;
        }
    return false;
}

TClassRegistry& ClassRegistry()
{
    // The language runs this initializer once, even with several threads calling. The functions
    // get R as a parameter because calling ClassRegistry() from inside them would re-enter the
    // unfinished initialization.
    static TClassRegistry Registry = [] {
        TClassRegistry R;
        // Comes first because Add throws std::logic_error for a class whose parent is not
        // registered yet.
        RegisterControlClasses(R);
        RegisterFormClass(R);
        RegisterPanelClass(R);
        RegisterLabelClass(R);
        RegisterStatusBarClass(R);
        RegisterPaintBoxClass(R);
        RegisterEditClass(R);
        RegisterUpDownClass(R);
        RegisterTrackBarClass(R);
        return R;
    }();
    return Registry;
}
