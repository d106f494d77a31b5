/*
 * Prepares the canvas and hands the drawing to OnPaint, and keeps a name and description for
 * accessibility.
 */
#include "platform/components/PaintBox.h"

#include "platform/components/ClassRegistry.h"

TPaintBox::TPaintBox(TComponent* Owner) : TGraphicControl(Owner)
{
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint()
{
    // The canvas is reset to the box's font and colour before every OnPaint; the pen is not.
    Canvas().Font().Assign(Font());
    Canvas().Brush().SetColor(Color());
    Canvas().Brush().SetStyle(bsSolid);
    // Without a handler nothing is drawn, not even a background.
    if (OnPaint)
        OnPaint(this);
}

void TPaintBox::SetAccessibleName(const std::string& Value)
{
    if (Value == FAccessibleName)
        return;
    // Stored before the notification, so a listener that asks for AccName gets the new text.
    FAccessibleName = Value;
    AccNotify(*this, aeNameChanged);
}

void TPaintBox::SetAccessibleDescription(const std::string& Value)
{
    if (Value == FAccessibleDescription)
        return;
    FAccessibleDescription = Value;
    AccNotify(*this, aeDescriptionChanged);
}

void RegisterPaintBoxClass(TClassRegistry& Registry)
{
    Registry.Register<TPaintBox>("TPaintBox", "TGraphicControl").Event("OnPaint", &TPaintBox::OnPaint);
}
