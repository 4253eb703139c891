/*
 * Adds the hand spa's component classes to the class registry: drag tools first, then the stage
 * controls, the wash overlaps and the nail care through its own call. The shared towel template
 * gets no entry; its two concrete towels do.
 */
#include "spa/hand/register.hpp"

#include "spa/hand/after_wash.hpp"
#include "spa/hand/stage.hpp"
#include "spa/hand/tools.hpp"
#include "spa/hand/wash.hpp"
#include "spa/hand/wax.hpp"

namespace spa {

void registerHandComponents() {
    auto& r = Registry::instance();
    r.add<HandDrag>();
    r.add<spotpolishdrag>();
    r.add<HandSoap>();
    r.add<HandWax>();
    r.add<HandMoisture>();
    r.add<HandMoistureRemove>();
    r.add<HandWaxTowel>();
    r.add<NailCutterDrag>();
    r.add<ScrollViewHand>();
    r.add<HandSPACotroller>();
    r.add<HandBarButton>();
    r.add<HandShower>();
    r.add<HandTowel>();
    r.add<Towel2Collisssion>();
    r.add<HandWaxShower>();
    r.add<MoistureCollissionHand>();
    r.add<WaxCollisionHand>();
    registerAfterWashComponents();
}

}  // namespace spa
