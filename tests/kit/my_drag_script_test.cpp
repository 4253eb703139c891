// MyDragScript: moving with the pointer on a canvas of any scale, the clamp and its depth,
// mirroring by the side of RotateX, the pivot grab, and where the object goes on release.
#include "kit/my_drag_script.hpp"
#include "kit_test_support.hpp"
#include "platform/particles.hpp"

namespace spa::kittest {
namespace {

using D = MyDragScript;

// The fixture places a sticker on an overlay canvas, feeds it pointer events in screen pixels and
// compares where it ends up. Canvas and sticker are made by helpers; the options under test are
// set before the sticker goes live, and down, move and up each run a frame so that the event has
// been handled when they return. Because world coordinates equal pixels here, expected places can
// be read straight from the pointer positions. Tests that loop over cases destroy the canvas, and
// the sticker under it, before the next case.
class MyDragScriptTest : public KitWorld {
protected:
    // An overlay canvas: world coordinates are screen pixels. With reference 1920 x 1080 on the
    // 1280 x 720 screen one canvas unit is 2/3 of a pixel.
    Canvas& canvas(Vec2 reference = {1280, 720}) {
        GameObject& o = engine.createObject("Canvas");
        auto& c = o.addComponent<Canvas>();
        c.referenceResolution = reference;
        // The scale has to be current before a sticker is placed, since sticker() converts its
        // screen point through this canvas's transform.
        c.refresh();
        return c;
    }
    // A 100 x 100 sticker whose centre is at the screen point `at`.
    MyDragScript& sticker(Canvas& c, Vec2 at, const std::function<void(MyDragScript&)>& setUp = {}) {
        // The object is made detached so that its options and place are set before it goes live.
        // The component remembers its start on creation, so an object adopted first and moved
        // afterwards would remember the wrong place.
        auto o = engine.createDetached("Sticker");
        auto& rt = o->addComponent<RectTransform>();
        rt.sizeDelta = {100, 100};
        o->addComponent<Image>();
        o->addComponent<CanvasGroup>();
        auto& d = o->addComponent<MyDragScript>();
        d.canvas = &c;
        if (setUp) setUp(d);
        // The parent is not attached yet, so the screen point is turned into canvas coordinates by
        // hand; it becomes the right world place once the canvas adopts the object.
        o->transform().setLocalPosition(c.transform().inverseTransformPoint({at.x, at.y, 0}));
        engine.adopt(std::move(o), &c.gameObject());
        return d;
    }
    void down(Vec2 s) {
        engine.pointerDown(s);
        frame();
    }
    void move(Vec2 s) {
        engine.pointerMove(s);
        frame();
    }
    void up(Vec2 s) {
        engine.pointerUp(s);
        frame();
    }
};

TEST_F(MyDragScriptTest, StaysUnderThePointerWhateverTheCanvasScale) {
    for (Vec2 reference : {Vec2{1280, 720}, Vec2{1920, 1080}, Vec2{640, 360}}) {
        SCOPED_TRACE(reference.x);
        // A fresh engine for each reference keeps the canvas of the previous pass from receiving
        // the pointer.
        Engine e;
        GameObject& co = e.createObject("Canvas");
        auto& c = co.addComponent<Canvas>();
        c.referenceResolution = reference;
        c.refresh();
        GameObject& o = e.createObject("Sticker", &co);
        o.addComponent<RectTransform>().sizeDelta = {100, 100};
        o.addComponent<Image>();
        auto& d = o.addComponent<MyDragScript>();
        d.ClampType = D::Clamping::NonClamp;
        d.canvas = &c;
        const Vec3 start = o.transform().position();
        e.pointerDown(start.xy());
        e.runFrameSeconds(1.0 / 60);
        for (Vec2 step : {Vec2{30, 0}, Vec2{60, 40}, Vec2{-80, 90}}) {
            // Steps are measured from the start, not from the previous step. The pointer's pixels
            // must be converted by the canvas scale: at reference 640 x 360 a unit is 2 pixels, so
            // a 30 pixel step is 15 units, and unconverted movement would run ahead of the
            // pointer.
            e.pointerMove(start.xy() + step);
            e.runFrameSeconds(1.0 / 60);
            expectNear(o.transform().position(), start + Vec3{step.x, step.y, 0});
        }
        e.pointerUp(start.xy());
        e.runFrameSeconds(1.0 / 60);
    }
}

TEST_F(MyDragScriptTest, ClampWritesZAndNonClampNeverTouchesDepth) {
    struct Case {
        const char* name;
        D::Clamping clamp;
        D::PositionType type;
        Vec2 dragBy;
        Vec3 expected;  // world, or local for LocalPosition
    };
    // The sticker starts at screen (640, 360): local (0, 0) on the canvas, depth 3.
    const std::vector<Case> cases{
        {"clamped in world coordinates", D::Clamping::Clamp, D::PositionType::Position, {200, -200}, {700, 300, 5}},
        {"inside the box only the depth is written", D::Clamping::Clamp, D::PositionType::Position, {20, 10}, {660, 370, 5}},
        {"clamped in parent coordinates", D::Clamping::Clamp, D::PositionType::LocalPosition, {-300, 200}, {-50, 40, 5}},
        {"no clamp keeps the depth", D::Clamping::NonClamp, D::PositionType::Position, {200, -200}, {840, 160, 3}},
    };
    // In the first row the pointer ends at (840, 160), which the box 600 to 700 by 300 to 400 cuts
    // to (700, 300). In the third, a local move of (-300, 200) is cut to (-50, 40).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas& cv = canvas();
        auto& d = sticker(cv, {640, 360}, [&](MyDragScript& s) {
            s.ClampType = c.clamp;
            s.Type = c.type;
            if (c.type == D::PositionType::Position) {
                s.X1 = 600;
                s.X2 = 700;
                s.Y1 = 300;
                s.Y2 = 400;
            } else {
                s.X1 = -50;
                s.X2 = 50;
                s.Y1 = -40;
                s.Y2 = 40;
            }
            s.Z = 5;
        });
        // The depth starts at 3 and Z is 5, so the result tells whether the depth was written.
        d.transform().setLocalPosition({0, 0, 3});
        down({640, 360});
        // The drag comes in two halves, so in the rows that leave the box the second move begins
        // from a place that was already clamped.
        move(Vec2{640, 360} + c.dragBy * 0.5f);
        move(Vec2{640, 360} + c.dragBy);
        // The result is read in the same space the bounds are given in.
        const Vec3 got = c.type == D::PositionType::LocalPosition ? d.transform().localPosition() : d.transform().position();
        expectNear(got, c.expected);
        up(Vec2{640, 360} + c.dragBy);
        engine.destroy(cv.gameObject());
        frame();
    }
}

// With X1 above X2 and Y1 above Y2 the pair must be put in order before clamping. The pointer at
// (900, 100) then gives the nearest corner, (700, 300).
TEST_F(MyDragScriptTest, BoundsGivenTheWrongWayRoundStillClamp) {
    auto& d = sticker(canvas(), {640, 360}, [](MyDragScript& s) {
        s.X1 = 700;
        s.X2 = 600;
        s.Y1 = 400;
        s.Y2 = 300;
    });
    down({640, 360});
    move({900, 100});
    expectNear(d.transform().position(), {700, 300, 0});
}

TEST_F(MyDragScriptTest, MirrorsOnceEachWayAcrossRotateX) {
    auto& d = sticker(canvas(), {690, 360}, [](MyDragScript& s) {
        s.ClampType = D::Clamping::NonClamp;
        s.Rotate = D::RotatePoint::Yes;
        s.RotateX = 0;  // the canvas's middle
    });
    // The start at pixel 690 is 50 units right of the middle, so the sticker begins on the
    // unmirrored side.
    ASSERT_GT(d.transform().localPosition().x, 0);
    int flips = 0;
    float lastSign = 1;
    // Counts changes in the sign of the x scale. Looking at the final sign alone would miss a
    // sticker that flipped on every move and happened to end the right way round.
    auto track = [&] {
        const float sign = d.transform().localScale().x < 0 ? -1.0f : 1.0f;
        if (sign != lastSign) ++flips;
        lastSign = sign;
    };
    down({690, 360});
    // Right side, held still and wiggled: nothing changes.
    for (float x : {700.0f, 700.0f, 710.0f, 695.0f}) {
        move({x, 360});
        track();
    }
    EXPECT_EQ(flips, 0);
    // Across to the left and about there.
    for (float x : {600.0f, 580.0f, 580.0f, 620.0f, 560.0f}) {
        move({x, 360});
        track();
    }
    // The moves to the left include a repeat and a step back to 620, still left of 640, and must
    // cost one flip in total.
    EXPECT_EQ(flips, 1);
    EXPECT_LT(d.transform().localScale().x, 0);
    // Mirroring writes the whole scale: x changes sign, y stays 1 and z becomes 0.
    EXPECT_EQ(d.transform().localScale().z, 0);
    EXPECT_EQ(d.transform().localScale().y, 1);
    // And back: exactly at RotateX counts as the right side.
    for (float x : {640.0f, 700.0f, 720.0f}) {
        move({x, 360});
        track();
    }
    EXPECT_EQ(flips, 2);
    EXPECT_GT(d.transform().localScale().x, 0);
    up({720, 360});
}

TEST_F(MyDragScriptTest, ReleaseGoesWhereThePositionOptionSays) {
    struct Case {
        const char* name;
        D::OnUpPosition position;
        D::Movement movement;
        D::PositionType type;
        bool home;  // ends at its start, else where it was let go
    };
    const std::vector<Case> cases{
        {"current position, smooth", D::OnUpPosition::CurrentPosition, D::Movement::Smooth, D::PositionType::Position, false},
        {"current position, fast", D::OnUpPosition::CurrentPosition, D::Movement::Fast, D::PositionType::Position, false},
        {"current position, fast, local", D::OnUpPosition::CurrentPosition, D::Movement::Fast, D::PositionType::LocalPosition, false},
        {"start, fast, world", D::OnUpPosition::StartPosition, D::Movement::Fast, D::PositionType::Position, true},
        {"start, fast, local", D::OnUpPosition::StartPosition, D::Movement::Fast, D::PositionType::LocalPosition, true},
        {"start, smooth, world", D::OnUpPosition::StartPosition, D::Movement::Smooth, D::PositionType::Position, true},
        {"start, smooth, local", D::OnUpPosition::StartPosition, D::Movement::Smooth, D::PositionType::LocalPosition, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas& cv = canvas();
        auto& d = sticker(cv, {640, 360}, [&](MyDragScript& s) {
            s.ClampType = D::Clamping::NonClamp;
            s.Position = c.position;
            s.MovetoStart = c.movement;
            s.Type = c.type;
        });
        const Vec3 start = d.transform().position();
        down({640, 360});
        move({740, 300});
        up({740, 300});
        // The grip is at the centre, so the sticker is dropped exactly where the pointer lets go,
        // at its unchanged depth.
        const Vec3 dropped{740, 300, start.z};
        // Only a smooth return is still under way after the release. About half a second in it
        // must be clear of the start, and after 60 frames, one second, it must have arrived; the
        // other rows are settled at once.
        if (c.movement == D::Movement::Smooth && c.home) {
            frames(29);
            const Vec3 mid = d.transform().position();
            EXPECT_GT(mid.x, start.x + 1) << "a smooth return takes a second";
            frames(31);
        }
        expectNear(d.transform().position(), c.home ? start : dropped);
        // Another second and a half shows that the place is final and no late movement follows.
        frames(90);
        expectNear(d.transform().position(), c.home ? start : dropped);
        engine.destroy(cv.gameObject());
        frame();
    }
}

TEST_F(MyDragScriptTest, StartIsWhereItWasCreatedNotWhereItWasMovedTo) {
    auto& d = sticker(canvas(), {640, 360}, [](MyDragScript& s) {
        s.ClampType = D::Clamping::NonClamp;
        s.Position = D::OnUpPosition::StartPosition;
        s.MovetoStart = D::Movement::Fast;
    });
    // The sticker is moved by code after it went live. The release must still take it to (640,
    // 360), so neither this place nor the one where the drag began may replace the remembered
    // start.
    d.transform().setPosition({500, 500, 0});
    down({500, 500});
    move({560, 520});
    up({560, 520});
    expectNear(d.transform().position(), {640, 360, 0});
}

TEST_F(MyDragScriptTest, PivotGrabJumpsUnderThePointerAnyWhereKeepsTheGrip) {
    for (auto grab : {D::GrabPoint::Pivot, D::GrabPoint::AnyWhere}) {
        SCOPED_TRACE(grab == D::GrabPoint::Pivot ? "Pivot" : "AnyWhere");
        Canvas& cv = canvas();
        auto& d = sticker(cv, {640, 360}, [&](MyDragScript& s) {
            s.ClampType = D::Clamping::NonClamp;
            s.GrabArea = grab;
        });
        d.transform().setLocalPosition({0, 0, 2});
        const float z = d.transform().position().z;
        // The press is 30 right of and 20 above the centre, within the 100 x 100 sticker. Pivot
        // moves the centre there at once; AnyWhere leaves it and keeps that offset, so the next 30
        // pixels lead to (700, 380) and (670, 360).
        down({670, 380});
        expectNear(d.transform().position(), grab == D::GrabPoint::Pivot ? Vec3{670, 380, z} : Vec3{640, 360, z});
        move({700, 380});
        expectNear(d.transform().position(), grab == D::GrabPoint::Pivot ? Vec3{700, 380, z} : Vec3{670, 360, z});
        up({700, 380});
        engine.destroy(cv.gameObject());
        frame();
    }
}

TEST_F(MyDragScriptTest, LetsRaysThroughWhileDraggedAndPlaysItsParticles) {
    GameObject& fx = engine.createObject("Fx");
    auto& ps = fx.addComponent<ParticleSystem>();
    // Stopped beforehand, so that playing later can only come from the drag.
    ps.stop();
    auto& d = sticker(canvas(), {640, 360}, [&](MyDragScript& s) {
        s.ClampType = D::Clamping::NonClamp;
        s.showerparticles = &ps;
    });
    auto& group = need<CanvasGroup>(d.gameObject());
    // The test never assigns canvasgroup, so the component has found the one on its own object.
    EXPECT_EQ(d.canvasgroup.get(), &group);
    down({640, 360});
    // A press alone changes nothing; the first move turns off raycast blocking, so that what lies
    // under the sticker can receive the pointer, and starts the particles. The release undoes
    // both.
    EXPECT_TRUE(group.blocksRaycasts);
    EXPECT_FALSE(ps.isPlaying());
    move({680, 360});
    EXPECT_FALSE(group.blocksRaycasts);
    EXPECT_TRUE(ps.isPlaying());
    up({680, 360});
    EXPECT_TRUE(group.blocksRaycasts);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(MyDragScriptTest, WithoutARectItSaysSoAndStays) {
    GameObject& o = engine.createObject("Loose");
    auto& d = o.addComponent<MyDragScript>();
    d.ClampType = D::Clamping::NonClamp;
    PointerEvent e;
    e.delta = {50, 0};
    // The handlers are called directly with hand-made events, as an object with no rect or image
    // gives the pointer nothing to hit. Both the drag and the pivot grab must leave it in place.
    d.onDrag(e);
    expectNear(o.transform().position(), {0, 0, 0});
    e.position = {10, 10};
    d.GrabArea = D::GrabPoint::Pivot;
    d.onPointerDown(e);
    expectNear(o.transform().position(), {0, 0, 0});
}

}  // namespace
}  // namespace spa::kittest
