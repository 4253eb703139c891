// The real scenes framed at the screen shapes a child plays on, from a 4:3 tablet to a 19.5:9
// phone: the friend's body (a bust, a pair of sleeves) goes on past the bottom of the screen
// instead of ending in mid-air above it, and the room behind covers the whole screen with no
// bare strip of camera colour at a side. Laid out by the game itself (one frame, no drawing);
// the pictures' own bottom rows are rasterised to show the art really reaches its rect's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/sprite_renderer.hpp"
#include "platform/sprites.hpp"
#include "platform/ui.hpp"
#include "support/pixels.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct ScreenBox {
    float x0, y0, x1, y1;  // pixels, origin bottom-left
    bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// A part of the friend that must reach past the screen's bottom, and every picture it shows in
// the scene's stages (empty: the one it has at the start).
struct BodyPart {
    const char* path;
    std::vector<std::string> pictures;
};

struct Framing {
    const char* scene;
    std::vector<BodyPart> body;
    std::vector<const char*> room;  // together these cover the screen
};

void PrintTo(const Framing& f, std::ostream* os) { *os << f.scene; }

class SceneFraming : public ::testing::TestWithParam<Framing> {
protected:
    // The scene laid out on a screen of this size.
    void open(Vec2 screen) {
        GameOptions o;
        o.contentDir = SPA_SOURCE_CONTENT;
        o.dataDir = data.path();
        o.headless = true;
        o.scene = GetParam().scene;
        std::string err;
        app = std::make_unique<GameApp>();
        ASSERT_TRUE(app->init(o, err)) << err;
        app->engine().setScreenSize(screen);
        ASSERT_TRUE(app->loadFirstScene());
        app->frame();
        app->frame();
    }
    GameObject* object(const char* path) {
        GameObject* o = app->engine().findByPath(path);
        EXPECT_NE(o, nullptr) << "no " << path << " in the scene";
        return o;
    }
    // Where an object's picture lies on the screen: a world sprite through the main camera, a
    // UI image through its canvas.
    ScreenBox box(GameObject& o) {
        if (auto* sr = o.getComponent<SpriteRenderer>()) {
            Camera* cam = app->engine().mainCamera();
            const Vec3 c = o.transform().position(), s = o.transform().lossyScale();
            const Vec2 a = cam->worldToScreen({c.x - sr->size.x * std::abs(s.x) / 2, c.y - sr->size.y * std::abs(s.y) / 2, c.z});
            const Vec2 b = cam->worldToScreen({c.x + sr->size.x * std::abs(s.x) / 2, c.y + sr->size.y * std::abs(s.y) / 2, c.z});
            return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        }
        auto* rt = o.getComponent<RectTransform>();
        EXPECT_NE(rt, nullptr) << o.name() << " has neither a sprite nor a rect";
        Canvas* canvas = Canvas::of(o);
        EXPECT_NE(canvas, nullptr) << o.name();
        if (!canvas) return {};
        ScreenBox r{1e9f, 1e9f, -1e9f, -1e9f};
        for (const Vec3& corner : rt->worldCorners()) {
            const Vec2 p = canvas->worldToScreen(corner);
            r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
        }
        return r;
    }
    std::string pictureOf(GameObject& o) {
        if (auto* sr = o.getComponent<SpriteRenderer>()) return sr->sprite;
        if (auto* im = o.getComponent<Image>()) return im->sprite;
        return {};
    }
    TempDir data;
    std::unique_ptr<GameApp> app;
};

TEST_P(SceneFraming, TheFriendReachesPastTheBottomAndTheRoomCoversTheScreen) {
    const Framing& f = GetParam();
    SpriteLibrary pictures(fs::path(SPA_SOURCE_CONTENT) / "sprites");
    for (const Vec2 screen : {Vec2{1024, 768}, Vec2{1280, 720}, Vec2{2340, 1080}}) {
        SCOPED_TRACE(std::string(f.scene) + " at " + std::to_string(static_cast<int>(screen.x)) + "x" +
                     std::to_string(static_cast<int>(screen.y)));
        open(screen);
        if (HasFatalFailure()) return;
        for (const BodyPart& part : f.body) {
            GameObject* found = object(part.path);
            if (!found) continue;
            GameObject& o = *found;
            EXPECT_LE(box(o).y0, 0.0f) << part.path << " ends above the bottom of the screen";
            std::vector<std::string> shown = part.pictures;
            if (shown.empty()) shown.push_back(pictureOf(o));
            for (const std::string& name : shown) {
                // The art runs down to the picture's bottom edge (in the middle, where the body is).
                const Vec2 native = pictures.nativeSize(name).value_or(Vec2{0, 0});
                ASSERT_GT(native.y, 0) << name;
                const int w = static_cast<int>(native.x / 4), h = static_cast<int>(native.y / 4);
                SDL_Surface* s = pictures.surface(name, w, h);
                ASSERT_NE(s, nullptr) << name;
                EXPECT_EQ(test::pixel(s, w / 2, h - 1).a, 255) << name << " is not drawn down to its bottom edge";
            }
        }
        std::vector<ScreenBox> room;
        for (const char* path : f.room)
            if (GameObject* o = object(path)) room.push_back(box(*o));
        // A grid of points over the whole screen, edges included, each under some piece of the room.
        int bare = 0;
        for (int i = 0; i <= 32; ++i)
            for (int j = 0; j <= 16; ++j) {
                const float x = screen.x * static_cast<float>(i) / 32, y = screen.y * static_cast<float>(j) / 16;
                if (std::none_of(room.begin(), room.end(), [&](const ScreenBox& b) { return b.contains(x, y); })) ++bare;
            }
        EXPECT_EQ(bare, 0) << "points of the screen the room leaves bare";
    }
}

std::vector<std::string> asmrFaces() {
    return {"asmr/face", "asmr/face_fresh", "asmr/face_dressup"};
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneFraming,
    ::testing::Values(
        Framing{"ASMRGame",
                {{"Canvas/Face/Head", asmrFaces()},
                 {"Canvas/Face/Dress", {"asmr/dress_0", "asmr/dress_1", "asmr/dress_2", "asmr/dress_3"}}},
                {"Canvas/Background"}},
        Framing{"HairSPA", {{"Girl/Head", {}}}, {"Background"}},
        Framing{"FacialSPA", {{"Face/Shoulders", {}}}, {"Background"}},
        Framing{"HandSPA", {{"Wash/Hands/LeftCuff", {}}, {"Wash/Hands/RightCuff", {}}, {"AfterWash/Cuff", {}}},
                {"Background", "WallLeft", "WallRight", "WallAbove", "FloorBelow"}},
        Framing{"BackSPA", {{"Body", {}}}, {"Background"}},
        // No bust to frame, only the room.
        Framing{"FootSPA", {}, {"Background"}}, Framing{"Eating", {}, {"Table"}},
        Framing{"MainMenu", {}, {"Canvas/Background"}}, Framing{"CharacterSelect", {}, {"Canvas/Background"}}),
    [](const ::testing::TestParamInfo<Framing>& i) { return std::string(i.param.scene); });

}  // namespace
}  // namespace spa
