#include <benchmark/benchmark.h>

#include <string>

#include "platform/graphics/DeviceContext.h"
#include "platform/graphics/TextEncoding.h"

namespace
{

// One paint of the result gauge as the window does it: the panel face over the 100 × 100 box,
// the circle in the class colour, the two extents that centre the number, and the number drawn
// opaque in 36-point Arial. The face is fetched before timing, as the cache holds it after the
// first paint.
void GaugePaint(benchmark::State& State)
{
    TSurface Surface(100, 100);
    const auto Font = GetFont({"Arial", FontHeightFromPoints(36, 96), 0});
    benchmark::DoNotOptimize(Font->Glyph('2'));
    benchmark::DoNotOptimize(Font->Glyph('4'));
    for (auto _ : State)
    {
        TDeviceContext DC(Surface);
        DC.FillRect({0, 0, 100, 100}, clBtnFace);
        DC.SetBrush({clGreen, bsSolid});
        DC.Ellipse(0, 0, 100, 100);
        DC.SetFont(Font);
        DC.SetTextColor(clWhite);
        DC.SetBackgroundColor(clGreen);
        DC.SetBackgroundMode(bmOpaque);
        const int Width = DC.TextExtent("24").Width;
        const int Height = DC.TextExtent("24").Height;
        DC.TextOut((100 - Width) / 2, (100 - Height) / 2, "24");
        benchmark::DoNotOptimize(Surface.Data());
        benchmark::ClobberMemory();
    }
}

// A known name at a new size: FreeType loading and sizing only, the match comes from the cache.
// Heights and styles never repeat within 7904 requests, across repetitions too.
void NewSizeOfAKnownFace(benchmark::State& State)
{
    GetFont({"Arial", -11, 0});
    static int Count = 0;
    for (auto _ : State)
    {
        const int Height = 12 + Count % 988;
        const auto Style = static_cast<TFontStyles>((Count / 988) % 4);
        const int Sign = (Count / (988 * 4)) % 2 == 0 ? -1 : 1;
        benchmark::DoNotOptimize(GetFont({"Arial", Sign * Height, Style}));
        ++Count;
    }
}

// A name never seen: our substitution and one fontconfig match (fontconfig already
// initialised), then the face from the cache.
void FirstRequestOfAName(benchmark::State& State)
{
    GetFont({"Arial", -11, 0});
    static int Count = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(GetFont({"Unknown Face " + std::to_string(Count++), -11, 0}));
}

BENCHMARK(GaugePaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(NewSizeOfAKnownFace)->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(FirstRequestOfAName)->Unit(benchmark::kMicrosecond)->Iterations(500);

}    // namespace
