// The back spa's return-drag tools, each under its own name with its own values.
//
// A class here states only what makes it differ (its cap, sound slot, particle field and what
// its animation does while carried); the drag itself is the kit's ReturnDrag. A tool's
// treatment work is its overlap component, a class of its own in this folder.
#pragma once

#include "kit/drag_tools.hpp"

namespace spa {

class Masaj : public ReturnDragTool<Masaj> {
    SPA_COMPONENT(Masaj, ReturnDragTool<Masaj>)
public:
    static constexpr DragValues values = DragValues::free().soundWhileDragging(39);
};

class SoapS : public ReturnDragTool<SoapS> {
    SPA_COMPONENT(SoapS, ReturnDragTool<SoapS>)
public:
    static constexpr DragValues values =
        DragValues::free().particles("SoapParticle").pausesAnimation().stopsParticlesWhenCreated();
    float slideval = 0;  // a content field of the soap's; nothing reads it
    static void bind(ClassBuilder<SoapS>& b) {
        Super::bind(b);
        b.field("slideval", &SoapS::slideval);
    }
};

class FirstTowel : public ReturnDragTool<FirstTowel> {
    SPA_COMPONENT(FirstTowel, ReturnDragTool<FirstTowel>)
public:
    static constexpr DragValues values = kPaused;
};

class MoistureeCream : public ReturnDragTool<MoistureeCream> {
    SPA_COMPONENT(MoistureeCream, ReturnDragTool<MoistureeCream>)
public:
    static constexpr DragValues values = kPaused;
};

class Pimples : public ReturnDragTool<Pimples> {
    SPA_COMPONENT(Pimples, ReturnDragTool<Pimples>)
public:
    static constexpr DragValues values = kPaused;
};

class WaxScrpt : public ReturnDragTool<WaxScrpt> {
    SPA_COMPONENT(WaxScrpt, ReturnDragTool<WaxScrpt>)
public:
    static constexpr DragValues values = kPaused;
};

}  // namespace spa
