/*
 * Enters seventeen component classes into the one shared Registry, with a single add call each.
 * HairRemover and HairTowel appear once although each serves as both carried tool and treating
 * tip, while the web tweezers need two entries, HairTweser to carry and WebTweeserColl to treat.
 */
#include "spa/hair/register.hpp"

#include "spa/hair/brush.hpp"
#include "spa/hair/dryer.hpp"
#include "spa/hair/remover.hpp"
#include "spa/hair/shampoo.hpp"
#include "spa/hair/shower.hpp"
#include "spa/hair/stage.hpp"
#include "spa/hair/tools.hpp"
#include "spa/hair/towel.hpp"
#include "spa/hair/web_tweezers.hpp"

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
    r.add<FlipShampooo>();
    r.add<ScrollViewHair>();
    r.add<HairBarController>();
    r.add<HairBarAtom>();
    r.add<objectDisable>();
    r.add<WebTweeserColl>();
    r.add<HairShampoo>();
    r.add<HairShower>();
    r.add<HairDryerSPA>();
}

}  // namespace spa
