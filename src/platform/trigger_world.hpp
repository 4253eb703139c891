// Trigger overlaps: the whole of the game's "physics". There is no rigid-body simulation in
// the spa; dragged tools only need to know when they start touching a bubble, a drop or a
// hair, while they keep touching it (every fixed step) and when they let go of it.
//
// This layer is game-agnostic: it sees proxies with world-space geometry and hands back
// pairs of proxy ids. The collider components bind objects to proxies and deliver events.
//
// Why it is shaped so:
// - Geometry is given in world space (the binder bakes in position, rotation and scale), so
//   every exact test runs with identity transforms and nothing here knows about transforms.
// - Most trigger areas never move (targets laid out by the scene). A pair of two untouched
//   proxies keeps last step's answer, because nothing about it changed. A moved proxy
//   re-tests the candidates its fat box overlaps and looks for new ones only when it leaves
//   that box (see the .cpp). A move() with the same geometry as before costs a comparison
//   and no tree work, so a binder may push every collider every step.
// - Events come out in one fixed order (all exits, then enters, then stays, each sorted by
//   (a, b)) so a scene plays the same way every run, whatever the containers inside do.
// - Two areas that have never moved since they were placed are never paired (the usual
//   engines do the same: static sensors do not report each other). An area added as
//   Motion::Placed counts as placed until a move after its first step changes its geometry;
//   from then on it moves for good and pairs with everything. An area added as
//   Motion::Moving pairs with everything from the start. So a board of packed targets costs
//   nothing per step however much they overlap one another.
// - Box2D stays out of this header: callers see spa types only.
//
// Semantics, written down once:
// - Enter: the pair overlaps now and did not at the previous step. Stay: the pair overlapped
//   at the previous step and still does; so a pair's first overlapping step delivers Enter
//   only, and every later one delivers Stay (Unity's trigger semantics). Exit: the pair
//   overlapped at the previous step and does not now, or one of its proxies was removed
//   since (exactly once).
// - Touching counts as overlap: shapes whose boundaries meet (distance below about 1e-6
//   world units) overlap, and a point on a boundary is inside. There is no skin: two boxes
//   0.005 apart do not overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.hpp"

namespace spa {

// World-space geometry of one trigger area. Build it with the factories; add() and move()
// check it and refuse bad geometry (see problem()).
struct TriggerShape {
    enum class Kind { Box, Circle, Polygon };

    Kind kind = Kind::Circle;
    Vec2 centre{};              // Box, Circle
    Vec2 halfSize{};            // Box: half extents; a mirrored scale may make them negative
    float degrees = 0;          // Box: counter-clockwise rotation
    float radius = 0;           // Circle; a mirrored scale may make it negative
    std::vector<Vec2> points;   // Polygon: 3..8 points, any winding; the convex hull is used

    static TriggerShape box(Vec2 centre, Vec2 halfSize, float degrees = 0);
    static TriggerShape circle(Vec2 centre, float radius);
    static TriggerShape polygon(std::vector<Vec2> points);

    // Why this geometry cannot be used (a short sentence), or nullptr when it can. Not finite
    // numbers, a zero-size box or circle, fewer than 3 or more than 8 polygon points and a
    // polygon whose hull has no area (points on one line or on top of each other) are refused.
    const char* problem() const;
};

enum class TriggerPhase { Enter, Stay, Exit };

// How an area takes part: placed areas never pair with other placed areas (see above).
enum class Motion { Moving, Placed };

struct TriggerEvent {
    TriggerPhase phase;
    std::uint32_t a, b;  // proxy ids, a < b
    friend bool operator==(const TriggerEvent&, const TriggerEvent&) = default;
};

// One world per scene, used from the main loop only (not thread-safe). A moved-from world may
// only be assigned to or destroyed.
class TriggerWorld {
public:
    static constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;

    TriggerWorld();
    ~TriggerWorld();
    TriggerWorld(TriggerWorld&&) noexcept;
    TriggerWorld& operator=(TriggerWorld&&) noexcept;
    TriggerWorld(const TriggerWorld&) = delete;
    TriggerWorld& operator=(const TriggerWorld&) = delete;

    // Adds a trigger area and returns its id. Ids start at 1, only grow and are never reused,
    // so an id held after remove() can never name somebody else's area. Bad geometry is
    // logged once and gives kInvalid; nothing is added.
    std::uint32_t add(const TriggerShape& shape, Motion motion = Motion::Moving);

    // A live area's id and the place it sits in, for a binder that moves areas every step: a
    // move by handle finds the area without looking its id up. A handle held after its area
    // was removed names nothing, even once the place holds another area (the id no longer
    // matches), so moves by it do nothing, as moves by a stale id do.
    struct Handle {
        std::uint32_t id = kInvalid;
        std::uint32_t slot = kInvalid;
    };
    // The handle of a live area; an empty one (id kInvalid) for an id that is not alive.
    Handle handle(std::uint32_t id) const;

    // Makes a placed area a moving one (it looks for placed partners at the next step).
    void setMoving(std::uint32_t id);
    void setMoving(Handle h);
    // Whether the area pairs with placed areas (false for unknown ids).
    bool moving(std::uint32_t id) const;

    // Replaces the geometry of a live proxy. Bad geometry leaves the old geometry in place and
    // is logged once until a good move comes; an unknown id or a stale handle does nothing.
    // Both return false.
    bool move(std::uint32_t id, const TriggerShape& shape);
    bool move(Handle h, const TriggerShape& shape);

    // Takes a proxy out at once (it is no longer picked by queryPoint); its overlaps end with
    // an Exit at the next step. Returns false for an id that is not alive.
    bool remove(std::uint32_t id);

    // Finds this step's overlaps and replaces `out` with the events (order as above).
    void step(std::vector<TriggerEvent>& out);

    std::size_t proxyCount() const;
    std::size_t overlapCount() const;  // pairs overlapping at the last step

    // Every live proxy that contains world point p (boundary included), in id order, for
    // pointer picking. Replaces `out`; a non-finite point picks nothing.
    void queryPoint(Vec2 p, std::vector<std::uint32_t>& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace spa
