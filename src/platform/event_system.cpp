#include "platform/event_system.hpp"

namespace spa {
EventSystem::~EventSystem() = default;
void EventSystem::pointerDown(Vec2) {}
void EventSystem::pointerMove(Vec2) {}
void EventSystem::pointerUp(Vec2) {}
GameObject* EventSystem::raycast(Vec2) const { return nullptr; }
}  // namespace spa
