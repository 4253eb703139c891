// libFuzzer target: any bytes as a scene file. The loader must answer with a scene or one
// message, never crash, hang or leak. The content folder is the game's own, so a scene may
// place the shared prefabs of content/prefabs. Seeds: fuzz/seeds/scene_loader (shared
// prefabs with overrides, repeats at points and on grids, list slots) and the real scenes:
// (libFuzzer adds what it finds to the first folder, so give it a scratch one):
//   mkdir -p build/fuzz/corpus
//   build/fuzz/fuzz_scene_loader build/fuzz/corpus fuzz/seeds/scene_loader content/scenes -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/game_app.hpp"
#include "platform/scene_loader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        spa::registerAllComponents();
        return true;
    }();
    (void)registered;
    spa::Engine engine;
    spa::SceneLoader loader(SPA_SOURCE_CONTENT);
    spa::SceneBuild out;
    spa::ContentError err;
    loader.buildFromText(engine, std::string_view(reinterpret_cast<const char*>(data), size), "Fuzz.json", out, err);
    return 0;
}
