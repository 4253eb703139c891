/*
 * Adds the cross-promotion room's four component classes to the one shared class registry, one
 * call per class.
 */
#include "crosspromo/register.hpp"

#include "crosspromo/cp_manager.hpp"
#include "crosspromo/load_cp.hpp"
#include "crosspromo/parental_gate.hpp"

namespace spa {

void registerCrossPromoComponents() {
    auto& r = Registry::instance();
    r.add<cpManager>();
    r.add<LoadCp>();
    r.add<CrossPromotion>();
    r.add<ParentalGate>();
}

}  // namespace spa
