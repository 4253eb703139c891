// The web tweezers' row of the hair spa's table (see web_tweezers.hpp).
#include "spa/hair/web_tweezers.hpp"

#include "spa/hair/stage.hpp"

namespace spa {

using treatment::Hit;

void WebTweeserColl::hit(Collider& web) {
    vibrate();
    soundIfIdle(30);
    startWorking();
    const Hit h = countedHit([&] {
        web.gameObject().setActive(false);
        if (auto* area = web.gameObject().getComponent<CircleCollider2D>()) area->setEnabled(false);
    });
    if (h != Hit::Finished) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<HairBarController>(1);
        sound(9);
        playFinishing();
        treatment::deactivate(ChildTweeser.get());
        dimIcon();
    });
}

}  // namespace spa
