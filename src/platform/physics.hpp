// Trigger areas on objects and the physics step that reports their overlaps.
//
// Colliders register with the engine's Physics while they are enabled and their object is
// active; disabling or deactivating one takes it out of the trigger world, which ends its
// overlaps (an exit is delivered to the components of both objects where they still live).
// Each fixed step the world shapes of the colliders that were queued since the last step are
// refreshed from their transforms, the trigger world diffs the overlaps, and the events are
// delivered exits first, then enters, then stays, each in the order of the colliders'
// registration (deterministic, whatever the hash order).
//
// Cost follows what moves: a collider is queued when it registers, when a transform above or
// at its object changes (Transform::changed) and when one of its fields is set through the
// reflection (content, animation field tracks, the driver). Game code that writes a shape's
// numbers directly after registering calls shapeChanged(). A collider that is not queued is
// not looked at, so a scene at rest costs the step only its overlapping pairs' stays.
//
// Placed and moving areas: a collider counts as placed until its transform changes (at any
// time after it registered) or its shape numbers change after its first step; two placed areas are never paired and so never report each other (as in the usual
// engines, where two static sensors do not). A scene whose two unmoving areas must see each
// other marks one of them `moving` in its content.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/reflection.hpp"
#include "platform/trigger_world.hpp"

namespace spa {

class Collider : public Component {
    SPA_COMPONENT(Collider, Component)
public:
    bool isTrigger = true;
    Vec2 offset;
    // Whether a pointer press can land on this area. A tool's working part (a trigger child
    // under the tool's own area) turns it off so presses reach the tool itself.
    bool receivesPointer = true;
    // Pairs with areas that never moved from the start (see the note at the top).
    bool moving = false;
    static void bind(ClassBuilder<Collider>& b) {
        b.field("isTrigger", &Collider::isTrigger).field("offset", &Collider::offset);
        b.field("receivesPointer", &Collider::receivesPointer).field("moving", &Collider::moving);
    }
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void fieldChanged() override { shapeChanged(); }
    // Code that writes offset, size, radius, points or moving of a registered collider calls
    // this, so the next step looks at it again.
    void shapeChanged();
    // The area in world space, from the object's current transform.
    TriggerShape worldShape() const;
    // The same from a given object-to-world matrix (the step's sync has just computed it),
    // written over `out` so that a polygon's points reuse its room.
    virtual void worldShapeAt(const Affine& world, TriggerShape& out) const = 0;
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
    enum class Sync { Same, Reshaped, Moved };
    // Compares the transform and shape numbers with the last sync and records the new ones.
    Sync syncToWorld();
    std::uint32_t proxy_ = 0xffffffffu;
    std::uint32_t lastProxy_ = 0xffffffffu;
    TriggerWorld::Handle handle_;  // proxy_ and where it sits, for the step's moves
    bool queued_ = false;
    bool worldMoving_ = false;  // told the trigger world it is a moving area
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
    void worldShapeAt(const Affine& world, TriggerShape& out) const override;
    std::vector<Vec2> localOutline() const override;

protected:
    std::size_t shapeKey(float* out) const override;
};

class CircleCollider2D : public Collider {
    SPA_COMPONENT(CircleCollider2D, Collider)
public:
    float radius = 0.5f;
    static void bind(ClassBuilder<CircleCollider2D>& b) { b.field("radius", &CircleCollider2D::radius); }
    void worldShapeAt(const Affine& world, TriggerShape& out) const override;
    std::vector<Vec2> localOutline() const override;

protected:
    std::size_t shapeKey(float* out) const override;
};

class PolygonCollider2D : public Collider {
    SPA_COMPONENT(PolygonCollider2D, Collider)
public:
    std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}};
    static void bind(ClassBuilder<PolygonCollider2D>& b) { b.field("points", &PolygonCollider2D::points); }
    void worldShapeAt(const Affine& world, TriggerShape& out) const override;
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
    std::size_t colliderCount() const { return colliders_.size() - dead_; }
    // Queues a registered collider for the next step (transform or shape may have changed).
    void queue(Collider& c) {
        if (c.queued_ || c.proxy_ == 0xffffffffu) return;  // queued already, or not registered
        c.queued_ = true;
        queue_.push_back(c.proxy_);
    }
    // How many colliders the steps so far have looked at: a scene at rest adds nothing.
    std::uint64_t collidersSynced() const { return synced_; }
    std::size_t overlapCount() const;
    // Every pair overlapping after the last step, for the debug view and the driver.
    std::vector<std::pair<Collider*, Collider*>> overlaps() const;

private:
    struct Entry {
        std::uint32_t id;  // the trigger world's proxy id: ids only grow, so id order is
                           // registration order
        Collider* collider;  // null once removed (until the list is compacted)
        std::shared_ptr<LifeToken> token;
    };
    // Ids are handed out one after another and removed entries stay in place until the list
    // is compacted, so an id usually sits at its distance from the first one (inline: the
    // step's delivery looks up both sides of every event).
    Entry* find(std::uint32_t id) {
        if (!colliders_.empty()) {
            const std::uint32_t offset = id - colliders_.front().id;  // wraps for smaller ids
            if (offset < colliders_.size() && colliders_[offset].id == id)
                return colliders_[offset].collider ? &colliders_[offset] : nullptr;
        }
        return findSearched(id);
    }
    const Entry* find(std::uint32_t id) const { return const_cast<Physics*>(this)->find(id); }
    Entry* findSearched(std::uint32_t id);
    const Entry* findRemoved(std::uint32_t id) const;
    // pairs_ as it stands: after a step the overlapping pairs are that step's enters and
    // stays, so the list is merged from them only when someone asks (see pairsFromEvents_).
    std::vector<std::uint64_t>& pairs() const;
    std::unique_ptr<TriggerWorld> world_;
    std::vector<Entry> colliders_;  // sorted by id
    std::size_t dead_ = 0;          // removed entries still in colliders_
    std::vector<Entry> removed_;    // taken out since the last step: exits pending
    std::vector<std::uint32_t> queue_, queueScratch_;  // proxy ids to look at in the next step
    TriggerShape shapeScratch_;  // each queued shape is written here (no allocation a move)
    std::vector<TriggerEvent> events_;
    // Overlapping after the last step, as a << 32 | b, sorted. The trigger world reports every
    // pair that went on overlapping as a stay and every new one as an enter, each run sorted,
    // so while pairsFromEvents_ is set the list is events_'s enters and stays and is merged
    // from them on demand (the debug view, the driver, a destroyed area's exits): a step
    // costs nothing for it.
    mutable std::vector<std::uint64_t> pairs_;
    mutable bool pairsFromEvents_ = false;
    std::uint64_t synced_ = 0;
};

}  // namespace spa
