#include "eating/register.hpp"

namespace spa {

void registerEatingComponents() {}

}  // namespace spa
