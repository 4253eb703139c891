// The hand spa's costs against the game's budgets: building the scene file (at most one frame,
// 16 ms); the busiest frames' game logic (at most 1 % of a 60 Hz frame, 167 µs): the soap
// sweeping the hundred bubbles and the shower rinsing them; one later frame drawn headless at
// 1280 x 720 (at most 4 ms), in the wash and in the nail care.
//
// The sweeps start over every pass (bubbles back on, counters back up, outside the timing), so
// each timed frame is one where the tool is over the foam.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "scene_bench.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/renderer.hpp"
#include "platform/scene_loader.hpp"
#include "platform/sprite_renderer.hpp"
#include "spa/hand/tools.hpp"
#include "spa/hand/wash.hpp"

namespace {

std::unique_ptr<spa::Engine> handSpa(benchmark::State& state) {
    auto e = spa::bench::loadScene(state, "HandSPA");
    if (e) e->runFrameSeconds(1.0 / 60);
    return e;
}

void BM_HandSpaLoad(benchmark::State& state) { spa::bench::sceneLoad(state, "HandSPA"); }
BENCHMARK(BM_HandSpaLoad)->Unit(benchmark::kMillisecond);

// Puts every bubble back, foamed or not, with its trigger area on.
void resetBubbles(spa::GameObject& bubbles) {
    bubbles.setActive(true);
    for (int i = 0; auto* b = bubbles.child(i); ++i) {
        b->setActive(true);
        if (auto* c = b->getComponent<spa::Collider>()) c->setEnabled(true);
    }
}

// A frame of the soap (arg 0) or the shower (arg 1) going along the rows of bubbles.
void BM_HandSpaSweepFrame(benchmark::State& state) {
    auto e = handSpa(state);
    spa::GameObject* bubbles = e->findByPath("Wash/Hands/BubleObj");
    const bool shower = state.range(0) == 1;
    spa::GameObject* tool = e->findByPath(shower ? "Tools/Shower" : "Tools/ChildSoap");
    if (!bubbles || !tool) {
        state.SkipWithError("the scene lacks its bubbles or tool");
        return;
    }
    tool->setActive(true);
    state.SetLabel(shower ? "shower" : "soap");
    constexpr int kPass = 120;  // frames along one pass over both hands
    int frame = 0;
    long hits = 0;
    std::vector<double> took;
    auto* soap = tool->getComponent<spa::HandSoap>();
    auto* water = tool->child(1) ? tool->child(1)->getComponent<spa::HandShower>() : nullptr;
    for (auto _ : state) {
        if (frame % kPass == 0) {
            state.PauseTiming();
            if (frame > 0) hits += (1 << 30) - (soap ? soap->bubblecount : water ? water->counter : 0);
            resetBubbles(*bubbles);
            if (soap) soap->bubblecount = 1 << 30;
            if (water) water->counter = 1 << 30;
            state.ResumeTiming();
        }
        const float t = static_cast<float>(frame % kPass) / kPass;
        const int row = (frame / kPass) % 3;
        const float x = -4.7f + 6.6f * t;
        tool->transform().setPosition({x, shower ? -1.0f : -2.25f - 1.1f * static_cast<float>(row), 0});
        const auto t0 = std::chrono::steady_clock::now();
        e->runFrameSeconds(1.0 / 60);
        took.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        ++frame;
    }
    // The slowest 1 % of frames (the worst single one is mostly the machine's own noise).
    if (!took.empty()) {
        std::sort(took.begin(), took.end());
        state.counters["p99_frame_us"] = took[took.size() * 99 / 100];
    }
    // Bubbles treated per pass (50 to 100: each is counted once per pass).
    state.counters["bubbles_per_pass"] = static_cast<double>(hits) / std::max(1, frame / kPass - 1);
}
BENCHMARK(BM_HandSpaSweepFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One later frame drawn headless at 1280 x 720: the wash (arg 0) or the nail care (arg 1).
void BM_HandSpaDraw(benchmark::State& state) {
    auto e = handSpa(state);
    if (state.range(0) == 1) {
        if (spa::GameObject* wash = e->findByPath("Wash")) wash->setActive(false);
        if (spa::GameObject* after = e->findByPath("AfterWash")) after->setActive(true);
        e->runFrameSeconds(1.0 / 60);
    }
    state.SetLabel(state.range(0) ? "nail care" : "wash");
    spa::bench::headlessDraw(state, *e, [&] { e->runFrameSeconds(1.0 / 60); });
}
BENCHMARK(BM_HandSpaDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
