// The dryer's two looks and the shampoo bottle's tilt (see tools.hpp).
#include "spa/hair/tools.hpp"

#include "platform/physics.hpp"
#include "platform/tween.hpp"

namespace spa {

void DryerDrag::bind(ClassBuilder<DryerDrag>& b) {
    Super::bind(b);
    b.field("Redcirlce", &DryerDrag::Redcirlce).field("RedLine", &DryerDrag::RedLine);
    b.field("Greencirlce", &DryerDrag::Greencirlce).field("GreenLine", &DryerDrag::GreenLine);
    b.field("SwitchOn", &DryerDrag::SwitchOn).field("SwitchOFF", &DryerDrag::SwitchOFF);
}

// Idle: the red light and the switch's "on" picture (press to blow); running: the green light
// and the "off" picture.
void DryerDrag::look(bool running) {
    running_ = running;
    const auto set = [](const Ref<GameObject>& o, bool on) {
        if (o) o->setActive(on);
    };
    set(Greencirlce, running);
    set(GreenLine, running);
    set(SwitchOFF, running);
    set(SwitchOn, !running);
    set(Redcirlce, !running);
    set(RedLine, !running);
}

void FlipShampooo::onTriggerEnter(Collider& other) {
    if (other.gameObject().name() == "LeftCollission") TweenAnimation::restart(gameObject(), "Flip2");
}

void FlipShampooo::onTriggerExit(Collider& other) {
    if (other.gameObject().name() == "LeftCollission") TweenAnimation::restart(gameObject(), "Flip1");
}

}  // namespace spa
