/*
 * Adds this room's nine component classes to the one shared class registry; a new component class
 * of the room needs its own line here.
 */
#include "asmr/register.hpp"

#include "asmr/mainscene.hpp"
#include "asmr/sound.hpp"
#include "asmr/tools.hpp"
#include "platform/reflection.hpp"

namespace spa {

void registerAsmrComponents() {
    auto& r = Registry::instance();
    r.add<Mainscene>();
    r.add<ASMR_SoundManager>();
    r.add<ASMR_MyDragScript1>();
    r.add<Drag>();
    r.add<Collision>();
    r.add<Collision1>();
    r.add<SPritefilling>();
    r.add<Animatorfunctions>();
    r.add<StepSwitch>();
}

}  // namespace spa
