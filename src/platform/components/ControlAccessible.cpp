// What the controls tell a screen reader by default: the tree follows the controls' parents,
// a control is named by the label that points at it, and its states follow its own flags.
#include "platform/components/Application.h"
#include "platform/components/Control.h"
#include "platform/components/Form.h"

namespace
{

// The control under Root (Root included) whose label-for relation is Target.
const TControl* FindLabelFor(const TControl& Root, const TAccessible* Target)
{
    if (&Root != Target && Root.AccRelation(arLabelFor) == Target)
        return &Root;
    if (!Root.IsWindowed())
        return nullptr;
    const auto& Parent = static_cast<const TWinControl&>(Root);
    for (int I = 0; I < Parent.ControlCount(); ++I)
        if (const TControl* Found = FindLabelFor(*Parent.Controls(I), Target))
            return Found;
    return nullptr;
}

}    // namespace

std::string TControl::AccName() const
{
    if (const TAccessible* Label = AccRelation(arLabelledBy))
        return Label->AccName();
    return {};
}

TAccStates TControl::AccStates() const
{
    TAccStates States = 0;
    if (Enabled())
        States |= asEnabled | asSensitive;
    if (Visible())
        States |= asVisible;
    const TForm* Form = ParentForm();
    if (Showing() && Form != nullptr && Form->WindowShown())
        States |= asShowing;
    return States;
}

TAccessible* TControl::AccParent() const
{
    return FParent;
}

TAccessible* TControl::AccRelation(TAccRelation Relation) const
{
    if (Relation != arLabelledBy)
        return nullptr;
    const TForm* Form = ParentForm();
    if (Form == nullptr)
        return nullptr;
    return const_cast<TControl*>(FindLabelFor(*Form, this));
}

TAccStates TWinControl::AccStates() const
{
    TAccStates States = TControl::AccStates();
    if (FTabStop && CanFocus())
        States |= asFocusable;
    if (Focused())
        States |= asFocused;
    return States;
}

int TWinControl::AccChildCount() const
{
    int Count = 0;
    for (const TControl* Child : FControls)
        if (Child->AccExposed())
            ++Count;
    return Count;
}

TAccessible* TWinControl::AccChild(int Index) const
{
    if (Index < 0)
        return nullptr;
    for (TControl* Child : FControls)
        if (Child->AccExposed() && Index-- == 0)
            return Child;
    return nullptr;
}

bool TWinControl::AccGrabFocus()
{
    TForm* Form = ParentForm();
    if (Form == nullptr || !FTabStop || !CanFocus())
        return false;
    // As a click gives it: an edit then keeps its selection as it is.
    Form->FocusControl(this, frMouse);
    return Form->ActiveControl() == this;
}

TAccStates TForm::AccStates() const
{
    TAccStates States = TWinControl::AccStates() & ~(asFocusable | asFocused);
    if (FWindowShown)
        States |= asShowing;
    if (FActive)
        States |= asActive;
    return States;
}

TAccessible* TForm::AccParent() const
{
    return Application;
}

// The component layer is versioned with the program it is built into.
std::string TApplication::AccToolkitVersion() const
{
    return TUVELKA_VERSION;
}

int TApplication::AccChildCount() const
{
    int Count = 0;
    for (int I = 0; I < ComponentCount(); ++I)
        if (dynamic_cast<const TForm*>(Components(I)) != nullptr)
            ++Count;
    return Count;
}

TAccessible* TApplication::AccChild(int Index) const
{
    if (Index < 0)
        return nullptr;
    for (int I = 0; I < ComponentCount(); ++I)
        if (auto* Form = dynamic_cast<TForm*>(Components(I)); Form != nullptr && Index-- == 0)
            return Form;
    return nullptr;
}
