// Binds collider components to the trigger world and delivers its events.
#include "platform/physics.hpp"

#include <algorithm>
#include <spdlog/spdlog.h>

#include "platform/engine.hpp"
#include "platform/trigger_world.hpp"

namespace spa {

namespace {
constexpr std::uint32_t kNoProxy = 0xffffffffu;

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

bool Collider::unchangedSinceSync() {
    const Affine w = transform().localToWorld();
    std::array<float, kKeySize> key{};
    const std::size_t n = shapeKey(key.data());
    const bool same = synced_ && n <= kKeySize && n == syncedKeyLen_ && key == syncedKey_ && w.a == syncedWorld_.a &&
                      w.b == syncedWorld_.b && w.c == syncedWorld_.c && w.d == syncedWorld_.d &&
                      w.tx == syncedWorld_.tx && w.ty == syncedWorld_.ty;
    syncedWorld_ = w;
    syncedKey_ = key;
    syncedKeyLen_ = n;
    synced_ = true;
    return same;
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

TriggerShape BoxCollider2D::worldShape() const {
    const Transform& t = transform();
    const Vec3 centre = t.transformPoint({offset.x, offset.y, 0});
    const Vec3 s = t.lossyScale();
    return TriggerShape::box(centre.xy(), {std::fabs(size.x * s.x) / 2, std::fabs(size.y * s.y) / 2}, t.rotationZ());
}

std::vector<Vec2> BoxCollider2D::localOutline() const {
    const Vec2 h{size.x / 2, size.y / 2};
    return {offset + Vec2{-h.x, -h.y}, offset + Vec2{h.x, -h.y}, offset + Vec2{h.x, h.y}, offset + Vec2{-h.x, h.y}};
}

TriggerShape CircleCollider2D::worldShape() const {
    const Transform& t = transform();
    const Vec3 centre = t.transformPoint({offset.x, offset.y, 0});
    const Vec3 s = t.lossyScale();
    return TriggerShape::circle(centre.xy(), std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.y)));
}

std::vector<Vec2> CircleCollider2D::localOutline() const {
    std::vector<Vec2> out;
    for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * 2 * kPi / 24;
        out.push_back(offset + Vec2{std::cos(a) * radius, std::sin(a) * radius});
    }
    return out;
}

TriggerShape PolygonCollider2D::worldShape() const {
    const Transform& t = transform();
    const Affine m = t.localToWorld();
    std::vector<Vec2> world;
    world.reserve(points.size());
    for (const Vec2& p : points) world.push_back(m.apply({p.x + offset.x, p.y + offset.y, 0}).xy());
    return TriggerShape::polygon(std::move(world));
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

void Physics::add(Collider& c) {
    if (c.proxy_ != kNoProxy) return;
    const std::uint32_t id = world_->add(c.worldShape());
    if (id == TriggerWorld::kInvalid) {
        spdlog::warn("trigger area of '{}' ({}) has unusable geometry; it senses nothing", c.gameObject().path(),
                     c.className());
        return;
    }
    c.proxy_ = id;
    colliders_[id] = {&c, c.lifeToken(), nextOrder_++};
    c.synced_ = false;
    c.unchangedSinceSync();
}

void Physics::remove(Collider& c) {
    if (c.proxy_ == kNoProxy) return;
    auto it = colliders_.find(c.proxy_);
    if (it != colliders_.end()) {
        removed_[c.proxy_] = it->second;
        colliders_.erase(it);
    }
    world_->remove(c.proxy_);
    c.lastProxy_ = c.proxy_;
    c.proxy_ = kNoProxy;
}

void Physics::forget(Collider& c) {
    const std::uint32_t id = c.lastProxy_;
    if (id == kNoProxy || !removed_.count(id)) return;
    removed_.erase(id);
    std::vector<std::uint32_t> others;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->first == id || it->second == id) {
            others.push_back(it->first == id ? it->second : it->first);
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    for (std::uint32_t o : others) {
        Entry* e = nullptr;
        if (auto it = colliders_.find(o); it != colliders_.end()) e = &it->second;
        else if (auto r = removed_.find(o); r != removed_.end()) e = &r->second;
        if (!e || !e->token->alive) continue;
        GameObject& target = e->collider->gameObject();
        std::shared_ptr<LifeToken> token = e->token;
        for (std::size_t i = 0; i < target.components().size() && token->alive; ++i) {
            Component& comp = *target.components()[i];
            if (comp.enabled() && target.activeInHierarchy()) comp.onTriggerExit(c);
        }
    }
}

std::size_t Physics::overlapCount() const { return pairs_.size(); }

std::vector<std::pair<Collider*, Collider*>> Physics::overlaps() const {
    std::vector<std::pair<Collider*, Collider*>> out;
    for (auto& [a, b] : pairs_) {
        auto ia = colliders_.find(a), ib = colliders_.find(b);
        if (ia != colliders_.end() && ib != colliders_.end()) out.emplace_back(ia->second.collider, ib->second.collider);
    }
    return out;
}

void Physics::step() {
    // Shapes follow their transforms; an unchanged shape costs the trigger world nothing.
    std::vector<std::uint32_t> ids;
    ids.reserve(colliders_.size());
    for (auto& [id, e] : colliders_) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (std::uint32_t id : ids) {
        Entry& e = colliders_[id];
        if (e.token->alive && !e.collider->unchangedSinceSync()) world_->move(id, e.collider->worldShape());
    }
    std::vector<TriggerEvent> events;
    world_->step(events);
    auto& pairs = pairs_;
    auto lookup = [&](std::uint32_t id, bool allowRemoved) -> Collider* {
        auto it = colliders_.find(id);
        if (it != colliders_.end()) return it->second.token->alive ? it->second.collider : nullptr;
        if (!allowRemoved) return nullptr;
        auto r = removed_.find(id);
        return r != removed_.end() && r->second.token->alive ? r->second.collider : nullptr;
    };
    for (const TriggerEvent& ev : events) {
        if (ev.phase == TriggerPhase::Exit) pairs.erase({ev.a, ev.b});
        else pairs.insert({ev.a, ev.b});
    }
    for (const TriggerEvent& ev : events) {
        const bool exit = ev.phase == TriggerPhase::Exit;
        // Looked up again for each side: a handler may disable or destroy either collider.
        for (int side = 0; side < 2; ++side) {
            Collider* self = lookup(side == 0 ? ev.a : ev.b, exit);
            Collider* other = lookup(side == 0 ? ev.b : ev.a, exit);
            if (!self || !other) continue;
            Collider* otherRef = other;
            std::shared_ptr<LifeToken> otherToken = other->lifeToken();
            GameObject& target = self->gameObject();
            for (std::size_t i = 0; i < target.components().size(); ++i) {
                if (!otherToken->alive) break;
                Component& c = *target.components()[i];
                if (!c.isActiveAndEnabled() && !exit) continue;
                if (exit && !(c.enabled() && target.activeInHierarchy())) continue;
                switch (ev.phase) {
                    case TriggerPhase::Enter: c.onTriggerEnter(*otherRef); break;
                    case TriggerPhase::Stay: c.onTriggerStay(*otherRef); break;
                    case TriggerPhase::Exit: c.onTriggerExit(*otherRef); break;
                }
            }
        }
    }
    removed_.clear();
}

Collider* Physics::pick(Vec2 world) const {
    std::vector<std::uint32_t> hits;
    world_->queryPoint(world, hits);
    Collider* best = nullptr;
    float bestZ = 0;
    std::uint64_t bestOrder = 0;
    for (std::uint32_t id : hits) {
        auto it = colliders_.find(id);
        if (it == colliders_.end() || !it->second.token->alive) continue;
        Collider* c = it->second.collider;
        if (c->gameObject().destroyPending() || !c->receivesPointer) continue;
        const float z = c->transform().position().z;
        if (!best || z < bestZ || (z == bestZ && it->second.order > bestOrder)) {
            best = c;
            bestZ = z;
            bestOrder = it->second.order;
        }
    }
    return best;
}

}  // namespace spa
