/*
 * Times the index and ideal weight calculations, each in two implementations, over a fixed grid of
 * whole-number inputs. One iteration is a full sweep of the grid, while the items processed count
 * single calls.
 */
#include <benchmark/benchmark.h>

#include "model/IndexModel.h"

namespace
{

// The function is a template argument, so each instantiation calls a target fixed at compile time.
template <std::int32_t (*Index)(std::int16_t, std::int16_t)>
void IndexOverTheRange(benchmark::State& State)
{
    for (auto _ : State)
        for (std::int16_t Height = 150; Height <= 210; ++Height)
            for (std::int16_t Weight = 40; Weight <= 160; ++Weight)
                benchmark::DoNotOptimize(Index(Height, Weight));
    // 150 to 210 is 61 heights and 40 to 160 is 121 weights: 7381 calls, the number in the
    // benchmark names.
    State.SetItemsProcessed(State.iterations() * 61 * 121);
}

template <std::int32_t (*Ideal)(std::int32_t, std::int32_t)>
void IdealWeightOverTheRange(benchmark::State& State)
{
    for (auto _ : State)
        for (std::int32_t Height = 150; Height <= 210; ++Height)
            for (std::int32_t Target = 20; Target <= 25; ++Target)
                benchmark::DoNotOptimize(Ideal(Height, Target));
    State.SetItemsProcessed(State.iterations() * 61 * 6);
}

BENCHMARK(IndexOverTheRange<CalcIndex>)->Name("CalcIndex/hardware/7381");
BENCHMARK(IndexOverTheRange<CalcIndexSoft>)->Name("CalcIndex/software/7381");
BENCHMARK(IdealWeightOverTheRange<CalcIdealWeight>)->Name("CalcIdealWeight/hardware/366");
BENCHMARK(IdealWeightOverTheRange<CalcIdealWeightSoft>)->Name("CalcIdealWeight/software/366");

}    // namespace
