/*
 * Paints a panel from the outside inwards and binds its properties to their setters for the class
 * registry. The setters only store a value, limited where needed, and ask for a repaint. Paint
 * works on one rectangle that shrinks after each edge, and the caption gets what is left.
 */
#include "platform/components/Panel.h"

#include "platform/components/ClassRegistry.h"

TPanel::TPanel(TComponent* Owner) : TCustomControl(Owner)
{
    SetColor(clBtnFace);
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetCaption(const std::string& Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    Invalidate();
}

void TPanel::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    Invalidate();
}

void TPanel::SetBevelOuter(TPanelBevel Value)
{
    FBevelOuter = Value;
    Invalidate();
}

void TPanel::SetBevelInner(TPanelBevel Value)
{
    FBevelInner = Value;
    Invalidate();
}

void TPanel::SetBevelWidth(int Value)
{
    FBevelWidth = Value < 1 ? 1 : Value;
    Invalidate();
}

void TPanel::SetBorderWidth(int Value)
{
    FBorderWidth = Value < 0 ? 0 : Value;
    Invalidate();
}

void TPanel::SetBorderStyle(TBorderStyle Value)
{
    FBorderStyle = Value;
    Invalidate();
}

void TPanel::Paint()
{
    TCanvas& C = Canvas();
    TRect R = ClientRect();
    // The face first, then the edges over it: the bevels draw only edges.
    C.Brush().SetColor(Color());
    C.FillRect(R);
    auto Shrink = [&R](int By) { R = {R.Left + By, R.Top + By, R.Right - By, R.Bottom - By}; };
    if (FBorderStyle == bsSingle)
    {
        C.FrameRect(R, clWindowFrame);
        Shrink(1);
    }
    // bvSpace draws nothing but still shrinks the rectangle, while bvNone takes no room at all. A
    // width of 2 gives two nested one-pixel edges, and the loop stops early once the rectangle is
    // used up.
    auto Bevel = [&](TPanelBevel Kind) {
        if (Kind == bvNone)
            return;
        for (int I = 0; I < FBevelWidth && !R.IsEmpty(); ++I)
        {
            if (Kind == bvRaised)
                C.DrawBevel(R, bvkRaisedThin);
            else if (Kind == bvLowered)
                C.DrawBevel(R, bvkSunkenThin);
            Shrink(1);
        }
    };
    Bevel(FBevelOuter);
    Shrink(FBorderWidth);
    Bevel(FBevelInner);
    if (FCaption.empty() || R.IsEmpty())
        return;
    C.Font().Assign(Font());
    C.Brush().SetStyle(bsClear);
    const TTextExtent Extent = C.TextExtent(FCaption);
    int X = R.Left;
    // With the default bevels on 185 by 41, the rectangle is 1, 1, 184, 40. A caption 60 wide and
    // 13 high then starts at X 62 and Y 14.
    if (FAlignment == taCenter)
        X = (R.Left + R.Right - Extent.Width) / 2;
    else if (FAlignment == taRightJustify)
        X = R.Right - Extent.Width;
    const int Y = (R.Top + R.Bottom - Extent.Height) / 2;
    C.TextRect(R, X, Y, FCaption);
}

void RegisterPanelClass(TClassRegistry& Registry)
{
    const std::initializer_list<std::pair<const char*, TPanelBevel>> Bevels{
        {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}};
    auto R = Registry.Register<TPanel>("TPanel", "TCustomControl");
    R.String("Caption", &TPanel::SetCaption);
    R.Enum<TAlignment>("Alignment", AlignmentIdentifiers, &TPanel::SetAlignment);
    R.Enum<TPanelBevel>("BevelOuter", Bevels, &TPanel::SetBevelOuter);
    R.Enum<TPanelBevel>("BevelInner", Bevels, &TPanel::SetBevelInner);
    // The lower limits here match those in the setters; the upper limit of 255 exists only in this
    // registration.
    R.Integer("BevelWidth", &TPanel::SetBevelWidth, 1, 255);
    R.Integer("BorderWidth", &TPanel::SetBorderWidth, 0, 255);
    R.Enum<TBorderStyle>("BorderStyle", {{"bsNone", bsNone}, {"bsSingle", bsSingle}}, &TPanel::SetBorderStyle);
}
