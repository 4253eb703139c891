#include "spa/facial/register.hpp"

#include "spa/facial/stage.hpp"
#include "spa/facial/tools.hpp"
#include "spa/facial/towel.hpp"

namespace spa {

void registerFacialComponents() {
    auto& r = Registry::instance();
    r.add<DrahShower>();
    r.add<RollerStone>();
    r.add<Tweeser>();
    r.add<GreenMask>();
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
    r.add<FicialTowelCollission>();
}

}  // namespace spa
