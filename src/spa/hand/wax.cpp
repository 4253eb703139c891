// The wax's row of the hand spa's table and its clock (see wax.hpp).
#include "spa/hand/wax.hpp"

#include "platform/physics.hpp"
#include "platform/sprite_renderer.hpp"
#include "platform/tween.hpp"
#include "spa/hand/stage.hpp"

namespace spa {

using treatment::Hit;

void WaxCollisionHand::bind(ClassBuilder<WaxCollisionHand>& b) {
    Super::bind(b);
    b.field("i", &WaxCollisionHand::i).field("childWax", &WaxCollisionHand::childWax);
    b.field("childcollider", &WaxCollisionHand::childcollider).field("childwax2", &WaxCollisionHand::childwax2);
    b.field("hideprogressbar", &WaxCollisionHand::hideprogressbar).field("clockHide", &WaxCollisionHand::clockHide);
    b.field("Text_", &WaxCollisionHand::Text_);
    b.op("delay", &WaxCollisionHand::delay);
}

// Spreads the wax until the slider is full, then starts the clock. The next stage is not opened
// here but in delay, which ends the wait.
void WaxCollisionHand::hit(Collider& wax) {
    vibrate();
    soundIfIdle(33);
    startWorking();
    auto* img = wax.gameObject().getComponent<SpriteRenderer>();
    // Nothing limits the sum here: from 0, two touches give an alpha of 1.2.
    if (img) img->color.a += 0.6f;  // each touch lays a whole coat on that patch
    // Progress follows time, not patches. With a step of 0.02 s a hit adds 0.012, so an empty
    // slider needs 84 hits.
    progress(0.6f * Time::deltaTime());
    if (treatment::sliderValue(slideval) < 1) return;
    finish([&] {
        sound(20);
        if (clockHide) TweenAnimation::restart(*clockHide, "Forward");
        startWaxTimer(*this, timer, Text_, working);
        // With both boxes off, no more wax can be laid while the clock runs.
        for (GameObject* o : {childWax.get(), childcollider.get()})
            if (o)
                if (auto* box = o->getComponent<BoxCollider2D>()) box->setEnabled(false);
        treatment::deactivate(hideprogressbar.get());
        if (childWax)
            if (auto* pic = childWax->getComponent<SpriteRenderer>()) pic->setEnabled(false);
        dimIcon();
    });
}

// Second half of the finish. The old sound stops first, so that it cannot cut off slots 20 and 10,
// and the clock leaves by the tween opposite to the one that brought it.
void WaxCollisionHand::delay() {
    stopSound();
    sound(20);
    if (clockHide) TweenAnimation::restart(*clockHide, "Back");
    openStageAndSlideBar<HandSPACotroller>(4);
    treatment::deactivate(childwax2.get());
    swapParticles();
    sound(10);
}

}  // namespace spa
