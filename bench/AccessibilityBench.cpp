// What accessibility costs a value change: one increment of the weight through its action (the
// arrow's click, the handler's repaint of the gauge and the status bar) with accessibility off
// (no back end: the notifier's null checks only), with the AT-SPI back end serving a client
// that listens for nothing, and with one that listens for every event (each change sent).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "platform/accessibility/atspi/AtspiBackend.h"
#include "platform/accessibility/atspi/PeerBuses.h"
#include "platform/components/Application.h"
#include "platform/components/Edit.h"
#include "platform/display/headless/HeadlessDisplay.h"
#include "ui/Main.h"

namespace
{

struct TShownWindow
{
    THeadlessDisplay Display;
    std::unique_ptr<TApplication> App;
    TShownWindow()
    {
        App = std::make_unique<TApplication>(Display);
        App->SetTitle("Tuvelka");
        App->CreateForm(MainForm);
        MainForm->Show();
        App->ProcessMessages();
    }
};

// The back end on one end of a pair of sockets, a client reading the other.
struct TServedWindow : TShownWindow
{
    std::unique_ptr<TAtspiBackend> Backend;
    sd_bus* Server = nullptr;
    sd_bus* Client = nullptr;

    explicit TServedWindow(const std::vector<std::string>& Listeners)
    {
        if (!OpenPeerBuses(Server, Client))
            std::abort();
        Backend = std::make_unique<TAtspiBackend>(&Display, App.get());
        Backend->Attach(Server);
        Backend->SetKnownListeners(Listeners);
        for (int I = 0; I < 50; ++I)
            Drain();
        GAccNotifier = Backend.get();
    }
    ~TServedWindow()
    {
        GAccNotifier = nullptr;
        Backend.reset();
        sd_bus_flush_close_unref(Client);
        sd_bus_unref(Server);
    }
    void Drain()
    {
        Backend->Dispatch();
        while (sd_bus_process(Client, nullptr) > 0)
        {
        }
    }
};

void Step(TEdit& Weight, bool& Up)
{
    Weight.AccDoAction(Up ? 0 : 1);
    Up = !Up;
}

void ValueChangeAccessibilityOff(benchmark::State& State)
{
    TShownWindow W;
    bool Up = true;
    for (auto _ : State)
        Step(*MainForm->TxtWeight, Up);
}

void ValueChange(benchmark::State& State, const std::vector<std::string>& Listeners)
{
    TServedWindow W(Listeners);
    bool Up = true;
    int Count = 0;
    for (auto _ : State)
    {
        Step(*MainForm->TxtWeight, Up);
        // The client reads what was sent now and then, outside the measured time.
        if (++Count % 64 == 0)
        {
            State.PauseTiming();
            W.Drain();
            State.ResumeTiming();
        }
    }
}

void ValueChangeNobodyListens(benchmark::State& State)
{
    ValueChange(State, {});
}

void ValueChangeEverythingHeard(benchmark::State& State)
{
    ValueChange(State, {"object", "window"});
}

}    // namespace

BENCHMARK(ValueChangeAccessibilityOff);
BENCHMARK(ValueChangeNobodyListens);
BENCHMARK(ValueChangeEverythingHeard);
BENCHMARK_MAIN();
