// `dump FILE`. The scene is built again from its file rather than read off the running game:
// the running objects have woken, started and played, and what a content author wants to
// see is what the file builds. The text goes to a temporary file beside the target first,
// so a failed write never leaves half a scene where a whole one was.
#include "app/driver_dump.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/game_app.hpp"
#include "platform/engine.hpp"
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
    const fs::path target(file);
    const fs::path tmp = target.string() + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "dump: cannot write " + file + ": " + std::strerror(errno);
            return false;
        }
        out << text;
        out.flush();
        if (!out) {
            error = "dump: cannot write " + file;
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        error = "dump: cannot write " + file + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace spa
