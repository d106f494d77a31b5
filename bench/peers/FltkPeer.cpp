// The window in FLTK 1.3: spinners, a slider with ticks, a status line and a painted gauge, laid
// out at the real window's client positions.
#include "PeerModel.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Spinner.H>
#include <FL/fl_draw.H>

#include <cstdio>

namespace
{

// Draws a fixed-size window where a height and a weight give an index, shown as a number on a
// coloured disc and as a status text. Both spinners call TPeerWindow::Recalculate, which stores
// the index in the gauge and asks for repaints. The slider works backwards: it writes a weight
// first and then recalculates. The struct holds plain pointers to widgets that the window owns, so
// they must be filled in before the first recalculation.
Fl_Color ToFl(Peer::TRgb Color) { return fl_rgb_color(Color.Red, Color.Green, Color.Blue); }

class TGauge : public Fl_Widget
{
public:
    TGauge(int X, int Y, int W, int H) : Fl_Widget(X, Y, W, H) {}

    int Index = Peer::CalcIndex(Peer::HeightStart, Peer::WeightStart);

protected:
    void draw() override
    {
        const int Class = Peer::ClassifyIndex(Index);
        fl_color(ToFl(Peer::ClassColor(Class)));
        // The full disc also paints over the previous number, since the widget draws no background
        // of its own.
        fl_pie(x(), y(), w(), h(), 0, 360);
        // The spinner ranges keep the index between 9 (40 kg at 210 cm) and 71 (160 kg at 150 cm),
        // so two digits and the terminator fit easily.
        char Text[8];
        std::snprintf(Text, sizeof Text, "%d", Index);
        fl_color(ToFl(Peer::ClassNumberColor(Class)));
        fl_font(FL_HELVETICA, 48);
        fl_draw(Text, x(), y(), w(), h(), FL_ALIGN_CENTER, nullptr, 0);
    }
};

// FLTK's slider has no tick marks; six short lines under it.
class TTicks : public Fl_Widget
{
public:
    TTicks(int X, int Y, int W, int H) : Fl_Widget(X, Y, W, H) {}

protected:
    void draw() override
    {
        fl_color(FL_BLACK);
        const int Count = Peer::TargetMax - Peer::TargetMin;
        for (int I = 0; I <= Count; ++I)
        {
            // Multiplying before dividing keeps the rounding under a pixel: at a width of 150 the
            // marks fall 6, 33, 61, 88, 116 and 144 pixels from the left edge. Count must not be
            // zero.
            const int X = x() + 6 + (w() - 12) * I / Count;
            fl_line(X, y(), X, y() + h() - 1);
        }
    }
};

struct TPeerWindow
{
    Fl_Spinner* Height = nullptr;
    Fl_Spinner* Weight = nullptr;
    Fl_Slider* Target = nullptr;
    Fl_Box* StatusLine = nullptr;
    TGauge* Gauge = nullptr;

    void Recalculate()
    {
        Gauge->Index = Peer::CalcIndex(static_cast<int>(Height->value()), static_cast<int>(Weight->value()));
        // label() keeps the pointer without copying the text, which works because ClassText
        // returns literals with static lifetime.
        StatusLine->label(Peer::ClassText(Peer::ClassifyIndex(Gauge->Index)));
        Gauge->redraw();
        StatusLine->redraw();
    }
};

} // namespace

int main(int argc, char** argv)
{
    TPeerWindow Form;
    Fl_Double_Window Window(290, 229, "Painoindeksi");
    Window.color(FL_LIGHT2);

    // Widgets created before Window.end() join the window by themselves and are deleted with it,
    // so the result of new may be dropped.
    new Fl_Box(FL_ENGRAVED_BOX, 8, 8, 273, 129, nullptr);
    auto* HeightLabel = new Fl_Box(24, 24, 70, 13, "Pituus (cm)");
    HeightLabel->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    HeightLabel->labelsize(11);
    Form.Height = new Fl_Spinner(24, 40, 85, 21);
    Form.Height->range(Peer::HeightMin, Peer::HeightMax);
    Form.Height->value(Peer::HeightStart);
    Form.Height->textsize(11);
    auto* WeightLabel = new Fl_Box(24, 72, 70, 13, "Paino (kg)");
    WeightLabel->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    WeightLabel->labelsize(11);
    Form.Weight = new Fl_Spinner(24, 88, 85, 21);
    Form.Weight->range(Peer::WeightMin, Peer::WeightMax);
    Form.Weight->value(Peer::WeightStart);
    Form.Weight->textsize(11);
    Form.Gauge = new TGauge(152, 24, 100, 100);

    auto* TargetLabel = new Fl_Box(8, 144, 274, 13, "Aseta tavoiteltu painoindeksi ja lue ihannepaino ylt\xC3\xA4:");
    TargetLabel->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    TargetLabel->labelsize(11);
    auto* Bottom = new Fl_Box(36, 170, 20, 13, "20");
    Bottom->labelsize(11);
    auto* Top = new Fl_Box(220, 170, 20, 13, "25");
    Top->labelsize(11);
    Form.Target = new Fl_Slider(FL_HOR_NICE_SLIDER, 64, 164, 150, 22, nullptr);
    Form.Target->bounds(Peer::TargetMin, Peer::TargetMax);
    Form.Target->step(1);
    Form.Target->value(Peer::TargetStart);
    new TTicks(64, 188, 150, 5);

    Form.StatusLine = new Fl_Box(FL_THIN_DOWN_BOX, 0, 210, 290, 19, nullptr);
    Form.StatusLine->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    Form.StatusLine->labelsize(11);
    Window.end();

    auto Recalculate = [](Fl_Widget*, void* Data) { static_cast<TPeerWindow*>(Data)->Recalculate(); };
    Form.Height->callback(Recalculate, &Form);
    Form.Weight->callback(Recalculate, &Form);
    Form.Target->callback(
        [](Fl_Widget*, void* Data) {
            auto* Self = static_cast<TPeerWindow*>(Data);
            // Setting a spinner's value from code does not run its callback, hence the explicit
            // Recalculate. At 174 cm a target of 25 gives 75.69, rounded to 76 kg, which comes
            // back as index 25.
            Self->Weight->value(Peer::CalcIdealWeight(static_cast<int>(Self->Height->value()),
                                                      static_cast<int>(Self->Target->value())));
            Self->Recalculate();
        },
        &Form);
    // Gives the status line its first text: 174 cm and 72 kg make index 24, the normal class.
    Form.Recalculate();

    Window.size_range(290, 229, 290, 229);
    Window.show(argc, argv);
    return Fl::run();
}
