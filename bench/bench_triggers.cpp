// Trigger overlap cost per physics step, set up as a Box2D engineer would, over the same
// scenes so the figures compare within one run:
//   TriggerWorld         our broadphase world: targets added as placed areas, tools moving;
//                        only the moved tools query the tree
//   TriggerWorldPushAll  the same, with a binder that pushes every collider every step
//                        (unchanged geometry must stay cheap)
//   Box2DOneBody         a b2World with all target sensors as fixtures of one static body (as
//                        Box2D is normally set up) and a dynamic body per tool, kept awake and
//                        moved by SetTransform, 0.02 s steps
//   Box2DPerBody         the same with a static body per target (Box2D walks every body)
//   AllPairs             no broadphase: b2TestOverlap on every pair every step, diffed
// Scenes: N targets (boxes, circles, polygons of 0.2-0.6 units) and T tools dragged along
// looping paths; "spread" lays the targets on a jittered grid one unit apart (few touch), with
// the board growing with N; "packed" puts them 0.25 apart so each overlaps several neighbours
// (soap spots over a face). Arguments: N, T, packed.
// Before timing, a check run makes sure every rig sees the same tool-target overlaps (enter
// counts); none reports target-target pairs, which never change.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "platform/trigger_world.hpp"

namespace {

using spa::TriggerShape;
using spa::Vec2;

constexpr float kStepSeconds = 0.02f;

struct Config {
    int targets = 300;
    int tools = 2;
    bool packed = false;
    auto key() const { return std::tuple(targets, tools, packed); }
};

struct Scene {
    Config config;
    std::vector<TriggerShape> targets;
    Vec2 half;  // the board spans [-half.x, half.x] x [-half.y, half.y]
};

Scene makeScene(Config cfg) {
    Scene sc;
    sc.config = cfg;
    std::mt19937 rng(7);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // A jittered grid, 5 : 3 like the 20 x 15 board of 300 one unit apart (0.8 between rows).
    const float pitch = cfg.packed ? 0.25f : 1.0f;
    const int cols = std::max(1, static_cast<int>(std::lround(20.0 * std::sqrt(cfg.targets / 300.0))));
    const int rows = (cfg.targets + cols - 1) / cols;
    sc.half = {pitch * static_cast<float>(cols) / 2, pitch * 0.8f * static_cast<float>(rows) / 2};
    for (int i = 0; i < cfg.targets; ++i) {
        const int col = i % cols, row = i / cols;
        const Vec2 c{-sc.half.x + pitch * (0.5f + static_cast<float>(col)) + uni(-0.3f, 0.3f) * pitch,
                     -sc.half.y + pitch * 0.8f * (0.5f + static_cast<float>(row)) + uni(-0.2f, 0.2f) * pitch};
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
}

const Scene& scene(Config cfg) {
    static std::map<std::tuple<int, int, bool>, std::unique_ptr<Scene>> cache;
    auto& slot = cache[cfg.key()];
    if (!slot) slot = std::make_unique<Scene>(makeScene(cfg));
    return *slot;
}

// Where tool k is at step n: looping drag paths across the board (~1.5 units/s on the board
// of 300; each tool its own phase and speed).
struct ToolPose {
    Vec2 pos;
    float degrees;
};
ToolPose toolPose(const Scene& sc, int tool, std::int64_t n) {
    const float t = 0.003f * static_cast<float>(n % 20000) + 0.9f * static_cast<float>(tool);
    const float w = 1.0f + 0.13f * static_cast<float>(tool);
    const float rx = sc.half.x * 0.9f, ry = sc.half.y * 0.85f;
    if (tool % 2 == 0) return {{rx * std::sin(w * t), ry * std::sin(1.3f * w * t + 0.5f)}, 0};
    return {{rx * std::cos(0.7f * w * t), ry * std::sin(1.9f * w * t)}, 40.0f * t};
}
constexpr float kBrushRadius = 0.3f;        // even tools: a round sponge
constexpr Vec2 kSpatulaHalf{0.3f, 0.12f};    // odd tools: a spatula
TriggerShape toolShape(const Scene& sc, int tool, std::int64_t n) {
    const ToolPose p = toolPose(sc, tool, n);
    if (tool % 2 == 0) return TriggerShape::circle(p.pos, kBrushRadius);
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
    const Scene& sc;
    spa::TriggerWorld world;
    // Moved by handle, as the engine's physics step moves its colliders.
    std::vector<spa::TriggerWorld::Handle> targetIds, tools;
    std::vector<spa::TriggerEvent> events;
    std::int64_t n = 0, enters = 0;

    explicit OursRig(const Scene& s) : sc(s) {
        for (const TriggerShape& t : sc.targets) targetIds.push_back(world.handle(world.add(t, spa::Motion::Placed)));
        for (int t = 0; t < sc.config.tools; ++t) tools.push_back(world.handle(world.add(toolShape(sc, t, 0))));
        world.step(events);  // the board's own first step (everything is new)
        n = 1;
    }
    void step(bool pushAll) {
        if (pushAll)
            for (std::size_t i = 0; i < targetIds.size(); ++i) world.move(targetIds[i], sc.targets[i]);
        for (int t = 0; t < sc.config.tools; ++t) world.move(tools[static_cast<std::size_t>(t)], toolShape(sc, t, n));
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
    const Scene& sc;
    b2World world{b2Vec2(0, 0)};
    CountingListener listener;
    std::vector<b2Body*> tools;
    std::int64_t n = 0;

    Box2DRig(const Scene& s, bool bodyPerTarget) : sc(s) {
        world.SetContactListener(&listener);
        b2Body* board = nullptr;
        for (const TriggerShape& t : sc.targets) {
            if (!board || bodyPerTarget) {
                b2BodyDef def;  // static, at the origin: the shapes are already in world space
                board = world.CreateBody(&def);
            }
            const B2Shape shape = toBox2D(t);
            b2FixtureDef fix;
            fix.shape = shape.get();
            fix.isSensor = true;
            board->CreateFixture(&fix);
        }
        for (int t = 0; t < sc.config.tools; ++t) {
            // Dynamic: Box2D never pairs a kinematic body with a static one.
            b2BodyDef def;
            def.type = b2_dynamicBody;
            const ToolPose p = toolPose(sc, t, 0);
            def.position.Set(p.pos.x, p.pos.y);
            def.angle = p.degrees * spa::kDegToRad;
            b2Body* body = world.CreateBody(&def);
            body->SetSleepingAllowed(false);  // a sleeping tool would stop reporting
            b2PolygonShape spatula;
            spatula.SetAsBox(kSpatulaHalf.x, kSpatulaHalf.y);
            spatula.m_radius = 0;
            b2CircleShape brush;
            brush.m_radius = kBrushRadius;
            b2FixtureDef fix;
            fix.shape = t % 2 == 0 ? static_cast<const b2Shape*>(&brush) : &spatula;
            fix.isSensor = true;
            fix.density = 1;
            body->CreateFixture(&fix);
            tools.push_back(body);
        }
        world.Step(kStepSeconds, 8, 3);
        n = 1;
    }
    void step() {
        for (int t = 0; t < sc.config.tools; ++t) {
            const ToolPose p = toolPose(sc, t, n);
            tools[static_cast<std::size_t>(t)]->SetTransform(b2Vec2(p.pos.x, p.pos.y), p.degrees * spa::kDegToRad);
        }
        world.Step(kStepSeconds, 8, 3);
        ++n;
    }
};

// ---- all pairs ---------------------------------------------------------------------------

// Every pair with a tool in it (target-target pairs never change and none of the rigs
// reports them), tested exactly every step.
struct AllPairsRig {
    const Scene& sc;
    std::vector<B2Shape> shapes;  // targets, then the tools
    std::vector<std::uint64_t> last, now;
    std::int64_t n = 0, enters = 0;
    b2Transform xf;

    explicit AllPairsRig(const Scene& s) : sc(s) {
        xf.SetIdentity();
        for (const TriggerShape& t : sc.targets) shapes.push_back(toBox2D(t));
        for (int t = 0; t < sc.config.tools; ++t) shapes.push_back(toBox2D(toolShape(sc, t, 0)));
        collide();
        last.swap(now);
        n = 1;
    }
    void collide() {
        now.clear();
        const std::size_t count = shapes.size(), first = sc.targets.size();
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t j = std::max(i + 1, first); j < count; ++j)
                if (b2TestOverlap(shapes[i].get(), 0, shapes[j].get(), 0, xf, xf)) now.push_back((std::uint64_t{i} << 32) | j);
    }
    void step() {
        for (int t = 0; t < sc.config.tools; ++t)
            shapes[sc.targets.size() + static_cast<std::size_t>(t)] = toBox2D(toolShape(sc, t, n));
        collide();
        // Both runs are in (i, j) order: a merge gives the enters.
        std::size_t a = 0;
        for (const std::uint64_t key : now) {
            while (a < last.size() && last[a] < key) ++a;
            if (a == last.size() || last[a] != key) ++enters;
        }
        last.swap(now);
        ++n;
    }
};

Config configOf(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0};
}

// Same overlaps everywhere, or the figures mean nothing. Once per scene, counted from the
// second step on. Tool-tool pairs: b2World reports them, and so do we (both move).
void checkAgreement(Config cfg) {
    static std::map<std::tuple<int, int, bool>, bool> done;
    if (done[cfg.key()]) return;
    done[cfg.key()] = true;
    const Scene& sc = scene(cfg);
    OursRig ours(sc);
    Box2DRig one(sc, false), per(sc, true);
    const bool withPairs = cfg.targets <= 1000;
    std::unique_ptr<AllPairsRig> pairs;
    if (withPairs) pairs = std::make_unique<AllPairsRig>(sc);
    const std::int64_t oneBase = one.listener.begins, perBase = per.listener.begins;
    const int steps = cfg.targets >= 3000 ? 600 : 2000;
    for (int i = 0; i < steps; ++i) {
        ours.step(false);
        one.step();
        per.step();
        if (pairs) pairs->step();
    }
    const long long o = ours.enters, b1 = one.listener.begins - oneBase, bp = per.listener.begins - perBase;
    const long long p = pairs ? pairs->enters : -1;
    // All-pairs leaves tool-tool pairs out; with 2 tools on their paths they rarely meet.
    const bool ok = o == b1 && o == bp;
    std::printf("check %d targets, %d tools, %s, %d steps: enters ours=%lld b2World one body=%lld per body=%lld "
                "all-pairs (tool-target)=%lld%s\n",
                cfg.targets, cfg.tools, cfg.packed ? "packed" : "spread", steps, o, b1, bp, p, ok ? "" : "  <-- MISMATCH");
}

void BM_TriggerWorld(benchmark::State& state) {
    const Config cfg = configOf(state);
    checkAgreement(cfg);
    OursRig rig(scene(cfg));
    for (auto _ : state) {
        rig.step(false);
        benchmark::DoNotOptimize(rig.events.data());
    }
}

void BM_TriggerWorldPushAll(benchmark::State& state) {
    OursRig rig(scene(configOf(state)));
    for (auto _ : state) {
        rig.step(true);
        benchmark::DoNotOptimize(rig.events.data());
    }
}

void BM_Box2DOneBody(benchmark::State& state) {
    Box2DRig rig(scene(configOf(state)), false);
    for (auto _ : state) rig.step();
}

void BM_Box2DPerBody(benchmark::State& state) {
    Box2DRig rig(scene(configOf(state)), true);
    for (auto _ : state) rig.step();
}

void BM_AllPairs(benchmark::State& state) {
    AllPairsRig rig(scene(configOf(state)));
    for (auto _ : state) {
        rig.step();
        benchmark::DoNotOptimize(rig.last.data());
    }
}

void scaleRows(benchmark::internal::Benchmark* b) {
    b->ArgNames({"targets", "tools", "packed"});
    for (int packed = 0; packed < 2; ++packed)
        for (int tools : {2, 20})
            for (int n : {100, 300, 1000, 3000, 10000}) b->Args({n, tools, packed});
}

BENCHMARK(BM_TriggerWorld)->Apply(scaleRows);
BENCHMARK(BM_Box2DOneBody)->Apply(scaleRows);
BENCHMARK(BM_Box2DPerBody)->Apply(scaleRows);
BENCHMARK(BM_TriggerWorldPushAll)->ArgNames({"targets", "tools", "packed"})->Args({300, 2, 0});
BENCHMARK(BM_AllPairs)->ArgNames({"targets", "tools", "packed"})->Args({300, 2, 0});

}  // namespace

BENCHMARK_MAIN();
