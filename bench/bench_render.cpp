// Drawing costs: one frame of a busy scene in the headless renderer (software rendering on a
// 1280 x 720 surface, as the screenshots and tests use), which must stay within a quarter of
// a 60 Hz frame (4 ms), and how well the texture cache holds up while the scene moves.
//
// The scene: the bathroom background and 299 sprites of the shared kit (sponges, smudges,
// bubbles, drops, sparkles, stars), drifting every frame; some pulse in scale by up to 8 %
// (a tween's punch), which must not cost new rasters. Two looks:
//   game    sizes a spa scene uses (25 to 65 px: bubbles, drops, smudges, small tools), a
//           third placed at an angle (as content places smudges), ten of them spinning;
//   dense   the worst case: 43 to 94 px (the screen covered one and a half times over) and a
//           third of them spinning every frame. Not a target; it shows where the time goes
//           (the software renderer's blending and turning, pixel by pixel).
//
// A third argument 1 draws as the headless front-end does: copies straight into the surface
// from each texture's pixel runs, scaled ones stretched there (platform/pixel_runs.hpp); 0 is
// SDL's own blitter, as the window draws.
//
// Counters: ms_per_frame; texture_hit_rate over every sprite draw of the run (the first frame
// makes the textures, the rest should all hit); svg_rasters = SVG rasterisations in the whole
// run, which must equal the distinct (sprite, size) pairs the scene shows (distinct_sizes).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/renderer.hpp"
#include "platform/sprite_renderer.hpp"
#include "platform/sprites.hpp"

namespace {

using namespace spa;

struct Scene {
    Engine engine;
    std::vector<SpriteRenderer*> sprites;
    std::vector<Vec3> basePositions;
    std::size_t distinctSizes = 0;

    bool dense;

    Scene(int count, bool denseLook) : dense(denseLook) {
        engine.setScreenSize({1280, 720});
        GameObject& cam = engine.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.addComponent<Camera>().orthographicSize = 5;
        GameObject& bg = engine.createObject("Background");
        auto& b = bg.addComponent<SpriteRenderer>();
        b.sprite = "shared/background_bathroom";
        b.size = {17.78f, 10};
        b.sortingOrder = -100;
        sprites.push_back(&b);
        basePositions.push_back({});
        const char* kit[] = {"shared/sponge", "shared/dirt_spot", "shared/soap_bubble", "shared/water_drop",
                             "shared/sparkle", "shared/star"};
        const float gameSizes[] = {0.35f, 0.55f, 0.9f}, denseSizes[] = {0.6f, 0.9f, 1.3f};
        const float* sizes = dense ? denseSizes : gameSizes;
        std::set<std::pair<std::string, int>> shown;
        shown.insert({b.sprite, 0});
        for (int i = 1; i < count; ++i) {
            GameObject& o = engine.createObject("S" + std::to_string(i));
            const Vec3 p{-8.0f + static_cast<float>((i * 37) % 160) / 10.0f, -4.5f + static_cast<float>((i * 53) % 90) / 10.0f, 0};
            o.transform().setLocalPosition(p);
            auto& sr = o.addComponent<SpriteRenderer>();
            sr.sprite = kit[i % 6];
            const int si = (i / 6) % 3;
            sr.size = {sizes[si], sizes[si]};
            sr.sortingOrder = i % 4;
            if (i % 3 == 0) o.transform().setLocalEulerAngles({0, 0, static_cast<float>((i * 29) % 360)});
            if (i % 5 == 0) sr.color.a = 0.5f;
            if (i % 7 == 0) sr.flipX = true;
            sprites.push_back(&sr);
            basePositions.push_back(p);
            shown.insert({sr.sprite, si});
        }
        distinctSizes = shown.size();
    }

    // Moves the scene as a game frame would.
    void animate(int frame) {
        const float t = static_cast<float>(frame) / 60.0f;
        for (std::size_t i = 1; i < sprites.size(); ++i) {
            Transform& tr = sprites[i]->transform();
            const float fi = static_cast<float>(i);
            tr.setLocalPosition(basePositions[i] + Vec3{0.3f * std::sin(t + fi), 0.2f * std::cos(t * 1.3f + fi), 0});
            const bool spins = dense ? i % 3 == 0 : i % 30 == 0;
            if (spins) tr.setLocalEulerAngles({0, 0, t * 40 + fi});
            if (i % 4 == 1) {
                const float k = 1 + 0.04f * (1 + std::sin(t * 6 + fi));  // 1.00 .. 1.08
                tr.setLocalScale({k, k, 1});
            }
        }
    }
};

struct Target {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ~Target() {
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
};

void BM_DrawFrame(benchmark::State& state) {
    spdlog::set_level(spdlog::level::err);
    const int count = static_cast<int>(state.range(0));
    Scene scene(count, state.range(1) != 0);
    const bool direct = state.range(2) != 0;
    state.SetLabel(std::string(state.range(1) ? "dense" : "game") + (direct ? ", into the surface" : ""));
    Target target;
    RendererOptions o;
    o.contentDir = SPA_SOURCE_CONTENT;
    if (direct) o.surface = target.surface;
    Renderer renderer(target.sdl, o);
    const SDL_Rect area{0, 0, 1280, 720};
    int frame = 0;
    scene.animate(frame);
    const auto coldStart = std::chrono::steady_clock::now();
    renderer.draw(scene.engine, area);  // the first frame makes every texture
    SDL_RenderFlush(target.sdl);
    const double coldMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - coldStart).count();
    double drawSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.animate(++frame);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        renderer.draw(scene.engine, area);
        SDL_RenderFlush(target.sdl);
        drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const RenderStats s = renderer.stats();
    state.counters["ms_per_frame"] = benchmark::Counter(1000 * drawSeconds / static_cast<double>(state.iterations()));
    state.counters["first_frame_ms"] = coldMs;
    state.counters["texture_hit_rate"] = s.hitRate();
    state.counters["svg_rasters"] = static_cast<double>(renderer.sprites().stats().misses);
    state.counters["distinct_sizes"] = static_cast<double>(scene.distinctSizes);
    state.counters["sprites_drawn"] = s.sprites;
}
BENCHMARK(BM_DrawFrame)->ArgsProduct({{300}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
