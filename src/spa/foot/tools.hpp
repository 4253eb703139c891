// The foot spa's return-drag tools, each under its own name with its own values.
//
// A class here states only what makes it differ (its cap, sound slot, particle field and what
// its animation does while carried); the drag itself is the kit's ReturnDrag. A tool's
// treatment work is its overlap component, a class of its own in this folder.
#pragma once

#include "kit/drag_tools.hpp"

namespace spa {

class FootDrag : public ReturnDragTool<FootDrag> {
    SPA_COMPONENT(FootDrag, ReturnDragTool<FootDrag>)
public:
    static constexpr DragValues values =
        DragValues::capped(-0.5f).soundWhileDragging(45).particles("ShowerParticle").stopsSoundOnRelease()
        .stopsParticlesWhenCreated();
};

class WaxDrag2 : public ReturnDragTool<WaxDrag2> {
    SPA_COMPONENT(WaxDrag2, ReturnDragTool<WaxDrag2>)
public:
    static constexpr DragValues values =
        DragValues::capped(-0.5f).soundWhileDragging(45).particles("ShowerParticle").stopsSoundOnRelease();
};

class CrackRemover : public ReturnDragTool<CrackRemover> {
    SPA_COMPONENT(CrackRemover, ReturnDragTool<CrackRemover>)
public:
    static constexpr DragValues values =
        DragValues::free().soundWhileDragging(39).pausesAnimation().runsChildAnimation().stopsSoundOnRelease()
        .animationWhenCreated(Toggle::On, Toggle::Off);
};

class FootWax : public ReturnDragTool<FootWax> {
    SPA_COMPONENT(FootWax, ReturnDragTool<FootWax>)
public:
    static constexpr DragValues values = kPausedStopsSound;
    static inline Ref<FootWax> Instance;

protected:
    void created() override { Instance = this; }
};

class FootTowel : public ReturnDragTool<FootTowel> {
    SPA_COMPONENT(FootTowel, ReturnDragTool<FootTowel>)
public:
    static constexpr DragValues values = kPaused;
};

}  // namespace spa
