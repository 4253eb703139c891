// The UI input module: hit test, target choice and the event order documented in
// event_system.hpp. Targets are held as Ref<GameObject> and re-checked before every delivery,
// because handlers routinely destroy or hide things (a button closing its own popup).
#include "platform/event_system.hpp"

#include <algorithm>

#include "platform/engine.hpp"
#include "platform/ui.hpp"

namespace spa {

namespace {

// Alive, active, and not under anything that is about to be destroyed.
GameObject* usable(GameObject* o) {
    if (!o || !o->activeInHierarchy()) return nullptr;
    for (const GameObject* p = o; p; p = p->parent())
        if (p->destroyPending()) return nullptr;
    return o;
}
GameObject* usable(const Ref<GameObject>& r) { return usable(r.get()); }

template <class I> bool hasHandler(const GameObject& o) {
    for (const auto& c : o.components())
        if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return true;
    return false;
}

template <class I> GameObject* nearestHandler(GameObject* start) {
    for (GameObject* o = start; o; o = o->parent())
        if (hasHandler<I>(*o)) return o;
    return nullptr;
}

// Every active, enabled component of target implementing I gets the call; a handler that
// hides or destroys the target stops the rest.
template <class I, class F> void deliver(GameObject* target, F&& call) {
    if (!usable(target)) return;
    Ref<GameObject> guard(target);
    for (std::size_t i = 0; i < target->components().size(); ++i) {
        if (!usable(guard)) return;
        Component* c = target->components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (I* h = dynamic_cast<I*>(c)) call(*h);
    }
}

}  // namespace

EventSystem::~EventSystem() = default;

std::vector<GameObject*> EventSystem::raycastAll(Vec2 screen) const {
    const UiDrawList list = UiDrawList::build(engine_);
    list.refreshCanvases();
    std::vector<GameObject*> hits;
    for (auto it = list.elements().rbegin(); it != list.elements().rend(); ++it) {
        if (!it->graphic->raycastTarget || !it->blocksRaycasts) continue;
        GameObject& o = it->graphic->gameObject();
        if (std::find(hits.begin(), hits.end(), &o) != hits.end()) continue;
        if (UiDrawList::hits(*it, screen)) hits.push_back(&o);
    }
    return hits;
}

GameObject* EventSystem::raycast(Vec2 screen) const {
    const UiDrawList list = UiDrawList::build(engine_);
    list.refreshCanvases();
    for (auto it = list.elements().rbegin(); it != list.elements().rend(); ++it)
        if (it->graphic->raycastTarget && it->blocksRaycasts && UiDrawList::hits(*it, screen))
            return &it->graphic->gameObject();
    return nullptr;
}

void EventSystem::pointerDown(Vec2 screen) {
    if (pressed_) return;  // one pointer
    pressed_ = true;
    dragging_ = false;
    clickEligible_ = true;
    current_ = PointerEvent{};
    current_.position = current_.pressPosition = screen;
    lastDragPos_ = screen;

    GameObject* hit = raycast(screen);
    GameObject* downObj = nearestHandler<IPointerDownHandler>(hit);
    GameObject* clickObj = nearestHandler<IPointerClickHandler>(hit);
    pressTarget_ = downObj ? downObj : clickObj;
    clickTarget_ = clickObj;
    dragTarget_ = nearestHandler<IDragHandler>(hit);
    current_.pointerPress = pressTarget_.get();
    if (downObj) deliver<IPointerDownHandler>(downObj, [this](IPointerDownHandler& h) { h.onPointerDown(current_); });
}

void EventSystem::pointerMove(Vec2 screen) {
    if (!pressed_) return;
    current_.position = screen;
    current_.delta = {};
    if (!dragging_) {
        if (!usable(dragTarget_)) return;  // a hidden target does not start a drag
        const Vec2 d = screen - current_.pressPosition;
        if (d.x * d.x + d.y * d.y <= dragThreshold * dragThreshold) return;
        dragging_ = current_.dragging = true;
        deliver<IBeginDragHandler>(usable(dragTarget_), [this](IBeginDragHandler& h) { h.onBeginDrag(current_); });
        if (pressTarget_.get() != dragTarget_.get()) {
            deliver<IPointerUpHandler>(usable(pressTarget_), [this](IPointerUpHandler& h) { h.onPointerUp(current_); });
            clickEligible_ = false;
            pressTarget_ = nullptr;
            current_.pointerPress = nullptr;
        }
    }
    // A drag target hidden for a while gets the whole movement since its last onDrag when it
    // is back, so it still ends up under the pointer.
    GameObject* target = usable(dragTarget_);
    if (!target || screen == lastDragPos_) return;
    current_.delta = screen - lastDragPos_;
    lastDragPos_ = screen;
    deliver<IDragHandler>(target, [this](IDragHandler& h) { h.onDrag(current_); });
    current_.delta = {};
}

void EventSystem::pointerUp(Vec2 screen) {
    if (!pressed_) return;
    current_.position = screen;
    current_.delta = {};
    GameObject* clickAtRelease = nearestHandler<IPointerClickHandler>(raycast(screen));
    deliver<IPointerUpHandler>(usable(pressTarget_), [this](IPointerUpHandler& h) { h.onPointerUp(current_); });
    GameObject* click = usable(clickTarget_);
    if (clickEligible_ && click && click == clickAtRelease)
        deliver<IPointerClickHandler>(click, [this](IPointerClickHandler& h) { h.onPointerClick(current_); });
    if (dragging_)
        deliver<IEndDragHandler>(usable(dragTarget_), [this](IEndDragHandler& h) { h.onEndDrag(current_); });
    pressed_ = dragging_ = clickEligible_ = false;
    current_.dragging = false;
    pressTarget_ = clickTarget_ = dragTarget_ = nullptr;
}

}  // namespace spa
