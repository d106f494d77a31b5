#pragma once
// Drawing on a surface with the classic device-context rules: logical coordinates offset by an
// origin, everything clipped to a clip rectangle in device coordinates, a pen for outlines, a
// brush for insides, a font, a text colour and a background mode. Rectangles are right- and
// bottom-exclusive. The bevels every classic control is drawn with live here, in one place.
#include <memory>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Surface.h"

enum TPenStyle { psSolid, psDash, psDot, psClear };
enum TBrushStyle { bsSolid, bsClear };
enum TBackgroundMode { bmTransparent, bmOpaque };

// What GetPixel answers for a point outside the clip, as the classic system's CLR_INVALID.
inline constexpr TColor clInvalidPixel = 0xFFFFFFFF;

struct TPenAttributes
{
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
};

struct TBrushAttributes
{
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// The edges the classic three-dimensional look is made of.
enum TBevelKind
{
    bvkRaisedThin,      // panel, status bar: highlight top-left, shadow bottom-right, 1 px
    bvkSunkenThin,      // the same reversed
    bvkRaisedButton,    // up-down arrows, track-bar thumb: 2 px, light/highlight then shadow/dark shadow
    bvkPressedButton,   // a held arrow: 1 px shadow frame
    bvkSunkenField,     // edit border: 2 px, shadow/dark shadow top-left, highlight/light bottom-right
    bvkSunkenChannel,   // track-bar channel: 2 px like the field
};

class TDeviceContext
{
public:
    explicit TDeviceContext(TSurface& Surface);

    TSurface& Surface() { return FSurface; }

    // Device position of logical (0, 0).
    void SetOrigin(TPoint Origin) { FOrigin = Origin; }
    TPoint Origin() const { return FOrigin; }
    // Clip in device coordinates; always kept inside the surface.
    void SetClip(const TRect& DeviceRect);
    // Narrows the clip by a rectangle in logical coordinates.
    void IntersectClip(const TRect& LogicalRect);
    const TRect& Clip() const { return FClip; }

    void SetPen(const TPenAttributes& Pen) { FPen = Pen; }
    const TPenAttributes& Pen() const { return FPen; }
    void SetBrush(const TBrushAttributes& Brush) { FBrush = Brush; }
    const TBrushAttributes& Brush() const { return FBrush; }
    // Every canvas operation selects its font again; the same face costs no reference count.
    void SetFont(const std::shared_ptr<const TFontFace>& Font)
    {
        if (FFont != Font)
            FFont = Font;
    }
    const std::shared_ptr<const TFontFace>& Font() const { return FFont; }
    void SetTextColor(TColor Color) { FTextColor = Color; }
    TColor TextColor() const { return FTextColor; }
    void SetBackgroundColor(TColor Color) { FBackgroundColor = Color; }
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundMode(TBackgroundMode Mode) { FBackgroundMode = Mode; }
    TBackgroundMode BackgroundMode() const { return FBackgroundMode; }

    // Fills with a colour, ignoring the brush.
    void FillRect(const TRect& Rect, TColor Color);
    // Fills with the current brush (nothing for a clear brush).
    void FillRect(const TRect& Rect);
    // One-pixel frame inside the rectangle.
    void FrameRect(const TRect& Rect, TColor Color);
    // The ellipse inscribed in (Left, Top, Right, Bottom): outline by the pen, inside by the
    // brush, right and bottom exclusive. It covers the pixels whose centres lie inside the
    // ellipse through the box's outer edges, and always its middle row(s) and column(s), so it
    // touches all four sides of the box and stays inside it. The outline is the pixels next to
    // the outside; a wider pen grows it inwards; a clear pen leaves those pixels as they were.
    // No antialiasing.
    void Ellipse(int Left, int Top, int Right, int Bottom);
    void MoveTo(int X, int Y);
    // A line with the pen from the current position, the end point itself not drawn. Dashes are
    // 18 on, 6 off; dots 3 on, 3 off; a wide pen is a square nib.
    void LineTo(int X, int Y);
    void SetPixel(int X, int Y, TColor Color);
    // The plain colour at a logical point, or clInvalidPixel outside the clip.
    TColor GetPixel(int X, int Y) const;
    void DrawBevel(const TRect& Rect, TBevelKind Kind);

    // Width and cell height of the text in the current font; 0, 0 without a font.
    TTextExtent TextExtent(std::string_view Text) const;
    // Draws Windows-1252 text with the top-left corner of its cell at (X, Y). In opaque mode the
    // whole cell is first filled with the background colour; the glyphs are blended in the text
    // colour over what is there.
    void TextOut(int X, int Y, std::string_view Text);

private:
    // Helpers in device coordinates, all clipped.
    void FillDevice(const TRect& DeviceRect, TPixel Pixel);
    void PlotDevice(int X, int Y, TPixel Pixel);
    void DrawEdge(const TRect& DeviceRect, TColor TopLeft, TColor BottomRight);
    void DrawTextDecorations(int DeviceX, int DeviceY, int Width, TPixel Ink);

    TSurface& FSurface;
    TPoint FOrigin;
    TRect FClip;
    TPoint FPenPosition;
    TPenAttributes FPen;
    TBrushAttributes FBrush;
    std::shared_ptr<const TFontFace> FFont;
    TColor FTextColor = clBlack;
    TColor FBackgroundColor = clWhite;
    TBackgroundMode FBackgroundMode = bmOpaque;
};
