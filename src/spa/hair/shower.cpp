// The shower's row of the hair spa's table (see shower.hpp).
#include "spa/hair/shower.hpp"

#include "platform/sprite_renderer.hpp"
#include "spa/hair/stage.hpp"

namespace spa {

using treatment::Hit;

void HairShower::bind(ClassBuilder<HairShower>& b) {
    Super::bind(b);
    b.field("i", &HairShower::i).field("Hairdust", &HairShower::Hairdust).field("ShampooObj", &HairShower::ShampooObj);
    b.field("WaterIMG", &HairShower::WaterIMG).field("Chilshower", &HairShower::Chilshower);
}

void HairShower::hit(Collider& bubble) {
    vibrate();
    startWorking();
    eyesClosed();
    GameObject& o = bubble.gameObject();
    // Deactivating the bubble keeps it from being counted twice. The slider is already full at the
    // 100th bubble, yet the stage goes on until the 116th takes the counter to 0.
    const Hit h = countedHit([&] { o.setActive(false); });
    if (h != Hit::Finished) return;
    finish([&] {
        eyesOpen();
        openStageAndSlideBar<HairBarController>(4);
        sound(10);
        swapParticles();
        treatment::deactivate(Hairdust.get());
        treatment::deactivate(ShampooObj.get());
        treatment::deactivate(Chilshower.get());
        treatment::activate(WaterIMG.get());
        dimIcon();
        // The bubble that ended the count is already inactive; with its renderer off as well, its
        // foam would stay hidden even if the object were activated again.
        if (auto* foam = o.getComponent<SpriteRenderer>()) foam->setEnabled(false);
    });
}

}  // namespace spa
