// The back spa's massager and its switch (see massage.hpp).
#include "spa/back/massage.hpp"

#include "ads/ad_facade.hpp"
#include "platform/physics.hpp"
#include "platform/sprite_renderer.hpp"
#include "spa/back/stage.hpp"

namespace spa {

using namespace treatment;

void MasajCollission::bind(ClassBuilder<MasajCollission>& b) {
    Super::bind(b);
    b.field("MasajChild", &MasajCollission::MasajChild)
        .field("finalparticle", &MasajCollission::finalparticle)
        .field("MasajFaceObj", &MasajCollission::MasajFaceObj)
        .field("i", &MasajCollission::i)
        .field("forwardbutton", &MasajCollission::forwardbutton)
        .field("slidecontrol", &MasajCollission::slidecontrol)
        .field("oneTime", &MasajCollission::oneTime);
}

void MasajCollission::awake() {
    Super::awake();
    i = 0;
}

void MasajCollission::hit(Collider& spot) {
    auto* picture = spot.gameObject().getComponent<SpriteRenderer>();
    // A spot without a sprite has nothing to fade, so it is ignored entirely: no haptic, no
    // working state and no slider gain.
    if (!picture) return;
    vibrate();
    startWorking();
    // Both rates are per second: a 0.02 s step takes 0.02 off the spot and adds 0.004 to the
    // slider, so 250 such steps fill it. Until then each hit ends here.
    if (rateHit(*picture, 1, 0.2f, slideval) != Hit::Finished) return;
    // The final steps capture this local by reference, so they must run before hit() returns.
    // Destroying the parent clears the remaining spots together, including those not yet faded.
    GameObject* spots = spot.gameObject().parent();
    finish([&] {
        deactivate(MasajChild.get());
        deactivate(slidecontrol.get());
        if (ParticleSystem* p = finalparticle.get()) p->play();
        if (ParticleSystem* p = finishing.get()) p->play();
        sound(13);
        deactivate(MasajFaceObj.get());
        activate(forwardbutton.get());
        dimIcon();
        destroy(spots);
        destroyParent();
        Ads::pausePanelInterstitial();
    });
}

void OnOffMsaaj::bind(ClassBuilder<OnOffMsaaj>& b) {
    b.field("MasajCollider", &OnOffMsaaj::MasajCollider)
        .field("Onswitich", &OnOffMsaaj::Onswitich)
        .field("Forsound", &OnOffMsaaj::Forsound);
    b.op("Enablecollider", &OnOffMsaaj::Enablecollider)
        .op("Diablecollider", &OnOffMsaaj::Diablecollider)
        .op("steamerbuttonsound", &OnOffMsaaj::steamerbuttonsound);
}

// Replaces whatever the field held, unlike ClickSound, which looks only when it is empty.
void OnOffMsaaj::awake() { Forsound = SoundManager::get(); }

void OnOffMsaaj::start() {
    // The "on" face and the trigger start off together, so the picture matches the massager's
    // state.
    deactivate(Onswitich.get());
    Diablecollider();
}

void OnOffMsaaj::set(bool on) {
    // A missing massager and a massager without a box end the same way: one warning under a fixed
    // key, and nothing is switched.
    BoxCollider2D* box = MasajCollider ? MasajCollider->getComponent<BoxCollider2D>() : nullptr;
    if (!box) {
        warned_("no box", "OnOffMsaaj on \"{}\": the massager has no box trigger to switch", gameObject().path());
        return;
    }
    box->setEnabled(on);
}

void OnOffMsaaj::steamerbuttonsound() {
    if (SoundManager* s = soundManagerOr(Forsound)) s->playSlot(40);
}

}  // namespace spa
