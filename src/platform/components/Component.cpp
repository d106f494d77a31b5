/*
 * Keeps the ownership tree: a component sits in its owner's list and leaves it by one of two
 * routes. DestroyComponents takes it out before deleting it; a component deleted directly calls
 * ReleaseComponent, which drops the entry without a second delete. An owner must therefore outlive
 * any component that still points to it.
 */
#include "platform/components/Component.h"

#include <algorithm>

bool SameText(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I)
    {
        // Bytes from 128 up are compared unchanged, since only A to Z are folded: "OK1" equals
        // "ok1".
        unsigned char X = static_cast<unsigned char>(A[I]);
        unsigned char Y = static_cast<unsigned char>(B[I]);
        if (X >= 'A' && X <= 'Z')
            X = static_cast<unsigned char>(X - 'A' + 'a');
        if (Y >= 'A' && Y <= 'Z')
            Y = static_cast<unsigned char>(Y - 'A' + 'a');
        if (X != Y)
            return false;
    }
    return true;
}

TComponent::TComponent(TComponent* Owner) : FOwner(Owner) {}

TComponent::~TComponent()
{
    BeginDestroy();
    DestroyComponents();
    if (FOwner)
        FOwner->ReleaseComponent(this);
}

TComponent* TComponent::FindComponent(std::string_view Name) const
{
    // Unnamed components have an empty name, and SameText would match the first of them.
    if (Name.empty())
        return nullptr;
    for (const auto& C : FComponents)
        if (SameText(C->Name(), Name))
            return C.get();
    return nullptr;
}

TComponent& TComponent::InsertComponent(std::unique_ptr<TComponent> Component)
{
    Component->FOwner = this;
    FComponents.push_back(std::move(Component));
    return *FComponents.back();
}

void TComponent::DestroyComponents()
{
    while (!FComponents.empty())
    {
        // Out of the list first, so the component's own destructor finds nothing to release.
        std::unique_ptr<TComponent> Last = std::move(FComponents.back());
        FComponents.pop_back();
        Last.reset();
    }
}

void TComponent::ReleaseComponent(TComponent* Component)
{
    auto It = std::find_if(FComponents.begin(), FComponents.end(), [Component](const auto& C) { return C.get() == Component; });
    // A component made on the stack or as a member was never listed, so not finding it is normal.
    if (It != FComponents.end())
    {
        (void)It->release();    // being destroyed by someone else right now
        FComponents.erase(It);
    }
}

void TComponent::SetLoading(bool Value)
{
    if (Value)
        FState |= csLoading;
    else
        FState &= static_cast<TComponentState>(~csLoading);
}
