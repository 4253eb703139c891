// Trigger overlaps on Box2D's collision layer: b2DynamicTree as the broadphase and
// b2TestOverlap as the exact test, with no b2World (no bodies, no solver, no contacts).
//
// Why it is built so:
// - Shapes are baked into Box2D shapes once, when they are added or moved, with identity
//   transforms from then on. Polygon skins (m_radius) are set to zero so that overlap means
//   the geometry the artist drew, not 0.01 more.
// - Polygons are never handed to b2PolygonShape::Set: it asserts (or quietly makes a box) on
//   input it cannot use. The hull is computed here, with the same welding distance Box2D
//   uses, and the shape's members are filled directly, so bad content is refused by a return
//   value instead of a crash.
// - Proxies live in slots reused through a free list; the tree stores the slot index. A
//   removed proxy's slot stays reserved until the next step has retired its pairs, so an add
//   in the same step can never land in it and mix up ids. Ids themselves only grow.
// - Candidates as in Box2D's broadphase: the tree holds fat boxes (0.1 wider, stretched
//   ahead of the motion), and a pair is kept as a candidate from the step its fat boxes
//   first overlap until they no longer do. Only a proxy that left its fat box (or was added,
//   or made moving) queries the tree; one that moved inside it only re-tests its own
//   candidates. Both sides of a pair see each other's fat boxes, so the pair is found
//   whichever of them looks. Pairs of two clean proxies are carried over unchanged.
// - The fat box is ours, not MoveProxy's: it is kept while it holds the shape and is not much
//   larger than a fresh one, so a steady drag rebuilds it only once it leaves it, rather than
//   also once the shape is 0.4 behind the prediction (Box2D: every third step at 9 units/s).
// - The exact test on a candidate: tight AABBs, then separating-axis and distance tests that
//   decide the pairs clear of touching; the rest (within a rounding margin of touching) go
//   to b2TestOverlap, so the answer is always Box2D's. The tests also give a bound on the
//   distance (or overlap depth) of the two shapes; each proxy sums how far its shape moved
//   (no point of it moved further), and a pair whose two shapes together moved less than
//   its bound since its test keeps its answer untested: no point came near enough to touch,
//   or to part.
// - Candidates are kept sorted by (a << 32 | b); keeping, finding and diffing are one merge
//   of sorted runs, which gives the documented event order without any hash-map iteration.
#include "platform/trigger_world.hpp"

#include <box2d/box2d.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace spa {
namespace {

// Box2D's own welding distance for polygon points; closer points are one point.
constexpr float kWeldDistance = 0.5f * b2_linearSlop;
// A hull with less area than a weld-sized square is a line or a dot, not an area.
constexpr float kMinPolygonArea = kWeldDistance * kWeldDistance;

// How far ahead of a drag a rebuilt fat box reaches, in steps of its last displacement, and
// how much larger than a fresh box an old one may be before it is rebuilt (a tool that
// stopped, or slowed down a lot).
constexpr float kAheadSteps = 8;
constexpr float kFatSlack = 2 * b2_aabbExtension;

bool isFinite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool isFinite(b2Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

const b2Transform& identity() {
    static const b2Transform xf = [] {
        b2Transform t;
        t.SetIdentity();
        return t;
    }();
    return xf;
}

// How far float rounding may move an answer about shapes inside this box: 40 float steps of
// its largest coordinate, far above what the tests below can be off by and far below
// anything a player could see.
float roundingMargin(const b2AABB& box) {
    const float scale = std::max({std::fabs(box.lowerBound.x), std::fabs(box.lowerBound.y),
                                  std::fabs(box.upperBound.x), std::fabs(box.upperBound.y)});
    return 40 * b2_epsilon * (1 + scale);
}

// A shape baked for Box2D plus its tight AABB.
struct Geometry {
    b2PolygonShape polygon;
    b2CircleShape circle;
    bool isCircle = false;
    b2AABB aabb{};
    float margin = 0;  // roundingMargin(aabb)

    const b2Shape& shape() const {
        if (isCircle) return circle;
        return polygon;
    }

    bool sameAs(const Geometry& o) const {
        if (isCircle != o.isCircle) return false;
        if (isCircle) return circle.m_p == o.circle.m_p && circle.m_radius == o.circle.m_radius;
        if (polygon.m_count != o.polygon.m_count) return false;
        for (int i = 0; i < polygon.m_count; ++i)
            if (!(polygon.m_vertices[i] == o.polygon.m_vertices[i])) return false;
        return true;
    }
};

const char* buildBox(const TriggerShape& s, Geometry& g) {
    if (!isFinite(s.centre) || !isFinite(s.halfSize) || !std::isfinite(s.degrees))
        return "box has a non-finite centre, size or rotation";
    const float hx = std::fabs(s.halfSize.x), hy = std::fabs(s.halfSize.y);
    if (!(hx > 0 && hy > 0)) return "box has zero width or height";
    g.isCircle = false;
    g.polygon.SetAsBox(hx, hy, b2Vec2(s.centre.x, s.centre.y), s.degrees * kDegToRad);
    g.polygon.m_radius = 0;
    return nullptr;
}

const char* buildCircle(const TriggerShape& s, Geometry& g) {
    if (!isFinite(s.centre) || !std::isfinite(s.radius))
        return "circle has a non-finite centre or radius";
    const float r = std::fabs(s.radius);
    if (!(r > 0)) return "circle has zero radius";
    g.isCircle = true;
    g.circle.m_p.Set(s.centre.x, s.centre.y);
    g.circle.m_radius = r;
    return nullptr;
}

float cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) { return b2Cross(a - o, b - o); }

const char* buildPolygon(const TriggerShape& s, Geometry& g) {
    const std::size_t n = s.points.size();
    if (n < 3) return "polygon has fewer than 3 points";
    if (n > static_cast<std::size_t>(b2_maxPolygonVertices)) return "polygon has more than 8 points";

    std::array<b2Vec2, b2_maxPolygonVertices> pts;
    int count = 0;
    for (const Vec2 p : s.points) {
        if (!isFinite(p)) return "polygon has a non-finite point";
        const b2Vec2 v(p.x, p.y);
        bool unique = true;
        for (int i = 0; i < count && unique; ++i)
            unique = b2DistanceSquared(v, pts[static_cast<std::size_t>(i)]) > kWeldDistance * kWeldDistance;
        if (unique) pts[static_cast<std::size_t>(count++)] = v;
    }
    if (count < 3) return "polygon points lie on top of each other";

    // Andrew's monotone chain: counter-clockwise, strictly convex (collinear points dropped),
    // whatever the winding of the input.
    // (Insertion sort: at most 8 points, and std::sort on a short std::array trips GCC's
    // array-bounds warning.)
    const auto before = [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && before(pts[static_cast<std::size_t>(j)], pts[static_cast<std::size_t>(j - 1)]); --j)
            std::swap(pts[static_cast<std::size_t>(j)], pts[static_cast<std::size_t>(j - 1)]);
    std::array<b2Vec2, 2 * b2_maxPolygonVertices> hull;
    int k = 0;
    auto at = [&](int i) -> b2Vec2& { return hull[static_cast<std::size_t>(i)]; };
    for (int i = 0; i < count; ++i) {
        const b2Vec2 p = pts[static_cast<std::size_t>(i)];
        while (k >= 2 && cross(at(k - 2), at(k - 1), p) <= 0) --k;
        at(k++) = p;
    }
    for (int i = count - 2, lower = k + 1; i >= 0; --i) {
        const b2Vec2 p = pts[static_cast<std::size_t>(i)];
        while (k >= lower && cross(at(k - 2), at(k - 1), p) <= 0) --k;
        at(k++) = p;
    }
    const int m = k - 1;  // the last point repeats the first
    if (m < 3) return "polygon points lie on one line";

    // Area and centroid from a fan around the first vertex (keeps the numbers small).
    const b2Vec2 origin = at(0);
    float area = 0;
    b2Vec2 centroid(0, 0);
    for (int i = 1; i + 1 < m; ++i) {
        const b2Vec2 e1 = at(i) - origin, e2 = at(i + 1) - origin;
        const float a = 0.5f * b2Cross(e1, e2);
        area += a;
        centroid += (a / 3.0f) * (e1 + e2);
    }
    if (!(area > kMinPolygonArea)) return "polygon has no area";

    g.isCircle = false;
    b2PolygonShape& poly = g.polygon;
    poly.m_count = m;
    for (int i = 0; i < m; ++i) poly.m_vertices[i] = at(i);
    for (int i = 0; i < m; ++i) {
        const b2Vec2 edge = poly.m_vertices[(i + 1) % m] - poly.m_vertices[i];
        b2Vec2 normal = b2Cross(edge, 1.0f);
        normal.Normalize();
        poly.m_normals[i] = normal;
    }
    poly.m_centroid = origin + (1.0f / area) * centroid;
    poly.m_radius = 0;
    return nullptr;
}

const char* build(const TriggerShape& s, Geometry& g) {
    const char* why = nullptr;
    switch (s.kind) {
        case TriggerShape::Kind::Box: why = buildBox(s, g); break;
        case TriggerShape::Kind::Circle: why = buildCircle(s, g); break;
        case TriggerShape::Kind::Polygon: why = buildPolygon(s, g); break;
        default: return "unknown trigger shape kind";
    }
    if (why) return why;
    g.shape().ComputeAABB(&g.aabb, identity(), 0);
    if (!isFinite(g.aabb.lowerBound) || !isFinite(g.aabb.upperBound)) return "shape is too large";
    g.margin = roundingMargin(g.aabb);
    return nullptr;
}

const char* kindName(TriggerShape::Kind k) {
    switch (k) {
        case TriggerShape::Kind::Box: return "box";
        case TriggerShape::Kind::Circle: return "circle";
        case TriggerShape::Kind::Polygon: return "polygon";
    }
    return "shape";
}

// Same input as last time, so the same geometry: lets a binder push every collider every step
// without rebuilding (sines, hulls) the ones that did not move.
bool sameInput(const TriggerShape& a, const TriggerShape& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case TriggerShape::Kind::Box: return a.centre == b.centre && a.halfSize == b.halfSize && a.degrees == b.degrees;
        case TriggerShape::Kind::Circle: return a.centre == b.centre && a.radius == b.radius;
        case TriggerShape::Kind::Polygon: return a.points == b.points;
    }
    return false;
}

// ---- the exact test ----------------------------------------------------------------------
// b2TestOverlap runs GJK on every pair; most pairs are far from touching or well inside each
// other, which a few dot products decide. The cheap tests below answer only when the answer
// holds with room to spare (`margin`, far above float rounding at the shapes' coordinates);
// pairs within the margin of touching go to b2TestOverlap, so every answer is Box2D's own.

//
// Each test also says how far apart (or how deep inside each other) the shapes are at least:
// `gap`, a lower bound on their distance when apart, minus their overlap depth when they
// overlap (the shortest move that would part them), and 0 when unsure. The walk uses it to
// keep a pair's answer while the two shapes together have moved less than that.

enum class Verdict { Apart, Overlap, Unsure };

Verdict fromGap(float gap, float margin, float& bound) {
    bound = gap;
    if (gap > margin) return Verdict::Apart;
    if (gap < -margin) return Verdict::Overlap;
    bound = 0;
    return Verdict::Unsure;
}

Verdict circles(const b2CircleShape& a, const b2CircleShape& b, float margin, float& bound) {
    return fromGap(b2Distance(a.m_p, b.m_p) - (a.m_radius + b.m_radius), margin, bound);
}

Verdict polygonCircle(const b2PolygonShape& p, const b2CircleShape& c, float margin, float& bound) {
    const b2Vec2 q = c.m_p;
    const float r = c.m_radius;
    float separation = -b2_maxFloat;
    for (int i = 0; i < p.m_count; ++i) separation = std::max(separation, b2Dot(p.m_normals[i], q - p.m_vertices[i]));
    if (separation > r + margin) {  // a separating axis with room
        bound = separation - r;
        return Verdict::Apart;
    }
    if (separation <= 0) {
        // The centre is inside, as deep as the nearest edge line: the disc must move that far
        // and its radius more to get out.
        if (separation < -margin || r > 2 * margin) {
            bound = separation - r;
            return Verdict::Overlap;
        }
        bound = 0;
        return Verdict::Unsure;
    }
    // The centre is outside: its distance to the polygon is its distance to the nearest edge.
    float best = b2_maxFloat;
    for (int i = 0; i < p.m_count; ++i) {
        const b2Vec2 v1 = p.m_vertices[i], v2 = p.m_vertices[(i + 1) % p.m_count];
        const b2Vec2 e = v2 - v1;
        const float t = std::clamp(b2Dot(q - v1, e) / b2Dot(e, e), 0.0f, 1.0f);
        best = std::min(best, b2DistanceSquared(q, v1 + t * e));
    }
    return fromGap(std::sqrt(best) - r, margin, bound);
}

// The largest gap along a face normal of a between a and b (negative: they overlap along
// every normal of a by at least its size); stops as soon as a face separates with room.
float maxSeparation(const b2PolygonShape& a, const b2PolygonShape& b, float margin) {
    float best = -b2_maxFloat;
    for (int i = 0; i < a.m_count && best <= margin; ++i) {
        const b2Vec2 n = a.m_normals[i], v = a.m_vertices[i];
        float least = b2_maxFloat;
        for (int j = 0; j < b.m_count; ++j) least = std::min(least, b2Dot(n, b.m_vertices[j] - v));
        best = std::max(best, least);
    }
    return best;
}

// Two convex polygons are apart exactly when a face normal of one of them separates them
// (a gap along a normal is at most their distance), and when they overlap, the least overlap
// along those normals is how deep they are in each other.
Verdict polygons(const b2PolygonShape& a, const b2PolygonShape& b, float margin, float& bound) {
    const float ab = maxSeparation(a, b, margin);
    if (ab > margin) {
        bound = ab;
        return Verdict::Apart;
    }
    return fromGap(std::max(ab, maxSeparation(b, a, margin)), margin, bound);
}

// Shapes whose tight AABBs overlap (the caller has checked: that test comes first, as it
// always has, and a pair whose AABBs do not overlap does not touch).
bool overlap(const Geometry& a, const Geometry& b, float& bound) {
    const float margin = std::max(a.margin, b.margin);
    Verdict v;
    if (a.isCircle && b.isCircle) v = circles(a.circle, b.circle, margin, bound);
    else if (a.isCircle) v = polygonCircle(b.polygon, a.circle, margin, bound);
    else if (b.isCircle) v = polygonCircle(a.polygon, b.circle, margin, bound);
    else v = polygons(a.polygon, b.polygon, margin, bound);
    if (v != Verdict::Unsure) return v == Verdict::Overlap;
    return b2TestOverlap(&a.shape(), 0, &b.shape(), 0, identity(), identity());
}

// How far the tight boxes are apart (positive: they do not overlap); the shapes inside are at
// least that far apart.
float boxGap(const b2AABB& a, const b2AABB& b) {
    return std::max(std::max(b.lowerBound.x - a.upperBound.x, a.lowerBound.x - b.upperBound.x),
                    std::max(b.lowerBound.y - a.upperBound.y, a.lowerBound.y - b.upperBound.y));
}

// A bound on how far any point of a shape moved (each point of either shape lies within this
// distance of the other shape): what can bring two shapes closer or part them.
float movedBy(const Geometry& was, const Geometry& now) {
    if (was.isCircle && now.isCircle)
        return b2Distance(was.circle.m_p, now.circle.m_p) + std::fabs(was.circle.m_radius - now.circle.m_radius);
    if (!was.isCircle && !now.isCircle && was.polygon.m_count == now.polygon.m_count) {
        // A point of the polygon is a weighted mean of its vertices; the same weights over the
        // old vertices give a point of the old polygon no further away than the furthest
        // vertex moved (whatever vertex is paired with which).
        float most = 0;
        for (int i = 0; i < now.polygon.m_count; ++i)
            most = std::max(most, b2DistanceSquared(was.polygon.m_vertices[i], now.polygon.m_vertices[i]));
        return std::sqrt(most);
    }
    // Another kind of shape: both lie in the circles around their boxes' centres.
    const auto reach = [](const b2AABB& box) { return 0.5f * (box.upperBound - box.lowerBound).Length(); };
    return b2Distance(was.aabb.GetCenter(), now.aabb.GetCenter()) + std::max(reach(was.aabb), reach(now.aabb));
}

void* toUserData(std::uint32_t slot) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(slot)); }
std::uint32_t fromUserData(void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

TriggerShape TriggerShape::box(Vec2 centre, Vec2 halfSize, float degrees) {
    TriggerShape s;
    s.kind = Kind::Box;
    s.centre = centre;
    s.halfSize = halfSize;
    s.degrees = degrees;
    return s;
}

TriggerShape TriggerShape::circle(Vec2 centre, float radius) {
    TriggerShape s;
    s.kind = Kind::Circle;
    s.centre = centre;
    s.radius = radius;
    return s;
}

TriggerShape TriggerShape::polygon(std::vector<Vec2> points) {
    TriggerShape s;
    s.kind = Kind::Polygon;
    s.points = std::move(points);
    return s;
}

const char* TriggerShape::problem() const {
    Geometry g;
    return build(*this, g);
}

struct TriggerWorld::Impl {
    // What the walk over candidates reads, kept small and apart from the shapes so a walk
    // over many candidates stays in cache.
    struct Slot {
        b2AABB fat{};   // the tree's fattened box (candidates are found with it)
        b2AABB aabb{};  // tight, from the shape
        double travel = 0;  // the sum of movedBy over its moves: pairs measure motion with it
        float margin = 0;   // its geometry's rounding margin
        std::uint32_t id = kInvalid;
        std::int32_t treeProxy = b2_nullNode;
        bool alive = false;
        bool dirty = false;    // added, moved or removed since the last step
        bool requery = false;  // needs new candidates: added, made moving, or out of its fat box
        bool moving = true;    // pairs with placed areas too
        bool stepped = false;  // has been through a step (moves before it are its placing)
    };
    struct Body {
        Geometry geo;
        TriggerShape source;  // what geo was built from
        bool badShapeLogged = false;  // since its last good move (a scale-to-zero tween
                                      // would otherwise warn every step)
    };
    // A candidate: two areas whose fat boxes overlap (at least one of them moving), and
    // whether their shapes touched at the last step. Its answer holds while the two have
    // together moved less than `room` since it was tested (their travels summed to `base`).
    struct Pair {
        std::uint64_t key;  // a << 32 | b, a < b
        std::uint32_t slotA, slotB;
        std::uint32_t touching;  // 0 or 1 (a whole word: no partial stores in the hot walk)
        float room = 0;
        double base = 0;
    };

    b2DynamicTree tree;
    std::vector<Slot> slots;
    std::vector<Body> bodies;  // by slot, as slots
    std::vector<std::uint32_t> freeSlots;   // may be handed out now
    std::vector<std::uint32_t> dirtySlots;  // each slot at most once (its dirty flag)
    std::unordered_map<std::uint32_t, std::uint32_t> slotOfId;  // live proxies only
    std::vector<Pair> pairs;  // the candidates, sorted by key
    std::size_t touchingCount = 0;
    std::uint32_t nextId = 1;

    // Scratch, kept to avoid allocating every step.
    std::vector<Pair> found, next;
    std::vector<TriggerEvent> enters, stays;

    void markDirty(std::uint32_t slot) {
        Slot& s = slots[slot];
        if (s.dirty) return;
        s.dirty = true;
        dirtySlots.push_back(slot);
    }

    // The fat box after a move: kept while it still holds the shape and is not much larger
    // than a fresh one would be; otherwise made afresh around the shape, stretched ahead of
    // the motion by kAheadSteps of the last displacement, at most the shape's own size (on a
    // packed board a longer box gathers more candidates than it saves rebuilds). The tree's
    // own MoveProxy predicts four steps and rebuilds once the shape is 0.4 behind that, which
    // for a tool dragged steadily at 9 units a second is every third step. Returns whether
    // it was rebuilt.
    bool refit(std::uint32_t slot, b2Vec2 displacement) {
        Slot& s = slots[slot];
        const b2AABB& tight = s.aabb;
        const b2Vec2 extent = tight.upperBound - tight.lowerBound;
        const b2Vec2 ahead(std::clamp(kAheadSteps * displacement.x, -extent.x, extent.x),
                           std::clamp(kAheadSteps * displacement.y, -extent.y, extent.y));
        if (s.fat.Contains(tight)) {
            const b2Vec2 fatExtent = s.fat.upperBound - s.fat.lowerBound;
            const b2Vec2 roomy = extent + 2 * kFatSlack * b2Vec2(1, 1) + 2 * b2Vec2(std::fabs(ahead.x), std::fabs(ahead.y));
            if (fatExtent.x <= roomy.x && fatExtent.y <= roomy.y) return false;
        }
        b2AABB box = tight;  // CreateProxy adds b2_aabbExtension all round
        (ahead.x < 0 ? box.lowerBound.x : box.upperBound.x) += ahead.x;
        (ahead.y < 0 ? box.lowerBound.y : box.upperBound.y) += ahead.y;
        tree.DestroyProxy(s.treeProxy);
        s.treeProxy = tree.CreateProxy(box, toUserData(slot));
        s.fat = tree.GetFatAABB(s.treeProxy);
        return true;
    }

    Pair makePair(std::uint32_t s1, std::uint32_t s2) const {
        std::uint32_t a = slots[s1].id, b = slots[s2].id;
        if (a > b) {
            std::swap(a, b);
            std::swap(s1, s2);
        }
        return {(std::uint64_t{a} << 32) | b, s1, s2, 0, 0, 0};
    }

    // Tree callback for one proxy that left its fat box: records every new candidate. Fat
    // boxes overlap both ways, so when both proxies of a pair look this step, the one with
    // the smaller id records it; one that did not look (it moved inside its fat box, or not
    // at all) is found by the other.
    struct Finder {
        Impl* world;
        std::uint32_t self;
        bool QueryCallback(std::int32_t node) {
            const std::uint32_t other = fromUserData(world->tree.GetUserData(node));
            if (other == self) return true;
            const Slot& me = world->slots[self];
            const Slot& it = world->slots[other];
            if (it.requery && it.id < me.id) return true;
            if (!me.moving && !it.moving) return true;  // two placed areas never pair
            world->found.push_back(world->makePair(self, other));
            return true;
        }
    };

    struct PointPicker {
        const Impl* world;
        b2Vec2 point;
        std::vector<std::uint32_t>* out;
        bool QueryCallback(std::int32_t node) {
            const std::uint32_t slot = fromUserData(world->tree.GetUserData(node));
            if (world->bodies[slot].geo.shape().TestPoint(identity(), point)) out->push_back(world->slots[slot].id);
            return true;
        }
    };

    static TriggerEvent event(TriggerPhase phase, std::uint64_t key) {
        return TriggerEvent{phase, static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key)};
    }

    // One candidate's step: exits straight to out, enters and stays to their lists. Returns
    // whether it stays a candidate.
    // A pair with a moved member whose two shapes together moved less than its room keeps
    // its answer untested (and stays a candidate until it is tested again).
    bool visit(Pair& p, std::vector<TriggerEvent>& out) {
        const Slot& a = slots[p.slotA];
        const Slot& b = slots[p.slotB];
        std::uint32_t now = p.touching;
        bool keep = true;
        if (a.dirty || b.dirty) {
            const double travel = a.travel + b.travel;
            if (!a.alive || !b.alive) {
                keep = false;
                now = 0;
            } else if (travel - p.base < p.room) {
                // nothing that could change the answer
            } else if (!b2TestOverlap(a.fat, b.fat)) {
                keep = false;
                now = 0;
            } else {
                // The room keeps twice the rounding margin back (and a little for the margin
                // growing with coordinates further from the origin), so the skipped test would
                // have been decided the same way, with room to spare.
                const float margin = std::max(a.margin, b.margin);
                float bound;
                if (!b2TestOverlap(a.aabb, b.aabb)) {
                    now = 0;
                    bound = boxGap(a.aabb, b.aabb);
                } else {
                    now = overlap(bodies[p.slotA].geo, bodies[p.slotB].geo, bound);
                }
                p.room = std::max(0.0f, (std::fabs(bound) - 2 * margin) * 0.999f);
                p.base = travel;
            }
        }
        if (now && p.touching) stays.push_back(event(TriggerPhase::Stay, p.key));
        else if (now) enters.push_back(event(TriggerPhase::Enter, p.key));
        else if (p.touching) out.push_back(event(TriggerPhase::Exit, p.key));
        p.touching = now;
        touchingCount += now;
        return keep;
    }

    void step(std::vector<TriggerEvent>& out) {
        out.clear();
        enters.clear();
        stays.clear();
        if (dirtySlots.empty()) {
            // Nothing moved: the touching candidates stay, nothing else happens.
            for (const Pair& p : pairs)
                if (p.touching) out.push_back(event(TriggerPhase::Stay, p.key));
            return;
        }
        found.clear();
        for (const std::uint32_t s : dirtySlots) {
            if (!slots[s].alive || !slots[s].requery) continue;
            Finder finder{this, s};
            tree.Query(&finder, slots[s].fat);
        }
        const auto byKey = [](const Pair& x, const Pair& y) { return x.key < y.key; };
        std::sort(found.begin(), found.end(), byKey);

        // One walk over the candidates merged with the new ones, in key order: a pair of two
        // untouched proxies keeps its answer; a pair with a moved one is tested again while
        // their fat boxes overlap and dropped when they no longer do (or one is gone). Most
        // steps find nothing new, and the candidates are then kept in place.
        touchingCount = 0;
        if (found.empty()) {
            std::size_t kept = 0;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                Pair p = pairs[i];
                if (visit(p, out)) pairs[kept++] = p;
            }
            pairs.resize(kept);
        } else {
            next.clear();
            std::size_t i = 0, j = 0;
            while (i < pairs.size() || j < found.size()) {
                Pair p;
                if (j == found.size() || (i < pairs.size() && pairs[i].key < found[j].key)) {
                    p = pairs[i++];
                } else if (i == pairs.size() || found[j].key < pairs[i].key) {
                    p = found[j++];
                } else {
                    p = pairs[i++];  // already a candidate: it keeps its state
                    ++j;
                }
                if (visit(p, out)) next.push_back(p);
            }
            pairs.swap(next);
        }
        out.insert(out.end(), enters.begin(), enters.end());
        out.insert(out.end(), stays.begin(), stays.end());

        // Removed proxies' pairs are retired now, so their slots may be reused.
        for (const std::uint32_t s : dirtySlots) {
            Slot& slot = slots[s];
            slot.dirty = false;
            slot.requery = false;
            slot.stepped = true;
            if (!slot.alive) freeSlots.push_back(s);
        }
        dirtySlots.clear();
    }
};

TriggerWorld::TriggerWorld() : impl_(std::make_unique<Impl>()) {}
TriggerWorld::~TriggerWorld() = default;
TriggerWorld::TriggerWorld(TriggerWorld&&) noexcept = default;
TriggerWorld& TriggerWorld::operator=(TriggerWorld&&) noexcept = default;

std::uint32_t TriggerWorld::add(const TriggerShape& shape, Motion motion) {
    Impl& w = *impl_;
    Geometry g;
    if (const char* why = build(shape, g)) {
        spdlog::warn("trigger area ({}) not added: {}", kindName(shape.kind), why);
        return kInvalid;
    }
    if (w.nextId == kInvalid) {
        spdlog::error("trigger area not added: trigger ids are used up");
        return kInvalid;
    }
    std::uint32_t slot;
    if (w.freeSlots.empty()) {
        slot = static_cast<std::uint32_t>(w.slots.size());
        w.slots.emplace_back();
        w.bodies.emplace_back();
    } else {
        slot = w.freeSlots.back();
        w.freeSlots.pop_back();
    }
    Impl::Slot& s = w.slots[slot];
    Impl::Body& body = w.bodies[slot];
    body.geo = g;
    body.source = shape;
    body.badShapeLogged = false;
    s.aabb = g.aabb;
    s.margin = g.margin;
    s.id = w.nextId++;
    s.alive = true;
    s.moving = motion == Motion::Moving;
    s.stepped = false;
    s.treeProxy = w.tree.CreateProxy(g.aabb, toUserData(slot));
    s.fat = w.tree.GetFatAABB(s.treeProxy);
    s.requery = true;
    w.slotOfId.emplace(s.id, slot);
    w.markDirty(slot);
    return s.id;
}

bool TriggerWorld::move(std::uint32_t id, const TriggerShape& shape) {
    Impl& w = *impl_;
    const auto found = w.slotOfId.find(id);
    if (found == w.slotOfId.end()) {
        spdlog::debug("trigger area {} not moved: no such area", id);
        return false;
    }
    Impl::Slot& s = w.slots[found->second];
    Impl::Body& body = w.bodies[found->second];
    if (sameInput(body.source, shape)) {
        body.badShapeLogged = false;
        return true;
    }
    Geometry g;
    if (const char* why = build(shape, g)) {
        if (!body.badShapeLogged)
            spdlog::warn("trigger area {} ({}) not moved, keeps its last shape: {}", id, kindName(shape.kind), why);
        body.badShapeLogged = true;
        return false;
    }
    body.badShapeLogged = false;
    body.source = shape;
    if (body.geo.sameAs(g)) return true;
    // The tree stretches the fat box ahead of the motion (a drag keeps its candidates for a
    // few steps); a jump further than the shape's own size is a teleport, not a drag, and
    // would stretch the box over half the board.
    const b2Vec2 extent = g.aabb.upperBound - g.aabb.lowerBound;
    b2Vec2 displacement = g.aabb.GetCenter() - body.geo.aabb.GetCenter();
    displacement.x = std::clamp(displacement.x, -extent.x, extent.x);
    displacement.y = std::clamp(displacement.y, -extent.y, extent.y);
    s.travel += static_cast<double>(movedBy(body.geo, g) + 2 * std::max(body.geo.margin, g.margin));
    body.geo = g;
    s.aabb = g.aabb;
    s.margin = g.margin;
    if (s.stepped && !s.moving) {
        s.moving = true;
        s.requery = true;  // placed partners were never candidates
    }
    if (w.refit(found->second, displacement)) s.requery = true;
    w.markDirty(found->second);
    return true;
}

void TriggerWorld::setMoving(std::uint32_t id) {
    Impl& w = *impl_;
    const auto found = w.slotOfId.find(id);
    if (found == w.slotOfId.end()) return;
    Impl::Slot& s = w.slots[found->second];
    if (s.moving) return;
    s.moving = true;
    s.requery = true;
    w.markDirty(found->second);
}

bool TriggerWorld::moving(std::uint32_t id) const {
    const auto found = impl_->slotOfId.find(id);
    return found != impl_->slotOfId.end() && impl_->slots[found->second].moving;
}

bool TriggerWorld::remove(std::uint32_t id) {
    Impl& w = *impl_;
    const auto found = w.slotOfId.find(id);
    if (found == w.slotOfId.end()) return false;
    Impl::Slot& s = w.slots[found->second];
    w.tree.DestroyProxy(s.treeProxy);
    s.treeProxy = b2_nullNode;
    s.alive = false;
    w.markDirty(found->second);
    w.slotOfId.erase(found);
    return true;
}

void TriggerWorld::step(std::vector<TriggerEvent>& out) { impl_->step(out); }

std::size_t TriggerWorld::proxyCount() const { return impl_->slotOfId.size(); }

std::size_t TriggerWorld::overlapCount() const { return impl_->touchingCount; }

void TriggerWorld::queryPoint(Vec2 p, std::vector<std::uint32_t>& out) const {
    out.clear();
    if (!isFinite(p)) return;
    const b2Vec2 point(p.x, p.y);
    b2AABB box;
    box.lowerBound = point;
    box.upperBound = point;
    Impl::PointPicker picker{impl_.get(), point, &out};
    impl_->tree.Query(&picker, box);
    std::sort(out.begin(), out.end());
}

}  // namespace spa
