// The back spa's costs as the player feels them (targets: the scene loads in at most 16 ms,
// its busiest frame's game logic stays within 167 us, a headless frame draws in at most 4 ms at
// 1280 x 720).
//
// - BM_BackSpaLoad: building "BackSPA" from its file (read, prefabs and point lists, every
//   reference resolved) until it is the running scene.
// - BM_BackSpaPlayFrames: the first two stages played with the pointer as a child plays them
//   (the soap over the five rows of bubbles, then the shower over them), each frame's game
//   logic timed on its own (input, physics with the trigger events, updates, sequences,
//   tweens; no drawing). Reported: the busiest frame (each frame's fastest of the runs, so a
//   frame another process interrupted does not count) and the mean.
// - BM_BackSpaDraw: one frame of the scene drawn by the headless renderer at 1280 x 720, its
//   sprites already rasterised (a frame in play, not the scene's first).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/renderer.hpp"
#include "platform/scene_loader.hpp"
#include "platform/ui.hpp"

namespace {

const spa::SceneLoader& loader() {
    static const spa::SceneLoader l = [] {
        spa::registerAllComponents();
        return spa::SceneLoader(SPA_SOURCE_CONTENT);
    }();
    return l;
}

std::unique_ptr<spa::Engine> loaded(benchmark::State& state) {
    auto engine = std::make_unique<spa::Engine>();
    engine->setScreenSize({1280, 720});
    engine->setSceneProvider(loader().provider());
    std::string error;
    if (!engine->loadSceneNow("BackSPA", &error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return engine;
}

void BM_BackSpaLoad(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    for (auto _ : state) {
        auto engine = loaded(state);
        if (!engine) break;
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackSpaLoad)->Unit(benchmark::kMillisecond);

// Plays the soap and the shower by pointer, timing each frame.
class Player {
public:
    explicit Player(spa::Engine& e) : e_(e) {}
    void frame() {
        const auto t0 = std::chrono::steady_clock::now();
        e_.runFrameSeconds(1.0 / 60);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        times.push_back(us);
    }
    spa::Vec2 screen(spa::Vec2 w) const { return e_.mainCamera()->worldToScreen({w.x, w.y, 0}); }
    void tap(const std::string& path) {
        spa::GameObject* o = e_.findByPath(path);
        if (auto* b = o ? o->getComponent<spa::Button>() : nullptr) b->click();
        for (int i = 0; i < 30; ++i) frame();  // the tool glides in
    }
    void press(spa::Vec2 w) {
        at_ = w;
        e_.pointerDown(screen(w));
        frame();
    }
    void dragTo(spa::Vec2 w, double seconds) {
        const spa::Vec2 from = at_;
        const int n = std::max(1, static_cast<int>(seconds * 60));
        for (int i = 1; i <= n; ++i) {
            at_ = from + (w - from) * (static_cast<float>(i) / static_cast<float>(n));
            e_.pointerMove(screen(at_));
            frame();
        }
    }
    void release() {
        e_.pointerUp(screen(at_));
        frame();
    }
    // Rows of the bubbles, the pointer `lift` above the working part.
    void sweep(float lift) {
        bool right = true;
        for (int r = 0; r < 5; ++r) {
            const float y = -9.0f - 0.95f * static_cast<float>(r) + lift;
            dragTo({right ? -4.0f : -0.36f, y}, 0.3);
            dragTo({right ? -0.36f : -4.0f, y}, 1.0);
            right = !right;
        }
    }
    std::vector<double> times;  // each frame's game logic, in microseconds

private:
    spa::Engine& e_;
    spa::Vec2 at_{};
};

void BM_BackSpaPlayFrames(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    // Per frame of the play, its fastest run: a frame that another process interrupted once
    // is not the scene's busiest.
    std::vector<double> best;
    bool finished = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = loaded(state);
        if (!engine) break;
        engine->runFrameSeconds(1.0 / 60);
        state.ResumeTiming();
        Player p(*engine);
        p.tap("Canvas/ToolBar/Content/Icon0");
        p.press({2.6f, -10.6f});
        p.sweep(0);
        p.release();
        p.tap("Canvas/ToolBar/Content/Icon1");
        p.press({2.6f, -10.6f});
        p.sweep(1.4f);
        p.release();
        state.PauseTiming();
        const auto* next = engine->findByPath("Canvas/ToolBar/Content/Icon2");
        finished = finished && next && next->getComponent<spa::Button>()->enabled();
        if (best.empty()) best = p.times;
        for (std::size_t i = 0; i < best.size() && i < p.times.size(); ++i) best[i] = std::min(best[i], p.times[i]);
        engine.reset();
        state.ResumeTiming();
    }
    if (!finished) state.SkipWithError("the two stages did not finish");
    if (best.empty()) return;
    const auto worst = std::max_element(best.begin(), best.end());
    double total = 0;
    for (double t : best) total += t;
    state.counters["busiest_frame_us"] = *worst;
    state.counters["busiest_frame_at"] = static_cast<double>(worst - best.begin());  // its frame number in the play
    state.counters["mean_frame_us"] = total / static_cast<double>(best.size());
}
BENCHMARK(BM_BackSpaPlayFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BackSpaDraw(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    const SDL_Rect area{0, 0, 1280, 720};
    auto engine = loaded(state);
    if (engine) {
        spa::RendererOptions o;
        o.contentDir = SPA_SOURCE_CONTENT;
        spa::Renderer renderer(sdl, o);
        engine->runFrameSeconds(1.0 / 60);
        renderer.draw(*engine, area);  // the first frame rasterises the sprites
        for (auto _ : state) {
            state.PauseTiming();
            engine->runFrameSeconds(1.0 / 60);
            state.ResumeTiming();
            renderer.draw(*engine, area);
            SDL_RenderFlush(sdl);
        }
    }
    engine.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_BackSpaDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
