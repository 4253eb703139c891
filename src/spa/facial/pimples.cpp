// The facial spa's pimple and tweezers rows (see pimples.hpp).
#include "spa/facial/pimples.hpp"

#include "spa/facial/steps.hpp"

namespace spa {

// ---- pimples ----------------------------------------------------------------------------------

void PimpleRemover::bind(ClassBuilder<PimpleRemover>& b) {
    Super::bind(b);
    b.field("Forsound", &PimpleRemover::Forsound)
        .field("Before", &PimpleRemover::Before)
        .field("After", &PimpleRemover::After)
        .field("slideval", &PimpleRemover::slideval)
        .field("Pimple", &PimpleRemover::Pimple)
        .field("EyeBrow", &PimpleRemover::EyeBrow)
        .field("circl", &PimpleRemover::circl)
        .field("parentRemover", &PimpleRemover::parentRemover);
}

void PimpleRemover::awake() {
    Super::awake();
    Forsound = SoundManager::get();
    // Opens the pimple that circl names, 0 unless the scene sets another, and so starts the chain
    // that onTriggerStay carries on.
    mark(circl);
}

// Gives null for an index outside the list, which makes mark() and clear() do nothing instead of
// reading past the end.
GameObject* PimpleRemover::pimple(int k) const {
    return k >= 0 && static_cast<std::size_t>(k) < Pimple.size() ? Pimple[static_cast<std::size_t>(k)].get() : nullptr;
}

void PimpleRemover::mark(int k) {
    GameObject* p = pimple(k);
    if (!p) return;
    treatment::activate(p->child(0));
    if (Collider* c = p->getComponent<Collider>()) c->setEnabled(true);
}

void PimpleRemover::clear(int k) {
    GameObject* p = pimple(k);
    if (!p) return;
    p->setActive(false);
    treatment::deactivate(p->child(0));
    if (Collider* c = p->getComponent<Collider>()) c->setEnabled(false);
}

// The touched pimple is not looked up: clear() works on the one at circl, which is the same as
// long as only the marked pimple has its trigger on. With circl 2, a touch clears pimple 2 and
// marks 3.
void PimpleRemover::onTriggerStay(Collider& other) {
    if (gameObject().tag() != "PimpleRemover" || other.gameObject().tag() != "Pimple" || completion_.done()) return;
    // The steps below never take circl past kLast; this stops a larger value set from the scene.
    if (circl > kLast) return;
    treatment::startIfIdle(Before.get());
    Viberations::request();
    if (circl == kLast) completion_.run([&] { finishPimples(); });
    treatment::addProgress(slideval, kStep, this);
    facial::sound(Forsound, 28);
    clear(circl);
    // Moves on from 0 to 5 only, so circl rests at 6 after the seventh pimple.
    if (circl <= kLast - 1) mark(++circl);
}

void PimpleRemover::finishPimples() {
    facial::stopSound(Forsound);
    treatment::swapParticles(Before.get(), After.get());
    facial::sound(Forsound, 5);
    facial::nextStage(4, this);
    treatment::dimIcon(parentRemover.get());
    for (const auto& hair : EyeBrow)
        if (hair)
            if (Collider* c = hair->getComponent<Collider>()) c->setEnabled(true);
    // The pimples are removed through the parent of the first one; with an empty list there is
    // nothing to destroy.
    if (GameObject* first = pimple(0)) treatment::destroy(first->parent());
    treatment::destroy(&gameObject());
}

// ---- tweezers ---------------------------------------------------------------------------------

void TweeserCollider::hit(Collider& hair) {
    vibrate();
    soundIfIdle(28);
    startWorking();
    progress();
    treatment::destroy(&hair.gameObject());
    // Eight hairs at 0.125 each fill the bar exactly. The test is for zero, so a count that has
    // gone below it cannot finish the step again.
    if (--counter != 0) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<FacialSpaController>(5);
        sound(11);
        swapParticles();
        activateNextTool();
        dimIcon();
        // Last, because the steps before it still work through this component.
        destroyParent();
    });
}

}  // namespace spa
