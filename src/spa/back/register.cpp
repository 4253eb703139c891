/*
 * Adds the back spa's component classes, its stage and bar controllers as well as its tools, to
 * the one shared Registry in a single call; a new component here needs its header included and an
 * add line of its own.
 */
#include "spa/back/register.hpp"

#include "spa/back/massage.hpp"
#include "spa/back/moisture.hpp"
#include "spa/back/pimple.hpp"
#include "spa/back/shower.hpp"
#include "spa/back/soap.hpp"
#include "spa/back/stage.hpp"
#include "spa/back/tools.hpp"
#include "spa/back/towel.hpp"
#include "spa/back/wax.hpp"

namespace spa {

void registerBackComponents() {
    auto& r = Registry::instance();
    r.add<Masaj>();
    r.add<SoapS>();
    r.add<FirstTowel>();
    r.add<MoistureeCream>();
    r.add<Pimples>();
    r.add<WaxScrpt>();
    r.add<BackScrolView>();
    r.add<BarController>();
    r.add<BarAtoms>();
    r.add<SoapCollision>();
    r.add<Shower1>();
    r.add<BaxkTowellCollision>();
    r.add<WaxCollossion>();
    r.add<PimpleCollission>();
    r.add<MoistureCollission>();
    r.add<MasajCollission>();
    r.add<OnOffMsaaj>();
}

}  // namespace spa
