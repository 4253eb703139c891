#include "shell/register.hpp"

namespace spa {
void registerShellComponents() {}
}  // namespace spa
