// One arrow click through the whole component path: the press dispatched to the up-down, its
// step and OnClick, the handler's Refresh of a 100 x 100 paint box, the panel face and the
// gauge-like paint, and the present. Time per click.
#include <benchmark/benchmark.h>

#include "platform/components/Application.h"
#include "platform/components/Form.h"
#include "platform/components/PaintBox.h"
#include "platform/components/UpDown.h"
#include "platform/display/headless/HeadlessDisplay.h"
#include "platform/streaming/FormReader.h"

namespace
{
// Left and Top count from the parent, so the arrows at 89, 80 of the panel, itself at 8, 8, lie at
// 97, 88 of the window. The names must match the FindComponent calls below.
constexpr const char* Description = R"(object BenchForm: TForm
  ClientWidth = 290
  ClientHeight = 229
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  PixelsPerInch = 96
  TextHeight = 13
  object PnlControls: TPanel
    Left = 8
    Top = 8
    Width = 273
    Height = 129
    object PbxResult: TPaintBox
      Left = 144
      Top = 16
      Width = 100
      Height = 100
    end
    object TxtWeight: TEdit
      Left = 16
      Top = 80
      Width = 73
      Height = 21
      ReadOnly = True
    end
    object UpdWeight: TUpDown
      Left = 89
      Top = 80
      Width = 12
      Height = 21
      Associate = TxtWeight
      Min = 40
      Max = 160
      Position = 72
    end
  end
end
)";

void ArrowClickToPaint(benchmark::State& State)
{
    // Declared before the application, which is built on it, so that it is destroyed after it.
    THeadlessDisplay Display;
    TApplication App(Display);
    TForm* Form = nullptr;
    App.CreateForm(Form);
    // The published info is empty, so the components are looked up by name afterwards.
    ReadForm(*Form, Description, "Bench.dfm", TPublishedInfo{});
    auto* Box = dynamic_cast<TPaintBox*>(Form->FindComponent("PbxResult"));
    auto* UpDown = dynamic_cast<TUpDown*>(Form->FindComponent("UpdWeight"));
    int Paints = 0;
    Box->OnPaint = [&](TObject*) {
        ++Paints;
        TCanvas& C = Box->Canvas();
        C.Brush().SetColor(0x00C000);
        C.Ellipse(0, 0, Box->Width(), Box->Height());
        C.Font().SetName("Arial");
        C.Font().SetSize(36);
        C.Font().SetColor(clWhite);
        const int W = C.TextWidth("24");
        const int H = C.TextHeight("24");
        C.TextOut((Box->Width() - W) / 2, (Box->Height() - H) / 2, "24");
    };
    int Clicks = 0;
    UpDown->OnClick = [&](TObject*, TUDBtnType) {
        ++Clicks;
        Box->Refresh();
    };
    Form->Show();
    // Gets the first showing of the window out of the way before the timed loop starts.
    App.ProcessMessages();

    const TRect Arrows = UpDown->WindowRect();
    // Going by the description, the arrows span 88 to 109 down the window, so the presses land at
    // 91 and 105, one in each half.
    const TPoint Upper{Arrows.Left + Arrows.Width() / 2, Arrows.Top + 3};
    const TPoint Lower{Arrows.Left + Arrows.Width() / 2, Arrows.Bottom - 4};
    // Up and down alternate, so the position moves between 72 and 73 and never reaches Min or Max,
    // where a click could no longer step.
    bool Up = true;
    for (auto _ : State)
    {
        TInputEvent Event;
        Event.Kind = ekMouseDown;
        Event.Position = Up ? Upper : Lower;
        App.DispatchEvent(Event);
        Event.Kind = ekMouseUp;
        App.DispatchEvent(Event);
        App.UpdateForms();
        Up = !Up;
    }
    // Each press and release must give exactly one OnClick. Paints may exceed the clicks, since a
    // paint made while the window was first shown is counted too.
    if (Clicks != static_cast<int>(State.iterations()) || Paints < Clicks)
        State.SkipWithError("a click did not reach the paint");
}
BENCHMARK(ArrowClickToPaint)->Unit(benchmark::kMicrosecond);
}    // namespace
