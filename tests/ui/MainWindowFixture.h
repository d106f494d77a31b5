#pragma once
// The real window on the headless display, shown as the loop shows it, with helpers that press
// the controls where a user would.
#include <gtest/gtest.h>

#include <string>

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

// The picture the gauge must show for an index in a box of Width x Height, drawn with the
// drawing layer directly: the panel face, the ellipse, the number's cell at the centre.
inline TSurface ExpectedGauge(int Width, int Height, int Index, int PixelsPerInch = 96)
{
    TSurface Surface(Width, Height, ColorToPixel(clBtnFace));
    TDeviceContext Context(Surface);
    const TWeightClass Class = ClassifyIndex(Index);
    Context.SetBrush({ClassColors[Class], bsSolid});
    Context.Ellipse(0, 0, Width, Height);
    Context.SetFont(GetFont({"Arial", FontHeightFromPoints(36, PixelsPerInch), 0}));
    Context.SetTextColor(ClassNumberColor(Class));
    Context.SetBackgroundColor(ClassColors[Class]);
    Context.SetBackgroundMode(bmOpaque);
    const std::string Text = std::to_string(Index);
    const TTextExtent Extent = Context.TextExtent(Text);
    Context.TextOut((Width - Extent.Width) / 2, (Height - Extent.Height) / 2, Text);
    return Surface;
}

// Compares the gauge's rectangle of the window with a picture; the first difference, or "".
inline std::string CompareGauge(TMainWindow& W, const TSurface& Expected)
{
    const TRect R = W.GaugeRect();
    for (int Y = 0; Y < Expected.Height(); ++Y)
        for (int X = 0; X < Expected.Width(); ++X)
            if (W.H.Pixel(R.Left + X, R.Top + Y) != PixelToColor(Expected.Pixel(X, Y)))
                return "differs at " + std::to_string(X) + ", " + std::to_string(Y);
    return "";
}

// Whether the gauge shows Index as the window's 100 x 100 box would; "" when it does.
inline std::string GaugeShows(TMainWindow& W, int Index) { return CompareGauge(W, ExpectedGauge(100, 100, Index)); }
