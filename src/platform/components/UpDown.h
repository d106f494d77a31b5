#pragma once
// The up-down: two arrows that step a 16-bit position and write it into an associated edit.
//
// It is modelled in two layers, as the classic framework sits on the common control:
//   the control: its own position (FControlPosition), what the arrows move and the edit shows,
//     held within Min..Max (or carried round with Wrap);
//   the component: the last position it knows (FLastKnownPosition). A step asks OnChanging,
//     moves the control, writes the edit, and reports; the component compares the report with
//     the last known position, raises OnClick btNext (greater) or btPrev (smaller) or nothing
//     (equal), and records the report. Reading Position asks the control; writing it records
//     first, so the control's own report could never raise OnClick.
// The control exists from the end of loading (or its first use when built from code); before
// that, reading gives the last known position.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/components/Control.h"
#include "platform/components/Timer.h"

class TEdit;

enum TUDBtnType { btNext = 0, btPrev = 1 };
enum TUDAlignButton { udLeft, udRight };
enum TUDOrientation { udHorizontal, udVertical };

using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// The decimal text the up-down writes into its edit: groups of three digits from 1000 upward
// when Thousands is on.
std::string FormatUpDownPosition(int Value, bool Thousands, std::string_view Separator);
// Reads an edit's text as the up-down does (grouping separators allowed, blanks around);
// false when it is not a whole number in the 16-bit range.
bool ParseUpDownText(std::string_view Text, std::string_view Separator, int& Value);
// The position after one step of Delta: held within Min..Max, or carried to the other end
// when Wrap is on and the step passes a limit.
int StepUpDownPosition(int Position, int Delta, int Min, int Max, bool Wrap);
// The user's digit-grouping separator in Windows-1252, read once from the locale; "," when
// the locale names none.
const std::string& SystemThousandSeparator();

class TUpDown : public TCustomControl
{
public:
    static constexpr int RepeatDelayMs = 400;       // from the press to the first repetition
    static constexpr int RepeatIntervalMs = 100;    // between repetitions
    // The control's answer flags a text that is not a number in its high 16 bits.
    static constexpr std::uint32_t AnswerErrorFlag = 0x10000;

    explicit TUpDown(TComponent* Owner);
    ~TUpDown() override;
    std::string ClassName() const override { return "TUpDown"; }

    // Asks the control: the low 16 bits of its answer as a signed number, recorded as the last
    // known position.
    int Position();
    void SetPosition(int Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    bool ArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool Value) { FArrowKeys = Value; }
    bool Thousands() const { return FThousands; }
    void SetThousands(bool Value);
    TUDAlignButton AlignButton() const { return FAlignButton; }
    void SetAlignButton(TUDAlignButton Value);
    TUDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation Value);
    // The edit the position is written into; binding places the up-down against its edge.
    TWinControl* Associate() const { return FAssociate; }
    void SetAssociate(TWinControl* Value);

    // The control's answer to "what is your position": low 16 bits the position, high bits
    // AnswerErrorFlag when the associated edit's text is not a number in range.
    std::uint32_t ControlAnswer();
    // The control's own position, without asking (what the arrows move).
    int ControlPosition() const { return FControlPosition; }
    int LastKnownPosition() const { return FLastKnownPosition; }
    // The arrow held down (with the pointer over it: pressed look), or -1.
    int PressedButton() const { return FPressed && FPressedLook ? FPressedButton : -1; }

    TUDClickEvent OnClick;
    TUDChangingEvent OnChanging;

    void Paint() override;
    bool Opaque() const override { return true; }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool FocusOnClick() const override { return false; }
    // Bound to an edit, the arrows are part of the edit's spin button.
    bool AccExposed() const override { return FAssociate == nullptr; }
    TAccRole AccRole() const override { return arSpinButton; }

protected:
    void Loaded() override;
    void CancelMode() override;

private:
    friend class TEdit;

    // The arrow under a point, or -1.
    int ButtonAt(int X, int Y) const;
    TRect ButtonRect(TUDBtnType Button) const;
    // From the associated edit: Up or Down while it has the focus. True when used.
    bool ArrowKeyDown(std::uint16_t Key);
    void AssociateDestroyed();
    bool ControlCanExist() const;
    void EnsureControl();
    // The control takes a number the user may have typed into the edit.
    void ReadAssociate();
    void UpdateAssociate();
    void AlignToAssociate();
    void Step(TUDBtnType Button);
    void ReportPosition(int Reported);
    void RepeatTick();
    void StopRepeat();

    int FMin = 0;
    int FMax = 100;
    int FIncrement = 1;
    bool FWrap = false;
    bool FArrowKeys = true;
    bool FThousands = true;
    TUDAlignButton FAlignButton = udRight;
    TUDOrientation FOrientation = udVertical;
    TWinControl* FAssociate = nullptr;
    TEdit* FAssociateEdit = nullptr;

    bool FControlCreated = false;
    int FControlPosition = 0;
    int FLastKnownPosition = 0;

    bool FPressed = false;
    bool FPressedLook = false;
    TUDBtnType FPressedButton = btNext;
    TTimer FRepeatTimer;
};
