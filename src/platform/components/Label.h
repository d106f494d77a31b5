#pragma once
// A label: one line of static text in its font. With AutoSize it is as large as its text
// (its left edge stays; a right-justified label keeps its right edge); the background is its
// Color, the parent's while ParentColor holds, unless Transparent. An ampersand marks the
// accelerator letter while ShowAccelChar holds ("&&" is a plain ampersand).
#include <string>

#include "platform/components/Control.h"

class TLabel : public TGraphicControl
{
public:
    explicit TLabel(TComponent* Owner);
    std::string ClassName() const override { return "TLabel"; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    // Stored; a label draws one line.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }

    // The caption as drawn: ampersands resolved; AccelIndex gets the underlined letter's
    // index in it, or -1.
    std::string DisplayText(int* AccelIndex = nullptr) const;
    // The control the label names: a screen reader reads the caption as that control's name.
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value) { FFocusControl = Value; }

    TAccRole AccRole() const override { return arLabel; }
    std::string AccName() const override { return DisplayText(); }
    TAccessible* AccRelation(TAccRelation Relation) const override;

protected:
    void Paint() override;
    void AdjustSize() override;

private:
    std::string FCaption;
    bool FAutoSize = true;
    TAlignment FAlignment = taLeftJustify;
    bool FTransparent = false;
    bool FShowAccelChar = true;
    bool FWordWrap = false;
    TWinControl* FFocusControl = nullptr;
};
