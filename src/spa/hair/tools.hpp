// The hair spa's return-drag tools that only carry, each under its own name with its own values,
// and the shampoo bottle's tilt.
//
// A class here states only what makes it differ (its cap, sound slot, particle field and what
// its animation does while carried); the drag itself is the kit's ReturnDrag. The tweezers',
// shampoo's, shower's and dryer's treatment is an overlap component of its own on the tool's
// tip (web_tweezers.hpp, shampoo.hpp, shower.hpp, dryer.hpp); the hair remover, the towel and
// the brush carry and treat under one name (remover.hpp, towel.hpp, brush.hpp).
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

// The dryer shows whether it is blowing: its switch turns green and on while it is carried,
// red and off when it rests.
class DryerDrag : public ReturnDragTool<DryerDrag> {
    SPA_COMPONENT(DryerDrag, ReturnDragTool<DryerDrag>)
public:
    static constexpr DragValues values =
        DragValues::free().soundWhileDragging(42).particles("Dryerparticle").pausesAnimation()
        .stopsSoundOnRelease().stopsParticlesWhenCreated();
    Ref<GameObject> Redcirlce, RedLine, Greencirlce, GreenLine, SwitchOn, SwitchOFF;

    static void bind(ClassBuilder<DryerDrag>& b);
    bool running() const { return running_; }

protected:
    void created() override { look(false); }
    void dragged() override { look(true); }
    void released() override { look(false); }

private:
    void look(bool running);
    bool running_ = false;
};

class HairTweser : public ReturnDragTool<HairTweser> {
    SPA_COMPONENT(HairTweser, ReturnDragTool<HairTweser>)
public:
    static constexpr DragValues values =
        DragValues::free().animatesWhileCarried().stopsSoundOnRelease()
        .animationWhenCreated(Toggle::Off, Toggle::Keep);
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

// On the shampoo bottle: it tips toward the head over the head's left side ("Flip2") and back
// upright when it leaves it ("Flip1").
class FlipShampooo : public Component {
    SPA_COMPONENT(FlipShampooo, Component)
public:
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

}  // namespace spa
