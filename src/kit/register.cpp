/*
 * Runs the registration function of each part of the kit in turn, then adds the one class
 * registered by itself.
 */
#include "kit/register.hpp"

#include "kit/active_switch.hpp"
#include "kit/drag_tools.hpp"
#include "kit/effects.hpp"
#include "kit/my_drag_script.hpp"
#include "kit/screen_fit.hpp"
#include "kit/stages.hpp"
#include "kit/tool_pick.hpp"
#include "kit/treatment_tool.hpp"
#include "kit/variant_popup.hpp"

namespace spa {

void registerKitComponents() {
    registerDragTools();
    registerActiveSwitch();
    registerStageComponents();
    registerEffectComponents();
    registerTreatmentComponents();
    registerToolPick();
    registerScreenFit();
    registerVariantPopupComponents();
    // Added directly, as a single class needs no function of its own.
    Registry::instance().add<MyDragScript>();
}

}  // namespace spa
