#include "platform/graphics/DeviceContext.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

namespace
{

// A horizontal run of pixels, both ends included; empty when Right < Left.
struct TSpan
{
    int Left = 0;
    int Right = -1;
    bool IsEmpty() const { return Right < Left; }
};

__extension__ using TWide = __int128;    // W²·H² of a large ellipse does not fit 64 bits

// The filled ellipse inscribed in a box of Width × Height pixels whose top-left pixel is (0, 0):
// a pixel belongs to it when its centre lies inside or on the ellipse through the box's outer
// edges. Its two axes, the middle row(s) across the whole width and the middle column(s) down
// the whole height, always belong too: a very flat or very thin box has no pixel centre inside
// near its ends, and the figure must still touch all four sides of its box. Worked in doubled
// coordinates so that everything is an exact integer and the shape is symmetric left-right and
// top-bottom by construction.
class TEllipseShape
{
public:
    TEllipseShape(int Width, int Height) : FWidth(Width), FHeight(Height) {}

    // The spans of rows First .. Last (0-based inside the box; rows outside it are empty).
    std::vector<TSpan> Rows(int First, int Last) const
    {
        std::vector<TSpan> Result(static_cast<std::size_t>(std::max(0, Last - First + 1)));
        // 64 bits hold W²·H² for any box a window can have; the wide type is for the rest.
        const bool Narrow = static_cast<long long>(FWidth) * FHeight <= 3'000'000'000LL;
        for (int Y = std::max(First, 0); Y <= std::min(Last, FHeight - 1); ++Y)
            Result[static_cast<std::size_t>(Y - First)] = Narrow ? Row<long long>(Y) : Row<TWide>(Y);
        return Result;
    }

    // From the spans of rows Y - 1, Y and Y + 1: the part of row Y whose pixels have all four
    // neighbours inside the shape, what is left of it after a one-pixel outline is taken away.
    static TSpan Interior(const TSpan& Above, const TSpan& Here, const TSpan& Below)
    {
        if (Here.IsEmpty() || Above.IsEmpty() || Below.IsEmpty())
            return {};
        return {std::max({Here.Left + 1, Above.Left, Below.Left}), std::min({Here.Right - 1, Above.Right, Below.Right})};
    }

private:
    template <typename TInt>
    TSpan Row(int Y) const
    {
        if (FWidth <= 0 || Y < 0 || Y >= FHeight)
            return {};
        if (Y == (FHeight - 1) / 2 || Y == FHeight / 2)
            return {0, FWidth - 1};
        const int AxisLeft = (FWidth - 1) / 2;    // the left of the middle column(s)
        const TInt DY = 2 * static_cast<TInt>(Y) + 1 - FHeight;
        const TInt W2 = static_cast<TInt>(FWidth) * FWidth;
        const TInt H2 = static_cast<TInt>(FHeight) * FHeight;
        const TInt Limit = W2 * H2 - DY * DY * W2;    // DX² · H² must not exceed this
        const auto Inside = [&](int X) {
            const TInt DX = 2 * static_cast<TInt>(X) + 1 - FWidth;
            return DX * DX * H2 <= Limit;
        };
        // A first guess from floating point, then made exact with the integer test.
        const double Reach = std::sqrt(static_cast<double>(std::max<TInt>(Limit, 0))) / FHeight;    // |DX| allowed
        int Left = static_cast<int>(std::floor((FWidth - 1 - Reach) / 2.0));
        Left = std::clamp(Left, 0, AxisLeft);
        while (Left > 0 && Inside(Left - 1))
            --Left;
        while (Left < AxisLeft && !Inside(Left))
            ++Left;
        return {Left, FWidth - 1 - Left};
    }

    int FWidth;
    int FHeight;
};

// The spans of rows First .. Last of the Width × Height shape. A repaint draws the same figure
// again and again (the gauge, at every step), so the last shape is kept. A wide pen's figure
// needs two at once, the inner one in slot 0 and the outer one in slot 1, so that asking for
// one never replaces the other.
std::span<const TSpan> ShapeRows(std::size_t Slot, int Width, int Height, int First, int Last)
{
    struct TEntry
    {
        int Width = 0;
        int Height = 0;
        int First = 0;
        int Last = -1;
        std::vector<TSpan> Rows;
    };
    thread_local std::array<TEntry, 2> Entries;
    TEntry& E = Entries[Slot];
    if (E.Width == Width && E.Height == Height && E.First == First && E.Last == Last)
        return E.Rows;
    E.Rows = TEllipseShape(Width, Height).Rows(First, Last);
    E.Width = Width;
    E.Height = Height;
    E.First = First;
    E.Last = Last;
    return E.Rows;
}

// The classic cosmetic pen patterns, in pixels on, pixels off.
bool PatternAllows(TPenStyle Style, long long Step)
{
    switch (Style)
    {
        case psDash:
            return Step % 24 < 18;
        case psDot:
            return Step % 6 < 3;
        case psSolid:
        case psClear:
            break;
    }
    return true;
}

std::uint32_t BlendChannel(std::uint32_t Under, std::uint32_t Over, std::uint32_t Coverage)
{
    // (Under · (255 - Coverage) + Over · Coverage) / 255, rounded; the shifts divide by 255
    // exactly over this range.
    const std::uint32_t Value = Under * (255 - Coverage) + Over * Coverage + 128;
    return (Value + (Value >> 8)) >> 8;
}

// Ink over one row of glyph coverage, each channel as BlendChannel has it: red and blue share one 32-bit
// product (each lane stays below 2^16, so neither carries into the other). Most of a glyph is
// no or full coverage, which skips the arithmetic.
void BlendRow(TPixel* Row, const std::uint8_t* Coverage, int Count, TPixel Ink)
{
    const std::uint32_t InkRedBlue = Ink & 0xFF00FF;
    const std::uint32_t InkGreen = (Ink >> 8) & 0xFF;
    for (int I = 0; I < Count; ++I)
    {
        const std::uint32_t C = Coverage[I];
        if (C == 0)
            continue;
        if (C == 255)
        {
            Row[I] = Ink;
            continue;
        }
        const std::uint32_t Under = Row[I];
        std::uint32_t RedBlue = (Under & 0xFF00FF) * (255 - C) + InkRedBlue * C + 0x800080;
        RedBlue = ((RedBlue + ((RedBlue >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
        const std::uint32_t Green = BlendChannel((Under >> 8) & 0xFF, InkGreen, C);
        Row[I] = RedBlue | (Green << 8);
    }
}

// The 256 blends of one ink over one pixel, as BlendRow computes them. Text drawn over a cell
// filled with one colour (every repaint of the gauge's number) blends nearly every pixel over
// that colour, so a table per colour pair turns the arithmetic into one load. A few pairs are
// kept: the gauge's colours change with its class.
struct TBlendTable
{
    TPixel Under = 0;
    TPixel Ink = 0;
    bool Filled = false;
    std::array<TPixel, 256> Blend{};
};

const TBlendTable& BlendTableFor(TPixel Under, TPixel Ink)
{
    thread_local std::array<TBlendTable, 4> Tables;
    thread_local std::size_t Next = 0;
    for (const TBlendTable& T : Tables)
        if (T.Filled && T.Under == Under && T.Ink == Ink)
            return T;
    TBlendTable& T = Tables[Next];
    Next = (Next + 1) % Tables.size();
    T.Under = Under;
    T.Ink = Ink;
    T.Filled = true;
    for (std::uint32_t C = 0; C < 256; ++C)
    {
        TPixel Pixel = Under;
        const std::uint8_t Coverage = static_cast<std::uint8_t>(C);
        BlendRow(&Pixel, &Coverage, 1, Ink);
        T.Blend[C] = Pixel;
    }
    return T;
}

// BlendRow with the blends over Table.Under looked up; other pixels (where glyphs overlap, or
// outside the filled cell) are blended as BlendRow does.
void BlendRowOver(TPixel* Row, const std::uint8_t* Coverage, int Count, TPixel Ink, const TBlendTable& Table)
{
    for (int I = 0; I < Count; ++I)
    {
        const std::uint32_t C = Coverage[I];
        if (C == 0)
            continue;
        if (Row[I] == Table.Under)
            Row[I] = Table.Blend[C];
        else
            BlendRow(Row + I, Coverage + I, 1, Ink);
    }
}

}  // namespace

TDeviceContext::TDeviceContext(TSurface& Surface) : FSurface(Surface), FClip(Surface.Bounds())
{
}

void TDeviceContext::SetClip(const TRect& DeviceRect)
{
    FClip = DeviceRect.Intersect(FSurface.Bounds());
}

void TDeviceContext::IntersectClip(const TRect& LogicalRect)
{
    FClip = FClip.Intersect(LogicalRect.Offset(FOrigin.X, FOrigin.Y));
}

void TDeviceContext::FillDevice(const TRect& DeviceRect, TPixel Pixel)
{
    const TRect R = DeviceRect.Intersect(FClip);
    if (R.IsEmpty())
        return;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        FillPixels(FSurface.Row(Y) + R.Left, static_cast<std::size_t>(R.Right - R.Left), Pixel);
}

void TDeviceContext::PlotDevice(int X, int Y, TPixel Pixel)
{
    if (FClip.Contains({X, Y}))
        FSurface.SetPixel(X, Y, Pixel);
}

void TDeviceContext::FillRect(const TRect& Rect, TColor Color)
{
    FillDevice(Rect.Offset(FOrigin.X, FOrigin.Y), ColorToPixel(Color));
}

void TDeviceContext::FillRect(const TRect& Rect)
{
    if (FBrush.Style == bsClear)
        return;
    FillRect(Rect, FBrush.Color);
}

void TDeviceContext::FrameRect(const TRect& Rect, TColor Color)
{
    if (Rect.IsEmpty())
        return;
    const TRect R = Rect.Offset(FOrigin.X, FOrigin.Y);
    const TPixel Pixel = ColorToPixel(Color);
    FillDevice({R.Left, R.Top, R.Right, R.Top + 1}, Pixel);
    FillDevice({R.Left, R.Bottom - 1, R.Right, R.Bottom}, Pixel);
    FillDevice({R.Left, R.Top, R.Left + 1, R.Bottom}, Pixel);
    FillDevice({R.Right - 1, R.Top, R.Right, R.Bottom}, Pixel);
}

void TDeviceContext::Ellipse(int Left, int Top, int Right, int Bottom)
{
    if (Left > Right)
        std::swap(Left, Right);
    if (Top > Bottom)
        std::swap(Top, Bottom);
    // A box wider or taller than int can count is not drawn rather than overflow.
    const long long LongWidth = static_cast<long long>(Right) - Left;
    const long long LongHeight = static_cast<long long>(Bottom) - Top;
    if (LongWidth <= 0 || LongHeight <= 0 || LongWidth > INT_MAX / 2 || LongHeight > INT_MAX / 2)
        return;
    const int Width = static_cast<int>(LongWidth);
    const int Height = static_cast<int>(LongHeight);
    const bool HasPen = FPen.Style != psClear;
    const bool HasBrush = FBrush.Style != bsClear;
    if (!HasPen && !HasBrush)
        return;

    // A wide outline grows inwards, so the figure never leaves its box: the interior is that of
    // the ellipse inset by the extra width.
    const int Inset = std::clamp(FPen.Width, 1, std::max(1, std::min(Width, Height) / 2 + 1)) - 1;
    const TPixel PenPixel = ColorToPixel(FPen.Color);
    const TPixel BrushPixel = ColorToPixel(FBrush.Color);
    const int DeviceLeft = Left + FOrigin.X;
    const int DeviceTop = Top + FOrigin.Y;
    const int FirstRow = std::max(0, FClip.Top - DeviceTop);
    const int LastRow = std::min(Height - 1, FClip.Bottom - 1 - DeviceTop);
    if (FirstRow > LastRow)
        return;
    // The inner shape's rows FirstRow - Inset - 1 .. LastRow - Inset + 1, one more each side
    // for the neighbour test; with a one-pixel pen it is the outer shape itself.
    const std::span<const TSpan> Inner =
        ShapeRows(0, Width - 2 * Inset, Height - 2 * Inset, FirstRow - Inset - 1, LastRow - Inset + 1);
    const std::span<const TSpan> Outer =
        Inset == 0 ? Inner.subspan(1, Inner.size() - 2) : ShapeRows(1, Width, Height, FirstRow, LastRow);

    // The clip's columns, once: the rows below write their spans straight into the surface. An
    // outline's spans are a few pixels, where a call to the fill costs more than the stores.
    const int ClipLeft = FClip.Left;
    const int ClipRight = FClip.Right - 1;
    const auto Fill = [&](TPixel* Row, int From, int To, TPixel Pixel) {
        From = std::max(From, ClipLeft);
        To = std::min(To, ClipRight);
        if (To - From >= 8)
            FillPixels(Row + From, static_cast<std::size_t>(To - From + 1), Pixel);
        else
            for (int X = From; X <= To; ++X)
                Row[X] = Pixel;
    };
    for (int Y = FirstRow; Y <= LastRow; ++Y)
    {
        const std::size_t Index = static_cast<std::size_t>(Y - FirstRow);
        const TSpan Span = Outer[Index];
        if (Span.IsEmpty())
            continue;
        TSpan Inside = TEllipseShape::Interior(Inner[Index], Inner[Index + 1], Inner[Index + 2]);
        if (!Inside.IsEmpty())
        {
            Inside.Left += Inset;
            Inside.Right += Inset;
        }
        TPixel* Row = FSurface.Row(DeviceTop + Y);
        if (Inside.IsEmpty())
        {
            if (HasPen)
                Fill(Row, DeviceLeft + Span.Left, DeviceLeft + Span.Right, PenPixel);
            continue;
        }
        if (HasPen)
        {
            Fill(Row, DeviceLeft + Span.Left, DeviceLeft + Inside.Left - 1, PenPixel);
            Fill(Row, DeviceLeft + Inside.Right + 1, DeviceLeft + Span.Right, PenPixel);
        }
        if (HasBrush)
            Fill(Row, DeviceLeft + Inside.Left, DeviceLeft + Inside.Right, BrushPixel);
    }
}

void TDeviceContext::MoveTo(int X, int Y)
{
    FPenPosition = {X, Y};
}

void TDeviceContext::LineTo(int X, int Y)
{
    const TPoint From = FPenPosition;
    FPenPosition = {X, Y};
    if (FPen.Style == psClear)
        return;
    const TPixel Pixel = ColorToPixel(FPen.Color);
    const int Width = std::max(1, FPen.Width);
    const auto Plot = [&](int PX, int PY) {
        const int DX = PX + FOrigin.X;
        const int DY = PY + FOrigin.Y;
        if (Width == 1)
            PlotDevice(DX, DY, Pixel);
        else    // a wide pen is a square nib centred on the path
            FillDevice(TRect::FromBounds(DX - Width / 2, DY - Width / 2, Width, Width), Pixel);
    };

    // Bresenham along the major axis; the end point is left out so that joined lines meet
    // without drawing their shared corner twice. The minor coordinate after T steps has a
    // closed form, so only the steps whose major coordinate lies within reach of the clip are
    // visited, however far away the ends are.
    const long long DX = std::llabs(static_cast<long long>(X) - From.X);
    const long long DY = std::llabs(static_cast<long long>(Y) - From.Y);
    const bool AlongX = DX >= DY;
    const long long Major = AlongX ? DX : DY;
    const long long Minor = AlongX ? DY : DX;
    if (Major == 0)
        return;
    const int StepMajor = (AlongX ? X >= From.X : Y >= From.Y) ? 1 : -1;
    const int StepMinor = (AlongX ? Y >= From.Y : X >= From.X) ? 1 : -1;
    const long long MajorStart = AlongX ? From.X : From.Y;
    const long long MinorStart = AlongX ? From.Y : From.X;
    const TRect LogicalClip = FClip.Offset(-FOrigin.X, -FOrigin.Y);
    const long long Low = static_cast<long long>(AlongX ? LogicalClip.Left : LogicalClip.Top) - Width;
    const long long High = static_cast<long long>(AlongX ? LogicalClip.Right : LogicalClip.Bottom) + Width;
    const long long MinorLow = static_cast<long long>(AlongX ? LogicalClip.Top : LogicalClip.Left) - Width;
    const long long MinorHigh = static_cast<long long>(AlongX ? LogicalClip.Bottom : LogicalClip.Right) + Width;
    long long First = StepMajor > 0 ? Low - MajorStart : MajorStart - High;
    long long Last = StepMajor > 0 ? High - MajorStart : MajorStart - Low;
    First = std::max(First, 0LL);
    Last = std::min(Last, Major - 1);
    for (long long Step = First; Step <= Last; ++Step)
    {
        if (!PatternAllows(FPen.Style, Step))
            continue;
        const auto MinorSteps = static_cast<long long>((2 * static_cast<TWide>(Step) * Minor + Major - 1) / (2 * Major));
        const long long PMajor = MajorStart + Step * StepMajor;
        const long long PMinor = MinorStart + MinorSteps * StepMinor;
        if (PMinor < MinorLow || PMinor > MinorHigh)
            continue;
        Plot(static_cast<int>(AlongX ? PMajor : PMinor), static_cast<int>(AlongX ? PMinor : PMajor));
    }
}

void TDeviceContext::SetPixel(int X, int Y, TColor Color)
{
    PlotDevice(X + FOrigin.X, Y + FOrigin.Y, ColorToPixel(Color));
}

TColor TDeviceContext::GetPixel(int X, int Y) const
{
    const TPoint Device{X + FOrigin.X, Y + FOrigin.Y};
    if (!FClip.Contains(Device))
        return clInvalidPixel;
    return PixelToColor(FSurface.Pixel(Device.X, Device.Y));
}

void TDeviceContext::DrawEdge(const TRect& DeviceRect, TColor TopLeft, TColor BottomRight)
{
    // As a polyline from bottom-left over top-left to top-right and back over bottom-right
    // draws it: the top-left colour owns the bottom-left corner, the other the top-right one.
    const TRect& R = DeviceRect;
    if (R.IsEmpty())
        return;
    const TPixel Light = ColorToPixel(TopLeft);
    const TPixel Dark = ColorToPixel(BottomRight);
    FillDevice({R.Left, R.Top, R.Right - 1, R.Top + 1}, Light);
    FillDevice({R.Left, R.Top, R.Left + 1, R.Bottom}, Light);
    FillDevice({R.Right - 1, R.Top, R.Right, R.Bottom}, Dark);
    FillDevice({R.Left + 1, R.Bottom - 1, R.Right, R.Bottom}, Dark);
}

void TDeviceContext::DrawBevel(const TRect& Rect, TBevelKind Kind)
{
    const TRect R = Rect.Offset(FOrigin.X, FOrigin.Y);
    const TRect InnerRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
    switch (Kind)
    {
        case bvkRaisedThin:
            DrawEdge(R, clBtnHighlight, clBtnShadow);
            break;
        case bvkSunkenThin:
            DrawEdge(R, clBtnShadow, clBtnHighlight);
            break;
        case bvkRaisedButton:
            DrawEdge(R, cl3DLight, cl3DDkShadow);
            DrawEdge(InnerRect, clBtnHighlight, clBtnShadow);
            break;
        case bvkPressedButton:
            FrameRect(Rect, clBtnShadow);
            break;
        case bvkSunkenField:
        case bvkSunkenChannel:
            DrawEdge(R, clBtnShadow, clBtnHighlight);
            DrawEdge(InnerRect, cl3DDkShadow, cl3DLight);
            break;
    }
}

TTextExtent TDeviceContext::TextExtent(std::string_view Text) const
{
    if (!FFont)
        return {};
    return MeasureText(*FFont, Text);
}

void TDeviceContext::TextOut(int X, int Y, std::string_view Text)
{
    if (!FFont)
        return;
    const TFontMetrics& Metrics = FFont->Metrics();
    const int DeviceX = X + FOrigin.X;
    const int DeviceY = Y + FOrigin.Y;
    const TPixel Ink = ColorToPixel(FTextColor);
    // Opaque text of a display size blends through the table of its colour pair; inside the
    // filled cell, where no earlier glyph of this text has drawn, every pixel is the background,
    // so the table gives the pixel outright. Interface sizes keep the plain blend: their few
    // pixels would not pay for a table.
    TRect Cell;
    const TBlendTable* Table = nullptr;
    if (FBackgroundMode == bmOpaque)
    {
        const TTextExtent Extent = MeasureText(*FFont, Text);
        const TPixel Background = ColorToPixel(FBackgroundColor);
        Cell = TRect::FromBounds(DeviceX, DeviceY, Extent.Width, Extent.Height).Intersect(FClip);
        FillDevice(Cell, Background);
        if (Metrics.Height >= 24)
            Table = &BlendTableFor(Background, Ink);
    }
    const int Baseline = DeviceY + Metrics.Ascent;
    int PenX = DeviceX;
    int DrawnRight = INT_MIN;    // right of every glyph box drawn so far
    for (const char Character : Text)
    {
        const TGlyph& Glyph = FFont->Glyph(static_cast<unsigned char>(Character));
        const int GlyphLeft = PenX + Glyph.Left;
        const int GlyphTop = Baseline - Glyph.Top;
        const TRect Box = TRect::FromBounds(GlyphLeft, GlyphTop, Glyph.Width, Glyph.Height).Intersect(FClip);
        const bool OverBackground = Table && Box.Left >= DrawnRight && Cell.Intersect(Box) == Box;
        for (int PY = Box.Top; PY < Box.Bottom; ++PY)
        {
            const std::uint8_t* Coverage = Glyph.Coverage.data() + static_cast<std::size_t>(PY - GlyphTop) * Glyph.Width + (Box.Left - GlyphLeft);
            TPixel* Pixels = FSurface.Row(PY) + Box.Left;
            const int Count = Box.Width();
            if (OverBackground)
                for (int I = 0; I < Count; ++I)
                    Pixels[I] = Table->Blend[Coverage[I]];
            else if (Table)
                BlendRowOver(Pixels, Coverage, Count, Ink, *Table);
            else
                BlendRow(Pixels, Coverage, Count, Ink);
        }
        if (!Box.IsEmpty())
            DrawnRight = std::max(DrawnRight, Box.Right);
        PenX += Glyph.Advance;
    }
    DrawTextDecorations(DeviceX, DeviceY, PenX - DeviceX, Ink);
}

void TDeviceContext::DrawTextDecorations(int DeviceX, int DeviceY, int Width, TPixel Ink)
{
    const TFontMetrics& Metrics = FFont->Metrics();
    const TFontStyles Style = FFont->Request().Style;
    const int Thickness = std::max(1, Metrics.LineThickness);
    if (Style & fsUnderline)
        FillDevice(TRect::FromBounds(DeviceX, DeviceY + Metrics.Ascent + Metrics.UnderlineOffset, Width, Thickness), Ink);
    if (Style & fsStrikeOut)
        FillDevice(TRect::FromBounds(DeviceX, DeviceY + Metrics.Ascent - Metrics.StrikeOutRise, Width, Thickness), Ink);
}
