// Binds collider components to the trigger world and delivers its events.
#include "platform/physics.hpp"

#include <algorithm>
#include <spdlog/spdlog.h>

#include "platform/engine.hpp"
#include "platform/trigger_world.hpp"

namespace spa {

namespace {
constexpr std::uint32_t kNoProxy = 0xffffffffu;
// Counts areas taken out (in any world): the step's delivery looks its two colliders up again
// only after a handler took one out.
std::uint64_t g_removals = 0;

}  // namespace

// ---- colliders ----------------------------------------------------------------------------

void Collider::onEnable() { engine().physics().add(*this); }
void Collider::onDisable() { engine().physics().remove(*this); }
void Collider::onDestroy() { engine().physics().forget(*this); }

bool Collider::overlapsPoint(Vec2 world) const {
    TriggerWorld probe;
    const std::uint32_t id = probe.add(worldShape());
    if (id == TriggerWorld::kInvalid) return false;
    std::vector<std::uint32_t> hits;
    probe.queryPoint(world, hits);
    return !hits.empty();
}

Collider::Sync Collider::syncToWorld() {
    const Affine w = transform().localToWorld();
    std::array<float, kKeySize> key;  // only the first n are compared and kept
    const std::size_t n = shapeKey(key.data());
    // Every comparison is made and the answers combined (&, not &&): which one differs
    // changes from collider to collider, so early outs would be guessed wrong.
    const bool samePose = synced_ & (w.a == syncedWorld_.a) & (w.b == syncedWorld_.b) & (w.c == syncedWorld_.c) &
                          (w.d == syncedWorld_.d) & (w.tx == syncedWorld_.tx) & (w.ty == syncedWorld_.ty);
    const bool fits = n <= kKeySize;  // a longer shape cannot be proved unchanged
    bool sameShape = synced_ & fits & (n == syncedKeyLen_);
    syncedWorld_ = w;
    // Compared and kept in one pass (a few numbers: a library copy and compare cost more).
    if (fits)
        for (std::size_t i = 0; i < n; ++i) {
            sameShape &= key[i] == syncedKey_[i];
            syncedKey_[i] = key[i];
        }
    syncedKeyLen_ = n;
    synced_ = true;
    if (!samePose) return Sync::Moved;
    return sameShape ? Sync::Same : Sync::Reshaped;
}

std::size_t BoxCollider2D::shapeKey(float* out) const {
    out[0] = offset.x, out[1] = offset.y, out[2] = size.x, out[3] = size.y;
    return 4;
}

std::size_t CircleCollider2D::shapeKey(float* out) const {
    out[0] = offset.x, out[1] = offset.y, out[2] = radius;
    return 3;
}

std::size_t PolygonCollider2D::shapeKey(float* out) const {
    // More points than the key holds cannot be proved unchanged: report "too long" and the
    // step re-sends the shape (the trigger world refuses more than 8 points anyway).
    if (3 + 2 * points.size() > kKeySize) return kKeySize + 1;
    out[0] = offset.x, out[1] = offset.y;
    out[2] = static_cast<float>(points.size());
    std::size_t n = 3;
    for (const Vec2& p : points) {
        out[n++] = p.x;
        out[n++] = p.y;
    }
    return n;
}

TriggerShape Collider::worldShape() const {
    TriggerShape s;
    worldShapeAt(transform().localToWorld(), s);
    return s;
}

void BoxCollider2D::worldShapeAt(const Affine& world, TriggerShape& out) const {
    const Transform& t = transform();
    const Vec3 centre = world.apply({offset.x, offset.y, 0});
    const Vec3 s = t.lossyScale();
    out.kind = TriggerShape::Kind::Box;
    out.centre = centre.xy();
    out.halfSize = {std::fabs(size.x * s.x) / 2, std::fabs(size.y * s.y) / 2};
    out.degrees = t.rotationZ();
    out.radius = 0;
    out.points.clear();
}

std::vector<Vec2> BoxCollider2D::localOutline() const {
    const Vec2 h{size.x / 2, size.y / 2};
    return {offset + Vec2{-h.x, -h.y}, offset + Vec2{h.x, -h.y}, offset + Vec2{h.x, h.y}, offset + Vec2{-h.x, h.y}};
}

void CircleCollider2D::worldShapeAt(const Affine& world, TriggerShape& out) const {
    const Vec3 centre = world.apply({offset.x, offset.y, 0});
    const Vec3 s = transform().lossyScale();
    out.kind = TriggerShape::Kind::Circle;
    out.centre = centre.xy();
    out.halfSize = {};
    out.degrees = 0;
    out.radius = std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.y));
    out.points.clear();
}

std::vector<Vec2> CircleCollider2D::localOutline() const {
    std::vector<Vec2> out;
    for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * 2 * kPi / 24;
        out.push_back(offset + Vec2{std::cos(a) * radius, std::sin(a) * radius});
    }
    return out;
}

void PolygonCollider2D::worldShapeAt(const Affine& world, TriggerShape& out) const {
    out.kind = TriggerShape::Kind::Polygon;
    out.centre = {};
    out.halfSize = {};
    out.degrees = 0;
    out.radius = 0;
    out.points.clear();
    for (const Vec2& p : points) out.points.push_back(world.apply({p.x + offset.x, p.y + offset.y, 0}).xy());
}

Vec2 PolygonCollider2D::worldCentre() const {
    if (points.empty()) return Collider::worldCentre();
    Vec2 sum;
    for (const Vec2& p : points) sum = sum + p;
    const Vec2 local = sum * (1.0f / static_cast<float>(points.size())) + offset;
    return transform().transformPoint({local.x, local.y, 0}).xy();
}

std::vector<Vec2> PolygonCollider2D::localOutline() const {
    std::vector<Vec2> out;
    for (const Vec2& p : points) out.push_back(p + offset);
    return out;
}

// ---- the step -------------------------------------------------------------------------------

Physics::Physics() : world_(std::make_unique<TriggerWorld>()) {}
Physics::~Physics() = default;

Physics::Entry* Physics::findSearched(std::uint32_t id) {
    auto it = std::lower_bound(colliders_.begin(), colliders_.end(), id,
                               [](const Entry& e, std::uint32_t v) { return e.id < v; });
    return it != colliders_.end() && it->id == id && it->collider ? &*it : nullptr;
}

const Physics::Entry* Physics::findRemoved(std::uint32_t id) const {
    // Sorted by id at the start of each step's delivery; few entries outside a scene's end.
    auto it = std::lower_bound(removed_.begin(), removed_.end(), id,
                               [](const Entry& e, std::uint32_t v) { return e.id < v; });
    if (it != removed_.end() && it->id == id) return &*it;
    for (const Entry& e : removed_)  // removed since the sort (by a handler of this step)
        if (e.id == id) return &e;
    return nullptr;
}

void Physics::add(Collider& c) {
    if (c.proxy_ != kNoProxy) return;
    const std::uint32_t id = world_->add(c.worldShape(), c.moving ? Motion::Moving : Motion::Placed);
    if (id == TriggerWorld::kInvalid) {
        spdlog::warn("trigger area of '{}' ({}) has unusable geometry; it senses nothing", c.gameObject().path(),
                     c.className());
        return;
    }
    c.proxy_ = id;
    c.handle_ = world_->handle(id);
    c.worldMoving_ = c.moving;
    colliders_.push_back({id, &c, c.lifeToken()});
    c.gameObject().colliders_.push_back(&c);
    c.synced_ = false;
    c.syncToWorld();
    // Looked at once more in the next step: code often sets the size right after adding.
    queue(c);
}

void Collider::shapeChanged() {
    if (proxy_ != kNoProxy) engine().physics().queue(*this);
}

void Physics::remove(Collider& c) {
    if (c.proxy_ == kNoProxy) return;
    ++g_removals;
    if (Entry* e = find(c.proxy_)) {
        removed_.push_back(*e);
        e->collider = nullptr;
        e->token.reset();
        ++dead_;
    }
    std::erase(c.gameObject().colliders_, &c);
    world_->remove(c.proxy_);
    c.lastProxy_ = c.proxy_;
    c.proxy_ = kNoProxy;
    c.handle_ = {};
    c.queued_ = false;  // a queued id that is gone is skipped by the step
}

void Physics::forget(Collider& c) {
    const std::uint32_t id = c.lastProxy_;
    if (id == kNoProxy) return;
    auto gone = std::find_if(removed_.begin(), removed_.end(), [&](const Entry& e) { return e.id == id; });
    if (gone == removed_.end()) return;
    removed_.erase(gone);
    std::vector<std::uint32_t> others;
    std::erase_if(pairs(), [&](std::uint64_t key) {
        const auto a = static_cast<std::uint32_t>(key >> 32), b = static_cast<std::uint32_t>(key);
        if (a != id && b != id) return false;
        others.push_back(a == id ? b : a);
        return true;
    });
    for (std::uint32_t o : others) {
        const Entry* e = find(o);
        if (!e) e = findRemoved(o);
        if (!e || !e->token->alive) continue;
        GameObject& target = e->collider->gameObject();
        std::shared_ptr<LifeToken> token = e->token;
        if (!(target.triggerHooks_ & Component::kExitHook)) continue;
        for (std::size_t i = 0; i < target.components().size() && token->alive; ++i) {
            Component& comp = *target.components()[i];
            if ((comp.triggerHooks_ & Component::kExitHook) && comp.enabled() && target.activeInHierarchy())
                comp.onTriggerExit(c);
        }
    }
}

std::size_t Physics::overlapCount() const { return pairs().size(); }

std::vector<std::pair<Collider*, Collider*>> Physics::overlaps() const {
    std::vector<std::pair<Collider*, Collider*>> out;
    for (const std::uint64_t key : pairs()) {
        const Entry* ea = find(static_cast<std::uint32_t>(key >> 32));
        const Entry* eb = find(static_cast<std::uint32_t>(key));
        if (ea && eb) out.emplace_back(ea->collider, eb->collider);
    }
    return out;
}

void Physics::step() {
    // Removed entries are dropped once they are half the list: lookups skip them until then.
    if (dead_ * 2 > colliders_.size()) {
        std::erase_if(colliders_, [](const Entry& e) { return e.collider == nullptr; });
        dead_ = 0;
    }
    // Only queued shapes follow their transforms; an unchanged one costs the trigger world
    // nothing. (Swapped out first: nothing below queues, but a handler later in the step may.)
    queueScratch_.swap(queue_);
    queue_.clear();
    for (std::uint32_t id : queueScratch_) {
        Entry* e = find(id);
        if (!e) continue;
        Collider& c = *e->collider;
        c.queued_ = false;
        ++synced_;
        if (!e->token->alive) continue;
        const Collider::Sync sync = c.syncToWorld();
        // A new pose makes an area a moving one; new numbers on an area that has not been
        // through a step yet are still its placing (code sets the size after adding).
        if ((c.moving || sync == Collider::Sync::Moved) && !c.worldMoving_) {
            world_->setMoving(c.handle_);
            c.worldMoving_ = true;
        }
        if (sync != Collider::Sync::Same) {
            // The sync has just computed the object's matrix: the shape is built from it.
            c.worldShapeAt(c.syncedWorld_, shapeScratch_);
            world_->move(c.handle_, shapeScratch_);
        }
    }
    queueScratch_.clear();
    std::vector<TriggerEvent>& events = events_;
    world_->step(events);
    pairsFromEvents_ = true;  // the overlaps are now this step's enters and stays
    std::sort(removed_.begin(), removed_.end(), [](const Entry& x, const Entry& y) { return x.id < y.id; });
    auto lookup = [&](std::uint32_t id, bool allowRemoved) -> Collider* {
        if (const Entry* e = find(id)) return e->token->alive ? e->collider : nullptr;
        if (!allowRemoved) return nullptr;
        const Entry* r = findRemoved(id);
        return r && r->token->alive ? r->collider : nullptr;
    };
    // To the components of self's object that answer this phase.
    auto deliver = [](const TriggerEvent& ev, std::uint8_t hook, Collider& self, Collider& other) {
        GameObject& target = self.gameObject();
        // A component whose class does not answer this event would do nothing with it: it is
        // passed over (and an object with none such costs one test). Skipping calls nothing,
        // so what a handler does to the others is seen exactly as before.
        if (!(target.triggerHooks_ & hook)) return;
        // Nothing is freed during the step (destroys wait for the end of the frame), so the
        // token is read in place rather than copied (a copy is two atomic counts).
        const LifeToken* otherToken = other.lifeToken().get();
        for (std::size_t i = 0; i < target.components().size(); ++i) {
            if (!otherToken->alive) break;
            Component& c = *target.components()[i];
            if (!(c.triggerHooks_ & hook) || !c.enabled() || !target.activeInHierarchy()) continue;
            switch (ev.phase) {
                case TriggerPhase::Enter: c.onTriggerEnter(other); break;
                case TriggerPhase::Stay: c.onTriggerStay(other); break;
                case TriggerPhase::Exit: c.onTriggerExit(other); break;
            }
        }
    };
    static_assert(static_cast<int>(TriggerPhase::Enter) == 0 && static_cast<int>(TriggerPhase::Stay) == 1 &&
                  static_cast<int>(TriggerPhase::Exit) == 2);
    static constexpr std::uint8_t kHookOf[3] = {Component::kEnterHook, Component::kStayHook, Component::kExitHook};
    for (const TriggerEvent& ev : events) {
        const bool exit = ev.phase == TriggerPhase::Exit;
        const std::uint8_t hook = kHookOf[static_cast<int>(ev.phase)];
        const std::uint64_t seen = g_removals;
        Collider* colliderA = lookup(ev.a, exit);
        Collider* colliderB = lookup(ev.b, exit);
        if (!colliderA || !colliderB) continue;
        deliver(ev, hook, *colliderA, *colliderB);
        // Looked up again for the second side when a handler took an area out (it may disable
        // either collider; nothing else changes what a lookup finds during the step).
        if (seen != g_removals) {
            colliderA = lookup(ev.a, exit);
            colliderB = lookup(ev.b, exit);
            if (!colliderA || !colliderB) continue;
        }
        deliver(ev, hook, *colliderB, *colliderA);
    }
    removed_.clear();
}

std::vector<std::uint64_t>& Physics::pairs() const {
    if (!pairsFromEvents_) return pairs_;
    pairsFromEvents_ = false;
    // Events come exits first, then enters, then stays, each run sorted by (a, b); a pair is
    // never both an enter and a stay.
    auto key = [](const TriggerEvent& ev) { return (std::uint64_t{ev.a} << 32) | ev.b; };
    std::size_t exits = 0;
    while (exits < events_.size() && events_[exits].phase == TriggerPhase::Exit) ++exits;
    std::size_t stays = exits;
    while (stays < events_.size() && events_[stays].phase == TriggerPhase::Enter) ++stays;
    pairs_.clear();
    pairs_.reserve(events_.size() - exits);
    std::size_t n = exits, s = stays;
    while (n < stays && s < events_.size())
        pairs_.push_back(key(key(events_[n]) < key(events_[s]) ? events_[n++] : events_[s++]));
    while (n < stays) pairs_.push_back(key(events_[n++]));
    while (s < events_.size()) pairs_.push_back(key(events_[s++]));
    return pairs_;
}

Collider* Physics::pick(Vec2 world) const {
    std::vector<std::uint32_t> hits;
    world_->queryPoint(world, hits);
    Collider* best = nullptr;
    float bestZ = 0;
    std::uint32_t bestId = 0;
    for (std::uint32_t id : hits) {
        const Entry* e = find(id);
        if (!e || !e->token->alive) continue;
        Collider* c = e->collider;
        if (c->gameObject().destroyPending() || !c->receivesPointer) continue;
        const float z = c->transform().position().z;
        // Ids grow with registration: a larger id is the more recent area.
        if (!best || z < bestZ || (z == bestZ && id > bestId)) {
            best = c;
            bestZ = z;
            bestId = id;
        }
    }
    return best;
}

}  // namespace spa
