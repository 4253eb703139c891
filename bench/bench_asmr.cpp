// The ASMR makeover's costs: loading its scene (target 16 ms: one frame), its busiest frame of
// game logic (target 167 us, a tenth of a 60 fps frame): the soap scrubbing over the 80 live
// spots while both per-frame cross-fades run, and its headless draw at 1280 x 720 (target 4 ms).
// The busy state is set up through the controller directly (the scene's own tests play it
// with pointer input); each timed frame is one engine frame with the soap one step further.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <memory>
#include <string>

#include "asmr/mainscene.hpp"
#include "scene_bench.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/renderer.hpp"
#include "platform/scene_loader.hpp"
#include "platform/ui.hpp"
#include "shell/game_manager.hpp"

namespace {

using spa::bench::loadScene;

std::unique_ptr<spa::Engine> loaded(benchmark::State& state) { return loadScene(state, "ASMRGame"); }

void BM_AsmrSceneLoad(benchmark::State& state) { spa::bench::sceneLoad(state, "ASMRGame"); }
BENCHMARK(BM_AsmrSceneLoad)->Unit(benchmark::kMillisecond);

// The soap live on its 80 spots, the wipe-in (all three gates open) and the wipe-out running.
struct Busy {
    std::unique_ptr<spa::Engine> engine;
    spa::Mainscene* m = nullptr;
    spa::GameObject* soap = nullptr;
    int frame = 0;
    explicit Busy(benchmark::State& state) : engine(loaded(state)) {
        if (!engine) return;
        engine->runFrameSeconds(1.0 / 60);
        m = spa::Mainscene::Instance.get();
        for (int n : {17, 18, 51, 25, 26}) m->on({n});
        soap = m->item(17);
        soap->getComponent<spa::BoxCollider2D>()->setEnabled(true);
        auto& g = spa::GameManager1::Instance();
        g.check10 = g.check11 = true;
        m->Animenable = m->Animdisable = true;
        engine->runFrameSeconds(1.0 / 60);
    }
    // One frame of the scrub: the soap sweeps the rows of spots as a child does.
    void step() {
        const float x = -430 + static_cast<float>((frame * 23) % 420);
        const float y = 160 - 52 * static_cast<float>((frame / 18) % 8);
        soap->transform().setPosition({x, y, 0});
        engine->runFrameSeconds(1.0 / 60);
        ++frame;
    }
};

void BM_AsmrBusiestFrame(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    std::unique_ptr<Busy> busy;
    double worstUs = 0;
    long foamed = 0;
    for (auto _ : state) {
        // A fresh scene every 70 frames, so the soap always meets unfoamed spots (set up untimed).
        if (!busy || busy->frame == 70) {
            if (busy) foamed += spa::GameManager1::Instance().i;
            busy = std::make_unique<Busy>(state);
            if (!busy->engine) return;
        }
        const auto t0 = std::chrono::steady_clock::now();
        busy->step();
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(us / 1e6);
        if (us > worstUs) worstUs = us;
    }
    state.counters["worst_us"] = worstUs;
    state.counters["spots_per_frame"] = static_cast<double>(foamed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AsmrBusiestFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_AsmrHeadlessDraw(benchmark::State& state) {
    Busy busy(state);
    if (!busy.engine) return;
    spa::bench::headlessDraw(state, *busy.engine, [&] { busy.step(); });
}
BENCHMARK(BM_AsmrHeadlessDraw)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
