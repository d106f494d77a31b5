/*
 * Declares the panel's appearance settings, which are read through plain getters and changed
 * through setters that request a repaint. Paint turns them into nested edges and a caption.
 */
#pragma once
// A panel: a face in its Color inside bevels, an optional caption centred on it, children
// placed in its client area (its whole rectangle).
#include <string>

#include "platform/components/Control.h"
#include "platform/components/Form.h"

// bvSpace reserves the bevel's width without drawing it, unlike bvNone.
enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TCustomControl
{
public:
    explicit TPanel(TComponent* Owner);
    std::string ClassName() const override { return "TPanel"; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);

protected:
    void Paint() override;
    // Holds because Paint fills the whole client rectangle before anything else.
    bool Opaque() const override { return true; }

private:
    std::string FCaption;
    TAlignment FAlignment = taCenter;
    TPanelBevel FBevelOuter = bvRaised;
    TPanelBevel FBevelInner = bvNone;
    // Shared by both bevels and kept at 1 or more by its setter; a bevel is removed with bvNone,
    // not with a width of 0.
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
};
