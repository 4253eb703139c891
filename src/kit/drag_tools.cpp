/*
 * Adds the kit's two general return-drag classes to the shared registry.
 */
#include "kit/drag_tools.hpp"

namespace spa {

void registerDragTools() {
    auto& r = Registry::instance();
    r.add<ReturnDrag>();
    r.add<DragScript>();
}

}  // namespace spa
