// The shampoo's row of the hair spa's table (see shampoo.hpp).
#include "spa/hair/shampoo.hpp"

#include "platform/sprite_renderer.hpp"
#include "spa/hair/stage.hpp"

namespace spa {

using treatment::Hit;

void HairShampoo::hit(Collider& bubble) {
    vibrate();
    soundIfIdle(37);
    eyesClosed();
    startWorking();
    // Showing the foam and closing the bubble's area happen inside the counted step, so a bubble
    // lathers and counts together. The 120th brings the counter to 0.
    const Hit h = countedHit([&] {
        GameObject& o = bubble.gameObject();
        if (auto* foam = o.getComponent<SpriteRenderer>()) foam->setEnabled(true);
        if (auto* area = o.getComponent<CircleCollider2D>()) area->setEnabled(false);
    });
    if (h != Hit::Finished) return;
    finish([&] {
        stopSound();
        eyesOpen();
        openStageAndSlideBar<HairBarController>(3);
        sound(1);
        playFinishing();
        treatment::deactivate(ChildShampoo.get());
        dimIcon();
        // The shower looks for the same "ShampooBuble" objects, and each lost its area when it was
        // lathered.
        enableColliders(collidersoap.get(), kBubbles);
    });
}

}  // namespace spa
