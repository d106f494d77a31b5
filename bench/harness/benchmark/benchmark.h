#pragma once
// A small stand-in for Google Benchmark where no build of it exists for the target (the Windows
// cross-build: Debian ships it for Linux only). It offers the part of that interface the
// benchmark programs use, with the same meaning: the range-for timing loop, manual time, pauses,
// arguments, fixed iteration and repetition counts, aggregates, and the command-line flags
// --benchmark_filter, --benchmark_min_time, --benchmark_repetitions, --benchmark_list_tests and
// --benchmark_dry_run (each benchmark once, one iteration, one repetition). Results go to stdout
// as a plain table of wall-clock times from std::chrono::steady_clock; there is no CPU time
// column, and rates are per second of the reported time.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace benchmark
{

using IterationCount = std::int64_t;

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

namespace internal
{
struct TRun;
}    // namespace internal

class State
{
public:
    // The value the range-for loop hands out; nothing to use, so nothing to warn about.
    struct __attribute__((unused)) Value
    {
    };

    class Iterator
    {
    public:
        Value operator*() const { return {}; }
        Iterator& operator++()
        {
            --Remaining;
            return *this;
        }
        bool operator!=(const Iterator&) const
        {
            if (Remaining != 0) [[likely]]
                return true;
            Parent->FinishLoop();
            return false;
        }

    private:
        friend class State;
        Iterator() = default;
        explicit Iterator(State* Owner) : Remaining(Owner->LoopIterations()), Parent(Owner) {}
        IterationCount Remaining = 0;
        State* Parent = nullptr;
    };

    // Starts the timer; no iteration runs after SkipWithError.
    Iterator begin();
    Iterator end() { return {}; }

    void PauseTiming();
    void ResumeTiming();
    // The time of the current iteration, for benchmarks that measure it themselves (UseManualTime).
    void SetIterationTime(double Seconds) { ManualSeconds += Seconds; }
    // The result is this message instead of a time. Called before the loop, the loop runs no
    // iteration; inside it, leave the loop (break) as with the real library.
    void SkipWithError(const char* Message);
    bool error_occurred() const { return Error; }

    void SetItemsProcessed(std::int64_t Items) { ItemsProcessed = Items; }
    std::int64_t items_processed() const { return ItemsProcessed; }

    std::int64_t range(std::size_t Position = 0) const { return Arguments.at(Position); }
    // The iterations of the loop, once it has run; 0 after an error before it.
    IterationCount iterations() const { return Error ? 0 : max_iterations; }
    // The iterations the loop runs.
    const IterationCount max_iterations;

private:
    friend struct internal::TRun;
    State(IterationCount Iterations, const std::vector<std::int64_t>& Args);

    IterationCount LoopIterations() const { return Error ? 0 : max_iterations; }
    void FinishLoop();

    std::vector<std::int64_t> Arguments;
    bool Error = false;
    std::string ErrorMessage;
    bool Started = false;
    bool Finished = false;
    bool Running = false;
    std::chrono::steady_clock::time_point Resumed;
    std::chrono::steady_clock::duration Elapsed{};
    double ManualSeconds = 0;
    std::int64_t ItemsProcessed = 0;
};

namespace internal
{

using TFunction = void (*)(State&);

// One registered benchmark and its settings; each argument makes one instance of it.
class Benchmark
{
public:
    Benchmark(std::string Name, TFunction Function) : BaseName(std::move(Name)), Run(Function) {}

    Benchmark* Name(const std::string& Name);
    Benchmark* Arg(std::int64_t Value);
    Benchmark* Unit(TimeUnit Unit);
    Benchmark* Iterations(IterationCount Count);
    Benchmark* Repetitions(int Count);
    Benchmark* ReportAggregatesOnly(bool Value = true);
    Benchmark* UseManualTime();

    std::string BaseName;
    TFunction Run;
    std::vector<std::int64_t> Args;
    TimeUnit TimeUnitOf = kNanosecond;
    IterationCount FixedIterations = 0;    // 0: grown until the minimum time
    int FixedRepetitions = 0;              // 0: --benchmark_repetitions
    bool AggregatesOnly = false;
    bool ManualTime = false;
};

Benchmark* RegisterBenchmarkInternal(std::unique_ptr<Benchmark> Bench);

// Runs the benchmarks the flags select, writing the table to Out; the number selected.
std::size_t RunSpecified(std::ostream& Out);

}    // namespace internal

// Parses and removes the --benchmark_ flags from argv (those not given take their defaults); a
// malformed one ends the program.
void Initialize(int* argc, char** argv);
// True, with a message, when arguments other than the program's name remain.
bool ReportUnrecognizedArguments(int argc, char** argv);
std::size_t RunSpecifiedBenchmarks();
void Shutdown();

// Keeps the compiler from discarding a value or the computation behind it.
template <class T>
inline __attribute__((always_inline)) void DoNotOptimize(const T& Value)
{
    asm volatile("" : : "r,m"(Value) : "memory");
}

template <class T>
inline __attribute__((always_inline)) void DoNotOptimize(T& Value)
{
    asm volatile("" : "+r,m"(Value) : : "memory");
}

// Makes the compiler assume every write so far reached memory.
inline __attribute__((always_inline)) void ClobberMemory()
{
    asm volatile("" : : : "memory");
}

}    // namespace benchmark

#define TUVELKA_BENCHMARK_CONCAT2(A, B) A##B
#define TUVELKA_BENCHMARK_CONCAT(A, B) TUVELKA_BENCHMARK_CONCAT2(A, B)
#define BENCHMARK(...)                                                                                  \
    [[maybe_unused]] static ::benchmark::internal::Benchmark* TUVELKA_BENCHMARK_CONCAT(                 \
        TuvelkaBenchmark_, __COUNTER__) = ::benchmark::internal::RegisterBenchmarkInternal(             \
        std::make_unique<::benchmark::internal::Benchmark>(#__VA_ARGS__, __VA_ARGS__))

#define BENCHMARK_MAIN()                                                                                \
    int main(int argc, char** argv)                                                                     \
    {                                                                                                   \
        ::benchmark::Initialize(&argc, argv);                                                           \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv))                                       \
            return 1;                                                                                   \
        ::benchmark::RunSpecifiedBenchmarks();                                                          \
        ::benchmark::Shutdown();                                                                        \
        return 0;                                                                                       \
    }                                                                                                   \
    int main(int, char**)
