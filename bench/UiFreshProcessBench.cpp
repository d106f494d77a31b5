// Start-up up to the first presented frame in a fresh process each time (the program started
// again, as a user starts it). POSIX only: the children are spawned and report through a pipe.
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
#include <string>
#include <system_error>
#include <vector>

#include "UiBench.h"
#include "platform/graphics/Font.h"

extern char** environ;

namespace
{

std::int64_t MonotonicNs()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<std::int64_t>(Now.tv_sec) * 1000000000 + Now.tv_nsec;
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
