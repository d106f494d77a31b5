#pragma once
// The root of the component tree. An owner owns its components and frees them, newest first,
// when it is destroyed; components are neither copied nor moved. Names are looked up without
// regard to ASCII case, as the form description format has them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TObject
{
public:
    virtual ~TObject() = default;
    // The class name as the form description spells it ("TPanel").
    virtual std::string ClassName() const { return "TObject"; }
};

enum TComponentStateFlag : std::uint8_t
{
    csLoading = 1,       // properties are being read from a form description
    csDestroying = 2,    // the destructor has begun: no repaint, no notification
};
using TComponentState = std::uint8_t;

class TComponent : public TObject
{
public:
    // Records the owner. The owner takes the component into its list only through
    // CreateComponent (or InsertComponent); a component made on the stack or as a member stays
    // its creator's.
    explicit TComponent(TComponent* Owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::string ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(static_cast<std::size_t>(Index)).get(); }
    // The owned component of that name (ASCII case ignored), or nullptr.
    TComponent* FindComponent(std::string_view Name) const;

    // Takes ownership; the component is freed with this one.
    TComponent& InsertComponent(std::unique_ptr<TComponent> Component);
    // Frees every owned component, newest first.
    void DestroyComponents();

    TComponentState ComponentState() const { return FState; }
    bool Loading() const { return (FState & csLoading) != 0; }
    bool Destroying() const { return (FState & csDestroying) != 0; }
    void SetLoading(bool Value);

    // Called once after a form description has been read and applied, loading state cleared.
    virtual void Loaded() {}

protected:
    // Derived destructors call this first, so owned components go while the owner is whole.
    void BeginDestroy() { FState |= csDestroying; }

private:
    // Forgets a component that is being destroyed without freeing it again.
    void ReleaseComponent(TComponent* Component);

    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<std::unique_ptr<TComponent>> FComponents;
    TComponentState FState = 0;
};

// Creates a component owned by Owner (a form, a panel, the application) and returns it.
template <class T, class... TArgs>
T* CreateComponent(TComponent& Owner, TArgs&&... Args)
{
    auto Component = std::make_unique<T>(&Owner, std::forward<TArgs>(Args)...);
    T* Result = Component.get();
    Owner.InsertComponent(std::move(Component));
    return Result;
}

// ASCII case-insensitive equality, for names, identifiers and property names.
bool SameText(std::string_view A, std::string_view B);
