#include "asmr/register.hpp"

namespace spa {

void registerAsmrComponents() {}

}  // namespace spa
