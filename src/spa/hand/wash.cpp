// The wash-phase rows of the hand spa's table (see wash.hpp).
#include "spa/hand/wash.hpp"

#include "platform/ui.hpp"
#include "spa/hand/stage.hpp"

namespace spa {

using treatment::Hit;

namespace {
// Switches only the picture: the object stays active and its trigger area keeps working. An object
// without a SpriteRenderer is left alone.
void showImage(GameObject& o, bool on) {
    if (auto* img = o.getComponent<SpriteRenderer>()) img->setEnabled(on);
}
}  // namespace

// ---- shower ----------------------------------------------------------------------------------

void HandShower::bind(ClassBuilder<HandShower>& b) {
    Super::bind(b);
    b.field("i", &HandShower::i).field("Bubleparticle", &HandShower::Bubleparticle).field("Handdust", &HandShower::Handdust);
    b.field("Handdust2", &HandShower::Handdust2).field("BubleObj", &HandShower::BubleObj);
    b.field("Chilshower", &HandShower::Chilshower).field("waterdrop", &HandShower::waterdrop);
}

// Only the shower's own name is checked here, because the foam must stop even when the water meets
// something other than a bubble. The call repeats on every step of contact; the base class then
// handles the bubbles.
void HandShower::onTriggerStay(Collider& other) {
    // The first splash on anything ends the soap's foaming.
    if (values.own.matches(gameObject()))
        if (ParticleSystem* p = Bubleparticle.get()) p->stop();
    Super::onTriggerStay(other);
}

void HandShower::hit(Collider& bubble) {
    startWorking();
    const Hit h = countedHit([&] {
        // This hit comes from a stay event, which repeats on every physics step. If the bubble
        // stayed active, one bubble could use up many of the hundred counts.
        bubble.gameObject().setActive(false);
        if (Handdust2) treatment::fadeWhite(*Handdust2, -0.8f);
    });
    if (h != Hit::Finished) return;
    finish([&] {
        // Uses plain openStage and moves the tool bar forward itself through the controller, where
        // the other finishes here that open a stage call openStageAndSlideBar. The new drops are
        // the targets HandTowel wipes in stage 2.
        openStage<HandSPACotroller>(2);
        sound(1);
        if (HandSPACotroller* c = HandSPACotroller::Instance.get()) c->EnableScrollerView();
        swapParticles();
        treatment::deactivate(Handdust.get());
        treatment::deactivate(BubleObj.get());
        treatment::deactivate(Chilshower.get());
        treatment::activate(waterdrop.get());
        dimIcon();
        showImage(bubble.gameObject(), false);
    });
}

// ---- towels ----------------------------------------------------------------------------------

template <class D> void HandTowelWipe<D>::hit(Collider& drop) {
    this->soundIfIdle(33);
    // The choice is made at compile time: HandTowel calls play on its sparkle at every drop, while
    // Towel2Collisssion goes through startWorking.
    if constexpr (D::replaysBefore) {
        if (this->working) this->working->play();
    } else {
        this->startWorking();
    }
    // A wiped drop is deactivated, so it counts once. Ten drops at a step of 0.1 fill the slider:
    // 10 x 0.1 = 1.
    const Hit h = this->countedHit([&] { drop.gameObject().setActive(false); });
    if (h != Hit::Finished) return;
    this->finish([&] {
        this->stopSound();
        // The base class depends on D, so its members need this-> and this call needs the template
        // keyword to parse. HandTowel opens stage 3 with slot 39, Towel2Collisssion stage 6 with
        // slot 12.
        this->template openStageAndSlideBar<HandSPACotroller>(D::nextStage);
        this->sound(D::doneSlot);
        this->swapParticles();
        treatment::deactivate(waterdropOBJ.get());
        treatment::deactivate(childtowle.get());
        this->dimIcon();
        showImage(drop.gameObject(), false);
    });
}

// The body of hit is in this file, not in the header, so both towels must be instantiated here or
// their uses elsewhere would not link. A further towel needs its own line.
template class HandTowelWipe<HandTowel>;
template class HandTowelWipe<Towel2Collisssion>;

// ---- wax shower ------------------------------------------------------------------------------

void HandWaxShower::bind(ClassBuilder<HandWaxShower>& b) {
    Super::bind(b);
    b.field("i", &HandWaxShower::i).field("waxwaterdrop", &HandWaxShower::waxwaterdrop);
    b.field("childshower", &HandWaxShower::childshower).field("handhair", &HandWaxShower::handhair);
}

void HandWaxShower::onTriggerStay(Collider& other) {
    // The water sparkles on anything it touches.
    if (values.own.matches(gameObject())) startWorking();
    Super::onTriggerStay(other);
}

// Works by rate, not by count: there is no counter in its values, and the wax stays active between
// steps so that contact can go on melting it. Wax without a SpriteRenderer gives no progress at
// all.
void HandWaxShower::hit(Collider& wax) {
    auto* img = wax.gameObject().getComponent<SpriteRenderer>();
    if (!img) return;
    if (treatment::rateHit(*img, 0.4f, 0.4f, slideval) != Hit::Finished) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<HandSPACotroller>(5);
        sound(8);
        if (finishing) finishing->play();
        treatment::activate(waxwaterdrop.get());
        treatment::deactivate(childshower.get());
        treatment::deactivate(handhair.get());
        dimIcon();
    });
}

// ---- moisture cream --------------------------------------------------------------------------

void MoistureCollissionHand::bind(ClassBuilder<MoistureCollissionHand>& b) {
    Super::bind(b);
    b.field("moistureremover", &MoistureCollissionHand::moistureremover).field("slideerb", &MoistureCollissionHand::slideerb);
    b.field("childMoisture", &MoistureCollissionHand::childMoisture);
}

// Four spots at a step of 0.25 fill the slider: 4 x 0.25 = 1. The finish opens no stage, since the
// moisture remover it activates carries on within the same one.
void MoistureCollissionHand::hit(Collider& spot) {
    vibrate();
    soundIfIdle(33);
    startWorking();
    const Hit h = countedHit([&] {
        // The spot's own picture comes on and its first child goes off, so the object itself must
        // stay active. Switching off its trigger area is what keeps it from counting twice.
        showImage(spot.gameObject(), true);
        treatment::deactivate(spot.gameObject().child(0));
        spot.setEnabled(false);
    });
    if (h != Hit::Finished) return;
    finish([&] {
        stopSound();
        sound(8);
        if (finishing) finishing->play();
        treatment::activate(moistureremover.get());
        treatment::deactivate(slideerb.get());
        treatment::deactivate(childMoisture.get());
        dimIcon();
        // Dimming is followed by switching off the icon's button, so the finished cream cannot be
        // picked from the bar again.
        if (icon)
            if (Button* b = icon->gameObject().getComponent<Button>()) b->setEnabled(false);
    });
}

}  // namespace spa
