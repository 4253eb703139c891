// The brush's row of the hair spa's table (see brush.hpp).
#include "spa/hair/brush.hpp"

#include "ads/ad_facade.hpp"
#include "spa/hair/rate.hpp"
#include "spa/hair/stage.hpp"

namespace spa {

void HairBurshSPa::bind(ClassBuilder<HairBurshSPa>& b) {
    Super::bind(b);
    b.field("oneTime", &HairBurshSPa::oneTime).field("finalparticle", &HairBurshSPa::finalparticle);
    b.field("slideb", &HairBurshSPa::slideb).field("forwardbutton", &HairBurshSPa::forwardbutton);
    b.field("ChildHairBursh", &HairBurshSPa::ChildHairBursh);
}

void HairBurshSPa::hit(Collider& frizz) {
    Viberations::request();
    soundIfIdle(47);
    startWorking();
    // Both rates are 0.1 a second, so frizz that starts opaque and a slider that starts at 0 both
    // need about ten seconds of brushing. Until then each step ends here.
    if (fadeAndFill(frizz.gameObject(), 0.1f, 0.1f, slideval, this) != treatment::Hit::Finished) return;
    finish([&] {
        sound(6);
        if (finalparticle) finalparticle->play();
        playFinishing();
        treatment::deactivate(slideb.get());
        treatment::activate(forwardbutton.get());
        treatment::deactivate(ChildHairBursh.get());
        dimIcon();
        // Dimming changes the icon's look; disabling the button on the same object is what stops
        // further clicks on the brush.
        if (icon)
            if (auto* button = icon->gameObject().getComponent<Button>()) button->setEnabled(false);
        // Asked for last, when the closing picture and the forward button are already set.
        Ads::pausePanelInterstitial();
    });
}

}  // namespace spa
