// The font match cache of the fontconfig back end (Linux only; GDI keeps no cache of ours).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/FontMatchCache.h"
#include "platform/graphics/TextEncoding.h"

namespace
{

// The caches this program reads and writes live in a folder of its own, made before any font is
// asked for, so that its answers are its own and the user's caches are left alone.
struct TPrivateCacheHome
{
    std::filesystem::path Folder;
    TPrivateCacheHome()
    {
        std::string Template = (std::filesystem::temp_directory_path() / "tuvelka-bench-XXXXXX").string();
        if (mkdtemp(Template.data()) == nullptr)
            return;
        Folder = Template;
        setenv("XDG_CACHE_HOME", Folder.c_str(), 1);
    }
    ~TPrivateCacheHome()
    {
        std::error_code Ignored;
        if (!Folder.empty())
            std::filesystem::remove_all(Folder, Ignored);
    }
} PrivateCacheHome;

// What a start pays before its first face: reading the match cache that the window's two
// requests leave and checking everything its answers depend on (one stat() per file), warm.
void MatchCacheLoadAndCheck(benchmark::State& State)
{
    GetFont({"MS Sans Serif", -11, 0});
    GetFont({"Arial", FontHeightFromPoints(36, 96), 0});
    SaveFontCaches();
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
