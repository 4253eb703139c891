// The soap's row of the back spa's table (see soap.hpp).
#include "spa/back/soap.hpp"

#include "platform/sprite_renderer.hpp"
#include "spa/back/stage.hpp"

namespace spa {

using treatment::Hit;

// Foams the back bubble by bubble: an overlap that passes both tag checks goes to hit(), which
// counts it and finishes the stage on the last one. The bubbles outlive this tool, because the
// shower rinses the same objects in the next stage.
void SoapCollision::bind(ClassBuilder<SoapCollision>& b) {
    Super::bind(b);
    b.field("collidersoap", &SoapCollision::collidersoap)
        .field("ch", &SoapCollision::ch)
        .field("disablesoap", &SoapCollision::disablesoap);
}

void SoapCollision::awake() {
    Super::awake();
    instance = this;
}

void SoapCollision::onTriggerEnter(Collider& other) {
    if (!values.own.matches(gameObject())) return;
    if (treatment::firstTime(ch))
        if (ParticleSystem* p = working.get()) p->playWithoutChildren();
    if (values.target.matches(other.gameObject())) hit(other);
}

void SoapCollision::hit(Collider& bubble) {
    vibrate();
    soundIfIdle(30);
    startWorking();
    // The callback marks the bubble as used: with its collider off it can start no new overlap, so
    // moving the tip back over it adds nothing.
    const Hit h = countedHit([&] {
        if (auto* picture = bubble.gameObject().getComponent<SpriteRenderer>()) picture->setEnabled(true);
        bubble.setEnabled(false);
    });
    if (h != Hit::Finished) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<BarController>(1);
        treatment::deactivate(disablesoap.get());
        sound(18);
        if (ParticleSystem* p = finishing.get()) p->play();
        dimIcon();
        // Undoes the setEnabled(false) made on each counted bubble. The 40 here has to agree with
        // the counter in values and with the shower's own count.
        enableColliders(collidersoap.get(), 40);
        destroyParent();
    });
}

}  // namespace spa
