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

#include "app/game_app.hpp"
#include "platform/engine.hpp"
#include "platform/renderer.hpp"
#include "platform/scene_loader.hpp"

namespace {

const spa::SceneLoader& loader() {
    static const spa::SceneLoader l = [] {
        spa::registerAllComponents();
        return spa::SceneLoader(SPA_SOURCE_CONTENT);
    }();
    return l;
}

std::unique_ptr<spa::Engine> footSpa(benchmark::State& state) {
    auto engine = std::make_unique<spa::Engine>();
    engine->setScreenSize({1280, 720});
    engine->setSceneProvider(loader().provider());
    std::string error;
    if (!engine->loadSceneNow("FootSPA", &error)) state.SkipWithError(error.c_str());
    return engine;
}

void BM_FootSpaLoads(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    for (auto _ : state) {
        auto engine = footSpa(state);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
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
    spdlog::set_level(spdlog::level::err);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    const SDL_Rect area{0, 0, 1280, 720};
    auto engine = footSpa(state);
    spa::RendererOptions o;
    o.contentDir = SPA_SOURCE_CONTENT;
    auto renderer = std::make_unique<spa::Renderer>(sdl, o);
    engine->runFrameSeconds(1.0 / 60);
    renderer->draw(*engine, area);  // the first frame rasterises the sprites
    for (auto _ : state) {
        engine->runFrameSeconds(1.0 / 60);
        renderer->draw(*engine, area);
        SDL_RenderFlush(sdl);
    }
    renderer.reset();
    engine.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_FootSpaDrawsAHeadlessFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
