#pragma once
// The form: a top-level window and the controls on it. The form owns the window's surface and
// its one invalid region, dispatches the display's input events to its controls, keeps the
// focused control across deactivation, and runs the paint cycle:
//
//   Invalidate (any control) -> the region grows; the loop calls Update after dispatching.
//   Update -> paints the region through PaintControl, then presents it; where the display
//     keeps no pixels of the window, each rectangle is painted in pieces of the display's
//     memory (a band of rows at a time), each piece a paint of its own. A windowed control
//     paints its face within the region, then its graphic children that meet it, then its
//     windowed children. Everything is clipped to the region, so repainting a part gives the
//     same pixels as repainting the whole. There is no off-screen image per control.
//   Refresh (a control) -> Invalidate, then Update at once.
//
// Input: a press goes to the topmost enabled control under the pointer, which holds the mouse
// until the last button is released, or until the window loses the pointer or the focus, when
// it is told to cancel (CancelMode); keys go to the focused control; Tab and Shift+Tab walk
// the tab order (TabOrder within each parent, depth first, visible + enabled + TabStop only,
// wrapping). An open popup menu takes the input before all of this. Activation focuses the
// first tab stop, or the control that had the focus before.
//
// Scaling (after a form description is read): at a screen density other than PixelsPerInch the
// font height is scaled by the ratio of densities; then, if the text height of "0" in the form's
// font differs from TextHeight, the client size and every control's bounds are scaled by the
// ratio of text heights.
#include <cstdint>
#include <string>

#include "platform/components/Control.h"
#include "platform/display/Display.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/Surface.h"

enum TPosition
{
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};

// bsNone and bsSingle double as TBorderStyle for panels and edits.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = std::uint8_t;    // a set of TBorderIcon bits

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

class TPopupMenu;

class TForm : public TWinControl
{
public:
    explicit TForm(TComponent* Owner);
    ~TForm() override;

    std::string ClassName() const override { return FClassName; }
    // The builder names the form after the class its description was read for.
    void SetClassName(const std::string& Value) { FClassName = Value; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    // A form's bounds are its client area; Left and Top are the window's position.
    void SetClientWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
    void SetClientHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }
    void SetBounds(int Left, int Top, int Width, int Height) override;

    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value) { FFormStyle = Value; }
    bool Scaled() const { return FScaled; }
    void SetScaled(bool Value) { FScaled = Value; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int Value) { FTextHeight = Value; }

    // The window's properties as the display gets them.
    TWindowParams WindowParams() const;
    // Creates the window (once) and shows it; the first paint follows from the loop.
    void Show();
    bool WindowCreated() const { return FWindowCreated; }
    bool WindowShown() const { return FWindowShown; }
    bool IsForm() const override { return true; }
    // As the close button: the main form ends the application's loop.
    void Close();

    // The window has the keyboard focus.
    bool Active() const { return FActive; }
    // The control that has (or will get back) the focus; nullptr when none.
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control) { FocusControl(Control, frProgram); }
    void FocusControl(TWinControl* Control, TFocusReason Reason);
    // The next (or previous) tab stop after Current in tab order, wrapping; nullptr when there
    // is none. Current may be nullptr: the first (last) tab stop.
    TWinControl* FindNextControl(TWinControl* Current, bool GoForward) const;
    void SelectNext(bool GoForward, TFocusReason Reason = frKeyboard);

    // The window got or lost the keyboard focus.
    void Activate();
    void Deactivate();

    // Accessibility: a frame named by its caption, active while the window has the focus.
    TAccRole AccRole() const override { return arFrame; }
    std::string AccName() const override { return FCaption; }
    TAccStates AccStates() const override;
    TAccessible* AccParent() const override;
    TRect AccBounds() const override { return ClientRect(); }
    bool AccGrabFocus() override { return false; }

    // One input event from the display.
    void DispatchEvent(const TInputEvent& Event);
    TControl* CaptureControl() const { return FCaptureControl; }
    // The menu open over the window, which takes its input first; nullptr when none.
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void ReleaseCapture();
    // The window lost the pointer (ekCancelMode, deactivation): the control holding the mouse
    // is told to cancel, and nothing holds it afterwards.
    void CancelCapture();

    // The window's pixels; surface and client coordinates are the same. Empty where the display
    // keeps no pixels of the window and the form is painted in pieces (BandPixels).
    TSurface& Surface() { return FSurface; }
    const TSurface& Surface() const { return FSurface; }
    // The bounds of what waits to be painted.
    TRect InvalidRect() const { return FInvalid.Bounds(); }
    void InvalidateWindowRect(const TRect& Rect);
    // What the server lost (an uncovered or newly mapped part) is invalidated and painted by
    // the paint cycle like any other invalid part.
    void ExposeWindowRect(const TRect& Rect);
    // Paints the invalid region and presents it (when the window exists); returns at once
    // when nothing is invalid.
    void UpdateWindow();
    // Paints Rect of the window's surface now, without presenting; what Update and tests use.
    void PaintRect(const TRect& Rect);

    // PRIMARY ownership on behalf of a control (edits): the form routes ekSelectionLost back.
    void ClaimPrimarySelection(TControl& Owner, const std::string& Text, std::uint32_t Time);
    void ReleasePrimarySelection(TControl& Owner, std::uint32_t Time);

    // Scales as described above; the builder calls it after reading, before Loaded.
    void ScaleForDensity(int ScreenPixelsPerInch);

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

private:
    friend class TControl;
    friend class TWinControl;
    friend class TPopupMenu;

    // Points the surface at the display's memory for the window, or gives it memory of its own
    // at the form's size; true when the memory changed (its pixels are then not the form's).
    bool PrepareSurface();

    // Paints Rect in pieces of at most BandPixels pixels in the display's memory, each piece
    // clipped to itself; PresentBands shows them.
    void PaintInBands(TDisplay& Display, const TRect& Rect, int BandPixels);
    void PaintControl(TWinControl& Control, const TRect& Clip, TDeviceContext& Context);
    // One control's own paint, clipped to its rectangle within Clip (its children not included).
    void PaintFace(TControl& Control, const TRect& Clip, TDeviceContext& Context);
    void ControlRemoved(TControl& Control);
    TControl* HitTest(TPoint Point);
    void SetHover(TControl* Control);
    // DispatchEvent's steps: the mouse to the captured control or the one under it, a key press
    // to the focused control (Tab moves the focus) and what it types after it.
    void DispatchMouseDown(const TInputEvent& Event);
    void DispatchMouseMove(const TInputEvent& Event);
    void DispatchMouseUp(const TInputEvent& Event);
    void DispatchKeyDown(const TInputEvent& Event);

    std::string FClassName = "TForm";
    std::string FCaption;
    TPosition FPosition = poDefaultPosOnly;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormStyle FFormStyle = fsNormal;
    bool FScaled = true;
    int FPixelsPerInch = 96;
    int FTextHeight = 0;

    bool FWindowCreated = false;
    bool FWindowShown = false;
    bool FActive = false;
    bool FPainting = false;
    TWinControl* FActiveControl = nullptr;
    TControl* FCaptureControl = nullptr;
    TControl* FHoverControl = nullptr;
    int FButtonsDown = 0;
    TControl* FPrimaryOwner = nullptr;
    TPopupMenu* FPopupMenu = nullptr;

    TSurface FSurface;
    TSurface FBand;    // the piece being painted, in the display's memory
    TRegion FInvalid;
};
