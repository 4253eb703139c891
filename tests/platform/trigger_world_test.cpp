// Trigger overlaps: the geometry decisions (what overlaps, what does not, what is refused)
// and the event bookkeeping over steps (enter, stay, exit, removal, ordering). A long
// scripted run is checked against a brute-force oracle built directly on Box2D's own shape
// setup, so the dirty-proxy shortcut can never drift from "test every pair".
#include "platform/trigger_world.hpp"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace spa {
namespace {

using Phase = TriggerPhase;
using Events = std::vector<TriggerEvent>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TriggerShape box(float x, float y, float hx, float hy, float deg = 0) { return TriggerShape::box({x, y}, {hx, hy}, deg); }
TriggerShape circle(float x, float y, float r) { return TriggerShape::circle({x, y}, r); }
TriggerShape poly(std::vector<Vec2> pts) { return TriggerShape::polygon(std::move(pts)); }

TriggerEvent enter(std::uint32_t a, std::uint32_t b) { return {Phase::Enter, a, b}; }
TriggerEvent stay(std::uint32_t a, std::uint32_t b) { return {Phase::Stay, a, b}; }
TriggerEvent exitOf(std::uint32_t a, std::uint32_t b) { return {Phase::Exit, a, b}; }

std::string describe(const Events& events) {
    std::string s;
    for (const TriggerEvent& e : events) {
        s += e.phase == Phase::Enter ? "enter" : e.phase == Phase::Stay ? "stay" : "exit";
        s += "(" + std::to_string(e.a) + "," + std::to_string(e.b) + ") ";
    }
    return s.empty() ? "none" : s;
}

using test::LogCapture;

class TriggerWorldTest : public ::testing::Test {
protected:
    Events step() {
        Events out{exitOf(98, 99)};  // stale content must be replaced
        world.step(out);
        return out;
    }
    TriggerWorld world;
};

// ---------------------------------------------------------------------------------------
// What overlaps. Touching counts as overlap; there is no skin.

struct OverlapCase {
    const char* name;
    TriggerShape a, b;
    bool overlap;
};

TEST_F(TriggerWorldTest, OverlapGeometry) {
    const std::vector<Vec2> triangle{{0, 0}, {1, 0}, {0, 1}};
    const std::vector<Vec2> triangleClockwise{{0, 0}, {0, 1}, {1, 0}};
    const std::vector<OverlapCase> cases{
        {"box/box crossing", box(0, 0, 0.5f, 0.5f), box(0.8f, 0.3f, 0.5f, 0.2f), true},
        {"box/box apart", box(0, 0, 0.5f, 0.5f), box(1.2f, 0, 0.5f, 0.5f), false},
        {"box/circle crossing", box(0, 0, 0.5f, 0.5f), circle(0.8f, 0, 0.4f), true},
        {"circle off a box corner, AABBs overlapping", box(0, 0, 0.5f, 0.5f), circle(0.8f, 0.8f, 0.4f), false},
        {"circle/circle crossing", circle(0, 0, 0.3f), circle(0.5f, 0, 0.3f), true},
        {"circle/circle apart", circle(0, 0, 0.3f), circle(0.7f, 0, 0.3f), false},
        {"polygon/box crossing", poly(triangle), box(0.4f, 0.4f, 0.05f, 0.05f), true},
        {"box beyond a triangle's long edge", poly(triangle), box(0.6f, 0.6f, 0.05f, 0.05f), false},
        {"long box meets a box only when rotated 45", box(0, 0, 1, 0.1f, 45), box(0.6f, 0.6f, 0.1f, 0.1f), true},
        {"same long box unrotated", box(0, 0, 1, 0.1f, 0), box(0.6f, 0.6f, 0.1f, 0.1f), false},
        {"box inside a diamond's AABB but off the diamond", box(0, 0, 0.5f, 0.5f, 45), box(0.6f, 0.6f, 0.05f, 0.05f), false},
        {"mirrored box (negative half size)", box(0, 0, -0.5f, 0.5f), box(0.9f, 0, 0.5f, 0.5f), true},
        {"box edges touching", box(0.5f, 0, 0.5f, 0.5f), box(1.5f, 0.25f, 0.5f, 0.5f), true},
        {"circles touching", circle(0, 0, 0.5f), circle(1, 0, 0.5f), true},
        {"circle touching a box side", box(0, 0, 0.5f, 0.5f), circle(1, 0, 0.5f), true},
        {"polygons sharing an edge", poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), poly({{1, 0}, {2, 0}, {1, 1}}), true},
        {"no skin: boxes 0.005 apart", box(0, 0, 0.5f, 0.5f), box(1.005f, 0, 0.5f, 0.5f), false},
        {"no skin: polygons 0.005 apart", poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), poly({{1.005f, 0}, {2, 0}, {1.005f, 1}}), false},
        {"no skin: polygon and circle 0.005 apart", poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), circle(1.505f, 0.5f, 0.5f), false},
        {"circle well inside a polygon", poly({{-1, -1}, {1, -1}, {1.5f, 0.5f}, {0, 1.5f}, {-1, 1}}), circle(0.1f, 0.1f, 0.2f), true},
        {"small box inside a big one", box(0, 0, 2, 2, 10), box(0.2f, -0.3f, 0.1f, 0.1f), true},
        {"clockwise triangle crossing a box", poly(triangleClockwise), box(0.4f, 0.4f, 0.05f, 0.05f), true},
        {"clockwise triangle, box beyond its long edge", poly(triangleClockwise), box(0.6f, 0.6f, 0.05f, 0.05f), false},
        {"bow-tie point order gives the square hull", poly({{0, 0}, {1, 1}, {1, 0}, {0, 1}}), circle(0.5f, 0.9f, 0.05f), true},
    };
    for (const OverlapCase& c : cases) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (swapped ? " (added the other way round)" : ""));
            TriggerWorld w;
            const std::uint32_t first = w.add(swapped ? c.b : c.a);
            const std::uint32_t second = w.add(swapped ? c.a : c.b);
            ASSERT_NE(first, TriggerWorld::kInvalid);
            ASSERT_NE(second, TriggerWorld::kInvalid);
            Events out;
            w.step(out);
            EXPECT_EQ(describe(out), describe(c.overlap ? Events{enter(first, second)} : Events{}));
            EXPECT_EQ(w.overlapCount(), c.overlap ? 1u : 0u);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Events over steps.

TEST_F(TriggerWorldTest, ToolSweepingThroughATargetEntersStaysAndExits) {
    const std::uint32_t target = world.add(box(0, 0, 0.5f, 0.5f));
    world.add(box(0, 3, 0.5f, 0.5f));  // a bystander that must never show up
    const std::uint32_t tool = world.add(circle(-2, 0, 0.25f));
    ASSERT_EQ(step(), Events{});

    bool was = false;
    for (int k = 1; k <= 12; ++k) {
        const float x = -2.0f + 0.3f * static_cast<float>(k);
        SCOPED_TRACE("tool at x=" + std::to_string(x));
        ASSERT_TRUE(world.move(tool, circle(x, 0, 0.25f)));
        const bool now = std::fabs(x) < 0.75f;
        Events expected;
        if (now && !was) expected = {enter(target, tool)};
        if (now && was) expected = {stay(target, tool)};
        if (!now && was) expected = {exitOf(target, tool)};
        EXPECT_EQ(describe(step()), describe(expected));
        was = now;
    }
    EXPECT_FALSE(was);  // the sweep really went all the way through
}

TEST_F(TriggerWorldTest, UnmovedPairsKeepStayingAndSameGeometryMovesChangeNothing) {
    const std::uint32_t a = world.add(box(0, 0, 0.5f, 0.5f));
    const std::uint32_t b = world.add(circle(0.6f, 0, 0.3f));
    EXPECT_EQ(step(), (Events{enter(a, b)}));
    for (int i = 0; i < 3; ++i) {
        if (i == 1) {
            EXPECT_TRUE(world.move(a, box(0, 0, 0.5f, 0.5f)));
            EXPECT_TRUE(world.move(b, circle(0.6f, 0, 0.3f)));
        }
        if (i == 2) {
            EXPECT_TRUE(world.move(a, box(0, 0, -0.5f, 0.5f)));  // mirrored: the same area
        }
        EXPECT_EQ(step(), (Events{stay(a, b)})) << "step " << i;
    }
}

// Placed areas (targets laid out by a scene) never pair with each other, however they
// overlap; a moving one pairs with them, and a placed one that moves after its first step
// becomes a moving one for good. Moves before the first step are still its placing.
TEST_F(TriggerWorldTest, PlacedAreasNeverPairWithEachOtherUntilOneMoves) {
    const std::uint32_t a = world.add(box(0, 0, 0.5f, 0.5f), Motion::Placed);
    const std::uint32_t b = world.add(circle(0.6f, 0, 0.3f), Motion::Placed);
    const std::uint32_t c = world.add(circle(-0.2f, 0, 0.3f), Motion::Placed);
    EXPECT_TRUE(world.move(c, circle(-0.3f, 0, 0.3f)));  // still placing: no step yet
    EXPECT_EQ(step(), Events{});
    EXPECT_FALSE(world.moving(c));
    const std::uint32_t tool = world.add(circle(0, 0, 0.2f));  // moving by default
    EXPECT_EQ(describe(step()), describe(Events{enter(a, tool), enter(c, tool)}));
    EXPECT_EQ(describe(step()), describe(Events{stay(a, tool), stay(c, tool)}));
    EXPECT_EQ(world.overlapCount(), 2u) << "the placed pairs a-b, a-c, b-c are not kept";

    EXPECT_TRUE(world.move(b, circle(0.55f, 0, 0.3f)));  // a placed area moves: it pairs now
    EXPECT_TRUE(world.moving(b));
    EXPECT_EQ(describe(step()), describe(Events{enter(a, b), stay(a, tool), stay(c, tool)}));
    EXPECT_TRUE(world.move(tool, circle(20, 0, 0.2f)));
    EXPECT_EQ(describe(step()), describe(Events{exitOf(a, tool), exitOf(c, tool), stay(a, b)}));

    world.setMoving(c);  // marked moving: it looks for placed partners at once
    EXPECT_EQ(describe(step()), describe(Events{enter(a, c), stay(a, b)}));
    EXPECT_FALSE(world.moving(999));
}

// Every part of a shape counts when it is moved, not just where it sits.
TEST_F(TriggerWorldTest, ChangingAnyPartOfAShapeTakesEffect) {
    struct ChangeCase {
        const char* name;
        TriggerShape before, after;
    };
    const std::vector<ChangeCase> cases{
        {"box rotation", box(0, 0, 1, 0.1f, 90), box(0, 0, 1, 0.1f, 45)},
        {"box size", box(0, 0, 0.2f, 0.2f), box(0, 0, 0.6f, 0.6f)},
        {"box centre, y only", box(0.75f, -1, 0.2f, 0.2f), box(0.75f, 0, 0.2f, 0.2f)},
        {"circle radius", circle(0, 0, 0.2f), circle(0, 0, 0.7f)},
        {"one polygon point", poly({{0, 0}, {0.3f, 0}, {0, 0.3f}}), poly({{0, 0}, {0.9f, 0}, {0, 0.3f}})},
        {"box becomes a circle", box(0, 0.8f, 0.1f, 0.1f), circle(0, 0.8f, 0.9f)},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerWorld w;
        Events out;
        const std::uint32_t shape = w.add(c.before);
        const std::uint32_t probe = w.add(box(0.6f, 0.6f, 0.1f, 0.1f));
        const std::uint32_t probe2 = w.add(circle(0.75f, 0, 0.1f));
        w.step(out);
        ASSERT_EQ(describe(out), "none");
        ASSERT_TRUE(w.move(shape, c.after));
        w.step(out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front().phase, Phase::Enter);
        EXPECT_EQ(out.front().a, shape);
        EXPECT_TRUE(out.front().b == probe || out.front().b == probe2);
        ASSERT_TRUE(w.move(shape, c.before));
        w.step(out);
        EXPECT_EQ(describe(out).find("exit"), 0u) << describe(out);
        EXPECT_EQ(w.overlapCount(), 0u);
    }
}

TEST_F(TriggerWorldTest, SmallMovesInsideTheFatAabbStillChangeOverlap) {
    // The tree keeps a proxy in place while it moves inside its fattened AABB; overlap must
    // follow the real geometry regardless.
    const std::uint32_t a = world.add(box(0, 0, 0.5f, 0.5f));
    const std::uint32_t b = world.add(circle(0.8f, 0, 0.31f));
    EXPECT_EQ(step(), (Events{enter(a, b)}));
    ASSERT_TRUE(world.move(b, circle(0.82f, 0, 0.31f)));
    EXPECT_EQ(step(), (Events{exitOf(a, b)}));
    ASSERT_TRUE(world.move(b, circle(0.8f, 0, 0.31f)));
    EXPECT_EQ(step(), (Events{enter(a, b)}));
}

TEST_F(TriggerWorldTest, CircleInsideAnotherFatAabbButNotTouchingGivesNothing) {
    world.add(box(0, 0, 0.5f, 0.5f));
    const std::uint32_t c = world.add(circle(0.55f, 0, 0.02f));  // 0.03 off, inside the 0.1 margin
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(step(), Events{});
        world.move(c, circle(0.55f, 0.01f * static_cast<float>(i), 0.02f));
    }
    EXPECT_EQ(world.overlapCount(), 0u);
}

TEST_F(TriggerWorldTest, TwoProxiesMovingIntoEachOtherEnterOnce) {
    const std::uint32_t a = world.add(circle(-2, 0, 0.3f));
    const std::uint32_t b = world.add(circle(2, 0, 0.3f));
    EXPECT_EQ(step(), Events{});
    world.move(a, circle(-0.1f, 0, 0.3f));
    world.move(b, circle(0.1f, 0, 0.3f));
    EXPECT_EQ(step(), (Events{enter(a, b)}));
    world.move(a, circle(0, 0.1f, 0.3f));
    world.move(b, circle(0, -0.1f, 0.3f));
    EXPECT_EQ(step(), (Events{stay(a, b)}));
    EXPECT_EQ(world.overlapCount(), 1u);
}

TEST_F(TriggerWorldTest, RemovingMidOverlapExitsExactlyOnceAndReAddingEntersAfresh) {
    const std::uint32_t target = world.add(box(0, 0, 0.5f, 0.5f));
    const std::uint32_t other = world.add(box(0.4f, 0, 0.5f, 0.5f));
    const std::uint32_t tool = world.add(circle(0, 0, 0.2f));
    EXPECT_EQ(step(), (Events{enter(target, other), enter(target, tool), enter(other, tool)}));

    EXPECT_TRUE(world.remove(tool));
    EXPECT_EQ(world.proxyCount(), 2u);
    EXPECT_FALSE(world.remove(tool));
    EXPECT_FALSE(world.move(tool, circle(5, 5, 0.2f)));
    EXPECT_EQ(step(), (Events{exitOf(target, tool), exitOf(other, tool), stay(target, other)}));
    EXPECT_EQ(step(), (Events{stay(target, other)}));

    const std::uint32_t again = world.add(circle(0, 0, 0.2f));
    EXPECT_GT(again, tool);
    EXPECT_EQ(step(), (Events{enter(target, again), enter(other, again), stay(target, other)}));
}

TEST_F(TriggerWorldTest, RemoveAndAddInTheSameStepNeverMixUpIds) {
    const std::uint32_t target = world.add(box(0, 0, 0.5f, 0.5f));
    const std::uint32_t old = world.add(circle(0, 0, 0.2f));
    EXPECT_EQ(step(), (Events{enter(target, old)}));

    world.remove(old);
    const std::uint32_t fresh = world.add(circle(0.1f, 0, 0.2f));
    EXPECT_NE(fresh, old);
    EXPECT_EQ(step(), (Events{exitOf(target, old), enter(target, fresh)}));

    // Added and removed between two steps: it never overlapped anything.
    const std::uint32_t blink = world.add(circle(0, 0, 0.2f));
    world.remove(blink);
    EXPECT_EQ(step(), (Events{stay(target, fresh)}));
    EXPECT_EQ(world.proxyCount(), 2u);

    // Moved, then removed in the same step: one exit, nothing else.
    world.move(fresh, circle(0.2f, 0, 0.2f));
    world.remove(fresh);
    EXPECT_EQ(step(), (Events{exitOf(target, fresh)}));

    // Freed slots get reused; the ids do not.
    const std::uint32_t later = world.add(circle(0, 0, 0.2f));
    EXPECT_GT(later, blink);
    EXPECT_EQ(step(), (Events{enter(target, later)}));
}

// A handle finds its area without the id; once the area is removed it names nothing, also
// after its place has gone to another area, so a binder holding it can never move or mark
// somebody else's area.
TEST_F(TriggerWorldTest, HandlesOfRemovedAreasNameNothingEvenOnceTheirPlaceIsReused) {
    const std::uint32_t target = world.add(box(0, 0, 0.5f, 0.5f), Motion::Placed);
    const std::uint32_t tool = world.add(circle(3, 0, 0.2f));
    const TriggerWorld::Handle toolHandle = world.handle(tool);
    EXPECT_EQ(toolHandle.id, tool);
    EXPECT_EQ(world.handle(999).id, TriggerWorld::kInvalid);
    EXPECT_EQ(step(), Events{});
    EXPECT_TRUE(world.move(toolHandle, circle(0.2f, 0, 0.2f)));
    EXPECT_EQ(step(), (Events{enter(target, tool)}));

    EXPECT_TRUE(world.remove(tool));
    EXPECT_FALSE(world.move(toolHandle, circle(0, 0, 0.2f)));  // removed, place not yet reused
    EXPECT_EQ(step(), (Events{exitOf(target, tool)}));
    const std::uint32_t other = world.add(circle(5, 0, 0.2f), Motion::Placed);
    const TriggerWorld::Handle otherHandle = world.handle(other);
    ASSERT_EQ(otherHandle.slot, toolHandle.slot) << "the test needs the freed place reused";
    EXPECT_FALSE(world.move(toolHandle, circle(0, 0, 0.2f)));
    world.setMoving(toolHandle);
    EXPECT_FALSE(world.moving(other));
    EXPECT_EQ(step(), Events{}) << "the stale handle moved nothing";
    EXPECT_TRUE(world.move(otherHandle, circle(0.1f, 0, 0.2f)));  // after its first step: now moving
    EXPECT_TRUE(world.moving(other));
    EXPECT_EQ(step(), (Events{enter(target, other)}));
    world.setMoving(TriggerWorld::Handle{});
    EXPECT_FALSE(world.move(TriggerWorld::Handle{}, circle(0, 0, 0.2f)));
}

// Placed and moving areas are kept apart inside the world; an area that becomes a moving one
// (by moving after its first step, or marked so) must find its placed partners and its
// moving ones, be picked by a pointer wherever it is kept, and leave cleanly when removed.
TEST_F(TriggerWorldTest, AreasTurningFromPlacedToMovingKeepEveryPartnerAndStayPickable) {
    const std::uint32_t a = world.add(box(0, 0, 0.5f, 0.5f), Motion::Placed);
    const std::uint32_t b = world.add(circle(0.6f, 0, 0.3f), Motion::Placed);
    const std::uint32_t c = world.add(circle(-0.6f, 0, 0.3f), Motion::Placed);
    const std::uint32_t tool = world.add(circle(0, 0.7f, 0.3f));
    EXPECT_EQ(describe(step()), describe(Events{enter(a, tool)}));

    // b creeps (so becomes moving) and c is marked moving in the same step: both pair with
    // the placed a at once (b and c are too far apart to touch, and so is the tool).
    EXPECT_TRUE(world.move(world.handle(b), circle(0.55f, 0.1f, 0.3f)));
    world.setMoving(world.handle(c));
    EXPECT_TRUE(world.moving(b));
    EXPECT_TRUE(world.moving(c));
    EXPECT_EQ(describe(step()), describe(Events{enter(a, b), enter(a, c), stay(a, tool)}));
    EXPECT_TRUE(world.move(tool, circle(0.3f, 0.45f, 0.3f)));  // now over b as well
    EXPECT_EQ(describe(step()), describe(Events{enter(b, tool), stay(a, b), stay(a, c), stay(a, tool)}));
    EXPECT_TRUE(world.move(c, circle(0.45f, 0.2f, 0.3f)));     // c meets the moving b and the tool
    EXPECT_EQ(describe(step()),
              describe(Events{enter(b, c), enter(c, tool), stay(a, b), stay(a, c), stay(a, tool), stay(b, tool)}));

    std::vector<std::uint32_t> hits;
    world.queryPoint({0.4f, 0.15f}, hits);
    EXPECT_EQ(hits, (std::vector<std::uint32_t>{a, b, c}));
    world.queryPoint({0.3f, 0.6f}, hits);
    EXPECT_EQ(hits, (std::vector<std::uint32_t>{tool}));

    EXPECT_TRUE(world.remove(b));
    EXPECT_TRUE(world.remove(a));
    EXPECT_EQ(describe(step()),
              describe(Events{exitOf(a, b), exitOf(a, c), exitOf(a, tool), exitOf(b, c), exitOf(b, tool), stay(c, tool)}));
    world.queryPoint({0.4f, 0.15f}, hits);
    EXPECT_EQ(hits, (std::vector<std::uint32_t>{c}));
    // A placed area added later still pairs with the moving ones (it looks among them).
    const std::uint32_t d = world.add(box(0.45f, -0.05f, 0.05f, 0.05f), Motion::Placed);
    EXPECT_EQ(describe(step()), describe(Events{enter(c, d), stay(c, tool)}));
}

TEST_F(TriggerWorldTest, EventsComeOutExitsEntersStaysEachSortedByPair) {
    const std::uint32_t left = world.add(box(0, 0, 1, 1));    // 1
    const std::uint32_t right = world.add(box(10, 0, 1, 1));  // 2
    const std::uint32_t t3 = world.add(circle(0, 0, 0.2f));   // 3, on left
    const std::uint32_t t4 = world.add(circle(10, 0, 0.2f));  // 4, on right
    const std::uint32_t t5 = world.add(circle(20, 0, 0.2f));  // 5, nowhere
    ASSERT_EQ(t5, 5u);
    EXPECT_EQ(step(), (Events{enter(left, t3), enter(right, t4)}));

    // Moves given in reverse id order; output order must not care.
    world.move(t5, circle(0, 0.5f, 0.2f));
    world.move(t3, circle(10, 0.1f, 0.2f));
    EXPECT_EQ(describe(step()),
              describe({exitOf(left, t3), enter(left, t5), enter(right, t3), enter(t3, t4), stay(right, t4)}));

    world.remove(t4);
    world.move(t5, circle(10, -0.1f, 0.2f));
    EXPECT_EQ(describe(step()), describe({exitOf(left, t5), exitOf(right, t4), exitOf(t3, t4), enter(right, t5),
                                          enter(t3, t5), stay(right, t3)}));
}

// ---------------------------------------------------------------------------------------
// Bad geometry is refused, logged once, and changes nothing.

struct BadShapeCase {
    const char* name;
    TriggerShape shape;
};

TEST_F(TriggerWorldTest, BadShapesAreRefusedWithOneWarningAndNoChange) {
    const std::vector<BadShapeCase> cases{
        {"polygon with 2 points", poly({{0, 0}, {1, 0}})},
        {"polygon with 9 points",
         poly({{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}, {0.9f, -0.3f}})},
        {"polygon with a NaN point", poly({{0, 0}, {1, 0}, {kNaN, 1}})},
        {"polygon with an infinite point", poly({{0, 0}, {1, 0}, {0, kInf}})},
        {"polygon on one line", poly({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
        {"polygon of one repeated point", poly({{1, 1}, {1, 1}, {1, 1}})},
        {"polygon points within welding distance", poly({{0, 0}, {0.001f, 0}, {0, 0.001f}})},
        {"polygon thinner than a hair's breadth", poly({{0, 0}, {1, 0}, {0.5f, 0.000001f}})},
        {"box with zero width", box(0, 0, 0, 1)},
        {"box with a NaN centre", box(kNaN, 0, 1, 1)},
        {"box with an infinite rotation", box(0, 0, 1, 1, kInf)},
        {"box too large for floats", box(3e38f, 0, 3e38f, 1)},
        {"circle with zero radius", circle(0, 0, 0)},
        {"circle with a NaN radius", circle(0, 0, kNaN)},
        {"circle with an infinite centre", circle(0, -kInf, 1)},
        {"shape of no known kind", [] {
             TriggerShape s = circle(0, 0, 1);
             s.kind = static_cast<TriggerShape::Kind>(7);
             return s;
         }()},
    };
    const std::uint32_t a = world.add(box(0, 0, 0.5f, 0.5f));
    const std::uint32_t b = world.add(circle(0.6f, 0, 0.3f));
    ASSERT_EQ(step(), (Events{enter(a, b)}));
    for (const BadShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.shape.problem(), nullptr);
        {
            LogCapture log;
            EXPECT_EQ(world.add(c.shape), TriggerWorld::kInvalid);
            EXPECT_EQ(static_cast<int>(log.total()), 1) << log.text();
        }
        {
            LogCapture log;
            EXPECT_FALSE(world.move(b, c.shape));
            EXPECT_EQ(static_cast<int>(log.total()), 1) << log.text();
        }
        EXPECT_EQ(world.proxyCount(), 2u);
        EXPECT_EQ(step(), (Events{stay(a, b)}));  // b kept its old geometry
        EXPECT_TRUE(world.move(b, circle(0.6f, 0, 0.3f)));
    }
}

// A target shrinking to nothing in a tween pushes a bad shape every step: one warning, not
// one a step, and a fresh one only after it has been good again.
TEST_F(TriggerWorldTest, RepeatedBadMovesWarnOnceUntilAGoodMove) {
    const std::uint32_t a = world.add(box(0, 0, 0.5f, 0.5f));
    const std::uint32_t b = world.add(circle(2, 0, 0.3f));
    LogCapture log;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(world.move(b, circle(2, 0, 0)));
    EXPECT_FALSE(world.move(b, box(2, 0, 0, 0)));
    EXPECT_FALSE(world.move(a, poly({{0, 0}, {1, 1}})));
    EXPECT_EQ(static_cast<int>(log.total()), 2) << log.text();
    EXPECT_TRUE(world.move(b, circle(2, 0, 0.4f)));
    EXPECT_FALSE(world.move(b, circle(2, 0, 0)));
    EXPECT_EQ(static_cast<int>(log.total()), 3) << log.text();
}

TEST_F(TriggerWorldTest, EdgeOfValidShapesIsAccepted) {
    const std::vector<TriggerShape> good{
        poly({{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}}),
        poly({{0, 0}, {1, 0}, {0, 1}, {0.2f, 0.2f}}),  // an inner point is dropped by the hull
        poly({{0, 0}, {1, 0}, {1, 0}, {0, 1}}),        // a repeated point is welded
        circle(0, 0, -0.5f),                             // mirrored scale
        box(0, 0, 0.01f, 0.01f, 720),
    };
    for (std::size_t i = 0; i < good.size(); ++i) {
        SCOPED_TRACE("shape " + std::to_string(i));
        EXPECT_EQ(good[i].problem(), nullptr);
        EXPECT_NE(world.add(good[i]), TriggerWorld::kInvalid);
    }
}

// ---------------------------------------------------------------------------------------
// Pointer picking.

TEST_F(TriggerWorldTest, QueryPointPicksEveryContainingProxyInIdOrder) {
    const std::uint32_t square = world.add(box(0, 0, 1, 1));
    const std::uint32_t disc = world.add(circle(0.5f, 0, 0.6f));
    const std::uint32_t diamond = world.add(box(5, 0, 0.5f, 0.5f, 45));
    const std::uint32_t triangle = world.add(poly({{10, 0}, {10, 1}, {11, 0}}));  // clockwise
    const std::uint32_t gone = world.add(circle(0, 0, 3));
    world.remove(gone);

    struct PointCase {
        Vec2 p;
        std::vector<std::uint32_t> ids;
    };
    const std::vector<PointCase> cases{
        {{0.5f, 0}, {square, disc}},
        {{-0.9f, 0.9f}, {square}},
        {{0, 1}, {square}},            // on an edge
        {{1.1f, 0}, {disc}},           // on the circle's rim
        {{5.4f, 0.4f}, {}},            // inside the diamond's AABB, outside the diamond
        {{5.1f, 0.1f}, {diamond}},
        {{10.2f, 0.2f}, {triangle}},
        {{10.8f, 0.8f}, {}},
        {{2.5f, 2.5f}, {}},            // only the removed circle was here
        {{kNaN, 0}, {}},
        {{0, kInf}, {}},
    };
    std::vector<std::uint32_t> out{99};
    for (const PointCase& c : cases) {
        SCOPED_TRACE("point " + std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        world.queryPoint(c.p, out);
        EXPECT_EQ(out, c.ids);
    }
}

// ---------------------------------------------------------------------------------------
// A long scripted run against "test every pair every step".

// Plain Box2D shape setup (SetAsBox / Set, skin removed): independent of the world's own
// hull code, so both have to agree on what the drawn geometry is.
struct OracleShape {
    explicit OracleShape(const TriggerShape& s) {
        switch (s.kind) {
            case TriggerShape::Kind::Circle:
                isCircle = true;
                circle.m_p.Set(s.centre.x, s.centre.y);
                circle.m_radius = std::fabs(s.radius);
                break;
            case TriggerShape::Kind::Box:
                polygon.SetAsBox(std::fabs(s.halfSize.x), std::fabs(s.halfSize.y), b2Vec2(s.centre.x, s.centre.y),
                                 s.degrees * kDegToRad);
                break;
            case TriggerShape::Kind::Polygon: {
                std::vector<b2Vec2> pts;
                for (const Vec2 p : s.points) pts.emplace_back(p.x, p.y);
                polygon.Set(pts.data(), static_cast<int32>(pts.size()));
                break;
            }
        }
        polygon.m_radius = 0;
    }
    const b2Shape* get() const { return isCircle ? static_cast<const b2Shape*>(&circle) : &polygon; }

    b2PolygonShape polygon;
    b2CircleShape circle;
    bool isCircle = false;
};

class Oracle {
public:
    void set(std::uint32_t id, const TriggerShape& s) { shapes_.insert_or_assign(id, s); }
    void erase(std::uint32_t id) {
        shapes_.erase(id);
        placed_.erase(id);
    }
    // Two placed areas are not paired (the world's rule); moved() ends an area's placing.
    void setPlaced(std::uint32_t id) { placed_.insert(id); }
    void moved(std::uint32_t id) { placed_.erase(id); }
    std::size_t overlaps() const { return last_.size(); }

    Events step() {
        b2Transform xf;
        xf.SetIdentity();
        std::vector<std::pair<std::uint32_t, OracleShape>> built;
        for (const auto& [id, s] : shapes_) built.emplace_back(id, OracleShape(s));
        std::set<std::pair<std::uint32_t, std::uint32_t>> now;
        for (std::size_t i = 0; i < built.size(); ++i)
            for (std::size_t j = i + 1; j < built.size(); ++j)
                if ((!placed_.count(built[i].first) || !placed_.count(built[j].first)) &&
                    b2TestOverlap(built[i].second.get(), 0, built[j].second.get(), 0, xf, xf))
                    now.insert({built[i].first, built[j].first});
        Events out;
        for (const auto& p : last_)
            if (!now.count(p)) out.push_back(exitOf(p.first, p.second));
        for (const auto& p : now)
            if (!last_.count(p)) out.push_back(enter(p.first, p.second));
        for (const auto& p : now)
            if (last_.count(p)) out.push_back(stay(p.first, p.second));
        last_ = std::move(now);
        return out;
    }

private:
    std::map<std::uint32_t, TriggerShape> shapes_;
    std::set<std::uint32_t> placed_;
    std::set<std::pair<std::uint32_t, std::uint32_t>> last_;
};

TriggerShape randomShape(std::mt19937& rng) {
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const Vec2 c{uni(0, 6), uni(0, 6)};
    switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
        case 0: return TriggerShape::box(c, {uni(0.1f, 0.5f), uni(0.1f, 0.5f)}, uni(0, 360));
        case 1: return TriggerShape::circle(c, uni(0.1f, 0.5f));
        default: {
            const int n = std::uniform_int_distribution<int>(3, 8)(rng);
            const float slice = 2 * kPi / static_cast<float>(n), start = uni(0, 2 * kPi), r = uni(0.15f, 0.5f);
            std::vector<Vec2> pts;
            for (int k = 0; k < n; ++k) {
                const float angle = start + slice * (static_cast<float>(k) + uni(-0.3f, 0.3f));
                pts.push_back({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
            }
            if (rng() % 2) std::reverse(pts.begin(), pts.end());  // clockwise
            if (rng() % 4 == 0) std::shuffle(pts.begin(), pts.end(), rng);
            return TriggerShape::polygon(std::move(pts));
        }
    }
}

TriggerShape nudged(TriggerShape s, Vec2 d) {
    s.centre = s.centre + d;
    for (Vec2& p : s.points) p = p + d;
    return s;
}

// Runs: every area moving (the first), and a board of placed targets under moving tools that
// now and then jump far away and back (teleports), with some tiny and some huge areas.
struct OracleRun {
    const char* name;
    unsigned seed;
    double placedShare, farJump, oddSize;
};

void playAgainstTheOracle(const OracleRun& run) {
    std::mt19937 rng(run.seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto small = [&] { return std::uniform_real_distribution<float>(-0.08f, 0.08f)(rng); };
    TriggerWorld world;
    Oracle oracle;
    std::map<std::uint32_t, TriggerShape> live;
    std::map<std::uint32_t, TriggerWorld::Handle> handles;
    std::vector<TriggerWorld::Handle> stale;  // of removed areas: their places get reused
    std::mt19937 pick(run.seed + 1);  // for handles only, so the run itself stays as it was
    std::set<std::uint32_t> fresh;  // added since the last step: a move is still their placing
    auto addOne = [&] {
        TriggerShape s = randomShape(rng);
        if (run.oddSize > 0 && chance(run.oddSize)) {
            const float k = chance(0.5) ? 0.01f : 8.0f;  // a speck or a sheet over the board
            s.halfSize = s.halfSize * k;
            s.radius *= k;
            Vec2 mid;
            for (const Vec2& p : s.points) mid = mid + p * (1.0f / static_cast<float>(s.points.size()));
            for (Vec2& p : s.points) p = mid + (p - mid) * k;
        }
        const bool placed = run.placedShare > 0 && chance(run.placedShare);
        const std::uint32_t id = world.add(s, placed ? Motion::Placed : Motion::Moving);
        ASSERT_NE(id, TriggerWorld::kInvalid);
        live[id] = s;
        handles[id] = world.handle(id);
        oracle.set(id, s);
        if (placed) oracle.setPlaced(id);
        fresh.insert(id);
    };
    for (int i = 0; i < 30; ++i) addOne();

    int enters = 0, exits = 0, stays = 0;
    Events out;
    for (int stepNo = 0; stepNo < 400; ++stepNo) {
        for (auto& [id, shape] : live) {
            if (!world.moving(id) && !chance(0.02)) continue;  // targets rarely move
            bool changed = true;
            if (chance(0.2)) shape = nudged(shape, {small(), small()});
            else if (run.farJump > 0 && chance(run.farJump)) shape = nudged(shape, {chance(0.5) ? 40.0f : -40.0f, 0});
            else if (chance(0.05)) shape = randomShape(rng);
            else if (!chance(0.1)) continue;
            else changed = false;  // pushed again unchanged: not a move
            ASSERT_TRUE(pick() % 2 ? world.move(id, shape) : world.move(handles[id], shape));
            oracle.set(id, shape);
            if (changed && !fresh.count(id)) oracle.moved(id);
        }
        if (chance(0.3)) addOne();
        if (chance(0.3) && !live.empty()) {
            auto victim = std::next(live.begin(), static_cast<std::ptrdiff_t>(rng() % live.size()));
            ASSERT_TRUE(world.remove(victim->first));
            stale.push_back(handles[victim->first]);
            handles.erase(victim->first);
            oracle.erase(victim->first);
            fresh.erase(victim->first);
            live.erase(victim);
        }
        // Handles of removed areas move and mark nothing, whoever holds their place now.
        if (!stale.empty()) {
            const TriggerWorld::Handle h = stale[pick() % stale.size()];
            ASSERT_FALSE(world.move(h, randomShape(pick)));
            world.setMoving(h);
        }
        world.step(out);
        fresh.clear();
        const Events expected = oracle.step();
        ASSERT_EQ(describe(out), describe(expected)) << "step " << stepNo;
        ASSERT_EQ(world.overlapCount(), oracle.overlaps());
        ASSERT_EQ(world.proxyCount(), live.size());
        for (const TriggerEvent& e : out) {
            enters += e.phase == Phase::Enter;
            exits += e.phase == Phase::Exit;
            stays += e.phase == Phase::Stay;
        }
    }
    // The run must actually exercise every kind of event.
    EXPECT_GT(enters, 100);
    EXPECT_GT(exits, 100);
    EXPECT_GT(stays, 300);
}

TEST(TriggerWorldOracle, LongScriptedRunMatchesTestingEveryPair) {
    const std::vector<OracleRun> runs{
        {"all moving", 20240611, 0, 0, 0},
        {"placed targets, teleporting tools, tiny and huge areas", 7, 0.6, 0.03, 0.1},
    };
    for (const OracleRun& run : runs) {
        SCOPED_TRACE(run.name);
        playAgainstTheOracle(run);
    }
}

// Tools dragged steadily and fast (up to 0.3 units a step) over a packed board, turning,
// growing and shrinking as they go: fat boxes stretched ahead of a drag, and pairs that keep
// their answer untested while the two shapes have moved less than their distance or depth,
// must still give every step the answer of testing every pair.
TEST(TriggerWorldOracle, FastSteadyDragsMatchTestingEveryPair) {
    std::mt19937 rng(5);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    TriggerWorld world;
    Oracle oracle;
    for (int i = 0; i < 60; ++i) {
        TriggerShape t = randomShape(rng);
        t = nudged(t, {uni(-3, 3), uni(-3, 3)});  // a 12 x 12 board, targets overlapping their neighbours
        const std::uint32_t id = world.add(t, Motion::Placed);
        oracle.set(id, t);
        oracle.setPlaced(id);
    }
    auto tool = [](int k, int n) {
        const float t = 0.02f * static_cast<float>(n) * (1 + 0.3f * static_cast<float>(k)) + static_cast<float>(k);
        const Vec2 at{1.5f + 6 * std::sin(t), 1.5f + 6 * std::cos(0.7f * t)};
        const float size = 0.3f + 0.2f * std::sin(3 * t);  // growing and shrinking
        // Two that stay where they are: one only grows and shrinks, one only turns.
        if (k == 6) return TriggerShape::circle({0.5f, 0.5f}, 0.6f + 0.5f * std::sin(0.2f * static_cast<float>(n)));
        if (k == 7) return TriggerShape::box({2.5f, 1.0f}, {1.5f, 0.1f}, 7.0f * static_cast<float>(n));
        switch (k % 3) {
            case 0: return TriggerShape::circle(at, size);
            case 1: return TriggerShape::box(at, {size, 0.5f * size}, 90 * t);  // turning
            default: return TriggerShape::polygon({{at.x - size, at.y}, {at.x + size, at.y - size}, {at.x, at.y + size}});
        }
    };
    std::vector<std::uint32_t> tools;
    constexpr int kTools = 8;
    for (int k = 0; k < kTools; ++k) {
        tools.push_back(world.add(tool(k, 0)));
        oracle.set(tools.back(), tool(k, 0));
    }
    Events out;
    int enters = 0, stays = 0;
    for (int n = 1; n <= 400; ++n) {
        for (int k = 0; k < kTools; ++k) {
            ASSERT_TRUE(world.move(tools[static_cast<std::size_t>(k)], tool(k, n)));
            oracle.set(tools[static_cast<std::size_t>(k)], tool(k, n));
        }
        world.step(out);
        const Events expected = oracle.step();
        ASSERT_EQ(describe(out), describe(expected)) << "step " << n;
        for (const TriggerEvent& e : out) {
            enters += e.phase == Phase::Enter;
            stays += e.phase == Phase::Stay;
        }
    }
    EXPECT_GT(enters, 100);
    EXPECT_GT(stays, 500);
}

// ---------------------------------------------------------------------------------------
// Candidates kept across steps: a pair lives while its fat boxes overlap, and only an area
// that leaves its fat box looks for new partners. Each script is played step by step
// against the oracle and against the events written beside it (areas are numbered from 1 in
// the order they are added, so the ids are the numbers).

struct ScriptStep {
    std::vector<std::pair<std::uint32_t, TriggerShape>> moves;
    std::vector<std::uint32_t> removes;
    std::vector<TriggerShape> adds;  // moving areas
    Events expected;
};

struct ScriptCase {
    const char* name;
    std::vector<std::pair<TriggerShape, Motion>> start;
    std::vector<ScriptStep> steps;
};

constexpr Motion kPlaced = Motion::Placed;
constexpr Motion kMoving = Motion::Moving;

TEST(TriggerWorldCandidates, ScriptsMatchTheOracleAndTheirWrittenEvents) {
    const std::vector<ScriptCase> cases{
        {"moving inside its fat box, out of a target and back",
         {{box(0, 0, 0.5f, 0.5f), kPlaced}, {circle(0.75f, 0, 0.3f), kMoving}},
         {{{}, {}, {}, {enter(1, 2)}},
          {{{2, circle(0.79f, 0, 0.3f)}}, {}, {}, {stay(1, 2)}},
          {{{2, circle(0.83f, 0, 0.3f)}}, {}, {}, {exitOf(1, 2)}},
          {{{2, circle(0.86f, 0, 0.3f)}}, {}, {}, {}},
          {{{2, circle(0.78f, 0, 0.3f)}}, {}, {}, {enter(1, 2)}}}},
        {"shrinking inside its fat box ends the overlap",
         {{box(0, 0, 0.5f, 0.5f), kPlaced}, {circle(0.9f, 0, 0.5f), kMoving}},
         {{{}, {}, {}, {enter(1, 2)}},
          {{{2, circle(0.9f, 0, 0.45f)}}, {}, {}, {stay(1, 2)}},
          {{{2, circle(0.9f, 0, 0.38f)}}, {}, {}, {exitOf(1, 2)}}}},
        // Two moved areas: one jumps out of its fat box, the other creeps inside its own
        // (it does not look); the one that looks must record the pair whichever id it has.
        {"two moved areas meet, the smaller id creeping inside its fat box",
         {{circle(0, 0, 0.3f), kMoving}, {circle(1.5f, 0, 0.3f), kMoving}},
         {{{}, {}, {}, {}},
          {{{1, circle(0.05f, 0, 0.3f)}, {2, circle(0.6f, 0, 0.3f)}}, {}, {}, {enter(1, 2)}},
          {{{1, circle(0.08f, 0, 0.3f)}, {2, circle(0.62f, 0, 0.3f)}}, {}, {}, {stay(1, 2)}}}},
        {"two moved areas meet, the larger id creeping inside its fat box",
         {{circle(0, 0, 0.3f), kMoving}, {circle(1.5f, 0, 0.3f), kMoving}},
         {{{}, {}, {}, {}},
          {{{1, circle(0.95f, 0, 0.3f)}, {2, circle(1.45f, 0, 0.3f)}}, {}, {}, {enter(1, 2)}},
          {{{1, circle(0.9f, 0, 0.3f)}, {2, circle(1.42f, 0, 0.3f)}}, {}, {}, {stay(1, 2)}}}},
        {"two moved areas both jump into each other",
         {{circle(-3, 0, 0.3f), kMoving}, {circle(3, 0, 0.3f), kMoving}},
         {{{}, {}, {}, {}},
          {{{1, circle(-0.1f, 0, 0.3f)}, {2, circle(0.1f, 0, 0.3f)}}, {}, {}, {enter(1, 2)}},
          {{{1, circle(-3, 0, 0.3f)}, {2, circle(3, 0, 0.3f)}}, {}, {}, {exitOf(1, 2)}}}},
        {"teleports away, back and into a target from far off",
         {{box(0, 0, 0.5f, 0.5f), kPlaced}, {circle(0.2f, 0, 0.2f), kMoving}, {circle(-50, 0, 0.2f), kMoving}},
         {{{}, {}, {}, {enter(1, 2)}},
          {{{2, circle(100, 0, 0.2f)}}, {}, {}, {exitOf(1, 2)}},
          {{{2, circle(0, 0.1f, 0.2f)}, {3, circle(0, -0.25f, 0.2f)}}, {}, {}, {enter(1, 2), enter(1, 3), enter(2, 3)}},
          {{{2, circle(0, 0.08f, 0.2f)}}, {}, {}, {stay(1, 2), stay(1, 3), stay(2, 3)}},
          {{{3, circle(-50, 0, 0.2f)}}, {}, {}, {exitOf(1, 3), exitOf(2, 3), stay(1, 2)}}}},
        {"a huge area and a tiny one",
         {{box(0, 0, 500, 500), kPlaced}, {circle(600, 0, 0.001f), kMoving}},
         {{{}, {}, {}, {}},
          {{{2, circle(499.9995f, 0, 0.001f)}}, {}, {}, {enter(1, 2)}},
          {{{2, circle(499.9999f, 0.0004f, 0.001f)}}, {}, {}, {stay(1, 2)}},
          {{{2, circle(500.01f, 0, 0.001f)}}, {}, {}, {exitOf(1, 2)}},
          {{{2, circle(0, 0, 0.001f)}}, {}, {}, {enter(1, 2)}}}},
        {"a huge moving area over tiny placed ones",
         {{circle(0, 0, 0.002f), kPlaced}, {box(0.01f, 0, 0.001f, 0.001f), kPlaced}, {circle(-400, 0, 200), kMoving}},
         {{{}, {}, {}, {}},
          {{{3, circle(-200, 0, 200)}}, {}, {}, {enter(1, 3)}},
          {{{3, circle(-199.99f, 0, 200)}}, {}, {}, {enter(2, 3), stay(1, 3)}},
          {{{3, circle(200.5f, 0, 200)}}, {}, {}, {exitOf(1, 3), exitOf(2, 3)}}}},
        {"removed while a candidate, touching or not",
         {{box(0, 0, 0.5f, 0.5f), kPlaced}, {circle(0.85f, 0, 0.3f), kMoving}, {circle(0.7f, 0, 0.3f), kMoving}},
         {{{}, {}, {}, {enter(1, 3), enter(2, 3)}},
          {{}, {2}, {}, {exitOf(2, 3), stay(1, 3)}},
          {{}, {3}, {}, {exitOf(1, 3)}},
          {{}, {}, {circle(0.1f, 0, 0.1f)}, {enter(1, 4)}}}},
        {"a placed area that creeps pairs with its placed neighbours",
         {{box(0, 0, 0.5f, 0.5f), kPlaced}, {box(0.9f, 0, 0.5f, 0.5f), kPlaced}},
         {{{}, {}, {}, {}},
          {{{2, box(0.91f, 0, 0.5f, 0.5f)}}, {}, {}, {enter(1, 2)}},
          {{{2, box(1.05f, 0, 0.5f, 0.5f)}}, {}, {}, {exitOf(1, 2)}}}},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerWorld world;
        Oracle oracle;
        std::uint32_t count = 0;
        for (const auto& [shape, motion] : c.start) {
            const std::uint32_t id = world.add(shape, motion);
            ASSERT_EQ(id, ++count);
            oracle.set(id, shape);
            if (motion == kPlaced) oracle.setPlaced(id);
        }
        Events out;
        for (std::size_t n = 0; n < c.steps.size(); ++n) {
            const ScriptStep& st = c.steps[n];
            for (const auto& [id, shape] : st.moves) {
                ASSERT_TRUE(world.move(id, shape));
                oracle.set(id, shape);
                oracle.moved(id);
            }
            for (const std::uint32_t id : st.removes) {
                ASSERT_TRUE(world.remove(id));
                oracle.erase(id);
            }
            for (const TriggerShape& shape : st.adds) {
                const std::uint32_t id = world.add(shape);
                ASSERT_EQ(id, ++count);
                oracle.set(id, shape);
            }
            world.step(out);
            const Events expected = oracle.step();
            EXPECT_EQ(describe(out), describe(expected)) << "step " << n << ": against the oracle";
            EXPECT_EQ(describe(out), describe(st.expected)) << "step " << n << ": against the script";
            EXPECT_EQ(world.overlapCount(), oracle.overlaps()) << "step " << n;
        }
    }
}

// The exact test decides most pairs itself and hands the ones within rounding of touching to
// Box2D's: shapes placed a hair inside, on and a hair outside each other's boundaries, at
// small and large coordinates, must come out as tight AABBs and then b2TestOverlap say (the
// rule the world has always had: AABBs first, exactly, then the shapes).
TEST(TriggerWorldCandidates, NearTouchingPairsAgreeWithBox2DAtAnyScale) {
    std::mt19937 rng(99);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    b2Transform xf;
    xf.SetIdentity();
    int overlapping = 0, apart = 0;
    for (const float scale : {0.01f, 1.0f, 300.0f}) {
        for (int i = 0; i < 300; ++i) {
            const Vec2 origin{uni(-2, 2) * scale, uni(-2, 2) * scale};
            const TriggerShape a = i % 3 == 0 ? TriggerShape::circle(origin, 0.5f * scale)
                                              : TriggerShape::box(origin, {0.5f * scale, 0.3f * scale}, uni(0, 90));
            // b sits at a's boundary along a random direction, nudged by a few float steps.
            const float angle = uni(0, 2 * kPi);
            const Vec2 dir{std::cos(angle), std::sin(angle)};
            float reach = 0.5f * scale;
            if (a.kind == TriggerShape::Kind::Box) {
                // distance from the centre to the box boundary along dir, in the box's frame
                const float rad = a.degrees * kDegToRad;
                const float lx = dir.x * std::cos(rad) + dir.y * std::sin(rad);
                const float ly = -dir.x * std::sin(rad) + dir.y * std::cos(rad);
                reach = std::min(a.halfSize.x / std::max(std::fabs(lx), 1e-6f), a.halfSize.y / std::max(std::fabs(ly), 1e-6f));
            }
            const float radius = 0.2f * scale;
            const float nudge = scale * 1e-6f * static_cast<float>(static_cast<int>(i % 7) - 3);
            const float d = reach + radius + nudge;
            const Vec2 at = origin + Vec2{dir.x * d, dir.y * d};
            const TriggerShape b = i % 2 == 0 ? TriggerShape::circle(at, radius)
                                              : TriggerShape::polygon({{at.x - radius, at.y - radius},
                                                                       {at.x + radius, at.y - radius},
                                                                       {at.x, at.y + radius}});
            TriggerWorld w;
            const std::uint32_t ia = w.add(a);
            const std::uint32_t ib = w.add(b);
            ASSERT_NE(ia, TriggerWorld::kInvalid);
            ASSERT_NE(ib, TriggerWorld::kInvalid);
            Events out;
            w.step(out);
            const OracleShape sa(a), sb(b);
            b2AABB boxA, boxB;
            sa.get()->ComputeAABB(&boxA, xf, 0);
            sb.get()->ComputeAABB(&boxB, xf, 0);
            const bool box2d = b2TestOverlap(boxA, boxB) && b2TestOverlap(sa.get(), 0, sb.get(), 0, xf, xf);
            EXPECT_EQ(!out.empty(), box2d) << "scale " << scale << " case " << i;
            (box2d ? overlapping : apart) += 1;
        }
    }
    EXPECT_GT(overlapping, 100);  // both sides of the boundary are really exercised
    EXPECT_GT(apart, 100);
}

}  // namespace
}  // namespace spa
