/*
 * Enters the facial spa's component classes in the class registry through one function. It adds
 * the carried tools and the scene's controllers first, then the overlap components and the popups,
 * and leaves the makeup classes to their own register function. The headers are included because
 * add needs each class as a template argument.
 */
#include "spa/facial/register.hpp"

#include "spa/facial/cucumber.hpp"
#include "spa/facial/makeup.hpp"
#include "spa/facial/masks.hpp"
#include "spa/facial/pimples.hpp"
#include "spa/facial/popups.hpp"
#include "spa/facial/roller.hpp"
#include "spa/facial/soap.hpp"
#include "spa/facial/stage.hpp"
#include "spa/facial/steamer.hpp"
#include "spa/facial/tools.hpp"
#include "spa/facial/towel.hpp"

namespace spa {

void registerFacialComponents() {
    auto& r = Registry::instance();
    r.add<DrahShower>();
    r.add<RollerStone>();
    r.add<Tweeser>();
    r.add<GreenMask>();
    // This class and SOAP handle their overlaps themselves, so they have no partner in the overlap
    // group below.
    r.add<PimpleRemover>();
    r.add<SOAP>();
    r.add<BlackMask>();
    r.add<CucumberD>();
    r.add<FicalHand>();
    r.add<Lipstik>();
    r.add<Streamer>();
    r.add<TOWEL1>();
    r.add<ScrollViewS>();
    r.add<FacialSpaController>();
    r.add<SliderAtomsBar>();
    r.add<SwitchOnOFF>();
    // The overlap components, in stage order.
    r.add<Shower>();
    r.add<FicialTowelCollission>();
    r.add<TweeserCollider>();
    r.add<GreenMaskColliding>();
    r.add<TOWEL2>();
    r.add<EyesCum>();
    r.add<BlackMaskCollission>();
    r.add<HandBlackMaskcollission>();
    r.add<RoundRoller>();
    r.add<LipsSprite>();
    // The popups and the makeup finish.
    r.add<PopUp1>();
    r.add<Popupcleaning>();
    r.add<Cucumber>();
    r.add<RoolerPopUp>();
    r.add<LipsPopUp>();
    registerMakeupComponents();
}

}  // namespace spa
