// The hair remover's row of the hair spa's table (see remover.hpp).
#include "spa/hair/remover.hpp"

#include "spa/hair/stage.hpp"

namespace spa {

using treatment::Hit;

void HairRemover::hit(Collider& hair) {
    Viberations::request();
    startWorking();
    // The counter starts at 14, so the fourteenth hair takes it from 1 to 0 and returns Finished,
    // with the slider near 0.9996.
    const Hit h = countedHit([&] {
        GameObject& o = hair.gameObject();
        if (auto* fall = o.getComponent<Animator>()) fall->setEnabled(true);
        // The hair stays active for three more seconds while it falls; with its area off it cannot
        // trigger again and be counted twice.
        if (auto* area = o.getComponent<CircleCollider2D>()) area->setEnabled(false);
        if (auto* later = o.getComponent<objectDisable>()) later->Disable();
    });
    if (h != Hit::Finished) return;
    finish([&] {
        stopSound();
        treatment::openStageAndSlideBar<HairBarController>(2, this);
        sound(17);
        playFinishing();
        treatment::deactivate(ChildTweeser.get());
        dimIcon();
    });
}

}  // namespace spa
