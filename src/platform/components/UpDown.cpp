#include "platform/components/UpDown.h"

#include <algorithm>
#include <charconv>

#include "platform/components/ClassRegistry.h"
#include "platform/components/Edit.h"

std::string FormatUpDownPosition(int Value, bool Thousands, std::string_view Separator)
{
    char Digits[16];
    long long Magnitude = Value < 0 ? -static_cast<long long>(Value) : Value;
    char* End = std::to_chars(Digits, Digits + sizeof Digits, Magnitude).ptr;
    std::string_view Plain(Digits, static_cast<std::size_t>(End - Digits));
    std::string Text;
    if (Value < 0)
        Text += '-';
    for (std::size_t I = 0; I < Plain.size(); ++I)
    {
        if (Thousands && I > 0 && (Plain.size() - I) % 3 == 0)
            Text += Separator;
        Text += Plain[I];
    }
    return Text;
}

bool ParseUpDownText(std::string_view Text, std::string_view Separator, int& Value)
{
    std::string Digits;
    for (std::size_t I = 0; I < Text.size();)
    {
        if (!Separator.empty() && Text.substr(I, Separator.size()) == Separator)
        {
            I += Separator.size();
            continue;
        }
        Digits += Text[I++];
    }
    // Blanks around a number are what a user leaves when typing one.
    auto First = Digits.find_first_not_of(' ');
    if (First == std::string::npos)
        return false;
    auto Last = Digits.find_last_not_of(' ');
    std::string_view Number(Digits.data() + First, Last - First + 1);
    int Parsed = 0;
    auto [End, Error] = std::from_chars(Number.data(), Number.data() + Number.size(), Parsed);
    if (Error != std::errc() || End != Number.data() + Number.size() || Parsed < -32768 || Parsed > 32767)
        return false;
    Value = Parsed;
    return true;
}

int StepUpDownPosition(int Position, int Delta, int Min, int Max, bool Wrap)
{
    int Low = std::min(Min, Max);
    int High = std::max(Min, Max);
    long long Next = static_cast<long long>(Position) + Delta;
    if (Next > High)
        return Wrap ? Low : High;
    if (Next < Low)
        return Wrap ? High : Low;
    return static_cast<int>(Next);
}

namespace
{

// The user's separator is looked up only for a text that could hold one: reading the locale
// costs more at start than all the rest the up-down does.
std::string_view SeparatorFor(std::string_view Text)
{
    return Text.find_first_not_of("0123456789- ") == std::string_view::npos ? std::string_view() : SystemThousandSeparator();
}

}    // namespace

TUpDown::TUpDown(TComponent* Owner) : TCustomControl(Owner)
{
    SetTabStop(false);
    SetBounds(0, 0, 17, 25);
}

TUpDown::~TUpDown()
{
    BeginDestroy();
    FRepeatTimer.Stop();
    if (FAssociateEdit)
        FAssociateEdit->FUpDown = nullptr;
}

bool TUpDown::ControlCanExist() const
{
    // As a window would: once the up-down stands on a form and its settings are all read.
    return FControlCreated || (!Loading() && ParentForm() != nullptr);
}

void TUpDown::EnsureControl()
{
    if (FControlCreated)
        return;
    FControlCreated = true;
    // Creating the control passes it the range and the position it was given.
    FControlPosition = std::clamp(FLastKnownPosition, std::min(FMin, FMax), std::max(FMin, FMax));
    UpdateAssociate();
}

void TUpDown::Loaded()
{
    TCustomControl::Loaded();
    AlignToAssociate();
    EnsureControl();
    UpdateAssociate();
}

std::uint32_t TUpDown::ControlAnswer()
{
    EnsureControl();
    std::uint32_t Answer = static_cast<std::uint16_t>(FControlPosition);
    if (FAssociateEdit)
    {
        int Typed = 0;
        if (ParseUpDownText(FAssociateEdit->Text(), FThousands ? SeparatorFor(FAssociateEdit->Text()) : std::string_view(), Typed) &&
            Typed >= std::min(FMin, FMax) && Typed <= std::max(FMin, FMax))
        {
            FControlPosition = Typed;
            Answer = static_cast<std::uint16_t>(Typed);
        }
        else
            Answer |= AnswerErrorFlag;
    }
    return Answer;
}

int TUpDown::Position()
{
    // Before the control exists the component's own record is all there is.
    if (!ControlCanExist())
        return FLastKnownPosition;
    FLastKnownPosition = static_cast<std::int16_t>(ControlAnswer() & 0xFFFF);
    return FLastKnownPosition;
}

void TUpDown::SetPosition(int Value)
{
    if (Value == FLastKnownPosition)
        return;
    FLastKnownPosition = Value;    // recorded first, so the control's own report compares equal
    if (!FControlCreated)
    {
        if (ControlCanExist())
            EnsureControl();    // takes the recorded value, held within the range
        return;
    }
    FControlPosition = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
    UpdateAssociate();
}

void TUpDown::SetMin(int Value)
{
    FMin = Value;
    if (!FControlCreated)
        return;    // the control takes the range when it is created
    FControlPosition = std::clamp(FControlPosition, std::min(FMin, FMax), std::max(FMin, FMax));
    UpdateAssociate();
}

void TUpDown::SetMax(int Value)
{
    FMax = Value;
    if (!FControlCreated)
        return;
    FControlPosition = std::clamp(FControlPosition, std::min(FMin, FMax), std::max(FMin, FMax));
    UpdateAssociate();
}

void TUpDown::SetThousands(bool Value)
{
    if (Value == FThousands)
        return;
    FThousands = Value;
    if (FControlCreated)
        UpdateAssociate();
}

void TUpDown::SetAlignButton(TUDAlignButton Value)
{
    FAlignButton = Value;
    AlignToAssociate();
}

void TUpDown::SetOrientation(TUDOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    Invalidate();
}

void TUpDown::SetAssociate(TWinControl* Value)
{
    if (Value == FAssociate)
        return;
    if (FAssociateEdit)
        FAssociateEdit->FUpDown = nullptr;
    FAssociate = Value;
    FAssociateEdit = dynamic_cast<TEdit*>(Value);
    if (FAssociateEdit)
        FAssociateEdit->FUpDown = this;
    if (Loading())
        return;    // Loaded binds it, once every setting has been read
    AlignToAssociate();
    EnsureControl();
    UpdateAssociate();
}

void TUpDown::AssociateDestroyed()
{
    FAssociate = nullptr;
    FAssociateEdit = nullptr;
}

void TUpDown::AlignToAssociate()
{
    if (!FAssociate || FAssociate->Parent() != Parent() || Loading())
        return;
    // Against the edit's right (or left) edge and as tall as it; the edit keeps its size.
    int X = FAlignButton == udRight ? FAssociate->Left() + FAssociate->Width() : FAssociate->Left() - Width();
    if (X != Left() || FAssociate->Top() != Top() || FAssociate->Height() != Height())
        SetBounds(X, FAssociate->Top(), Width(), FAssociate->Height());
}

void TUpDown::UpdateAssociate()
{
    if (FAssociateEdit && FControlCreated)
    {
        const bool Grouped = FThousands && (FControlPosition >= 1000 || FControlPosition <= -1000);
        FAssociateEdit->SetText(
            FormatUpDownPosition(FControlPosition, Grouped, Grouped ? SystemThousandSeparator() : std::string_view()));
    }
}

void TUpDown::ReadAssociate()
{
    if (FAssociateEdit)
        ControlAnswer();
}

void TUpDown::Step(TUDBtnType Button)
{
    EnsureControl();
    bool Allow = true;
    if (OnChanging)
        OnChanging(this, Allow);
    if (!Allow)
        return;
    ReadAssociate();
    int Delta = Button == btNext ? FIncrement : -FIncrement;
    int Next = StepUpDownPosition(FControlPosition, Delta, FMin, FMax, FWrap);
    if (Next != FControlPosition)
    {
        FControlPosition = Next;
        UpdateAssociate();
    }
    ReportPosition(static_cast<std::int16_t>(static_cast<std::uint16_t>(FControlPosition)));
}

void TUpDown::ReportPosition(int Reported)
{
    // The component compares the report with what it last knew; an equal report (a step at a
    // limit) raises nothing.
    if (Reported > FLastKnownPosition)
    {
        if (OnClick)
            OnClick(this, btNext);
    }
    else if (Reported < FLastKnownPosition)
    {
        if (OnClick)
            OnClick(this, btPrev);
    }
    FLastKnownPosition = Reported;
}

bool TUpDown::ArrowKeyDown(std::uint16_t Key)
{
    if (!FArrowKeys || !Enabled())
        return false;
    // Every key-down steps once, auto-repeated ones included.
    Step(Key == vkUp ? btNext : btPrev);
    return true;
}

TRect TUpDown::ButtonRect(TUDBtnType Button) const
{
    if (FOrientation == udVertical)
    {
        int Half = Height() / 2;
        return Button == btNext ? TRect{0, 0, Width(), Half} : TRect{0, Half, Width(), Height()};
    }
    int Half = Width() / 2;
    return Button == btNext ? TRect{Half, 0, Width(), Height()} : TRect{0, 0, Half, Height()};
}

int TUpDown::ButtonAt(int X, int Y) const
{
    for (TUDBtnType B : {btNext, btPrev})
        if (ButtonRect(B).Contains({X, Y}))
            return B;
    return -1;
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || FPressed)
        return;
    int Hit = ButtonAt(X, Y);
    if (Hit < 0)
        return;
    FPressed = true;
    FPressedLook = true;
    FPressedButton = static_cast<TUDBtnType>(Hit);
    Invalidate();
    // The first step on the press, then repetitions after a delay at a steady rate.
    FRepeatTimer.Start(RepeatDelayMs, [this] {
        FRepeatTimer.Start(RepeatIntervalMs, [this] { RepeatTick(); });
        RepeatTick();
    });
    Step(FPressedButton);
}

void TUpDown::RepeatTick()
{
    // Only while the pointer is over the pressed arrow.
    if (FPressed && FPressedLook)
        Step(FPressedButton);
}

void TUpDown::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FPressed)
        return;
    bool Over = ButtonAt(X, Y) == FPressedButton;
    if (Over != FPressedLook)
    {
        FPressedLook = Over;
        Invalidate();
    }
}

void TUpDown::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !FPressed)
        return;
    // The end-of-scroll report that follows raises nothing.
    StopRepeat();
}

void TUpDown::CancelMode()
{
    // The release will not come: the repetition must not go on stepping without it.
    if (FPressed)
        StopRepeat();
    TCustomControl::CancelMode();
}

void TUpDown::StopRepeat()
{
    FRepeatTimer.Stop();
    FPressed = false;
    FPressedLook = false;
    Invalidate();
}

void TUpDown::Paint()
{
    TCanvas& C = Canvas();
    for (TUDBtnType B : {btNext, btPrev})
    {
        TRect R = ButtonRect(B);
        bool Down = FPressed && FPressedLook && FPressedButton == B;
        C.Brush().SetColor(clBtnFace);
        C.FillRect(R);
        C.DrawBevel(R, Down ? bvkPressedButton : bvkRaisedButton);

        // A small solid triangle in the middle, one pixel down and right while pressed.
        TColor Ink = Enabled() ? clBtnText : clGrayText;
        int Shift = Down ? 1 : 0;
        int CX = (R.Left + R.Right - 1) / 2 + Shift;
        int CY = (R.Top + R.Bottom - 1) / 2 + Shift;
        int Size = std::max(2, std::min(R.Width(), R.Height()) / 3);    // rows: 1, 3, 5... pixels wide
        C.Brush().SetColor(Ink);
        for (int Row = 0; Row < Size; ++Row)
        {
            int Half = Row;
            if (FOrientation == udVertical)
            {
                int Y = B == btNext ? CY - Size / 2 + Row : CY + Size / 2 - Row;
                C.FillRect({CX - Half, Y, CX + Half + 1, Y + 1});
            }
            else
            {
                int X = B == btNext ? CX + Size / 2 - Row : CX - Size / 2 + Row;
                C.FillRect({X, CY - Half, X + 1, CY + Half + 1});
            }
        }
    }
}

void RegisterUpDownClass(TClassRegistry& Registry)
{
    Registry.Register<TUpDown>("TUpDown", "TWinControl")
        .Component<TWinControl>("Associate", "TWinControl", &TUpDown::SetAssociate)
        .Integer("Min", &TUpDown::SetMin, -32768, 32767)
        .Integer("Max", &TUpDown::SetMax, -32768, 32767)
        .Integer("Position", &TUpDown::SetPosition, -32768, 32767)
        .Integer("Increment", &TUpDown::SetIncrement)
        .Boolean("Wrap", &TUpDown::SetWrap)
        .Boolean("ArrowKeys", &TUpDown::SetArrowKeys)
        .Boolean("Thousands", &TUpDown::SetThousands)
        .Enum<TUDAlignButton>("AlignButton", {{"udLeft", udLeft}, {"udRight", udRight}}, &TUpDown::SetAlignButton)
        .Enum<TUDOrientation>("Orientation", {{"udHorizontal", udHorizontal}, {"udVertical", udVertical}}, &TUpDown::SetOrientation)
        .Event("OnClick", &TUpDown::OnClick)
        .Event("OnChanging", &TUpDown::OnChanging);
}
