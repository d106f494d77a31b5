/*
 * Keeps a control's drawing tools and turns canvas calls into device context calls. Font setters
 * drop the cached face where the request depends on the field, then notify through OnChange; pen
 * and brush changes are silent. Drawing methods go through Selected, which pushes the current
 * tools into the bound context, so a tool changed between two calls takes effect on the next one.
 * The canvas keeps its own pen position, and measuring text needs only the font.
 */
#include "platform/components/Canvas.h"

#include <stdexcept>

#include "platform/components/Screen.h"

// Eight points at 96 pixels per inch is 8 * 96 / 72 = 10.67, rounded and negated to a height of
// -11.
TFont::TFont() : FHeight(FontHeightFromPoints(8, ScreenPixelsPerInch())) {}

void TFont::Assign(const TFont& Source)
{
    // Equal fonts return early, which also covers assigning a font to itself. OnChange is not
    // copied: the listener belongs to this font.
    if (FName == Source.FName && FHeight == Source.FHeight && FColor == Source.FColor && FStyle == Source.FStyle &&
        FPitch == Source.FPitch)
        return;
    FName = Source.FName;
    FHeight = Source.FHeight;
    FColor = Source.FColor;
    FStyle = Source.FStyle;
    FPitch = Source.FPitch;
    FFace.reset();
    // Raised last, so the listener sees all the fields already replaced.
    Changed();
}

void TFont::SetName(const std::string& Value)
{
    if (Value == FName)
        return;
    FName = Value;
    FFace.reset();
    Changed();
}

void TFont::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    FFace.reset();
    Changed();
}

int TFont::Size() const
{
    // The inverse of SetSize, with rounding: -11 at 96 pixels per inch gives 8.25, so 8. A
    // positive (cell) height comes out as a negative size.
    return -MulDiv(FHeight, 72, ScreenPixelsPerInch());
}

void TFont::SetSize(int Value)
{
    SetHeight(FontHeightFromPoints(Value, ScreenPixelsPerInch()));
}

// The face is kept, since a font request carries no colour; SetPitch keeps it for the same reason.
void TFont::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    FFace.reset();
    Changed();
}

void TFont::SetPitch(TFontPitch Value)
{
    if (Value == FPitch)
        return;
    FPitch = Value;
    Changed();
}

const std::shared_ptr<const TFontFace>& TFont::Face() const
{
    // A null answer is not remembered as a result, so the next call asks again.
    if (!FFace)
        FFace = GetFont(Request());
    return FFace;
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}

void TBrush::SetColor(TColor Value)
{
    FColor = Value;
    if (FStyle == bsClear)
        FStyle = bsSolid;
}

TDeviceContext& TCanvas::DeviceContext()
{
    if (!FContext)
        throw std::logic_error("Canvas does not allow drawing");
    return *FContext;
}

TDeviceContext& TCanvas::Selected()
{
    TDeviceContext& Context = DeviceContext();
    Context.SetFont(FFont.Face());
    Context.SetTextColor(FFont.Color());
    // A pmNop pen is handed over as a clear one, because the context is given no pen mode.
    Context.SetPen({FPen.Color(), FPen.Width(), FPen.Mode() == pmNop ? psClear : FPen.Style()});
    Context.SetBrush({FBrush.Color(), FBrush.Style()});
    if (FBrush.Style() == bsSolid)
    {
        Context.SetBackgroundColor(FBrush.Color());
        Context.SetBackgroundMode(bmOpaque);
    }
    else
        Context.SetBackgroundMode(bmTransparent);
    return Context;
}

void TCanvas::MoveTo(int X, int Y)
{
    // Selected throws when the canvas is unbound, so FPenPos then keeps its old value.
    Selected().MoveTo(X, Y);
    FPenPos = {X, Y};
}

void TCanvas::LineTo(int X, int Y)
{
    TDeviceContext& Context = Selected();
    // The context's position can differ from the canvas's: TextOut moves FPenPos without a MoveTo
    // on the context.
    Context.MoveTo(FPenPos.X, FPenPos.Y);
    Context.LineTo(X, Y);
    FPenPos = {X, Y};
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2)
{
    Selected().Ellipse(X1, Y1, X2, Y2);
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    TDeviceContext& Context = Selected();
    TRect R{X1, Y1, X2, Y2};
    if (R.IsEmpty())
        return;
    // The fill covers the border area too, so it has to come before the outline.
    Context.FillRect(R);
    if (FPen.Style() == psClear || FPen.Mode() == pmNop)
        return;
    // A wide pen grows inwards, one frame per pixel: width 3 on 0,0,10,10 frames that, then
    // 1,1,9,9 and 2,2,8,8. A pen too wide for the rectangle stops once nothing is left.
    for (int I = 0; I < FPen.Width() && !R.IsEmpty(); ++I)
    {
        Context.FrameRect(R, FPen.Color());
        R = {R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
    }
}

void TCanvas::FillRect(const TRect& Rect)
{
    Selected().FillRect(Rect);
}

void TCanvas::FrameRect(const TRect& Rect, TColor Color)
{
    Selected().FrameRect(Rect, Color);
}

void TCanvas::DrawBevel(const TRect& Rect, TBevelKind Kind)
{
    Selected().DrawBevel(Rect, Kind);
}

void TCanvas::TextOut(int X, int Y, std::string_view Text)
{
    Selected().TextOut(X, Y, Text);
    FPenPos = {X + TextWidth(Text), Y};
}

void TCanvas::TextRect(const TRect& Rect, int X, int Y, std::string_view Text)
{
    TDeviceContext& Context = Selected();
    // The clip is put back afterwards, or later drawing would stay confined to Rect. Unlike
    // TextOut, this leaves FPenPos alone.
    const TRect Saved = Context.Clip();
    Context.IntersectClip(Rect);
    Context.TextOut(X, Y, Text);
    Context.SetClip(Saved);
}

TTextExtent TCanvas::TextExtent(std::string_view Text) const
{
    const auto& Face = FFont.Face();
    if (!Face)
        return {};
    return MeasureText(*Face, Text);
}

TColor TCanvas::Pixel(int X, int Y) const
{
    if (!FContext)
        throw std::logic_error("Canvas does not allow drawing");
    return FContext->GetPixel(X, Y);
}
