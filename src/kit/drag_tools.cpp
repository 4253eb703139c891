#include "kit/drag_tools.hpp"

namespace spa {

void registerDragTools() {
    auto& r = Registry::instance();
    r.add<ReturnDrag>();
    r.add<DragScript>();
    r.add<DrahShower>();
    r.add<FootDrag>();
    r.add<WaxDrag2>();
    r.add<ShampooDarg>();
    r.add<HandDrag>();
    r.add<CrackRemover>();
    r.add<RollerStone>();
    r.add<FootMasaj>();
    r.add<DryerDrag>();
    r.add<Masaj>();
    r.add<HairRemover>();
    r.add<HairTweser>();
    r.add<HairBurshSPa>();
    r.add<Tweeser>();
    r.add<ShampooDRG>();
    r.add<SoapS>();
    r.add<hairshampoodrag>();
    r.add<spotpolishdrag>();
    r.add<FootSoap>();
    r.add<FootWax>();
    r.add<GreenMask>();
    r.add<HandSoap>();
    r.add<HandWax>();
    r.add<PimpleRemover>();
    r.add<SOAP>();
    r.add<BlackMask>();
    r.add<CucumberD>();
    r.add<FicalHand>();
    r.add<FirstTowel>();
    r.add<FootTowel>();
    r.add<HairTowel>();
    r.add<HandMoisture>();
    r.add<HandMoistureRemove>();
    r.add<HandWaxTowel>();
    r.add<Lipstik>();
    r.add<MoistureeCream>();
    r.add<Pimples>();
    r.add<WaxScrpt>();
    r.add<Streamer>();
    r.add<NailCutterDrag>();
    r.add<TOWEL1>();
}

}  // namespace spa
