/*
 * Scales screen pixels to world units around the camera's position, with one factor for both axes,
 * so that worldToScreen undoes screenToWorld in x and y.
 */
#include "platform/camera.hpp"

namespace spa {

float Camera::worldUnitsPerPixel() const {
    const Vec2 screen = engine().screenSize();
    return screen.y > 0 ? 2 * orthographicSize / screen.y : 0;
}

Vec3 Camera::screenToWorld(Vec3 screen) const {
    const Vec2 size = engine().screenSize();
    const float k = worldUnitsPerPixel();
    const Vec3 c = transform().position();
    return {c.x + (screen.x - size.x / 2) * k, c.y + (screen.y - size.y / 2) * k, screen.z};
}

Vec2 Camera::worldToScreen(Vec3 world) const {
    const Vec2 size = engine().screenSize();
    const float k = worldUnitsPerPixel();
    const Vec3 c = transform().position();
    // A screen without height gives k = 0; this keeps it out of the divisions below.
    if (k <= 0) return {};
    return {(world.x - c.x) / k + size.x / 2, (world.y - c.y) / k + size.y / 2};
}

Camera* Camera::main() { return Engine::current().mainCamera(); }

}  // namespace spa
