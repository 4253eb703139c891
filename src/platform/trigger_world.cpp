// Trigger overlaps on Box2D's collision layer: b2DynamicTree as the broadphase and
// b2TestOverlap as the exact test, with no b2World (no bodies, no solver, no contacts).
//
// Why it is built so:
// - Shapes are baked once, when they are added or moved, into a compact world-space form of
//   our own (a circle, or a convex polygon's vertices and normals), with identity transforms
//   from then on. Box2D's shape objects (a vtable and room for eight vertices, whatever the
//   kind) are made from it only for the rare test handed to b2TestOverlap and for pointer
//   picks, with no skin (m_radius 0), so that overlap means the geometry the artist drew, not
//   0.01 more. Boxes get the vertices Box2D's SetAsBox gives (the same operations).
// - Polygons are never handed to b2PolygonShape::Set: it asserts (or quietly makes a box) on
//   input it cannot use. The hull is computed here, with the same welding distance Box2D
//   uses, and the shape's members are filled directly, so bad content is refused by a return
//   value instead of a crash.
// - Proxies live in slots reused through a free list; the tree and the movers hold the slot
//   index. A removed proxy's slot stays reserved until the next step has retired its pairs,
//   so an add in the same step can never land in it and mix up ids. Ids themselves only grow. A handle
//   (id and slot) moves an area without the id's hash lookup; it holds only while the slot
//   still holds that id.
// - Placed areas in the tree, moving ones in a flat list of fat boxes beside it. A drag
//   rebuilds its area's fat box every few steps, which in the list is a store and in a tree
//   of hundreds of targets a removal and an insertion; a placed area looks for partners
//   only among the moving ones (two placed areas never pair), a moving one in both. An area
//   that becomes a moving one moves from the tree to the list.
// - Candidates as in Box2D's broadphase: areas have fat boxes (0.1 wider, stretched ahead of
//   the motion), and a pair is kept as a candidate from the step its fat boxes first overlap
//   until they no longer do. Only a proxy that left its fat box (or was added, or made
//   moving) looks for partners; one that moved inside it only re-tests its own candidates.
//   Both sides of a pair see each other's fat boxes, so the pair is found whichever of them
//   looks. Pairs of two clean proxies are carried over unchanged.
// - The fat box is ours, not MoveProxy's: it is kept while it holds the shape and is not much
//   larger than a fresh one, so a steady drag rebuilds it only once it leaves it, rather than
//   also once the shape is 0.4 behind the prediction (Box2D: every third step at 9 units/s).
// - The exact test on a candidate: tight AABBs, then separating-axis and distance tests that
//   decide the pairs clear of touching; the rest (within a rounding margin of touching) go
//   to b2TestOverlap, so the answer is always Box2D's. The tests also give a bound on the
//   distance (or overlap depth) of the two shapes; each proxy sums how far its shape moved
//   (no point of it moved further), and a pair whose two shapes together moved less than
//   its bound since its test keeps its answer untested: no point came near enough to touch,
//   or to part. That one comparison of two sums is all most candidates cost a step; the
//   travels sit in a dense array of their own, and a removed area's is infinite, so its
//   pairs are tested (and dropped) at the next step.
// - Candidates are kept sorted by (a << 32 | b); keeping, finding and diffing are one merge
//   of sorted runs, which gives the documented event order without any hash-map iteration.
#include "platform/trigger_world.hpp"

#include <box2d/box2d.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool isFinite(float x, float y) {
    const bool fx = std::isfinite(x), fy = std::isfinite(y);
    return fx & fy;
}
bool isFinite(Vec2 v) { return isFinite(v.x, v.y); }
bool isFinite(b2Vec2 v) { return isFinite(v.x, v.y); }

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

// A shape baked into world space plus its tight AABB, in our own compact form: the walk and
// the exact tests read it directly, and Box2D's shape objects (a vtable and room for eight
// vertices each, for either kind) are made only for the rare test handed to b2TestOverlap and
// for pointer picking.
struct Geometry {
    b2AABB aabb{};
    float margin = 0;  // roundingMargin(aabb)
    int count = 0;     // polygon vertices; 0 for a circle
    b2Vec2 centre{0, 0};  // circle
    float radius = 0;     // circle
    std::array<b2Vec2, b2_maxPolygonVertices> vertices;  // counter-clockwise, strictly convex
    std::array<b2Vec2, b2_maxPolygonVertices> normals;

    bool isCircle() const { return count == 0; }

    // Copies only what the shape uses (a circle is the head alone).
    void assign(const Geometry& o) {
        aabb = o.aabb;
        margin = o.margin;
        count = o.count;
        centre = o.centre;
        radius = o.radius;
        std::copy_n(o.vertices.begin(), count, vertices.begin());
        std::copy_n(o.normals.begin(), count, normals.begin());
    }

    bool sameAs(const Geometry& o) const {
        if (count != o.count) return false;
        if (isCircle()) return (centre == o.centre) & (radius == o.radius);
        for (int i = 0; i < count; ++i)
            if (!(vertices[static_cast<std::size_t>(i)] == o.vertices[static_cast<std::size_t>(i)])) return false;
        return true;
    }

    // Box2D's own shape for this geometry (no skin), in one of the two given objects.
    const b2Shape& toBox2D(b2PolygonShape& polygon, b2CircleShape& circle) const {
        if (isCircle()) {
            circle.m_p = centre;
            circle.m_radius = radius;
            return circle;
        }
        polygon.m_count = count;
        std::copy_n(vertices.begin(), count, polygon.m_vertices);
        std::copy_n(normals.begin(), count, polygon.m_normals);
        polygon.m_centroid = aabb.GetCenter();  // unused by the overlap and point tests
        polygon.m_radius = 0;
        return polygon;
    }
};

const char* buildBox(const TriggerShape& s, Geometry& g) {
    if (!isFinite(s.centre) || !isFinite(s.halfSize) || !std::isfinite(s.degrees))
        return "box has a non-finite centre, size or rotation";
    const float hx = std::fabs(s.halfSize.x), hy = std::fabs(s.halfSize.y);
    if (!(hx > 0 && hy > 0)) return "box has zero width or height";
    // Box2D's own box, as b2PolygonShape::SetAsBox makes it (the same operations, so the same
    // vertices and normals to the bit), without building the shape object around it.
    b2Transform xf;
    xf.p.Set(s.centre.x, s.centre.y);
    xf.q.Set(s.degrees * kDegToRad);
    g.count = 4;
    g.vertices[0] = b2Mul(xf, b2Vec2(-hx, -hy));
    g.vertices[1] = b2Mul(xf, b2Vec2(hx, -hy));
    g.vertices[2] = b2Mul(xf, b2Vec2(hx, hy));
    g.vertices[3] = b2Mul(xf, b2Vec2(-hx, hy));
    g.normals[0] = b2Mul(xf.q, b2Vec2(0.0f, -1.0f));
    g.normals[1] = b2Mul(xf.q, b2Vec2(1.0f, 0.0f));
    g.normals[2] = b2Mul(xf.q, b2Vec2(0.0f, 1.0f));
    g.normals[3] = b2Mul(xf.q, b2Vec2(-1.0f, 0.0f));
    return nullptr;
}

const char* buildCircle(const TriggerShape& s, Geometry& g) {
    if (!isFinite(s.centre) || !std::isfinite(s.radius))
        return "circle has a non-finite centre or radius";
    const float r = std::fabs(s.radius);
    if (!(r > 0)) return "circle has zero radius";
    g.count = 0;
    g.centre.Set(s.centre.x, s.centre.y);
    g.radius = r;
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

    // Area from a fan around the first vertex (keeps the numbers small).
    const b2Vec2 origin = at(0);
    float area = 0;
    for (int i = 1; i + 1 < m; ++i) area += 0.5f * b2Cross(at(i) - origin, at(i + 1) - origin);
    if (!(area > kMinPolygonArea)) return "polygon has no area";

    g.count = m;
    for (int i = 0; i < m; ++i) g.vertices[static_cast<std::size_t>(i)] = at(i);
    for (int i = 0; i < m; ++i) {
        const b2Vec2 edge = at((i + 1) % m) - at(i);
        b2Vec2 normal = b2Cross(edge, 1.0f);
        normal.Normalize();
        g.normals[static_cast<std::size_t>(i)] = normal;
    }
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
    // As b2CircleShape / b2PolygonShape::ComputeAABB with the identity and no skin.
    if (g.isCircle()) {
        g.aabb.lowerBound.Set(g.centre.x - g.radius, g.centre.y - g.radius);
        g.aabb.upperBound.Set(g.centre.x + g.radius, g.centre.y + g.radius);
    } else {
        b2Vec2 lower = g.vertices[0], upper = lower;
        for (int i = 1; i < g.count; ++i) {
            lower = b2Min(lower, g.vertices[static_cast<std::size_t>(i)]);
            upper = b2Max(upper, g.vertices[static_cast<std::size_t>(i)]);
        }
        g.aabb.lowerBound = lower;
        g.aabb.upperBound = upper;
    }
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
// Each test gives `gap`: the shapes' distance (or a lower bound on it) when they are apart,
// minus their overlap depth when they overlap (the shortest move that would part them), and
// 0 where it cannot tell (the pair is within the margin of touching). The walk keeps a pair's
// answer while the two shapes together have moved less than that. A gap beyond the margin
// either way decides the pair; the tests
// compute every case and pick the answer at the end (selects, not branches: which case a
// pair is in changes from pair to pair, so a branch on it is guessed wrong half the time).

// Min, max and a select that stay instructions without a branch. gcc turns std::min and
// std::max into branches where one outcome lets it skip work (a clamped t of 0 or 1 skips a
// multiply) and a select of floats into a branch; on pairs that differ from one to the next
// those branches are guessed wrong about half the time.
#if defined(__SSE2__)
float minOf(float a, float b) { return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(a), _mm_set_ss(b))); }
float maxOf(float a, float b) { return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(a), _mm_set_ss(b))); }
float pick(bool c, float a, float b) {
    const __m128 mask = _mm_castsi128_ps(_mm_set1_epi32(-static_cast<int>(c)));
    return _mm_cvtss_f32(_mm_or_ps(_mm_and_ps(mask, _mm_set_ss(a)), _mm_andnot_ps(mask, _mm_set_ss(b))));
}
#else
float minOf(float a, float b) { return std::min(a, b); }
float maxOf(float a, float b) { return std::max(a, b); }
float pick(bool c, float a, float b) { return c ? a : b; }
#endif

float circles(const Geometry& a, const Geometry& b) {
    return b2Distance(a.centre, b.centre) - (a.radius + b.radius);
}

float polygonCircle(const Geometry& p, const Geometry& c, float margin) {
    const b2Vec2 q = c.centre;
    const float r = c.radius;
    const int n = p.count;
    const b2Vec2* vs = p.vertices.data();
    const b2Vec2* ns = p.normals.data();
    // How far the centre is outside each edge's line (the largest: a separating axis), and
    // its distance to the nearest edge it lies outside of. When the centre is outside, its
    // distance to the polygon is that one (the nearest point is on such an edge, or is a
    // corner of one: of a corner's two edges, the centre is outside at least one).
    float separation = -b2_maxFloat;
    float best = b2_maxFloat;
    for (int i = 0; i < n; ++i) {
        const b2Vec2 v1 = vs[i], v2 = vs[i + 1 == n ? 0 : i + 1];
        const float side = b2Dot(ns[i], q - v1);
        separation = maxOf(separation, side);
        const b2Vec2 e = v2 - v1;
        const float t = minOf(maxOf(b2Dot(q - v1, e) / b2Dot(e, e), 0.0f), 1.0f);
        const float d = b2DistanceSquared(q, v1 + t * e);
        best = minOf(best, pick(side > 0, d, b2_maxFloat));
    }
    // A separating axis with room: apart by at least that much. The centre inside, as deep
    // as the nearest edge line: the disc must move that far and its radius more to get out
    // (sure only when it is inside by more than the margin, or the disc is large). Else
    // apart by the distance from the centre.
    const float byAxis = separation - r;
    const bool inside = separation <= 0;
    const bool sureInside = (separation < -margin) | (r > 2 * margin);
    const float fromCentre = std::sqrt(best) - r;
    const float gap = pick(inside, pick(sureInside, byAxis, 0.0f), fromCentre);
    return pick(separation > r + margin, byAxis, gap);
}

// The largest gap along a face normal of a between a and b (negative: they overlap along
// every normal of a by at least its size); stops as soon as a face separates with room.
float maxSeparation(const Geometry& a, const Geometry& b, float margin) {
    float best = -b2_maxFloat;
    for (int i = 0; i < a.count && best <= margin; ++i) {
        const b2Vec2 n = a.normals[static_cast<std::size_t>(i)], v = a.vertices[static_cast<std::size_t>(i)];
        float least = b2_maxFloat;
        for (int j = 0; j < b.count; ++j) least = std::min(least, b2Dot(n, b.vertices[static_cast<std::size_t>(j)] - v));
        best = std::max(best, least);
    }
    return best;
}

// Two convex polygons are apart exactly when a face normal of one of them separates them
// (a gap along a normal is at most their distance), and when they overlap, the least overlap
// along those normals is how deep they are in each other.
float polygons(const Geometry& a, const Geometry& b, float margin) {
    const float ab = maxSeparation(a, b, margin);
    if (ab > margin) return ab;
    return std::max(ab, maxSeparation(b, a, margin));
}

// Shapes whose tight AABBs overlap (the caller has checked: that test comes first, as it
// always has, and a pair whose AABBs do not overlap does not touch). `bound` is the gap when
// it decided, 0 when b2TestOverlap did.
bool overlap(const Geometry& a, const Geometry& b, float& bound) {
    const float margin = std::max(a.margin, b.margin);
    float gap;
    if (a.isCircle() && b.isCircle()) gap = circles(a, b);
    else if (a.isCircle()) gap = polygonCircle(b, a, margin);
    else if (b.isCircle()) gap = polygonCircle(a, b, margin);
    else gap = polygons(a, b, margin);
    if (std::fabs(gap) > margin) {
        bound = gap;
        return gap < 0;
    }
    bound = 0;
    b2PolygonShape pa, pb;
    b2CircleShape ca, cb;
    return b2TestOverlap(&a.toBox2D(pa, ca), 0, &b.toBox2D(pb, cb), 0, identity(), identity());
}

// How far the tight boxes are apart (positive: they do not overlap); the shapes inside are at
// least that far apart. Whether two boxes overlap, touching included, as b2TestOverlap
// decides it, but with one comparison at the end instead of four that each may end it
// (which of them does changes from box to box, so the early outs are mostly guessed wrong).
// Written with SSE where there is SSE: a compiler turns max(...) > 0 back into the four
// early outs.
#if defined(__SSE2__)
// b.lower - a.upper and a.lower - b.upper, x and y, in one register.
__m128 boxDifferences(const b2AABB& a, const b2AABB& b) {
    static_assert(sizeof(b2AABB) == 4 * sizeof(float));
    std::array<float, 4> fa, fb;  // lower x, lower y, upper x, upper y
    std::memcpy(fa.data(), &a, sizeof a);
    std::memcpy(fb.data(), &b, sizeof b);
    const __m128 va = _mm_loadu_ps(fa.data()), vb = _mm_loadu_ps(fb.data());
    return _mm_sub_ps(_mm_movelh_ps(vb, va), _mm_movehl_ps(vb, va));
}

float boxGap(const b2AABB& a, const b2AABB& b) {
    const __m128 d = boxDifferences(a, b);
    const __m128 m = _mm_max_ps(d, _mm_shuffle_ps(d, d, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtss_f32(_mm_max_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1))));
}

bool boxesMeet(const b2AABB& a, const b2AABB& b) {
    return _mm_movemask_ps(_mm_cmpgt_ps(boxDifferences(a, b), _mm_setzero_ps())) == 0;
}
#else
float boxGap(const b2AABB& a, const b2AABB& b) {
    return std::max(std::max(b.lowerBound.x - a.upperBound.x, a.lowerBound.x - b.upperBound.x),
                    std::max(b.lowerBound.y - a.upperBound.y, a.lowerBound.y - b.upperBound.y));
}

bool boxesMeet(const b2AABB& a, const b2AABB& b) { return !(boxGap(a, b) > 0); }
#endif

// A bound on how far any point of a shape moved (each point of either shape lies within this
// distance of the other shape): what can bring two shapes closer or part them.
float movedBy(const Geometry& was, const Geometry& now) {
    if (was.isCircle() && now.isCircle())
        return b2Distance(was.centre, now.centre) + std::fabs(was.radius - now.radius);
    if (!was.isCircle() && was.count == now.count) {
        // A point of the polygon is a weighted mean of its vertices; the same weights over the
        // old vertices give a point of the old polygon no further away than the furthest
        // vertex moved (whatever vertex is paired with which).
        float most = 0;
        for (int i = 0; i < now.count; ++i)
            most = std::max(most, b2DistanceSquared(was.vertices[static_cast<std::size_t>(i)],
                                                    now.vertices[static_cast<std::size_t>(i)]));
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

// A box that overlaps no box.
const b2AABB kNoBox = [] {
    b2AABB box;
    box.lowerBound.Set(b2_maxFloat, b2_maxFloat);
    box.upperBound.Set(-b2_maxFloat, -b2_maxFloat);
    return box;
}();

struct TriggerWorld::Impl {
    // Where the walk over candidates looks first, kept small and apart from the shapes so a
    // walk over many candidates stays in cache.
    struct Slot {
        b2AABB fat{};   // the tree's fattened box (candidates are found with it)
        b2AABB aabb{};  // tight, from the shape
        // The fat box at the end of the last step, while its candidates then were all it could
        // have: every unmoved area whose fat box meets it is a candidate already. Empty (it
        // meets nothing) while it has never been through a step, and when it has just become
        // a moving one (its placed partners were never candidates).
        b2AABB stepFat = kNoBox;
        float margin = 0;  // its geometry's rounding margin
        std::uint32_t id = kInvalid;
        std::int32_t treeProxy = b2_nullNode;  // in the placed tree, or its place in movers
        bool alive = false;
        bool dirty = false;    // added, moved or removed since the last step
        bool requery = false;  // needs new candidates: added, made moving, or out of its fat box
        bool moving = true;    // pairs with placed areas too
        bool stepped = false;  // has been through a step (moves before it are its placing)
        bool inMovers = false;  // kept in movers, not the tree (follows `moving` at refits)
    };
    struct Body {
        Geometry geo;
        TriggerShape source;  // what geo was built from
        bool badShapeLogged = false;  // since its last good move (a scale-to-zero tween
                                      // would otherwise warn every step)
    };
    // A candidate: two areas whose fat boxes overlap (at least one of them moving), and
    // whether their shapes touched at the last step. Its answer holds while the sum of the
    // two travels is below `limit`: their sum when it was tested, plus the room its test left.
    struct Pair {
        std::uint64_t key;  // a << 32 | b, a < b
        std::uint32_t slotA, slotB;
        double limit;
        std::uint32_t touching;  // 0 or 1 (a whole word: no partial stores in the hot walk)
    };
    static constexpr std::uint32_t kDropped = 2;  // a retest's answer: no longer a candidate

    // Placed areas in the tree, moving ones in a flat list of fat boxes: a moving area's fat
    // box is rebuilt every few steps of a drag, which in the list is one store, where taking
    // it out of a tree and putting it back costs over a thousand instructions; and the few
    // dozen moving areas a scene has are looked through faster in a row than down a tree. A
    // placed area looks for partners only among the moving ones (two placed areas never
    // pair); a moving one looks in both. (A scene with thousands of moving areas would want
    // a tree for them again.)
    struct Mover {
        b2AABB fat;
        std::uint32_t slot;
    };
    b2DynamicTree placedTree;
    std::vector<Mover> movers;
    std::vector<Slot> slots;
    // By slot, as slots: the sum of how far each area's shape moved (a bound on how far any
    // point of it moved), which pairs measure motion with; infinite once the area is removed,
    // so every pair it is in is tested, and dropped, at the next step. Dense and apart, so
    // the walk's common case (two shapes that moved less than the pair's room) reads 16 bytes.
    std::vector<double> travel;
    std::vector<Body> bodies;  // by slot, as slots
    std::vector<std::uint32_t> freeSlots;   // may be handed out now
    // The slots added, moved or removed since the last step: the first dirtyCount entries
    // (each slot at most once, by its dirty flag, so the list is as long as slots).
    std::vector<std::uint32_t> dirtySlots;
    std::size_t dirtyCount = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> slotOfId;  // live proxies only
    std::vector<Pair> pairs;  // the main run of candidates, sorted by key (see step())
    std::vector<Pair> young;  // candidates found since pairs was rebuilt, sorted by key
    std::size_t mainDropped = 0;  // candidates in pairs marked dropped
    std::size_t touchingCount = 0;
    std::uint32_t nextId = 1;

    // Scratch, kept to avoid allocating every step.
    // One step's events from one run of candidates, each phase in key order: the first
    // count of each list. The lists have room for every candidate of the run (they grow with
    // it and are never shrunk), so the walk may write a stay for every candidate and count
    // only those that happened. An event is kept as its pair's key (one store) and made a
    // TriggerEvent when the step's list is written.
    struct Phase {
        std::vector<std::uint64_t> room;
        std::size_t count = 0;
        std::span<const std::uint64_t> keys() const { return {room.data(), count}; }
    };
    struct Events {
        Phase exits, enters, stays;
        void clear() {
            exits.count = 0;
            enters.count = 0;
            stays.count = 0;
        }
        void makeRoom(std::size_t n) {
            if (stays.room.size() >= n) return;
            exits.room.resize(n);
            enters.room.resize(n);
            stays.room.resize(n);
        }
    };
    std::vector<Pair> found;  // the first foundCount: candidates found this step
    std::size_t foundCount = 0;
    std::vector<Pair> fresh, next;
    std::vector<std::uint32_t> retests;  // the walk's candidates to test again, by place in the run
    std::vector<std::uint32_t> meetScratch;   // those of them whose tight boxes meet
    std::vector<std::uint32_t> apartScratch;  // and the rest
    std::vector<std::uint32_t> lookers;  // the step's slots that look for new candidates
    std::vector<std::uint32_t> meeting;  // the movers a looker's fat box meets
    Events mainEvents, youngEvents;
    Geometry built;  // a move's new geometry, before it is known to differ

    // Puts a slot's new fat box (made around `box` as the tree makes it) where it belongs.
    void place(std::uint32_t slot, const b2AABB& box) {
        Slot& s = slots[slot];
        if (!s.moving) {
            s.treeProxy = placedTree.CreateProxy(box, toUserData(slot));
            s.fat = placedTree.GetFatAABB(s.treeProxy);
            s.inMovers = false;
            return;
        }
        const b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
        s.fat.lowerBound = box.lowerBound - r;
        s.fat.upperBound = box.upperBound + r;
        if (!s.inMovers) {
            s.treeProxy = static_cast<std::int32_t>(movers.size());
            movers.push_back({s.fat, slot});
            s.inMovers = true;
        } else {
            movers[static_cast<std::size_t>(s.treeProxy)].fat = s.fat;
        }
    }

    // Takes a slot's fat box out of the tree or the movers.
    void unplace(std::uint32_t slot) {
        Slot& s = slots[slot];
        if (!s.inMovers) {
            placedTree.DestroyProxy(s.treeProxy);
        } else {
            const auto at = static_cast<std::size_t>(s.treeProxy);
            movers[at] = movers.back();
            slots[movers[at].slot].treeProxy = static_cast<std::int32_t>(at);
            movers.pop_back();
            s.inMovers = false;
        }
        s.treeProxy = b2_nullNode;
    }

    [[gnu::always_inline]] void markDirty(std::uint32_t slot) {
        Slot& s = slots[slot];
        if (s.dirty) return;
        s.dirty = true;
        dirtySlots[dirtyCount++] = slot;  // room for every slot: each is in it at most once
    }

    bool live(Handle h) const { return h.slot < slots.size() && slots[h.slot].alive && slots[h.slot].id == h.id; }

    // The fat box after a move: kept while it still holds the shape and is not much larger
    // than a fresh one would be; otherwise made afresh around the shape, stretched ahead of
    // the motion by kAheadSteps of the last displacement, at most the shape's own size (on a
    // packed board a longer box gathers more candidates than it saves rebuilds). The tree's
    // own MoveProxy predicts four steps and rebuilds once the shape is 0.4 behind that, which
    // for a tool dragged steadily at 9 units a second is every third step. An area that has
    // just become a moving one is rebuilt among the movers. Returns whether it was rebuilt.
    bool refit(std::uint32_t slot, b2Vec2 displacement) {
        Slot& s = slots[slot];
        const b2AABB& tight = s.aabb;
        const b2Vec2 extent = tight.upperBound - tight.lowerBound;
        const b2Vec2 ahead(std::clamp(kAheadSteps * displacement.x, -extent.x, extent.x),
                           std::clamp(kAheadSteps * displacement.y, -extent.y, extent.y));
        if (s.inMovers == s.moving && s.fat.Contains(tight)) {
            const b2Vec2 fatExtent = s.fat.upperBound - s.fat.lowerBound;
            const b2Vec2 roomy = extent + 2 * kFatSlack * b2Vec2(1, 1) + 2 * b2Vec2(std::fabs(ahead.x), std::fabs(ahead.y));
            if (fatExtent.x <= roomy.x && fatExtent.y <= roomy.y) return false;
        }
        b2AABB box = tight;  // CreateProxy adds b2_aabbExtension all round
        (ahead.x < 0 ? box.lowerBound.x : box.upperBound.x) += ahead.x;
        (ahead.y < 0 ? box.lowerBound.y : box.upperBound.y) += ahead.y;
        if (!s.inMovers || !s.moving) unplace(slot);  // a moving one keeps its place in the list
        place(slot, box);
        return true;
    }

    Pair makePair(std::uint32_t s1, std::uint32_t s2) const {
        const std::uint32_t id1 = slots[s1].id, id2 = slots[s2].id;
        const bool swapped = id1 > id2;
        const std::uint32_t a = swapped ? id2 : id1, b = swapped ? id1 : id2;
        return {(std::uint64_t{a} << 32) | b, swapped ? s2 : s1, swapped ? s1 : s2, 0.0, 0};
    }

    // One area whose fat box meets that of an area that left its fat box (or was added, or
    // made moving): records a new candidate. Fat boxes overlap both ways, so when both areas
    // of a pair look this step, the one with the smaller id records it; one that did not look
    // (it moved inside its fat box, or not at all) is found by the other.
    // (The pair is always written and then kept or not, with no branch on the answers.)
    void consider(std::uint32_t self, std::uint32_t other) {
        const Slot& me = slots[self];
        const Slot& it = slots[other];
        const bool theirs = it.requery & (it.id < me.id);
        // An area that neither moved its fat box nor was added this step, and whose fat box
        // met ours at the last step, is a candidate of ours already.
        const bool met = boxesMeet(me.stepFat, it.fat);
        const bool known = !it.requery & met;
        const bool keep = (other != self) & !theirs & !known;
        if (foundCount == found.size()) found.resize(2 * found.size() + 64);
        found[foundCount] = makePair(self, other);
        foundCount += keep;
    }

    struct Finder {
        Impl* world;
        std::uint32_t self;
        bool QueryCallback(std::int32_t node) {
            world->consider(self, fromUserData(world->placedTree.GetUserData(node)));
            return true;
        }
    };

    void findCandidates(std::uint32_t slot) {
        const b2AABB fat = slots[slot].fat;
        // The movers whose fat boxes meet ours, picked without a branch on each.
        if (meeting.size() < movers.size()) meeting.resize(movers.size());
        std::size_t count = 0;
        for (const Mover& m : movers) {
            meeting[count] = m.slot;
            count += boxesMeet(m.fat, fat);
        }
        for (std::size_t k = 0; k < count; ++k) consider(slot, meeting[k]);
        if (slots[slot].moving) {
            Finder finder{this, slot};
            placedTree.Query(&finder, fat);
        }
    }

    void pickAt(std::uint32_t slot, b2Vec2 point, std::vector<std::uint32_t>& out) const {
        b2PolygonShape polygon;
        b2CircleShape circle;
        if (bodies[slot].geo.toBox2D(polygon, circle).TestPoint(identity(), point)) out.push_back(slots[slot].id);
    }

    struct PointPicker {
        const Impl* world;
        b2Vec2 point;
        std::vector<std::uint32_t>* out;
        bool QueryCallback(std::int32_t node) {
            world->pickAt(fromUserData(world->placedTree.GetUserData(node)), point, *out);
            return true;
        }
    };

    static TriggerEvent event(TriggerPhase phase, std::uint64_t key) {
        return TriggerEvent{phase, static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key)};
    }

    // A candidate whose two shapes together moved at least its room since its last test (or
    // that was never tested) is tested again: whether it touches now (0 or 1), or kDropped
    // once one side is gone or the fat boxes no longer overlap. Each records the new room and
    // limit. The room keeps twice the rounding margin back (and a little for the margin
    // growing with coordinates further from the origin), so the skipped test would have been
    // decided the same way, with room to spare.
    static void settle(Pair& p, float bound, float margin, double travelNow) {
        p.limit = travelNow + static_cast<double>(maxOf(0.0f, (std::fabs(bound) - 2 * margin) * 0.999f));
    }

    // Both alive, and their tight boxes meet (then the fat boxes around them do too): the
    // exact test decides.
    [[gnu::noinline]] std::uint32_t retestMeeting(Pair& p, double travelNow) {
        const float margin = std::max(slots[p.slotA].margin, slots[p.slotB].margin);
        float bound;
        const std::uint32_t now = overlap(bodies[p.slotA].geo, bodies[p.slotB].geo, bound);
        settle(p, bound, margin, travelNow);
        return now;
    }

    // Tight boxes apart, or a side gone: apart, or dropped once a side is gone or the fat
    // boxes no longer meet (decided without a branch).
    std::uint32_t retestApart(Pair& p, double travelNow) {
        const Slot& a = slots[p.slotA];
        const Slot& b = slots[p.slotB];
        const bool fatMeet = boxesMeet(a.fat, b.fat);
        const bool stays = a.alive & b.alive & fatMeet;
        settle(p, boxGap(a.aabb, b.aabb), maxOf(a.margin, b.margin), travelNow);
        return kDropped * static_cast<std::uint32_t>(!stays);
    }

    // A run's walk, in passes so that no branch depends on a candidate's answers. The first
    // goes over every candidate: it finds those whose two shapes together moved at least
    // their room since their last test (or that were never tested), writing each one's place
    // unconditionally and counting only those, and writes a stay for every candidate,
    // counting those that touched at the last step. The second tests those few again; the
    // third goes over them for the enters and exits, and takes the stays of the exits back
    // out. A pair whose shapes moved less than its room keeps
    // its answer untested: that covers the pairs of two unmoved areas too (their travels did
    // not change), and an unmoved pair with no room (a pair found this step, or one within
    // rounding of touching) is simply tested again. A dropped candidate is only marked
    // (kDropped) and skipped until the run is next rebuilt. Returns how many it dropped.
    //
    // Between the second pass and the third, a tested pair's `touching` holds last step's
    // answer in bits 2-3 and this step's in bits 0-1.
    std::size_t visitAll(std::vector<Pair>& run, Events& ev) {
        const std::size_t n = run.size();
        if (retests.size() < n) {
            retests.resize(n);
            meetScratch.resize(n);
            apartScratch.resize(n);
        }
        ev.makeRoom(n + 1);  // (one more: the exits' end marker below)
        Pair* const ps = run.data();
        const double* const moved = travel.data();
        std::uint32_t* const todo = retests.data();
        std::uint64_t* const stays = ev.stays.room.data();
        const std::size_t entersBefore = ev.enters.count, staysBefore = ev.stays.count;
        const std::size_t exitsBefore = ev.exits.count;
        std::size_t count = 0, stayCount = staysBefore;
        for (std::size_t i = 0; i < n; ++i) {
            const Pair& p = ps[i];
            const std::uint32_t was = p.touching;
            const double travelNow = moved[p.slotA] + moved[p.slotB];
            todo[count] = static_cast<std::uint32_t>(i);
            count += (was != kDropped) & !(travelNow < p.limit);
            stays[stayCount] = p.key;
            stayCount += was == 1;
        }
        // The second pass sorts them, without a branch on each, into those whose tight boxes
        // meet and the rest, then tests each group.
        std::uint32_t* const meet = meetScratch.data();
        std::uint32_t* const apart = apartScratch.data();
        std::size_t meetCount = 0, apartCount = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t i = todo[k];
            const Slot& a = slots[ps[i].slotA];
            const Slot& b = slots[ps[i].slotB];
            const bool boxesTouch = boxesMeet(a.aabb, b.aabb);
            const bool meets = a.alive & b.alive & boxesTouch;
            meet[meetCount] = i;
            meetCount += meets;
            apart[apartCount] = i;
            apartCount += !meets;
        }
        for (std::size_t k = 0; k < meetCount; ++k) {
            Pair& p = ps[meet[k]];
            p.touching = (p.touching << 2) | retestMeeting(p, moved[p.slotA] + moved[p.slotB]);
        }
        for (std::size_t k = 0; k < apartCount; ++k) {
            Pair& p = ps[apart[k]];
            p.touching = (p.touching << 2) | retestApart(p, moved[p.slotA] + moved[p.slotB]);
        }
        // The tested ones again, in key order: an exit and an enter written for each, counted
        // for those whose answer changed so.
        std::uint64_t* const exitKeys = ev.exits.room.data();
        std::uint64_t* const enterKeys = ev.enters.room.data();
        std::size_t exitCount = exitsBefore, enterCount = entersBefore, dropped = 0;
        for (std::size_t k = 0; k < count; ++k) {
            Pair& p = ps[todo[k]];
            const std::uint32_t t = p.touching, was = t >> 2, now = t & 3u;
            p.touching = now;
            exitKeys[exitCount] = p.key;
            exitCount += (was == 1) & (now != 1);
            enterKeys[enterCount] = p.key;
            enterCount += (was != 1) & (now == 1);
            dropped += now == kDropped;
        }
        // Every exit touched at the last step, so the first pass wrote it a stay: those come
        // out in one merge-like pass over both (each in key order), with an end marker after
        // the exits (no pair has its key).
        if (exitCount != exitsBefore) {
            std::uint64_t* const exits = ev.exits.room.data();
            exits[exitCount] = ~std::uint64_t{0};
            const std::uint64_t* gone = exits + exitsBefore;
            std::size_t kept = staysBefore;
            for (std::size_t i = staysBefore; i < stayCount; ++i) {
                const bool isGone = stays[i] == *gone;
                stays[kept] = stays[i];
                kept += !isGone;
                gone += isGone;
            }
            stayCount = kept;
        }
        ev.exits.count = exitCount;
        ev.enters.count = enterCount;
        ev.stays.count = stayCount;
        touchingCount += (enterCount - entersBefore) + (stayCount - staysBefore);  // touching now
        return dropped;
    }

    // Nothing moved: a run's touching candidates stay, nothing else happens.
    static void stayAll(const std::vector<Pair>& run, Events& ev) {
        ev.makeRoom(run.size());
        std::uint64_t* const stays = ev.stays.room.data();
        std::size_t count = 0;
        for (const Pair& p : run) {
            stays[count] = p.key;
            count += p.touching == 1;
        }
        ev.stays.count = count;
    }

    static bool alive(const Pair& p) { return p.touching != kDropped; }

    // Whether a live candidate with this key is in the run (sorted; at most one per key). The
    // search halves the range by a select, not a branch: whether the key lies in the lower or
    // the upper half is a coin toss to the branch predictor.
    static bool holds(const std::vector<Pair>& run, std::uint64_t key) {
        std::size_t n = run.size();
        if (n == 0) return false;
        const Pair* at = run.data();
        while (n > 1) {  // `at` is the last one not after the key, if any is
            const std::size_t half = n / 2;
            at = at[half].key <= key ? at + half : at;
            n -= half;
        }
        return at->key == key && alive(*at);
    }

    // The two sorted runs merged into next (dropped candidates left out), taking from one or
    // the other by a select.
    void mergeRuns(const std::vector<Pair>& a, const std::vector<Pair>& b) {
        next.resize(a.size() + b.size());
        Pair* to = next.data();
        const Pair *i = a.data(), *const iEnd = i + a.size();
        const Pair *j = b.data(), *const jEnd = j + b.size();
        while (i != iEnd && j != jEnd) {
            const bool second = j->key < i->key;
            const Pair* from = second ? j : i;
            *to = *from;
            to += alive(*from);
            j += second;
            i += !second;
        }
        for (; i != iEnd; ++i) {
            *to = *i;
            to += alive(*i);
        }
        for (; j != jEnd; ++j) {
            *to = *j;
            to += alive(*j);
        }
        next.resize(static_cast<std::size_t>(to - next.data()));
    }

    // One phase's events of both runs merged in key order at `to`; returns where they end.
    static TriggerEvent* mergeEvents(TriggerEvent* to, TriggerPhase phase, std::span<const std::uint64_t> a,
                                     std::span<const std::uint64_t> b) {
        const std::uint64_t *i = a.data(), *const iEnd = i + a.size();
        const std::uint64_t *j = b.data(), *const jEnd = j + b.size();
        while (i != iEnd && j != jEnd) {
            const bool second = *j < *i;
            *to++ = event(phase, second ? *j : *i);
            j += second;
            i += !second;
        }
        for (; i != iEnd; ++i) *to++ = event(phase, *i);
        for (; j != jEnd; ++j) *to++ = event(phase, *j);
        return to;
    }

    // The step's events: all exits, then enters, then stays, each phase of both runs in key
    // order.
    void writeEvents(std::vector<TriggerEvent>& out) const {
        const Events& m = mainEvents;
        const Events& y = youngEvents;
        out.resize(m.exits.count + y.exits.count + m.enters.count + y.enters.count + m.stays.count + y.stays.count);
        TriggerEvent* to = out.data();
        to = mergeEvents(to, TriggerPhase::Exit, m.exits.keys(), y.exits.keys());
        to = mergeEvents(to, TriggerPhase::Enter, m.enters.keys(), y.enters.keys());
        mergeEvents(to, TriggerPhase::Stay, m.stays.keys(), y.stays.keys());
    }

    // The candidates are two sorted runs: the main one and the young one, of candidates found
    // since the main run was last rebuilt. Most steps find a few new candidates and drop a
    // few (a tool's fat box rebuilt further along its drag); merging them into hundreds of
    // kept ones every such step copied every candidate, so new ones wait in the young run and
    // dropped ones are only marked, until together they outnumber the main run. Each run's
    // events come out in key order, and the two are merged.
    void step(std::vector<TriggerEvent>& out) {
        out.clear();
        mainEvents.clear();
        youngEvents.clear();
        if (dirtyCount == 0) {
            stayAll(pairs, mainEvents);
            stayAll(young, youngEvents);
            writeEvents(out);
            return;
        }
        const std::span<const std::uint32_t> dirty(dirtySlots.data(), dirtyCount);
        foundCount = 0;
        // The few dirty slots that look for new candidates, picked without a branch on each.
        if (lookers.size() < dirtyCount) lookers.resize(dirtySlots.size());
        std::size_t lookerCount = 0;
        for (const std::uint32_t s : dirty) {
            lookers[lookerCount] = s;
            const Slot& slot = slots[s];
            lookerCount += slot.alive & slot.requery;
        }
        for (std::size_t k = 0; k < lookerCount; ++k) findCandidates(lookers[k]);
        if (foundCount) {
            // New candidates join the young run (kept sorted and free of dropped ones); finds
            // that are candidates already keep their state.
            const auto byKey = [](const Pair& x, const Pair& y) { return x.key < y.key; };
            const std::span<Pair> finds(found.data(), foundCount);
            std::sort(finds.begin(), finds.end(), byKey);
            fresh.clear();
            std::uint64_t last = 0;  // keys are never 0 (ids start at 1)
            for (const Pair& f : finds) {
                if (f.key == last) continue;
                last = f.key;
                if (!holds(pairs, f.key) && !holds(young, f.key)) fresh.push_back(f);
            }
            if (!fresh.empty()) {
                mergeRuns(young, fresh);
                young.swap(next);
            }
        }

        // One walk over each run, in key order: a pair keeps its answer while its shapes
        // moved less than its room, is tested again otherwise while their fat boxes overlap,
        // and dropped when they no longer do (or one is gone).
        touchingCount = 0;
        mainDropped += visitAll(pairs, mainEvents);
        const std::size_t youngDropped = visitAll(young, youngEvents);
        writeEvents(out);

        if (young.size() + mainDropped > std::max<std::size_t>(pairs.size(), 64)) {
            mergeRuns(pairs, young);
            pairs.swap(next);
            young.clear();
            mainDropped = 0;
        } else if (youngDropped) {
            std::erase_if(young, [](const Pair& p) { return !alive(p); });
        }

        // Removed proxies' pairs are retired now, so their slots may be reused.
        for (const std::uint32_t s : dirty) {
            Slot& slot = slots[s];
            slot.dirty = false;
            slot.requery = false;
            slot.stepped = true;
            slot.stepFat = slot.fat;
            if (!slot.alive) freeSlots.push_back(s);
        }
        dirtyCount = 0;
    }

    bool moveSlot(std::uint32_t slot, const TriggerShape& shape) {
        Slot& s = slots[slot];
        Body& body = bodies[slot];
        if (sameInput(body.source, shape)) {
            body.badShapeLogged = false;
            return true;
        }
        Geometry& g = built;
        if (const char* why = build(shape, g)) {
            if (!body.badShapeLogged)
                spdlog::warn("trigger area {} ({}) not moved, keeps its last shape: {}", s.id, kindName(shape.kind), why);
            body.badShapeLogged = true;
            return false;
        }
        body.badShapeLogged = false;
        body.source.kind = shape.kind;  // (a polygon's points reuse the room of the last ones)
        body.source.centre = shape.centre;
        body.source.halfSize = shape.halfSize;
        body.source.degrees = shape.degrees;
        body.source.radius = shape.radius;
        if (shape.kind == TriggerShape::Kind::Polygon) body.source.points = shape.points;
        if (body.geo.sameAs(g)) return true;
        // The fat box is stretched ahead of the motion (a drag keeps its candidates for a
        // few steps); a jump further than the shape's own size is a teleport, not a drag, and
        // would stretch the box over half the board.
        const b2Vec2 extent = g.aabb.upperBound - g.aabb.lowerBound;
        b2Vec2 displacement = g.aabb.GetCenter() - body.geo.aabb.GetCenter();
        displacement.x = std::clamp(displacement.x, -extent.x, extent.x);
        displacement.y = std::clamp(displacement.y, -extent.y, extent.y);
        travel[slot] += static_cast<double>(movedBy(body.geo, g) + 2 * std::max(body.geo.margin, g.margin));
        body.geo.assign(g);
        s.aabb = g.aabb;
        s.margin = g.margin;
        if (s.stepped && !s.moving) {
            s.moving = true;
            s.requery = true;  // placed partners were never candidates
            s.stepFat = kNoBox;
        }
        if (refit(slot, displacement)) s.requery = true;
        markDirty(slot);
        return true;
    }

    void makeMoving(std::uint32_t slot) {
        Slot& s = slots[slot];
        if (s.moving) return;
        s.moving = true;
        s.requery = true;
        s.stepFat = kNoBox;
        refit(slot, b2Vec2(0, 0));  // into the movers
        markDirty(slot);
    }
};

TriggerWorld::TriggerWorld() : impl_(std::make_unique<Impl>()) {}
TriggerWorld::~TriggerWorld() = default;
TriggerWorld::TriggerWorld(TriggerWorld&&) noexcept = default;
TriggerWorld& TriggerWorld::operator=(TriggerWorld&&) noexcept = default;

std::uint32_t TriggerWorld::add(const TriggerShape& shape, Motion motion) {
    Impl& w = *impl_;
    Geometry& g = w.built;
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
        w.travel.push_back(0);
        w.dirtySlots.push_back(0);
    } else {
        slot = w.freeSlots.back();
        w.freeSlots.pop_back();
    }
    Impl::Slot& s = w.slots[slot];
    Impl::Body& body = w.bodies[slot];
    body.geo.assign(g);
    body.source = shape;
    body.badShapeLogged = false;
    w.travel[slot] = 0;
    s.aabb = g.aabb;
    s.margin = g.margin;
    s.id = w.nextId++;
    s.alive = true;
    s.moving = motion == Motion::Moving;
    s.inMovers = false;
    s.stepped = false;
    s.stepFat = kNoBox;
    w.place(slot, g.aabb);
    s.requery = true;
    w.slotOfId.emplace(s.id, slot);
    w.markDirty(slot);
    return s.id;
}

TriggerWorld::Handle TriggerWorld::handle(std::uint32_t id) const {
    const auto found = impl_->slotOfId.find(id);
    if (found == impl_->slotOfId.end()) return {};
    return {id, found->second};
}

bool TriggerWorld::move(std::uint32_t id, const TriggerShape& shape) {
    Impl& w = *impl_;
    const auto found = w.slotOfId.find(id);
    if (found == w.slotOfId.end()) {
        spdlog::debug("trigger area {} not moved: no such area", id);
        return false;
    }
    return w.moveSlot(found->second, shape);
}

bool TriggerWorld::move(Handle h, const TriggerShape& shape) {
    Impl& w = *impl_;
    if (!w.live(h)) {
        spdlog::debug("trigger area {} not moved: no such area", h.id);
        return false;
    }
    return w.moveSlot(h.slot, shape);
}

void TriggerWorld::setMoving(std::uint32_t id) {
    Impl& w = *impl_;
    const auto found = w.slotOfId.find(id);
    if (found != w.slotOfId.end()) w.makeMoving(found->second);
}

void TriggerWorld::setMoving(Handle h) {
    if (impl_->live(h)) impl_->makeMoving(h.slot);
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
    w.unplace(found->second);
    s.alive = false;
    w.travel[found->second] = std::numeric_limits<double>::infinity();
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
    impl_->placedTree.Query(&picker, box);
    for (const Impl::Mover& m : impl_->movers)
        if (boxesMeet(m.fat, box)) impl_->pickAt(m.slot, point, out);
    std::sort(out.begin(), out.end());
}

}  // namespace spa
