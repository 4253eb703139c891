// The eating scene's frames in the headless renderer at 1280 x 720: a frame at rest with
// N bites already taken (the cut copies of the foods are kept, so this should cost what a
// frame without bites costs), and the frame right after a new bite (the bitten food's copy
// is cut again). Bites are spread over the seven foods, as a child's taps would be.
// Argument: bites already taken (0, 20, 200).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

#include "scene_bench.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/renderer.hpp"
#include "platform/scene_loader.hpp"

namespace {

const spa::Vec2 kFoods[] = {{-4.95f, 1.1f}, {-1.65f, 1.1f}, {1.65f, 1.1f}, {4.95f, 1.1f},
                            {-3.3f, -2.35f}, {0, -2.35f},   {3.3f, -2.35f}};

struct EatingScene {
    EatingScene() {
        engine.setScreenSize({1280, 720});
        engine.setSceneProvider(spa::bench::gameLoader().provider());
        std::string error;
        ok = engine.loadSceneNow("Eating", &error);
        engine.runFrameSeconds(1.0 / 60);
        ok = ok && canvas.ok();
    }
    // A tap on food k, off its centre by a little that changes with n.
    void bite(int n) {
        const spa::Vec2 f = kFoods[n % 7];
        const float dx = static_cast<float>((n * 37) % 9 - 4) * 0.2f, dy = static_cast<float>((n * 53) % 9 - 4) * 0.2f;
        const spa::Vec2 s = engine.mainCamera()->worldToScreen({f.x + dx, f.y + dy, 0});
        engine.pointerDown({s.x, s.y});
        engine.runFrameSeconds(1.0 / 60);
        engine.pointerUp({s.x, s.y});
        engine.runFrameSeconds(1.0 / 60);
    }
    void draw() { canvas.draw(engine); }
    spa::Engine engine;
    bool ok = false;
    spa::bench::HeadlessCanvas canvas;
};

void BM_EatingFrameAtRest(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    EatingScene s;
    if (!s.ok) {
        state.SkipWithError("the eating scene does not load");
        return;
    }
    for (int i = 0; i < state.range(0); ++i) s.bite(i);
    s.draw();
    for (auto _ : state) {
        s.engine.runFrameSeconds(1.0 / 60);
        s.draw();
    }
    state.SetLabel(std::to_string(state.range(0)) + " bites");
}
BENCHMARK(BM_EatingFrameAtRest)->Arg(0)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_EatingFrameAfterANewBite(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    EatingScene s;
    if (!s.ok) {
        state.SkipWithError("the eating scene does not load");
        return;
    }
    int n = 0;
    for (; n < state.range(0); ++n) s.bite(n);
    s.draw();
    for (auto _ : state) {
        state.PauseTiming();
        s.bite(n++);
        state.ResumeTiming();
        s.draw();
    }
    state.SetLabel(std::to_string(state.range(0)) + " bites before");
}
BENCHMARK(BM_EatingFrameAfterANewBite)->Arg(0)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
