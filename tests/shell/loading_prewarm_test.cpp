// The loading screen has its next scene's pictures made while its bar fills. Drawn or not,
// with a next scene whose sprites are missing or whose file is broken, it takes the same
// time and goes to the same scene, and each problem is said once, not once more for the
// scene built aside.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/game_app.hpp"
#include "platform/application.hpp"
#include "platform/frontend.hpp"
#include "platform/renderer.hpp"
#include "platform/scene_loader.hpp"
#include "platform/sprites.hpp"
#include "shell/keys.hpp"
#include "shell/scene_flow.hpp"
#include "support/log_capture.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;

// The game's own content folder (beside the tests' data in the source tree).
fs::path gameContent() { return fs::path(SPA_TEST_DATA).parent_path().parent_path() / "content"; }

void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// A content folder with the game's loading scene and sprites, a home scene, a next scene that
// draws one real and one missing sprite, and a broken scene file.
class LoadingPrewarm : public ::testing::Test {
protected:
    LoadingPrewarm() {
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() / ("spa-prewarm-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root_);
        const fs::path real = gameContent();
        fs::create_directories(root_ / "scenes");
        fs::copy_file(real / "scenes" / "FakeLoading.json", root_ / "scenes" / "FakeLoading.json");
        fs::create_directory_symlink(real / "sprites", root_ / "sprites");
        const std::string camera =
            R"({ "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
                 "components": [ { "type": "Camera", "orthographicSize": 5 } ] })";
        writeFile(root_ / "scenes" / "MainMenu.json", R"({ "name": "MainMenu", "objects": [ )" + camera + " ] }");
        writeFile(root_ / "scenes" / "Next.json", R"({ "name": "Next", "objects": [ )" + camera + R"(,
            { "name": "Missing", "components": [ { "type": "SpriteRenderer", "sprite": "no/such_sprite" } ] },
            { "name": "Canvas", "components": [ { "type": "Canvas", "referenceResolution": [1920, 1080] } ],
              "children": [ { "name": "Button", "components": [
                  { "type": "RectTransform", "sizeDelta": [300, 300], "anchoredPosition": [100, 50] },
                  { "type": "Image", "sprite": "shared/button_round" } ] } ] } ] })");
        writeFile(root_ / "scenes" / "Broken.json", "{ \"name\": \"Broken\", \"objects\": [ { \"name\": ");
        registerAllComponents();
    }
    ~LoadingPrewarm() override {
        SceneCatalog::existsHook = nullptr;
        prewarmScene("");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A small headless game on this content folder: the engine loads its scenes through
    // `loader` and knows which exist; the front-end draws at 320x180.
    std::unique_ptr<Frontend> start(Engine& e, SceneLoader& loader) {
        e.setScreenSize({320, 180});
        e.setSceneProvider(loader.provider());
        SceneCatalog::existsHook = [&loader](const std::string& name) {
            const auto names = loader.sceneNames();
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        FrontendOptions fo;
        fo.contentDir = root_;
        fo.referenceSize = {320, 180};
        std::string error;
        auto fe = createHeadlessFrontend(fo, error);
        EXPECT_TRUE(fe) << error;
        return fe;
    }

    struct Run {
        std::string scene;  // where the loading screen went
        int frames = 0;     // how many frames it took
        std::size_t prefetched = 0;
    };
    // The loading screen sent to `target`, every frame drawn (or none), until it leaves.
    Run run(const std::string& target, bool draw) {
        Engine e;
        SceneLoader loader(root_);
        auto fe = start(e, loader);
        std::string error;
        Prefs::setString(Keys::SceneName, target);
        EXPECT_TRUE(e.loadSceneNow("FakeLoading", &error)) << error;
        if (!draw) prewarmScene("");
        Run r;
        while (r.frames < 2000 && (e.activeSceneName() == "FakeLoading")) {
            e.runFrameSeconds(1.0 / 60);
            ++r.frames;
            if (draw) fe->draw(e);
        }
        r.scene = e.activeSceneName();
        fe->renderer().sprites().finishPrefetch();
        r.prefetched = fe->renderer().sprites().stats().prefetched;
        return r;
    }

    test::LogCapture log_;
    fs::path root_;
};

TEST_F(LoadingPrewarm, TakesItsTimeAndGoesWhereItWasSentWithOrWithoutPictures) {
    const Run plain = run("Next", false);
    EXPECT_EQ(plain.scene, "Next");
    EXPECT_GE(plain.frames, 334) << "the bar is full after about 5.6 s";
    EXPECT_EQ(plain.prefetched, 0u);
    const Run drawn = run("Next", true);
    EXPECT_EQ(drawn.scene, "Next");
    EXPECT_EQ(drawn.frames, plain.frames);
    EXPECT_GE(drawn.prefetched, 2u) << "the button and the missing sprite's placeholder";
    // Drawn or prefetched, a missing sprite is one warning per sprite library.
    EXPECT_EQ(log_.count({"no/such_sprite"}), 1);
}

TEST_F(LoadingPrewarm, ABrokenNextSceneIsReportedOnceAndTheLoadingScreenGoesHome) {
    for (bool draw : {false, true}) {
        SCOPED_TRACE(draw ? "drawn" : "not drawn");
        const std::size_t before = log_.warnings().size();
        const Run r = run("Broken", draw);
        EXPECT_EQ(r.scene, "MainMenu");
        EXPECT_EQ(r.prefetched, 0u);
        int mentions = 0;
        const auto lines = log_.warnings();
        for (std::size_t i = before; i < lines.size(); ++i) mentions += lines[i].find("Broken.json") != std::string::npos;
        EXPECT_EQ(mentions, 1) << "the file's problem, said by the real load only";
    }
}

// A scene change through the loading screen: the next scene's pictures are textures before
// its first frame, the library keeps no raster a texture was made from, the previous scene's
// pictures that the next one does not draw are freed and the shared ones are kept.
TEST_F(LoadingPrewarm, ASceneChangeKeepsTheSharedTexturesAndFreesTheRestAndNoRasters) {
    const std::string camera =
        R"({ "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [ { "type": "Camera", "orthographicSize": 5 } ] })";
    auto image = [](const char* name, const char* sprite, int x) {
        return std::string(R"({ "name": ")") + name + R"(", "components": [
            { "type": "RectTransform", "sizeDelta": [300, 300], "anchoredPosition": [)" + std::to_string(x) + R"(, 50] },
            { "type": "Image", "sprite": ")" + sprite + R"(" } ] })";
    };
    auto scene = [&](const char* name, const std::string& children) {
        return std::string(R"({ "name": ")") + name + R"(", "objects": [ )" + camera + R"(,
            { "name": "Canvas", "components": [ { "type": "Canvas", "referenceResolution": [1920, 1080] } ],
              "children": [ )" + children + " ] } ] }";
    };
    writeFile(root_ / "scenes" / "MainMenu.json",
              scene("MainMenu", image("Shared", "shared/button_round", 100) + ", " + image("Own", "shared/lock", -400)));
    writeFile(root_ / "scenes" / "Next.json",
              scene("Next", image("Shared", "shared/button_round", 100) + ", " + image("New", "shared/panel", 400)));

    Engine e;
    SceneLoader loader(root_);
    auto fe = start(e, loader);
    ASSERT_TRUE(fe);
    std::string error;
    Renderer& r = fe->renderer();
    SpriteLibrary& lib = r.sprites();
    auto frame = [&] {
        e.runFrameSeconds(1.0 / 60);
        fe->draw(e);
    };

    ASSERT_TRUE(e.loadSceneNow("MainMenu", &error)) << error;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(lib.stats().bytes, 0u) << "a raster goes once its texture is made";

    Prefs::setString(Keys::SceneName, "Next");
    ASSERT_TRUE(e.loadSceneNow("FakeLoading", &error)) << error;
    for (int i = 0; i < 2000 && e.activeSceneName() == "FakeLoading"; ++i) frame();
    ASSERT_EQ(e.activeSceneName(), "Next");
    r.resetStats();
    frame();
    EXPECT_EQ(r.stats().textureMisses, 0u) << "the first frame found every texture made";
    EXPECT_EQ(lib.stats().bytes, 0u);
    EXPECT_GE(lib.stats().released, 1u);

    // Back home without a loading screen: the button's texture is still there, the lock's went
    // with the scene change and is drawn again.
    lib.resetStats();
    ASSERT_TRUE(e.loadSceneNow("MainMenu", &error)) << error;
    r.resetStats();
    frame();
    EXPECT_EQ(r.stats().textureMisses, 1u);
    EXPECT_EQ(lib.stats().misses, 1u);
    EXPECT_TRUE(log_.warnings().empty());
}

// A scene that fits its camera to the screen (a phone held upright shows far more height) has
// its pictures made ahead at the size they are drawn: the scene built aside is fitted as waking
// it would fit it, so its first frame makes nothing.
TEST_F(LoadingPrewarm, ASceneFittedToTheScreenFindsItsPicturesMadeAtTheirSize) {
    writeFile(root_ / "scenes" / "Next.json", R"({ "name": "Next", "objects": [
        { "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
          "components": [ { "type": "Camera", "orthographicSize": 5 }, { "type": "ScreenFit", "minWidth": 17.77 } ] },
        { "name": "Tool", "components": [ { "type": "SpriteRenderer", "sprite": "shared/button_round", "size": [3, 3] } ] } ] })");
    const SDL_Point screen{180, 390};
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, screen.x, screen.y, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
        Engine e;
        SceneLoader loader(root_);
        e.setScreenSize({static_cast<float>(screen.x), static_cast<float>(screen.y)});
        e.setSceneProvider(loader.provider());
        SceneCatalog::existsHook = [](const std::string& name) { return name == "Next" || name == "MainMenu"; };
        RendererOptions o;
        o.contentDir = root_;
        Renderer r(sdl, o);
        const SDL_Rect area{0, 0, screen.x, screen.y};
        std::string error;
        Prefs::setString(Keys::SceneName, "Next");
        ASSERT_TRUE(e.loadSceneNow("FakeLoading", &error)) << error;
        for (int i = 0; i < 2000 && e.activeSceneName() == "FakeLoading"; ++i) {
            e.runFrameSeconds(1.0 / 60);
            if (e.activeSceneName() == "FakeLoading") r.draw(e, area);
        }
        ASSERT_EQ(e.activeSceneName(), "Next");
        r.sprites().finishPrefetch();
        r.resetStats();
        r.draw(e, area);
        EXPECT_EQ(r.stats().textureMisses, 0u) << "the first frame found the tool's texture made at its size";
        EXPECT_GE(r.stats().textureHits, 1u);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace spa
