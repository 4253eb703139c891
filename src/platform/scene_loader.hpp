// Scene files: content/scenes/<Name>.json becomes a detached object tree for the engine.
//
// The loader is the gate between hand-written content and the running game, so it is shaped
// around one promise: a scene is either built completely and correctly, or not at all. It
// builds into objects that are not live (Engine::createDetached; no lifecycle hook runs), checks
// the whole file, resolves references in a second pass once every object exists, and only then
// hands the roots over in a SceneBuild. Any problem gives one ContentError that names the file,
// the line and column, the object path and the field, and the partial tree is dropped.
//
// Content is outside input: every size is capped (file bytes, JSON nesting, object nesting,
// repeats, objects, components, and the field values a scene expands to through prefabs and
// repeats), so no file can make the game crash, hang or run out of memory. The file format is
// described in docs/scene-format.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.hpp"
#include "platform/reflection.hpp"

namespace spa {

// One problem with a content file. text() reads like a compiler message:
//   content/scenes/Demo.json:12:5: object "Canvas/Slider", field "Slider.value": expected a number, got "abc"
// line and column are 1-based; 0 when unknown (then left out of text()).
struct ContentError {
    std::string file;
    int line = 0;
    int column = 0;
    std::string objectPath;
    std::string field;
    std::string message;
    std::string text() const;
};

// The caps that keep a bad or hostile file harmless. The defaults suit the game; tests
// lower them to reach a cap cheaply.
struct SceneLimits {
    std::uintmax_t maxFileBytes = 16u * 1024u * 1024u;
    int maxJsonDepth = 160;         // nested [ and { in the text
    int maxDepth = 64;              // object nesting, and prefab-in-prefab nesting
    int maxRepeat = 10000;          // objects made by one repeat entry
    int maxObjects = 100000;        // objects in one scene, after prefabs and repeats
    int maxComponents = 300000;     // components in one scene, after prefabs and repeats
    std::int64_t maxValues = 2000000;  // field values applied, after prefabs and repeats
};

// Looks up what a field names (Names in reflection.hpp): empty when it is there, otherwise
// what is wrong ("there is no sprite ..."). The content check passes one; a game load does not
// (it reports missing pieces as it meets them, and plays on).
using NameCheck = std::function<std::string(Names what, const std::string& value)>;

class SceneLoader {
public:
    // contentDir is the folder that holds scenes/ (and prefabs/, the prefabs scenes share).
    explicit SceneLoader(std::filesystem::path contentDir, SceneLimits limits = {});

    const std::filesystem::path& contentDir() const { return contentDir_; }
    const SceneLimits& limits() const { return limits_; }

    // Builds content/scenes/<sceneName>.json. On failure returns false, fills err and leaves
    // out untouched. sceneName must be a plain name ([A-Za-z0-9_ -]+, at most 100 characters):
    // it may come from the settings store, so it never reaches outside scenes/.
    bool build(Engine& engine, const std::string& sceneName, SceneBuild& out, ContentError& err) const;
    // ... and every sprite, sound clip and scene the built components name is looked up too.
    bool build(Engine& engine, const std::string& sceneName, SceneBuild& out, ContentError& err,
               const NameCheck& names) const;
    // The lookups of this content folder: sprites in sprites/, clips of sounds/clips.json,
    // scenes in scenes/ or in the game's scene list (a listed scene without a file yet is one
    // the menus show as coming soon).
    NameCheck contentNames() const;
    void setSceneList(std::vector<std::string> names) { sceneList_ = std::move(names); }
    // The same from text; fileLabel names the file in messages, and its stem is the scene
    // name a top-level "name" must match.
    bool buildFromText(Engine& engine, std::string_view text, const std::string& fileLabel, SceneBuild& out,
                       ContentError& err) const;

    // For Engine::setSceneProvider: builds by name and logs a failure with spdlog::error
    // (not while a QuietSceneBuilds lives on this thread).
    SceneProvider provider() const;

    // A scene built aside to get its pictures ready: its failure is the real load's to report.
    struct QuietBuilds {
        QuietBuilds();
        ~QuietBuilds();
        QuietBuilds(const QuietBuilds&) = delete;
        QuietBuilds& operator=(const QuietBuilds&) = delete;
    };

    // Loadable scenes: the *.json files in scenes/ with a valid scene name, sorted.
    std::vector<std::string> sceneNames() const;

    // The shared prefabs: the *.json files in prefabs/ with a valid name, sorted. A scene
    // places one by its name ("prefab": "ModeCard" is prefabs/ModeCard.json).
    std::vector<std::string> prefabNames() const;

    // Builds prefabs/<name>.json on its own into a throw-away tree (its references are left
    // out: they mean something only where it is placed).
    bool checkPrefab(Engine& engine, const std::string& name, ContentError& err) const;

    // Builds every *.json file in scenes/ into a throw-away tree (references to persistent
    // objects resolve against what the engine has now) with every name looked up
    // (contentNames), then checks every shared prefab;
    // stops at the first error. A file whose name is not a valid scene or prefab name is an
    // error too. *checked and *prefabsChecked count the files that passed.
    bool checkAll(Engine& engine, ContentError& firstError, int* checked = nullptr, int* prefabsChecked = nullptr) const;

    static bool validSceneName(std::string_view name);

    // Points the shared clip library (platform/animation.hpp) at this content folder; a bad
    // library file is the error (every scene is refused until it is mended).
    bool useClipLibrary(ContentError& err) const;

private:
    std::filesystem::path contentDir_;
    SceneLimits limits_;
    std::vector<std::string> sceneList_;
};

// The content folder: $SPA_CONTENT_DIR if set, else the installed layout's folder relative to
// the executable's (../share/spagame/content from bin/, SPA_CONTENT_FROM_BIN), else a
// "content" folder or link beside the executable (the build tree has a link to the source
// tree's content there). The first of these that has a scenes/ folder wins; empty when none
// has. No absolute path is compiled in, so an installed game holds none of the build machine.
std::filesystem::path findContentDir(const std::filesystem::path& executable);

}  // namespace spa
