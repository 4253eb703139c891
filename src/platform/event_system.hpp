// Routes pointer input to UI elements: hit test against raycast targets (topmost first,
// skipping elements under a canvas group that does not block rays), then the handler
// interfaces of platform/input.hpp on the hit element or its nearest ancestor.
#pragma once

#include <memory>

#include "platform/input.hpp"
#include "platform/object.hpp"

namespace spa {

class Engine;

class EventSystem {
public:
    explicit EventSystem(Engine& e) : engine_(e) {}
    ~EventSystem();
    void pointerDown(Vec2 screen);
    void pointerMove(Vec2 screen);
    void pointerUp(Vec2 screen);
    // The topmost UI element under a screen point that takes rays, or nullptr.
    GameObject* raycast(Vec2 screen) const;
    // Moving this far (pixels) after a press starts a drag.
    float dragThreshold = 5;

private:
    Engine& engine_;
    PointerEvent current_;
    Ref<GameObject> pressTarget_;  // took pointer down / click
    Ref<GameObject> dragTarget_;   // takes drag events
    Ref<GameObject> downTarget_;   // took pointer up (the one that took the down)
    Vec2 lastDragPos_;
    bool pressed_ = false;
};

}  // namespace spa
