// The orthographic camera: maps screen pixels (origin bottom-left) to world units and back.
#pragma once

#include "platform/engine.hpp"
#include "platform/reflection.hpp"

namespace spa {

class Camera : public Component {
    SPA_COMPONENT(Camera, Component)
public:
    float orthographicSize = 5;   // half the view height in world units
    Color backgroundColor{0.98f, 0.92f, 0.95f, 1};
    static void bind(ClassBuilder<Camera>& b) {
        b.field("orthographicSize", &Camera::orthographicSize).field("backgroundColor", &Camera::backgroundColor);
    }

    // Screen point (pixels, depth in world units ignored by the orthographic view) to world.
    Vec3 screenToWorld(Vec3 screen) const;
    Vec2 worldToScreen(Vec3 world) const;
    float worldUnitsPerPixel() const;
    // The rendering camera: tagged "MainCamera" first, else the first active camera.
    static Camera* main();
};

}  // namespace spa
