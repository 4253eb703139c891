/*
 * Adapts a camera and a list of canvases to the shape of the screen. The size the camera had at
 * awake is the lower limit for every later fit, and work is done only when the screen size
 * changes.
 */
#include "kit/screen_fit.hpp"

#include <algorithm>

#include "platform/camera.hpp"
#include "platform/engine.hpp"

namespace spa {

void ScreenFit::bind(ClassBuilder<ScreenFit>& b) { b.field("minWidth", &ScreenFit::minWidth).field("canvases", &ScreenFit::canvases); }

// Orthographic size is half the visible height: a width of 10 on a 1000 by 2000 screen needs 10 *
// 2000 / 1000 / 2 = 10.
float ScreenFit::fittedSize(float baseSize, float width, Vec2 screen) {
    if (!(width > 0) || !(screen.x > 0) || !(screen.y > 0)) return baseSize;
    return std::max(baseSize, width * screen.y / screen.x / 2);
}

// 0 matches the width, on screens narrower than the reference; 1 matches the height.
float ScreenFit::fittedMatch(Vec2 reference, Vec2 screen) {
    if (!(reference.x > 0) || !(reference.y > 0) || !(screen.x > 0) || !(screen.y > 0)) return 1;
    return screen.x / screen.y < reference.x / reference.y ? 0.0f : 1.0f;
}

void ScreenFit::awake() {
    // Read before apply() overwrites it, or each fit would build on the last.
    if (Camera* c = getComponent<Camera>()) baseSize_ = c->orthographicSize;
    apply();
}

// Every frame, since a window can be resized; nothing is done while the shape stays.
void ScreenFit::update() { apply(); }

void ScreenFit::apply() {
    const Vec2 screen = engine().screenSize();
    // A changed minWidth or canvas list therefore waits for the next size change.
    if (screen == applied_) return;
    applied_ = screen;
    if (Camera* c = getComponent<Camera>()) c->orthographicSize = fittedSize(baseSize_, minWidth, screen);
    for (auto& canvas : canvases)
        if (Canvas* cv = canvas.get()) {
            cv->matchWidthOrHeight = fittedMatch(cv->referenceResolution, screen);
            cv->refresh();
        }
}

void registerScreenFit() { Registry::instance().add<ScreenFit>(); }

}  // namespace spa
