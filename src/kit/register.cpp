#include "kit/register.hpp"

#include "kit/drag_tools.hpp"
#include "kit/effects.hpp"
#include "kit/kit_demo.hpp"
#include "kit/my_drag_script.hpp"
#include "kit/stages.hpp"

namespace spa {

void registerKitComponents() {
    registerDragTools();
    registerStageComponents();
    registerEffectComponents();
    registerKitDemoComponents();
    Registry::instance().add<MyDragScript>();
}

}  // namespace spa
