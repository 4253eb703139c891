// The first frame of a scene, drawn in the headless renderer (software, as screenshots and
// tests draw): the scene's own first frame rasterises every sprite it shows, so it costs far
// more than the frames after it. Each iteration loads the scene afresh into a new renderer
// (a cold sprite cache, as on entering the scene) and times only its first draw; the second
// figure is a later frame of the same scene. Screens: 1280 x 720 and a phone's 1080 x 2340.
// Arguments: scene index (Splash, MainMenu, CharacterSelect), screen (0 desktop, 1 a phone's
// 1080 x 2340 as the engine's whole screen, 2 the same phone held sideways).
// A covering backdrop is rasterised only where it shows, so a tall screen pays for its own
// pixels, not for the whole picture enlarged.
//
// BM_FirstFrameAfterLoading is the way a player meets a scene: through the loading screen,
// every frame of it drawn, then the scene's first frame timed. With prewarm 1 the loading
// screen has the scene's pictures made meanwhile (as the game does); with 0 the request is
// taken back, which is how the game was before. Arguments: scene, screen, prewarm. Counters:
// the rasters and textures the first frame still had to make.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/game_app.hpp"
#include "platform/engine.hpp"
#include "platform/renderer.hpp"
#include "platform/scene_loader.hpp"
#include "platform/settings_store.hpp"
#include "platform/sprites.hpp"

namespace {

const char* const kScenes[] = {"Splash", "MainMenu", "CharacterSelect"};
const SDL_Point kScreens[] = {{1280, 720}, {1080, 2340}, {2340, 1080}};
const char* const kScreenNames[] = {" desktop", " phone", " phone sideways"};

// SPA_BENCH_SDL_BLIT=1: plain copies drawn through SDL's own blitter (a before figure in the
// same run), not straight into the surface as the headless front-end draws them.
bool sdlBlit() {
    const char* v = std::getenv("SPA_BENCH_SDL_BLIT");
    return v && std::string(v) == "1";
}

const spa::SceneLoader& loader() {
    static const spa::SceneLoader l = [] {
        spa::registerAllComponents();
        return spa::SceneLoader(SPA_SOURCE_CONTENT);
    }();
    return l;
}

void BM_FirstFrameOfAScene(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    const char* scene = kScenes[state.range(0)];
    const SDL_Point screen = kScreens[state.range(1)];
    state.SetLabel(std::string(scene) + kScreenNames[state.range(1)]);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, screen.x, screen.y, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    const SDL_Rect area{0, 0, screen.x, screen.y};
    double laterMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<spa::Engine>();
        engine->setScreenSize({static_cast<float>(screen.x), static_cast<float>(screen.y)});
        engine->setSceneProvider(loader().provider());
        std::string error;
        if (!engine->loadSceneNow(scene, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        engine->runFrameSeconds(1.0 / 60);
        spa::RendererOptions o;
        o.contentDir = SPA_SOURCE_CONTENT;
        if (!sdlBlit()) o.surface = surface;
        auto renderer = std::make_unique<spa::Renderer>(sdl, o);
        state.ResumeTiming();
        renderer->draw(*engine, area);
        SDL_RenderFlush(sdl);
        state.PauseTiming();
        engine->runFrameSeconds(1.0 / 60);
        const auto t0 = std::chrono::steady_clock::now();
        renderer->draw(*engine, area);
        SDL_RenderFlush(sdl);
        laterMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        renderer.reset();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["later_frame_ms"] = laterMs;
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_FirstFrameOfAScene)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->Iterations(5);

const char* const kLoadedScenes[] = {"MainMenu", "CharacterSelect", "ASMRGame", "FacialSPA", "BackSPA",
                                      "FootSPA",  "HairSPA",         "HandSPA",  "Eating"};

// A scene entered through the loading screen as the game enters it: the loading bar's frames
// drawn one after another until the scene opens, the scene's sprites made on the worker
// meanwhile unless `prewarm` is off. The game's bar runs in real time (5.6 s), so while the
// worker still has sprites to make, the frames here do not run ahead of the wall clock either.
struct Entered {
    std::unique_ptr<spa::Engine> engine;
    std::unique_ptr<spa::Renderer> renderer;
    std::string error;  // empty once the scene is open
};

Entered enterThroughLoading(const std::string& scene, SDL_Point screen, SDL_Renderer* sdl, SDL_Surface* surface,
                            bool direct, bool prewarm) {
    Entered e;
    e.engine = std::make_unique<spa::Engine>();
    e.engine->setScreenSize({static_cast<float>(screen.x), static_cast<float>(screen.y)});
    e.engine->setSceneProvider(loader().provider());
    e.engine->settings().setString("sceneName", scene);
    spa::RendererOptions o;
    o.contentDir = SPA_SOURCE_CONTENT;
    if (direct) o.surface = surface;
    e.renderer = std::make_unique<spa::Renderer>(sdl, o);
    if (!e.engine->loadSceneNow("FakeLoading", &e.error)) return e;
    if (!prewarm) spa::prewarmScene("");
    const SDL_Rect area{0, 0, screen.x, screen.y};
    const auto start = std::chrono::steady_clock::now();
    double gameSeconds = 0;
    for (int frames = 0; e.engine->activeSceneName() != scene && frames < 1200; ++frames) {
        e.engine->runFrameSeconds(1.0 / 60);
        gameSeconds += 1.0 / 60;
        if (e.engine->activeSceneName() == scene) break;
        e.renderer->draw(*e.engine, area);
        SDL_RenderFlush(sdl);
        while (e.renderer->sprites().prefetchPending() > 0 &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < gameSeconds)
            SDL_Delay(1);
    }
    if (e.engine->activeSceneName() != scene) e.error = "the loading screen did not open the scene";
    return e;
}

void BM_FirstFrameAfterLoading(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    const std::string scene = kLoadedScenes[state.range(0)];
    const SDL_Point screen = kScreens[state.range(1)];
    const bool prewarm = state.range(2) != 0;
    state.SetLabel(scene + kScreenNames[state.range(1)] + (prewarm ? " prewarmed" : " cold"));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, screen.x, screen.y, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    const SDL_Rect area{0, 0, screen.x, screen.y};
    double rasters = 0, textures = 0, later = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Entered entered = enterThroughLoading(scene, screen, sdl, surface, !sdlBlit(), prewarm);
        if (!entered.error.empty()) {
            state.SkipWithError(entered.error.c_str());
            break;
        }
        auto& engine = entered.engine;
        auto& renderer = entered.renderer;
        renderer->resetStats();
        renderer->sprites().resetStats();
        state.ResumeTiming();
        renderer->draw(*engine, area);
        SDL_RenderFlush(sdl);
        state.PauseTiming();
        rasters = static_cast<double>(renderer->sprites().stats().misses);
        textures = static_cast<double>(renderer->stats().textureMisses);
        engine->runFrameSeconds(1.0 / 60);
        const auto t0 = std::chrono::steady_clock::now();
        renderer->draw(*engine, area);
        SDL_RenderFlush(sdl);
        later = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        renderer.reset();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["rasters_made"] = rasters;
    state.counters["textures_made"] = textures;
    state.counters["later_frame_ms"] = later;
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_FirstFrameAfterLoading)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Later frames of a scene entered through the loading screen, each timed on its own (the
// engine moves on a frame between them, untimed), drawn whole as a window draws them: what
// a scene costs a frame once its pictures are made. Arguments: scene (as above), screen, and
// whether plain copies go straight into the surface (1, as the headless front-end draws) or
// through SDL's own blitter (0, as before).
void BM_LaterFrameAfterLoading(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    const std::string scene = kLoadedScenes[state.range(0)];
    const SDL_Point screen = kScreens[state.range(1)];
    const bool direct = state.range(2) != 0;
    state.SetLabel(scene + kScreenNames[state.range(1)] + (direct ? "" : " through SDL's blitter"));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, screen.x, screen.y, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    const SDL_Rect area{0, 0, screen.x, screen.y};
    Entered entered = enterThroughLoading(scene, screen, sdl, surface, direct, true);
    auto& engine = entered.engine;
    auto& renderer = entered.renderer;
    if (!entered.error.empty()) {
        state.SkipWithError(entered.error.c_str());
    } else {
        renderer->draw(*engine, area);  // the first frame makes what the loading screen did not
        SDL_RenderFlush(sdl);
        for (auto _ : state) {
            state.PauseTiming();
            engine->runFrameSeconds(1.0 / 60);
            state.ResumeTiming();
            renderer->draw(*engine, area);
            SDL_RenderFlush(sdl);
        }
    }
    renderer.reset();
    engine.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_LaterFrameAfterLoading)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

// The engine's own frame of the same scenes once they run (no drawing, 1280 x 720): what the
// menu's scroll view, tweens and sequences cost a frame at rest.
void BM_EngineFrameOfAScene(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    const char* scene = kScenes[state.range(0)];
    state.SetLabel(scene);
    spa::Engine engine;
    engine.setScreenSize({1280, 720});
    engine.setSceneProvider(loader().provider());
    std::string error;
    if (!engine.loadSceneNow(scene, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 120; ++i) engine.runFrameSeconds(1.0 / 60);
    for (auto _ : state) engine.runFrameSeconds(1.0 / 60);
}
BENCHMARK(BM_EngineFrameOfAScene)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
