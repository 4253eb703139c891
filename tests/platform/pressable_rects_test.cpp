// The world things a player presses or carries, as the screen rectangles the banners keep
// clear of: only enabled areas that take the pointer, on active objects whose components answer
// a press or a drag, cut to the screen.
#include <gtest/gtest.h>

#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/reflection.hpp"
#include "platform/ui_rects.hpp"

namespace spa {
namespace {

// Builds small worlds of colliders and components in an Engine and checks which objects
// pressableWorldRects reports and where on the screen. The three component classes differ in the
// one callback they override, and that decides whether their object can count. The first test sets
// four reported objects beside others that each miss one condition; the second takes away the
// camera, then the screen size. No pointer event is sent, so the callbacks can stay empty.
class Carried : public Component {
    SPA_COMPONENT(Carried, Component)
public:
    void onPointerDrag() override {}
};

class Pressed : public Component {
    SPA_COMPONENT(Pressed, Component)
public:
    void onPointerPress() override {}
};

class Touched : public Component {  // a treatment target: overlaps, no pointer
    SPA_COMPONENT(Touched, Component)
public:
    void onTriggerEnter(Collider&) override {}
};

TEST(PressableWorldRects, OnlyWhatAPlayerCanPressOrCarryCountsByItsAreaOnScreen) {
    Engine e;
    e.setScreenSize({1280, 720});
    // The orthographic size is half the view's height: 720 pixels over 10 units gives the 72.
    e.createObject("cam").addComponent<Camera>().orthographicSize = 5;  // 72 pixels a unit
    // The name matters, as the reported paths are compared with it below.
    const auto place = [&e](const char* name, Vec2 at) -> GameObject& {
        GameObject& o = e.createObject(name);
        o.transform().setLocalPosition({at.x, at.y, 0});
        return o;
    };
    GameObject& tool = place("Tool", {0, 0});
    tool.addComponent<BoxCollider2D>().size = {2, 1};
    tool.addComponent<Carried>();
    GameObject& turned = place("Turned", {-5, -2});
    turned.addComponent<BoxCollider2D>().size = {1, 1};
    turned.addComponent<Pressed>();
    // Turned by 45 degrees, the unit square needs an upright rectangle wider by the square root of
    // 2, about 101.8 pixels instead of 72.
    turned.transform().setRotationZ(45);
    GameObject& button = place("Switch", {3, 2});
    button.addComponent<CircleCollider2D>().radius = 0.5f;
    button.addComponent<Pressed>();
    GameObject& target = place("Target", {-3, 0});
    target.addComponent<CircleCollider2D>();
    target.addComponent<Touched>();
    GameObject& part = place("Part", {-3, 2});
    part.addComponent<CircleCollider2D>().receivesPointer = false;
    part.addComponent<Carried>();
    GameObject& off = place("Off", {4, -2});
    // Here the area is off and its component on; "Asleep" below is the reverse. Either one is
    // enough to drop the object.
    off.addComponent<CircleCollider2D>().setEnabled(false);
    off.addComponent<Pressed>();
    GameObject& asleep = place("Asleep", {4, -3});
    asleep.addComponent<CircleCollider2D>();
    asleep.addComponent<Carried>().setEnabled(false);
    GameObject& hidden = place("Hidden", {1, -3});
    hidden.addComponent<CircleCollider2D>();
    hidden.addComponent<Pressed>();
    hidden.setActive(false);
    // 100 units to the right is pixel 7840, far past the 1280 of the screen.
    GameObject& away = place("Away", {100, 0});
    away.addComponent<CircleCollider2D>();
    away.addComponent<Carried>();
    GameObject& edge = place("Edge", {8.5f, 0});  // half past the right edge (8.89 units)
    edge.addComponent<CircleCollider2D>().radius = 1;
    edge.addComponent<Carried>();
    e.runFrameSeconds(1.0 / 60);

    const auto rects = pressableWorldRects(e);
    std::vector<std::string> names;
    for (const auto& r : rects) names.push_back(r.path);
    // Comparing vectors checks the order too: the rectangles come in the order the objects were
    // created.
    EXPECT_EQ(names, (std::vector<std::string>{"Tool", "Turned", "Switch", "Edge"}));
    // Stops the test on a wrong count, since the loop below uses the same index for want, which
    // has four entries.
    ASSERT_EQ(rects.size(), 4u);
    struct Want {
        float x, y, w, h;
    };
    // Screen pixels, origin top-left, y down: the centre of the screen is the world origin.
    const float diag = 72 * std::sqrt(2.0f);
    // World y points up and screen y down, so "Turned" at y -2 is centred on row 504. "Edge"
    // starts at 7.5 units, pixel 1180, and keeps 100 of its 144 pixels of width.
    const Want want[] = {{640 - 72, 360 - 36, 144, 72},
                         {640 - 5 * 72 - diag / 2, 360 + 2 * 72 - diag / 2, diag, diag},
                         {640 + 3 * 72 - 36, 360 - 2 * 72 - 36, 72, 72},
                         {640 + 7.5f * 72, 360 - 72, 1280 - (640 + 7.5f * 72), 144}};
    for (std::size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(rects[i].path);
        EXPECT_EQ(rects[i].kind, "world");
        EXPECT_NEAR(rects[i].x, want[i].x, 0.5f);
        EXPECT_NEAR(rects[i].y, want[i].y, 0.5f);
        EXPECT_NEAR(rects[i].w, want[i].w, 0.5f);
        EXPECT_NEAR(rects[i].h, want[i].h, 0.5f);
    }
}

TEST(PressableWorldRects, NoCameraOrNoScreenGivesNothing) {
    Engine e;
    GameObject& tool = e.createObject("Tool");
    tool.addComponent<BoxCollider2D>();
    tool.addComponent<Carried>();
    e.setScreenSize({1280, 720});
    // The screen size is valid here, so the missing camera alone accounts for the empty result.
    EXPECT_TRUE(pressableWorldRects(e).empty());
    e.createObject("cam").addComponent<Camera>();
    e.setScreenSize({0, 0});
    EXPECT_TRUE(pressableWorldRects(e).empty());
    e.setScreenSize({1280, 720});
    // With both in place the same object is reported, which shows that nothing else about it
    // caused the empty results.
    EXPECT_EQ(pressableWorldRects(e).size(), 1u);
}

}  // namespace
}  // namespace spa
