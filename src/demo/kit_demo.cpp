// The demo's three tools, each its row of the treatment template written with the kit's
// blocks (see kit_demo.hpp and docs/kit.md).
#include "demo/kit_demo.hpp"

#include <algorithm>

#include "kit/effects.hpp"
#include "platform/physics.hpp"

namespace spa {

using namespace treatment;

void KitDemoSoap::bind(ClassBuilder<KitDemoSoap>& b) {
    b.field("bubblecount", &KitDemoSoap::bubblecount)
        .field("slideval", &KitDemoSoap::slideval)
        .field("ch", &KitDemoSoap::ch)
        .field("all1", &KitDemoSoap::all1)
        .field("all2", &KitDemoSoap::all2)
        .field("IMG", &KitDemoSoap::IMG)
        .field("collidersoap", &KitDemoSoap::collidersoap);
}

void KitDemoSoap::onTriggerEnter(Collider& other) {
    // Nothing below runs, neither feedback nor counting, unless guard accepts this object by its
    // KitSoapTip tag and the other one by KitSpot.
    if (!guard(*this, byTag("KitSoapTip"), other, byTag("KitSpot"))) return;
    touch({.vibrate = true, .soundSlot = 30});
    if (firstTime(ch)) {
        if (all1) all1->playWithoutChildren();
        // A scene may have no tutorial hand, hence the null check. StopAll both ends the swipe and
        // hides the hand.
        if (HandTutorial* hand = HandTutorial::Instance.get()) hand->StopAll();
    }
    startIfIdle(all1.get());
    // The step matches the default bubblecount: six hits of 1/6 add up to 1, so changing one means
    // changing the other. The callback shows the spot's foam and disables its collider, so the
    // soap cannot count the same spot twice.
    const Hit hit = countedHit(bubblecount, slideval, 1.0f / 6, [&] {
        if (auto* foam = other.gameObject().getComponent<SpriteRenderer>()) foam->setEnabled(true);
        other.setEnabled(false);
    });
    if (hit != Hit::Finished) return;
    completion_.run([&] {
        stopSound();
        openStageAndSlideBar<KitDemoController>(1);
        playSound(1);
        swapParticles(all1.get(), all2.get());
        dimIcon(IMG.get());
        // The shower finds the foamed spots again.
        if (collidersoap)
            for (auto& spot : collidersoap->children())
                if (auto* c = spot->getComponent<Collider>()) c->setEnabled(true);
        // The tool's own object goes off last, after the steps that still read this component's
        // references.
        deactivate(&gameObject());
    });
}

void KitDemoShower::bind(ClassBuilder<KitDemoShower>& b) {
    b.field("rate", &KitDemoShower::rate)
        .field("fill", &KitDemoShower::fill)
        .field("slideval", &KitDemoShower::slideval)
        .field("all1", &KitDemoShower::all1)
        .field("all2", &KitDemoShower::all2)
        .field("IMG", &KitDemoShower::IMG)
        .field("Waterdrop", &KitDemoShower::Waterdrop)
        .field("spots", &KitDemoShower::spots);
}

namespace {

// A spot is clean once its foam has faded away (or it is gone).
bool clean(const GameObject& spot) {
    // A spot that is switched off counts as clean whatever its foam looks like.
    if (!spot.activeSelf()) return true;
    // An active spot without a SpriteRenderer is never clean, so each active child under spots
    // needs one for the stage to end.
    const auto* foam = spot.getComponent<SpriteRenderer>();
    return foam && foam->color.a <= 0;
}

}  // namespace

bool KitDemoShower::allClean() const {
    if (!spots) return true;
    for (const auto& spot : spots->children())
        if (!clean(*spot)) return false;
    return true;
}

// Runs while the water stays on a spot. Each call fades the foam and moves the slider through
// rateHit, lowers the dirt to match, and then asks whether the stage is over.
void KitDemoShower::onTriggerStay(Collider& other) {
    if (!guard(*this, byName("KitWater"), other, byTag("KitSpot"))) return;
    SpriteRenderer* foam = other.gameObject().getComponent<SpriteRenderer>();
    // A spot without foam to fade gives no feedback and no progress.
    if (!foam) return;
    touch({.vibrate = true}, all1.get());
    // The foam must fade before the dirt below is capped to its alpha. With foam at 0.4, dirt at
    // 0.9 drops to 0.4 while dirt at 0.2 stays, so the dirt never grows stronger.
    const Hit hit = rateHit(*foam, rate, fill, slideval);
    // The dirt washes off with the foam over it.
    for (const auto& child : other.gameObject().children())
        if (auto* dirt = child->getComponent<SpriteRenderer>()) dirt->color.a = std::min(dirt->color.a, std::max(0.0f, foam->color.a));
    // With spots set, a full slider alone does not end the stage. At the default fill of 0.35 per
    // second the slider needs about 2.9 seconds of water, which says nothing about the foam left
    // on other spots.
    if (spots ? !allClean() : hit != Hit::Finished) return;
    completion_.run([&] {
        // The spots can be clean before the slider is full, so the rest is added here.
        addProgress(slideval, 1);
        if (spots)  // the last one faded this step: none stays on the face
            for (const auto& spot : spots->children()) spot->setActive(false);
        stopSound();
        openStageAndSlideBar<KitDemoController>(2);
        playSound(5);
        swapParticles(all1.get(), all2.get());
        if (Waterdrop) Waterdrop->setActive(true);
        dimIcon(IMG.get());
        deactivate(&gameObject());
    });
}

void KitDemoTowel::bind(ClassBuilder<KitDemoTowel>& b) {
    b.field("j", &KitDemoTowel::j)
        .field("slideval", &KitDemoTowel::slideval)
        .field("Before", &KitDemoTowel::Before)
        .field("After", &KitDemoTowel::After)
        .field("IMG", &KitDemoTowel::IMG)
        .field("finish", &KitDemoTowel::finish);
}

void KitDemoTowel::onTriggerEnter(Collider& other) {
    if (!guard(*this, byName("KitTowelTip"), other, byTag("KitDrop"))) return;
    touch({.vibrate = true, .soundSlot = 27}, Before.get());
    // The default j of 4 goes with the step of 0.25: four drops make a full slider. Switching the
    // drop off keeps it from being wiped twice.
    if (countedHit(j, slideval, 0.25f, [&] { other.gameObject().setActive(false); }) != Hit::Finished) return;
    completion_.run([&] {
        stopSound();
        // Past the last stage: every tool button goes off and every hint hand away.
        openStage<KitDemoController>(3);
        playSound(9);
        swapParticles(Before.get(), After.get());
        dimIcon(IMG.get());
        // The finish object is optional; the stage completes without it.
        if (finish) finish->setActive(true);
        deactivate(&gameObject());
    });
}

}  // namespace spa
