// The facial spa's costs: building the scene from its file (target: within a frame, 16 ms),
// its busiest frame of game logic (the stage-1 shower sweeping a row of the 80 bubble spots,
// every spot's trigger on: target 167 us, a tenth of a 60 Hz frame) and a headless frame drawn
// at 1280 x 720 once the sprites are in the cache (target 4 ms).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

#include "app/game_app.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/renderer.hpp"
#include "platform/scene_loader.hpp"
#include "spa/facial/soap.hpp"

namespace {

const spa::SceneLoader& loader() {
    static const spa::SceneLoader l = [] {
        spa::registerAllComponents();
        return spa::SceneLoader(SPA_SOURCE_CONTENT);
    }();
    return l;
}

std::unique_ptr<spa::Engine> facialSpa(benchmark::State& state) {
    auto engine = std::make_unique<spa::Engine>();
    engine->setScreenSize({1280, 720});
    engine->setSceneProvider(loader().provider());
    std::string error;
    if (!engine->loadSceneNow("FacialSPA", &error)) state.SkipWithError(error.c_str());
    return engine;
}

void BM_FacialSceneLoad(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<spa::Engine>();
        engine->setScreenSize({1280, 720});
        engine->setSceneProvider(loader().provider());
        state.ResumeTiming();
        std::string error;
        if (!engine->loadSceneNow("FacialSPA", &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FacialSceneLoad)->Unit(benchmark::kMillisecond);

// The rinse: the 80 spots' triggers on (as the finished soap leaves them), the shower's water
// going along the widest row and back, one frame per step, and never finishing (a spot it
// rinses is switched back on, so every frame has the full work of a rinse).
void BM_FacialShowerFrame(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    auto engine = facialSpa(state);
    engine->runFrameSeconds(1.0 / 60);
    spa::GameObject* spots = engine->findByPath("Face/SoapSpots");
    spa::GameObject* shower = engine->findByPath("SoapBuble/Shower1");
    spa::GameObject* water = engine->findByPath("SoapBuble/Shower1/SoapShowerparticle");
    auto* rinse = water ? water->getComponent<spa::Shower>() : nullptr;
    if (!spots || !shower || !rinse) {
        state.SkipWithError("no soap spots or shower");
        return;
    }
    int rinsed = 0;
    for (int k = 0; spa::GameObject* s = spots->child(k); ++k)
        if (auto* c = s->getComponent<spa::Collider>()) c->setEnabled(true);
    int frame = 0;
    for (auto _ : state) {
        const float t = static_cast<float>(frame++ % 120) / 60.0f;
        const float x = -3.6f + 4.2f * (t < 1 ? t : 2 - t);
        shower->transform().setPosition({x + 0.2f, -4.3f, 0});  // its water on the row at y -5.3
        engine->runFrameSeconds(1.0 / 60);
        state.PauseTiming();
        rinsed += spa::Shower::values.counterStart - rinse->counter;
        rinse->counter = spa::Shower::values.counterStart;
        for (int k = 0; spa::GameObject* s = spots->child(k); ++k)
            if (!s->activeSelf()) s->setActive(true);
        state.ResumeTiming();
    }
    state.counters["spots_rinsed_per_frame"] = benchmark::Counter(rinsed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FacialShowerFrame)->Unit(benchmark::kMicrosecond);

void BM_FacialFrameDraw(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    auto engine = facialSpa(state);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    const SDL_Rect area{0, 0, 1280, 720};
    spa::RendererOptions o;
    o.contentDir = SPA_SOURCE_CONTENT;
    auto renderer = std::make_unique<spa::Renderer>(sdl, o);
    engine->runFrameSeconds(1.0 / 60);
    renderer->draw(*engine, area);  // the first frame fills the sprite cache
    for (auto _ : state) {
        state.PauseTiming();
        engine->runFrameSeconds(1.0 / 60);
        state.ResumeTiming();
        renderer->draw(*engine, area);
        SDL_RenderFlush(sdl);
    }
    renderer.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_FacialFrameDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
