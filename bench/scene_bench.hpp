// What every scene's benchmark does the same way, so each bench_<scene>.cpp states only its
// own busy frame: the game's scene loader over the source content (every room registered),
// a scene loaded into an engine with the reference screen (1280 x 720), the load benchmark,
// and a headless canvas that draws an engine's frame with the game's renderer.
//
// Each scene keeps three figures against the same targets: loading its file (one frame,
// 16 ms), its busiest frame of game logic (a tenth of a 60 Hz frame, 167 us) and a headless
// frame drawn once the sprites are in the cache (4 ms at 1280 x 720).
#pragma once

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/game_app.hpp"
#include "platform/engine.hpp"
#include "platform/renderer.hpp"
#include "platform/scene_loader.hpp"

namespace spa::bench {

inline const SceneLoader& gameLoader() {
    static const SceneLoader l = [] {
        registerAllComponents();
        return SceneLoader(SPA_SOURCE_CONTENT);
    }();
    return l;
}

// The scene in a fresh engine, or null with the benchmark skipped and the loader's message.
inline std::unique_ptr<Engine> loadScene(benchmark::State& state, const char* scene, Vec2 screen = {1280, 720}) {
    spdlog::set_level(spdlog::level::err);
    auto engine = std::make_unique<Engine>();
    engine->setScreenSize(screen);
    engine->setSceneProvider(gameLoader().provider());
    std::string error;
    if (!engine->loadSceneNow(scene, &error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return engine;
}

// The body of a scene's load benchmark: building the scene from its file, timed; tearing it
// down is not.
inline void sceneLoad(benchmark::State& state, const char* scene) {
    for (auto _ : state) {
        auto engine = loadScene(state, scene);
        if (!engine) break;
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}

// The game's renderer over an off-screen software surface, as the headless front-end draws.
class HeadlessCanvas {
public:
    explicit HeadlessCanvas(int w = 1280, int h = 720)
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
          sdl_(surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr),
          area_{0, 0, w, h} {
        RendererOptions o;
        o.contentDir = SPA_SOURCE_CONTENT;
        // Plain copies straight into the surface, as the headless front-end draws;
        // SPA_BENCH_SDL_BLIT=1 draws them through SDL's own blitter instead (as before).
        const char* sdlBlit = std::getenv("SPA_BENCH_SDL_BLIT");
        if (!sdlBlit || std::string(sdlBlit) != "1") o.surface = surface_;
        if (sdl_) renderer_ = std::make_unique<Renderer>(sdl_, o);
    }
    ~HeadlessCanvas() {
        renderer_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    HeadlessCanvas(const HeadlessCanvas&) = delete;
    HeadlessCanvas& operator=(const HeadlessCanvas&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    void draw(Engine& engine) {
        renderer_->draw(engine, area_);
        SDL_RenderFlush(sdl_);
    }

private:
    SDL_Surface* surface_;
    SDL_Renderer* sdl_;
    SDL_Rect area_;
    std::unique_ptr<Renderer> renderer_;
};

// The body of a draw benchmark: the first frame fills the sprite cache untimed, then each
// timed iteration draws one frame after `between` (untimed) moves the scene on.
template <class Between> void headlessDraw(benchmark::State& state, Engine& engine, Between&& between) {
    HeadlessCanvas canvas;
    if (!canvas.ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    canvas.draw(engine);
    for (auto _ : state) {
        state.PauseTiming();
        between();
        state.ResumeTiming();
        canvas.draw(engine);
    }
}

}  // namespace spa::bench
