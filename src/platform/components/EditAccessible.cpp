// What an edit tells a screen reader: an entry, or a spin button with the value and the two
// actions of the up-down bound to it.
#include "platform/components/Edit.h"

#include "platform/components/UpDown.h"

TAccRole TEdit::AccRole() const
{
    return FUpDown != nullptr ? arSpinButton : arEdit;
}

TAccStates TEdit::AccStates() const
{
    return TCustomControl::AccStates() | asSingleLine | asSelectableText | (FReadOnly ? asReadOnly : asEditable);
}

bool TEdit::AccGetValue(TAccValue& Value) const
{
    if (FUpDown == nullptr)
        return false;
    Value.Minimum = std::min(FUpDown->Min(), FUpDown->Max());
    Value.Maximum = std::max(FUpDown->Min(), FUpDown->Max());
    Value.Step = FUpDown->Increment();
    Value.Current = FUpDown->ControlPosition();
    return true;
}

bool TEdit::AccSetValue(double Value)
{
    if (FUpDown == nullptr || !FUpDown->Enabled() || !(Value == Value))    // NaN is no value
        return false;
    const double Low = std::min(FUpDown->Min(), FUpDown->Max());
    const double High = std::max(FUpDown->Min(), FUpDown->Max());
    const double Clamped = std::clamp(Value, Low, High);
    const int Target = static_cast<int>(Clamped + 0.5 * (Clamped < 0 ? -1 : 1));    // no libm for lround
    const bool Up = Target > FUpDown->ControlPosition();
    // One click per step; at most one per position of the range, and a step that does not
    // move toward the target (refused, wrapped round) ends it.
    for (int Steps = static_cast<int>(High - Low); Steps >= 0 && FUpDown->ControlPosition() != Target; --Steps)
    {
        const int Before = FUpDown->ControlPosition();
        FUpDown->Step(Up ? btNext : btPrev);
        const int After = FUpDown->ControlPosition();
        if (Up ? After <= Before || After > Target : After >= Before || After < Target)
            break;
    }
    return true;
}

int TEdit::AccActionCount() const
{
    return FUpDown != nullptr ? 2 : 0;
}

std::string TEdit::AccActionName(int Index) const
{
    if (FUpDown == nullptr)
        return {};
    switch (Index)
    {
    case 0: return "increment";
    case 1: return "decrement";
    default: return {};
    }
}

bool TEdit::AccDoAction(int Index)
{
    if (FUpDown == nullptr || !FUpDown->Enabled() || Index < 0 || Index > 1)
        return false;
    FUpDown->Step(Index == 0 ? btNext : btPrev);
    return true;
}
