/*
 * Stores the bar's text and flags and paints the bar from them. TextRect is the one source of its
 * layout: Paint draws the edge and text from it, and SetSimpleText invalidates just that
 * rectangle. Setters return early on an equal value, so repeated assignments cause no repaint.
 */
#include "platform/components/StatusBar.h"

#include "platform/components/ClassRegistry.h"

TStatusBar::TStatusBar(TComponent* Owner) : TWinControl(Owner)
{
    SetColor(clBtnFace);
    // Only the height of 19 is given; the width is left to the alignment along the parent's
    // bottom.
    SetBounds(0, 0, 0, 19);
    SetAlign(alBottom);
}

void TStatusBar::SetSimplePanel(bool Value)
{
    if (Value == FSimplePanel)
        return;
    FSimplePanel = Value;
    Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& Value)
{
    if (Value == FSimpleText)
        return;
    FSimpleText = Value;
    // Just the text area needs painting, as the edge and the grip do not depend on the text.
    InvalidateRect(TextRect());
    // Sent after the text is stored, so a listener that asks back gets the new one. Two events,
    // because AccName and AccGetText both return this text.
    AccNotify(*this, aeNameChanged);
    AccNotify(*this, aeTextChanged);
}

void TStatusBar::SetSizeGrip(bool Value)
{
    if (Value == FSizeGrip)
        return;
    FSizeGrip = Value;
    // The whole bar, because the grip also changes how far the panel reaches.
    Invalidate();
}

TRect TStatusBar::TextRect() const
{
    // Two pixels of face above the panel, its sunken edge one pixel wide.
    TRect Panel{0, 2, Width(), Height()};
    // The grip takes a square as wide as the bar is high. A bar of 200 by 19 gives a text area of
    // 1, 3, 180, 18 with the grip and 1, 3, 199, 18 without.
    if (FSizeGrip)
        Panel.Right -= Height();
    return {Panel.Left + 1, Panel.Top + 1, Panel.Right - 1, Panel.Bottom - 1};
}

void TStatusBar::Paint()
{
    TCanvas& C = Canvas();
    C.Brush().SetColor(Color());
    C.FillRect(ClientRect());
    const TRect Inner = TextRect();
    // Undoes TextRect's one-pixel inset to get the edge back.
    const TRect Panel{Inner.Left - 1, Inner.Top - 1, Inner.Right + 1, Inner.Bottom + 1};
    if (!Panel.IsEmpty())
        C.DrawBevel(Panel, bvkSunkenThin);
    if (FSizeGrip)
    {
        // Three pairs of diagonal strokes in the bottom-right corner.
        const int Right = Width() - 1;
        const int Bottom = Height() - 1;
        for (int Stroke = 0; Stroke < 3; ++Stroke)
        {
            // Offsets 3, 7 and 11 from the corner: each group is one highlight stroke with two
            // shadow strokes beside it.
            const int Offset = 3 + Stroke * 4;
            C.Pen().SetColor(clBtnHighlight);
            C.MoveTo(Right - Offset, Bottom);
            C.LineTo(Right + 1, Bottom - Offset - 1);
            C.Pen().SetColor(clBtnShadow);
            C.MoveTo(Right - Offset + 1, Bottom);
            C.LineTo(Right + 1, Bottom - Offset);
            C.MoveTo(Right - Offset + 2, Bottom);
            C.LineTo(Right + 1, Bottom - Offset + 1);
        }
        C.Pen().SetColor(clBlack);
    }
    // Outside simple mode the text is kept and still reported to accessibility, but not drawn.
    if (!FSimplePanel || FSimpleText.empty() || Inner.IsEmpty())
        return;
    C.Font().Assign(Font());
    C.Brush().SetStyle(bsClear);
    const int TextHeight = C.TextHeight(FSimpleText);
    // In a 15-pixel-high area, text 13 high starts one pixel down.
    const int Y = Inner.Top + (Inner.Height() - TextHeight) / 2;
    C.TextRect(Inner, Inner.Left + 2, Y, FSimpleText);
}

void RegisterStatusBarClass(TClassRegistry& Registry)
{
    auto R = Registry.Register<TStatusBar>("TStatusBar", "TWinControl");
    R.Boolean("SimplePanel", &TStatusBar::SetSimplePanel);
    R.String("SimpleText", &TStatusBar::SetSimpleText);
    R.Boolean("SizeGrip", &TStatusBar::SetSizeGrip);
    R.Collection("Panels", 0, [](TStatusBar&, int) {});
}
