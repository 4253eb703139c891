// Frame cost of a spa-like scene: 300 static treatment targets (boxes, circles, polygons),
// two tools dragged through them, a per-frame component on every target, a timed sequence on
// each tool and a tween on a few targets. The target: one 60 Hz frame's engine work at most
// 1 % of the frame (167 µs).
// At rest: the same targets (300 or 10 000, spread or packed so they overlap their
// neighbours) and nothing moving, no per-frame components: what the engine itself costs a
// frame, and its physics step alone (the engine's cost should follow what moves).
// Tools20: 300 targets and 20 tools dragged through them, frames of 1/60 s, no drawing: the
// headless autoplay's throughput is 16.7 ms over this figure.
#include <benchmark/benchmark.h>

#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/reflection.hpp"
#include "platform/tween.hpp"

namespace spa {
namespace {

class Target : public Component {
    SPA_COMPONENT(Target, Component)
public:
    int hits = 0;
    float alpha = 1;
    void update() override { alpha = std::max(0.0f, alpha - 0.0001f * Time::deltaTime()); }
    void onTriggerStay(Collider&) override { ++hits; }
};

class Tool : public Component {
    SPA_COMPONENT(Tool, Component)
public:
    float phase = 0;
    int beats = 0;
    void start() override { startSequence(pulse()); }
    void update() override {
        phase += Time::deltaTime();
        transform().setLocalPosition({std::sin(phase) * 9, std::cos(phase * 0.7f) * 5, 0});
    }
    Sequence pulse() {
        for (;;) {
            co_await seconds(0.25);
            ++beats;
        }
    }
};

void buildScene(Engine& e) {
    for (int i = 0; i < 300; ++i) {
        GameObject& o = e.createObject("t" + std::to_string(i));
        o.transform().setLocalPosition({-10 + static_cast<float>(i % 20), -6 + static_cast<float>(i / 20) * 0.8f, 0});
        o.addComponent<Target>();
        switch (i % 3) {
            case 0: o.addComponent<BoxCollider2D>().size = {0.4f, 0.4f}; break;
            case 1: o.addComponent<CircleCollider2D>().radius = 0.25f; break;
            default: o.addComponent<PolygonCollider2D>().points = {{-0.2f, -0.2f}, {0.25f, -0.15f}, {0.1f, 0.3f}}; break;
        }
        if (i % 30 == 0) Tween::scale(o, {1.2f, 1.2f, 1}, 1.0f).loops(-1, LoopType::Yoyo);
    }
    for (int k = 0; k < 2; ++k) {
        GameObject& t = e.createObject("tool" + std::to_string(k));
        t.addComponent<Tool>().phase = static_cast<float>(k) * 1.7f;
        t.addComponent<CircleCollider2D>().radius = 0.6f;
    }
}

void BM_Frame300Targets(benchmark::State& state) {
    Engine e;
    buildScene(e);
    for (int i = 0; i < 60; ++i) e.runFrameSeconds(1.0 / 60);
    for (auto _ : state) e.runFrameSeconds(1.0 / 60);
    state.counters["overlaps"] = static_cast<double>(e.physics().overlapCount());
}
BENCHMARK(BM_Frame300Targets)->Unit(benchmark::kMicrosecond);

void buildRestingScene(Engine& e, int count, bool packed) {
    const int cols = packed ? 100 : 20;
    const float pitch = packed ? 0.25f : 1.0f;
    for (int i = 0; i < count; ++i) {
        GameObject& o = e.createObject("t" + std::to_string(i));
        o.transform().setLocalPosition(
            {-10 + pitch * static_cast<float>(i % cols), -6 + pitch * 0.8f * static_cast<float>(i / cols), 0});
        switch (i % 3) {
            case 0: o.addComponent<BoxCollider2D>().size = {0.4f, 0.4f}; break;
            case 1: o.addComponent<CircleCollider2D>().radius = 0.25f; break;
            default: o.addComponent<PolygonCollider2D>().points = {{-0.2f, -0.2f}, {0.25f, -0.15f}, {0.1f, 0.3f}}; break;
        }
    }
}

void BM_FrameAtRest(benchmark::State& state) {
    Engine e;
    buildRestingScene(e, static_cast<int>(state.range(0)), state.range(1) != 0);
    for (int i = 0; i < 10; ++i) e.runFrameSeconds(1.0 / 60);
    for (auto _ : state) e.runFrameSeconds(1.0 / 60);
    state.counters["overlaps"] = static_cast<double>(e.physics().overlapCount());
}
BENCHMARK(BM_FrameAtRest)->ArgNames({"colliders", "packed"})->Args({300, 0})->Args({10000, 0})->Args({300, 1})
    ->Args({10000, 1})->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepAtRest(benchmark::State& state) {
    Engine e;
    buildRestingScene(e, static_cast<int>(state.range(0)), state.range(1) != 0);
    for (int i = 0; i < 10; ++i) e.runFrameSeconds(1.0 / 60);
    for (auto _ : state) e.physics().step();
}
BENCHMARK(BM_PhysicsStepAtRest)->ArgNames({"colliders", "packed"})->Args({300, 0})->Args({10000, 0})->Args({300, 1})
    ->Args({10000, 1});

void BM_FrameTools20(benchmark::State& state) {
    Engine e;
    buildScene(e);
    for (int k = 2; k < 20; ++k) {
        GameObject& t = e.createObject("tool" + std::to_string(k));
        t.addComponent<Tool>().phase = static_cast<float>(k) * 1.7f;
        t.addComponent<CircleCollider2D>().radius = 0.6f;
    }
    for (int i = 0; i < 60; ++i) e.runFrameSeconds(1.0 / 60);
    for (auto _ : state) e.runFrameSeconds(1.0 / 60);
    state.counters["realtime_x"] = benchmark::Counter(1.0 / 60, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FrameTools20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spa

BENCHMARK_MAIN();
