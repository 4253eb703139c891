// Pointer input as the game sees it.
//
// Screen coordinates are pixels with the origin at the bottom-left and y pointing up (the
// front-ends convert their window coordinates), so a pointer movement upwards is a positive
// y delta, the same direction as world and canvas y.
#pragma once

#include "platform/math.hpp"

namespace spa {

class GameObject;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct PointerEvent {
    Vec2 position;        // screen pixels now
    Vec2 delta;           // movement since the previous event delivered to this handler
    Vec2 pressPosition;   // where the pointer went down
    GameObject* pointerPress = nullptr;  // the object that took the press, if any
    bool dragging = false;
};

// UI event handlers, found on the hit element or the nearest ancestor that has them.
struct IPointerDownHandler { virtual void onPointerDown(const PointerEvent&) = 0; protected: ~IPointerDownHandler() = default; };
struct IPointerUpHandler { virtual void onPointerUp(const PointerEvent&) = 0; protected: ~IPointerUpHandler() = default; };
struct IPointerClickHandler { virtual void onPointerClick(const PointerEvent&) = 0; protected: ~IPointerClickHandler() = default; };
struct IBeginDragHandler { virtual void onBeginDrag(const PointerEvent&) = 0; protected: ~IBeginDragHandler() = default; };
struct IDragHandler { virtual void onDrag(const PointerEvent&) = 0; protected: ~IDragHandler() = default; };
struct IEndDragHandler { virtual void onEndDrag(const PointerEvent&) = 0; protected: ~IEndDragHandler() = default; };

// What the game can ask about the pointer this frame.
struct PointerState {
    bool held = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    Vec2 position;
    Vec2 pressPosition;
    TouchPhase phase = TouchPhase::Ended;
    int touchCount() const { return held || releasedThisFrame ? 1 : 0; }
};

}  // namespace spa
