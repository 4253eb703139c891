// Frame cost of a spa-like scene: 300 static treatment targets (boxes, circles, polygons),
// two tools dragged through them, a per-frame component on every target, a timed sequence on
// each tool and a tween on a few targets. The target: one 60 Hz frame's engine work at most
// 1 % of the frame (167 µs).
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

}  // namespace
}  // namespace spa

BENCHMARK_MAIN();
