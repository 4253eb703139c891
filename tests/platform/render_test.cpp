// Tests of drawing: the headless renderer's pixels against golden images, the draw order
// rules, placeholders and missing fonts, the texture cache, screenshots from both front-ends.
//
// Golden images live in tests/data/golden/*.png (160 x 90, drawn from the test sprites in
// tests/data/golden/sprites, not the game's art, so an artist's change does not move them).
// A pixel counts as different when a channel is off by more than kChannelTolerance; a scene
// passes while at most kBadPixelShare of its pixels differ (font and rasteriser versions
// shift edges a little). To redraw the goldens after a deliberate change, run
//     SPA_UPDATE_GOLDEN=1 build/dev/spa_tests --gtest_filter='RenderGolden*'
// and look at the new files before committing them. Without that variable the tests never
// write a golden; a failing scene writes what it drew next to the system temp folder's
// spa-golden-failures/ for a look.
#include "platform/renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/animation.hpp"
#include "platform/audio.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/frontend.hpp"
#include "platform/particles.hpp"
#include "platform/physics.hpp"
#include "platform/sprite_renderer.hpp"
#include "platform/sprites.hpp"
#include "platform/ui.hpp"
#include "support/run_game.hpp"

// POSIX leaves the declaration of environ to the program; spawnAndWait walks it to copy the
// environment for a child process.
extern char** environ;

namespace spa {
namespace {

namespace fs = std::filesystem;

// The screen is 160 x 90 in every RenderTest. Many checks below use pixel positions worked out
// from this size, so changing it moves them and makes the golden files fail their size check.
constexpr int kW = 160, kH = 90;
constexpr int kChannelTolerance = 24;
// With 14400 pixels on the screen, a share of 0.01 lets 144 pixels differ; expectGolden fails from
// the 145th.
constexpr double kBadPixelShare = 0.01;

fs::path goldenDir() { return fs::path(SPA_TEST_DATA) / "golden"; }

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }
// Each channel must be within tol on its own; the differences are not added up. With the default
// of 12, (181,235,214) and (190,226,220) are near, while a single channel that is 13 off is enough
// to fail.
bool near(Rgb a, Rgb b, int tol = 12) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Reads one pixel of a surface in whatever format it has: the fixture draws in ARGB8888, while
// IMG_Load picks a format to suit the file. Rows are found by pitch, since a row may be padded,
// and just BytesPerPixel bytes are copied so that a 3-byte pixel does not pull in its neighbour.
// Alpha is dropped. There is no bounds check, so x and y must lie on the surface, and its pixels
// must be readable without a lock.
Rgb pixelOf(SDL_Surface* s, int x, int y) {
    Uint8 r = 0, g = 0, b = 0;
    const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    Uint32 v = 0;
    std::memcpy(&v, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return {r, g, b};
}

// Collects the text of warnings and errors so that tests can count them; lower levels are dropped.
// base_sink holds its mutex around sink_it_, but tests read lines directly, so they must do that
// when nothing is logging.
class WarnSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> lines;

protected:
    void sink_it_(const spdlog::details::log_msg& m) override {
        // The payload is a view without a closing zero, so the string is built from pointer and
        // length.
        if (m.level >= spdlog::level::warn) lines.emplace_back(m.payload.data(), m.payload.size());
    }
    void flush_() override {}
};

// A folder of its own for one test, removed with everything in it at the end of the scope. The
// process id keeps test programs running side by side apart, and the counter keeps folders within
// one process apart.
class TempFolder {
public:
    TempFolder() {
        static int n = 0;
        path_ = fs::temp_directory_path() / ("spa-render-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code form does not throw on a file system error, which matters in a
        // destructor: an exception leaving it would end the whole test program.
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// An engine with a camera (10 pixels per world unit on a 160 x 90 screen) and a software
// renderer on a surface; the test sprites come from tests/data/golden/sprites.
class RenderTest : public ::testing::Test {
protected:
    // Builds the chain each test draws with: the engine with its camera, the surface, the SDL
    // software renderer on that surface, then the Renderer. An ASSERT that fails here skips the
    // test body but not TearDown, which is why TearDown checks sdl and surface for null.
    void SetUp() override {
        registerRenderComponents();
        registerRenderComponents();  // safe twice
        sink = std::make_shared<WarnSink>();
        // The default logger belongs to the whole process, so the old one is kept and TearDown
        // puts it back. The sink is installed before the Renderer is made, so warnings from its
        // construction are caught too.
        previousLogger = spdlog::default_logger();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("render-test", sink));
        engine.setScreenSize({kW, kH});
        GameObject& cam = engine.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setLocalPosition({0, 0, -10});
        camera = &cam.addComponent<Camera>();
        // This is half the visible height: 9 world units on 90 pixels give 10 pixels per unit. The
        // view therefore spans x from -8 to 8 and y from -4.5 to 4.5, and a test point outside
        // that has no pixel.
        camera->orthographicSize = 4.5f;
        camera->backgroundColor = {1, 0.965f, 0.925f, 1};  // cream
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr);
        // The golden pictures are drawn in the fallback font, which every machine has: the game's
        // own default depends on whether the children's font is installed.
        RendererOptions o;
        o.textFont = kTextFontCandidates[std::size(kTextFontCandidates) - 1];
        o.surface = surface;  // as the headless front-end draws: plain copies straight into it
        makeRenderer(o);
    }
    // Takes things down in the reverse of the order they were made: the Renderer uses sdl, and sdl
    // draws into surface. Destroying sdl first would also free the SDL textures made on it while
    // the Renderer is still alive.
    void TearDown() override {
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
        spdlog::set_default_logger(previousLogger);
    }
    // Replaces the Renderer, with its statistics and cached textures starting from nothing. The
    // old one is destroyed before the new one is built, so two never share sdl. An empty
    // contentDir becomes the golden folder, but surface is left as given: a test that passes fresh
    // options without it draws through SDL's renderer instead of straight into the surface.
    void makeRenderer(RendererOptions o) {
        renderer.reset();
        if (o.contentDir.empty()) o.contentDir = goldenDir();
        renderer = std::make_unique<Renderer>(sdl, o);
    }
    // Draws the scene as it stands without advancing time. SDL may queue drawing commands, so the
    // flush is needed before a test reads the surface's pixels; without it they could still be
    // those of an earlier frame.
    void draw() {
        renderer->draw(engine, SDL_Rect{0, 0, kW, kH});
        SDL_RenderFlush(sdl);
    }
    // Advances the engine by n steps of a sixtieth of a second and draws nothing. Tests also run
    // one frame after destroying objects, before the next case builds its own.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.runFrameSeconds(1.0 / 60);
    }
    // Pixel at world point (x, y).
    Rgb at(float x, float y) {
        // worldToScreen counts y upwards from the bottom while surface rows count downwards, hence
        // the flip. World (-5.5, -1.5) is screen (25, 30), which is column 25 and row 89 - 30 =
        // 59.
        const Vec2 s = camera->worldToScreen({x, y, 0});
        return pixel(static_cast<int>(s.x), static_cast<int>(kH - 1 - s.y));
    }
    Rgb pixel(int x, int y) { return pixelOf(surface, x, y); }
    // The camera's cream in bytes: 1, 0.965 and 0.925 times 255 round to 255, 246 and 236. It has
    // to follow backgroundColor in SetUp.
    Rgb background() const { return {255, 246, 236}; }
    // Counts the pixels of the whole screen that are not near c. Against background() this tells
    // how much was drawn, and 0 means an empty picture.
    int pixelsUnlike(Rgb c, int tol = 12) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) n += near(pixel(x, y), c, tol) ? 0 : 1;
        return n;
    }

    // Makes one object with a sprite, with pos and size in world units. Objects with the same
    // sorting order are stacked in the order they are created, so the order of calls in a test is
    // part of what it draws. The engine owns the object; the reference is good until it is
    // destroyed.
    SpriteRenderer& sprite(const std::string& name, Vec2 pos, Vec2 size, int order = 0, GameObject* parent = nullptr) {
        GameObject& o = engine.createObject("Sprite", parent);
        o.transform().setLocalPosition({pos.x, pos.y, 0});
        auto& sr = o.addComponent<SpriteRenderer>();
        sr.sprite = name;
        sr.size = size;
        sr.sortingOrder = order;
        return sr;
    }
    Canvas& canvas() {
        // The canvas is made on first use, so a test without UI has none in its scene. Its
        // reference resolution equals the screen, which makes one canvas unit one pixel.
        if (!canvas_) {
            GameObject& c = engine.createObject("Canvas");
            canvas_ = &c.addComponent<Canvas>();
            canvas_->referenceResolution = {kW, kH};
        }
        return *canvas_;
    }
    // Makes an object with a graphic of type G under the shared canvas. pos is measured from the
    // middle of the screen with y upwards: a 40 x 40 graphic at (55, 22) is centred on pixel (135,
    // 23) and covers columns 115 to 155.
    template <class G> G& ui(const std::string& name, Vec2 pos, Vec2 size) {
        GameObject& o = engine.createObject(name, &canvas().gameObject());
        auto& rt = o.addComponent<RectTransform>();
        rt.sizeDelta = size;
        rt.setAnchoredPosition(pos);
        return o.addComponent<G>();
    }

    // Compares what is on the surface now with the stored picture, so draw() must come first. Its
    // ASSERTs return from this helper alone, not from the calling test, which is why tests call it
    // as their last step.
    void expectGolden(const std::string& name) {
        const fs::path file = goldenDir() / (name + ".png");
        const char* update = std::getenv("SPA_UPDATE_GOLDEN");
        // Only the exact value 1 writes goldens. In that mode nothing is compared and the test
        // passes, so the separate pixel checks before this call are the ones that still judge the
        // drawing.
        if (update && std::string(update) == "1") {
            std::string err;
            ASSERT_TRUE(writePng(surface, file, err)) << err;
            std::cout << "golden image written: " << file << "\n";
            return;
        }
        SDL_Surface* golden = IMG_Load(file.string().c_str());
        ASSERT_NE(golden, nullptr) << file << " is missing or unreadable (" << IMG_GetError()
                                   << "); make it with SPA_UPDATE_GOLDEN=1";
        ASSERT_EQ(golden->w, kW);
        ASSERT_EQ(golden->h, kH);
        int bad = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) bad += near(pixel(x, y), pixelOf(golden, x, y), kChannelTolerance) ? 0 : 1;
        SDL_FreeSurface(golden);
        const int allowed = static_cast<int>(kW * kH * kBadPixelShare);
        if (bad > allowed) {
            const fs::path dir = fs::temp_directory_path() / "spa-golden-failures";
            std::error_code ec;
            fs::create_directories(dir, ec);
            std::string err;
            // Errors from making the folder or writing the picture are ignored here, because the
            // mismatch itself is reported by the next statement in either case.
            writePng(surface, dir / (name + ".png"), err);
            ADD_FAILURE() << name << ": " << bad << " pixels differ from the golden image (allowed " << allowed
                          << "); what was drawn: " << (dir / (name + ".png"));
        }
    }

    Engine engine;
    // camera and canvas_ point at components the engine owns and are not freed by the fixture. A
    // test that loads another scene has to fetch camera again.
    Camera* camera = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<WarnSink> sink;
    std::shared_ptr<spdlog::logger> previousLogger;
    Canvas* canvas_ = nullptr;
};

// ---- golden images ------------------------------------------------------------------------

using RenderGolden = RenderTest;

TEST_F(RenderGolden, SpritesWithAlphaAndRotation) {
    sprite("block", {-4, 0}, {5, 5}).color = {0.71f, 0.92f, 0.84f, 1};
    sprite("disc", {-2.5f, 0.8f}, {4, 4}).color = {1, 1, 1, 0.5f};
    SpriteRenderer& turned = sprite("arrow", {4, 0}, {6, 3});
    turned.transform().setLocalEulerAngles({0, 0, 30});
    frames(1);
    draw();
    // This spot lies in the block, which starts at x = -6.5, and left of the disc, which starts at
    // x = -4.5. It therefore shows the plain tint: 0.71, 0.92 and 0.84 times 255 give 181, 235 and
    // 214.
    EXPECT_TRUE(near(at(-5.5f, -1.5f), {181, 235, 214})) << at(-5.5f, -1.5f);
    expectGolden("sprites_alpha");
}

TEST_F(RenderGolden, MirroredSprites) {
    sprite("arrow", {-4, 2}, {6, 3});
    sprite("arrow", {4, 2}, {6, 3}).transform().setLocalScale({-1, 1, 1});
    sprite("arrow", {-4, -2}, {6, 3}).flipY = true;
    SpriteRenderer& both = sprite("arrow", {4, -2}, {6, 3});
    both.flipX = true;
    both.transform().setLocalScale({1, -1, 1});  // flipX and a mirrored y: turned half around
    frames(1);
    draw();
    const Rgb plum{91, 58, 85}, pink{255, 183, 201}, yellow{245, 203, 107};
    struct Spot {
        float x, y;
        Rgb colour;
    };
    // The four arrows sit at x = -4 and 4 and y = 2 and -2, so a mirrored copy has its marks at
    // the mirrored coordinates. The head at x = -1.6 comes back at 1.6, and the dot at (-6.7, 3.2)
    // comes back at (6.7, 3.2) or, upside down, at y = -3.2. Head and dot together tell a mirror
    // image from a half turn.
    const std::vector<Spot> spots = {
        {-1.6f, 2, plum}, {-6.6f, 2, pink}, {-6.7f, 3.2f, yellow},    // as drawn: head right, dot top left
        {1.6f, 2, plum}, {6.6f, 2, pink}, {6.7f, 3.2f, yellow},       // scale x -1: head left, dot top right
        {-6.7f, -3.2f, yellow}, {-1.6f, -2, plum},                    // flipY: dot bottom left
        {6.7f, -3.2f, yellow}, {1.6f, -2, plum},                      // flipX and scale y -1: dot bottom right
    };
    for (const Spot& s : spots) EXPECT_TRUE(near(at(s.x, s.y), s.colour)) << s.x << "," << s.y << ": " << at(s.x, s.y);
    expectGolden("mirrored");
}

TEST_F(RenderGolden, FilledImages) {
    // Builds one filled image of 40 x 40 pixels, named after its position so that the six have
    // different names. Together the calls cover all five fill methods used here with differing
    // origins, amounts and directions.
    auto filled = [&](const std::string& sprite, Vec2 pos, FillMethod m, float amount, int origin, bool cw, Color c) {
        Image& img = ui<Image>("Fill" + std::to_string(pos.x) + std::to_string(pos.y), pos, {40, 40});
        img.sprite = sprite;
        img.type = ImageType::Filled;
        img.fillMethod = m;
        img.setFillAmount(amount);
        img.fillOrigin = origin;
        img.fillClockwise = cw;
        img.color = c;
        return &img;
    };
    const Color plum{0.36f, 0.23f, 0.33f, 1}, mint{0.53f, 0.81f, 0.71f, 1};
    filled("", {-55, 22}, FillMethod::Radial360, 0.3f, 0, true, plum);
    filled("disc", {0, 22}, FillMethod::Radial360, 0.65f, 2, false, {1, 1, 1, 1});
    filled("block", {55, 22}, FillMethod::Horizontal, 0.6f, 0, true, mint);
    filled("block", {-55, -22}, FillMethod::Vertical, 0.4f, 1, true, plum);
    filled("disc", {0, -22}, FillMethod::Radial90, 0.5f, 0, true, {1, 1, 1, 1});
    filled("", {55, -22}, FillMethod::Radial180, 0.75f, 0, true, mint);
    frames(1);
    draw();
    // Horizontal 0.6 from the left: 24 of 40 pixels (screen x 115..139 of 115..155).
    EXPECT_TRUE(near(pixel(118, 23), {135, 207, 181})) << pixel(118, 23);
    EXPECT_TRUE(near(pixel(150, 23), background())) << pixel(150, 23);
    // A clock at 0.3 clockwise from the bottom: the lower left is filled, the right is not.
    EXPECT_TRUE(near(pixel(15, 35), {92, 59, 84})) << pixel(15, 35);
    // Pixel (34, 14) is 9 right and 9 above the centre. That is 225 degrees clockwise from the
    // bottom, well past the 108 that are filled.
    EXPECT_TRUE(near(pixel(34, 14), background())) << pixel(34, 14);
    expectGolden("fills");
}

// A portrait window: the bar above the game area says to turn the device (cream on the bar),
// and says nothing without a hint or on a landscape window.
TEST(PortraitHint, WrittenInTheBarAboveAPortraitGameArea) {
    // Draws an empty engine into a window-sized surface and returns how many light pixels the bar
    // beside the game area holds. The portrait window is 240 x 480 with 150 rows above the area;
    // the landscape one is 480 x 240 with 60 columns to the left of it.
    auto light = [](bool portrait, const std::string& hint) {
        const int w = portrait ? 240 : 480, h = portrait ? 480 : 240;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
        int n = -1;
        {
            RendererOptions o;
            o.textFont = kTextFontCandidates[std::size(kTextFontCandidates) - 1];
            o.portraitHint = hint;
            Engine engine;
            const SDL_Rect area = portrait ? SDL_Rect{0, 150, 240, 180} : SDL_Rect{60, 0, 360, 240};
            engine.setScreenSize({static_cast<float>(area.w), static_cast<float>(area.h)});
            Renderer renderer(sdl, o);
            renderer.draw(engine, area);
            SDL_RenderFlush(sdl);
            n = 0;
            const int rows = portrait ? 150 : 240, cols = portrait ? 240 : 60;  // the bar only
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x) {
                    Uint8 r = 0, g = 0, b = 0;
                    // Reading whole Uint32 values is right because the surface was made as
                    // ARGB8888. The pitch is in bytes, so a quarter of it is the row length in
                    // pixels.
                    SDL_GetRGB(static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x], surface->format, &r, &g, &b);
                    // A comparison yields 0 or 1, so this counts pixels that are bright in all
                    // three channels. Edge pixels of letters that blend into the bar fall below
                    // the limits, which is why the test asks for just over 30 and not for an exact
                    // number.
                    n += r > 200 && g > 200 && b > 190;
                }
            renderer.retarget(nullptr);
        }
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
        return n;
    };
    EXPECT_GT(light(true, "Turn your device"), 30);
    EXPECT_EQ(light(true, ""), 0);
    EXPECT_EQ(light(false, "Turn your device"), 0);
}

TEST(TextFont, TheChildrensFontWhenInstalledElseDejaVu) {
    const std::filesystem::path chosen = defaultTextFont();
    std::error_code ec;
    // Which expectation runs depends on the machine: the first candidate if it is installed, else
    // the last one, the fallback the golden pictures are drawn in. With an error_code,
    // is_regular_file answers false for a missing path instead of throwing.
    if (std::filesystem::is_regular_file(kTextFontCandidates[0], ec)) EXPECT_EQ(chosen, kTextFontCandidates[0]);
    else EXPECT_EQ(chosen, kTextFontCandidates[std::size(kTextFontCandidates) - 1]);
}

TEST_F(RenderGolden, Text) {
    Text& title = ui<Text>("Title", {0, 20}, {150, 30});
    title.text = "Spa Day 123";
    title.fontSize = 18;
    title.alignment = TextAnchor::MiddleCenter;
    title.color = {0.36f, 0.23f, 0.33f, 1};
    Text& note = ui<Text>("Note", {-40, -25}, {70, 34});
    note.text = "bubbles and foam";
    note.fontSize = 11;
    note.alignment = TextAnchor::UpperLeft;
    note.color = {0.5f, 0.76f, 0.9f, 1};
    frames(1);
    draw();
    // Makes sure letters were drawn at all. This also holds while goldens are being redrawn, when
    // an empty picture would otherwise be stored without complaint.
    EXPECT_GT(pixelsUnlike(background()), 150);
    expectGolden("text");
}

// Plain copies blended straight into the surface: the very pixels SDL's own blitter gives, for
// sprites, their tinted, stretched and turned copies, text, and over several frames.
TEST_F(RenderTest, CopiesStraightIntoTheSurfaceGiveTheSamePixelsAsSdlsBlitter) {
    sprite("block", {-4, 0}, {5, 5}).color = {0.71f, 0.92f, 0.84f, 1};
    sprite("disc", {-2.5f, 0.8f}, {4, 4}).color = {1, 1, 1, 0.5f};
    // The disc covers x from 5.5 to 9.5 and y from 2 to 6 while the view ends at 8 and 4.5, so
    // both paths have to clip it on two sides.
    sprite("disc", {7.5f, 4}, {4, 4});                      // over the top right corner
    sprite("disc", {0.5f, -2}, {3.3f, 2.1f}, 2);              // stretched
    sprite("arrow", {3, -1}, {6, 3}).transform().setLocalEulerAngles({0, 0, 30});
    // Breathing: a new size every frame, drawn scaled from the texture of the first (turned
    // too, and a picture in a mask that cuts it, tinted).
    SpriteRenderer& breathing = sprite("disc", {-6, -3}, {2.5f, 2.5f});
    SpriteRenderer& turning = sprite("arrow", {5, 2.5f}, {4, 2});
    turning.transform().setLocalEulerAngles({0, 0, -18});
    turning.color = {1, 0.9f, 0.8f, 0.9f};
    Image& window = ui<Image>("Window", {-40, -20}, {40, 26});
    window.color = {0.2f, 0.6f, 0.9f, 1};
    window.gameObject().addComponent<RectMask2D>();
    GameObject& glow = engine.createObject("Glow", &window.gameObject());
    // The picture is 44 x 44 inside a mask of 40 x 26, so the mask cuts it at the top and bottom
    // and, a little, at the sides.
    glow.addComponent<RectTransform>().sizeDelta = {44, 44};
    glow.addComponent<Image>().sprite = "disc";
    glow.getComponent<Image>()->color = {1, 1, 1, 0.8f};
    ui<Image>("Dim", {10.3f, -5.6f}, {90.5f, 40.2f}).color = {0.2f, 0.1f, 0.25f, 0.45f};  // a translucent fill
    Text& title = ui<Text>("Title", {0, 20}, {150, 30});
    title.text = "Spa Day 123";
    title.fontSize = 18;
    title.color = {0.36f, 0.23f, 0.33f, 1};
    // Draws the same six frames through one of the two paths and returns a copy of the pixels of
    // each. A new Renderer per call gives both paths an empty texture cache, so they meet the same
    // hits and misses in the same frames.
    auto frame = [&](bool direct) {
        RendererOptions o;
        o.textFont = kTextFontCandidates[std::size(kTextFontCandidates) - 1];
        o.surface = direct ? surface : nullptr;
        makeRenderer(o);
        std::vector<std::vector<Uint32>> shots;
        for (int i = 0; i < 6; ++i) {  // copies of a sprite are made once it has held still a few frames
            // The poses follow from i and not from the clock, which has moved on by the second
            // call. The scale goes from 1 to 1.075, small steps that can reuse a texture at
            // another size.
            const float k = 1 + 0.015f * static_cast<float>(i);
            breathing.transform().setLocalScale({k, k, 1});
            turning.transform().setLocalScale({k, k, 1});
            glow.transform().setLocalScale({k, k, 1});
            glow.transform().setLocalPosition({0.7f * static_cast<float>(i), 0, 0});
            draw();
            // A row of 160 four-byte pixels needs no padding, so the whole picture is one run of
            // 14400 values and can be copied in one go.
            shots.emplace_back(static_cast<const Uint32*>(surface->pixels),
                               static_cast<const Uint32*>(surface->pixels) + kW * kH);
            engine.runFrameSeconds(1.0 / 60);
        }
        return shots;
    };
    frames(1);
    const auto sdls = frame(false);
    const auto ours = frame(true);
    ASSERT_EQ(sdls.size(), ours.size());
    for (std::size_t i = 0; i < sdls.size(); ++i) {
        int differ = 0;
        // Whole ARGB values are compared without any tolerance, alpha included, so a blend that
        // rounds differently by one step in one channel counts.
        for (std::size_t k = 0; k < sdls[i].size(); ++k) differ += sdls[i][k] != ours[i][k] ? 1 : 0;
        EXPECT_EQ(differ, 0) << "frame " << i;
    }
    // Guards against both paths agreeing on an empty picture. The surface still holds the last
    // frame of the direct path.
    EXPECT_GT(pixelsUnlike(background()), 1000);
}

// ---- order --------------------------------------------------------------------------------

// A clip that turns, moves and fades a sprite: half-way through, the picture is the one of a
// sprite placed by hand at that pose, and not the one at rest.
TEST_F(RenderTest, AnimatedSpriteIsDrawnAtItsMidClipPose) {
    // The clip and the animator are media components, which the fixture's SetUp does not register.
    registerMediaComponents();
    auto grab = [this] {
        draw();
        std::vector<Rgb> px;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) px.push_back(pixel(x, y));
        return px;
    };
    // Counts the places where two pictures differ by more than the golden tolerance. Both must
    // have the same size, as b is indexed by the length of a.
    auto unlike = [](const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) n += near(a[i], b[i], kChannelTolerance) ? 0 : 1;
        return n;
    };
    SpriteRenderer& animated = sprite("arrow", {-2, 0}, {3, 3});
    GameObject& o = animated.gameObject();
    auto clip = std::make_unique<AnimationClip>();
    clip->clipName = "Turn";
    clip->length = 1;
    // Each key is a time followed by its values. Half-way through the clip the rotation is 45
    // degrees, the alpha 0.75, and the position (2, 0) added to the object's own start at (-2, 0),
    // which puts it at (0, 0). The sprite placed by hand below uses these numbers.
    clip->tracks = {"rotation: 0 0, 1 90", "position: 0 0 0, 1 4 0", "alpha: 0 1, 1 0.5"};
    o.addComponent(std::move(clip));
    auto anim = std::make_unique<Animator>();
    // The animator finds its clip by name, so this has to match clipName.
    anim->defaultClip = "Turn";
    o.addComponent(std::move(anim));
    // Thirty frames of a sixtieth are half a second of the one-second clip.
    frames(30);
    ASSERT_NEAR(o.transform().localEulerAngles().z, 45, 1e-3f);
    const std::vector<Rgb> midClip = grab();

    // The animated object is hidden first so that the picture to compare holds just the sprite
    // placed by hand.
    o.setActive(false);
    SpriteRenderer& byHand = sprite("arrow", {0, 0}, {3, 3});
    byHand.transform().setLocalEulerAngles({0, 0, 45});
    byHand.color.a = 0.75f;
    const std::vector<Rgb> placed = grab();
    EXPECT_LE(unlike(midClip, placed), static_cast<int>(kW * kH * kBadPixelShare));

    byHand.transform().setLocalPosition({-2, 0, 0});
    byHand.transform().setLocalEulerAngles({0, 0, 0});
    byHand.color.a = 1;
    // The counter-check: if the resting pose were also within the tolerance, the comparison above
    // would prove nothing.
    EXPECT_GT(unlike(midClip, grab()), 200) << "the pose at rest looks different";
}

TEST_F(RenderTest, SortingOrderThenHierarchyDecideWhatIsOnTop) {
    struct Case {
        const char* what;
        int firstOrder, secondOrder;
        bool firstOnTop;
    };
    const std::vector<Case> cases = {
        {"same order: the later object is on top", 0, 0, false},
        {"a higher order wins over hierarchy", 5, 0, true},
        {"a lower order stays below", -3, 0, false},
        {"negative orders sort too", -1, -2, true},
    };
    const Rgb red{230, 40, 60}, blue{40, 60, 230};
    for (const Case& c : cases) {
        // Both blocks cover exactly the same square, so the middle pixel has the colour of
        // whichever is drawn last. The object made first stands earlier in the hierarchy.
        SpriteRenderer& a = sprite("block", {0, 0}, {4, 4}, c.firstOrder);
        SpriteRenderer& b = sprite("block", {0, 0}, {4, 4}, c.secondOrder);
        a.color = {230 / 255.0f, 40 / 255.0f, 60 / 255.0f, 1};
        b.color = {40 / 255.0f, 60 / 255.0f, 230 / 255.0f, 1};
        draw();
        EXPECT_TRUE(near(at(0, 0), c.firstOnTop ? red : blue)) << c.what << ": " << at(0, 0);
        engine.destroy(a.gameObject());
        engine.destroy(b.gameObject());
        // The pair is destroyed and a frame is run, so that the next case sees its own two blocks
        // alone.
        frames(1);
    }
}

TEST_F(RenderTest, ChildrenDrawAboveTheirParentAndInactiveOrDisabledSpritesNotAtAll) {
    SpriteRenderer& parent = sprite("block", {0, 0}, {4, 4});
    parent.color = {1, 0, 0, 1};
    SpriteRenderer& child = sprite("block", {0, 0}, {2, 2}, 0, &parent.gameObject());
    child.color = {0, 0, 1, 1};
    SpriteRenderer& hidden = sprite("block", {5, 0}, {2, 2});
    hidden.gameObject().setActive(false);
    SpriteRenderer& off = sprite("block", {-5, 0}, {2, 2});
    off.setEnabled(false);
    draw();
    EXPECT_TRUE(near(at(0, 0), {0, 0, 255})) << at(0, 0);
    // This point is inside the parent, which reaches to 2, but outside the child, which reaches to
    // 1. It shows that the child covers the parent without replacing it.
    EXPECT_TRUE(near(at(1.5f, 1.5f), {255, 0, 0})) << at(1.5f, 1.5f);
    EXPECT_TRUE(near(at(5, 0), background()));
    EXPECT_TRUE(near(at(-5, 0), background()));
}

TEST_F(RenderTest, UiIsDrawnOverTheWorldWhateverTheSpriteOrder) {
    // The sprite is 60 pixels wide and the panel 20, or one world unit to each side of the middle.
    // The point (2.5, 2.5) therefore still shows the sprite beside the panel.
    sprite("block", {0, 0}, {6, 6}, 10000).color = {1, 0, 0, 1};
    Image& img = ui<Image>("Panel", {0, 0}, {20, 20});
    img.color = {0, 0.5f, 0, 1};
    draw();
    EXPECT_TRUE(near(at(0, 0), {0, 128, 0})) << at(0, 0);
    EXPECT_TRUE(near(at(2.5f, 2.5f), {255, 0, 0})) << at(2.5f, 2.5f);
}

TEST_F(RenderTest, CanvasGroupAlphaAndMasksApplyToUi) {
    GameObject& holder = engine.createObject("Holder", &canvas().gameObject());
    auto& rt = holder.addComponent<RectTransform>();
    rt.sizeDelta = {40, 40};
    holder.addComponent<RectMask2D>();
    holder.addComponent<CanvasGroup>().alpha = 0.5f;
    GameObject& wide = engine.createObject("Wide", &holder);
    // The image reaches from column 5 to 155, but its parent's mask keeps columns 60 to 100.
    // Column 30 is thus inside the image and outside the mask, which makes it the spot to test the
    // cut.
    wide.addComponent<RectTransform>().sizeDelta = {150, 20};
    wide.addComponent<Image>().color = {0, 0, 0, 1};
    frames(1);
    draw();
    // Half-transparent black over cream inside the mask; cut off outside it.
    EXPECT_TRUE(near(pixel(80, 45), {128, 123, 118}, 8)) << pixel(80, 45);
    EXPECT_TRUE(near(pixel(30, 45), background())) << pixel(30, 45);
}

// ---- bad content ------------------------------------------------------------------------------

TEST_F(RenderTest, MissingSpriteDrawsThePlaceholderAndWarnsOnce) {
    sprite("no_such_sprite", {0, 0}, {6, 6});
    // The scene is drawn twice so that a warning repeated in each frame would be counted twice
    // below.
    draw();
    draw();
    int magenta = 0;
    for (int y = 15; y < 75; ++y)
        for (int x = 50; x < 110; ++x) magenta += near(pixel(x, y), {255, 0, 255}, 40) ? 1 : 0;
    // The placeholder is not magenta all over, so the test asks for more than 200 of the 3600
    // pixels in the sprite's square instead of all of them.
    EXPECT_GT(magenta, 200);
    std::size_t warnings = 0;
    for (auto& l : sink->lines) warnings += l.find("no_such_sprite") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1u);
}

TEST_F(RenderTest, MissingFontMeansNoTextAndOneLogLine) {
    RendererOptions o;
    o.textFont = "/nonexistent/font.ttf";
    // Replaces the fixture's Renderer with one whose font cannot be opened. Everything else still
    // has to work, and two draws show whether the message is repeated.
    makeRenderer(o);
    Text& t = ui<Text>("Title", {0, 0}, {150, 40});
    t.text = "Hello";
    t.fontSize = 20;
    t.color = {0, 0, 0, 1};
    draw();
    draw();
    EXPECT_EQ(pixelsUnlike(background()), 0);
    std::size_t warnings = 0;
    for (auto& l : sink->lines) warnings += l.find("font") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1u);
}

TEST_F(RenderTest, BadPicturesDrawTheCheckerAndCodePicturesShow) {
    struct Case {
        std::string texture;
        bool checker;
    };
    TempFolder dir;
    fs::create_directories(dir.path() / "pictures");
    {
        // The stream stops at the first zero byte, so the file holds the PNG signature and nothing
        // after it: it looks like a PNG by its start but cannot be decoded.
        std::ofstream(dir.path() / "pictures" / "cut.png", std::ios::binary) << "\x89PNG\r\n\x1a\n\0\0";
    }
    RendererOptions o;
    // Picture paths are looked up under the content folder, so the Renderer is rebuilt with the
    // temporary one. The third case is a path that climbs out of that folder and must give the
    // checker as well.
    o.contentDir = dir.path();
    makeRenderer(o);
    const std::vector<Case> cases = {{"pictures/missing.png", true}, {"pictures/cut.png", true},
                                     {"../outside.png", true}, {"snapshot", false}};
    SDL_Surface* green = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(green, nullptr, SDL_MapRGB(green->format, 0, 200, 0));
    // A picture set from code is found by its plain name, without a file in the content folder.
    renderer->setPicture("snapshot", green);
    SDL_FreeSurface(green);  // the renderer keeps its own copy
    for (const Case& c : cases) {
        RawImage& raw = ui<RawImage>("Raw", {0, 0}, {60, 60});
        raw.texture = c.texture;
        draw();
        int magenta = 0;
        for (int y = 20; y < 70; ++y)
            for (int x = 55; x < 105; ++x) magenta += near(pixel(x, y), {255, 0, 255}, 30) ? 1 : 0;
        if (c.checker) {
            // The checker mixes magenta with another colour, so a fifth of the 2500 pixels looked
            // at is enough to recognise it.
            EXPECT_GT(magenta, 500) << c.texture;
        } else {
            EXPECT_TRUE(near(pixel(80, 45), {0, 200, 0})) << c.texture << " " << pixel(80, 45);
        }
        engine.destroy(raw.gameObject());
        frames(1);
    }
    renderer->dropTextures();  // a code picture survives a lost device
    RawImage& again = ui<RawImage>("Again", {0, 0}, {60, 60});
    again.texture = "snapshot";
    draw();
    EXPECT_TRUE(near(pixel(80, 45), {0, 200, 0})) << pixel(80, 45);
}

// ---- the texture cache ------------------------------------------------------------------------

TEST_F(RenderTest, TexturesAreMadeOncePerSpriteAndSizeAndSmallSizeChangesReuseThem) {
    SpriteRenderer& a = sprite("disc", {-3, 0}, {3, 3});
    sprite("disc", {3, 0}, {3, 3});  // same sprite, same size: one texture
    sprite("arrow", {0, 3}, {4, 2});
    draw();
    RenderStats s = renderer->stats();
    // The first draw meets three sprites: the first disc and the arrow each need a texture, and
    // the second disc reuses the first one's. That makes two misses and one hit.
    EXPECT_EQ(s.textureMisses, 2u);
    EXPECT_EQ(s.textureHits, 1u);
    EXPECT_EQ(renderer->sprites().stats().misses, 2u);
    for (int i = 0; i < 10; ++i) draw();
    s = renderer->stats();
    EXPECT_EQ(s.textureMisses, 2u);
    // Ten more draws of three sprites add 30 hits to the first one.
    EXPECT_EQ(s.textureHits, 31u);
    // A punch of a few per cent draws the same texture, scaled; a real change makes a new one.
    a.transform().setLocalScale({1.05f, 1.05f, 1});
    draw();
    EXPECT_EQ(renderer->stats().textureMisses, 2u);
    // The disc goes from 30 to 45 pixels, too far to stretch the old texture. Of the two draws
    // that follow, just one may add a miss.
    a.transform().setLocalScale({1.5f, 1.5f, 1});
    draw();
    draw();
    EXPECT_EQ(renderer->stats().textureMisses, 3u);
    EXPECT_EQ(renderer->sprites().stats().misses, 3u);
}

// A covering backdrop keeps its aspect and is cropped, about coverAlign: a 160x40 rect shows a
// quarter of the height of a square picture whose top 40 % is red.
TEST_F(RenderTest, ACoveringImageIsCroppedNotSquashed) {
    struct Case {
        bool cover;
        Vec2 align;
        Rgb nearTop;  // 10 pixels below the rect's top edge
    };
    // Without cover the whole picture is squeezed into 40 rows and the red ends after 16, so row
    // 10 is red. With cover it is scaled to 160 x 160 and 40 rows are shown. Centred, they start
    // at 60 while the red ends at 64, so row 10 is blue. Aligned to the top they are rows 0 to 40,
    // all red; aligned to the bottom, 120 to 160, all blue.
    for (const Case c : {Case{false, {0.5f, 0.5f}, {255, 0, 0}}, Case{true, {0.5f, 0.5f}, {0, 0, 255}},
                         Case{true, {0.5f, 1.0f}, {255, 0, 0}}, Case{true, {0.5f, 0.0f}, {0, 0, 255}}}) {
        SCOPED_TRACE(testing::Message() << "cover " << c.cover << " align " << c.align.y);
        Image& img = ui<Image>("Backdrop", {0, 0}, {160, 40});
        img.sprite = "stripes";
        img.cover = c.cover;
        img.coverAlign = c.align;
        frames(1);
        draw();
        // The rect spans screen rows 25..65.
        EXPECT_TRUE(near(pixel(80, 35), c.nearTop)) << pixel(80, 35);
        // Row 62 is 37 rows below the top edge. Squeezed, centred or aligned to the bottom it is
        // past the red; aligned to the top it is still within the first 64 rows of the scaled
        // picture.
        EXPECT_TRUE(near(pixel(80, 62), c.align.y == 1.0f ? Rgb{255, 0, 0} : Rgb{0, 0, 255})) << pixel(80, 62);
        EXPECT_TRUE(near(pixel(80, 20), background())) << "nothing outside the rect";
        engine.destroy(img.gameObject());
        frames(1);
    }
}

// The renderer takes published stylesheets before a frame and never draws a sprite from a
// texture made under another stylesheet.
TEST_F(RenderTest, PublishedStylesheetsRecolourWithoutStaleTextures) {
    // Published styles are shared by the whole process, so the old ones are kept and put back at
    // the end. An ASSERT added in between would return early and leave these colours to later
    // tests.
    const SpriteStyles before = publishedSpriteStyles();
    sprite("classed", {0, 0}, {3, 3});
    sprite("classed@blue", {3, 0}, {3, 3});
    draw();
    EXPECT_TRUE(near(at(0, 0), {255, 0, 0})) << at(0, 0);
    SpriteStyles s;
    s.stylesheet = ".skin{fill:#00FF00}";
    // A name after @ in a sprite's name picks one of these named stylesheets. Its rule has to win
    // over the general one for that sprite and stay in force when the general one is cleared.
    s.named["blue"] = ".skin{fill:#0000FF}";
    publishSpriteStyles(s);
    draw();
    EXPECT_TRUE(near(at(0, 0), {0, 255, 0})) << at(0, 0);
    EXPECT_TRUE(near(at(3, 0), {0, 0, 255})) << at(3, 0);
    s.stylesheet.clear();
    publishSpriteStyles(s);
    draw();
    EXPECT_TRUE(near(at(0, 0), {255, 0, 0})) << "back to the file's own colour";
    EXPECT_TRUE(near(at(3, 0), {0, 0, 255})) << at(3, 0);
    publishSpriteStyles(before);
}

// ---- particles, overlays, the debug overlay ---------------------------------------------------

TEST_F(RenderTest, EveryParticleKindDrawsSomething) {
    for (ParticleKind kind : {ParticleKind::Sparkles, ParticleKind::Bubbles, ParticleKind::Water, ParticleKind::Dust}) {
        GameObject& o = engine.createObject("Effect");
        auto& ps = o.addComponent<ParticleSystem>();
        ps.kind = kind;
        ps.emissionRate = 60;
        ps.startSize = 0.8f;
        ps.startSpeed = 1;
        ps.startLifetime = 2;
        ps.play();
        // Half a second at 60 particles a second gives about 30 of them. They live for 2 seconds,
        // so none has died of age yet.
        frames(30);
        ASSERT_FALSE(ps.particles().empty());
        draw();
        // The tolerance is half the usual one because some particles are faint against the cream.
        EXPECT_GT(pixelsUnlike(background(), 6), 30) << static_cast<int>(kind);
        EXPECT_EQ(renderer->stats().particles, static_cast<int>(ps.particles().size()));
        engine.destroy(o);
        // The old effect has to be gone before the next kind is tested, or its particles would be
        // added to the count in the statistics.
        frames(1);
    }
}

TEST_F(RenderTest, OverlaysAreDrawnLastOverTheGameAreaUntilRemoved) {
    sprite("block", {0, 0}, {16, 9}, 100).color = {1, 0, 0, 1};
    ui<Image>("Top", {0, 0}, {160, 90}).color = {0, 1, 0, 1};
    Vec2 seen{};
    // The callback gets the SDL renderer and the size of the game area and draws with plain SDL
    // calls. It holds seen by reference, so it must not be called once this test has ended; it is
    // removed by its id further down.
    const int id = renderer->addOverlay([&](SDL_Renderer* r, Vec2 screen) {
        seen = screen;
        SDL_SetRenderDrawColor(r, 0, 0, 255, 255);
        SDL_Rect box{0, 0, 10, 10};
        SDL_RenderFillRect(r, &box);
    });
    draw();
    EXPECT_EQ(seen, (Vec2{kW, kH}));
    // The sprite and the panel both cover the entire screen, so blue here means the overlay came
    // after the world and the UI.
    EXPECT_EQ(pixel(2, 2), (Rgb{0, 0, 255}));
    EXPECT_EQ(pixel(50, 50), (Rgb{0, 255, 0}));
    renderer->removeOverlay(id);
    draw();
    EXPECT_EQ(pixel(2, 2), (Rgb{0, 255, 0}));
}

// Partial redraws: each frame is drawn only where it changed and, in check mode, whole as well;
// the two pictures must agree to the byte. Some changes make the whole frame be drawn again.
TEST_F(RenderTest, PartialRedrawsMatchWholeFramesAndDrawOnlyWhatChanged) {
    ::unsetenv("SPA_REDRAW");
    RendererOptions o;
    o.textFont = kTextFontCandidates[std::size(kTextFontCandidates) - 1];
    o.partialRedraw = true;
    o.checkPartialRedraw = true;
    makeRenderer(o);
    sprite("stripes", {0, 0}, {16, 9}, 0);
    SpriteRenderer& under = sprite("disc", {-4, 1}, {2, 2}, 1);
    SpriteRenderer& top = sprite("block", {-4, 1}, {3, 3}, 2);
    top.color = {1, 1, 1, 0.7f};
    SpriteRenderer& mover = sprite("arrow", {4, -1}, {2, 1.5f}, 3);
    Image& mask = ui<Image>("Mask", {40, 15}, {30, 20});
    mask.color = {0.2f, 0.6f, 0.9f, 1};
    mask.gameObject().addComponent<RectMask2D>();
    GameObject& inside = engine.createObject("Inside", &mask.gameObject());
    inside.addComponent<RectTransform>().sizeDelta = {50, 50};
    inside.addComponent<Image>().sprite = "disc";
    RawImage& pic = ui<RawImage>("Pic", {-50, -25}, {24, 16});
    // Sets the same picture name again with a new colour. The colour can be passed to SDL_FillRect
    // as it is because the surface has the ARGB8888 layout.
    auto solid = [&](Uint32 argb) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 6, 4, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, argb);
        renderer->setPicture("pic.png", s);
        SDL_FreeSurface(s);
    };
    solid(0xFFFF0000);
    pic.texture = "pic.png";
    int areaH = kH;
    auto drawn = [&] {
        // Unlike the fixture's draw() this takes the height from areaH, so that two cases can
        // shrink and restore the game area.
        renderer->draw(engine, SDL_Rect{0, 0, kW, areaH});
        SDL_RenderFlush(sdl);
    };
    frames(1);
    for (int i = 0; i < 5; ++i) drawn();  // copies of sprites that hold still are made by then
    // The cases run in this order on one scene, and each starts from what the one before left
    // behind: a sprite that goes comes back in the next case, and the screen is made smaller and
    // then full again. Inserting or moving a case changes what its neighbours compare against.
    const struct {
        const char* what;
        std::function<void()> change;
        bool whole;  // else partial, with nothing drawn only when nothing changed
    } cases[] = {
        {"nothing", [] {}, false},
        {"a sprite moves", [&] { mover.transform().setLocalPosition({5, -1.3f, 0}); }, false},
        {"a sprite under another goes", [&] { under.gameObject().setActive(false); }, false},
        {"and comes back", [&] { under.gameObject().setActive(true); }, false},
        {"an alpha changes", [&] { top.color.a = 0.4f; }, false},
        {"a clip changes", [&] { mask.gameObject().getComponent<RectTransform>()->sizeDelta = {34, 14}; }, false},
        {"a picture is made again", [&] { solid(0xFF0000FF); }, false},
        {"the clear colour", [&] { camera->backgroundColor = {0.9f, 1, 0.9f, 1}; }, true},
        {"a smaller screen", [&] { areaH = kH - 10; }, true},
        {"the screen back", [&] { areaH = kH; }, true},
        {"a scene change",
         [&] {
             engine.setSceneProvider([](Engine& e, const std::string&, SceneBuild& out, std::string&) {
                 auto cam = e.createDetached("Main Camera");
                 cam->setTag("MainCamera");
                 cam->transform().setLocalPosition({0, 0, -10});
                 cam->addComponent<Camera>().orthographicSize = 4.5f;
                 out.roots.push_back(std::move(cam));
                 return true;
             });
             ASSERT_TRUE(engine.loadSceneNow("Other"));
             // The fixture's pointer belongs to the camera of the old scene, so it is fetched
             // again. This case has to stay last, because the others hold references to objects of
             // the first scene.
             camera = engine.mainCamera();
         },
         true},
    };
    // Copies the whole surface, padding of the rows included, so positions in it are y times the
    // pitch in pixels plus x, as in the loop below.
    auto pixels = [&] {
        const auto* p = static_cast<const Uint32*>(surface->pixels);
        return std::vector<Uint32>(p, p + static_cast<std::size_t>(surface->pitch / 4) * static_cast<std::size_t>(kH));
    };
    for (const auto& c : cases) {
        const RenderStats was = renderer->stats();
        const std::vector<Uint32> before = pixels();
        c.change();
        frames(1);
        drawn();
        const RenderStats now = renderer->stats();
        EXPECT_EQ(now.redrawMismatches, 0u) << c.what;
        // wholeFrames counts up over the Renderer's life, so the test looks at the difference.
        // redrawnPixels, in contrast, is the number for the last frame alone and is compared
        // directly.
        EXPECT_EQ(now.wholeFrames - was.wholeFrames, c.whole ? 1u : 0u) << c.what;
        // What a window surface hands to the display: every pixel that changed lies in a
        // changed rectangle, and the rectangles are what was drawn again.
        const std::vector<SDL_Rect>& rects = renderer->changedRects();
        long long rectPixels = 0;
        for (const SDL_Rect& r : rects) rectPixels += static_cast<long long>(r.w) * r.h;
        EXPECT_EQ(rectPixels, now.redrawnPixels) << c.what;
        const std::vector<Uint32> after = pixels();
        int outside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->pitch / 4) + static_cast<std::size_t>(x);
                if (before[i] == after[i]) continue;
                const SDL_Point pt{x, y};
                // Adds 1 when no rectangle holds the changed pixel. SDL_PointInRect leaves out the
                // right and bottom edges, so a rectangle of width 10 at x = 0 covers columns 0 to
                // 9.
                outside += std::none_of(rects.begin(), rects.end(), [&](const SDL_Rect& r) { return SDL_PointInRect(&pt, &r); });
            }
        EXPECT_EQ(outside, 0) << c.what << ": pixels changed outside the changed rectangles";
        if (c.whole) continue;
        if (std::string(c.what) == "a picture is made again") {
            // The picture is centred at (-50, -25) on the canvas, which is pixel (30, 70). It
            // shows that the new picture was really drawn and not just that its area was marked.
            EXPECT_EQ(pixel(30, 70), (Rgb{0, 0, 255}));
        }
        if (std::string(c.what) == "nothing") {
            EXPECT_EQ(now.redrawnPixels, 0) << c.what;
        } else {
            EXPECT_GT(now.redrawnPixels, 0) << c.what;
        }
        // A partial redraw has to stay under half the screen, 7200 pixels. Without this limit,
        // redrawing nearly everything would pass as partial.
        EXPECT_LT(now.redrawnPixels, kW * kH / 2) << c.what;
    }
    // No warning or error may have been logged in any case; the first one is printed if there is
    // one.
    EXPECT_TRUE(sink->lines.empty()) << (sink->lines.empty() ? "" : sink->lines.front());
}

TEST_F(RenderTest, DebugOverlayOutlinesTriggerAreas) {
    GameObject& box = engine.createObject("Box");
    box.transform().setLocalPosition({0, 0, 0});
    box.addComponent<BoxCollider2D>().size = {4, 4};
    frames(1);
    draw();
    // A collider has no picture of its own, so before the overlay is switched on its edge shows
    // the background.
    EXPECT_TRUE(near(at(2, 0), background()));
    renderer->setDebugOverlay(true);
    renderer->setFramesPerSecond(60);
    draw();
    // The right edge of the 4 x 4 box at x = 2 is outlined (it takes the pointer: pink).
    const Vec2 s = camera->worldToScreen({2, 0, 0});
    bool outlined = false;
    // The edge falls on column 100, and the line may be drawn on either side of it, so the columns
    // 99 to 101 are tried.
    for (int dx = -1; dx <= 1; ++dx)
        outlined = outlined || near(pixel(static_cast<int>(s.x) + dx, kH / 2), {255, 120, 170}, 40);
    EXPECT_TRUE(outlined);
}

// ---- screenshots -----------------------------------------------------------------------------

TEST_F(RenderTest, HeadlessScreenshotIsAReadablePngOfTheFrame) {
    sprite("block", {0, 0}, {4, 4}).color = {0, 0, 1, 1};
    FrontendOptions fo;
    fo.contentDir = goldenDir();
    std::string err;
    auto fe = createHeadlessFrontend(fo, err);
    ASSERT_NE(fe, nullptr) << err;
    // The front-end that was just made is the current one; the end of the test checks that
    // destroying it leaves none.
    EXPECT_EQ(Frontend::current(), fe.get());
    EXPECT_FALSE(fe->isWindow());
    TempFolder dir;
    EXPECT_FALSE(fe->saveScreenshot(dir.path() / "early.png", err));  // nothing drawn yet
    EXPECT_FALSE(fs::exists(dir.path() / "early.png"));
    fe->draw(engine);
    ASSERT_TRUE(fe->saveScreenshot(dir.path() / "shot.png", err)) << err;
    SDL_Surface* png = IMG_Load((dir.path() / "shot.png").string().c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    EXPECT_EQ(png->w, kW);
    EXPECT_EQ(png->h, kH);
    EXPECT_TRUE(near(pixelOf(png, 80, 45), {0, 0, 255})) << pixelOf(png, 80, 45);
    EXPECT_TRUE(near(pixelOf(png, 5, 5), background()));
    SDL_FreeSurface(png);
    // Bad places: a clear reason and no file, not even a partial one.
    for (const fs::path& bad : {dir.path() / "no" / "such" / "folder.png", dir.path() / ""}) {
        err.clear();
        EXPECT_FALSE(fe->saveScreenshot(bad, err)) << bad;
        EXPECT_FALSE(err.empty());
    }
    std::size_t files = 0;
    for (auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file() ? 1 : 0;
    // Just shot.png may be there: the refused early picture and the two bad places must have left
    // nothing behind, not even a temporary file.
    EXPECT_EQ(files, 1u);
    fe.reset();
    EXPECT_EQ(Frontend::current(), nullptr);
}

// A picture path that names something other than a regular file is refused, and what is there
// is left exactly as it was: a symlink is not followed or replaced, a FIFO is not opened, a
// device node is not replaced (as root, a --shot at a device once turned it into a PNG file).
TEST(RenderScreenshot, APathThatIsNotARegularFileIsRefusedAndLeftAlone) {
    TempFolder dir;
    const fs::path victim = dir.path() / "victim.txt";
    { std::ofstream(victim) << "keep me"; }
    // Each case puts something at the target path and names a word the refusal must contain. make
    // answers false when the thing cannot be created, and the case is then passed over.
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;  // false: cannot be made here (skipped)
        const char* why;
    };
    const Case cases[] = {
        {"symlink", [&](const fs::path& p) { fs::create_symlink(victim, p); return true; }, "symbolic link"},
        {"dangling symlink", [&](const fs::path& p) { fs::create_symlink(dir.path() / "nowhere", p); return true; },
         "symbolic link"},
        {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, "FIFO"},
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }, "folder"},
        {"device", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }, "device"},
    };
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir.path() / (std::string(c.name) + ".png");
        if (!c.make(target)) continue;  // mknod needs root
        // symlink_status looks at the link itself and not at what it points to. With plain status,
        // a link replaced by a regular file would go unnoticed, as both would count as regular.
        const auto before = fs::symlink_status(target).type();
        std::string err;
        EXPECT_FALSE(writePng(surface, target, err));
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_EQ(fs::symlink_status(target).type(), before);
    }
    SDL_FreeSurface(surface);
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two cases do not point here, but the link to this file does: had the picture been written
    // through the link, the text would be gone.
    EXPECT_EQ(text, "keep me");
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << "no temporary file is left behind";

    // The command line says so with exit 2.
    const fs::path link = dir.path() / "link.png";
    fs::create_symlink(victim, link);
    auto run = test::runGame({"--headless", "--content", SPA_SOURCE_CONTENT, "--data-dir", dir.path().string(), "--scene",
                              "Demo", "--frames", "1", "--shot", link.string()});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
}

// The target starts as a text file, so loading it as a PNG afterwards proves that the old content
// was replaced and not added to.
TEST(RenderScreenshot, ARegularFileIsReplacedWhole) {
    TempFolder dir;
    const fs::path target = dir.path() / "old.png";
    { std::ofstream(target) << "an older picture"; }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    std::string err;
    EXPECT_TRUE(writePng(surface, target, err)) << err;
    SDL_FreeSurface(surface);
    SDL_Surface* png = IMG_Load(target.string().c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    EXPECT_EQ(png->w, 8);
    SDL_FreeSurface(png);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_read, fs::perms::owner_read);
}

TEST(RenderGame, HeadlessRunAndDriverShotWriteTheDemoScene) {
    TempFolder dir;
    const fs::path shot = dir.path() / "demo.png";
    auto run = test::runGame({"--headless", "--content", SPA_SOURCE_CONTENT, "--data-dir", dir.path().string(), "--scene",
                              "Demo", "--frames", "3", "--shot", shot.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SDL_Surface* png = IMG_Load(shot.string().c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 1280);
    EXPECT_EQ(png->h, 720);
    SDL_FreeSurface(png);

    const fs::path viaDriver = dir.path() / "driver.png";
    // The script has four lines: frames, a good shot, a shot into a missing folder, and scene. The
    // failed shot must not end the script, since scene still has to answer.
    auto script = test::runScript("frames 2\nshot " + viaDriver.string() + "\nshot " + (dir.path() / "x" / "y.png").string() +
                                      "\nscene\n",
                                  dir.path(), {"--scene", "Demo"});
    EXPECT_EQ(script.exitCode, 1);  // the second shot failed
    const auto lines = script.lines();
    ASSERT_EQ(lines.size(), 2u) << script.out;
    EXPECT_EQ(lines[0]["line"], 3);
    EXPECT_NE(lines[0]["error"].get<std::string>().find("shot:"), std::string::npos);
    EXPECT_EQ(lines[1]["scene"], "Demo");
    EXPECT_TRUE(fs::exists(viaDriver));

    auto badShot = test::runGame({"--headless", "--content", SPA_SOURCE_CONTENT, "--data-dir", dir.path().string(),
                                  "--scene", "Demo", "--frames", "1", "--shot", (dir.path() / "none" / "a.png").string()});
    // A picture that fails through the --shot option gives exit code 2, unlike the 1 of a failed
    // script command above.
    EXPECT_EQ(badShot.exitCode, 2);
    EXPECT_NE(badShot.err.find("screenshot"), std::string::npos) << badShot.err;
}

// ---- the window, under a virtual display ---------------------------------------------------------

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    std::size_t b = 0;
    while (b <= p.size()) {
        // find gives npos for the last entry, and min turns that into the end of the string. For
        // "/bin::/usr/bin" the entries are 0 to 4, an empty one at 5 that is skipped, and 6 to 14;
        // then b is 15 and the loop ends.
        const auto e = std::min(p.find(':', b), p.size());
        if (e > b && ::access((fs::path(p.substr(b, e - b)) / program).c_str(), X_OK) == 0) return true;
        b = e + 1;
    }
    return false;
}

// The window's libraries (X, GL, D-Bus) keep a few allocations until exit, which the leak
// checker of a sanitizer build would report as the game's: the child runs without it.
int spawnAndWait(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The old variable was left out of the copy above and comes back with the extra option at its
    // end, where it overrides an earlier setting. A value of halt_on_error=1 becomes
    // halt_on_error=1:detect_leaks=0.
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0");
    std::vector<char*> envp;
    // The pointers are taken only once env is complete: adding a string could move the others and
    // leave earlier pointers dangling. Both lists end with a null pointer, as posix_spawnp
    // requires.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both ways a window draws (the default software one into the window surface, and SDL's
// accelerated renderer, here Mesa's software GL) open, draw and photograph the game area.
TEST(RenderWindow, OpensUnderXvfbAndPhotographsTheDemo) {
    if (!onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/deps.sh installs xvfb and xauth)";
    for (const char* drawing : {"software", "gpu"}) {
        SCOPED_TRACE(drawing);
        TempFolder dir;
        const fs::path shot = dir.path() / "window.png";
        // The option -a lets xvfb-run look for a free display number, so it does not collide with
        // another one on the machine. The virtual screen is 1280 x 800, wider in proportion than
        // the game area is not, hence the check of the 16:9 shape below.
        const int code = spawnAndWait({"xvfb-run", "-a", "-s", "-screen 0 1280x800x24", SPA_GAME_EXE, "--content",
                                       SPA_SOURCE_CONTENT, "--data-dir", dir.path().string(), "--scene", "Demo",
                                       "--frames", "120", "--renderer", drawing, "--shot", shot.string()});
        ASSERT_EQ(code, 0);
        SDL_Surface* png = IMG_Load(shot.string().c_str());
        ASSERT_NE(png, nullptr) << IMG_GetError();
        EXPECT_GT(png->w, 300);
        EXPECT_NEAR(static_cast<double>(png->w) / png->h, 16.0 / 9.0, 0.01);  // the game area, letter-boxed
        std::set<std::uint32_t> colours;
        // One pixel in every 7 by 7 is enough to tell a drawn scene from a blank one. The three
        // channels are packed into one number so that the set can count different colours.
        for (int y = 0; y < png->h; y += 7)
            for (int x = 0; x < png->w; x += 7) {
                const Rgb c = pixelOf(png, x, y);
                colours.insert(static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b));
            }
        SDL_FreeSurface(png);
        EXPECT_GT(colours.size(), 50u) << "the window's picture is blank";
    }
}

// The software window draws into the window surface (another pixel format than the headless
// surface, only the changed rectangles after the first frame): a scene that holds still shows
// exactly the headless picture of the same size.
TEST(RenderWindow, SoftwareWindowShowsTheHeadlessPixels) {
    if (!onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/deps.sh installs xvfb and xauth)";
    TempFolder dir;
    const fs::path windowShot = dir.path() / "window.png", headlessShot = dir.path() / "headless.png";
    // Both runs share these arguments, so they show the same scene after the same number of
    // frames. Anything added for one run alone could make the pictures differ.
    const std::vector<std::string> common{"--content", SPA_SOURCE_CONTENT, "--data-dir", dir.path().string(),
                                          "--ads",     "off",              "--scene",    "CharacterSelect",
                                          "--frames",  "30"};
    std::vector<std::string> window{"xvfb-run", "-a", "-s", "-screen 0 1280x800x24", SPA_GAME_EXE};
    window.insert(window.end(), common.begin(), common.end());
    window.insert(window.end(), {"--shot", windowShot.string()});
    ASSERT_EQ(spawnAndWait(window), 0);
    std::vector<std::string> headless{SPA_GAME_EXE, "--headless", "--screen", "1024x576"};  // the window's size there
    headless.insert(headless.end(), common.begin(), common.end());
    headless.insert(headless.end(), {"--shot", headlessShot.string()});
    ASSERT_EQ(spawnAndWait(headless), 0);
    SDL_Surface* a = IMG_Load(windowShot.string().c_str());
    SDL_Surface* b = IMG_Load(headlessShot.string().c_str());
    ASSERT_NE(a, nullptr) << IMG_GetError();
    ASSERT_NE(b, nullptr) << IMG_GetError();
    ASSERT_EQ(a->w, b->w);
    ASSERT_EQ(a->h, b->h);
    int differing = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            const Rgb p = pixelOf(a, x, y), q = pixelOf(b, x, y);
            // No tolerance here: a difference of 1 in one channel counts. Both pictures go through
            // pixelOf, so the format in which each PNG was loaded does not matter.
            if (p.r != q.r || p.g != q.g || p.b != q.b) ++differing;
        }
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace spa
