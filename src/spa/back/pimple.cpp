// The back spa's pimple remover (see pimple.hpp).
#include "spa/back/pimple.hpp"

#include "platform/physics.hpp"
#include "spa/back/stage.hpp"

namespace spa {

void PimpleCollission::bind(ClassBuilder<PimpleCollission>& b) {
    Super::bind(b);
    b.field("childRemover", &PimpleCollission::childRemover)
        .field("Pimple", &PimpleCollission::Pimple)
        .field("circl", &PimpleCollission::circl);
    b.op("EnableCircle", &PimpleCollission::EnableCircle).op("DisablePimple", &PimpleCollission::DisablePimple);
}

void PimpleCollission::awake() {
    Super::awake();
    // With circl at its default of 0 this rings the first pimple; hit() rings the later ones.
    EnableCircle(circl);
}

void PimpleCollission::start() {
    Super::start();
    circl = 0;
}

// A list shorter than the seven pimples the tool counts would leave the stage unfinishable:
// said once, and the missing entries are skipped.
GameObject* PimpleCollission::pimple(int k) {
    // Gives null both for an index outside the list and for an entry whose object is unset or
    // gone, so callers need only one test.
    GameObject* p = k >= 0 && static_cast<std::size_t>(k) < Pimple.size() ? Pimple[static_cast<std::size_t>(k)].get() : nullptr;
    if (!p)
        missing_(std::to_string(k), "PimpleCollission on \"{}\": no pimple {} in its list of {} (it needs {})", gameObject().path(),
                 k, Pimple.size(), kPimples);
    return p;
}

void PimpleCollission::EnableCircle(int k) {
    GameObject* p = pimple(k);
    if (!p) return;
    treatment::activate(p->child(0));
    if (auto* c = p->getComponent<CircleCollider2D>()) c->setEnabled(true);
}

void PimpleCollission::DisablePimple(int k) {
    GameObject* p = pimple(k);
    if (!p) return;
    p->setActive(false);
    treatment::deactivate(p->child(0));
    if (auto* c = p->getComponent<CircleCollider2D>()) c->setEnabled(false);
}

void PimpleCollission::hit(Collider& touched) {
    vibrate();
    soundIfIdle(24);
    if (circl > kPimples - 1) return;
    // The last pimple (circl = 6) runs the finish and then carries on below on purpose, so its
    // slider step is added and it is taken away like the others.
    if (circl == kPimples - 1) {
        GameObject* group = touched.gameObject().parent();
        finish([&] {
            sound(11);
            swapParticles();
            treatment::deactivate(childRemover.get());
            openStageAndSlideBar<BarController>(7);
            dimIcon();
            activateNextTool();
            treatment::destroy(group);
            destroyParent();
        });
    }
    progress();
    startWorking();
    // Removal uses circl, not the touched object, and relies on only the current pimple having its
    // trigger on. It must come before the increment: at circl = 2, pimple 2 goes, then circl
    // becomes 3 and pimple 3 is ringed. At 6 nothing is left to ring and circl stays.
    DisablePimple(circl);
    if (circl <= kPimples - 2) EnableCircle(++circl);
}

}  // namespace spa
