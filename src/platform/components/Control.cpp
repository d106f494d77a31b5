/*
 * Implements placement, visibility, inherited look, hit testing and child layout for controls, and
 * registers their properties for form descriptions. SetParent ties a control into its parent's
 * child and tab lists; from then on font, colour and Ctl3D changes flow down, a child taking them
 * while its matching Parent flag holds. Changes to bounds or visibility flow up: the control
 * invalidates its area on the form and, when aligned, asks the parent to Realign. Parent links are
 * plain pointers, so the destructors unhook a control before it goes. Layout is held back while
 * loading and runs from Loaded.
 */
#include "platform/components/Control.h"

#include <algorithm>

#include "platform/components/ClassRegistry.h"
#include "platform/components/Form.h"

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* Owner) : TComponent(Owner)
{
    FFont.OnChange = [this] { FontWasChanged(); };
}

TControl::~TControl()
{
    AccNotify(*this, aeDestroyed);
    BeginDestroy();
    DestroyComponents();
    // Needs FParent still set, since the form is found by walking up. Virtual calls already answer
    // as TControl here, so IsForm is false for this object and the walk looks at its parents.
    if (TForm* Form = ParentForm(); Form && Form != static_cast<TControl*>(this))
        Form->ControlRemoved(*this);
    if (FParent)
    {
        if (FVisible)
            Invalidate();
        FParent->RemoveControl(*this);
        FParent = nullptr;
    }
}

void TControl::SetBounds(int Left, int Top, int Width, int Height)
{
    Width = std::max(0, Width);
    Height = std::max(0, Height);
    if (Left == FLeft && Top == FTop && Width == FWidth && Height == FHeight)
        return;
    // Once for the old place and once for the new: a control 20 wide moved from Left 10 to 50
    // uncovers 10 to 30 and covers 50 to 70.
    Invalidate();
    FLeft = Left;
    FTop = Top;
    FWidth = Width;
    FHeight = Height;
    Invalidate();
    if (FParent && FAlign != alNone)
        FParent->Realign();
    if (IsWindowed())
        static_cast<TWinControl*>(this)->Realign();
}

void TControl::SetParent(TWinControl* Value)
{
    if (Value == FParent)
        return;
    // Leaving comes first, while FParent still leads to the old window: both Invalidate and
    // ParentForm walk through it.
    if (FParent)
    {
        if (FVisible)
            Invalidate();
        if (TForm* Form = ParentForm(); Form && Form != static_cast<TControl*>(this))
            Form->ControlRemoved(*this);
        FParent->RemoveControl(*this);
    }
    FParent = Value;
    if (!FParent)
        return;
    // FParent is already set because InsertControl may call SetTabOrder, which merely stores a
    // pending value in a parentless control.
    FParent->InsertControl(*this);
    if (FParentFont)
        AssignFontQuietly(FParent->Font());
    if (FParentColor)
        ParentColorChanged();
    if (auto* Windowed = dynamic_cast<TWinControl*>(this); Windowed && Windowed->FParentCtl3D)
        Windowed->FCtl3D = FParent->Ctl3D();
    Invalidate();
    if (FAlign != alNone)
        FParent->Realign();
}

TForm* TControl::ParentForm() const
{
    const TControl* C = this;
    while (C)
    {
        if (C->IsForm())
            return const_cast<TForm*>(static_cast<const TForm*>(C));
        C = C->FParent;
    }
    return nullptr;
}

void TControl::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    // InvalidateRect ignores a hidden control, so hiding must invalidate before the flag drops and
    // showing after it is raised.
    if (FVisible)
        Invalidate();
    FVisible = Value;
    if (FVisible)
        Invalidate();
    if (FParent && FAlign != alNone)
        FParent->Realign();
    AccNotify(*this, aeStateChanged);
}

void TControl::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    Invalidate();
    AccNotify(*this, aeStateChanged);
}

bool TControl::Showing() const
{
    for (const TControl* C = this; C && !C->IsForm(); C = C->FParent)
        if (!C->FVisible)
            return false;
    return true;
}

void TControl::SetParentFont(bool Value)
{
    FParentFont = Value;
    if (FParentFont && FParent)
        AssignFontQuietly(FParent->Font());
}

void TControl::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    FParentColor = false;
    ColorChanged();
}

void TControl::SetParentColor(bool Value)
{
    FParentColor = Value;
    if (FParentColor)
        ParentColorChanged();
}

void TControl::SetAlign(TAlign Value)
{
    if (Value == FAlign)
        return;
    FAlign = Value;
    // Runs for alNone too: the control keeps its bounds, but its former strip goes back to the
    // aligned siblings.
    if (FParent)
        FParent->Realign();
}

void TControl::Invalidate()
{
    InvalidateRect(ClientRect());
}

void TControl::InvalidateRect(const TRect& Rect)
{
    if (Destroying())
        return;
    // One walk up, without a cast per level: building a window invalidates hundreds of times
    // before the window is shown, and showing it invalidates the whole of it anyway.
    bool AllVisible = true;
    const TControl* Top = this;
    for (; Top->FParent; Top = Top->FParent)
        AllVisible = AllVisible && Top->FVisible;
    auto* Form = Top->IsForm() ? static_cast<TForm*>(const_cast<TControl*>(Top)) : nullptr;
    if (!Form || Form->Destroying() || !Form->WindowShown() || !AllVisible)
        return;
    // Clipped by every parent on the way up, as a child window is.
    TRect R = Rect.Intersect(ClientRect());
    // R goes from this control's coordinates to the window's, one level per turn. With Left 10 and
    // Width 100, in a panel at Left 5 and 80 wide, 0 to 100 becomes 10 to 110, is cut to 10 to 80,
    // and ends as 15 to 85 if the form is wide enough. For the form itself the loop does not run.
    const TControl* C = this;
    while (C && C != static_cast<const TControl*>(Form) && !R.IsEmpty())
    {
        R = R.Offset(C->FLeft, C->FTop);
        C = C->FParent;
        if (C)
            R = R.Intersect(C->ClientRect());
    }
    if (!R.IsEmpty())
        Form->InvalidateWindowRect(R);
}

void TControl::Refresh()
{
    Invalidate();
    Update();
}

void TControl::Update()
{
    if (TForm* Form = ParentForm())
        Form->UpdateWindow();
}

TPoint TControl::ClientToWindow(TPoint Point) const
{
    // Stops at the form, whose own Left and Top are not part of window coordinates: X 3 in a
    // control at Left 8, in a panel at Left 20, gives 31.
    for (const TControl* C = this; C && !C->IsForm(); C = C->FParent)
    {
        Point.X += C->FLeft;
        Point.Y += C->FTop;
    }
    return Point;
}

TPoint TControl::WindowToClient(TPoint Point) const
{
    const TPoint Origin = ClientToWindow({0, 0});
    return {Point.X - Origin.X, Point.Y - Origin.Y};
}

TRect TControl::WindowRect() const
{
    const TPoint Origin = ClientToWindow({0, 0});
    return TRect::FromBounds(Origin.X, Origin.Y, FWidth, FHeight);
}

bool TControl::MouseCapture() const
{
    TForm* Form = ParentForm();
    return Form && Form->CaptureControl() == this;
}

void TControl::MouseDown(TMouseButton, TShiftState, int, int) {}
void TControl::MouseMove(TShiftState, int, int) {}
void TControl::MouseUp(TMouseButton, TShiftState, int, int) {}
bool TControl::MouseWheel(TShiftState, int, TPoint) { return false; }

void TControl::CancelMode()
{
    if (TForm* Form = ParentForm(); Form && Form->CaptureControl() == this)
        Form->ReleaseCapture();
}

void TControl::FontChanged()
{
    // While loading, sizing waits for Loaded, so that it works from the properties as finally
    // applied.
    if (!Loading())
        AdjustSize();
    Invalidate();
}

void TControl::ColorChanged()
{
    Invalidate();
}

void TControl::Loaded()
{
    TComponent::Loaded();
    AdjustSize();
}

void TControl::ParentFontChanged()
{
    if (FParentFont && FParent)
        AssignFontQuietly(FParent->Font());
}

void TControl::ParentColorChanged()
{
    // An equal colour ends the cascade here, so this control's children are not visited.
    if (!FParentColor || !FParent || FParent->Color() == FColor)
        return;
    FColor = FParent->Color();
    ColorChanged();
}

void TControl::AssignFontQuietly(const TFont& Source)
{
    // The flag lasts for the Assign call, so a change it reports through OnChange reaches
    // FontWasChanged as the parent's and leaves ParentFont set.
    FFontQuiet = true;
    FFont.Assign(Source);
    FFontQuiet = false;
}

void TControl::FontWasChanged()
{
    if (!FFontQuiet)
        FParentFont = false;
    FontChanged();
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* Owner) : TControl(Owner) {}

TWinControl::~TWinControl()
{
    // Set before the components are freed, so a child removing itself does not start a Realign of
    // a dying parent. Freed children leave through RemoveControl, which needs FControls and
    // FTabList still alive; that is why this cannot wait for ~TControl.
    BeginDestroy();
    DestroyComponents();
    if (TForm* Form = ParentForm(); Form && Form != static_cast<TControl*>(this))
        Form->ControlRemoved(*this);
    // Out of the parent's tab list while this is still a whole TWinControl.
    if (Parent())
    {
        auto& List = Parent()->FTabList;
        List.erase(std::remove(List.begin(), List.end(), this), List.end());
    }
    // Children owned elsewhere outlive their parent: they simply have none any more.
    for (TControl* Child : FControls)
        Child->FParent = nullptr;
    FControls.clear();
    FTabList.clear();
}

int TWinControl::TabOrder() const
{
    if (!Parent())
        return FPendingTabOrder;
    const auto& List = Parent()->FTabList;
    auto It = std::find(List.begin(), List.end(), this);
    return It == List.end() ? -1 : static_cast<int>(It - List.begin());
}

void TWinControl::SetTabOrder(int Value)
{
    if (!Parent())
    {
        FPendingTabOrder = Value;
        return;
    }
    auto& List = Parent()->FTabList;
    auto It = std::find(List.begin(), List.end(), this);
    if (It == List.end())
        return;
    // The index counts places after the removal. For A, B, C, moving A to 1 leaves B, C and then
    // gives B, A, C; a value of 9 is clamped to 2 and gives B, C, A.
    List.erase(It);
    const int Index = std::clamp(Value, 0, static_cast<int>(List.size()));
    List.insert(List.begin() + Index, this);
}

void TWinControl::SetCtl3D(bool Value)
{
    FParentCtl3D = false;
    if (Value == FCtl3D)
        return;
    FCtl3D = Value;
    for (TControl* Child : FControls)
        if (auto* W = dynamic_cast<TWinControl*>(Child); W && W->FParentCtl3D)
        {
            // The call clears the child's ParentCtl3D as an explicit assignment would, so it is
            // set again afterwards. Children with the flag off are passed over, along with what
            // lies below them.
            W->SetCtl3D(Value);
            W->FParentCtl3D = true;
        }
    Invalidate();
}

void TWinControl::SetParentCtl3D(bool Value)
{
    FParentCtl3D = Value;
    if (Value && Parent() && Parent()->Ctl3D() != FCtl3D)
    {
        SetCtl3D(Parent()->Ctl3D());
        FParentCtl3D = true;
    }
}

bool TWinControl::CanFocus() const
{
    for (const TControl* C = this; C; C = C->Parent())
    {
        if (!C->Enabled())
            return false;
        // A disabled form refuses the focus, but its own visibility is not tested. A chain that
        // ends without a form passes.
        if (C->IsForm())
            return true;
        if (!C->Visible())
            return false;
    }
    return true;
}

void TWinControl::SetFocus()
{
    if (TForm* Form = ParentForm())
        Form->FocusControl(this, frProgram);
}

bool TWinControl::Focused() const
{
    TForm* Form = ParentForm();
    return Form && Form->Active() && Form->ActiveControl() == this;
}

TControl* TWinControl::ControlAtPos(TPoint Point)
{
    // Windowed children are tried first because they are painted above graphic ones; going
    // backwards meets the topmost first.
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
    {
        TControl* Child = *It;
        if (!Child->IsWindowed() || !Child->Visible() || !Child->BoundsRect().Contains(Point))
            continue;
        // The point moves into the child's coordinates: (30, 40) with the child at (10, 15)
        // becomes (20, 25). The answer is final, since the child returns itself when nothing
        // inside it matches.
        return static_cast<TWinControl*>(Child)->ControlAtPos({Point.X - Child->Left(), Point.Y - Child->Top()});
    }
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
    {
        TControl* Child = *It;
        if (!Child->IsWindowed() && Child->Visible() && Child->Enabled() && Child->BoundsRect().Contains(Point))
            return Child;
    }
    return this;
}

void TWinControl::Realign()
{
    // A child's SetBounds below calls back here through its parent; FAligning turns that away.
    // Loaded calls again once loading is over.
    if (FAligning || Loading())
        return;
    FAligning = true;
    // Rest is the area not yet taken. In 200 by 100, an alTop child 20 high takes the full width,
    // an alLeft child 50 wide then gets 50 by 80 at (0, 20), and an alClient child gets 150 by 80
    // at (50, 20).
    TRect Rest = ClientRect();
    // The pass order, not the creation order, decides which alignment gets the corners; creation
    // order counts within one alignment.
    for (TAlign Pass : {alTop, alBottom, alLeft, alRight, alClient})
        for (TControl* Child : FControls)
        {
            if (Child->Align() != Pass || !Child->Visible())
                continue;
            const int W = Child->Width();
            const int H = Child->Height();
            switch (Pass)
            {
            case alTop:
                Child->SetBounds(Rest.Left, Rest.Top, Rest.Width(), H);
                Rest.Top += H;
                break;
            case alBottom:
                Child->SetBounds(Rest.Left, Rest.Bottom - H, Rest.Width(), H);
                Rest.Bottom -= H;
                break;
            case alLeft:
                Child->SetBounds(Rest.Left, Rest.Top, W, Rest.Height());
                Rest.Left += W;
                break;
            case alRight:
                Child->SetBounds(Rest.Right - W, Rest.Top, W, Rest.Height());
                Rest.Right -= W;
                break;
            case alClient:
                // Rest is left as it is, so several alClient children get the same rectangle.
                Child->SetBounds(Rest.Left, Rest.Top, Rest.Width(), Rest.Height());
                break;
            case alNone:
                break;
            }
        }
    FAligning = false;
}

void TWinControl::KeyDown(std::uint16_t& Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(std::uint16_t& Key, TShiftState Shift)
{
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TWinControl::Paint()
{
    Canvas().Brush().SetColor(Color());
    Canvas().FillRect(ClientRect());
}

void TWinControl::DoEnter(TFocusReason)
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

void TWinControl::FocusChanged(bool) {}

void TWinControl::Loaded()
{
    // Sizes the control itself first, so the children are laid out in its final size.
    TControl::Loaded();
    Realign();
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    for (TControl* Child : FControls)
        Child->ParentFontChanged();
}

void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    for (TControl* Child : FControls)
        Child->ParentColorChanged();
}

void TWinControl::InsertControl(TControl& Control)
{
    FControls.push_back(&Control);
    if (auto* Windowed = dynamic_cast<TWinControl*>(&Control))
    {
        FTabList.push_back(Windowed);
        // The control stays last unless an order was set before it had a parent; -1 stands for
        // none.
        if (Windowed->FPendingTabOrder >= 0)
            Windowed->SetTabOrder(Windowed->FPendingTabOrder);
    }
}

void TWinControl::RemoveControl(TControl& Control)
{
    FControls.erase(std::remove(FControls.begin(), FControls.end(), &Control), FControls.end());
    // Compared by address: when the call comes from ~TControl, the object is no longer a
    // TWinControl and a dynamic_cast would give nullptr.
    FTabList.erase(std::remove_if(FTabList.begin(), FTabList.end(),
                                  [&Control](TWinControl* W) { return static_cast<TControl*>(W) == &Control; }),
                   FTabList.end());
    // The strip it occupied goes to the remaining aligned children; the control is already out of
    // FControls.
    if (Control.Align() != alNone && !Destroying())
        Realign();
}

// ---------------------------------------------------------------------------------------------
// The form description's view of the base classes: which properties each has, their kinds and
// ranges. The setters are the classes' own, so loading behaves like code setting them.

namespace
{
template <class T>
void RegisterFontProperties(TClassRegistration<T>& R)
{
    // The font is a part of the control, so lambdas reach through Font() where a pointer to one of
    // the control's own setters would not do.
    R.String("Font.Name", [](T& C, const std::string& V) { C.Font().SetName(V); });
    R.Integer("Font.Height", [](T& C, int V) { C.Font().SetHeight(V); }, -32768, 32767);
    R.Integer("Font.Size", [](T& C, int V) { C.Font().SetSize(V); }, -32768, 32767);
    R.Color("Font.Color", [](T& C, TColor V) { C.Font().SetColor(V); });
    R.template Set<TFontStyles>("Font.Style",
                                {{"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}},
                                [](T& C, TFontStyles V) { C.Font().SetStyle(V); });
    R.template Enum<TFontPitch>("Font.Pitch", {{"fpDefault", fpDefault}, {"fpVariable", fpVariable}, {"fpFixed", fpFixed}},
                                [](T& C, TFontPitch V) { C.Font().SetPitch(V); });
}
}    // namespace

void RegisterControlClasses(TClassRegistry& Registry)
{
    {
        auto R = Registry.Register<TControl>("TControl", "");
        R.Integer("Left", &TControl::SetLeft);
        R.Integer("Top", &TControl::SetTop);
        // The lower bound agrees with SetBounds, which turns negative sizes into 0.
        R.Integer("Width", &TControl::SetWidth, 0);
        R.Integer("Height", &TControl::SetHeight, 0);
        R.Boolean("Visible", &TControl::SetVisible);
        R.Boolean("Enabled", &TControl::SetEnabled);
        R.Color("Color", &TControl::SetColor);
        R.Boolean("ParentColor", &TControl::SetParentColor);
        R.Boolean("ParentFont", &TControl::SetParentFont);
        R.Enum<TAlign>("Align",
                       {{"alNone", alNone}, {"alTop", alTop}, {"alBottom", alBottom}, {"alLeft", alLeft}, {"alRight", alRight}, {"alClient", alClient}},
                       &TControl::SetAlign);
        R.String("Hint", &TControl::SetHint);
        R.Integer("Tag", &TControl::SetTag);
        RegisterFontProperties(R);
    }
    Registry.Register<TGraphicControl>("TGraphicControl", "TControl");
    {
        auto R = Registry.Register<TWinControl>("TWinControl", "TControl");
        // The range starts at 0 because -1 is FPendingTabOrder's mark for no order.
        R.Integer("TabOrder", &TWinControl::SetTabOrder, 0, 32767);
        R.Boolean("TabStop", &TWinControl::SetTabStop);
        R.Boolean("Ctl3D", &TWinControl::SetCtl3D);
        R.Boolean("ParentCtl3D", &TWinControl::SetParentCtl3D);
    }
    Registry.Register<TCustomControl>("TCustomControl", "TWinControl");
}
