#include "kit/register.hpp"

namespace spa {
void registerKitComponents() {}
}  // namespace spa
