// The paths of the real window that a user waits for, on the headless display: one gauge paint,
// one arrow click through to the presented pixels, building the window from its description,
// and start-up up to the first presented frame, in this process (fonts warm) and in a fresh
// process each time (the program started again, as a user starts it).
//
// The fresh-process runs start this same program with --first-frame-child: the child builds and
// shows the window and writes the monotonic clock's reading at its first presented frame to a
// pipe; the parent times from just before the spawn to that reading. Process creation, dynamic
// loading, static initialisation and every font lookup are inside the figure.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/components/Application.h"
#include "platform/components/PaintBox.h"
#include "platform/components/Panel.h"
#include "platform/components/UpDown.h"
#include "platform/display/headless/HeadlessDisplay.h"
#include "platform/graphics/Font.h"
#include "ui/Main.h"

extern char** environ;

namespace
{

std::int64_t MonotonicNs()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<std::int64_t>(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}

// The window as the entry shows it: created through the application, shown, the loop run
// until the first frame is presented.
struct TShownWindow
{
    THeadlessDisplay Display;
    std::unique_ptr<TApplication> App;

    // With OffersDrawingMemory the window draws in the display's memory, as in the X11 shared image.
    explicit TShownWindow(bool OffersDrawingMemory = false)
    {
        Display.SetOffersDrawingMemory(OffersDrawingMemory);
        App = std::make_unique<TApplication>(Display);
        App->SetTitle("Tuvelka");
        App->CreateForm(MainForm);
        MainForm->Show();
        App->ProcessMessages();
    }
};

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
        const std::int64_t Begin = MonotonicNs();
        W.App->ProcessMessages();
        const std::int64_t End = MonotonicNs();
        State.SetIterationTime(static_cast<double>(End - Begin) / 1e9);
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

// What the child reports, and where the parent's environment steers the font cache.
struct TColdResult
{
    bool Ok = false;
    std::int64_t FrameNs = 0;
};

std::string SelfPath()
{
    std::error_code Error;
    return std::filesystem::read_symlink("/proc/self/exe", Error).string();
}

TColdResult RunChild(const std::string& Mode, const std::vector<std::string>& Environment)
{
    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC) != 0)
        return {};
    const std::string Self = SelfPath();
    const std::string Descriptor = std::to_string(Pipe[1]);
    std::vector<std::string> Arguments{Self, "--first-frame-child", Mode, Descriptor};
    std::vector<char*> Argv;
    for (std::string& A : Arguments)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);
    std::vector<std::string> Env = Environment;
    std::vector<char*> Envp;
    for (std::string& E : Env)
        Envp.push_back(E.data());
    Envp.push_back(nullptr);

    // The write end must survive the exec; only the child's copy matters.
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], Pipe[1]);
    const std::int64_t Start = MonotonicNs();
    pid_t Child = 0;
    const int Spawned = posix_spawn(&Child, Self.c_str(), &Actions, nullptr, Argv.data(), Envp.data());
    posix_spawn_file_actions_destroy(&Actions);
    close(Pipe[1]);
    TColdResult Result;
    if (Spawned == 0)
    {
        std::int64_t Frame = 0;
        const ssize_t Read = read(Pipe[0], &Frame, sizeof Frame);
        int Status = 0;
        waitpid(Child, &Status, 0);
        if (Read == static_cast<ssize_t>(sizeof Frame) && WIFEXITED(Status) && WEXITSTATUS(Status) == 0)
            Result = {true, Frame - Start};
    }
    close(Pipe[0]);
    return Result;
}

// The parent's environment with the cache directory variables replaced.
std::vector<std::string> ChildEnvironment(const char* CacheHome, const char* Home)
{
    std::vector<std::string> Result;
    for (char** E = environ; *E; ++E)
    {
        const std::string_view Entry(*E);
        if (Entry.starts_with("XDG_CACHE_HOME=") || Entry.starts_with("HOME="))
            continue;
        Result.emplace_back(Entry);
    }
    if (CacheHome)
        Result.push_back(std::string("XDG_CACHE_HOME=") + CacheHome);
    if (Home)
        Result.push_back(std::string("HOME=") + Home);
    return Result;
}

std::string BenchCacheDir()
{
    static const std::string Dir = [] {
        std::string Template = (std::filesystem::temp_directory_path() / "tuvelka-bench-XXXXXX").string();
        const char* Made = mkdtemp(Template.data());
        return Made ? std::string(Made) : std::string();
    }();
    return Dir;
}

void ColdRuns(benchmark::State& State, const std::string& Mode, const std::vector<std::string>& Environment)
{
    // One untimed run first: it fills the match cache when there is one, and the page cache.
    if (!RunChild(Mode, Environment).Ok)
    {
        State.SkipWithError("the child failed");
        return;
    }
    for (auto _ : State)
    {
        const TColdResult Run = RunChild(Mode, Environment);
        if (!Run.Ok)
        {
            State.SkipWithError("the child failed");
            break;
        }
        State.SetIterationTime(static_cast<double>(Run.FrameNs) * 1e-9);
    }
}

// A fresh process up to its first frame, with a font match cache it may keep and reuse (its own
// temporary cache folder, never the user's).
void StartUpColdProcess(benchmark::State& State)
{
    const std::string Dir = BenchCacheDir();
    ColdRuns(State, "window", ChildEnvironment(Dir.c_str(), Dir.c_str()));
}

// The same with no usable cache folder (neither variable set to an absolute path): every start
// asks fontconfig.
void StartUpColdProcessNoCache(benchmark::State& State)
{
    ColdRuns(State, "window", ChildEnvironment(nullptr, ""));
}

// The two faces the window asks for at start (the form's and the gauge's), in a fresh process.
void FontsColdProcess(benchmark::State& State)
{
    const std::string Dir = BenchCacheDir();
    ColdRuns(State, "fonts", ChildEnvironment(Dir.c_str(), Dir.c_str()));
}

void FontsColdProcessNoCache(benchmark::State& State)
{
    ColdRuns(State, "fonts", ChildEnvironment(nullptr, ""));
}

// The floor under the fresh-process figures: this program started, reporting at once.
void EmptyColdProcess(benchmark::State& State)
{
    ColdRuns(State, "empty", ChildEnvironment(nullptr, ""));
}

int FirstFrameChild(const std::string& Mode, int Descriptor)
{
    std::int64_t Frame = 0;
    if (Mode == "window")
    {
        TShownWindow W;
        if (W.Display.PresentCount() == 0)
            return 1;
        Frame = MonotonicNs();
    }
    else if (Mode == "fonts")
    {
        const auto Form = GetFont({"MS Sans Serif", -11, 0});
        const auto Gauge = GetFont({"Arial", FontHeightFromPoints(36, 96), 0});
        benchmark::DoNotOptimize(Form->Glyph('0'));
        benchmark::DoNotOptimize(Gauge->Glyph('2'));
        Frame = MonotonicNs();
    }
    else if (Mode == "empty")
        Frame = MonotonicNs();
    else
        return 2;
    const bool Written = write(Descriptor, &Frame, sizeof Frame) == static_cast<ssize_t>(sizeof Frame);
    // As the program does once its first frame is out, so that the next start finds the caches.
    SaveFontCaches();
    return Written ? 0 : 1;
}

BENCHMARK(GaugeRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(ArrowClickToPixels)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExposeToPixels)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(ArrowPressCold)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BuildWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(StartUpWarm)->Unit(benchmark::kMicrosecond);
// Medians over single fresh-process runs; the mean would let one slow start skew the figure.
#define TUVELKA_COLD(Name) \
    BENCHMARK(Name)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1)->Repetitions(41)->ReportAggregatesOnly(true)
TUVELKA_COLD(EmptyColdProcess);
TUVELKA_COLD(FontsColdProcess);
TUVELKA_COLD(FontsColdProcessNoCache);
TUVELKA_COLD(StartUpColdProcess);
TUVELKA_COLD(StartUpColdProcessNoCache);
#undef TUVELKA_COLD

}    // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--first-frame-child") == 0)
        return FirstFrameChild(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code Ignored;
    if (!BenchCacheDir().empty())
        std::filesystem::remove_all(BenchCacheDir(), Ignored);
    return 0;
}
