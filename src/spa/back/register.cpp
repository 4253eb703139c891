#include "spa/back/register.hpp"

#include "spa/back/stage.hpp"
#include "spa/back/tools.hpp"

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
}

}  // namespace spa
