// The kit's own return-drag tool and the values most tool classes share.
//
// DragScript is the plain member of the family, usable in any scene. The scenes' named tools
// (DrahShower, FootDrag, HandDrag ...) live in their scene's folder and state only what makes
// them differ (return_drag.hpp has the drag itself).
#pragma once

#include "kit/return_drag.hpp"

namespace spa {

// Registers ReturnDrag and DragScript with the class registry.
void registerDragTools();

// The most common kind: a free tool whose idle animation pauses while it is carried.
inline constexpr DragValues kPaused = DragValues::free().pausesAnimation();
inline constexpr DragValues kPausedStopsSound = kPaused.stopsSoundOnRelease();

class DragScript : public ReturnDragTool<DragScript> {
    SPA_COMPONENT(DragScript, ReturnDragTool<DragScript>)
public:
    static constexpr DragValues values =
        DragValues::capped(-6).soundWhileDragging(45).particles("ShowerParticle").stopsSoundOnRelease()
        .stopsParticlesWhenCreated();
};

}  // namespace spa
