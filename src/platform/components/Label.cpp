/*
 * Sizes and draws a one-line label and binds its properties to their setters for the class
 * registry. The setters store a value and then remeasure, repaint or both, as the property
 * requires. DisplayText turns the caption into the visible text, and both AdjustSize and Paint use
 * it, so the measured size matches what is drawn.
 */
#include "platform/components/Label.h"

#include "platform/components/ClassRegistry.h"

TLabel::TLabel(TComponent* Owner) : TGraphicControl(Owner)
{
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetCaption(const std::string& Value)
{
    if (Value == FCaption)
        return;
    // Stored first, because AdjustSize measures the caption and AccName builds the announced name
    // from it.
    FCaption = Value;
    AdjustSize();
    Invalidate();
    AccNotify(*this, aeNameChanged);
}

TAccessible* TLabel::AccRelation(TAccRelation Relation) const
{
    if (Relation == arLabelFor)
        return FFocusControl;
    return TGraphicControl::AccRelation(Relation);
}

void TLabel::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    // Switching it off keeps the current size, as AdjustSize then returns at once.
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    Invalidate();
}

void TLabel::SetTransparent(bool Value)
{
    FTransparent = Value;
    Invalidate();
}

void TLabel::SetShowAccelChar(bool Value)
{
    FShowAccelChar = Value;
    AdjustSize();
    Invalidate();
}

// "&Save && E&xit" becomes "Save & Exit" with index 0: the first marked letter wins, and "&&"
// marks none. The index counts in the resolved text, not in the caption. An ampersand at the very
// end has no letter to mark and stays.
std::string TLabel::DisplayText(int* AccelIndex) const
{
    if (AccelIndex)
        *AccelIndex = -1;
    if (!FShowAccelChar)
        return FCaption;
    std::string Text;
    for (std::size_t I = 0; I < FCaption.size(); ++I)
    {
        if (FCaption[I] == '&' && I + 1 < FCaption.size())
        {
            ++I;
            if (FCaption[I] != '&' && AccelIndex && *AccelIndex < 0)
                *AccelIndex = static_cast<int>(Text.size());
        }
        Text += FCaption[I];
    }
    return Text;
}

void TLabel::AdjustSize()
{
    if (!FAutoSize || Loading())
        return;
    std::string Text = DisplayText();
    if (Text.empty())
        Text.push_back(' ');    // an empty label keeps the height of a line
    Canvas().Font().Assign(Font());
    const TTextExtent Extent = Canvas().TextExtent(Text);
    int NewLeft = Left();
    // With Left 10, Width 65 and a text 40 wide, the new left is 35 and the right edge stays at
    // 75.
    if (FAlignment == taRightJustify)
        NewLeft = Left() + Width() - Extent.Width;
    SetBounds(NewLeft, Top(), Extent.Width, Extent.Height);
}

void TLabel::Paint()
{
    TCanvas& C = Canvas();
    if (!FTransparent)
    {
        C.Brush().SetColor(Color());
        C.FillRect(ClientRect());
    }
    int Accel = -1;
    const std::string Text = DisplayText(&Accel);
    C.Font().Assign(Font());
    // Text is drawn without a background, so the second pass of disabled text does not erase the
    // first.
    C.Brush().SetStyle(bsClear);
    const TTextExtent Extent = C.TextExtent(Text);
    int X = 0;
    if (FAlignment == taCenter)
        X = (Width() - Extent.Width) / 2;
    else if (FAlignment == taRightJustify)
        X = Width() - Extent.Width;
    auto Draw = [&](int DX, int DY, TColor Ink) {
        C.Font().SetColor(Ink);
        C.TextOut(X + DX, DY, Text);
        if (Accel >= 0)
        {
            const auto& Face = C.Font().Face();
            const int Baseline = Face ? Face->Metrics().Ascent : Extent.Height;
            // The underline starts after the width of the text before the letter and is as wide as
            // the letter itself.
            const int From = X + DX + C.TextWidth(Text.substr(0, static_cast<std::size_t>(Accel)));
            const int To = From + C.TextWidth(Text.substr(static_cast<std::size_t>(Accel), 1));
            C.Pen().SetColor(Ink);
            C.MoveTo(From, DY + Baseline + 1);
            C.LineTo(To, DY + Baseline + 1);
        }
    };
    if (Enabled())
        Draw(0, 0, Font().Color());
    else
    {
        // The classic engraved look of disabled text.
        Draw(1, 1, clBtnHighlight);
        Draw(0, 0, clBtnShadow);
    }
}

void RegisterLabelClass(TClassRegistry& Registry)
{
    auto R = Registry.Register<TLabel>("TLabel", "TGraphicControl");
    R.String("Caption", &TLabel::SetCaption);
    R.Boolean("AutoSize", &TLabel::SetAutoSize);
    R.Enum<TAlignment>("Alignment", AlignmentIdentifiers, &TLabel::SetAlignment);
    R.Boolean("Transparent", &TLabel::SetTransparent);
    R.Boolean("ShowAccelChar", &TLabel::SetShowAccelChar);
    R.Boolean("WordWrap", &TLabel::SetWordWrap);
    R.Component<TWinControl>("FocusControl", "TWinControl", &TLabel::SetFocusControl);
}
