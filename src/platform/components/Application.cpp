#include "platform/components/Application.h"

#include <algorithm>
#include <memory>

#include "platform/components/Form.h"
#include "platform/components/Screen.h"
#include "platform/graphics/Font.h"

TApplication* Application = nullptr;

namespace
{

// Long enough for the server to have shown the first frame, short enough to be done before a
// person can act on it.
constexpr int FontCacheDelayMs = 30;

}    // namespace

TApplication::TApplication(TDisplay& Display) : TComponent(nullptr), FDisplay(Display)
{
    FScreen = std::make_unique<TScreen>(Display);
    Screen = FScreen.get();
    Application = this;
}

TApplication::~TApplication()
{
    BeginDestroy();
    // The forms go while Application and Screen still answer.
    DestroyComponents();
    FTimers.clear();
    if (Screen == FScreen.get())
        Screen = nullptr;
    if (Application == this)
        Application = nullptr;
}

void TApplication::AddForm(std::unique_ptr<TComponent> Form, TForm* AsForm)
{
    InsertComponent(std::move(Form));
    if (!FMainForm)
        FMainForm = AsForm;
}

void TApplication::FormDestroyed(TForm& Form)
{
    if (FMainForm == &Form)
        FMainForm = nullptr;
}

void TApplication::Initialize()
{
    // No start-up hook is installed.
}

void TApplication::Run()
{
    if (!FMainForm)
        return;
    FMainForm->Show();
    // The first paint goes out with the map rather than after the server's first Expose: with
    // no window manager to redirect the map, the window can show it at once.
    UpdateForms();
    if (OnFirstFrame)
        OnFirstFrame();
    // A first run writes its font caches once the first frame is out: rendering every glyph of
    // its faces would otherwise hold the window back. A window closed before that writes them
    // on the way out.
    if (FontCachesPending())
        FFontCacheTimer = SetTimer(FontCacheDelayMs, [this] {
            KillTimer(FFontCacheTimer);
            SaveFontCaches();
        });
    while (!FTerminated)
        HandleMessage();
    SaveFontCaches();
}

bool TApplication::HandleMessage()
{
    TInputEvent Event;
    const bool Got = FDisplay.WaitEvent(Event, NextTimerDeadline());
    if (Got)
        DispatchEvent(Event);
    FireDueTimers();
    UpdateForms();
    return Got;
}

void TApplication::ProcessMessages()
{
    TInputEvent Event;
    while (FDisplay.WaitEvent(Event, FDisplay.NowMs()))
        DispatchEvent(Event);
    FireDueTimers();
    UpdateForms();
}

void TApplication::DispatchEvent(const TInputEvent& Event)
{
    // A screen reader's own command goes to the screen reader, not to the window.
    if ((Event.Kind == ekKeyDown || Event.Kind == ekKeyUp) && AccKeyConsumed(Event))
        return;
    FCurrentEvent = Event;
    try
    {
        if (Event.Kind == ekQuit)
            Terminate();
        else if (FMainForm)
            FMainForm->DispatchEvent(Event);
    }
    catch (...)
    {
        HandleException(std::current_exception());
    }
    FCurrentEvent = TInputEvent{};
}

template <class TAction>
void TApplication::ForEachForm(TAction Action)
{
    for (int I = 0; I < ComponentCount(); ++I)
        if (auto* Form = dynamic_cast<TForm*>(Components(I)))
            Action(*Form);
}

void TApplication::UpdateForms()
{
    ForEachForm([this](TForm& Form) {
        try
        {
            Form.UpdateWindow();
        }
        catch (...)
        {
            HandleException(std::current_exception());
        }
    });
}

void TApplication::HandleException(const std::exception& Error)
{
    CancelModes();
    FDisplay.ShowMessageBox(FTitle, std::string(Error.what()) + ".", mbkError);
}

void TApplication::CancelModes()
{
    ForEachForm([](TForm& Form) { Form.CancelCapture(); });
}

void TApplication::HandleException(std::exception_ptr Error)
{
    try
    {
        std::rethrow_exception(Error);
    }
    catch (const std::exception& E)
    {
        HandleException(E);
    }
    catch (...)
    {
        CancelModes();
        FDisplay.ShowMessageBox(FTitle, "Unknown error.", mbkError);
    }
}

int TApplication::SetTimer(int IntervalMs, std::function<void()> OnTimer)
{
    const int Id = FNextTimerId++;
    const int Interval = std::max(1, IntervalMs);    // a zero interval would spin the loop
    FTimers.push_back({Id, Interval, FDisplay.NowMs() + Interval, std::move(OnTimer)});
    return Id;
}

void TApplication::KillTimer(int Id)
{
    FTimers.erase(std::remove_if(FTimers.begin(), FTimers.end(), [Id](const TTimerEntry& T) { return T.Id == Id; }),
                  FTimers.end());
}

bool TApplication::TimerActive(int Id) const
{
    return std::any_of(FTimers.begin(), FTimers.end(), [Id](const TTimerEntry& T) { return T.Id == Id; });
}

std::int64_t TApplication::NextTimerDeadline() const
{
    std::int64_t Nearest = -1;
    for (const TTimerEntry& T : FTimers)
        if (Nearest < 0 || T.DeadlineMs < Nearest)
            Nearest = T.DeadlineMs;
    return Nearest;
}

void TApplication::FireDueTimers()
{
    const std::int64_t Now = FDisplay.NowMs();
    std::vector<std::pair<std::int64_t, int>> Due;
    for (const TTimerEntry& T : FTimers)
        if (T.DeadlineMs <= Now)
            Due.emplace_back(T.DeadlineMs, T.Id);
    std::sort(Due.begin(), Due.end());
    for (const auto& [Deadline, Id] : Due)
    {
        auto It = std::find_if(FTimers.begin(), FTimers.end(), [Id = Id](const TTimerEntry& T) { return T.Id == Id; });
        if (It == FTimers.end())
            continue;    // killed by an earlier callback
        // Late timers fire once, not once per missed period.
        It->DeadlineMs = Deadline + It->IntervalMs;
        if (It->DeadlineMs <= Now)
            It->DeadlineMs = Now + It->IntervalMs;
        std::function<void()> Callback = It->OnTimer;
        try
        {
            if (Callback)
                Callback();
        }
        catch (...)
        {
            HandleException(std::current_exception());
        }
    }
}

