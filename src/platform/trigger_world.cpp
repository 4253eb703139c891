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
// - Only proxies marked dirty (added, moved, removed) since the last step touch the tree in
//   step(); pairs of two clean proxies are carried over unchanged. Tree hits are candidates
//   only (fat AABBs): tight AABBs, then b2TestOverlap, decide.
// - Pairs are kept sorted by (a << 32 | b); keeping, finding and diffing are merges of sorted
//   runs, which gives the documented event order without any hash-map iteration.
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

// A shape baked for Box2D plus its tight AABB.
struct Geometry {
    b2PolygonShape polygon;
    b2CircleShape circle;
    bool isCircle = false;
    b2AABB aabb{};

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
    struct Slot {
        Geometry geo;
        TriggerShape source;  // what geo was built from
        std::uint32_t id = kInvalid;
        std::int32_t treeProxy = b2_nullNode;
        bool alive = false;
        bool dirty = false;  // added, moved or removed since the last step
        bool moving = true;  // pairs with placed areas too
        bool stepped = false;  // has been through a step (moves before it are its placing)
        bool badShapeLogged = false;  // since its last good move (a scale-to-zero tween
                                      // would otherwise warn every step)
    };
    struct Pair {
        std::uint64_t key;  // a << 32 | b, a < b
        std::uint32_t slotA, slotB;
    };

    b2DynamicTree tree;
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;   // may be handed out now
    std::vector<std::uint32_t> dirtySlots;  // each slot at most once (its dirty flag)
    std::unordered_map<std::uint32_t, std::uint32_t> slotOfId;  // live proxies only
    std::vector<Pair> pairs;  // overlapping at the last step, sorted by key
    std::uint32_t nextId = 1;

    // Scratch, kept to avoid allocating every step.
    std::vector<Pair> found, next;
    std::vector<TriggerEvent> exits, enters, stays;

    void markDirty(std::uint32_t slot) {
        Slot& s = slots[slot];
        if (s.dirty) return;
        s.dirty = true;
        dirtySlots.push_back(slot);
    }

    Pair makePair(std::uint32_t s1, std::uint32_t s2) const {
        std::uint32_t a = slots[s1].id, b = slots[s2].id;
        if (a > b) {
            std::swap(a, b);
            std::swap(s1, s2);
        }
        return {(std::uint64_t{a} << 32) | b, s1, s2};
    }

    // Tree callback for one dirty proxy: confirms candidates and records new pairs.
    struct Finder {
        Impl* world;
        std::uint32_t self;
        bool QueryCallback(std::int32_t node) {
            const std::uint32_t other = fromUserData(world->tree.GetUserData(node));
            if (other == self) return true;
            const Slot& me = world->slots[self];
            const Slot& it = world->slots[other];
            // Two dirty proxies find each other; the one with the smaller id records the pair.
            if (it.dirty && it.id < me.id) return true;
            if (!me.moving && !it.moving) return true;  // two placed areas never pair
            if (!b2TestOverlap(me.geo.aabb, it.geo.aabb)) return true;
            if (!b2TestOverlap(&me.geo.shape(), 0, &it.geo.shape(), 0, identity(), identity())) return true;
            world->found.push_back(world->makePair(self, other));
            return true;
        }
    };

    struct PointPicker {
        const Impl* world;
        b2Vec2 point;
        std::vector<std::uint32_t>* out;
        bool QueryCallback(std::int32_t node) {
            const Slot& s = world->slots[fromUserData(world->tree.GetUserData(node))];
            if (s.geo.shape().TestPoint(identity(), point)) out->push_back(s.id);
            return true;
        }
    };

    void step(std::vector<TriggerEvent>& out) {
        found.clear();
        for (const std::uint32_t s : dirtySlots) {
            if (!slots[s].alive) continue;
            Finder finder{this, s};
            tree.Query(&finder, slots[s].geo.aabb);
        }
        const auto byKey = [](const Pair& x, const Pair& y) { return x.key < y.key; };
        std::sort(found.begin(), found.end(), byKey);

        // next = (last step's pairs between clean proxies) merged with the pairs found now.
        // The two runs are disjoint: every found pair has a dirty member.
        next.clear();
        std::size_t j = 0;
        for (const Pair& p : pairs) {
            if (slots[p.slotA].dirty || slots[p.slotB].dirty) continue;
            while (j < found.size() && found[j].key < p.key) next.push_back(found[j++]);
            next.push_back(p);
        }
        next.insert(next.end(), found.begin() + static_cast<std::ptrdiff_t>(j), found.end());

        exits.clear();
        enters.clear();
        stays.clear();
        const auto event = [](TriggerPhase phase, std::uint64_t key) {
            return TriggerEvent{phase, static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key)};
        };
        std::size_t i = 0;
        j = 0;
        while (i < pairs.size() || j < next.size()) {
            if (j == next.size() || (i < pairs.size() && pairs[i].key < next[j].key)) {
                exits.push_back(event(TriggerPhase::Exit, pairs[i++].key));
            } else if (i == pairs.size() || next[j].key < pairs[i].key) {
                enters.push_back(event(TriggerPhase::Enter, next[j++].key));
            } else {
                stays.push_back(event(TriggerPhase::Stay, next[j++].key));
                ++i;
            }
        }
        out.clear();
        out.reserve(exits.size() + enters.size() + stays.size());
        out.insert(out.end(), exits.begin(), exits.end());
        out.insert(out.end(), enters.begin(), enters.end());
        out.insert(out.end(), stays.begin(), stays.end());
        pairs.swap(next);

        // Removed proxies' pairs are retired now, so their slots may be reused.
        for (const std::uint32_t s : dirtySlots) {
            slots[s].dirty = false;
            slots[s].stepped = true;
            if (!slots[s].alive) freeSlots.push_back(s);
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
    } else {
        slot = w.freeSlots.back();
        w.freeSlots.pop_back();
    }
    Impl::Slot& s = w.slots[slot];
    s.geo = g;
    s.source = shape;
    s.id = w.nextId++;
    s.alive = true;
    s.moving = motion == Motion::Moving;
    s.stepped = false;
    s.badShapeLogged = false;
    s.treeProxy = w.tree.CreateProxy(g.aabb, toUserData(slot));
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
    if (sameInput(s.source, shape)) {
        s.badShapeLogged = false;
        return true;
    }
    Geometry g;
    if (const char* why = build(shape, g)) {
        if (!s.badShapeLogged)
            spdlog::warn("trigger area {} ({}) not moved, keeps its last shape: {}", id, kindName(shape.kind), why);
        s.badShapeLogged = true;
        return false;
    }
    s.badShapeLogged = false;
    s.source = shape;
    if (s.geo.sameAs(g)) return true;
    const b2Vec2 displacement = g.aabb.GetCenter() - s.geo.aabb.GetCenter();
    s.geo = g;
    if (s.stepped) s.moving = true;
    w.tree.MoveProxy(s.treeProxy, g.aabb, displacement);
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

std::size_t TriggerWorld::overlapCount() const { return impl_->pairs.size(); }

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
