// Scene loading cost as the player feels it: the time between "load this scene" and the
// scene being ready is one frame at best, so building a typical 500-object scene file must
// stay within a frame (target: at most 16 ms for SceneLoader::build, file read included).
//
// The scene text is generated here so the benchmark needs no content: 50 groups of 8 items,
// each first item with a child (500 objects), each item with 2 or 3 components, relative and absolute references, lists
// of references and bindings, so both passes of the loader (build, then resolve) are timed.
// The tree is freed outside the timed part: dropping the previous scene is the engine's cost.
#include "platform/scene_loader.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/reflection.hpp"

namespace {

namespace fs = std::filesystem;

class BenchLink : public spa::Component {
    SPA_COMPONENT(BenchLink, spa::Component)
public:
    int order = 0;
    float weight = 1;
    std::string label;
    spa::Ref<spa::GameObject> next;
    spa::Ref<spa::CircleCollider2D> peer;  // (a Ref to its own class would recurse in the registry)
    std::vector<spa::Ref<spa::GameObject>> group;
    spa::Bindings onTouch;
    static void bind(spa::ClassBuilder<BenchLink>& b) {
        b.field("order", &BenchLink::order)
            .field("weight", &BenchLink::weight)
            .field("label", &BenchLink::label)
            .field("next", &BenchLink::next)
            .field("peer", &BenchLink::peer)
            .field("group", &BenchLink::group)
            .field("onTouch", &BenchLink::onTouch)
            .op("touch", &BenchLink::touch);
    }
    void touch(int v) { order = v; }
};

// groups x (2 + items) objects: the group, its items and one child of its first item.
std::string sceneText(int groups, int items) {
    std::string s = "{\n  // generated for the benchmark\n  \"name\": \"Bench\",\n  \"objects\": [\n";
    for (int g = 0; g < groups; ++g) {
        const std::string gname = "Group" + std::to_string(g);
        s += "    { \"name\": \"" + gname + "\", \"position\": [" + std::to_string(g % 10) + ", " + std::to_string(g / 10) +
             "], \"components\": [ { \"type\": \"BoxCollider2D\", \"size\": [2, 2] } ], \"children\": [\n";
        for (int i = 0; i < items; ++i) {
            const std::string iname = "Item" + std::to_string(i);
            s += "      { \"name\": \"" + iname + "\", \"tag\": \"Item\", \"position\": [" + std::to_string(i) +
                 ", 0.5], \"rotation\": " + std::to_string(i * 10) + ", \"components\": [\n";
            s += "        { \"type\": \"CircleCollider2D\", \"radius\": 0.25, \"offset\": [0, 0.1] },\n";
            s += "        { \"type\": \"BenchLink\", \"order\": " + std::to_string(i) + ", \"weight\": 0.5, \"label\": \"" +
                 gname + "/" + iname + "\", \"next\": \"../Item" + std::to_string((i + 1) % items) + "\", \"peer\": \"Group" +
                 std::to_string((g + 1) % groups) + "/" + iname + "\"";
            if (i % 3 == 0) {
                s += ", \"group\": [\"..\", \"../Item0\", \"" + gname + "\"], \"onTouch\": [ { \"target\": \"" + gname +
                     "/Item0\", \"call\": \"BenchLink.touch\", \"arg\": " + std::to_string(i) + " } ]";
            }
            s += " }";
            if (i % 2 == 0) s += ",\n        { \"type\": \"BoxCollider2D\", \"enabled\": false, \"size\": [0.5, 0.5] }";
            s += " ]";
            if (i == 0) s += ", \"children\": [ { \"name\": \"Shine\", \"active\": false } ]";
            s += " }" + std::string(i + 1 < items ? "," : "") + "\n";
        }
        s += "    ] }" + std::string(g + 1 < groups ? "," : "") + "\n";
    }
    return s + "  ]\n}\n";
}

class BenchContent {
public:
    BenchContent(int groups, int items) : dir_(fs::temp_directory_path() / ("spa-bench-scene-" + std::to_string(getpid()))) {
        auto& r = spa::Registry::instance();
        r.add<spa::BoxCollider2D>();
        r.add<spa::CircleCollider2D>();
        r.add<BenchLink>();
        fs::create_directories(dir_ / "scenes");
        text_ = sceneText(groups, items);
        std::ofstream(dir_ / "scenes" / "Bench.json", std::ios::binary) << text_;
    }
    ~BenchContent() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    BenchContent(const BenchContent&) = delete;
    BenchContent& operator=(const BenchContent&) = delete;
    const fs::path& dir() const { return dir_; }
    const std::string& text() const { return text_; }

private:
    fs::path dir_;
    std::string text_;
};

std::size_t countObjects(const spa::GameObject& o) {
    std::size_t n = 1;
    for (auto& c : o.children()) n += countObjects(*c);
    return n;
}

void BM_BuildScene500FromFile(benchmark::State& state) {
    BenchContent content(50, 8);
    spa::Engine engine;
    const spa::SceneLoader loader(content.dir());
    std::size_t objects = 0;
    for (auto _ : state) {
        spa::SceneBuild out;
        spa::ContentError err;
        if (!loader.build(engine, "Bench", out, err)) {
            state.SkipWithError(err.text().c_str());
            break;
        }
        state.PauseTiming();
        objects = 0;
        for (auto& r : out.roots) objects += countObjects(*r);
        out.roots.clear();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["bytes"] = static_cast<double>(content.text().size());
}
BENCHMARK(BM_BuildScene500FromFile)->Unit(benchmark::kMillisecond);

// The same without the file read: parsing, checking, building and resolving only.
void BM_BuildScene500FromText(benchmark::State& state) {
    BenchContent content(50, 8);
    spa::Engine engine;
    const spa::SceneLoader loader(content.dir());
    for (auto _ : state) {
        spa::SceneBuild out;
        spa::ContentError err;
        if (!loader.buildFromText(engine, content.text(), "Bench.json", out, err)) {
            state.SkipWithError(err.text().c_str());
            break;
        }
        state.PauseTiming();
        out.roots.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildScene500FromText)->Unit(benchmark::kMillisecond);

// Ten times bigger, to see that the cost grows with the scene and not faster.
void BM_BuildScene5000FromFile(benchmark::State& state) {
    BenchContent content(100, 48);
    spa::Engine engine;
    const spa::SceneLoader loader(content.dir());
    for (auto _ : state) {
        spa::SceneBuild out;
        spa::ContentError err;
        if (!loader.build(engine, "Bench", out, err)) {
            state.SkipWithError(err.text().c_str());
            break;
        }
        state.PauseTiming();
        out.roots.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildScene5000FromFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
