/*
 * Turns the command line into a running game. runMain parses the options, sets up the process-wide
 * ad simulation and web client, lets GameApp::init build the engine and scene loader, then hands
 * over to a content check, autoplay, a script, or the headless or window loop. GameFrontend puts
 * the ads and the press filter around the drawing front-end, and reads the loader and manifest, so
 * init must have succeeded before one is opened. Several links between parts are process-wide
 * hooks that point into these objects, and the destructors of GameApp and GameFrontend take them
 * back.
 */
#include "app/game_app.hpp"

#include <algorithm>
#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <spdlog/spdlog.h>

#include "app/autoplay.hpp"
#include "app/driver.hpp"
#include "app/logging.hpp"
#include "ads/ad_facade.hpp"
#include "platform/http.hpp"
#include "asmr/register.hpp"
#include "crosspromo/register.hpp"
#include "demo/register.hpp"
#include "eating/register.hpp"
#include "kit/register.hpp"
#include "platform/audio.hpp"
#include "platform/frontend.hpp"
#include "platform/sprite_renderer.hpp"
#include "platform/sprites.hpp"
#include "shell/friend_colours.hpp"
#include "platform/tween.hpp"
#include "platform/ui.hpp"
#include "platform/sdl_audio.hpp"
#include "shell/capture.hpp"
#include "shell/register.hpp"
#include "shell/scene_flow.hpp"
#include "spa/back/register.hpp"
#include "spa/facial/register.hpp"
#include "spa/foot/register.hpp"
#include "spa/hair/register.hpp"
#include "spa/hand/register.hpp"
#include "platform/ads_sdk.hpp"
#include "platform/ui_rects.hpp"
#include "platform/analytics.hpp"
#include "platform/reflection.hpp"
#include "platform/settings_store.hpp"

namespace spa {

void registerCoreComponents();

// init calls this before it makes the engine and the loader, so the component types are known by
// the time a scene file is built. A new room needs its register call here.
void registerAllComponents() {
    registerCoreComponents();
    registerUiComponents();
    registerTweenComponents();
    registerMediaComponents();
    registerRenderComponents();
    // The composition root: the one place that knows every room.
    registerAdFacadeComponents();
    registerShellComponents();
    registerKitComponents();
    registerFacialComponents();
    registerBackComponents();
    registerFootComponents();
    registerHairComponents();
    registerHandComponents();
    registerAsmrComponents();
    registerEatingComponents();
    registerCrossPromoComponents();
    registerDemoComponents();
}

// Fills a local manifest and moves it to out at the very end, so a refused file leaves the
// caller's manifest as it was. Each error text starts with the file's path.
bool readManifest(const std::filesystem::path& contentDir, GameManifest& out, std::string& error) {
    const auto file = contentDir / "game.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot read the game manifest";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Exceptions are turned off, so malformed text comes back as a discarded value and is reported
    // below. The last argument lets the manifest hold comments.
    const Json j = Json::parse(text, nullptr, false, true);
    if (j.is_discarded() || !j.is_object()) {
        error = file.string() + ": not a JSON object";
        return false;
    }
    GameManifest m;
    // The one required key. Whether a scene of that name exists is not checked here; a wrong name
    // shows up when the first scene is loaded.
    if (!j.contains("startScene") || !j["startScene"].is_string()) {
        error = file.string() + ": \"startScene\" must be a scene name";
        return false;
    }
    m.startScene = j["startScene"].get<std::string>();
    // Optional: without it the list stays empty and init gives the engine the loader's own scene
    // names. One entry that is not a string refuses the whole manifest.
    if (j.contains("scenes")) {
        if (!j["scenes"].is_array()) {
            error = file.string() + ": \"scenes\" must be a list of scene names";
            return false;
        }
        for (auto& s : j["scenes"]) {
            if (!s.is_string()) {
                error = file.string() + ": \"scenes\" must be a list of scene names";
                return false;
            }
            m.scenes.push_back(s.get<std::string>());
        }
    }
    if (j.contains("screen")) {
        Vec2 v;
        // An empty string from fromJson means it converted. Both sides may be 16 to 16384
        // inclusive, the range --screen takes too: [16, 16] passes, [15, 800] is refused.
        if (!detail::fromJson(j["screen"], v).empty() || v.x < 16 || v.y < 16 || v.x > 16384 || v.y > 16384) {
            error = file.string() + ": \"screen\" must be [width, height] in pixels";
            return false;
        }
        m.screen = v;
    }
    out = std::move(m);
    return true;
}

GameApp::GameApp() = default;
// The exists hook holds a plain pointer to the loader, so it is cleared before the members go
// away. The engine is null when init failed early, hence the test; otherwise the settings are
// saved while it still exists.
GameApp::~GameApp() {
    SceneCatalog::existsHook = nullptr;
    publishSpriteStyles({});
    if (engine_) engine_->settings().save();
    stopAudio();
}

// Prepares everything short of a front-end and a loaded scene. On false the object may be half set
// up: it can be destroyed, but its engine and loader may still be null.
bool GameApp::init(const GameOptions& options, std::string& error) {
    options_ = options;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // Exactly 1 second is allowed.
    if (!(options_.frameTime > 0) || options_.frameTime > 1) {
        error = "--frame-time must be between 0 and 1 second";
        return false;
    }
    dataDir_ = options_.dataDir.empty() ? defaultDataDir() : options_.dataDir;
    std::string dirError;
    // A data folder that cannot be used does not stop the game. The run goes on without a log
    // file, and the settings and analytics stores below are not attached.
    const bool haveDir = ensureDir(dataDir_, &dirError);

    LogOptions log;
    log.consoleLevel = options_.logLevel;
    if (haveDir) log.file = dataDir_ / "game.log";
    setupLogging(log);
    // Held back until logging is set up, so the warning follows the chosen log level.
    if (!haveDir) spdlog::warn("data folder {} is not usable ({}); nothing will be kept", dataDir_.string(), dirError);

    std::filesystem::path content = options_.contentDir;
    if (content.empty()) content = findContentDir(std::filesystem::path("/proc/self/exe"));
    // A folder counts as content when it has a scenes folder inside. The message names the path if
    // there was one to try, and otherwise just says that none was found.
    if (content.empty() || !std::filesystem::is_directory(content / "scenes")) {
        error = "no content folder found" + (content.empty() ? std::string() : " at " + content.string()) +
                " (it holds scenes/; point to it with --content DIR)";
        return false;
    }
    if (!readManifest(content, manifest_, error)) return false;
    // The command line wins over the manifest. This has to come before the engine's screen size is
    // set below; GameFrontend::open later takes its reference size from the same field.
    if (options_.screen) manifest_.screen = *options_.screen;

    registerAllComponents();
    engine_ = std::make_unique<Engine>();
    engine_->app().version = SPA_VERSION;
    engine_->app().dataDir = haveDir ? dataDir_.string() : std::string();
    engine_->setScreenSize(gameAreaSize(manifest_.screen));
    if (options_.seed) engine_->seed(*options_.seed);
    // With no usable folder the engine keeps whatever settings and analytics it was made with.
    if (haveDir) {
        engine_->setSettings(std::make_unique<SettingsStore>(dataDir_ / std::string(kSettingsFileName)));
        engine_->setAnalytics(std::make_unique<Analytics>(dataDir_ / "analytics.jsonl"));
    }
    loader_ = std::make_unique<SceneLoader>(content);
    // Every scene is built with the picked friend's colours in force (shell/friend_colours.hpp).
    FriendColours::use(FriendColours::read(content));
    engine_->setSceneProvider([build = loader_->provider()](Engine& e, const std::string& name, SceneBuild& out,
                                                             std::string& err) {
        FriendColours::publishPicked();
        return build(e, name, out, err);
    });
    // The shell asks whether a mode's scene is in this build (else "coming soon").
    SceneCatalog::existsHook = [loader = loader_.get()](const std::string& name) {
        // The names are asked for at each call rather than kept, and the loader is held by plain
        // pointer, so this hook must not be called once the loader is gone.
        const auto names = loader->sceneNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Headless runs (tests, scripts, checks) only need the clips' lengths, not a mixer. A window
    // starts its mixer once the first scene's pictures are being made (startSound), so the two
    // overlap.
    const bool silent = options_.headless || !options_.script.empty() || options_.checkContent;
    // A silent run leaves soundPending_ false, so later startSound calls do nothing. Autoplay in a
    // window is not counted as silent and gets its mixer.
    if (silent) startAudio(content, true);
    else soundPending_ = true;
    // The engine gets a usable list either way, while the loader gets the manifest's list as
    // written, even when it is empty.
    engine_->setSceneList(manifest_.scenes.empty() ? loader_->sceneNames() : manifest_.scenes);
    loader_->setSceneList(manifest_.scenes);
    spdlog::debug("spagame {} content {} data {}", SPA_VERSION, content.string(), dataDir_.string());
    return true;
}

// Used both to make pictures ahead while the window opens and to load the scene, so the two agree
// on which scene comes first.
std::string GameApp::firstSceneName() const { return options_.scene.empty() ? manifest_.startScene : options_.scene; }

// May be called from several places; the first call does the work. The window's start-up calls it
// early, and loadFirstScene calls it again for runs that did not pass there.
void GameApp::startSound() {
    if (!soundPending_) return;
    soundPending_ = false;
    const auto t0 = std::chrono::steady_clock::now();
    startAudio(loader_->contentDir(), false);
    spdlog::debug("sound started in {:.0f} ms", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}

// The reason for a failure goes to the log, not to the caller; the callers here just end with exit
// code 2.
bool GameApp::loadFirstScene() {
    startSound();  // a run that opened no window yet
    const std::string first = firstSceneName();
    std::string err;
    if (!engine_->loadSceneNow(first, &err)) {
        spdlog::error("{}", err);
        return false;
    }
    return true;
}

namespace {

// Text is measured by the renderer that also draws it, so the rectangles fit the wrapped text as
// it appears on screen.
std::vector<UiScreenRect> uiRectsOf(Engine& engine, Renderer& renderer) {
    return visibleUiRects(engine, [&renderer](const std::string& t, int px, int wrap, int align) {
        return renderer.measureText(t, px, wrap, align);
    });
}

// The areas a banner must not cover. Drawing, the press filter and banners() all go through this
// list, which keeps a banner's pressable area where it is drawn; a change made for one of them
// alone would pull them apart.
std::vector<ads::PixelRect> adKeepClear(Engine& engine, Renderer& renderer) {
    std::vector<ads::PixelRect> out;
    // Only banners need the UI's rectangles: a frame with none on screen costs nothing here.
    if (ads::Simulation::instance().visibleBanners().empty()) return out;
    for (const auto& r : uiRectsOf(engine, renderer)) out.push_back({r.x, r.y, r.w, r.h});
    // A tool at its place (or a switch) under a banner could not be pressed.
    for (const auto& r : pressableWorldRects(engine)) out.push_back({r.x, r.y, r.w, r.h});
    return out;
}

}  // namespace

std::vector<UiScreenRect> GameFrontend::uiRects() const { return uiRectsOf(engine_, fe_->renderer()); }

// Lays out with the engine's screen size, while the overlay and the press filter use the size they
// are handed. The answers match as long as those sizes do.
std::vector<ads::BannerOnScreen> GameFrontend::banners() const {
    const Vec2 s = engine_.screenSize();
    return ads::layoutBanners(s.x, s.y, adKeepClear(engine_, fe_->renderer()));
}

// The callbacks set here keep a reference to the engine and a plain pointer to the renderer inside
// fe_, so the engine must outlive the front-end.
GameFrontend::GameFrontend(std::unique_ptr<Frontend> fe, Engine& engine) : fe_(std::move(fe)), engine_(engine) {
    // The ads are drawn over the game in the banner space the scene's UI leaves free.
    Renderer* renderer = &fe_->renderer();
    fe_->renderer().addOverlay([renderer, &engine](SDL_Renderer* r, Vec2 screen) {
        const auto text = [renderer](const std::string& t, ads::PixelRect box, float px, std::uint32_t rgba, int align) {
            // The colour is packed with red in the top byte and alpha in the lowest. For example
            // 0xFF800040 gives red 1, green 128/255 or about 0.5, blue 0 and alpha 64/255 or about
            // 0.25.
            const Color c{static_cast<float>((rgba >> 24) & 255) / 255, static_cast<float>((rgba >> 16) & 255) / 255,
                          static_cast<float>((rgba >> 8) & 255) / 255, static_cast<float>(rgba & 255) / 255};
            renderer->overlayText(t, box.x, box.y, box.w, box.h, px, c, align);
        };
        ads::drawOverlay(r, screen.x, screen.y, adKeepClear(engine, *renderer), text,
                         [renderer](ads::PixelRect b) { renderer->overlayFill(b.x, b.y, b.w, b.h); });
    });
    // A press on an ad (a banner, a full-screen ad, the consent form) or on the game's own ad
    // panels never reaches the game.
    fe_->setPressFilter([renderer, &engine](Vec2 p, Vec2 area) {
        // True keeps the press from the game. The overlay is asked first, so an ad can take a
        // press even while one of the game's panels is up; the panel then stops whatever the
        // overlay let through.
        return ads::pressOverlay(p.x, p.y, area.x, area.y, adKeepClear(engine, *renderer)) || Ads::panelUp();
    });
    // The camera button's picture is drawn when it is taken: a headless run draws only the
    // frames it photographs, and a window's last drawn frame may still show the button bar.
    previousPictures_ = std::move(CaptureScrn::takePicture);
    // The process-wide hook now points at this front-end, so it must be put back before fe_ is
    // destroyed. A failed save is logged as a warning and returned as false.
    CaptureScrn::takePicture = [fe = fe_.get(), &engine](const std::string& path) {
        std::string err;
        fe->draw(engine);
        if (fe->saveScreenshot(path, err)) return true;
        spdlog::warn("picture {}: {}", path, err);
        return false;
    };
}

// Puts back the hook found at construction. If two front-ends overlap, they must be destroyed in
// reverse order of creation, or a hook to a dead one comes back.
GameFrontend::~GameFrontend() { CaptureScrn::takePicture = std::move(previousPictures_); }

// Returns null with error filled when the front-end cannot be made; the picture hook and ad
// overlay are then left unset.
std::unique_ptr<GameFrontend> GameFrontend::open(GameApp& app, Kind kind, std::string& error) {
    FrontendOptions fo;
    fo.contentDir = app.loader().contentDir();
    fo.referenceSize = app.manifest().screen;
    fo.renderer.portraitHint = "Turn your device sideways to play!";
    fo.debugOverlay = app.options().debugOverlay;
    fo.frameTime = app.options().frameTime;
    // A renderer name that does not parse leaves the front-end's own default in place.
    if (WindowDrawing d; parseWindowDrawing(app.options().renderer, d)) fo.drawing = d;
    if (kind == Kind::Window) {
        // Sprites are kept on disk between runs (under --data-dir when one is given, so a run
        // with a folder of its own leaves the player's cache alone), and the first scene's are
        // made while the window opens.
        fo.beforeWindow = [&app](Renderer& r, Vec2 area) {
            r.sprites().setDiskCache(app.options().dataDir.empty() ? spriteCacheFolder()
                                                                   : app.dataDir() / "cache" / "sprites");
            // Replaces the size init took from the manifest with the area handed in here, before
            // prewarm works on the first scene.
            app.engine().setScreenSize(area);
            r.prewarm(app.engine(), app.firstSceneName());
            app.startSound();
        };
    }
    auto fe = kind == Kind::Window ? createWindowFrontend(fo, error) : createHeadlessFrontend(fo, error);
    if (!fe) return nullptr;
    return std::unique_ptr<GameFrontend>(new GameFrontend(std::move(fe), app.engine()));
}

namespace {

// A failure goes to standard error as well as the log, so it is still seen with --log-level off.
bool writeShot(Frontend& fe, Engine& e, const std::string& file) {
    std::string err;
    if (!fe.saveScreenshot(file, err)) {
        spdlog::error("screenshot: {}", err);
        std::cerr << "spagame: screenshot: " << err << "\n";
        return false;
    }
    spdlog::info("screenshot written to {} (scene {})", file, e.activeSceneName());
    return true;
}

// Headless: the frames asked (default 300) at the fixed frame time, then the screenshot.
int runHeadless(GameApp& app) {
    const GameOptions& o = app.options();
    std::string error;
    // Opened before the first scene loads, so the picture hook is in place when that scene starts.
    // As a local it is destroyed before the app it refers to.
    auto game = GameFrontend::open(app, GameFrontend::Kind::Headless, error);
    if (!game) {
        std::cerr << "spagame: " << error << "\n";
        return 2;
    }
    Frontend* fe = &game->get();
    if (!app.loadFirstScene()) return 2;
    // A negative count means none was given. With --frames 0 the loop is skipped and the
    // screenshot shows the scene as loaded.
    const int frames = o.frames >= 0 ? o.frames : 300;
    for (int i = 0; i < frames; ++i) {
        app.frame();
        // A quit from the game ends the run with its own exit code, and no screenshot is written.
        if (auto q = app.engine().quitRequested()) return *q;
    }
    if (o.shot.empty()) return 0;
    // The loop above does not draw, so the final state is drawn once here for the picture.
    fe->draw(app.engine());
    return writeShot(*fe, app.engine(), o.shot) ? 0 : 2;
}

// When runMain began: the window's start-up time is measured from it.
std::chrono::steady_clock::time_point& processStart() {
    // Handed out by reference so that runMain can overwrite it; the value given here lasts just
    // until that assignment.
    static std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    return at;
}

// The window: real time, until the player closes it (or --frames N frames have been shown).
// --shot is taken at the last frame, or after 120 frames when the run has no end.
int runWindow(GameApp& app) {
    const GameOptions& o = app.options();
    std::string error;
    using Ms = std::chrono::duration<double, std::milli>;
    const auto sinceStart = [] { return Ms(std::chrono::steady_clock::now() - processStart()).count(); };
    // Taken before the window is opened, so it covers option parsing and GameApp::init. The later
    // marks count from the same start, so the four logged times are running totals, not separate
    // durations.
    const double setUp = sinceStart();
    auto game = GameFrontend::open(app, GameFrontend::Kind::Window, error);
    const double windowOpen = sinceStart();
    if (!game) {
        std::cerr << "spagame: " << error << "\n"
                  << "To play without a window: spagame --headless --frames N --shot FILE.png\n";
        return 2;
    }
    Frontend* fe = &game->get();
    if (!app.loadFirstScene()) return 2;
    const double sceneBuilt = sinceStart();
    Engine& e = app.engine();
    // Frames count from 1, so --frames 10 takes the picture at the tenth. A window closed before
    // this frame leaves no picture.
    const int shotAt = o.frames >= 0 ? o.frames : 120;
    const auto started = std::chrono::steady_clock::now();
    int shown = 0;
    for (int frame = 1; o.frames < 0 || frame <= o.frames; ++frame) {
        // False ends the loop as a normal close: the totals are logged and the exit code is 0. A
        // quit from the game, two lines on, returns its own code at once without the totals.
        if (!fe->pumpEvents(e)) break;
        e.runFrameSeconds(fe->nextFrameSeconds());
        if (auto q = e.quitRequested()) return *q;
        fe->draw(e);
        // Between drawing and presenting, so the file holds the very frame about to be shown.
        if (frame == shotAt && !o.shot.empty() && !writeShot(*fe, e, o.shot)) return 2;
        fe->present();
        if (frame == 1)
            spdlog::info("window: first frame on screen {:.0f} ms after start (game set up {:.0f}, window open "
                         "{:.0f}, scene built {:.0f})",
                         sinceStart(), setUp, windowOpen, sceneBuilt);
        // Set after presenting, so a frame cut short by closing the window is not counted.
        shown = frame;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The guard avoids dividing by zero when no time has passed. 600 frames in 10 seconds are
    // logged as 60.0 per second.
    spdlog::info("window: {} frames in {:.2f} s ({:.1f} per second; last second {:.1f})", shown, secs,
                 secs > 0 ? shown / secs : 0.0, fe->framesPerSecond());
    return 0;
}

}  // namespace

// Returns the process exit code. Refused options and failed setup give 2, and each is explained on
// standard error before returning.
int runMain(int argc, char** argv) {
    processStart() = std::chrono::steady_clock::now();
    CLI::App cli{"spagame: a children's beauty-spa and makeover game"};
    GameOptions o;
    std::string content, data;
    std::uint64_t seed = 0;
    bool version = false;
    cli.add_flag("--headless", o.headless, "run without a window (deterministic frames)");
    cli.add_option("--content", content, "content folder (holds scenes/)");
    cli.add_option("--data-dir", data, "folder for settings, logs and analytics");
    auto* seedOpt = cli.add_option("--seed", seed, "seed of the game's random numbers");
    cli.add_option("--frame-time", o.frameTime, "seconds of game time per headless frame")->capture_default_str();
    cli.add_option("--script", o.script, "automation driver script (- for standard input)");
    cli.add_option("--frames", o.frames, "run this many frames, then stop")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                // Read into a wider type so that a number just over INT_MAX is compared and
                // refused, not wrapped. The end check refuses trailing text: "12a" stops after 12.
                // An empty result means the value is accepted.
                long long n = -1;
                const auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), n);
                if (err != std::errc() || end != v.data() + v.size() || n < 0 || n > INT_MAX)
                    return "must be a whole number from 0 to " + std::to_string(INT_MAX) + " (is " + v + ")";
                return {};
            },
            "N"));
    cli.add_option("--shot", o.shot, "write a PNG of the last frame (window without --frames: of frame 120)");
    cli.add_option("--scene", o.scene, "first scene (default: the start-up scene)");
    cli.add_flag("--check-content", o.checkContent, "validate every scene file and exit");
    cli.add_option("--log-level", o.logLevel, "standard error log level: trace, debug, info, warn, error, off")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}));
    cli.add_flag("--debug-overlay", o.debugOverlay, "show trigger areas, names and frame rate");
    cli.add_option("--renderer", o.renderer,
                   "how the window draws: software (the default: into the window surface, only what changed) "
                   "or gpu (SDL's accelerated renderer); SPA_RENDERER sets it too")
        ->check(CLI::IsMember({"software", "gpu"}));
    cli.add_flag("--version", version, "print the version and exit");
    std::string screen;
    cli.add_option("--screen", screen, "screen size WxH in pixels (headless pictures of a phone's shape; a window's first size)")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                int w = 0, h = 0;
                const auto x = v.find('x');
                const char* b = v.data();
                const char* e = v.data() + v.size();
                if (x == std::string::npos) return "must be WIDTHxHEIGHT, such as 2340x1080 (is " + v + ")";
                // Both numbers must use up their whole part. In "2340x1080" the x is at index 4,
                // the width ends exactly there and the height at the end; "2340x1080x2" fails
                // because the height stops at the second x.
                const auto [p1, e1] = std::from_chars(b, b + x, w);
                const auto [p2, e2] = std::from_chars(b + x + 1, e, h);
                if (e1 != std::errc() || e2 != std::errc() || p1 != b + x || p2 != e || w < 16 || h < 16 || w > 16384 ||
                    h > 16384)
                    return "must be WIDTHxHEIGHT with each from 16 to 16384 (is " + v + ")";
                return {};
            },
            "WxH"));
    std::string adsSettings;
    cli.add_option("--ads", adsSettings, "ad simulation: off, or fill=0.8,latency=0.5,showfail=0.1,... (docs/ads.md)");
    AutoplayOptions autoplay;
    bool autoplayOn = false;
    cli.add_flag("--autoplay", autoplayOn,
                 "play the whole game with the pointer, print progress on standard error and a JSON summary "
                 "(headless with --headless, else in the window)");
    cli.add_flag("--autoplay-draw", autoplay.draw, "autoplay headless: draw every frame");
    cli.add_option("--autoplay-speed", autoplay.speed, "autoplay in the window: game frames per shown frame")
        ->check(CLI::Range(1.0, 1000.0));
    cli.add_option("--autoplay-summary", autoplay.summaryFile, "autoplay: write the JSON summary to this file");
    cli.add_flag("--autoplay-verbose", autoplay.verbose, "autoplay: a progress line for every gesture");
    cli.add_option("--autoplay-until", autoplay.until, "autoplay: stop, as finished, once this scene has been played");
    cli.add_option("--autoplay-mischief", autoplay.mischief,
                   "autoplay: this share of gestures is a child's play instead of the next step (scribbles, tools "
                   "dropped anywhere, random taps), chosen by --seed")
        ->check(CLI::Range(0.0, 1.0));
    std::string webSettings;
    cli.add_option("--web", webSettings, "web request bounds: timeout=10,connect=5,bytes=2097152,redirects=5,side=2048");
    // The help exception is a kind of ParseError, so its handler has to stand first; the other way
    // round, --help would be reported as a mistake with exit code 2.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);  // help goes to standard output, exit 0
    } catch (const CLI::ParseError& e) {
        std::cerr << "spagame: " << e.what() << "\n" << "Run spagame --help for the options.\n";
        return 2;
    }
    if (version) {
        std::cout << "spagame " << SPA_VERSION << "\n";
        return 0;
    }
    if (!screen.empty()) {
        const auto x = screen.find('x');
        // The validator has already accepted the text, so both conversions succeed, and whole
        // numbers up to 16384 are exact in a float.
        o.screen = Vec2{std::stof(screen.substr(0, x)), std::stof(screen.substr(x + 1))};
    }
    o.contentDir = content;
    o.dataDir = data;
    // Tests whether the option was given, not its value, so --seed 0 is a real seed and leaving it
    // out keeps the engine's own.
    if (*seedOpt) o.seed = seed;
    // Without --seed the mischief seed is 1, so its choices start from the same seed on each run.
    autoplay.mischiefSeed = o.seed.value_or(1);
    ads::AdSimSettings adSim;
    if (std::string adErr; !ads::parseAdSimSettings(adsSettings, adSim, adErr)) {
        std::cerr << "spagame: --ads: " << adErr << "\n";
        return 2;
    }
    ads::Simulation::instance().configure(adSim);
    if (!webSettings.empty()) {
        // Starts from a copy of the current limits and hands it back after a successful parse, so
        // bad text leaves the shared client as it was.
        web::Limits limits = web::Client::shared().limits();
        if (std::string webErr; !web::parseLimits(webSettings, limits, webErr)) {
            std::cerr << "spagame: --web: " << webErr << "\n";
            return 2;
        }
        web::Client::shared().setLimits(limits);
    }
    if (autoplayOn && (!o.script.empty() || o.checkContent)) {
        std::cerr << "spagame: --autoplay does not go with --script or --check-content\n";
        return 2;
    }
    // Only the windowed game opens links in the desktop's browser; the others record them.
    web::setOpener(o.headless || autoplayOn || !o.script.empty() || o.checkContent ? web::Opener::RecordOnly : web::Opener::System);

    GameApp app;
    // The ad simulation's thread stops before the engine it reports to goes away.
    struct AdSimStop {
        // Locals are destroyed in reverse order, so this must stay declared after app. Being a
        // destructor, it covers all the returns below.
        ~AdSimStop() { ads::Simulation::instance().setManual(true); }
    } adSimStop;
    std::string error;
    if (!app.init(o, error)) {
        std::cerr << "spagame: " << error << "\n";
        return 2;
    }
    // Scripted and headless runs clock the ad simulation by frames (they repeat exactly); a
    // window answers from the SDK's own thread, in real time.
    app.engine().app().internetReachable = !adSim.offline && !adSim.off;
    // Autoplay follows the same split: frame-clocked with --headless, real time in the window.
    if (o.headless || !o.script.empty()) ads::Simulation::instance().setFrameClocked(true);
    else ads::Simulation::instance().setManual(false);
    if (o.checkContent) {
        ContentError ce;
        int checked = 0, prefabs = 0;
        // Placed after init because it needs the loader and the engine. No front-end is opened and
        // no scene is started.
        if (!app.loader().checkAll(app.engine(), ce, &checked, &prefabs)) {
            std::cerr << ce.text() << "\n";
            return 2;
        }
        std::cerr << "content ok: " << checked << " scene files, " << prefabs << " shared prefabs\n";
        return 0;
    }
    if (autoplayOn) {
        autoplay.window = !o.headless;
        // Autoplay is handed the app before any scene has been loaded, unlike the script branch
        // below.
        return runAutoplay(app, autoplay);
    }
    if (!o.script.empty()) {
        // The scene is loaded before the driver and its front-end exist, so the script's first
        // line already finds a running scene.
        if (!app.loadFirstScene()) return 2;
        Driver driver(app, std::cout);  // with its own headless front-end
        if (o.script == "-") return driver.run(std::cin, "stdin");
        // A file or a pipe (spagame --script <(...)); a folder or a device is not a script.
        std::error_code ec;
        // The error code form does not throw. A path that cannot be looked up sets ec, skips the
        // type test and is reported by the failed open below.
        const auto kind = std::filesystem::status(o.script, ec).type();
        if (!ec && kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::fifo) {
            std::cerr << "spagame: --script " << o.script << " is not a script file ("
                      << (kind == std::filesystem::file_type::directory ? "a folder" : "not a regular file") << ")\n";
            return 2;
        }
        std::ifstream in(o.script);
        if (!in) {
            std::cerr << "spagame: cannot read script " << o.script << "\n";
            return 2;
        }
        return driver.run(in, o.script);
    }
    return o.headless ? runHeadless(app) : runWindow(app);
}

}  // namespace spa
