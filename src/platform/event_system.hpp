// Routes the one pointer to UI elements, the way a standard UI input module does.
//
// Hit test (raycast): every active, enabled Graphic with raycastTarget, under enabled
// canvases, whose rect contains the point (tested in the element's local rect space, so
// rotated and scaled elements work, and inside any mask above it), and that no canvas group
// above makes transparent (blocksRaycasts = false). The topmost is the one drawn last (the
// order of UiDrawList in platform/ui.hpp): overlay canvases over camera canvases, higher
// Canvas.sortingOrder over lower, then later in hierarchy order over earlier. Each ray
// refreshes the canvases first, so a screen-size or camera change made this frame counts.
//
// Handlers are found on the hit element or its nearest ancestor that has an active, enabled
// component implementing the interface; every such component on that object gets the event.
//
// Event order for one gesture:
//   down   raycast; the press target is the nearest IPointerDownHandler (if there is none, the
//          nearest IPointerClickHandler); the click target is the nearest IPointerClickHandler;
//          the drag target is the nearest IDragHandler. onPointerDown goes to the press target.
//   move   nothing until the pointer is more than dragThreshold pixels from the press point
//          (and only if there is a drag target); then onBeginDrag (to the drag target's
//          components that implement IBeginDragHandler, delta zero) and at once onDrag.
//          If the press target is not the drag target, it gets onPointerUp right there and the
//          click is off (a button inside a scroll view does not click when the view is dragged).
//          From then on every move that changes the position sends onDrag.
//          onDrag's delta is the movement since the previous onDrag that was delivered; the
//          first one carries the whole movement since the press, so something moved by its
//          deltas stays under the pointer (also across a stretch where it was hidden).
//   up     raycast at the release point; onPointerUp to the press target; onPointerClick to the
//          click target if the element under the pointer at release has the same click target
//          in its ancestry (and the click was not called off); then, if dragging, onEndDrag to
//          the drag target's IEndDragHandler components.
// Targets destroyed, about to be destroyed, or inactive when an event is due are skipped (a
// target deactivated and reactivated in mid-gesture gets the later events). Only onDrag
// carries a delta; the other events carry zero.
#pragma once

#include <vector>

#include "platform/input.hpp"
#include "platform/object.hpp"

namespace spa {

class Engine;

class EventSystem {
public:
    explicit EventSystem(Engine& e) : engine_(e) {}
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    void pointerDown(Vec2 screen);
    void pointerMove(Vec2 screen);
    void pointerUp(Vec2 screen);
    // The topmost UI element under a screen point that takes rays, or nullptr.
    GameObject* raycast(Vec2 screen) const;
    // Every UI element under the point that takes rays, topmost first.
    std::vector<GameObject*> raycastAll(Vec2 screen) const;
    // Moving more than this far (pixels) from the press point starts a drag.
    float dragThreshold = 5;

    bool pressed() const { return pressed_; }
    bool dragging() const { return dragging_; }
    GameObject* pressTarget() const { return pressTarget_.get(); }
    GameObject* dragTarget() const { return dragTarget_.get(); }
    const PointerEvent& currentEvent() const { return current_; }

private:
    Engine& engine_;
    PointerEvent current_;
    Ref<GameObject> pressTarget_;  // took pointer down; gets pointer up
    Ref<GameObject> clickTarget_;  // gets the click if the release is over it too
    Ref<GameObject> dragTarget_;   // takes drag events
    Vec2 lastDragPos_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool clickEligible_ = false;
};

}  // namespace spa
