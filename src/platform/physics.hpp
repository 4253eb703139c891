// Trigger areas on objects and the physics step that reports their overlaps.
//
// Colliders register with the engine's Physics while they are enabled and their object is
// active; disabling or deactivating one takes it out of the trigger world, which ends its
// overlaps (an exit is delivered to the components of both objects where they still live).
// Each fixed step the colliders' world shapes are refreshed from their transforms, the trigger
// world diffs the overlaps, and the events are delivered exits first, then enters, then stays,
// each in the order of the colliders' registration (deterministic, whatever the hash order).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/reflection.hpp"

namespace spa {

class TriggerWorld;
struct TriggerShape;

class Collider : public Component {
    SPA_COMPONENT(Collider, Component)
public:
    bool isTrigger = true;
    Vec2 offset;
    // Whether a pointer press can land on this area. A tool's working part (a trigger child
    // under the tool's own area) turns it off so presses reach the tool itself.
    bool receivesPointer = true;
    static void bind(ClassBuilder<Collider>& b) {
        b.field("isTrigger", &Collider::isTrigger).field("offset", &Collider::offset);
        b.field("receivesPointer", &Collider::receivesPointer);
    }
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    // The area in world space, from the object's current transform.
    virtual TriggerShape worldShape() const = 0;
    // Local-space outline for drawing and debugging (closed polygon; circles approximated).
    virtual std::vector<Vec2> localOutline() const = 0;
    bool overlapsPoint(Vec2 world) const;
    // The middle of the area in world space (where a pointer aims to hit it).
    virtual Vec2 worldCentre() const { return transform().transformPoint({offset.x, offset.y, 0}).xy(); }

protected:
    // Writes the shape's own numbers (offset, size, points...) into out (room for kKeySize
    // floats) and returns how many; the physics step skips areas whose key and transform
    // have not changed since the last step.
    static constexpr std::size_t kKeySize = 24;
    virtual std::size_t shapeKey(float* out) const = 0;

private:
    friend class Physics;
    bool unchangedSinceSync();
    std::uint32_t proxy_ = 0xffffffffu;
    std::uint32_t lastProxy_ = 0xffffffffu;
    Affine syncedWorld_{};
    std::array<float, kKeySize> syncedKey_{};
    std::size_t syncedKeyLen_ = 0;
    bool synced_ = false;
};

class BoxCollider2D : public Collider {
    SPA_COMPONENT(BoxCollider2D, Collider)
public:
    Vec2 size{1, 1};
    static void bind(ClassBuilder<BoxCollider2D>& b) { b.field("size", &BoxCollider2D::size); }
    TriggerShape worldShape() const override;
    std::vector<Vec2> localOutline() const override;

protected:
    std::size_t shapeKey(float* out) const override;
};

class CircleCollider2D : public Collider {
    SPA_COMPONENT(CircleCollider2D, Collider)
public:
    float radius = 0.5f;
    static void bind(ClassBuilder<CircleCollider2D>& b) { b.field("radius", &CircleCollider2D::radius); }
    TriggerShape worldShape() const override;
    std::vector<Vec2> localOutline() const override;

protected:
    std::size_t shapeKey(float* out) const override;
};

class PolygonCollider2D : public Collider {
    SPA_COMPONENT(PolygonCollider2D, Collider)
public:
    std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}};
    static void bind(ClassBuilder<PolygonCollider2D>& b) { b.field("points", &PolygonCollider2D::points); }
    TriggerShape worldShape() const override;
    std::vector<Vec2> localOutline() const override;
    Vec2 worldCentre() const override;

protected:
    std::size_t shapeKey(float* out) const override;
};

class Physics {
public:
    Physics();
    ~Physics();
    void add(Collider& c);
    void remove(Collider& c);
    // A destroyed area ends its overlaps at once: the other sides hear the exit while the
    // area still exists, since it will not be there at the next step.
    void forget(Collider& c);
    // One fixed step: refresh shapes, diff overlaps, deliver events.
    void step();
    // The topmost active collider under a world point that receives the pointer (nearest the
    // camera, then the most recently registered), or nullptr.
    Collider* pick(Vec2 world) const;
    std::size_t colliderCount() const { return colliders_.size(); }
    std::size_t overlapCount() const;
    // Every pair overlapping after the last step, for the debug view and the driver.
    std::vector<std::pair<Collider*, Collider*>> overlaps() const;

private:
    struct Entry {
        Collider* collider;
        std::shared_ptr<LifeToken> token;
        std::uint64_t order;
    };
    std::unique_ptr<TriggerWorld> world_;
    std::unordered_map<std::uint32_t, Entry> colliders_;
    std::unordered_map<std::uint32_t, Entry> removed_;  // taken out since the last step: exits pending
    std::set<std::pair<std::uint32_t, std::uint32_t>> pairs_;  // overlapping after the last step
    std::uint64_t nextOrder_ = 0;
};

}  // namespace spa
