// The foot spa's costs: loading the scene (target: at most 16 ms, one frame), the game logic of
// its busiest frame (target: at most 167 us) and a headless frame drawn at 1280 x 720 (target:
// at most 4 ms, sprite cache warm).
//
// The busiest frame is the shower's first working step over a foot: its water overlaps a
// dozen bubbles at once, and every one of them is counted, rinsed off and shown on the bar in
// that step. The frame is timed whole (input, physics with its trigger events, updates,
// sequences, tweens), as the engine runs it, but without drawing.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

#include "scene_bench.hpp"
#include "platform/engine.hpp"
#include "platform/renderer.hpp"
#include "platform/scene_loader.hpp"

namespace {

std::unique_ptr<spa::Engine> footSpa(benchmark::State& state) { return spa::bench::loadScene(state, "FootSPA"); }

void BM_FootSpaLoads(benchmark::State& state) { spa::bench::sceneLoad(state, "FootSPA"); }
BENCHMARK(BM_FootSpaLoads)->Unit(benchmark::kMillisecond);

void BM_FootSpaBusiestFrameLogic(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    int rinsed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = footSpa(state);
        engine->runFrameSeconds(1.0 / 60);
        spa::GameObject* shower = engine->findByPath("Tools/Shower");
        if (!shower) {
            state.SkipWithError("no shower");
            break;
        }
        shower->setActive(true);
        engine->runFrameSeconds(1.0 / 60);
        shower->transform().setPosition({-1.3f, -1.2f, 0});
        engine->runFrameSeconds(0.02);  // the overlaps start
        state.ResumeTiming();
        engine->runFrameSeconds(0.02);  // one physics step of them: every bubble under the water
        state.PauseTiming();
        int left = 0;
        if (spa::GameObject* bubbles = engine->findByPath("Feet/Bubbles"))
            for (auto& b : bubbles->children()) left += b->activeSelf();
        rinsed = 54 - left;
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["bubbles_rinsed"] = rinsed;
}
BENCHMARK(BM_FootSpaBusiestFrameLogic)->Unit(benchmark::kMicrosecond);

void BM_FootSpaDrawsAHeadlessFrame(benchmark::State& state) {
    auto engine = footSpa(state);
    if (!engine) return;
    engine->runFrameSeconds(1.0 / 60);
    spa::bench::headlessDraw(state, *engine, [&] { engine->runFrameSeconds(1.0 / 60); });
}
BENCHMARK(BM_FootSpaDrawsAHeadlessFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
