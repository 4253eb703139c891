/*
 * Enters the foot spa's component classes in the shared Registry, one add call per class, all from
 * a single function. A new component class for this scene needs its own call here to be registered
 * with the others.
 */
#include "spa/foot/register.hpp"

#include "spa/foot/afterwash.hpp"
#include "spa/foot/stage.hpp"
#include "spa/foot/tools.hpp"
#include "spa/foot/wash.hpp"
#include "spa/foot/wax.hpp"

namespace spa {

void registerFootComponents() {
    auto& r = Registry::instance();
    r.add<FootDrag>();
    r.add<WaxDrag2>();
    r.add<CrackRemover>();
    r.add<FootMasaj>();
    r.add<FootSoap>();
    r.add<FootWax>();
    r.add<FootTowel>();
    r.add<ScrollViewFoot>();
    r.add<FootBarControl>();
    r.add<FootBarAtom>();
    r.add<FootToolTray>();
    r.add<FootShower>();
    r.add<Towel1Collisssion>();
    r.add<WaxCollissionFot>();
    r.add<FotShwer2>();
    r.add<WaxChildTowel2>();
    r.add<CrackCollission>();
    r.add<ClockSS>();
    r.add<afterwashpanel>();
    r.add<afterwashbarcontroll>();
    // The base of the two list classes that follow, holding the bars, the pick counter and the
    // close operation they share.
    r.add<DecorationList>();
    r.add<FootItemAfterWash>();
    r.add<PilallowFooter>();
}

}  // namespace spa
