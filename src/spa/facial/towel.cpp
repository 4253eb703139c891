// The first towel's row of the facial spa's table (see towel.hpp).
#include "spa/facial/towel.hpp"

#include "spa/facial/stage.hpp"

namespace spa {

using treatment::Hit;

void FicialTowelCollission::hit(Collider& drop) {
    vibrate();
    eyesClosed();
    startWorking();
    soundIfIdle(30);
    const Hit h = countedHit([&] {
        soundIfIdle(2);
        drop.gameObject().setActive(false);
    });
    if (h != Hit::Finished) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<FacialSpaController>(3);
        sound(11);
        swapParticles();
        eyesOpen();
        dimIcon();
        destroyParent();
    });
}

}  // namespace spa

namespace spa {

void TOWEL2::hit(Collider& drop) {
    startWorking();
    soundIfIdle(30);
    vibrate();
    eyesClosed();
    GameObject& d = drop.gameObject();
    GameObject* drops = d.parent();
    const Hit h = countedHit([&] {
        // Off at once too, so the next physics step of this frame cannot wipe it again.
        d.setActive(false);
        treatment::destroy(&d);
    });
    if (h != Hit::Finished) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<FacialSpaController>(8);
        sound(11);
        swapParticles();
        eyesOpen();
        activateNextTool();
        treatment::deactivate(childtowle2.get());
        dimIcon();
        treatment::destroy(drops);
        destroyParent();
    });
}

}  // namespace spa
