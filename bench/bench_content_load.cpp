// Loading the real main menu: its six mode cards come from the shared prefab ModeCard. The
// same scene written out expanded (what the driver's dump writes, no prefabs at all) is built
// from text beside it, so the pair shows what reading and applying a shared prefab file costs.
// Both stay far inside the one-frame budget of bench_scene_load (16 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "platform/engine.hpp"
#include "platform/scene_loader.hpp"
#include "platform/scene_writer.hpp"

namespace {

const spa::SceneLoader& loader() {
    static const spa::SceneLoader l = [] {
        spa::registerAllComponents();
        return spa::SceneLoader(SPA_SOURCE_CONTENT);
    }();
    return l;
}

void BM_BuildMainMenuWithSharedPrefabs(benchmark::State& state) {
    spa::Engine engine;
    for (auto _ : state) {
        spa::SceneBuild out;
        spa::ContentError err;
        if (!loader().build(engine, "MainMenu", out, err)) state.SkipWithError(err.text().c_str());
        benchmark::DoNotOptimize(out.roots.data());
        state.PauseTiming();
        out.roots.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildMainMenuWithSharedPrefabs)->Unit(benchmark::kMicrosecond);

void BM_BuildMainMenuWrittenOut(benchmark::State& state) {
    spa::Engine engine;
    std::string text;
    {
        spa::SceneBuild first;
        spa::ContentError err;
        std::string error;
        if (!loader().build(engine, "MainMenu", first, err)) state.SkipWithError(err.text().c_str());
        std::vector<const spa::GameObject*> roots;
        for (auto& r : first.roots) roots.push_back(r.get());
        if (!spa::writeSceneText(roots, {}, text, error)) state.SkipWithError(error.c_str());
    }
    for (auto _ : state) {
        spa::SceneBuild out;
        spa::ContentError err;
        if (!loader().buildFromText(engine, text, "MainMenu.json", out, err)) state.SkipWithError(err.text().c_str());
        benchmark::DoNotOptimize(out.roots.data());
        state.PauseTiming();
        out.roots.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildMainMenuWrittenOut)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
