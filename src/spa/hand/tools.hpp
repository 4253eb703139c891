// The hand spa's return-drag tools, each under its own name with its own values.
//
// A class here states only what makes it differ (its cap, sound slot, particle field and what
// its animation does while carried); the drag itself is the kit's ReturnDrag. A tool's
// treatment work is its overlap component, a class of its own in this folder.
#pragma once

#include "kit/drag_tools.hpp"

namespace spa {

class HandDrag : public ReturnDragTool<HandDrag> {
    SPA_COMPONENT(HandDrag, ReturnDragTool<HandDrag>)
public:
    static constexpr DragValues values =
        DragValues::capped(-1).soundWhileDragging(35).particles("waterparticle").pausesAnimation()
        .stopsSoundOnRelease().stopsParticlesWhenCreated();
};

class spotpolishdrag : public ReturnDragTool<spotpolishdrag> {
    SPA_COMPONENT(spotpolishdrag, ReturnDragTool<spotpolishdrag>)
public:
    static constexpr DragValues values = DragValues::free().particles("particles");
};

class HandSoap : public ReturnDragTool<HandSoap> {
    SPA_COMPONENT(HandSoap, ReturnDragTool<HandSoap>)
public:
    static constexpr DragValues values = kPausedStopsSound;
};

class HandWax : public ReturnDragTool<HandWax> {
    SPA_COMPONENT(HandWax, ReturnDragTool<HandWax>)
public:
    static constexpr DragValues values = kPausedStopsSound;
};

class HandMoisture : public ReturnDragTool<HandMoisture> {
    SPA_COMPONENT(HandMoisture, ReturnDragTool<HandMoisture>)
public:
    static constexpr DragValues values = kPaused;
};

class HandMoistureRemove : public ReturnDragTool<HandMoistureRemove> {
    SPA_COMPONENT(HandMoistureRemove, ReturnDragTool<HandMoistureRemove>)
public:
    static constexpr DragValues values = kPaused;
};

class HandWaxTowel : public ReturnDragTool<HandWaxTowel> {
    SPA_COMPONENT(HandWaxTowel, ReturnDragTool<HandWaxTowel>)
public:
    static constexpr DragValues values = kPaused;
};

class NailCutterDrag : public ReturnDragTool<NailCutterDrag> {
    SPA_COMPONENT(NailCutterDrag, ReturnDragTool<NailCutterDrag>)
public:
    static constexpr DragValues values = DragValues::free();
};

}  // namespace spa
