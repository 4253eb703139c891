#include "spa/hand/register.hpp"

#include "spa/hand/stage.hpp"
#include "spa/hand/tools.hpp"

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
}

}  // namespace spa
