#pragma once
// A paint box: no window, no background of its own; OnPaint draws it. Just before OnPaint the
// canvas's font is assigned from the box's Font and its brush becomes solid in the box's Color;
// the pen is left as it is (the canvas default: black, 1 pixel, solid). Drawing is in the box's
// coordinates and clipped to its rectangle.
#include <string>

#include "platform/components/Control.h"

class TPaintBox : public TGraphicControl
{
public:
    explicit TPaintBox(TComponent* Owner);
    std::string ClassName() const override { return "TPaintBox"; }

    TNotifyEvent OnPaint;

    // What the box shows, in words: only its owner's code knows what it paints.
    const std::string& AccessibleName() const { return FAccessibleName; }
    void SetAccessibleName(const std::string& Value);
    const std::string& AccessibleDescription() const { return FAccessibleDescription; }
    void SetAccessibleDescription(const std::string& Value);

    TAccRole AccRole() const override { return arLabel; }
    std::string AccName() const override { return FAccessibleName; }
    std::string AccDescription() const override { return FAccessibleDescription; }

protected:
    void Paint() override;

private:
    std::string FAccessibleName;
    std::string FAccessibleDescription;
};
