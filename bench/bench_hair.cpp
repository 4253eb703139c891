// The hair spa's costs against the frame: loading the scene (target: at most 16 ms), the busiest
// frame's game logic, which is the shampoo carried over the hair's 120 bubbles (target: at most
// 167 us; every counted bubble shows its foam, turns off its trigger area and moves the slider),
// and a headless draw of the lathered head at 1280 x 720 (target: at most 4 ms).
//
// The shampoo frame: the bottle sweeps the seven rows of the crown, one frame a step of 0.15
// units, so two or three bubbles start to overlap its squirt in most frames. When a sweep is over
// the bubbles are made fresh again outside the timed part, so every sweep does the same work.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/renderer.hpp"
#include "platform/scene_loader.hpp"
#include "platform/sprite_renderer.hpp"
#include "spa/hair/shampoo.hpp"
#include "spa/hair/stage.hpp"

namespace {

const spa::SceneLoader& loader() {
    static const spa::SceneLoader l = [] {
        spa::registerAllComponents();
        return spa::SceneLoader(SPA_SOURCE_CONTENT);
    }();
    return l;
}

std::unique_ptr<spa::Engine> hairSpa(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    auto e = std::make_unique<spa::Engine>();
    e->setScreenSize({1280, 720});
    e->setSceneProvider(loader().provider());
    std::string error;
    if (!e->loadSceneNow("HairSPA", &error)) state.SkipWithError(error.c_str());
    return e;
}

void BM_HairSpaLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto e = hairSpa(state);
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HairSpaLoad)->Unit(benchmark::kMillisecond);

// The scene at the shampoo stage with the bottle held on the tray.
struct ShampooStage {
    std::unique_ptr<spa::Engine> engine;
    spa::GameObject* bottle = nullptr;
    spa::GameObject* foam = nullptr;
    spa::HairShampoo* shampoo = nullptr;
    std::vector<spa::Vec2> path;  // the squirt's sweep, row by row

    explicit ShampooStage(benchmark::State& state) : engine(hairSpa(state)) {
        spa::Engine& e = *engine;
        e.runFrameSeconds(1.0 / 60);
        if (auto* c = spa::HairBarController::Instance.get()) c->FacialContol(2);
        bottle = e.findByPath("Tools/Shampoo");
        foam = e.findByPath("Girl/Foam");
        spa::GameObject* tip = e.findByPath("Tools/Shampoo/ShampooParticle");
        if (!bottle || !foam || !tip) {
            state.SkipWithError("the hair spa's shampoo is not where the benchmark looks");
            return;
        }
        shampoo = tip->getComponent<spa::HairShampoo>();
        bottle->transform().setPosition({3.1f, -2.9f, 0});
        e.runFrameSeconds(1.0 / 60);  // the physics sees the bottle on the tray
        press(bottle->transform().position().xy());
        const float rows[][3] = {{8, -1.85f, 0.95f}, {10, -2.15f, 0.7f}, {12, -2.45f, 0.45f}, {13, -2.6f, 0.2f},
                                 {13, -2.6f, -0.05f}, {12, -2.45f, -0.3f}, {12, -2.45f, -0.55f}};
        for (const auto& r : rows)
            for (float x = r[1] - 0.15f; x <= r[1] + 0.3f * (r[0] - 1) + 0.15f; x += 0.15f) path.push_back({x, r[2] - 1.6f});
    }
    spa::Vec2 screen(spa::Vec2 world) const { return engine->mainCamera()->worldToScreen({world.x, world.y, 0}); }
    void press(spa::Vec2 world) {
        engine->pointerDown(screen(world));
        engine->runFrameSeconds(1.0 / 60);
    }
    void moveTo(spa::Vec2 world) { engine->pointerMove(screen(world)); }
    // Every bubble back as it was before the shampoo, and the count full again.
    void freshFoam() {
        for (int k = 0; spa::GameObject* b = foam->child(k); ++k) {
            if (auto* area = b->getComponent<spa::Collider>()) area->setEnabled(true);
            if (auto* picture = b->getComponent<spa::SpriteRenderer>()) picture->setEnabled(false);
        }
        if (shampoo) shampoo->counter = spa::HairShampoo::kBubbles;
    }
};

void BM_HairSpaShampooFrame(benchmark::State& state) {
    ShampooStage s(state);
    if (!s.shampoo) return;
    std::size_t k = 0;
    long counted = 0, frames = 0;
    for (auto _ : state) {
        if (k == s.path.size()) {
            state.PauseTiming();
            counted += spa::HairShampoo::kBubbles - s.shampoo->counter;
            s.freshFoam();
            k = 0;
            s.moveTo(s.path[0]);
            s.engine->runFrameSeconds(1.0 / 60);
            state.ResumeTiming();
        }
        s.moveTo(s.path[k++]);
        s.engine->runFrameSeconds(1.0 / 60);
        ++frames;
    }
    state.counters["bubbles_per_frame"] = frames ? static_cast<double>(counted) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_HairSpaShampooFrame)->Unit(benchmark::kMicrosecond);

void BM_HairSpaDraw(benchmark::State& state) {
    ShampooStage s(state);
    if (!s.shampoo) return;
    for (std::size_t k = 0; k < s.path.size() / 2; ++k) {  // half the foam lathered, the bottle on the hair
        s.moveTo(s.path[k]);
        s.engine->runFrameSeconds(1.0 / 60);
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    const SDL_Rect area{0, 0, 1280, 720};
    spa::RendererOptions o;
    o.contentDir = SPA_SOURCE_CONTENT;
    auto renderer = std::make_unique<spa::Renderer>(sdl, o);
    renderer->draw(*s.engine, area);  // the sprites rasterised once, as after the scene's first frame
    for (auto _ : state) {
        renderer->draw(*s.engine, area);
        SDL_RenderFlush(sdl);
    }
    renderer.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_HairSpaDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
