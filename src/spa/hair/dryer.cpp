// The dryer's row of the hair spa's table (see dryer.hpp).
#include "spa/hair/dryer.hpp"

#include "platform/animation.hpp"
#include "spa/hair/stage.hpp"

namespace spa {

void HairDryerSPA::bind(ClassBuilder<HairDryerSPA>& b) {
    Super::bind(b);
    b.field("hairs", &HairDryerSPA::hairs).field("DefaultHair", &HairDryerSPA::DefaultHair);
    b.field("dryerhair", &HairDryerSPA::dryerhair).field("HairBursh", &HairDryerSPA::HairBursh);
    b.field("ChildDryer", &HairDryerSPA::ChildDryer);
}

// The locks hang still until the air reaches them.
void HairDryerSPA::awake() {
    Super::awake();
    sway(false);
}

// Empty entries and locks without an Animator are skipped, so the list may hold plain, unmoving
// hair.
void HairDryerSPA::sway(bool on) {
    for (const Ref<GameObject>& lock : hairs)
        if (lock)
            if (auto* a = lock->getComponent<Animator>()) a->setEnabled(on);
}

// The touched collider is not used: air on one part sets all the listed locks swaying. Nothing
// here stops them when the air moves away; they sway until the finish block switches them off.
void HairDryerSPA::hit(Collider&) {
    vibrate();
    startWorking();
    sway(true);
    // With a step of 0.02 seconds this adds 0.006, so about 3.3 seconds of air fill the slider.
    progress(0.3f * Time::deltaTime());
    if (treatment::sliderValue(slideval) < 1) return;
    finish([&] {
        for (const Ref<GameObject>& lock : hairs) treatment::deactivate(lock.get());
        stopSound();
        openStageAndSlideBar<HairBarController>(6);
        sound(1);
        playFinishing();
        treatment::deactivate(ChildDryer.get());
        treatment::deactivate(DefaultHair.get());
        treatment::activate(dryerhair.get());
        treatment::activate(HairBursh.get());
        dimIcon();
    });
}

}  // namespace spa
