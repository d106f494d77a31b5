/*
 * Drives a form's window: creates it, moves the keyboard focus among its controls, paints what has
 * become invalid and scales the layout to the screen. Invalid areas gather in FInvalid until
 * UpdateWindow takes them; each one goes through PaintControl, which recurses through the windowed
 * children, and PaintFace, which paints a single control. The pixels land in FSurface, or in
 * pieces of display memory when the display reports a band size. Focus changes go through
 * FocusControl, with FActive deciding whether the control is told at once or at the next
 * activation. ControlRemoved clears the pointers kept to controls, so it has to run before a
 * control's memory goes.
 */
#include "platform/components/Form.h"

#include <algorithm>
#include <stdexcept>

#include "platform/components/Application.h"
#include "platform/components/ClassRegistry.h"
#include "platform/components/PopupMenu.h"
#include "platform/components/Screen.h"

namespace
{
// Restores a flag however the scope is left.
struct TFlagGuard
{
    // A reference, so the flag must outlive the guard. The destructor writes false whatever the
    // flag held before, so guards on one flag must not nest; UpdateWindow returns early while
    // FPainting is set for that reason.
    bool& Flag;
    explicit TFlagGuard(bool& F) : Flag(F) { Flag = true; }
    ~TFlagGuard() { Flag = false; }
};

// Puts each parent ahead of its own children, depth first. Controls that cannot take the focus are
// listed too, so that FindNextControl can still find the position of a current control that has
// since been disabled; it does the filtering itself.
void CollectTabStops(const TWinControl& Parent, std::vector<TWinControl*>& Result)
{
    for (TWinControl* Child : Parent.TabList())
    {
        Result.push_back(Child);
        CollectTabStops(*Child, Result);
    }
}

// Lists the descendants at every depth, graphic and windowed alike, but not Parent itself;
// ScaleForDensity therefore handles the form separately.
void CollectControls(const TWinControl& Parent, std::vector<TControl*>& Result)
{
    for (int I = 0; I < Parent.ControlCount(); ++I)
    {
        TControl* Child = Parent.Controls(I);
        Result.push_back(Child);
        if (auto* W = dynamic_cast<TWinControl*>(Child))
            CollectControls(*W, Result);
    }
}

TDisplay& DisplayOf()
{
    if (!Application)
        throw std::logic_error("a form's window needs the application");
    return Application->Display();
}
}    // namespace

TForm::TForm(TComponent* Owner) : TWinControl(Owner)
{
    SetColor(clBtnFace);
    SetParentFont(false);
    FVisible = false;
}

TForm::~TForm()
{
    // The children go here, in the destructor's body, while FInvalid, FSurface and the other
    // members still exist; the base destructor runs only after those are gone.
    BeginDestroy();
    DestroyComponents();
    if (FWindowCreated && Application)
    {
        FSurface.Release();    // the memory may be the window's, gone with it
        // The handler captured this form in Show, so it is taken back before the form disappears.
        Application->Display().SetRepaintHandler(nullptr);
        Application->Display().DestroyWindow();
    }
    if (Application)
        Application->FormDestroyed(*this);
}

void TForm::SetCaption(const std::string& Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    AccNotify(*this, aeNameChanged);
}

void TForm::SetBounds(int Left, int Top, int Width, int Height)
{
    // The size is read back after the base call, so the comparison uses what actually took effect.
    // A pure move leaves it equal and invalidates nothing.
    const TSize Before{this->Width(), this->Height()};
    TWinControl::SetBounds(Left, Top, Width, Height);
    // The surface follows at the next paint: a form being read changes its size several times.
    if (Before != TSize{this->Width(), this->Height()})
        FInvalid.Add(ClientRect());
}

TWindowParams TForm::WindowParams() const
{
    TWindowParams Params;
    Params.Caption = FCaption;
    Params.IconName = Application ? Application->Title() : std::string();
    Params.ClientWidth = Width();
    Params.ClientHeight = Height();
    const bool Framed = FBorderStyle != bsNone;
    // Only these two styles can have minimize and maximize boxes, and both boxes also need
    // biSystemMenu. With the defaults, bsSizeable and all three icons, the window is resizable,
    // maximizable and minimizable; bsSizeToolWin is resizable but gets neither box.
    const bool Boxes = FBorderStyle == bsSingle || FBorderStyle == bsSizeable;
    Params.Resizable = FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin;
    Params.Maximizable = Boxes && (FBorderIcons & biSystemMenu) && (FBorderIcons & biMaximize);
    Params.Minimizable = Framed && Boxes && (FBorderIcons & biSystemMenu) && (FBorderIcons & biMinimize);
    Params.StayOnTop = FFormStyle == fsStayOnTop;
    Params.CenterOnScreen = FPosition == poScreenCenter || FPosition == poDesktopCenter ||
                            FPosition == poMainFormCenter || FPosition == poOwnerFormCenter;
    Params.Position = {Left(), Top()};
    if (Application)
        Params.Icons = Application->Icon();
    return Params;
}

void TForm::Show()
{
    TDisplay& Display = DisplayOf();
    if (!FWindowCreated)
    {
        Display.CreateWindow(WindowParams());
        FWindowCreated = true;
    }
    FVisible = true;
    // Set before the repaint handler is installed, because UpdateWindow returns at once while it
    // is false.
    FWindowShown = true;
    Display.ShowWindow();
    Display.SetRepaintHandler([this](const TRect& Rect) {
        ExposeWindowRect(Rect);
        UpdateWindow();
    });
    // Painted in pieces, the window has no surface of its own.
    if (Display.BandPixels() == 0)
        PrepareSurface();
    FInvalid.Add(ClientRect());
}

void TForm::Close()
{
    // The main form only asks the loop to end. Another form stops painting, since UpdateWindow
    // checks FWindowShown, but FWindowCreated stays set, so a later Show reuses the window.
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else
        FWindowShown = false;
}

void TForm::FocusControl(TWinControl* Control, TFocusReason Reason)
{
    if (Control == FActiveControl)
        return;
    // A null Control passes this test and simply takes the focus away. A control of another form,
    // or one that cannot take the focus, leaves everything as it was.
    if (Control && (Control->ParentForm() != this || !Control->CanFocus()))
        return;
    TWinControl* Old = FActiveControl;
    if (Old)
    {
        if (FActive)
        {
            Old->FocusChanged(false);
            AccNotify(*Old, aeUnfocused);
        }
        // Cleared before DoExit, so code run from there finds no active control rather than the
        // one being left.
        FActiveControl = nullptr;
        Old->DoExit();
    }
    FActiveControl = Control;
    if (Control)
    {
        Control->DoEnter(Reason);
        // DoEnter may itself move the focus. The nested call has then already told the new
        // control, and this one must not be announced as focused. In an inactive window the
        // control is only remembered, and Activate tells it later.
        if (FActive && FActiveControl == Control)
        {
            Control->FocusChanged(true);
            AccNotify(*Control, aeFocused);
        }
    }
}

TWinControl* TForm::FindNextControl(TWinControl* Current, bool GoForward) const
{
    std::vector<TWinControl*> Order;
    CollectTabStops(*this, Order);
    if (Order.empty())
        return nullptr;
    const int Count = static_cast<int>(Order.size());
    auto It = std::find(Order.begin(), Order.end(), Current);
    int Start;
    // An unknown or null Current starts just outside the list, so the first step lands on index 0
    // going forward and on Count - 1 going back.
    if (It == Order.end())
        Start = GoForward ? -1 : Count;
    else
        Start = static_cast<int>(It - Order.begin());
    // Runs up to Count inclusive, so the last candidate is Current itself: a lone tab stop is its
    // own successor.
    for (int Step = 1; Step <= Count; ++Step)
    {
        // The remainder of a negative number is negative in C++, hence the added Count. With three
        // entries, going back from index 0 gives -1 % 3 = -1, then 2, the last entry.
        const int Index = ((Start + (GoForward ? Step : -Step)) % Count + Count) % Count;
        TWinControl* Candidate = Order[static_cast<std::size_t>(Index)];
        if (Candidate->TabStop() && Candidate->CanFocus())
            return Candidate;
    }
    return nullptr;
}

void TForm::SelectNext(bool GoForward, TFocusReason Reason)
{
    if (TWinControl* Next = FindNextControl(FActiveControl, GoForward))
        FocusControl(Next, Reason);
}

void TForm::Activate()
{
    if (FActive)
        return;
    // Has to precede the FocusControl call below, which tells a control about the focus only while
    // the form is active.
    FActive = true;
    AccNotify(*this, aeActivated);
    // Back to the control that had the focus; the first tab stop at the first activation.
    if (FActiveControl && FActiveControl->CanFocus())
    {
        FActiveControl->FocusChanged(true);
        AccNotify(*FActiveControl, aeFocused);
    }
    else
    {
        // The remembered control can no longer take the focus. It was already told of the loss
        // when the window was deactivated, so it is dropped without another notification.
        FActiveControl = nullptr;
        if (TWinControl* First = FindNextControl(nullptr, true))
            FocusControl(First, frActivation);
    }
    if (OnActivate)
        OnActivate(this);
}

void TForm::Deactivate()
{
    if (!FActive)
        return;
    CancelCapture();
    FActive = false;
    // FActiveControl is kept and DoExit is not called: the window lost the focus, but within the
    // form it has not moved. Activate gives it back to the same control.
    if (FActiveControl)
    {
        FActiveControl->FocusChanged(false);
        AccNotify(*FActiveControl, aeUnfocused);
    }
    AccNotify(*this, aeDeactivated);
    if (OnDeactivate)
        OnDeactivate(this);
}

void TForm::InvalidateWindowRect(const TRect& Rect)
{
    if (Destroying())
        return;
    FInvalid.Add(Rect.Intersect(ClientRect()));
}

void TForm::ExposeWindowRect(const TRect& Rect)
{
    // What the server lost is painted again through the controls' own paint code, as every
    // other invalid part is: a paint box draws its picture whenever it is uncovered.
    InvalidateWindowRect(Rect);
}

void TForm::UpdateWindow()
{
    // A refresh requested during a paint is picked up by the pass that follows.
    if (FPainting || !FWindowShown || FInvalid.IsEmpty())
        return;
    TFlagGuard Guard(FPainting);
    TDisplay& Display = DisplayOf();
    const int BandPixels = Display.BandPixels();
    TRegion Presented;
    // Painting may invalidate more (a status text set by a paint handler): a few passes.
    for (int Pass = 0; Pass < 4 && !FInvalid.IsEmpty(); ++Pass)
    {
        // The region is copied and cleared before painting, so whatever a paint handler
        // invalidates lands in the next pass instead of being wiped. What is still invalid after
        // four passes waits for the next call, which keeps a handler that always invalidates from
        // looping here forever.
        const TRegion Region = FInvalid;
        FInvalid.Clear();
        for (const TRect& Area : Region.Rects())
        {
            if (BandPixels > 0)
                PaintInBands(Display, Area, BandPixels);
            else
            {
                PaintRect(Area);
                Presented.Add(Area);
            }
        }
    }
    if (BandPixels > 0)
        Display.PresentBands();
    else if (!Presented.IsEmpty())
        Display.PresentRects(FSurface, Presented.Rects());
}

void TForm::PaintInBands(TDisplay& Display, const TRect& Rect, int BandPixels)
{
    const TRect Area = Rect.Intersect(ClientRect());
    if (Area.IsEmpty())
        return;
    // Rows as many as fit; a rectangle wider than the memory goes in columns too.
    const int Columns = std::min(Area.Width(), BandPixels);
    // With 6000 band pixels, an area 300 wide and 100 high goes in five pieces of 20 rows. With
    // only 200 band pixels, Columns is 200 and Rows is 1, so each row takes two pieces, 200 and
    // 100 wide.
    const int Rows = std::max(1, BandPixels / Columns);
    for (int Top = Area.Top; Top < Area.Bottom; Top += Rows)
        for (int Left = Area.Left; Left < Area.Right; Left += Columns)
        {
            const TRect Piece{Left, Top, std::min(Left + Columns, Area.Right), std::min(Top + Rows, Area.Bottom)};
            TPixel* Memory = Display.BandMemory(Piece);
            if (Memory == nullptr)
                continue;    // a display that refuses the piece shows nothing of it
            FBand.Attach(Memory, Piece);
            TDeviceContext Context(FBand);
            PaintControl(*this, Piece, Context);
        }
    FBand.Release();
}

bool TForm::PrepareSurface()
{
    TPixel* Memory = FWindowCreated ? DisplayOf().DrawingMemory(Width(), Height()) : nullptr;
    if (Memory != nullptr)
    {
        if (FSurface.Data() == Memory)
            return false;
        FSurface.Attach(Memory, Width(), Height());
        return true;
    }
    // Memory borrowed from the display never counts as the form's own, even at the right size;
    // once the display offers none, the surface gets its own memory, filled with the form's color.
    if (!FSurface.Borrowed() && FSurface.Width() == Width() && FSurface.Height() == Height())
        return false;
    FSurface.Resize(Width(), Height(), ColorToPixel(Color()));
    return true;
}

void TForm::PaintRect(const TRect& Rect)
{
    // New memory holds nothing of ours yet: all of it is painted.
    const TRect Area = (PrepareSurface() ? FSurface.Bounds() : Rect).Intersect(FSurface.Bounds());
    if (Area.IsEmpty())
        return;
    TDeviceContext Context(FSurface);
    PaintControl(*this, Area, Context);
}

namespace
{
// Paints one control with its canvas bound; an escaping error is reported and the paint of
// the other controls goes on.
void PaintWithCanvas(TControl& Control, TDeviceContext& Context)
{
    Control.Canvas().Bind(Context);
    try
    {
        Control.Paint();
    }
    catch (const std::exception& Error)
    {
        // Unbound before the error is reported, as the context belongs to the caller's paint and
        // the canvas must not keep it.
        Control.Canvas().Unbind();
        if (!Application)
            throw;
        Application->HandleException(Error);
        return;
    }
    Control.Canvas().Unbind();
}
}    // namespace

void TForm::PaintControl(TWinControl& Control, const TRect& Clip, TDeviceContext& Context)
{
    const TRect Area = Control.WindowRect().Intersect(Clip);
    if (Area.IsEmpty())
        return;
    // A windowed child that paints all of its rectangle and holds the whole area hides the
    // face and the graphic children there, and the windowed children below it: painting starts
    // with it. After idling every pass over the pixels reads memory gone cold.
    int First = -1;
    // Searched from the last child, the topmost, downwards. If child 3 of five covers the area,
    // the face, the graphic children and windowed children 0 to 2 are skipped, and painting starts
    // at 3 with 4 over it.
    for (int I = Control.ControlCount() - 1; I >= 0 && First < 0; --I)
    {
        const TControl* Child = Control.Controls(I);
        if (Child->IsWindowed() && Child->Visible() && Child->Opaque() &&
            Child->WindowRect().Intersect(Area) == Area)
            First = I;
    }
    if (First < 0)
    {
        First = 0;
        PaintFace(Control, Area, Context);
        // Graphic children are painted before any windowed child, whatever their index, so they
        // always lie beneath the windowed ones.
        for (int I = 0; I < Control.ControlCount(); ++I)
        {
            TControl* Child = Control.Controls(I);
            if (!Child->IsWindowed() && Child->Visible())
                PaintFace(*Child, Area, Context);
        }
    }
    for (int I = First; I < Control.ControlCount(); ++I)
    {
        TControl* Child = Control.Controls(I);
        // The cast relies on IsWindowed being true only for a TWinControl. Passing Area on narrows
        // the clip at each level, so a child never paints outside its parent.
        if (Child->IsWindowed() && Child->Visible())
            PaintControl(*static_cast<TWinControl*>(Child), Area, Context);
    }
}

void TForm::PaintFace(TControl& Control, const TRect& Clip, TDeviceContext& Context)
{
    const TRect Bounds = Control.WindowRect();
    const TRect Area = Bounds.Intersect(Clip);
    if (Area.IsEmpty())
        return;
    // One context serves the whole pass, so origin and clip are set anew for each control; Paint
    // then draws from its own top left corner at 0,0.
    Context.SetOrigin({Bounds.Left, Bounds.Top});
    Context.SetClip(Area);
    PaintWithCanvas(Control, Context);
}

// Clears pointers without the usual focus and selection callbacks, as the control is on its way
// out. With no active control left, the next SelectNext starts from the end of the tab order it is
// heading away from.
void TForm::ControlRemoved(TControl& Control)
{
    if (FActiveControl && static_cast<TControl*>(FActiveControl) == &Control)
        FActiveControl = nullptr;
    if (FCaptureControl == &Control)
        ReleaseCapture();
    if (FHoverControl == &Control)
        FHoverControl = nullptr;
    if (FPrimaryOwner == &Control)
        FPrimaryOwner = nullptr;
    if (static_cast<TControl*>(FPopupMenu) == &Control)
        FPopupMenu = nullptr;
}

void TForm::ClaimPrimarySelection(TControl& Owner, const std::string& Text, std::uint32_t Time)
{
    if (FPrimaryOwner && FPrimaryOwner != &Owner)
    {
        TControl* Old = FPrimaryOwner;
        // Cleared before the old owner is told, so a ReleasePrimarySelection it makes in response
        // does nothing. An owner claiming again, as an edit does while its selection changes,
        // skips this and only replaces the text.
        FPrimaryOwner = nullptr;
        Old->PrimarySelectionLost();
    }
    FPrimaryOwner = &Owner;
    DisplayOf().SetClipboardText(ckPrimary, Text, Time);
}

void TForm::ReleasePrimarySelection(TControl& Owner, std::uint32_t Time)
{
    // A late release from a former owner must not clear the selection another control has claimed
    // since.
    if (FPrimaryOwner != &Owner)
        return;
    FPrimaryOwner = nullptr;
    DisplayOf().ClearSelection(Time);
}

void TForm::ScaleForDensity(int ScreenPixelsPerInch)
{
    if (!FScaled)
        return;
    std::vector<TControl*> All;
    CollectControls(*this, All);
    if (ScreenPixelsPerInch > 0 && FPixelsPerInch > 0 && ScreenPixelsPerInch != FPixelsPerInch)
    {
        Font().SetHeight(MulDiv(Font().Height(), ScreenPixelsPerInch, FPixelsPerInch));
        // Controls with a font of their own scale it too; the others follow the form's.
        for (TControl* C : All)
            if (!C->ParentFont())
                C->Font().SetHeight(MulDiv(C->Font().Height(), ScreenPixelsPerInch, FPixelsPerInch));
        // Records the density the fonts now fit, so a second call with the same value does not
        // scale them again. Going from 96 to 120 turns a font height of 16 into 20.
        FPixelsPerInch = ScreenPixelsPerInch;
    }
    // A form without a stored text height keeps its bounds; only the fonts have been scaled.
    if (FTextHeight <= 0)
        return;
    const auto& Face = Font().Face();
    // Measured after the font was rescaled, so the bounds follow the text as it will really
    // appear. A stored height of 12 measured as 15 widens a control from 80 to 100.
    const int Measured = Face ? MeasureText(*Face, "0").Height : 0;
    if (Measured <= 0 || Measured == FTextHeight)
        return;
    const int From = FTextHeight;
    auto Scale = [Measured, From](int Value) { return MulDiv(Value, Measured, From); };
    for (TControl* C : All)
        C->SetBounds(Scale(C->Left()), Scale(C->Top()), Scale(C->Width()), Scale(C->Height()));
    // The form's position is left alone; only its client size is scaled.
    SetBounds(Left(), Top(), Scale(Width()), Scale(Height()));
    FTextHeight = Measured;
}

void RegisterFormClass(TClassRegistry& Registry)
{
    auto R = Registry.Register<TForm>("TForm", "TWinControl");
    R.String("Caption", &TForm::SetCaption);
    R.Integer("ClientWidth", &TForm::SetClientWidth, 0);
    R.Integer("ClientHeight", &TForm::SetClientHeight, 0);
    R.Enum<TPosition>("Position",
                      {{"poDesigned", poDesigned},
                       {"poDefault", poDefault},
                       {"poDefaultPosOnly", poDefaultPosOnly},
                       {"poDefaultSizeOnly", poDefaultSizeOnly},
                       {"poScreenCenter", poScreenCenter},
                       {"poDesktopCenter", poDesktopCenter},
                       {"poMainFormCenter", poMainFormCenter},
                       {"poOwnerFormCenter", poOwnerFormCenter}},
                      &TForm::SetPosition);
    R.Enum<TFormBorderStyle>("BorderStyle",
                             {{"bsNone", bsNone},
                              {"bsSingle", bsSingle},
                              {"bsSizeable", bsSizeable},
                              {"bsDialog", bsDialog},
                              {"bsToolWindow", bsToolWindow},
                              {"bsSizeToolWin", bsSizeToolWin}},
                             &TForm::SetBorderStyle);
    R.Set<TBorderIcons>("BorderIcons",
                        {{"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize}, {"biMaximize", biMaximize}, {"biHelp", biHelp}},
                        &TForm::SetBorderIcons);
    R.Enum<TFormStyle>("FormStyle",
                       {{"fsNormal", fsNormal}, {"fsMDIChild", fsMDIChild}, {"fsMDIForm", fsMDIForm}, {"fsStayOnTop", fsStayOnTop}},
                       &TForm::SetFormStyle);
    R.Boolean("Scaled", &TForm::SetScaled);
    // The lower limit of 1 matters because ScaleForDensity divides by this value.
    R.Integer("PixelsPerInch", &TForm::SetPixelsPerInch, 1, 10000);
    R.Integer("TextHeight", &TForm::SetTextHeight, 0, 10000);
    // The loop shows the main form; a stored True is kept as the form's own flag.
    R.Boolean("Visible", [](TForm& F, bool V) { F.TControl::SetVisible(V); });
}
