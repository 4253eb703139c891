// The hand spa's tools that do more than move: what they do when they first run, and the two
// that are their own working part (the soap and the moisture remover, see tools.hpp).
#include "spa/hand/tools.hpp"

#include "platform/sprite_renderer.hpp"
#include "spa/hand/after_wash.hpp"
#include "spa/hand/stage.hpp"

namespace spa {

using treatment::Hit;

void spotpolishdrag::bind(ClassBuilder<spotpolishdrag>& b) {
    Super::bind(b);
    b.field("Enablecolliders", &spotpolishdrag::Enablecolliders);
}

// The kit's start runs first. Then the first child's particle system, if it has one, replaces
// whatever particle held, and otherwise the earlier one stays. Whichever is left is stopped, so
// the tool begins without its effect.
void spotpolishdrag::start() {
    Super::start();
    treatment::activate(Enablecolliders.get());
    if (GameObject* c = gameObject().child(0))
        if (auto* p = c->getComponent<ParticleSystem>()) particle = p;
    if (particle) particle->stop();
}

void HandWax::bind(ClassBuilder<HandWax>& b) {
    Super::bind(b);
    b.field("Wax", &HandWax::Wax);
}

void HandMoisture::bind(ClassBuilder<HandMoisture>& b) {
    Super::bind(b);
    b.field("colliderds", &HandMoisture::colliderds);
}

// Overrides start, where HandWax uses created, so the spots wait until the cream first runs
// instead of coming with the tool's creation.
void HandMoisture::start() {
    Super::start();
    treatment::activate(colliderds.get());
}

void NailCutterDrag::bind(ClassBuilder<NailCutterDrag>& b) {
    Super::bind(b);
    b.field("Nail1", &NailCutterDrag::Nail1).field("nail2", &NailCutterDrag::nail2).field("nail3", &NailCutterDrag::nail3);
    b.field("nail4", &NailCutterDrag::nail4).field("nail5", &NailCutterDrag::nail5);
}

void NailCutterDrag::start() {
    Super::start();
    for (GameObject* n : {Nail1.get(), nail2.get(), nail3.get(), nail4.get(), nail5.get()}) treatment::activate(n);
}

// ---- the soap ----------------------------------------------------------------------------------

void HandSoap::bind(ClassBuilder<HandSoap>& b) {
    Super::bind(b);
    b.field("Forsound", &HandSoap::Forsound).field("BubleParticle", &HandSoap::BubleParticle).field("After", &HandSoap::After);
    b.field("bubblecount", &HandSoap::bubblecount).field("ch", &HandSoap::ch).field("slideval", &HandSoap::slideval);
    b.field("ParentSoap", &HandSoap::ParentSoap).field("ChildSoap", &HandSoap::ChildSoap);
    b.field("collidersoap", &HandSoap::collidersoap);
}

void HandSoap::created() {
    Instance = this;
    Forsound = SoundManager::get();
}

// Only the object named ChildSoap foams, and only on bubbles tagged SoapBuble. With the default
// bubblecount of 100 and a step of 0.01, a hundred bubbles make one full slider: 100 x 0.01 = 1.
void HandSoap::onTriggerEnter(Collider& other) {
    using namespace treatment;
    if (!guard(*this, byName("ChildSoap"), other, byTag("SoapBuble"))) return;
    touch({.vibrate = false, .soundSlot = 37});
    if (ParticleSystem* p = BubleParticle.get()) p->play();
    const Hit h = countedHit(bubblecount, slideval, 0.01f, [&] {
        if (auto* img = other.gameObject().getComponent<SpriteRenderer>()) img->setEnabled(true);
        // Only the trigger area goes off, so a bubble counts once but its foam stays visible for
        // the shower to rinse.
        other.setEnabled(false);
    });
    if (h != Hit::Finished) return;
    done_.run([&] {
        // The running sound stops before slot 12 plays; the other way round, the stop could cut
        // off the finishing sound.
        stopSound(this);
        openStageAndSlideBar<HandSPACotroller>(1, this);
        playSound(12, this);
        if (ParticleSystem* p = After.get()) p->play();
        deactivate(ChildSoap.get());
        dimIcon(ParentSoap.get());
        // The bubbles' areas were switched off one by one above, and HandShower needs them to feel
        // the water. ChildSoap is already inactive here, so the soap does not meet them again.
        enableColliders(collidersoap.get(), 100);
    });
}

// ---- the moisture remover ------------------------------------------------------------------------

void HandMoistureRemove::bind(ClassBuilder<HandMoistureRemove>& b) {
    Super::bind(b);
    b.field("Forsound", &HandMoistureRemove::Forsound).field("Before", &HandMoistureRemove::Before);
    b.field("After", &HandMoistureRemove::After).field("i", &HandMoistureRemove::i);
    b.field("slideval", &HandMoistureRemove::slideval).field("moistureslide", &HandMoistureRemove::moistureslide);
    b.field("afterwash", &HandMoistureRemove::afterwash).field("beforewashitems", &HandMoistureRemove::beforewashitems);
    b.field("handmoisture", &HandMoistureRemove::handmoisture);
}

// Each touched Crack is one wipe: i goes 4, 3, 2, 1, 0 while the slider gains 0.25 a time, so both
// end together at 4 x 0.25 = 1. Unlike HandSoap, it counts down here itself instead of through
// countedHit.
void HandMoistureRemove::onTriggerEnter(Collider& other) {
    using namespace treatment;
    if (!guard(*this, byName("Hand1Button"), other, byName("Crack"))) return;
    if (i < 0) return;
    touch({.vibrate = true, .soundSlot = 30});
    activate(moistureslide.get());
    if (ParticleSystem* p = Before.get()) p->play();
    // The whole crack goes, picture and trigger area together, so it cannot be wiped a second
    // time.
    other.gameObject().setActive(false);
    addProgress(slideval, 0.25f, this);
    i -= 1;
    if (i > 0) return;
    done_.run([&] {
        stopSound(this);
        if (ParticleSystem* p = After.get()) p->play();
        // The nail care wakes first, so its controller is there to be told the wash is over.
        activate(afterwash.get());
        // If no controller has set Instance, this call is skipped, but the wash items, the cream
        // tool and the progress display are still put away below.
        if (AfterHandWashContoller* c = AfterHandWashContoller::Instance.get()) c->nailcutting();
        for (auto& o : beforewashitems) deactivate(o.get());
        deactivate(handmoisture.get());
        deactivate(moistureslide.get());
    });
}

}  // namespace spa
