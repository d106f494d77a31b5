#pragma once
// The real window on the headless display, shown as the loop shows it, with helpers that press
// the controls where a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "model/IndexModel.h"
#include "platform/components/Edit.h"
#include "platform/components/Label.h"
#include "platform/components/PaintBox.h"
#include "platform/components/Panel.h"
#include "platform/components/StatusBar.h"
#include "platform/components/TrackBar.h"
#include "platform/components/UpDown.h"
#include "platform/graphics/DeviceContext.h"
#include "platform/graphics/Surface.h"
#include "support/Harness.h"
#include "ui/Main.h"

class TMainWindow
{
public:
    explicit TMainWindow(int PixelsPerInch = 96) : H(Options(PixelsPerInch)), Form(H.CreateForm<TMainForm>())
    {
        H.Show();
    }

    THarness H;
    TMainForm& Form;

    TPoint UpperArrow(const TUpDown& UpDown) const
    {
        return THarness::PointOf(UpDown, UpDown.Width() / 2, UpDown.Height() / 4);
    }
    TPoint LowerArrow(const TUpDown& UpDown) const
    {
        return THarness::PointOf(UpDown, UpDown.Width() / 2, UpDown.Height() * 3 / 4);
    }
    void StepUp(TUpDown& UpDown, int Times = 1)
    {
        for (int I = 0; I < Times; ++I)
            H.Click(UpperArrow(UpDown));
    }
    void StepDown(TUpDown& UpDown, int Times = 1)
    {
        for (int I = 0; I < Times; ++I)
            H.Click(LowerArrow(UpDown));
    }
    // Steps an up-down with its arrows until it shows Value.
    void StepTo(TUpDown& UpDown, int Value)
    {
        while (UpDown.Position() < Value)
            StepUp(UpDown);
        while (UpDown.Position() > Value)
            StepDown(UpDown);
    }
    void FocusSlider()
    {
        while (H.Focused() != Form.TrkIndex)
            H.Press(vkTab);
    }

    int Height() { return Form.UpdHeight->Position(); }
    int Weight() { return Form.UpdWeight->Position(); }

    // The gauge's rectangle in window coordinates.
    TRect GaugeRect() const { return Form.PbxResult->WindowRect(); }
    // The middle of the box, inside the circle, where the number's cell lies.
    TRect GaugeInside() const
    {
        const TRect R = GaugeRect();
        return {R.Left + R.Width() / 6, R.Top + R.Height() / 6, R.Right - R.Width() / 6, R.Bottom - R.Height() / 6};
    }
    TColor GaugeCentre() { return H.Pixel(GaugeRect().Left + 50, GaugeRect().Top + 12); }

private:
    static THarnessOptions Options(int PixelsPerInch)
    {
        THarnessOptions Result;
        Result.PixelsPerInch = PixelsPerInch;
        return Result;
    }
};

// The box of the pixels in Rect that lie nearer to Ink than to Fill.
inline TRect InkBox(const THarness& H, const TRect& Rect, TColor Ink, TColor Fill)
{
    auto Distance = [](TColor A, TColor B) {
        int Sum = 0;
        for (int Shift = 0; Shift < 24; Shift += 8)
        {
            const int D = static_cast<int>((A >> Shift) & 0xFF) - static_cast<int>((B >> Shift) & 0xFF);
            Sum += D < 0 ? -D : D;
        }
        return Sum;
    };
    TRect Box{Rect.Right, Rect.Bottom, Rect.Left, Rect.Top};
    for (int Y = Rect.Top; Y < Rect.Bottom; ++Y)
        for (int X = Rect.Left; X < Rect.Right; ++X)
        {
            const TColor C = H.Pixel(X, Y);
            if (Distance(C, Ink) < Distance(C, Fill))
                Box = {std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1), std::max(Box.Bottom, Y + 1)};
        }
    return Box;
}

inline const TColor Face = ColorToRGB(clBtnFace);

// What the gauge must show, derived from its stated rules rather than by drawing it again: the
// class colours of the index (below 20 red, to 25 green, to 29 yellow with black digits, then
// red), a circle inscribed in the box with a one-pixel black outline over the panel face, and
// the number's cell centred by truncating division, filled with the class colour. Only the
// glyphs themselves come from the text layer, since the font is the platform's.
struct TGaugeClass
{
    TColor Fill;
    TColor Number;
};

inline TGaugeClass GaugeClassOf(int Index)
{
    if (Index < 20)
        return {clRed, clWhite};
    if (Index <= 25)
        return {clGreen, clWhite};
    if (Index < 30)
        return {clYellow, clBlack};
    return {clRed, clWhite};
}

// The digits alone as the text layer draws them in the gauge's font (36 points), on the class
// colour, at their cell's place in a box of Width x Height; Cell receives that place.
inline TSurface NumberPicture(int Width, int Height, int Index, int PixelsPerInch, TRect& Cell)
{
    const TGaugeClass Class = GaugeClassOf(Index);
    const std::string Text = std::to_string(Index);
    // 36 points: MulDiv(36, pixels per inch, 72), half the pixels per inch rounded.
    const auto Font = GetFont({"Arial", -((36 * PixelsPerInch + 36) / 72), 0});
    const TTextExtent Extent = MeasureText(*Font, Text);
    Cell = {(Width - Extent.Width) / 2, (Height - Extent.Height) / 2, 0, 0};
    Cell.Right = Cell.Left + Extent.Width;
    Cell.Bottom = Cell.Top + Extent.Height;
    TSurface Surface(Width, Height, ColorToPixel(Class.Fill));
    TDeviceContext Context(Surface);
    Context.SetFont(Font);
    Context.SetTextColor(Class.Number);
    Context.SetBackgroundColor(Class.Fill);
    Context.SetBackgroundMode(bmOpaque);
    Context.TextOut(Cell.Left, Cell.Top, Text);
    return Surface;
}

// How far the centre of pixel (X, Y) lies outside the ellipse inscribed in a Width x Height box,
// in pixels (negative inside): the ellipse's equation over the length of its gradient, which is
// close enough near the edge, where it matters.
inline double OutsideEllipse(int X, int Y, int Width, int Height)
{
    const double A = Width / 2.0, B = Height / 2.0;
    const double DX = X + 0.5 - A, DY = Y + 0.5 - B;
    const double E = DX * DX / (A * A) + DY * DY / (B * B) - 1;
    const double GX = 2 * DX / (A * A), GY = 2 * DY / (B * B);
    const double Gradient = std::sqrt(GX * GX + GY * GY);
    return Gradient > 0 ? E / Gradient : -std::min(A, B);
}

// Whether the gauge shows Index, at the box's current size; "" when it does, else the first fault.
inline std::string GaugeShows(TMainWindow& W, int Index, int PixelsPerInch = 96)
{
    const TRect Box = W.GaugeRect();
    const int Width = Box.Width(), Height = Box.Height();
    const TGaugeClass Class = GaugeClassOf(Index);
    TRect Cell;
    const TSurface Number = NumberPicture(Width, Height, Index, PixelsPerInch, Cell);
    const auto At = [&](int X, int Y) { return W.H.Pixel(Box.Left + X, Box.Top + Y); };
    const auto Where = [](int X, int Y) { return " at " + std::to_string(X) + ", " + std::to_string(Y); };
    // Pixels of the number: its cell, and any ink a glyph lets reach past it.
    const auto OfNumber = [&](int X, int Y) {
        return Cell.Contains({X, Y}) || PixelToColor(Number.Pixel(X, Y)) != Class.Fill;
    };
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
        {
            const TColor Shown = At(X, Y);
            if (Cell.Contains({X, Y}))
            {
                if (Shown != PixelToColor(Number.Pixel(X, Y)))
                    return "the number's cell differs" + Where(X, Y);
                continue;
            }
            if (OfNumber(X, Y))
                continue;
            // Well inside: the fill; outside: the face; on the edge: the outline or either side.
            const double Outside = OutsideEllipse(X, Y, Width, Height);
            if (Outside < -2 && Shown != Class.Fill)
                return "not filled with the class colour" + Where(X, Y);
            if (Outside > 0.5 && Shown != Face)
                return "not the panel face outside the circle" + Where(X, Y);
            if (Shown != Class.Fill && Shown != Face && Shown != clBlack)
                return "a stray colour on the outline" + Where(X, Y);
        }
    // The outline is closed: the first and the last pixel the ellipse covers in every row and
    // every column are black, and it touches the four edges of the box.
    const auto Ends = [&](int Lines, int Length, auto&& Pixel, const char* What) -> std::string {
        for (int Line = 0; Line < Lines; ++Line)
        {
            int First = -1, Last = -1;
            for (int I = 0; I < Length; ++I)
            {
                const auto [X, Y] = Pixel(Line, I);
                if (At(X, Y) != Face && !OfNumber(X, Y))
                {
                    if (First < 0)
                        First = I;
                    Last = I;
                }
            }
            if (First < 0)
                continue;    // the ellipse misses it, or the number covers all of it
            // An end next to the number is where the number's cell covers the outline.
            for (const auto& [I, Outward] : {std::pair{First, First - 1}, std::pair{Last, Last + 1}})
            {
                if (Outward >= 0 && Outward < Length)
                {
                    const auto [OX, OY] = Pixel(Line, Outward);
                    if (OfNumber(OX, OY))
                        continue;
                }
                const auto [X, Y] = Pixel(Line, I);
                if (At(X, Y) != clBlack)
                    return std::string("no outline at the end of ") + What + Where(X, Y);
            }
        }
        return "";
    };
    const auto Row = [](int Line, int I) { return std::pair{I, Line}; };
    const auto Column = [](int Line, int I) { return std::pair{Line, I}; };
    if (std::string Fault = Ends(Height, Width, Row, "a row"); !Fault.empty())
        return Fault;
    if (std::string Fault = Ends(Width, Height, Column, "a column"); !Fault.empty())
        return Fault;
    const auto Touches = [&](int X0, int Y0, int DX, int DY, int Count) {
        for (int I = 0; I < Count; ++I)
        {
            const int X = X0 + I * DX, Y = Y0 + I * DY;
            if (At(X, Y) == clBlack || OfNumber(X, Y))
                return true;
        }
        return false;
    };
    if (!Touches(0, 0, 1, 0, Width) || !Touches(0, Height - 1, 1, 0, Width) || !Touches(0, 0, 0, 1, Height)
        || !Touches(Width - 1, 0, 0, 1, Height))
        return "the circle does not touch all four edges of the box";
    return "";
}
