// Trigger overlap cost per physics step, three ways over the same scene so the figures
// compare within one run:
//   TriggerWorld      our broadphase world: only the moved tools query the tree
//   TriggerWorldPushAll  the same, with a binder that pushes every collider every step
//                     (unchanged geometry must stay cheap)
//   Box2DWorld        a b2World holding the same shapes as sensor fixtures (static bodies for
//                     targets, dynamic bodies for tools, moved by SetTransform), 0.02 s steps
//   AllPairs          no broadphase: b2TestOverlap on every pair every step, diffed
// The scene is a treatment board: 300 static targets (boxes, circles, polygons of 0.2-0.6
// units) spread over 20x12 units, and 2 tools dragged along looping paths through them.
// Before timing, a check run makes sure all three see the same overlaps (enter counts).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/trigger_world.hpp"

namespace {

using spa::TriggerShape;
using spa::Vec2;

constexpr int kTargets = 300;
constexpr float kStepSeconds = 0.02f;

struct Scene {
    std::vector<TriggerShape> targets;
};

const Scene& scene() {
    static const Scene s = [] {
        Scene sc;
        std::mt19937 rng(7);
        auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        // A jittered 20 x 15 grid over x in [-10, 10], y in [-6, 6].
        for (int i = 0; i < kTargets; ++i) {
            const int col = i % 20, row = i / 20;
            const Vec2 c{-9.5f + static_cast<float>(col) + uni(-0.3f, 0.3f),
                         -5.6f + 0.8f * static_cast<float>(row) + uni(-0.2f, 0.2f)};
            const float half = uni(0.1f, 0.3f);
            switch (i % 3) {
                case 0: sc.targets.push_back(TriggerShape::box(c, {half, uni(0.1f, 0.3f)}, uni(0, 90))); break;
                case 1: sc.targets.push_back(TriggerShape::circle(c, half)); break;
                default: {
                    const int n = 3 + i % 6;
                    std::vector<Vec2> pts;
                    for (int k = 0; k < n; ++k) {
                        const float a = 2 * spa::kPi * (static_cast<float>(k) + uni(-0.2f, 0.2f)) / static_cast<float>(n);
                        pts.push_back({c.x + half * std::cos(a), c.y + half * std::sin(a)});
                    }
                    sc.targets.push_back(TriggerShape::polygon(std::move(pts)));
                }
            }
        }
        return sc;
    }();
    return s;
}

// Where the two tools are at step n: looping drag paths across the board (~1.5 units/s).
struct ToolPose {
    Vec2 pos;
    float degrees;
};
ToolPose toolPose(int tool, std::int64_t n) {
    const float t = 0.003f * static_cast<float>(n % 20000);
    if (tool == 0) return {{9.0f * std::sin(t), 5.0f * std::sin(1.3f * t + 0.5f)}, 0};
    return {{9.0f * std::cos(0.7f * t), 5.0f * std::sin(1.9f * t)}, 40.0f * t};
}
constexpr float kBrushRadius = 0.3f;        // tool 0: a round sponge
constexpr Vec2 kSpatulaHalf{0.3f, 0.12f};    // tool 1: a spatula
TriggerShape toolShape(int tool, std::int64_t n) {
    const ToolPose p = toolPose(tool, n);
    if (tool == 0) return TriggerShape::circle(p.pos, kBrushRadius);
    return TriggerShape::box(p.pos, kSpatulaHalf, p.degrees);
}

// The same geometry as plain Box2D shapes in world space, skin removed.
struct B2Shape {
    b2PolygonShape polygon;
    b2CircleShape circle;
    bool isCircle = false;
    const b2Shape* get() const { return isCircle ? static_cast<const b2Shape*>(&circle) : &polygon; }
};
B2Shape toBox2D(const TriggerShape& s) {
    B2Shape out;
    switch (s.kind) {
        case TriggerShape::Kind::Circle:
            out.isCircle = true;
            out.circle.m_p.Set(s.centre.x, s.centre.y);
            out.circle.m_radius = s.radius;
            break;
        case TriggerShape::Kind::Box:
            out.polygon.SetAsBox(s.halfSize.x, s.halfSize.y, b2Vec2(s.centre.x, s.centre.y), s.degrees * spa::kDegToRad);
            break;
        case TriggerShape::Kind::Polygon: {
            std::vector<b2Vec2> pts;
            for (const Vec2 p : s.points) pts.emplace_back(p.x, p.y);
            out.polygon.Set(pts.data(), static_cast<int32>(pts.size()));
            break;
        }
    }
    out.polygon.m_radius = 0;
    return out;
}

// ---- ours --------------------------------------------------------------------------------

struct OursRig {
    spa::TriggerWorld world;
    std::vector<std::uint32_t> targetIds;
    std::uint32_t tools[2]{};
    std::vector<spa::TriggerEvent> events;
    std::int64_t n = 0, enters = 0;

    OursRig() {
        for (const TriggerShape& s : scene().targets) targetIds.push_back(world.add(s));
        for (int t = 0; t < 2; ++t) tools[t] = world.add(toolShape(t, 0));
        world.step(events);  // the board's own first step (everything is new)
        n = 1;
    }
    void step(bool pushAll) {
        if (pushAll)
            for (std::size_t i = 0; i < targetIds.size(); ++i) world.move(targetIds[i], scene().targets[i]);
        for (int t = 0; t < 2; ++t) world.move(tools[t], toolShape(t, n));
        world.step(events);
        for (const spa::TriggerEvent& e : events) enters += e.phase == spa::TriggerPhase::Enter;
        ++n;
    }
};

// ---- b2World -----------------------------------------------------------------------------

struct CountingListener : b2ContactListener {
    std::int64_t begins = 0, ends = 0;
    void BeginContact(b2Contact*) override { ++begins; }
    void EndContact(b2Contact*) override { ++ends; }
};

struct Box2DRig {
    b2World world{b2Vec2(0, 0)};
    CountingListener listener;
    b2Body* tools[2]{};
    std::int64_t n = 0;

    Box2DRig() {
        world.SetContactListener(&listener);
        for (const TriggerShape& s : scene().targets) {
            b2BodyDef def;  // static, at the origin: the shape is already in world space
            b2Body* body = world.CreateBody(&def);
            const B2Shape shape = toBox2D(s);
            b2FixtureDef fix;
            fix.shape = shape.get();
            fix.isSensor = true;
            body->CreateFixture(&fix);
        }
        for (int t = 0; t < 2; ++t) {
            // Dynamic: Box2D never pairs a kinematic body with a static one.
            b2BodyDef def;
            def.type = b2_dynamicBody;
            const ToolPose p = toolPose(t, 0);
            def.position.Set(p.pos.x, p.pos.y);
            def.angle = p.degrees * spa::kDegToRad;
            tools[t] = world.CreateBody(&def);
            tools[t]->SetSleepingAllowed(false);  // a sleeping tool would stop reporting
            b2PolygonShape spatula;
            spatula.SetAsBox(kSpatulaHalf.x, kSpatulaHalf.y);
            spatula.m_radius = 0;
            b2CircleShape brush;
            brush.m_radius = kBrushRadius;
            b2FixtureDef fix;
            fix.shape = t == 0 ? static_cast<const b2Shape*>(&brush) : &spatula;
            fix.isSensor = true;
            fix.density = 1;
            tools[t]->CreateFixture(&fix);
        }
        world.Step(kStepSeconds, 8, 3);
        n = 1;
    }
    void step() {
        for (int t = 0; t < 2; ++t) {
            const ToolPose p = toolPose(t, n);
            tools[t]->SetTransform(b2Vec2(p.pos.x, p.pos.y), p.degrees * spa::kDegToRad);
        }
        world.Step(kStepSeconds, 8, 3);
        ++n;
    }
};

// ---- all pairs ---------------------------------------------------------------------------

struct AllPairsRig {
    std::vector<B2Shape> shapes;  // targets, then the two tools
    std::vector<std::uint64_t> last, now;
    std::int64_t n = 0, enters = 0;
    b2Transform xf;

    AllPairsRig() {
        xf.SetIdentity();
        for (const TriggerShape& s : scene().targets) shapes.push_back(toBox2D(s));
        for (int t = 0; t < 2; ++t) shapes.push_back(toBox2D(toolShape(t, 0)));
        collide();
        last.swap(now);
        n = 1;
    }
    void collide() {
        now.clear();
        const std::size_t count = shapes.size();
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t j = i + 1; j < count; ++j)
                if (b2TestOverlap(shapes[i].get(), 0, shapes[j].get(), 0, xf, xf)) now.push_back((std::uint64_t{i} << 32) | j);
    }
    void step() {
        for (int t = 0; t < 2; ++t) shapes[static_cast<std::size_t>(kTargets + t)] = toBox2D(toolShape(t, n));
        collide();
        // Both runs are in (i, j) order: a merge gives the enters (exits and stays alike).
        std::size_t a = 0;
        for (const std::uint64_t key : now) {
            while (a < last.size() && last[a] < key) ++a;
            if (a == last.size() || last[a] != key) ++enters;
        }
        last.swap(now);
        ++n;
    }
};

// Same overlaps everywhere, or the figures mean nothing.
void checkAgreement() {
    static bool done = false;
    if (done) return;
    done = true;
    OursRig ours;
    Box2DRig box2d;
    AllPairsRig pairs;
    // Count from the second step on: the first one also reports the targets touching each
    // other, which b2World never pairs (static with static).
    const std::int64_t box2dBase = box2d.listener.begins;
    for (int i = 0; i < 3000; ++i) {
        ours.step(false);
        box2d.step();
        pairs.step();
    }
    const long long o = ours.enters, b = box2d.listener.begins - box2dBase, p = pairs.enters;
    std::printf("check over 3000 steps: enters ours=%lld box2d=%lld all-pairs=%lld%s\n", o, b, p,
                (o == b && o == p) ? "" : "  <-- MISMATCH");
}

void BM_TriggerWorld(benchmark::State& state) {
    checkAgreement();
    OursRig rig;
    for (auto _ : state) {
        rig.step(false);
        benchmark::DoNotOptimize(rig.events.data());
    }
}
BENCHMARK(BM_TriggerWorld);

void BM_TriggerWorldPushAll(benchmark::State& state) {
    OursRig rig;
    for (auto _ : state) {
        rig.step(true);
        benchmark::DoNotOptimize(rig.events.data());
    }
}
BENCHMARK(BM_TriggerWorldPushAll);

void BM_Box2DWorld(benchmark::State& state) {
    Box2DRig rig;
    for (auto _ : state) rig.step();
}
BENCHMARK(BM_Box2DWorld);

void BM_AllPairs(benchmark::State& state) {
    AllPairsRig rig;
    for (auto _ : state) {
        rig.step();
        benchmark::DoNotOptimize(rig.last.data());
    }
}
BENCHMARK(BM_AllPairs);

}  // namespace

BENCHMARK_MAIN();
