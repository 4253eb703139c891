#include "crosspromo/register.hpp"

namespace spa {

void registerCrossPromoComponents() {}

}  // namespace spa
