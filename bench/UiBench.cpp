// The paths of the real window that a user waits for, on the headless display: one gauge paint,
// one arrow click through to the presented pixels, building the window from its description,
// and start-up up to the first presented frame in this process (fonts warm). The fresh-process
// starts are in UiFreshProcessBench.cpp.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "UiBench.h"
#include "platform/components/PaintBox.h"
#include "platform/components/Panel.h"
#include "platform/components/UpDown.h"

namespace
{

void PostMouse(THeadlessDisplay& Display, TEventKind Kind, TPoint Point)
{
    TInputEvent Event;
    Event.Kind = Kind;
    Event.Position = Point;
    Event.Time = static_cast<std::uint32_t>(Display.NowMs());
    Display.Post(Event);
}

// The gauge repainted with nothing changed: the handler's ellipse, font and text, the status
// bar's text set again, and the present of the box.
void GaugeRefresh(benchmark::State& State)
{
    TShownWindow W;
    const int Before = W.Display.PresentCount();
    for (auto _ : State)
        MainForm->PbxResult->Refresh();
    if (W.Display.PresentCount() - Before < static_cast<int>(State.iterations()))
        State.SkipWithError("a refresh presented nothing");
}

// An uncovered part of the window painted again through the controls' own paint code and
// presented: Range 0 the gauge's box (its OnPaint runs), 1 the whole client area.
void ExposeToPixels(benchmark::State& State)
{
    TShownWindow W;
    const TRect Part = State.range(0) == 0 ? MainForm->PbxResult->WindowRect() : MainForm->ClientRect();
    const int Before = W.Display.PresentCount();
    for (auto _ : State)
    {
        TInputEvent Event;
        Event.Kind = ekExpose;
        Event.Rect = Part;
        W.Display.Post(Event);
        W.App->ProcessMessages();
    }
    if (W.Display.PresentCount() - Before < static_cast<int>(State.iterations()))
        State.SkipWithError("an expose presented nothing");
}

// One press and release on an arrow of the weight: dispatch, the step and OnClick, the
// handler's Refresh, the paint and the present. Up and down alternate so the value stays put.
void ArrowClickToPixels(benchmark::State& State)
{
    TShownWindow W;
    TUpDown& UpDown = *MainForm->UpdWeight;
    // (95, 84) of the panel the arrows sit on: (103, 92) of the window.
    const TPoint Upper = MainForm->PnlControls->ClientToWindow({95, 84});
    const TPoint Lower = UpDown.ClientToWindow({UpDown.Width() / 2, UpDown.Height() * 3 / 4});
    const int Start = UpDown.Position();
    bool Up = true;
    for (auto _ : State)
    {
        const TPoint Point = Up ? Upper : Lower;
        PostMouse(W.Display, ekMouseDown, Point);
        W.App->ProcessMessages();
        PostMouse(W.Display, ekMouseUp, Point);
        W.App->ProcessMessages();
        Up = !Up;
    }
    // An even number of clicks returns to the start, an odd one ends one above it.
    const int Expected = Start + (State.iterations() % 2 == 1 ? 1 : 0);
    if (UpDown.Position() != Expected)
        State.SkipWithError("the clicks did not step the weight: the arrow is not where the benchmark presses");
}

// The press alone, as after the idle between two clicks on this kind of machine, where the
// caches hold nothing of the program any more: before each press 64 MiB are written, more than
// every cache level. The window draws in the display's memory, as in the shared image. Only the
// press is timed: from the event taken to its pixels presented.
void ArrowPressCold(benchmark::State& State)
{
    TShownWindow W(true);
    if (W.Display.DrawingMemory(MainForm->Width(), MainForm->Height()) != MainForm->Surface().Data())
        State.SkipWithError("the window does not draw in the display's memory");
    TUpDown& UpDown = *MainForm->UpdWeight;
    const TPoint Upper = UpDown.ClientToWindow({UpDown.Width() / 2, UpDown.Height() / 4});
    const TPoint Lower = UpDown.ClientToWindow({UpDown.Width() / 2, UpDown.Height() * 3 / 4});
    std::vector<std::uint64_t> Sweep(64 << 20 >> 3);
    bool Up = true;
    std::uint64_t Round = 0;
    for (auto _ : State)
    {
        const TPoint Point = Up ? Upper : Lower;
        for (std::size_t I = 0; I < Sweep.size(); I += 8)
            Sweep[I] = Round;
        ++Round;
        PostMouse(W.Display, ekMouseDown, Point);
        const auto Begin = std::chrono::steady_clock::now();
        W.App->ProcessMessages();
        const auto End = std::chrono::steady_clock::now();
        State.SetIterationTime(std::chrono::duration<double>(End - Begin).count());
        PostMouse(W.Display, ekMouseUp, Point);
        W.App->ProcessMessages();
        Up = !Up;
    }
    benchmark::DoNotOptimize(Sweep.data());
}

// Building the window from TMAINFORM and tearing it down again, with the application in place.
void BuildWindow(benchmark::State& State)
{
    THeadlessDisplay Display;
    TApplication App(Display);
    std::make_unique<TMainForm>(&App);    // the faces the form asks for, cached
    for (auto _ : State)
    {
        auto Form = std::make_unique<TMainForm>(&App);
        benchmark::DoNotOptimize(Form.get());
    }
}

// A new application, the window built and shown, the first frame presented; the font faces
// and their glyphs are already cached by the process.
void StartUpWarm(benchmark::State& State)
{
    TShownWindow{};
    for (auto _ : State)
    {
        TShownWindow W;
        if (W.Display.PresentCount() == 0)
            State.SkipWithError("no frame was presented");
    }
}

BENCHMARK(GaugeRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(ArrowClickToPixels)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExposeToPixels)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(ArrowPressCold)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BuildWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(StartUpWarm)->Unit(benchmark::kMicrosecond);

}    // namespace
