// The facial spa's return-drag tools, each under its own name with its own values.
//
// A class here states only what makes it differ (its cap, sound slot, particle field and what
// its animation does while carried); the drag itself is the kit's ReturnDrag. A tool's
// treatment work is its overlap component, a class of its own in this folder. The soap, the
// pimple remover and the steamer are their own overlap components too, so they live with
// their rows (soap.hpp, pimples.hpp, steamer.hpp).
#pragma once

#include "kit/drag_tools.hpp"

namespace spa {

// The cucumber plate, roller, steamer and lipstick spell the drag's fields this way.
inline constexpr DragFieldNames kRenamedDragFields{"Screenpoint", "Offset", "startposition", "startparent"};

class DrahShower : public ReturnDragTool<DrahShower> {
    SPA_COMPONENT(DrahShower, ReturnDragTool<DrahShower>)
public:
    static constexpr DragValues values =
        DragValues::capped(-1).soundWhileDragging(43).particles("ShowerParticle").stopsSoundOnRelease()
        .stopsParticlesWhenCreated();
};

class RollerStone : public ReturnDragTool<RollerStone> {
    SPA_COMPONENT(RollerStone, ReturnDragTool<RollerStone>)
public:
    static constexpr DragValues values =
        DragValues::free().soundWhileDragging(22).pausesAnimation().runsChildAnimation().stopsSoundOnRelease()
        .animationWhenCreated(Toggle::Keep, Toggle::Off).fieldNames(kRenamedDragFields);
};

class Tweeser : public ReturnDragTool<Tweeser> {
    SPA_COMPONENT(Tweeser, ReturnDragTool<Tweeser>)
public:
    static constexpr DragValues values = DragValues::free().animatesWhileCarried().stopsSoundOnRelease();
};

class GreenMask : public ReturnDragTool<GreenMask> {
    SPA_COMPONENT(GreenMask, ReturnDragTool<GreenMask>)
public:
    static constexpr DragValues values = kPausedStopsSound;
};

class BlackMask : public ReturnDragTool<BlackMask> {
    SPA_COMPONENT(BlackMask, ReturnDragTool<BlackMask>)
public:
    static constexpr DragValues values = kPaused;
};

class CucumberD : public ReturnDragTool<CucumberD> {
    SPA_COMPONENT(CucumberD, ReturnDragTool<CucumberD>)
public:
    static constexpr DragValues values = kPaused.fieldNames(kRenamedDragFields);
};

class FicalHand : public ReturnDragTool<FicalHand> {
    SPA_COMPONENT(FicalHand, ReturnDragTool<FicalHand>)
public:
    static constexpr DragValues values = kPaused;
};

class Lipstik : public ReturnDragTool<Lipstik> {
    SPA_COMPONENT(Lipstik, ReturnDragTool<Lipstik>)
public:
    static constexpr DragValues values = kPaused.fieldNames(kRenamedDragFields);
};

class TOWEL1 : public ReturnDragTool<TOWEL1> {
    SPA_COMPONENT(TOWEL1, ReturnDragTool<TOWEL1>)
public:
    static constexpr DragValues values = DragValues::free();
};

}  // namespace spa
