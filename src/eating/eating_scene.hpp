// Eating_scene: one food on the plate. Every press on the food takes a bite under the finger
// and plays the eating sound; the food itself never moves.
//
// A bite is a copy of the scene's "DepthMask" object placed at the pointer: that object
// carries a SpriteMask, so each copy cuts a bite-shaped piece out of every food sprite drawn
// with maskInteraction VisibleOutsideMask, and the plate shows through. Bites stay for as long
// as the scene lives.
//
// The pointer answers come on the food's own trigger area (press, drag, release), in the
// order the game's design gives: on press the grip offset, the class-wide setPosOnUP, the
// bite, the sound (restarted), a 0.1 s sequence, then ActionDownEvent; on drag only
// ActionMoveEvent; on release the offset again, the food back at setPosOnUP with depth 0,
// then ActionUpEvent. A press that lands on UI drawn over the food (a button, a panel) is
// left to the UI: no bite, no events. The template may sit active somewhere off the food or inactive (its
// copies are then switched on).
#pragma once

#include "platform/diagnostics.hpp"
#include "platform/math.hpp"
#include "platform/reflection.hpp"
#include "platform/sequence.hpp"

namespace spa {

class Eating_scene : public Component {
    SPA_COMPONENT(Eating_scene, Component)
public:
    // Only its depth is used, as the depth of the pointer's screen point.
    Vec3 screenPoint{};
    // The food's world position minus the pointer's world point (press and release).
    Vec3 offset{};
    Bindings ActionDownEvent, ActionMoveEvent, ActionUpEvent;
    // The world x and y of the last food pressed, shared by every food.
    static inline Vec2 setPosOnUP{};

    static void bind(ClassBuilder<Eating_scene>& b);

    void onPointerPress() override;
    void onPointerDrag() override;
    void onPointerRelease() override;

    // Bites this food has placed (the driver and tests read it).
    int bites() const { return bites_; }

private:
    bool pointerWorld(Vec3& out);
    void bite(Vec3 at);
    Sequence pause();
    int bites_ = 0;
    bool overUi_ = false;  // this press landed on UI over the food: not a bite
    WarnOnce warned_;
};

}  // namespace spa
