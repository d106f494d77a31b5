#pragma once
// The canvas a control draws on, with its font, brush and pen. A control's canvas is bound to
// the window's device context only while the control paints; outside a paint it can still
// measure text (the font alone decides), but any drawing throws std::logic_error.
//
// Before every operation the canvas hands its current font, brush and pen to the device
// context. A solid brush also sets the background colour to the brush colour and the mode to
// opaque, so text drawn on a solid brush gets its cell filled; a clear brush leaves it
// transparent.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/DeviceContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/TextEncoding.h"

enum TFontPitch { fpDefault, fpVariable, fpFixed };

class TFont
{
public:
    TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    // Copies name, height, colour, style and pitch; raises OnChange once if anything differed.
    void Assign(const TFont& Source);

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    // Negative: character height in pixels (internal leading excluded); positive: cell height.
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    // Points at the screen's pixels per inch: setting it sets Height = -MulDiv(Size, ppi, 72).
    int Size() const;
    void SetSize(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);

    TFontRequest Request() const { return {FName, FHeight, FStyle}; }
    // The face for the current request (cached until the request changes, or the font
    // layer's answers do).
    const std::shared_ptr<const TFontFace>& Face() const;

    // Raised after any change, from code too: a control's font tells its control this way.
    std::function<void()> OnChange;

private:
    void Changed();

    std::string FName = "MS Sans Serif";
    int FHeight = -11;
    TColor FColor = clWindowText;
    TFontStyles FStyle = 0;
    TFontPitch FPitch = fpDefault;
    mutable std::shared_ptr<const TFontFace> FFace;
};

class TBrush
{
public:
    TColor Color() const { return FColor; }
    // A clear brush becomes solid when given a colour, as the classic canvas does.
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value) { FStyle = Value; }
    void Assign(const TBrush& Source) { FColor = Source.FColor; FStyle = Source.FStyle; }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

// Only pmCopy draws as such; the others are stored.
enum TPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmXor };

class TPen
{
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value < 1 ? 1 : Value; }
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value) { FStyle = Value; }
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode Value) { FMode = Value; }

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
};

class TCanvas
{
public:
    TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    TBrush& Brush() { return FBrush; }
    TPen& Pen() { return FPen; }

    // True while a paint has the canvas bound to the window.
    bool Bound() const { return FContext != nullptr; }
    // The bound device context (origin and clip set for the control), for drawing the canvas
    // does not offer, such as bevels; throws when not bound.
    TDeviceContext& DeviceContext();

    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    TPoint PenPos() const { return FPenPos; }
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void Ellipse(const TRect& Rect) { Ellipse(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    // Outline by the pen, inside by the brush.
    void Rectangle(int X1, int Y1, int X2, int Y2);
    // Fills with the brush (nothing for a clear brush).
    void FillRect(const TRect& Rect);
    void FrameRect(const TRect& Rect, TColor Color);
    void DrawBevel(const TRect& Rect, TBevelKind Kind);
    void TextOut(int X, int Y, std::string_view Text);
    // TextOut clipped to Rect as well (the clip narrows for this call only).
    void TextRect(const TRect& Rect, int X, int Y, std::string_view Text);
    TTextExtent TextExtent(std::string_view Text) const;
    int TextWidth(std::string_view Text) const { return TextExtent(Text).Width; }
    int TextHeight(std::string_view Text) const { return TextExtent(Text).Height; }
    TColor Pixel(int X, int Y) const;

    // Used by the paint cycle: binds the canvas for one control's paint, then lets it go.
    void Bind(TDeviceContext& Context)
    {
        FContext = &Context;
        Selected();
    }
    void Unbind() { FContext = nullptr; }

private:
    TDeviceContext& Selected();    // pushes font, pen and brush into the context

    TFont FFont;
    TBrush FBrush;
    TPen FPen;
    TPoint FPenPos;
    TDeviceContext* FContext = nullptr;
};
