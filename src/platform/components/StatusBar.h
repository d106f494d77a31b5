#pragma once
// A status bar along the bottom of its parent: in simple mode one text across the bar, drawn
// as the classic bar: the face, the text area with a thin sunken edge, the text left with a
// small margin and centred vertically. Assigning the text it already has does nothing.
#include <string>

#include "platform/components/Control.h"

class TStatusBar : public TWinControl
{
public:
    explicit TStatusBar(TComponent* Owner);
    std::string ClassName() const override { return "TStatusBar"; }

    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool Value);
    const std::string& SimpleText() const { return FSimpleText; }
    // Equal text: nothing; another text: stored and the bar repainted.
    void SetSimpleText(const std::string& Value);
    bool SizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool Value);
    // Panels are not supported beyond an empty collection.
    int PanelCount() const { return 0; }

    // The rectangle the text is drawn in (inside the sunken edge), in the bar's coordinates.
    TRect TextRect() const;

    // Accessibility: the text is the bar's name and its text.
    TAccRole AccRole() const override { return arStatusBar; }
    std::string AccName() const override { return FSimpleText; }
    bool AccGetText(std::string& Text) const override
    {
        Text = FSimpleText;
        return true;
    }

protected:
    void Paint() override;
    bool Opaque() const override { return true; }

private:
    bool FSimplePanel = false;
    std::string FSimpleText;
    bool FSizeGrip = true;
};
