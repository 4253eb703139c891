#include "spa/hair/register.hpp"

#include "spa/hair/stage.hpp"
#include "spa/hair/tools.hpp"

namespace spa {

void registerHairComponents() {
    auto& r = Registry::instance();
    r.add<ShampooDarg>();
    r.add<DryerDrag>();
    r.add<HairRemover>();
    r.add<HairTweser>();
    r.add<HairBurshSPa>();
    r.add<ShampooDRG>();
    r.add<hairshampoodrag>();
    r.add<HairTowel>();
    r.add<ScrollViewHair>();
    r.add<HairBarController>();
    r.add<HairBarAtom>();
    r.add<objectDisable>();
}

}  // namespace spa
