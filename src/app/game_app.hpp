// The application: options, the engine with its services (settings store, analytics, logs,
// content), the front-end set-up, and the ways to run it (window, headless frames, the
// automation driver). main() only parses the command line and hands over to runMain.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/scene_loader.hpp"
#include "platform/ads_sdk.hpp"
#include "platform/ui_rects.hpp"

namespace spa {

struct GameOptions {
    std::filesystem::path contentDir;  // empty: find it
    std::filesystem::path dataDir;     // empty: the XDG data folder
    std::optional<std::uint64_t> seed;
    double frameTime = 1.0 / 60;
    bool headless = false;
    std::string script;                // driver script file, "-" for standard input
    int frames = -1;                   // headless: run this many frames, then stop
    std::string shot;                  // headless: PNG of the last frame
    bool checkContent = false;
    std::string scene;                 // first scene (default: the content's start scene)
    std::string logLevel = "warn";
    bool debugOverlay = false;
    std::optional<Vec2> screen;        // --screen WxH: the screen size instead of game.json's
    std::string renderer;              // --renderer software|gpu: how a window draws (empty: SPA_RENDERER, else software)
};

// What content/game.json says about the game as a whole.
struct GameManifest {
    std::string startScene;
    std::vector<std::string> scenes;  // the scene list, in order (scene indices)
    Vec2 screen{1280, 720};           // reference screen size
};

class Frontend;

class GameApp {
public:
    GameApp();
    ~GameApp();
    // Sets everything up; false with a message for problems that stop the game (no content).
    bool init(const GameOptions& options, std::string& error);
    Engine& engine() { return *engine_; }
    const SceneLoader& loader() const { return *loader_; }
    const GameManifest& manifest() const { return manifest_; }
    const GameOptions& options() const { return options_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // Loads the first scene; false (and logged) when it cannot be built.
    bool loadFirstScene();
    // A window run's mixer and sound library (the window starts them while its first scene's
    // pictures are made; loadFirstScene at the latest). Once; nothing for a silent run.
    void startSound();
    std::string firstSceneName() const;  // --scene, else the content's start scene
    void frame() { engine_->runFrameSeconds(options_.frameTime); }

private:
    GameOptions options_;
    GameManifest manifest_;
    std::filesystem::path dataDir_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<SceneLoader> loader_;
    bool soundPending_ = false;
};

// A front-end made ready to show this game. The window, the headless run and the driver all
// get theirs here, so they behave alike: the simulated ads are drawn over the game in the
// banner space its UI leaves, a press on an ad (a banner, a full-screen ad, the consent form)
// or on the game's own ad panels never reaches the game, and the camera button's
// pictures are drawn through it (the game as it stands, at the moment of the picture). What
// it hooks into the game is put back when it goes.
class GameFrontend {
public:
    enum class Kind { Window, Headless };
    // Null with the reason when the front-end cannot be made (a window needs a display).
    static std::unique_ptr<GameFrontend> open(GameApp& app, Kind kind, std::string& error);
    ~GameFrontend();
    GameFrontend(const GameFrontend&) = delete;
    GameFrontend& operator=(const GameFrontend&) = delete;
    Frontend& get() const { return *fe_; }
    // The scene's UI rectangles the ads keep clear of, and the visible banners as placed
    // around them (screen pixels, origin top-left).
    std::vector<UiScreenRect> uiRects() const;
    std::vector<ads::BannerOnScreen> banners() const;

private:
    GameFrontend(std::unique_ptr<Frontend> fe, Engine& engine);
    std::unique_ptr<Frontend> fe_;
    Engine& engine_;
    std::function<bool(const std::string&)> previousPictures_;
};

// Registers every component class the game knows (engine, then game rooms).
void registerAllComponents();

// Reads content/game.json; false with a message when it is missing or malformed.
bool readManifest(const std::filesystem::path& contentDir, GameManifest& out, std::string& error);

int runMain(int argc, char** argv);

}  // namespace spa
