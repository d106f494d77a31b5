// The font match cache of the fontconfig back end (Linux only; GDI keeps no cache of ours).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/FontMatchCache.h"
#include "platform/graphics/TextEncoding.h"

namespace
{

// What a start pays before its first face: reading the match cache that the window's two
// requests leave and checking everything its answers depend on (one stat() per file), warm.
void MatchCacheLoadAndCheck(benchmark::State& State)
{
    GetFont({"MS Sans Serif", -11, 0});
    GetFont({"Arial", FontHeightFromPoints(36, 96), 0});
    const std::string Path = DefaultFontMatchCachePath();
    for (auto _ : State)
    {
        TFontMatchCache Cache;
        if (!Cache.Load(Path))
        {
            State.SkipWithError("the match cache does not hold");
            break;
        }
        benchmark::DoNotOptimize(Cache.Find("Arial", 0));
    }
}

BENCHMARK(MatchCacheLoadAndCheck)->Unit(benchmark::kMicrosecond);

}    // namespace
