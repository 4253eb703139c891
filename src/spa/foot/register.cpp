#include "spa/foot/register.hpp"

#include "spa/foot/stage.hpp"
#include "spa/foot/tools.hpp"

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
}

}  // namespace spa
