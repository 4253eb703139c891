// The towel's row of the hair spa's table (see towel.hpp).
#include "spa/hair/towel.hpp"

#include "spa/hair/rate.hpp"
#include "spa/hair/stage.hpp"

namespace spa {

void HairTowel::hit(Collider& wet) {
    Viberations::request();
    soundIfIdle(33);
    startWorking();
    if (fadeAndFill(wet.gameObject(), 0.2f, 0.2f, slideval, this) != treatment::Hit::Finished) return;
    finish([&] {
        treatment::openStageAndSlideBar<HairBarController>(5, this);
        sound(5);
        treatment::deactivate(childtowle.get());
        dimIcon();
    });
}

}  // namespace spa
