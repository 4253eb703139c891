// Keyed tracks: the frame cost of 300 animators with 4 tracks each (position, rotation, scale
// and alpha, eased, looping), against the same 300 sprites with their clips but no animator,
// and with nothing at all. Targets: the animators at most 50 µs a frame (the difference of the
// first two); a scene without animators pays nothing for animation (no pass over objects runs
// unless an animator does: the plain frame is the engine's own).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/animation.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/sprite_renderer.hpp"

namespace spa {
namespace {

enum class Kind { Plain, ClipsOnly, Animated };

void buildScene(Engine& e, Kind kind) {
    for (int i = 0; i < 300; ++i) {
        GameObject& o = e.createObject("s" + std::to_string(i));
        o.transform().setLocalPosition({-10 + static_cast<float>(i % 20), -6 + static_cast<float>(i / 20) * 0.8f, 0});
        o.addComponent<SpriteRenderer>().sprite = "shared/sponge";
        if (kind == Kind::Plain) continue;
        auto clip = std::make_unique<AnimationClip>();
        clip->clipName = "Idle";
        clip->length = 1.0f + static_cast<float>(i % 7) * 0.1f;  // out of step with each other
        clip->loop = true;
        clip->tracks = {"position: 0 0 0, 0.5 0 0.2 InOutSine, 1 0 0 InOutSine",
                        "rotation: 0 0, 0.25 8 OutSine, 0.75 -8 InOutSine, 1 0 InOutSine",
                        "scale: 0 1, 0.5 1.1 InOutSine, 1 1 InOutSine", "alpha: 0 1, 0.5 0.6, 1 1"};
        o.addComponent(std::move(clip));
        if (kind == Kind::ClipsOnly) continue;
        auto anim = std::make_unique<Animator>();
        anim->defaultClip = "Idle";
        o.addComponent(std::move(anim));
    }
}

void frameOf(benchmark::State& state, Kind kind) {
    registerMediaComponents();
    registerRenderComponents();
    Engine e;
    buildScene(e, kind);
    for (int i = 0; i < 60; ++i) e.runFrameSeconds(1.0 / 60);
    for (auto _ : state) e.runFrameSeconds(1.0 / 60);
}

void BM_Frame300SpritesNoAnimators(benchmark::State& state) { frameOf(state, Kind::Plain); }
void BM_Frame300SpritesWithClipsNoAnimators(benchmark::State& state) { frameOf(state, Kind::ClipsOnly); }
void BM_Frame300Animators4Tracks(benchmark::State& state) { frameOf(state, Kind::Animated); }
BENCHMARK(BM_Frame300SpritesNoAnimators)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame300SpritesWithClipsNoAnimators)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame300Animators4Tracks)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spa

BENCHMARK_MAIN();
