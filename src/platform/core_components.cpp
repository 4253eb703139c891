// Registers the engine's own component classes with the class registry.
#include "platform/camera.hpp"
#include "platform/physics.hpp"
#include "platform/reflection.hpp"

namespace spa {

void registerCoreComponents() {
    auto& r = Registry::instance();
    r.add<Camera>();
    r.add<Collider>();
    r.add<BoxCollider2D>();
    r.add<CircleCollider2D>();
    r.add<PolygonCollider2D>();
}

}  // namespace spa
