// Our stand-in for Google Benchmark (bench/harness/), which the Windows build's benchmark
// programs run on: what it runs, how often, and what it reports.
#include <gtest/gtest.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The iteration counts each benchmark was called with, and the arguments it saw.
std::vector<benchmark::IterationCount> GrowingCalls, AggregateCalls, RepeatedCalls, ErrorCalls, DryCalls;
// Filled by HarnessArgs and expected to be still empty when the filter test has listed its cases,
// so no earlier test may run that benchmark.
std::vector<std::int64_t> ArgsSeen;
// Wall time around the whole loop of HarnessPaused and of HarnessSleeping, taken independently of
// the harness's timing. Each call overwrites the previous value.
std::chrono::steady_clock::duration PausedWall{}, PausedSlept{};

// Each iteration "takes" 1/1024 s of manual time.
void HarnessGrowing(benchmark::State& State)
{
    // Recorded before the loop, so there is one entry for each call, holding the iteration count
    // the harness chose for it.
    GrowingCalls.push_back(State.max_iterations);
    for (auto _ : State)
        State.SetIterationTime(1.0 / 1024);
}

// The three repetitions take 1, 2 and 6 ms per iteration.
void HarnessAggregates(benchmark::State& State)
{
    static constexpr double PerIteration[] = {0.001, 0.002, 0.006};
    // The number of calls so far picks the duration, so this must come before the push_back. The
    // sequence starts at 1 ms only when the count is a multiple of three.
    const double Seconds = PerIteration[AggregateCalls.size() % 3];
    AggregateCalls.push_back(State.max_iterations);
    for (auto _ : State)
        State.SetIterationTime(Seconds);
}

void HarnessRepeated(benchmark::State& State)
{
    RepeatedCalls.push_back(State.max_iterations);
    for (auto _ : State)
        State.SetIterationTime(0.001);
}

void HarnessError(benchmark::State& State)
{
    // A new zero for this call, which the loop body would count up. The list thus shows both how
    // often the function was called and how many iterations ran after the error.
    ErrorCalls.push_back(0);
    // Must come before the loop, since the test expects the loop to end without a single iteration
    // once the error is set.
    State.SkipWithError("no window");
    for (auto _ : State)
        ErrorCalls.back()++;
}

void HarnessArgs(benchmark::State& State)
{
    // Outside the loop, so an instance with two iterations still leaves one entry.
    ArgsSeen.push_back(State.range(0));
    for (auto _ : State)
        benchmark::DoNotOptimize(State.range(0));
}

// 3 ms asleep per iteration, outside the timing, then nothing.
void HarnessPaused(benchmark::State& State)
{
    // This clock does not stop for PauseTiming, so it proves that the sleeps took place: 5
    // iterations of 20 ms make at least 100 ms.
    const auto Begin = std::chrono::steady_clock::now();
    for (auto _ : State)
    {
        State.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        State.ResumeTiming();
    }
    PausedWall = std::chrono::steady_clock::now() - Begin;
}

// The same sleep, timed.
void HarnessSleeping(benchmark::State& State)
{
    const auto Begin = std::chrono::steady_clock::now();
    for (auto _ : State)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PausedSlept = std::chrono::steady_clock::now() - Begin;
}

void HarnessDry(benchmark::State& State)
{
    DryCalls.push_back(State.max_iterations);
    for (auto _ : State)
        benchmark::ClobberMemory();
}

// No Iterations here: the harness has to find the count itself, which is what the growth test
// observes.
BENCHMARK(HarnessGrowing)->UseManualTime()->Unit(benchmark::kMicrosecond);
// The settings become part of the reported name in a fixed order, whatever the order of these
// calls: /iterations:4/repeats:3/manual_time. The unit does not appear in the name.
BENCHMARK(HarnessAggregates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3)->ReportAggregatesOnly(true);
// Has no Repetitions of its own, so --benchmark_repetitions applies to it.
BENCHMARK(HarnessRepeated)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(HarnessError)->Repetitions(3);
BENCHMARK(HarnessArgs)->Arg(0)->Arg(7)->Iterations(2);
BENCHMARK(HarnessPaused)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(HarnessSleeping)->Unit(benchmark::kMicrosecond)->Iterations(5);
// Both counts are set high on purpose for the dry run, which must reduce them to one call of one
// iteration.
BENCHMARK(HarnessDry)->Iterations(1000)->Repetitions(4);

// Initialize with these flags, then the table the run writes.
std::string RunWith(std::vector<std::string> Flags)
{
    // Holds pointers into Program and Flags, not copies, so both must outlive the call to
    // Initialize.
    std::vector<char*> Argv;
    std::string Program = "bench";
    Argv.push_back(Program.data());
    for (std::string& F : Flags)
        Argv.push_back(F.data());
    // Ends with a null pointer like the argv of main; Argc leaves it out of the count.
    Argv.push_back(nullptr);
    int Argc = static_cast<int>(Argv.size()) - 1;
    benchmark::Initialize(&Argc, Argv.data());
    // Initialize removes the flags it takes, so only the program's name should remain.
    EXPECT_EQ(Argc, 1) << "a flag was not taken";
    std::ostringstream Out;
    benchmark::internal::RunSpecified(Out);
    return Out.str();
}

// The fields of the row whose first field is Name; none when there is no such row.
std::vector<std::string> Row(const std::string& Table, const std::string& Name)
{
    std::istringstream Lines(Table);
    for (std::string Line; std::getline(Lines, Line);)
    {
        std::istringstream Fields(Line);
        std::vector<std::string> Result;
        for (std::string Field; Fields >> Field;)
            Result.push_back(Field);
        // The whole first field must match, so asking for a benchmark's plain name does not find
        // its _mean or _median rows.
        if (!Result.empty() && Result[0] == Name)
            return Result;
    }
    return {};
}

TEST(BenchmarkHarness, GrowsTheIterationsUntilARunLastsTheMinimumTime)
{
    const std::string Table = RunWith({"--benchmark_filter=^HarnessGrowing", "--benchmark_min_time=0.0625s"});
    // An ASSERT, because the last but one entry is read below and its index would wrap around with
    // fewer than two calls.
    ASSERT_GE(GrowingCalls.size(), 2u) << Table;
    for (std::size_t I = 1; I < GrowingCalls.size(); ++I)
        EXPECT_GT(GrowingCalls[I], GrowingCalls[I - 1]);
    // 1/1024 s each: the last run reaches 1/16 s (64 iterations), the one before does not, and
    // the growth overshoots by less than twice.
    EXPECT_GE(GrowingCalls.back(), 64);
    EXPECT_LT(GrowingCalls[GrowingCalls.size() - 2], 64);
    EXPECT_LT(GrowingCalls.back(), 128);
    const auto Fields = Row(Table, "HarnessGrowing/manual_time");
    ASSERT_EQ(Fields.size(), 4u) << Table;
    EXPECT_EQ(Fields[1], "977");    // 1/1024 s in microseconds
    EXPECT_EQ(Fields[2], "us");
    EXPECT_EQ(Fields[3], std::to_string(GrowingCalls.back()));
}

TEST(BenchmarkHarness, RepetitionsReportOnlyTheirAggregatesWhenAsked)
{
    // Makes the durations start at 1 ms again and leaves exactly this run's calls to compare.
    AggregateCalls.clear();
    const std::string Table = RunWith({"--benchmark_filter=HarnessAggregates"});
    EXPECT_EQ(AggregateCalls, (std::vector<benchmark::IterationCount>{4, 4, 4})) << Table;
    const std::string Name = "HarnessAggregates/iterations:4/repeats:3/manual_time";
    EXPECT_TRUE(Row(Table, Name).empty()) << Table;
    // From 1, 2 and 6 ms: the mean is 9 / 3 = 3 and the median 2. The deviations -2, -1 and 3 have
    // squares summing to 14; over n - 1 = 2 that is 7, whose root is 2.65. The last value is
    // 2.6458 / 3 = 88.2 %.
    const struct
    {
        const char* Suffix;
        const char* Value;
        const char* Unit;
    } Cases[] = {{"_mean", "3.00", "ms"}, {"_median", "2.00", "ms"}, {"_stddev", "2.65", "ms"}, {"_cv", "88.2", "%"}};
    for (const auto& C : Cases)
    {
        const auto Fields = Row(Table, Name + C.Suffix);
        ASSERT_GE(Fields.size(), 3u) << C.Suffix << "\n" << Table;
        EXPECT_EQ(Fields[1], C.Value) << C.Suffix;
        EXPECT_EQ(Fields[2], C.Unit) << C.Suffix;
    }
}

TEST(BenchmarkHarness, TheRepetitionsFlagRepeatsBenchmarksWithoutACountOfTheirOwn)
{
    // Other tests may have left entries, so the calls of this run are counted as a difference.
    const std::size_t AggregatesBefore = AggregateCalls.size();
    const std::string Table = RunWith({"--benchmark_filter=Harness(Repeated|Aggregates)", "--benchmark_repetitions=2"});
    EXPECT_EQ(RepeatedCalls, (std::vector<benchmark::IterationCount>{3, 3})) << Table;
    EXPECT_EQ(AggregateCalls.size() - AggregatesBefore, 3u) << "the flag overrode the benchmark's own count";
    // Each run, then the aggregates.
    std::istringstream Lines(Table);
    int Runs = 0;
    // The space at the end of the prefix keeps out the aggregate rows, whose names go on with a
    // suffix such as _median.
    for (std::string Line; std::getline(Lines, Line);)
        Runs += Line.starts_with("HarnessRepeated/iterations:3/manual_time ");
    EXPECT_EQ(Runs, 2) << Table;
    // at() throws when the row is missing, which fails the test instead of reading past an empty
    // vector.
    EXPECT_EQ(Row(Table, "HarnessRepeated/iterations:3/manual_time_median").at(1), "1000") << Table;
}

TEST(BenchmarkHarness, AnErrorIsReportedInsteadOfATimeAndEndsTheRepetitions)
{
    const std::string Table = RunWith({"--benchmark_filter=HarnessError"});
    // A single zero means one call out of the three registered repetitions, and no iteration in
    // it.
    EXPECT_EQ(ErrorCalls, (std::vector<benchmark::IterationCount>{0})) << "the loop ran after the error, or the repetitions went on";
    const auto Fields = Row(Table, "HarnessError/repeats:3");
    // Row splits at white space, so the quoted message arrives as two fields.
    EXPECT_EQ(Fields, (std::vector<std::string>{"HarnessError/repeats:3", "ERROR", "OCCURRED:", "'no", "window'"})) << Table;
}

TEST(BenchmarkHarness, PausedTimeIsLeftOut)
{
    const std::string Table = RunWith({"--benchmark_filter=Harness(Paused|Sleeping)"});
    const auto Paused = Row(Table, "HarnessPaused/iterations:5");
    const auto Sleeping = Row(Table, "HarnessSleeping/iterations:5");
    ASSERT_EQ(Paused.size(), 4u) << Table;
    ASSERT_EQ(Sleeping.size(), 4u) << Table;
    // Sleeps long against what a busy machine may add between a resume and the next pause.
    EXPECT_GE(PausedWall, std::chrono::milliseconds(100));
    // The column is time per iteration in microseconds: the limit of 10000 is half of one 20 ms
    // sleep, which leaves room for the overhead of pausing and resuming.
    EXPECT_LT(std::stod(Paused[1]), 10000) << "the paused sleep was timed";
    EXPECT_GE(std::stod(Sleeping[1]), 20000) << "the sleep was not timed";
    // An upper bound from the test's own clock, which encloses the timed loop: five times the
    // reported mean may exceed it only by the rounding.
    const double SleptMicroseconds = std::chrono::duration<double, std::micro>(PausedSlept).count();
    // The table rounds to the microsecond: half of one per iteration either way.
    EXPECT_LE(std::stod(Sleeping[1]) * 5, SleptMicroseconds + 5 * 0.5);
}

TEST(BenchmarkHarness, TheFilterSelectsInstancesByTheirFullNames)
{
    // The filter is a regular expression searched for anywhere in the full name, as "Args/7"
    // shows, and a leading minus inverts it. The expected names stand in the order of
    // registration.
    const struct
    {
        const char* Filter;
        std::vector<std::string> Listed;
    } Cases[] = {
        {"HarnessArgs", {"HarnessArgs/0/iterations:2", "HarnessArgs/7/iterations:2"}},
        {"Args/7", {"HarnessArgs/7/iterations:2"}},
        {"-^Harness(Growing|Aggregates|Repeated|Error|Args|Sleeping)", {"HarnessPaused/iterations:5", "HarnessDry/iterations:1000/repeats:4"}},
        {"^Harness(Growing|Error)", {"HarnessGrowing/manual_time", "HarnessError/repeats:3"}},
        {"NoSuchBenchmark", {}},
    };
    for (const auto& C : Cases)
    {
        std::istringstream Listed(RunWith({std::string("--benchmark_filter=") + C.Filter, "--benchmark_list_tests"}));
        std::vector<std::string> Names;
        for (std::string Line; std::getline(Listed, Line);)
            Names.push_back(Line);
        EXPECT_EQ(Names, C.Listed) << C.Filter;
    }
    // Listing runs nothing; running hands each instance its argument.
    EXPECT_TRUE(ArgsSeen.empty());
    // The same filter without --benchmark_list_tests: the instances must run now, so Initialize
    // may not carry the listing over from the call before.
    const std::string Table = RunWith({"--benchmark_filter=HarnessArgs"});
    EXPECT_EQ(ArgsSeen, (std::vector<std::int64_t>{0, 7})) << Table;
}

TEST(BenchmarkHarness, ADryRunCallsEachBenchmarkOnceForOneIteration)
{
    const std::string Table = RunWith({"--benchmark_filter=HarnessDry", "--benchmark_dry_run"});
    EXPECT_EQ(DryCalls, (std::vector<benchmark::IterationCount>{1})) << Table;
    // The name still carries the registered 1000 iterations and 4 repetitions; the last field
    // shows the one iteration that was run.
    const auto Fields = Row(Table, "HarnessDry/iterations:1000/repeats:4");
    ASSERT_EQ(Fields.size(), 4u) << Table;
    EXPECT_EQ(Fields[3], "1");
}

TEST(BenchmarkHarness, OnlyItsOwnFlagsAreTaken)
{
    std::string Program = "bench", Filter = "--benchmark_filter=x", Other = "--verbose", Repetitions = "--benchmark_repetitions=3";
    char* Argv[] = {Program.data(), Filter.data(), Other.data(), Repetitions.data(), nullptr};
    int Argc = 4;
    benchmark::Initialize(&Argc, Argv);
    // The program's name and --verbose remain. The unknown flag moves up to index 1 and the null
    // pointer follows it, so Argv still ends where Argc says.
    ASSERT_EQ(Argc, 2);
    EXPECT_EQ(std::string(Argv[1]), "--verbose");
    EXPECT_EQ(Argv[2], nullptr);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(benchmark::ReportUnrecognizedArguments(Argc, Argv));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--verbose"), std::string::npos);
    // With a count of 1 there is nothing beyond the program's name to report.
    EXPECT_FALSE(benchmark::ReportUnrecognizedArguments(1, Argv));
}

}    // namespace
