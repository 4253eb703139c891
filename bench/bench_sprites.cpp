// Sprite costs the game feels: a cache hit (paid by every sprite on screen, every frame: it
// must be a hash lookup, well under a microsecond), a first rasterisation (paid once per
// sprite and size, when a scene starts: milliseconds are fine, a background is the worst),
// and the hit rate of a busy scene over ten seconds of play.
//
// The scene model: 300 sprites on screen drawn for 600 frames, using the shared kit at the
// few sizes a scene really uses (bubbles and drops in three sizes, and so on). A second run
// gives every sprite a size of its own, the worst a renderer could do: its misses are then
// all first-time rasters, which no cache can avoid, so its rate is the floor to compare with.
#include "platform/sprites.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kSprites = std::filesystem::path(SPA_SOURCE_CONTENT) / "sprites";

void BM_SurfaceHit(benchmark::State& state) {
    spa::SpriteLibrary lib(kSprites);
    benchmark::DoNotOptimize(lib.surface("shared/sponge", 256, 256));
    for (auto _ : state) benchmark::DoNotOptimize(lib.surface("shared/sponge", 256, 256));
    state.counters["hit_rate"] = lib.stats().hitRate();
}
BENCHMARK(BM_SurfaceHit);

// First raster of an already parsed sprite at a size.
void BM_FirstRaster(benchmark::State& state, const char* name, int w, int h) {
    spa::SpriteLibrary lib(kSprites);
    if (lib.isPlaceholder(name)) {
        state.SkipWithError("sprite missing");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        lib.clearCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(lib.surface(name, w, h));
    }
    state.counters["Mpix"] = benchmark::Counter(static_cast<double>(w) * h * 1e-6 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_FirstRaster, bubble_64, "shared/soap_bubble", 64, 64)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FirstRaster, sponge_256, "shared/sponge", 256, 256)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FirstRaster, sponge_1024, "shared/sponge", 1024, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FirstRaster, dirt_128_blurred, "shared/dirt_spot", 128, 128)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FirstRaster, background_1080p, "shared/background_bathroom", 1920, 1080)
    ->Unit(benchmark::kMillisecond);

// Reading and parsing a file plus its first raster: what a sprite costs the first time a
// scene names it.
void BM_LoadParseAndRaster(benchmark::State& state) {
    for (auto _ : state) {
        spa::SpriteLibrary lib(kSprites);
        benchmark::DoNotOptimize(lib.surface("shared/sponge", 256, 256));
    }
}
BENCHMARK(BM_LoadParseAndRaster)->Unit(benchmark::kMicrosecond);

struct Instance {
    const char* name;
    int w, h;
};

// 300 sprites of the shared kit at the sizes a scene would use them.
std::vector<Instance> busyScene(bool everyOneItsOwnSize) {
    struct Kind {
        const char* name;
        int count;
        std::vector<std::pair<int, int>> sizes;
    };
    const std::vector<Kind> kinds = {
        {"shared/background_bathroom", 1, {{1920, 1080}}},
        {"shared/soap_bubble", 120, {{32, 32}, {48, 48}, {64, 64}}},
        {"shared/water_drop", 60, {{24, 24}, {32, 32}, {48, 48}}},
        {"shared/sparkle", 40, {{32, 32}, {64, 64}}},
        {"shared/dirt_spot", 30, {{96, 96}, {128, 128}}},
        {"shared/star", 20, {{64, 64}, {128, 128}}},
        {"shared/button_round", 10, {{160, 160}}},
        {"shared/lock", 6, {{128, 128}}},
        {"shared/panel", 4, {{400, 300}}},
        {"shared/progress_bar_back", 3, {{512, 64}}},
        {"shared/progress_bar_fill", 3, {{512, 64}}},
        {"shared/sponge", 2, {{256, 256}}},
        {"shared/hint_hand", 1, {{256, 256}}},
    };
    std::vector<Instance> out;
    int serial = 0;
    for (const Kind& k : kinds) {
        for (int i = 0; i < k.count; ++i, ++serial) {
            auto [w, h] = k.sizes[static_cast<std::size_t>(i) % k.sizes.size()];
            if (everyOneItsOwnSize && k.count > 1) w += serial % 97, h += serial % 97;
            out.push_back({k.name, w, h});
        }
    }
    return out;
}

// One draw in the busy scene once everything is cached: the per-sprite, per-frame cost.
void BM_SurfaceHitInBusyScene(benchmark::State& state) {
    const auto scene = busyScene(false);
    spa::SpriteLibrary lib(kSprites);
    for (const Instance& s : scene) lib.surface(s.name, s.w, s.h);
    lib.resetStats();
    std::size_t i = 0;
    for (auto _ : state) {
        const Instance& s = scene[i++ % scene.size()];
        benchmark::DoNotOptimize(lib.surface(s.name, s.w, s.h));
    }
    state.counters["hit_rate"] = lib.stats().hitRate();
}
BENCHMARK(BM_SurfaceHitInBusyScene);

void BM_Scene300Sprites600Frames(benchmark::State& state) {
    const auto scene = busyScene(state.range(0) != 0);
    spa::SpriteCacheStats last;
    for (auto _ : state) {
        spa::SpriteLibrary lib(kSprites);
        for (int frame = 0; frame < 600; ++frame)
            for (const Instance& s : scene) benchmark::DoNotOptimize(lib.surface(s.name, s.w, s.h));
        last = lib.stats();
    }
    state.counters["sprites"] = static_cast<double>(scene.size());
    state.counters["draws"] = static_cast<double>(last.hits + last.misses);
    state.counters["misses"] = static_cast<double>(last.misses);
    state.counters["hit_rate_pct"] = 100.0 * last.hitRate();
    state.counters["cache_MiB"] = static_cast<double>(last.bytes) / (1 << 20);
}
BENCHMARK(BM_Scene300Sprites600Frames)->Arg(0)->Arg(1)->ArgName("own_sizes")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
