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
