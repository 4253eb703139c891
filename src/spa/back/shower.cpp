// The back spa's three rinses (see shower.hpp).
#include "spa/back/shower.hpp"

#include "platform/time.hpp"
#include "spa/back/stage.hpp"

namespace spa {

using namespace treatment;

// Rinses the back in one of three ways chosen by tags: the bubble rinse counts bubbles in hit(),
// while the wax and cream rinses drain i through rinseStep() until it reaches 0. Each way ends
// inside finish(), which opens its next stage, shows the drops for the towel and removes the
// shower. In the two draining rinses i is also the layer's opacity, so layer and slider move
// together.
void Shower1::bind(ClassBuilder<Shower1>& b) {
    Super::bind(b);
    b.field("collidersoap", &Shower1::collidersoap)
        .field("Waterdrop", &Shower1::Waterdrop)
        .field("facedust1", &Shower1::facedust1)
        .field("facedust2", &Shower1::facedust2)
        .field("facedustIMG1", &Shower1::facedustIMG1)
        .field("facedustIMG2", &Shower1::facedustIMG2)
        .field("Longshower", &Shower1::Longshower)
        .field("mask", &Shower1::mask)
        .field("hairs", &Shower1::hairs)
        .field("hairIMG", &Shower1::hairIMG)
        .field("maskcollider", &Shower1::maskcollider)
        .field("Moistureparentshower", &Shower1::Moistureparentshower)
        .field("MoistureLongshower", &Shower1::MoistureLongshower)
        .field("moisturecollider", &Shower1::moisturecollider)
        .field("MoistureIMG", &Shower1::MoistureIMG)
        .field("i", &Shower1::i);
}

void Shower1::awake() {
    Super::awake();
    Instance = this;
    deactivate(Waterdrop.get());
}

void Shower1::onTriggerStay(Collider& other) {
    const GameObject& own = gameObject();
    const GameObject& target = other.gameObject();
    if (own.tag() == "WaterParticele" && target.tag() == "SoapBuble")
        hit(other);
    else if (own.tag() == "LongShower2" && target.tag() == "WaxAtom")
        waxRinse();
    else if (own.tag() == "Longshoer3" && target.tag() == "MoisterMask")
        creamRinse();
}

// Every rinse starts the same way (the showers have no working sound).
void Shower1::hit(Collider& bubble) {
    vibrate();
    startWorking();
    progress();
    GameObject& b = bubble.gameObject();
    // The bubble is switched off at once because destroy() leaves it there until the frame ends,
    // and a second physics step in that frame could count it again. That delay also lets finish()
    // below still use b.
    b.setActive(false);
    fadeWhite({facedustIMG1.get(), facedustIMG2.get()}, -0.5f);
    destroy(&b);
    // With a counter of 40, only the fortieth bubble brings it to exactly 0 and goes on to
    // finish().
    if (--counter != 0) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<BarController>(2);
        sound(1);
        swapParticles();
        destroy(facedust1.get());
        destroy(facedust2.get());
        activate(Waterdrop.get());
        dimIcon();
        if (auto* picture = b.getComponent<SpriteRenderer>()) picture->setEnabled(false);
        destroy(b.parent());
        destroyParent();
    });
}

void Shower1::rinseStep() {
    vibrate();
    startWorking();
    if (ToolSlider* s = slider(this)) s->show(1 - i);
    i -= 2 * Time::deltaTime();
}

void Shower1::waxRinse() {
    rinseStep();
    if (SpriteRenderer* m = mask.get()) m->color.a = i;
    if (SpriteRenderer* h = hairIMG.get()) fadeWhite(*h, -0.8f);
    if (i > 0) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<BarController>(5);
        activate(Waterdrop.get());
        deactivate(hairs.get());
        deactivate(maskcollider.get());
        deactivate(Longshower.get());
        deactivate(&gameObject());
        sound(1);
        swapParticles();
        dimIcon();
        destroyParent();
    });
}

void Shower1::creamRinse() {
    rinseStep();
    if (SpriteRenderer* m = MoistureIMG.get()) m->color.a = i;
    if (i > 0) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<BarController>(9);
        activate(Waterdrop.get());
        deactivate(moisturecollider.get());
        deactivate(MoistureLongshower.get());
        deactivate(&gameObject());
        sound(1);
        swapParticles();
        // The cream shower's icon is a field of its own, so it is passed in. The treatment::
        // prefix is needed because the inherited dimIcon() hides the free function.
        treatment::dimIcon(Moistureparentshower.get());
        destroyParent();
    });
}

}  // namespace spa
