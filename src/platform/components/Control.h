#pragma once
// Controls. A TControl has bounds in its parent's client area, a font and a colour that follow
// the parent's while ParentFont / ParentColor hold, and the mouse and paint hooks. A
// TWinControl is windowed: it has children, takes part in the tab order and can hold the
// keyboard focus. A TGraphicControl has no window: its pixels are its parent's, and it paints
// inside its parent's paint. There is one real window per form (Form.h); "windowed" here means
// the control takes the focus and is painted above its parent's graphic children.
//
// Where to start: TForm (Form.h) dispatches input to these hooks and runs the paint cycle;
// Invalidate adds to the form's invalid region, Refresh paints it at once.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/accessibility/Accessible.h"
#include "platform/components/Canvas.h"
#include "platform/components/Component.h"
#include "platform/display/Display.h"
#include "platform/graphics/Geometry.h"

class TWinControl;
class TForm;

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Its identifiers in a form description, for the classes that publish an Alignment.
inline const std::initializer_list<std::pair<const char*, TAlignment>> AlignmentIdentifiers{
    {"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify}, {"taCenter", taCenter}};

// How a control came to be the focused one: an edit selects its text on entry unless the
// user clicked it.
enum TFocusReason
{
    frMouse,         // a button press on the control
    frKeyboard,      // Tab or Shift+Tab
    frActivation,    // the window became active and gave the focus to its first tab stop
    frProgram,       // SetFocus from code
};

// Extra TShiftState bit for the mouse hooks: the press is the second of a double click.
inline constexpr TShiftState ssDouble = 0x10;

class TControl : public TComponent, public TAccessible
{
public:
    explicit TControl(TComponent* Owner);
    ~TControl() override;

    std::string ClassName() const override { return "TControl"; }

    // Bounds in the parent's client area; Width and Height are the outer size.
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int Left, int Top, int Width, int Height);
    TRect BoundsRect() const { return TRect::FromBounds(FLeft, FTop, FWidth, FHeight); }
    // (0, 0, Width, Height): children and drawing use these coordinates.
    TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }
    int ClientWidth() const { return FWidth; }
    int ClientHeight() const { return FHeight; }

    TWinControl* Parent() const { return FParent; }
    // Appends the control to the parent's children (and tab list when windowed); the parent
    // keeps a plain pointer, the owner owns.
    void SetParent(TWinControl* Value);
    // The form whose window shows this control (the control itself for a form), or nullptr.
    TForm* ParentForm() const;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Visible with all its parents (the form's own visibility not counted).
    bool Showing() const;

    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    // Changing the font from code clears ParentFont; setting ParentFont copies the parent's.
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TColor Color() const { return FColor; }
    // Clears ParentColor.
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);

    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }

    // Adds the control's rectangle to its window's invalid region; the loop paints it later.
    void Invalidate();
    // Invalidates, then paints the window's invalid area and presents it before returning.
    void Refresh();
    // Paints the window's invalid area now (whatever invalidated it).
    void Update();
    // Adds a rectangle in the control's own coordinates to the window's invalid region.
    void InvalidateRect(const TRect& Rect);

    // Coordinates of the window's client area (the form's) for a point of this control.
    TPoint ClientToWindow(TPoint Point) const;
    TPoint WindowToClient(TPoint Point) const;
    // The control's rectangle in the window's client area.
    TRect WindowRect() const;

    // Painting: the canvas is bound to the window only during Paint.
    TCanvas& Canvas() { return FCanvas; }
    const TCanvas& Canvas() const { return FCanvas; }
    virtual void Paint() {}
    // Whether the control has a window of its own (windowed controls paint above the graphic
    // children of their parent).
    virtual bool IsWindowed() const { return false; }
    // Whether Paint covers every pixel of the control's rectangle; what lies under such a
    // windowed control is not painted.
    virtual bool Opaque() const { return false; }
    // Whether the control is a form: the walks up to the window ask it at every level, where a
    // cast would cost a type-name comparison each.
    virtual bool IsForm() const { return false; }

    // The control holds the mouse while a button is down on it.
    bool MouseCapture() const;

    // Mouse hooks, in the control's coordinates. Shift may carry ssDouble on a press.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    // The pointer left the control (or capture ended outside it).
    virtual void MouseLeave() {}
    // Wheel over the focused control; return true when used.
    virtual bool MouseWheel(TShiftState Shift, int Delta, TPoint Position);

    // The owner of PRIMARY lost it to another client (routed by the form).
    virtual void PrimarySelectionLost() {}

    // Accessibility (Accessible.h). The defaults: named by the label whose FocusControl this
    // is, enabled and showing as the control is, placed at its rectangle in the window.
    std::string AccName() const override;
    TAccStates AccStates() const override;
    TAccessible* AccParent() const override;
    TAccessible* AccRelation(TAccRelation Relation) const override;
    TRect AccBounds() const override { return WindowRect(); }
    // Whether the parent lists this control among its accessible children.
    virtual bool AccExposed() const { return true; }

protected:
    // The font changed (from code, from the parent, by scaling); the default repaints.
    virtual void FontChanged();
    virtual void ColorChanged();
    // A control that sizes itself (labels, edits) does it here: called after loading, after a
    // font change and after a text change.
    virtual void AdjustSize() {}
    void Loaded() override;
    // The parent's font or colour changed: follow it where ParentFont / ParentColor hold.
    void ParentFontChanged();
    void ParentColorChanged();
    // Changing the font internally without clearing ParentFont.
    void AssignFontQuietly(const TFont& Source);
    // The window lost the pointer while this control held it, so the release will never come:
    // a control ends what the press began as a release would. The default lets go of the mouse.
    virtual void CancelMode();

private:
    friend class TWinControl;
    friend class TForm;

    void FontWasChanged();

    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    bool FParentFont = true;
    bool FParentColor = true;
    bool FFontQuiet = false;
    TColor FColor = clWindow;
    TAlign FAlign = alNone;
    std::string FHint;
    int FTag = 0;
    TFont FFont;
    TCanvas FCanvas;
};

class TWinControl : public TControl
{
public:
    explicit TWinControl(TComponent* Owner);
    ~TWinControl() override;

    std::string ClassName() const override { return "TWinControl"; }
    bool IsWindowed() const override { return true; }

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    // Children in z-order (creation order): later ones lie above earlier ones.
    TControl* Controls(int Index) const { return FControls.at(static_cast<std::size_t>(Index)); }

    // The index in the parent's tab list. Setting it moves the control within that list, the
    // others shifting, as the classic framework does; a value past the end moves it last.
    int TabOrder() const;
    void SetTabOrder(int Value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value) { FTabStop = Value; }
    // Windowed children in tab order.
    const std::vector<TWinControl*>& TabList() const { return FTabList; }

    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);

    // Showing and enabled, the parents enabled too.
    bool CanFocus() const;
    // Makes this the form's focused control (keyboard focus while the window is active).
    void SetFocus();
    // This is the form's focused control and the window has the keyboard focus.
    bool Focused() const;
    // Whether a left press gives this control the focus (default: when it is a tab stop).
    virtual bool FocusOnClick() const { return FTabStop; }

    // Accessibility: a container of its exposed children; focusable when it can take the
    // focus, and focused as a click would focus it.
    TAccRole AccRole() const override { return arPanel; }
    TAccStates AccStates() const override;
    int AccChildCount() const override;
    TAccessible* AccChild(int Index) const override;
    bool AccGrabFocus() override;

    // The topmost visible, enabled control at a point of this control's client area: a
    // windowed child above a graphic one, later above earlier; this control when none.
    TControl* ControlAtPos(TPoint Point);

    // Lays out the aligned children (alTop, alBottom, alLeft, alRight, alClient) in order.
    void Realign();

    // Keyboard hooks, while this control has the focus. Setting Key to 0 consumes it.
    virtual void KeyDown(std::uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(std::uint16_t& Key, TShiftState Shift);
    // One typed character (Windows-1252), after KeyDown.
    virtual void KeyPress(char& Key);

    std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)> OnKeyDown;
    std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)> OnKeyUp;
    std::function<void(TObject* Sender, char& Key)> OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // The default paint fills the client area with Color (the window's background).
    void Paint() override;

protected:
    // The control became the form's focused control / stopped being it.
    virtual void DoEnter(TFocusReason Reason);
    virtual void DoExit();
    // The keyboard focus really arrived (focused control of an active window) or left; for the
    // caret and focus rectangles. Called after DoEnter and before DoExit.
    virtual void FocusChanged(bool HasFocus);
    void Loaded() override;
    void FontChanged() override;
    void ColorChanged() override;

private:
    friend class TControl;
    friend class TForm;

    void InsertControl(TControl& Control);
    void RemoveControl(TControl& Control);

    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FTabList;
    int FPendingTabOrder = -1;
    bool FTabStop = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    bool FAligning = false;
};

// A windowed control that paints itself through its canvas (edits, up-downs, track bars).
class TCustomControl : public TWinControl
{
public:
    explicit TCustomControl(TComponent* Owner) : TWinControl(Owner) {}
    std::string ClassName() const override { return "TCustomControl"; }
};

// A control without a window: its canvas draws on the parent's pixels, clipped to its
// rectangle, only while the parent's paint reaches it.
class TGraphicControl : public TControl
{
public:
    explicit TGraphicControl(TComponent* Owner) : TControl(Owner) {}
    std::string ClassName() const override { return "TGraphicControl"; }
};
