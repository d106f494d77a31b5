// The window in Qt 5 Widgets: spin boxes, a slider with ticks, a status bar and a painted gauge,
// at the real window's client positions.
#include "PeerModel.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QWidget>

namespace
{

// Builds a fixed-size window in which both spin boxes feed one Recalculate lambda: it stores the
// index in the gauge, sets the status message and schedules a repaint. The slider only writes a
// weight into its spin box and relies on that box's signal for the rest. The widgets are children
// of the window, which deletes them.
QColor ToQt(Peer::TRgb Color) { return QColor(Color.Red, Color.Green, Color.Blue); }

class TGauge : public QWidget
{
public:
    explicit TGauge(QWidget* Parent) : QWidget(Parent) {}

    int Index = Peer::CalcIndex(Peer::HeightStart, Peer::WeightStart);

protected:
    void paintEvent(QPaintEvent*) override
    {
        const int Class = Peer::ClassifyIndex(Index);
        QPainter Painter(this);
        Painter.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would outline the disc; a pen is set again below for the
        // number.
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(ToQt(Peer::ClassColor(Class)));
        Painter.drawEllipse(rect());
        QFont Font = font();
        Font.setPixelSize(48);
        Painter.setFont(Font);
        Painter.setPen(ToQt(Peer::ClassNumberColor(Class)));
        Painter.drawText(rect(), Qt::AlignCenter, QString::number(Index));
    }
};

QLabel* Label(QWidget* Parent, const char* Text, int X, int Y)
{
    auto* Widget = new QLabel(QString::fromUtf8(Text), Parent);
    Widget->move(X, Y);
    return Widget;
}

QSpinBox* SpinBox(QWidget* Parent, int Min, int Max, int Value, int X, int Y)
{
    auto* Widget = new QSpinBox(Parent);
    Widget->setRange(Min, Max);
    Widget->setValue(Value);
    Widget->setGeometry(X, Y, 85, 21);
    return Widget;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before any widget; declared first, it is also destroyed
    // after the window.
    QApplication Application(argc, argv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Painoindeksi"));
    Window.setFixedSize(290, 229);

    auto* Panel = new QFrame(&Window);
    Panel->setFrameShape(QFrame::Box);
    Panel->setFrameShadow(QFrame::Sunken);
    Panel->setGeometry(8, 8, 273, 129);
    Label(&Window, "Pituus (cm)", 24, 24);
    QSpinBox* Height = SpinBox(&Window, Peer::HeightMin, Peer::HeightMax, Peer::HeightStart, 24, 40);
    Label(&Window, "Paino (kg)", 24, 72);
    QSpinBox* Weight = SpinBox(&Window, Peer::WeightMin, Peer::WeightMax, Peer::WeightStart, 24, 88);
    auto* Gauge = new TGauge(&Window);
    Gauge->setGeometry(152, 24, 100, 100);

    Label(&Window, "Aseta tavoiteltu painoindeksi ja lue ihannepaino ylt\xC3\xA4:", 8, 144);
    Label(&Window, "20", 40, 176);
    Label(&Window, "25", 224, 176);
    auto* Target = new QSlider(Qt::Horizontal, &Window);
    Target->setRange(Peer::TargetMin, Peer::TargetMax);
    Target->setValue(Peer::TargetStart);
    Target->setTickPosition(QSlider::TicksBelow);
    Target->setTickInterval(1);
    Target->setGeometry(56, 164, 166, 30);

    auto* Status = new QStatusBar(&Window);
    Status->setSizeGripEnabled(false);
    Status->setGeometry(0, 210, 290, 19);

    // Captures the widget pointers by value, so the copies held by the connections do not depend
    // on main's local variables.
    auto Recalculate = [=] {
        Gauge->Index = Peer::CalcIndex(Height->value(), Weight->value());
        Status->showMessage(QString::fromUtf8(Peer::ClassText(Peer::ClassifyIndex(Gauge->Index))));
        Gauge->update();
    };
    // In Qt 5 valueChanged has an int and a QString overload, so the int one has to be picked
    // explicitly.
    QObject::connect(Height, QOverload<int>::of(&QSpinBox::valueChanged), Recalculate);
    QObject::connect(Weight, QOverload<int>::of(&QSpinBox::valueChanged), Recalculate);
    QObject::connect(Target, &QSlider::valueChanged, [=](int Value) {
        // setValue emits valueChanged only if the number differs, and with an unchanged weight the
        // index is unchanged too. Rounding to whole kilograms shifts the index by at most 0.5 /
        // 2.25, about 0.22, so it rounds back to the slider's value.
        Weight->setValue(Peer::CalcIdealWeight(Height->value(), Value));
    });
    // The start values were set before the signals were connected, so the first status text needs
    // this call.
    Recalculate();

    Window.show();
    return Application.exec();
}
