#include "kit/register.hpp"

#include "kit/drag_tools.hpp"
#include "kit/effects.hpp"
#include "kit/my_drag_script.hpp"
#include "kit/stages.hpp"
#include "kit/treatment_tool.hpp"
#include "kit/variant_popup.hpp"

namespace spa {

void registerKitComponents() {
    registerDragTools();
    registerStageComponents();
    registerEffectComponents();
    registerTreatmentComponents();
    registerVariantPopupComponents();
    Registry::instance().add<MyDragScript>();
}

}  // namespace spa
