// The window in GTK 3: spin buttons, a scale with marks, a status bar and a drawing area painted
// with cairo and Pango, placed at the real window's client positions in a GtkFixed.
#include "PeerModel.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace
{

// Builds a fixed-size window whose index is not stored: DrawGauge reads both spin buttons at each
// paint, paints the disc and number, and replaces the status text. The other handlers therefore
// only need to queue a redraw of the gauge, though moving the scale first writes a matching weight
// into its spin button. The struct carries the widget pointers to the handlers as user data, so it
// lives in main until the main loop has ended.
struct TPeerWindow
{
    GtkWidget* Height = nullptr;
    GtkWidget* Weight = nullptr;
    GtkWidget* Target = nullptr;
    GtkWidget* Status = nullptr;
    GtkWidget* Gauge = nullptr;
    guint StatusContext = 0;
};

int CurrentIndex(const TPeerWindow& Form)
{
    return Peer::CalcIndex(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(Form.Height)),
                           gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(Form.Weight)));
}

gboolean DrawGauge(GtkWidget* Widget, cairo_t* Cairo, gpointer Data)
{
    const auto& Form = *static_cast<TPeerWindow*>(Data);
    const int Index = CurrentIndex(Form);
    const int Class = Peer::ClassifyIndex(Index);
    // The width alone sets the disc's diameter and the vertical centring, so the widget has to
    // stay square; main asks for 100 by 100.
    const double Size = gtk_widget_get_allocated_width(Widget);
    const Peer::TRgb Fill = Peer::ClassColor(Class);
    // cairo takes colour components from 0 to 1, so a byte of 128 becomes about 0.5.
    cairo_set_source_rgb(Cairo, Fill.Red / 255.0, Fill.Green / 255.0, Fill.Blue / 255.0);
    cairo_arc(Cairo, Size / 2, Size / 2, Size / 2, 0, 2 * G_PI);
    cairo_fill(Cairo);

    char Text[8];
    std::snprintf(Text, sizeof Text, "%d", Index);
    PangoLayout* Layout = gtk_widget_create_pango_layout(Widget, Text);
    // This size is in points: 36 points are 48 pixels at 96 dpi, the pixel size QtPeer.cpp sets
    // directly.
    PangoFontDescription* Font = pango_font_description_from_string("Sans 36");
    pango_layout_set_font_description(Layout, Font);
    int Width = 0, Height = 0;
    // The measured size is what centres the number: a text 50 pixels wide in a 100 pixel gauge
    // starts at 25.
    pango_layout_get_pixel_size(Layout, &Width, &Height);
    const Peer::TRgb Ink = Peer::ClassNumberColor(Class);
    cairo_set_source_rgb(Cairo, Ink.Red / 255.0, Ink.Green / 255.0, Ink.Blue / 255.0);
    cairo_move_to(Cairo, (Size - Width) / 2, (Size - Height) / 2);
    pango_cairo_show_layout(Cairo, Layout);
    // The layout keeps its own copy of the description. Both objects are created anew at each
    // paint, so both have to be released here.
    pango_font_description_free(Font);
    g_object_unref(Layout);

    // Clearing the context first keeps the message stack at one entry; pushing alone would add
    // another at each paint.
    gtk_statusbar_remove_all(GTK_STATUSBAR(Form.Status), Form.StatusContext);
    gtk_statusbar_push(GTK_STATUSBAR(Form.Status), Form.StatusContext, Peer::ClassText(Class));
    return TRUE;
}

void ValueChanged(GtkSpinButton*, gpointer Data)
{
    gtk_widget_queue_draw(static_cast<TPeerWindow*>(Data)->Gauge);
}

void TargetChanged(GtkRange* Range, gpointer Data)
{
    auto& Form = *static_cast<TPeerWindow*>(Data);
    const int Target = static_cast<int>(gtk_range_get_value(Range));
    const int Height = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(Form.Height));
    // A changed weight also fires ValueChanged, and the redraw requests merge into one paint. The
    // result lies between 45 kg (150 cm, target 20) and 110 kg (210 cm, target 25), inside the
    // spin button's range, so it is not clamped.
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(Form.Weight), Peer::CalcIdealWeight(Height, Target));
    gtk_widget_queue_draw(Form.Gauge);
}

GtkWidget* Label(GtkFixed* Fixed, const char* Text, int X, int Y)
{
    GtkWidget* Widget = gtk_label_new(Text);
    gtk_fixed_put(Fixed, Widget, X, Y);
    return Widget;
}

GtkWidget* SpinButton(GtkFixed* Fixed, int Min, int Max, int Value, int X, int Y)
{
    GtkWidget* Widget = gtk_spin_button_new_with_range(Min, Max, 1);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(Widget), Value);
    gtk_entry_set_width_chars(GTK_ENTRY(Widget), 3);
    gtk_fixed_put(Fixed, Widget, X, Y);
    return Widget;
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    TPeerWindow Form;

    GtkWidget* Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(Window), "Painoindeksi");
    gtk_window_set_resizable(GTK_WINDOW(Window), FALSE);
    gtk_window_set_position(GTK_WINDOW(Window), GTK_WIN_POS_CENTER);
    // Closing the window destroys it, and this ends gtk_main so that main can return.
    g_signal_connect(Window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* FixedWidget = gtk_fixed_new();
    GtkFixed* Fixed = GTK_FIXED(FixedWidget);
    gtk_widget_set_size_request(FixedWidget, 290, 229);
    gtk_container_add(GTK_CONTAINER(Window), FixedWidget);

    GtkWidget* Panel = gtk_frame_new(nullptr);
    gtk_widget_set_size_request(Panel, 273, 129);
    gtk_fixed_put(Fixed, Panel, 8, 8);
    Label(Fixed, "Pituus (cm)", 24, 22);
    Form.Height = SpinButton(Fixed, Peer::HeightMin, Peer::HeightMax, Peer::HeightStart, 16, 38);
    Label(Fixed, "Paino (kg)", 24, 72);
    Form.Weight = SpinButton(Fixed, Peer::WeightMin, Peer::WeightMax, Peer::WeightStart, 16, 88);
    Form.Gauge = gtk_drawing_area_new();
    gtk_widget_set_size_request(Form.Gauge, 100, 100);
    gtk_fixed_put(Fixed, Form.Gauge, 152, 24);

    // Cut to the client width as the other programs are, instead of widening the window.
    GtkWidget* TargetLabel = Label(Fixed, "Aseta tavoiteltu painoindeksi ja lue ihannepaino ylt\xC3\xA4:", 8, 142);
    // Ellipsizing lets the label become narrower than its text; the width request below then holds
    // it at 274 pixels.
    gtk_label_set_ellipsize(GTK_LABEL(TargetLabel), PANGO_ELLIPSIZE_END);
    gtk_label_set_max_width_chars(GTK_LABEL(TargetLabel), 1);
    gtk_widget_set_size_request(TargetLabel, 274, -1);
    Label(Fixed, "20", 32, 172);
    Label(Fixed, "25", 236, 172);
    Form.Target = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, Peer::TargetMin, Peer::TargetMax, 1);
    gtk_scale_set_draw_value(GTK_SCALE(Form.Target), FALSE);
    // One mark for each whole target from 20 to 25, six in all. They carry no text, as the two
    // labels above name the ends.
    for (int Mark = Peer::TargetMin; Mark <= Peer::TargetMax; ++Mark)
        gtk_scale_add_mark(GTK_SCALE(Form.Target), Mark, GTK_POS_BOTTOM, nullptr);
    gtk_range_set_value(GTK_RANGE(Form.Target), Peer::TargetStart);
    gtk_widget_set_size_request(Form.Target, 170, -1);
    gtk_fixed_put(Fixed, Form.Target, 56, 160);

    Form.Status = gtk_statusbar_new();
    Form.StatusContext = gtk_statusbar_get_context_id(GTK_STATUSBAR(Form.Status), "class");
    // With its theme margins GTK's status bar is 37 pixels high and 20 wider than asked.
    gtk_widget_set_size_request(Form.Status, 270, -1);
    gtk_fixed_put(Fixed, Form.Status, 0, 192);

    // The handlers are connected after the start values are set, so none of them runs while Form
    // still holds null pointers.
    g_signal_connect(Form.Gauge, "draw", G_CALLBACK(DrawGauge), &Form);
    g_signal_connect(Form.Height, "value-changed", G_CALLBACK(ValueChanged), &Form);
    g_signal_connect(Form.Weight, "value-changed", G_CALLBACK(ValueChanged), &Form);
    g_signal_connect(Form.Target, "value-changed", G_CALLBACK(TargetChanged), &Form);

    // The first paint also fills the status bar, which is empty until then.
    gtk_widget_show_all(Window);
    gtk_main();
    return 0;
}
