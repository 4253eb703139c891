// The hair spa's return-drag tools, each under its own name with its own values.
//
// A class here states only what makes it differ (its cap, sound slot, particle field and what
// its animation does while carried); the drag itself is the kit's ReturnDrag. A tool's
// treatment work is its overlap component, a class of its own in this folder.
#pragma once

#include "kit/drag_tools.hpp"

namespace spa {

class ShampooDarg : public ReturnDragTool<ShampooDarg> {
    SPA_COMPONENT(ShampooDarg, ReturnDragTool<ShampooDarg>)
public:
    static constexpr DragValues values =
        DragValues::capped(-0.5f).soundWhileDragging(22).particles("shampoparticle").pausesAnimation()
        .stopsSoundOnRelease().stopsParticlesWhenCreated();
};

class DryerDrag : public ReturnDragTool<DryerDrag> {
    SPA_COMPONENT(DryerDrag, ReturnDragTool<DryerDrag>)
public:
    static constexpr DragValues values =
        DragValues::free().soundWhileDragging(42).particles("Dryerparticle").pausesAnimation()
        .stopsSoundOnRelease().stopsParticlesWhenCreated();
};

class HairRemover : public ReturnDragTool<HairRemover> {
    SPA_COMPONENT(HairRemover, ReturnDragTool<HairRemover>)
public:
    static constexpr DragValues values =
        DragValues::free().soundOnPress(41).animatesWhileCarried().stopsSoundOnRelease()
        .animationWhenCreated(Toggle::Off, Toggle::Keep);
};

class HairTweser : public ReturnDragTool<HairTweser> {
    SPA_COMPONENT(HairTweser, ReturnDragTool<HairTweser>)
public:
    static constexpr DragValues values =
        DragValues::free().animatesWhileCarried().stopsSoundOnRelease()
        .animationWhenCreated(Toggle::Off, Toggle::Keep);
};

class HairBurshSPa : public ReturnDragTool<HairBurshSPa> {
    SPA_COMPONENT(HairBurshSPa, ReturnDragTool<HairBurshSPa>)
public:
    static constexpr DragValues values =
        DragValues::free().animatesWhileCarried().animationWhenCreated(Toggle::Off, Toggle::Keep);
};

class ShampooDRG : public ReturnDragTool<ShampooDRG> {
    SPA_COMPONENT(ShampooDRG, ReturnDragTool<ShampooDRG>)
public:
    static constexpr DragValues values =
        DragValues::free().particles("waterparticle").pausesAnimation().stopsSoundOnRelease()
        .stopsParticlesWhenCreated();
};

class hairshampoodrag : public ReturnDragTool<hairshampoodrag> {
    SPA_COMPONENT(hairshampoodrag, ReturnDragTool<hairshampoodrag>)
public:
    static constexpr DragValues values =
        DragValues::free().particles("waterparticle").stopsSoundOnRelease().stopsParticlesWhenCreated();
};

class HairTowel : public ReturnDragTool<HairTowel> {
    SPA_COMPONENT(HairTowel, ReturnDragTool<HairTowel>)
public:
    static constexpr DragValues values = kPaused;
};

}  // namespace spa
