// The facial spa's mask rows (see masks.hpp).
#include "spa/facial/masks.hpp"

#include "spa/facial/steps.hpp"

namespace spa {

using treatment::Hit;

namespace {
// A brushed spot shows and counts once.
void lay(Collider& spot) {
    // Only the trigger goes off and the spot's object is left in place, so enablecolliders() can
    // hand the same spots to the next tool.
    facial::showPicture(&spot.gameObject(), true);
    spot.setEnabled(false);
}
}  // namespace

// ---- green mask -------------------------------------------------------------------------------

void GreenMaskColliding::bind(ClassBuilder<GreenMaskColliding>& b) {
    Super::bind(b);
    b.field("maskcollider", &GreenMaskColliding::maskcollider)
        .field("fullgreenmask", &GreenMaskColliding::fullgreenmask)
        .field("HandChild", &GreenMaskColliding::HandChild);
    b.op("enablecolliders", &GreenMaskColliding::enablecolliders);
}

void GreenMaskColliding::awake() {
    Super::awake();
    Instance = this;
    // The rinse reads this class-wide copy through fullLayer(), so the brush has to have woken
    // before the shower touches the mask.
    layer_ = fullgreenmask;
}

// The 19 is the same count as the "j" counter in values, and 19 steps of 0.05263 fill the bar to
// about 1. A change in the number of spots has to reach all three.
void GreenMaskColliding::enablecolliders() { enableColliders(maskcollider.get(), 19); }

// Sound and vibration come before the count, so even an ignored touch is heard and felt; the
// working state, the closed eyes and the finish need a touch that counted.
void GreenMaskColliding::hit(Collider& spot) {
    soundIfIdle(30);
    vibrate();
    const Hit h = countedHit([&] { lay(spot); });
    if (h == Hit::Ignored) return;
    startWorking();
    eyesClosed();
    if (h != Hit::Finished) return;
    finish([&] {
        // The working sound stops before sound(34) starts; the other way round the stop could cut
        // the closing sound.
        stopSound();
        facial::nextStage(6, this);
        sound(34);
        swapParticles();
        eyesOpen();
        treatment::activate(fullgreenmask.get());
        treatment::deactivate(HandChild.get());
        dimIcon();
        // Each counted spot had its trigger switched off by lay(), so the shower of the next stage
        // would find nothing to rinse without this.
        enablecolliders();
        destroyParent();
    });
}

// ---- black mask -------------------------------------------------------------------------------

void BlackMaskCollission::bind(ClassBuilder<BlackMaskCollission>& b) {
    Super::bind(b);
    b.field("maskcollider", &BlackMaskCollission::maskcollider)
        .field("blackfullIMG", &BlackMaskCollission::blackfullIMG)
        .field("toolbar", &BlackMaskCollission::toolbar)
        .field("BlackMaskHand", &BlackMaskCollission::BlackMaskHand)
        .field("HandChild", &BlackMaskCollission::HandChild);
    b.op("enablecolliders", &BlackMaskCollission::enablecolliders);
}

void BlackMaskCollission::awake() {
    Super::awake();
    Instance = this;
    layer_ = blackfullIMG;
}

// The 16 matches this brush's counter and also the counter of HandBlackMaskcollission, which peels
// the same spots; 16 steps of 0.0625 make exactly 1.
void BlackMaskCollission::enablecolliders() { enableColliders(maskcollider.get(), 16); }

void BlackMaskCollission::hit(Collider& spot) {
    soundIfIdle(30);
    vibrate();
    const Hit h = countedHit([&] { lay(spot); });
    if (h == Hit::Ignored) return;
    startWorking();
    eyesClosed();
    if (h != Hit::Finished) return;
    // The brush is done but the stage is not: the hand peels next.
    finish([&] {
        treatment::activate(blackfullIMG.get());
        stopSound();
        treatment::deactivate(toolbar.get());
        // No nextStage here, unlike the green brush: the hand carries on within the same stage and
        // opens stage 11 itself when the peel ends.
        treatment::activate(BlackMaskHand.get());
        treatment::deactivate(HandChild.get());
        sound(34);
        eyesOpen();
        swapParticles();
        dimIcon();
        enablecolliders();
        destroyParent();
    });
}

// ---- the peel ---------------------------------------------------------------------------------

void HandBlackMaskcollission::bind(ClassBuilder<HandBlackMaskcollission>& b) {
    Super::bind(b);
    b.field("HandChild", &HandBlackMaskcollission::HandChild);
}

void HandBlackMaskcollission::hit(Collider& spot) {
    vibrate();
    // Repeated at each touch, though one call is enough to uncover the single spots. The layer
    // comes from the brush's class-wide copy, as the brush destroyed its parent when it finished.
    treatment::deactivate(BlackMaskCollission::fullLayer());
    soundIfIdle(30);
    GameObject* spots = spot.gameObject().parent();
    // Here the whole spot goes, not just its trigger as in lay(): the picture has to vanish for
    // the mask to look peeled, and an inactive spot takes no second touch.
    const Hit h = countedHit([&] { spot.gameObject().setActive(false); });
    if (h == Hit::Ignored) return;
    startWorking();
    eyesClosed();
    if (h != Hit::Finished) return;
    finish([&] {
        facial::nextStage(11, this);
        activateNextTool();
        treatment::deactivate(HandChild.get());
        sound(18);
        eyesOpen();
        swapParticles();
        // All the peeled spots are only hidden until now; their common parent takes them away
        // together.
        treatment::destroy(spots);
        destroyParent();
    });
}

}  // namespace spa
