// `dump FILE`. The scene is built again from its file rather than read off the running game:
// the running objects have woken, started and played, and what a content author wants to
// see is what the file builds. The file is written as every file the game writes is
// (platform/file_write.hpp): whole or not at all, and never over a symlink or a device.
#include "app/driver_dump.hpp"

#include <filesystem>

#include "app/game_app.hpp"
#include "platform/engine.hpp"
#include "platform/file_write.hpp"
#include "platform/scene_loader.hpp"
#include "platform/scene_writer.hpp"

namespace spa {

namespace fs = std::filesystem;

bool dumpScene(GameApp& app, const std::string& file, std::string& error) {
    Engine& engine = app.engine();
    const std::string& name = engine.activeSceneName();
    if (name.empty()) {
        error = "dump: no scene is loaded";
        return false;
    }
    SceneBuild build;
    ContentError ce;
    if (!app.loader().build(engine, name, build, ce)) {
        error = "dump: " + ce.text();
        return false;
    }
    std::vector<const GameObject*> roots;
    for (auto& r : build.roots) roots.push_back(r.get());
    std::string text;
    if (!writeSceneText(roots, "The scene \"" + name + "\" as its file builds it (prefabs, repeats and slots written out).",
                        text, error)) {
        error = "dump: " + error;
        return false;
    }
    if (!replaceFileWithText(fs::path(file), text, error)) {
        error = "dump: " + error;
        return false;
    }
    return true;
}

}  // namespace spa
