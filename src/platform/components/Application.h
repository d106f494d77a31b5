#pragma once
// The application object: the one TApplication, reachable through the global Application as
// in the classic framework. It holds the display, the title and icon, the forms it owns (the
// first one created is the main form), the timers, and the message loop:
//
//   Run: show the main form; repeat { wait for the next event until the nearest timer's
//   deadline; dispatch it; fire the timers that are due; paint what is invalid and present it }
//   until the main form closes (ekClose) or the session ends (ekQuit).
//
// An exception that escapes a handler, a timer or a paint is shown in an error box (caption:
// the title, text: the message and a full stop) and the loop goes on. ProcessMessages and
// HandleMessage let tests and benchmarks drive the loop one step at a time; with a display
// whose clock only moves when told (headless), nothing ever sleeps.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/accessibility/Accessible.h"
#include "platform/components/Component.h"
#include "platform/display/Display.h"

class TForm;
class TScreen;

class TApplication : public TComponent, public TAccessible
{
public:
    // Sets the global Application (and Screen, which reads the display's density once).
    explicit TApplication(TDisplay& Display);
    ~TApplication() override;

    std::string ClassName() const override { return "TApplication"; }

    TDisplay& Display() { return FDisplay; }

    // The start-up hook of the classic framework; none is installed, so it does nothing. The
    // fonts need no hook: their caches are checked before the first face is handed out, and
    // the faces do not change while the program runs.
    void Initialize();

    // The icon name of the window (what taskbars show) and the caption of error boxes.
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    // The icon's images, decoded afresh on each call from the source set: a window takes them
    // once, when it is created, and nothing keeps their pixels for the life of the process.
    std::vector<TIconImage> Icon() const { return FIconSource ? FIconSource() : std::vector<TIconImage>(); }
    void SetIcon(std::function<std::vector<TIconImage>()> Source) { FIconSource = std::move(Source); }

    // Constructs a T with the application as owner. Reference is set to the object's address
    // before its constructor runs (the storage is allocated first), so code running inside the
    // constructor already sees it; if the constructor throws, Reference is cleared, the partly
    // built form is freed and the error passes on. The first form becomes the main form; its
    // window is created hidden when the loop shows it.
    template <class T>
    void CreateForm(T*& Reference);

    TForm* MainForm() const { return FMainForm; }
    // A form tells the application it is going away.
    void FormDestroyed(TForm& Form);

    // Shows the main form and runs the loop until it ends.
    void Run();
    // Called once, right after the first frame has been painted (what can wait for it).
    std::function<void()> OnFirstFrame;
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }

    // Waits for one event (or the nearest timer), dispatches it, fires due timers and paints.
    // Returns false when the wait ended without an event.
    bool HandleMessage();
    // Dispatches every event already queued without waiting, fires due timers, paints.
    void ProcessMessages();
    // Dispatches one event to the forms, reporting what escapes.
    void DispatchEvent(const TInputEvent& Event);
    // The event being dispatched (its Time for clipboard ownership); a default one outside.
    const TInputEvent& CurrentEvent() const { return FCurrentEvent; }

    // Paints and presents every form's invalid region.
    void UpdateForms();
    // Accessibility: the root of the tree, named by the title, its forms as children.
    TAccRole AccRole() const override { return arApplication; }
    std::string AccName() const override { return FTitle; }
    int AccChildCount() const override;
    TAccessible* AccChild(int Index) const override;
    std::string AccToolkitName() const override { return "Tuvelka"; }
    std::string AccToolkitVersion() const override;

    // Shows the error box for an escaped exception; the loop goes on.
    void HandleException(const std::exception& Error);
    void HandleException(std::exception_ptr Error);

    // Timers on the display's clock. A timer fires every IntervalMs until killed; callbacks may
    // kill or set timers, their own included. Returns an id > 0.
    int SetTimer(int IntervalMs, std::function<void()> OnTimer);
    void KillTimer(int Id);
    bool TimerActive(int Id) const;
    // The nearest deadline, or -1 when no timer runs.
    std::int64_t NextTimerDeadline() const;
    // Fires every timer whose deadline has come, in deadline order (ties: the older timer
    // first). A periodic timer is due again IntervalMs after the deadline it fired for.
    void FireDueTimers();

private:
    struct TTimerEntry
    {
        int Id = 0;
        int IntervalMs = 0;
        std::int64_t DeadlineMs = 0;
        std::function<void()> OnTimer;
    };

    void AddForm(std::unique_ptr<TComponent> Form, TForm* AsForm);
    // An error box takes the input while it is shown, the release of a held button with it:
    // whatever holds the mouse lets go first.
    void CancelModes();
    // Calls Action for every form among the components, in order.
    template <class TAction>
    void ForEachForm(TAction Action);

    TDisplay& FDisplay;
    std::unique_ptr<TScreen> FScreen;
    std::string FTitle;
    std::function<std::vector<TIconImage>()> FIconSource;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    TInputEvent FCurrentEvent;
    std::vector<TTimerEntry> FTimers;
    int FNextTimerId = 1;
    int FFontCacheTimer = 0;    // the first run's font caches, written after the first frame
};

extern TApplication* Application;

template <class T>
void TApplication::CreateForm(T*& Reference)
{
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned form");
    void* Storage = ::operator new(sizeof(T));
    Reference = static_cast<T*>(Storage);
    T* Form = nullptr;
    try
    {
        Form = new (Storage) T(this);
    }
    catch (...)
    {
        Reference = nullptr;
        ::operator delete(Storage);
        throw;
    }
    AddForm(std::unique_ptr<TComponent>(Form), Form);
}
