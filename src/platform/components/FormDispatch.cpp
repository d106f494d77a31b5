// The form's input dispatch: hit-testing, the hovered control, mouse capture while a button is
// held, and keys to the focused control.
#include "platform/components/Form.h"

#include <algorithm>

#include "platform/components/Application.h"
#include "platform/components/PopupMenu.h"

// The walk from the control found up through its parents lets one disabled ancestor turn the
// result into null. For DispatchMouseDown that drops the press, and for DispatchMouseMove it
// clears the hover.
TControl* TForm::HitTest(TPoint Point)
{
    if (!ClientRect().Contains(Point))
        return nullptr;
    TControl* Target = ControlAtPos(Point);
    // A disabled control (or one inside a disabled parent) swallows the press.
    for (TControl* C = Target; C; C = C->Parent())
        if (!C->Enabled())
            return nullptr;
    return Target;
}

void TForm::SetHover(TControl* Control)
{
    // Moves within one control end here, so MouseLeave is sent only when the hover really changes.
    if (Control == FHoverControl)
        return;
    TControl* Old = FHoverControl;
    // Stored before MouseLeave runs, so code called from that handler already finds the new
    // hovered control.
    FHoverControl = Control;
    if (Old)
        Old->MouseLeave();
}

// Capture and count are cleared together. With a count of 1 left behind, the next press would make
// it 2 and its release 1, and DispatchMouseUp would not end the capture.
void TForm::ReleaseCapture()
{
    FCaptureControl = nullptr;
    FButtonsDown = 0;
}

void TForm::CancelCapture()
{
    TControl* Holder = FCaptureControl;
    if (!Holder)
        return;
    Holder->CancelMode();
    ReleaseCapture();
    // There is no pointer position to hit-test here, so the hover stays empty until the next move
    // sets it.
    SetHover(nullptr);
}

void TForm::DispatchEvent(const TInputEvent& Event)
{
    // An open menu sees each event first. It uses up mouse and key input, but returns false for
    // events such as ekFocusOut or ekClose, which then also reach the switch.
    if (FPopupMenu && FPopupMenu->PreviewEvent(Event))
        return;
    switch (Event.Kind)
    {
    case ekMouseDown:
        DispatchMouseDown(Event);
        break;
    case ekMouseMove:
        DispatchMouseMove(Event);
        break;
    case ekMouseUp:
        DispatchMouseUp(Event);
        break;
    case ekMouseWheel:
        // The wheel goes to the focused control rather than the one under the pointer, and is
        // dropped while the form is inactive.
        if (FActiveControl && FActive)
            FActiveControl->MouseWheel(Event.Shift, Event.WheelDelta, FActiveControl->WindowToClient(Event.Position));
        break;
    case ekKeyDown:
        DispatchKeyDown(Event);
        break;
    case ekKeyUp:
    {
        std::uint16_t Key = Event.Key;
        TWinControl* Target = FActiveControl ? FActiveControl : this;
        Target->KeyUp(Key, Event.Shift);
        break;
    }
    case ekFocusIn:
        Activate();
        break;
    case ekFocusOut:
    case ekMinimized:
        Deactivate();
        break;
    case ekRestored:
        InvalidateWindowRect(ClientRect());
        break;
    case ekExpose:
        ExposeWindowRect(Event.Rect);
        break;
    case ekClose:
        Close();
        break;
    case ekQuit:
        if (Application)
            Application->Terminate();
        break;
    case ekCancelMode:
        CancelCapture();
        break;
    case ekSelectionLost:
        if (TControl* Owner = FPrimaryOwner)
        {
            // Cleared before the call, so an owner set from within PrimarySelectionLost is not
            // wiped out afterwards.
            FPrimaryOwner = nullptr;
            Owner->PrimarySelectionLost();
        }
        break;
    }
}

void TForm::DispatchMouseDown(const TInputEvent& Event)
{
    TControl* Target = FCaptureControl ? FCaptureControl : HitTest(Event.Position);
    if (!Target)
        return;
    if (!FCaptureControl)
    {
        // Only the left button moves the focus, and it does so before MouseDown, so the handler
        // runs after the focus change. Presses made while a control holds the capture leave the
        // focus alone.
        if (Event.Button == mbLeft && Target->IsWindowed())
        {
            auto* Windowed = static_cast<TWinControl*>(Target);
            if (Windowed->FocusOnClick() && Windowed->CanFocus())
                FocusControl(Windowed, frMouse);
        }
        FCaptureControl = Target;
    }
    // Left and then right pressed gives 2, so the capture lasts until both are released.
    ++FButtonsDown;
    const TPoint Local = Target->WindowToClient(Event.Position);
    const TShiftState Shift = Event.Shift | (Event.ClickCount >= 2 ? ssDouble : 0);
    Target->MouseDown(Event.Button, Shift, Local.X, Local.Y);
}

void TForm::DispatchMouseMove(const TInputEvent& Event)
{
    TControl* Over = HitTest(Event.Position);
    // The hover is frozen during a capture; DispatchMouseUp brings it up to date.
    if (!FCaptureControl)
        SetHover(Over);
    TControl* Target = FCaptureControl ? FCaptureControl : Over;
    if (!Target)
        return;
    const TPoint Local = Target->WindowToClient(Event.Position);
    Target->MouseMove(Event.Shift, Local.X, Local.Y);
}

void TForm::DispatchMouseUp(const TInputEvent& Event)
{
    TControl* Target = FCaptureControl ? FCaptureControl : HitTest(Event.Position);
    if (!Target)
        return;
    // A release whose press was not counted, such as one after CancelCapture, stays at 0 instead
    // of going negative.
    FButtonsDown = std::max(0, FButtonsDown - 1);
    const TPoint Local = Target->WindowToClient(Event.Position);
    Target->MouseUp(Event.Button, Event.Shift, Local.X, Local.Y);
    if (FButtonsDown == 0)
    {
        FCaptureControl = nullptr;
        SetHover(HitTest(Event.Position));
    }
}

void TForm::DispatchKeyDown(const TInputEvent& Event)
{
    std::uint16_t Key = Event.Key;
    // Shift+Tab goes backwards. With Ctrl or Alt held, Tab is passed on like any other key.
    if (Key == vkTab && (Event.Shift & (ssCtrl | ssAlt)) == 0)
    {
        SelectNext((Event.Shift & ssShift) == 0, frKeyboard);
        return;
    }
    TWinControl* Target = FActiveControl ? FActiveControl : this;
    Target->KeyDown(Key, Event.Shift);
    for (char Character : Event.Text)
    {
        // The target may have lost the focus in its KeyDown; typed text follows the focus.
        TWinControl* Now = FActiveControl ? FActiveControl : this;
        Now->KeyPress(Character);
    }
}
