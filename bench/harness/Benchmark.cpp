// The stand-in's runner: the registry, the flags, the growing of the iteration count until a run
// lasts the minimum time, repetitions and their aggregates, and the table.
#include "benchmark/benchmark.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <regex>
#include <string_view>

namespace benchmark
{
namespace
{

using Clock = std::chrono::steady_clock;

// These are the defaults that hold for flags missing from the command line. Initialize assigns a
// fresh TFlags before parsing, so nothing carries over from an earlier call.
struct TFlags
{
    std::string Filter = ".";
    double MinTime = 0.5;    // seconds
    int Repetitions = 1;
    bool ListTests = false;
    bool DryRun = false;
};

TFlags& Flags()
{
    static TFlags Instance;
    return Instance;
}

// The BENCHMARK macro registers from static initializers, which can run before this file's own
// statics are ready. A function-local static is built on first use, so their order doesn't matter.
// Holding unique_ptr keeps each Benchmark at a fixed address while the vector grows, which the
// returned raw pointers and TInstance::Bench rely on.
std::vector<std::unique_ptr<internal::Benchmark>>& Registry()
{
    static std::vector<std::unique_ptr<internal::Benchmark>> Instance;
    return Instance;
}

[[noreturn]] void BadFlag(const char* Argument)
{
    std::fprintf(stderr, "error: malformed command-line flag: %s\n", Argument);
    std::exit(1);
}

// The value of --Name=Value (or of a bare --Name, for Boolean flags) when Argument is that flag.
bool FlagValue(std::string_view Argument, std::string_view Name, std::string_view& Value, bool Boolean)
{
    // A matching prefix is not enough: what follows the name must be empty (Boolean flags only) or
    // start with '='. So --benchmark_filterx=1 is not taken for --benchmark_filter, and a bare
    // --benchmark_filter stays in argv as unrecognized.
    if (!Argument.starts_with("--") || Argument.substr(2, Name.size()) != Name)
        return false;
    const std::string_view Rest = Argument.substr(2 + Name.size());
    if (Rest.empty() && Boolean)
    {
        Value = "true";
        return true;
    }
    if (!Rest.starts_with('='))
        return false;
    Value = Rest.substr(1);
    return true;
}

bool ParseBool(const char* Argument, std::string_view Value)
{
    if (Value == "true" || Value == "1" || Value == "yes")
        return true;
    if (Value == "false" || Value == "0" || Value == "no")
        return false;
    // BadFlag is [[noreturn]], so control never falls off the end of this non-void function.
    BadFlag(Argument);
}

double ParseSeconds(const char* Argument, std::string_view Value)
{
    // Both the plain number of seconds and the newer form with an "s" after it.
    if (Value.ends_with('s'))
        Value.remove_suffix(1);
    // strtod needs a terminated string, which a string_view doesn't promise, hence the copy.
    const std::string Text(Value);
    char* End = nullptr;
    const double Seconds = std::strtod(Text.c_str(), &End);
    // The empty test catches "" and a lone "s", *End catches trailing text, and the negated
    // comparison also rejects NaN, for which Seconds < 0 would be false.
    if (Text.empty() || *End != '\0' || !(Seconds >= 0) || !std::isfinite(Seconds))
        BadFlag(Argument);
    return Seconds;
}

int ParseCount(const char* Argument, std::string_view Value)
{
    const std::string Text(Value);
    char* End = nullptr;
    const long Count = std::strtol(Text.c_str(), &End, 10);
    // A number too large for long comes back from strtol as its limit, so the upper bound rejects
    // it too, and the cast to int below cannot overflow.
    if (Text.empty() || *End != '\0' || Count < 1 || Count > 1000000)
        BadFlag(Argument);
    return static_cast<int>(Count);
}

// One benchmark with one of its arguments, under its full name.
struct TInstance
{
    // Not owned: it points into the registry, which has to outlive the instance.
    const internal::Benchmark* Bench;
    std::vector<std::int64_t> Args;
    std::string Name;
};

std::vector<TInstance> Instances()
{
    std::vector<TInstance> Result;
    for (const auto& B : Registry())
    {
        std::vector<std::vector<std::int64_t>> ArgSets;
        // A benchmark without arguments still needs one instance, so it gets a single empty
        // argument set.
        if (B->Args.empty())
            ArgSets.emplace_back();
        for (const std::int64_t A : B->Args)
            ArgSets.push_back({A});
        for (auto& Args : ArgSets)
        {
            // The suffixes are part of the name the filter sees. A benchmark Foo with argument 8,
            // 100 fixed iterations and 3 repetitions becomes "Foo/8/iterations:100/repeats:3".
            std::string Name = B->BaseName;
            for (const std::int64_t A : Args)
                Name += "/" + std::to_string(A);
            if (B->FixedIterations > 0)
                Name += "/iterations:" + std::to_string(B->FixedIterations);
            if (B->FixedRepetitions > 0)
                Name += "/repeats:" + std::to_string(B->FixedRepetitions);
            if (B->ManualTime)
                Name += "/manual_time";
            Result.push_back({B.get(), std::move(Args), std::move(Name)});
        }
    }
    return Result;
}

struct TResult
{
    IterationCount Iterations = 0;
    double Seconds = 0;    // the whole run: measured, or the sum of the manual times
    std::int64_t Items = 0;
    bool Error = false;
    std::string Message;
};

// The limit for both the growing count and a fixed one. A double holds it exactly, so the growth
// arithmetic can convert it back without loss.
constexpr IterationCount MaxIterations = 1000000000;

// Units per second, the factor that turns seconds into the reported unit. The return after the
// switch covers a value outside the enumerators; UnitName falls back to nanoseconds likewise, so
// number and label agree.
double UnitScale(TimeUnit Unit)
{
    switch (Unit)
    {
    case kNanosecond: return 1e9;
    case kMicrosecond: return 1e6;
    case kMillisecond: return 1e3;
    case kSecond: return 1;
    }
    return 1e9;
}

const char* UnitName(TimeUnit Unit)
{
    switch (Unit)
    {
    case kNanosecond: return "ns";
    case kMicrosecond: return "us";
    case kMillisecond: return "ms";
    case kSecond: return "s";
    }
    return "ns";
}

// 1234567 as "1.23457M", as the real library writes rates.
std::string HumanNumber(double Value)
{
    static constexpr const char* Prefixes[] = {"", "k", "M", "G", "T", "P"};
    std::size_t Index = 0;
    // The index check stops at the last prefix; anything larger keeps "P" with a bigger number in
    // front.
    while (std::fabs(Value) >= 1000 && Index + 1 < std::size(Prefixes))
    {
        Value /= 1000;
        ++Index;
    }
    char Text[64];
    std::snprintf(Text, sizeof Text, "%.6g%s", Value, Prefixes[Index]);
    return Text;
}

std::string FormatTime(double Value)
{
    char Text[64];
    const double Magnitude = std::fabs(Value);
    // Fewer decimals as the value grows: 3.14159 gives "3.14", 42.42 gives "42.4" and 512.3 gives
    // "512".
    std::snprintf(Text, sizeof Text, "%.*f", Magnitude < 10 ? 2 : Magnitude < 100 ? 1 : 0, Value);
    return Text;
}

// One row of the table: the per-iteration time in the benchmark's unit and the item rate.
struct TRow
{
    std::string Name;
    std::string Time;    // with its unit, or "ERROR OCCURRED: ..."
    std::string Iterations;
    std::string Extra;
};

// Each row as soon as it is known: a long run shows its progress.
void PrintRow(std::ostream& Out, const TRow& Row, std::size_t NameWidth)
{
    std::string Line = Row.Name;
    // Taking the maximum means a name longer than the column is kept whole; a plain resize to
    // NameWidth would cut it.
    Line.resize(std::max(Line.size(), NameWidth), ' ');
    // An empty iteration count marks an error row, whose message is free text and so skips the
    // right-aligned columns.
    if (Row.Iterations.empty())
        Line += " " + Row.Time;
    else
    {
        const auto RightAligned = [&](const std::string& Text, std::size_t Width) {
            Line += " " + std::string(Width > Text.size() ? Width - Text.size() : 0, ' ') + Text;
        };
        RightAligned(Row.Time, 15);
        RightAligned(Row.Iterations, 12);
        if (!Row.Extra.empty())
            Line += " " + Row.Extra;
    }
    Out << Line << std::endl;
}

// Values must not be empty, or this divides zero by zero. Median needs at least one value as well.
double Mean(const std::vector<double>& Values)
{
    double Sum = 0;
    for (const double V : Values)
        Sum += V;
    return Sum / static_cast<double>(Values.size());
}

// Taken by value because sorting must not reorder the caller's list. For 1, 2, 4, 8 Half is 2, and
// the result is (2 + 4) / 2 = 3.
double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const std::size_t Half = Values.size() / 2;
    return Values.size() % 2 == 1 ? Values[Half] : (Values[Half - 1] + Values[Half]) / 2;
}

// The sample standard deviation, as the real library reports it.
double StdDev(const std::vector<double>& Values)
{
    // One value has no spread to estimate, and the divisor below would be zero.
    if (Values.size() < 2)
        return 0;
    const double M = Mean(Values);
    double Sum = 0;
    for (const double V : Values)
        Sum += (V - M) * (V - M);
    return std::sqrt(Sum / static_cast<double>(Values.size() - 1));
}

}    // namespace

namespace internal
{

// Runs one instance once for a given number of iterations.
struct TRun
{
    static TResult Once(const TInstance& Instance, IterationCount Iterations)
    {
        // Each run gets a new State, so elapsed time, items and errors never leak from one run
        // into the next.
        State S(Iterations, Instance.Args);
        Instance.Bench->Run(S);
        TResult Result;
        Result.Iterations = Iterations;
        Result.Items = S.ItemsProcessed;
        // Checked before the loop flags, because a benchmark that calls SkipWithError may return
        // without entering its loop or may break out of it, and its own message should win.
        if (S.Error)
        {
            Result.Error = true;
            Result.Message = S.ErrorMessage;
            return Result;
        }
        // Finished is set only when the iterator counts down to zero. A body that never loops, or
        // leaves by break without an error, has no valid time for the full iteration count.
        if (!S.Started || !S.Finished)
        {
            Result.Error = true;
            Result.Message = "the benchmark did not run its timing loop to the end";
            return Result;
        }
        Result.Seconds = Instance.Bench->ManualTime ? S.ManualSeconds : std::chrono::duration<double>(S.Elapsed).count();
        return Result;
    }
};

Benchmark* Benchmark::Name(const std::string& Name)
{
    BaseName = Name;
    return this;
}

Benchmark* Benchmark::Arg(std::int64_t Value)
{
    Args.push_back(Value);
    return this;
}

Benchmark* Benchmark::Unit(TimeUnit Unit)
{
    TimeUnitOf = Unit;
    return this;
}

Benchmark* Benchmark::Iterations(IterationCount Count)
{
    // Zero means "not fixed" in FixedIterations, so the lower bound of 1 keeps an explicit call
    // from turning into automatic growth.
    FixedIterations = std::clamp<IterationCount>(Count, 1, MaxIterations);
    return this;
}

Benchmark* Benchmark::Repetitions(int Count)
{
    FixedRepetitions = std::max(Count, 1);
    return this;
}

Benchmark* Benchmark::ReportAggregatesOnly(bool Value)
{
    AggregatesOnly = Value;
    return this;
}

Benchmark* Benchmark::UseManualTime()
{
    ManualTime = true;
    return this;
}

Benchmark* RegisterBenchmarkInternal(std::unique_ptr<Benchmark> Bench)
{
    Registry().push_back(std::move(Bench));
    return Registry().back().get();
}

std::size_t RunSpecified(std::ostream& Out)
{
    const TFlags& F = Flags();
    std::string Pattern = F.Filter;
    // A leading '-' inverts the selection: "-Foo" picks the names in which Foo is not found. The
    // sign is removed before the rest is compiled as a regular expression.
    const bool Negated = Pattern.starts_with('-');
    if (Negated)
        Pattern.erase(0, 1);
    if (Pattern.empty() || Pattern == "all")
        Pattern = ".";
    std::regex Filter;
    try
    {
        Filter = std::regex(Pattern, std::regex::extended);
    }
    catch (const std::regex_error&)
    {
        std::fprintf(stderr, "error: --benchmark_filter=%s is not a valid regular expression\n", F.Filter.c_str());
        std::exit(1);
    }
    std::vector<TInstance> Selected;
    // regex_search matches anywhere in the name, so a filter needs ^ and $ to pin down a whole
    // one.
    for (TInstance& I : Instances())
        if (std::regex_search(I.Name, Filter) != Negated)
            Selected.push_back(std::move(I));

    // Listing comes before the header and the empty-selection message, so the output is names
    // alone and no benchmark runs.
    if (F.ListTests)
    {
        for (const TInstance& I : Selected)
            Out << I.Name << '\n';
        Out.flush();
        return Selected.size();
    }
    if (Selected.empty())
    {
        std::fprintf(stderr, "Failed to match any benchmarks against regex: %s\n", F.Filter.c_str());
        return 0;
    }

    std::size_t NameWidth = std::string_view("Benchmark").size();
    // Leaves room for the longest aggregate suffix; "_stddev" is as long as "_median", the other
    // two are shorter.
    for (const TInstance& I : Selected)
        NameWidth = std::max(NameWidth, I.Name.size() + std::string_view("_median").size());
    Out << "Wall-clock time per iteration (std::chrono::steady_clock)"
        << (F.DryRun ? "; dry run: one iteration, one repetition" : "") << '\n';
    const std::string Rule(NameWidth + 1 + 15 + 1 + 12 + 1 + 24, '-');
    Out << Rule << '\n';
    PrintRow(Out, {"Benchmark", "Time", "Iterations", ""}, NameWidth);
    Out << Rule << '\n';

    for (const TInstance& I : Selected)
    {
        const Benchmark& B = *I.Bench;
        const double Scale = UnitScale(B.TimeUnitOf);
        const char* UnitText = UnitName(B.TimeUnitOf);
        // A dry run overrides everything, then the benchmark's own setting goes before the
        // command-line flag.
        const int Repetitions = F.DryRun ? 1 : B.FixedRepetitions > 0 ? B.FixedRepetitions : F.Repetitions;

        // The first repetition: a fixed count, or runs growing until one lasts the minimum time
        // (a run that took under a tenth of it says little about the rate: grow tenfold).
        std::vector<TResult> Runs;
        IterationCount Iterations = F.DryRun ? 1 : B.FixedIterations > 0 ? B.FixedIterations : 1;
        for (;;)
        {
            TResult Run = TRun::Once(I, Iterations);
            // With a minimum time of 0 the first run already satisfies this, so the divisions by
            // MinTime below are never reached with zero.
            const bool Done = Run.Error || F.DryRun || B.FixedIterations > 0 || Run.Seconds >= F.MinTime
                || Iterations >= MaxIterations;
            if (Done)
            {
                Runs.push_back(std::move(Run));
                break;
            }
            // Aims 40% past the minimum so that the next run likely suffices. With a minimum of
            // 0.5 s, 1 iteration taking 0.01 s is under a tenth, so 10 follow; if those take 0.1
            // s, the factor is 0.7 / 0.1 = 7 and about 70 come next. The 1e-9 floor avoids
            // dividing by zero.
            double Multiplier = F.MinTime * 1.4 / std::max(Run.Seconds, 1e-9);
            if (Run.Seconds / F.MinTime <= 0.1)
                Multiplier = 10;
            // At least one more iteration each time: 1 times 1.43 would be truncated back to 1 and
            // the loop would never end. The cap is applied before the cast, so the double always
            // fits.
            const double Next = std::max(Multiplier * static_cast<double>(Iterations), static_cast<double>(Iterations) + 1);
            Iterations = static_cast<IterationCount>(std::min(Next, static_cast<double>(MaxIterations)));
        }
        // Further repetitions reuse the count the first one settled on, which makes their times
        // comparable. An error stops them.
        while (!Runs.back().Error && static_cast<int>(Runs.size()) < Repetitions)
            Runs.push_back(TRun::Once(I, Iterations));

        // An error in any repetition replaces the whole result: the good runs before it are not
        // printed.
        if (Runs.back().Error)
        {
            PrintRow(Out, {I.Name, "ERROR OCCURRED: '" + Runs.back().Message + "'", "", ""}, NameWidth);
            continue;
        }
        std::vector<double> Times, Rates;
        for (const TResult& R : Runs)
        {
            // 0.7 s over 70 iterations, in milliseconds, is 0.7 / 70 * 1000 = 10.
            Times.push_back(R.Seconds / static_cast<double>(R.Iterations) * Scale);
            Rates.push_back(R.Seconds > 0 ? static_cast<double>(R.Items) / R.Seconds : 0);
        }
        const bool HasItems = std::any_of(Runs.begin(), Runs.end(), [](const TResult& R) { return R.Items != 0; });
        const auto Rate = [&](double Value) { return HasItems ? "items_per_second=" + HumanNumber(Value) + "/s" : std::string(); };
        const std::string IterationText = std::to_string(Iterations);
        // A single run has no aggregates, so its row is printed even when only aggregates are
        // wanted; otherwise the benchmark would vanish from the table.
        if (Runs.size() == 1 || !B.AggregatesOnly)
            for (std::size_t R = 0; R < Runs.size(); ++R)
                PrintRow(Out, {I.Name, FormatTime(Times[R]) + " " + UnitText, IterationText, Rate(Rates[R])}, NameWidth);
        if (Runs.size() > 1)
        {
            // As the real library does, an aggregate's count is that of the runs behind it.
            const std::string RunsText = std::to_string(Runs.size());
            const double MeanTime = Mean(Times);
            PrintRow(Out, {I.Name + "_mean", FormatTime(MeanTime) + " " + UnitText, RunsText, Rate(Mean(Rates))}, NameWidth);
            PrintRow(Out, {I.Name + "_median", FormatTime(Median(Times)) + " " + UnitText, RunsText, Rate(Median(Rates))},
                NameWidth);
            PrintRow(Out, {I.Name + "_stddev", FormatTime(StdDev(Times)) + " " + UnitText, RunsText, Rate(StdDev(Rates))},
                NameWidth);
            // The standard deviation as a percentage of the mean, so it has no time unit; a zero
            // mean yields 0 instead of a division by zero.
            const double Cv = MeanTime > 0 ? StdDev(Times) / MeanTime * 100 : 0;
            PrintRow(Out, {I.Name + "_cv", FormatTime(Cv) + " %", RunsText, ""}, NameWidth);
        }
    }
    return Selected.size();
}

}    // namespace internal

State::State(IterationCount Iterations, const std::vector<std::int64_t>& Args) : max_iterations(Iterations), Arguments(Args) {}

// After an earlier SkipWithError the timer stays off and the iterator starts with zero iterations.
// The first comparison then ends the loop and still calls FinishLoop.
State::Iterator State::begin()
{
    Started = true;
    if (!Error)
        ResumeTiming();
    return Iterator(this);
}

void State::FinishLoop()
{
    // The last iteration may have left the timer paused, in which case there is no open span to
    // add.
    if (Running)
        PauseTiming();
    Finished = true;
}

void State::PauseTiming()
{
    // Without this check a second pause in a row would add the span since Resumed twice.
    if (!Running)
        return;
    Elapsed += Clock::now() - Resumed;
    Running = false;
}

void State::ResumeTiming()
{
    // Resuming a running timer must not move Resumed forward, or the time since the earlier start
    // would be lost.
    if (Running)
        return;
    Resumed = Clock::now();
    Running = true;
}

void State::SkipWithError(const char* Message)
{
    // The first error keeps its message; later calls change nothing. A null message becomes an
    // empty one, as a std::string cannot be assigned from null.
    if (!Error)
        ErrorMessage = Message ? Message : "";
    Error = true;
}

void Initialize(int* argc, char** argv)
{
    TFlags& F = Flags();
    F = TFlags{};
    if (*argc < 1)
        return;
    // Compacts argv in place: argv[0] stays, recognized flags are dropped and the rest move down
    // in their order. Kept never passes I, so no unread entry is overwritten. When a flag is
    // repeated, the last one counts.
    int Kept = 1;
    for (int I = 1; I < *argc; ++I)
    {
        const std::string_view Argument(argv[I]);
        std::string_view Value;
        if (FlagValue(Argument, "benchmark_filter", Value, false))
            F.Filter = std::string(Value);
        else if (FlagValue(Argument, "benchmark_min_time", Value, false))
            F.MinTime = ParseSeconds(argv[I], Value);
        else if (FlagValue(Argument, "benchmark_repetitions", Value, false))
            F.Repetitions = ParseCount(argv[I], Value);
        else if (FlagValue(Argument, "benchmark_list_tests", Value, true))
            F.ListTests = ParseBool(argv[I], Value);
        else if (FlagValue(Argument, "benchmark_dry_run", Value, true))
            F.DryRun = ParseBool(argv[I], Value);
        else
            argv[Kept++] = argv[I];
    }
    *argc = Kept;
    // Keeps the convention that argv[argc] is null for the shortened list; Kept is at most the old
    // count, so the slot exists.
    argv[Kept] = nullptr;
}

// Meant to follow Initialize, which has taken out the flags it knows. Each leftover is reported,
// not just the first.
bool ReportUnrecognizedArguments(int argc, char** argv)
{
    for (int I = 1; I < argc; ++I)
        std::fprintf(stderr, "%s: error: unrecognized command-line flag: %s\n", argv[0], argv[I]);
    return argc > 1;
}

std::size_t RunSpecifiedBenchmarks()
{
    return internal::RunSpecified(std::cout);
}

void Shutdown() {}

}    // namespace benchmark
