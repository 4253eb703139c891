// The wash stages' handlers (see wash.hpp): each reads as its row of the foot spa's table.
#include "spa/foot/wash.hpp"

#include "spa/foot/afterwash.hpp"
#include "spa/foot/stage.hpp"

namespace spa {

using namespace treatment;

namespace {

// A used-up target: switched off at once, so a second physics step of the same frame (the
// destruction waits for the frame's end) cannot count it again, and removed for good.
void consume(GameObject& target) {
    target.setActive(false);
    destroy(&target);
}

}  // namespace

// ---- stage 0: the soap ----------------------------------------------------------------------

void FootSoap::bind(ClassBuilder<FootSoap>& b) {
    Super::bind(b);
    b.field("Forsound", &FootSoap::Forsound)
        .field("all1", &FootSoap::all1)
        .field("all2", &FootSoap::all2)
        .field("slideval", &FootSoap::slideval)
        .field("bubblecount", &FootSoap::bubblecount)
        .field("ch", &FootSoap::ch)
        .field("IMG", &FootSoap::IMG)
        .field("collidersoap", &FootSoap::collidersoap)
        .field("disablesoap", &FootSoap::disablesoap);
}

void FootSoap::created() {
    Instance = this;
    Forsound = SoundManager::get();
}

// The sparkle comes before the bubble check, so touching something other than a bubble can use it
// up. The counting below runs only for objects tagged "SoapBuble".
void FootSoap::onTriggerEnter(Collider& other) {
    if (gameObject().tag() != "FootSoapChild") return;
    // The very first touch of anything sparkles once.
    if (firstTime(ch) && all1) all1->playWithoutChildren();
    if (other.gameObject().tag() != "SoapBuble") return;
    // Vibration and sound come before the counter check, so a bubble touched once the count is
    // below zero still gives feedback but changes no progress.
    touch({.vibrate = true, .soundSlot = 30});
    if (bubblecount < 0) return;
    startIfIdle(all1.get());
    // Each counted bubble shows its foam by switching its sprite on and loses its collider, so the
    // soap cannot count it again. The end hangs on the returned Hit and not on slideval: 40 steps
    // of 0.025 already make 1, while bubblecount starts at 54.
    const Hit h = countedHit(bubblecount, slideval, kStep, [&] {
        if (auto* foam = other.gameObject().getComponent<SpriteRenderer>()) foam->setEnabled(true);
        other.setEnabled(false);
    });
    if (h != Hit::Finished) return;
    completion_.run([&] {
        stopSound(this);
        openStageAndSlideBar<FootBarControl>(1, this);
        playSound(1, this);
        swapParticles(all1.get(), all2.get());
        deactivate(disablesoap.get());
        dimIcon(IMG.get());
        // The shower finds the foam again.
        enableColliders(collidersoap.get(), 54);
        destroy(&gameObject());
    });
}

// ---- stage 1: the shower ----------------------------------------------------------------------

void FootShower::bind(ClassBuilder<FootShower>& b) {
    Super::bind(b);
    b.field("i", &FootShower::i)
        .field("collidersoap", &FootShower::collidersoap)
        .field("Waterdrop", &FootShower::Waterdrop)
        .field("Footdust", &FootShower::Footdust)
        .field("footdustObj", &FootShower::footdustObj);
}

// Keeps the drops out of the towel's reach until the rinse ends; the finish block in hit switches
// them on.
void FootShower::awake() {
    Super::awake();
    deactivate(Waterdrop.get());
}

void FootShower::hit(Collider& bubble) {
    vibrate();
    startWorking();
    // Switching the bubble off takes it out of later physics steps, which matters because this
    // tool works on every step and not only at first touch. The values fit the count: 54 bubbles
    // at 0.0185 give 0.999, practically a full bar.
    const Hit h = countedHit([&] {
        bubble.gameObject().setActive(false);
        lastBubble_ = &bubble.gameObject();
        if (Footdust) fadeWhite(*Footdust, -0.8f);
    });
    if (h != Hit::Finished) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<FootBarControl>(2);
        sound(5);
        swapParticles();
        activate(Waterdrop.get());
        dimIcon();
        // The lambda above overwrites lastBubble_ on each counted hit, so here it is the bubble
        // that ended the count. The check covers a reference that was never set or no longer
        // holds.
        if (lastBubble_)
            if (auto* foam = lastBubble_->getComponent<SpriteRenderer>()) foam->setEnabled(false);
        destroy(collidersoap.get());
        destroy(footdustObj.get());
        destroyParent();
    });
}

// ---- stage 2: the towel -------------------------------------------------------------------------

void Towel1Collisssion::bind(ClassBuilder<Towel1Collisssion>& b) {
    Super::bind(b);
    b.field("childtowle", &Towel1Collisssion::childtowle).field("wax", &Towel1Collisssion::wax);
}

void Towel1Collisssion::hit(Collider& drop) {
    vibrate();
    soundIfIdle(27);
    startWorking();
    // The group comes from the touched drop itself, so the towel needs no field for it. The parent
    // of the last drop is what the finish block destroys, so the drops must share one parent to be
    // cleared together.
    GameObject* group = drop.gameObject().parent();
    // Twenty drops at 0.05 each add up to 1, so the bar fills with the last drop. Changing the
    // count or the step alone would pull the two apart.
    if (countedHit([&] { drop.gameObject().setActive(false); }) != Hit::Finished) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<FootBarControl>(3);
        sound(9);
        swapParticles();
        dimIcon();
        for (auto& w : wax) activate(w.get());
        destroy(group);
        destroyParent();
    });
}

// ---- stage 4: the wax shower ---------------------------------------------------------------------

void FotShwer2::bind(ClassBuilder<FotShwer2>& b) {
    Super::bind(b);
    b.field("i", &FotShwer2::i)
        .field("wax", &FotShwer2::wax)
        .field("hair", &FotShwer2::hair)
        .field("hairOBJ", &FotShwer2::hairOBJ)
        .field("Longshower", &FotShwer2::Longshower)
        .field("obj1", &FotShwer2::obj1)
        .field("obj2", &FotShwer2::obj2)
        .field("Waxrdrop", &FotShwer2::Waxrdrop);
}

void FotShwer2::hit(Collider& target) {
    auto* waxImage = target.gameObject().getComponent<SpriteRenderer>();
    // A target without a sprite has nothing to fade, so it is dropped before it can vibrate, start
    // the particles or add progress.
    if (!waxImage) return;
    vibrate();
    startWorking();
    // Fade and progress run at separate rates. At 0.5 a second an opaque layer is gone after 2
    // seconds of water, while at 0.3 a second the progress needs about 3.3 seconds to go from 0 to
    // 1.
    const Hit h = rateHit(*waxImage, kFade, kProgress, slideval);
    // The rate is negative here because fadeWhite takes a signed change, whereas rateHit gets the
    // same kFade as a positive number. It stands before the Finished test so that the hair also
    // fades on the closing step.
    if (hair) fadeWhite(*hair, -kFade);
    if (h != Hit::Finished) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<FootBarControl>(5);
        sound(8);
        swapParticles();
        deactivate(obj1.get());
        deactivate(obj2.get());
        activate(Waxrdrop.get());
        deactivate(Longshower.get());
        deactivate(hairOBJ.get());
        dimIcon();
    });
}

// ---- stage 5: the second towel -------------------------------------------------------------------

void WaxChildTowel2::bind(ClassBuilder<WaxChildTowel2>& b) {
    Super::bind(b);
    b.field("childtowle", &WaxChildTowel2::childtowle).field("crackcollider", &WaxChildTowel2::crackcollider);
}

void WaxChildTowel2::hit(Collider& drop) {
    vibrate();
    soundIfIdle(27);
    if (working) working->play();  // every step, not only when idle
    // Read before consume below marks the drop for destruction; the finish block still needs the
    // parent to remove the whole group.
    GameObject* group = drop.gameObject().parent();
    if (countedHit([&] { consume(drop.gameObject()); }) != Hit::Finished) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<FootBarControl>(6);
        sound(12);
        swapParticles();
        deactivate(childtowle.get());
        dimIcon();
        // The crack colliders are switched on only here, so the crack remover finds nothing to rub
        // before the feet are dry. Empty entries and objects without a collider are passed over.
        for (auto& c : crackcollider)
            if (c)
                if (auto* area = c->getComponent<Collider>()) area->setEnabled(true);
        destroy(group);
        destroyParent();
    });
}

// ---- stage 6: the crack remover -------------------------------------------------------------------

void CrackCollission::bind(ClassBuilder<CrackCollission>& b) {
    Super::bind(b);
    b.field("i", &CrackCollission::i)
        .field("CrackAtom", &CrackCollission::CrackAtom)
        .field("ChildCrack", &CrackCollission::ChildCrack)
        .field("crakerObject", &CrackCollission::crakerObject)
        .field("toolsliderOBJ", &CrackCollission::toolsliderOBJ);
}

void CrackCollission::hit(Collider& target) {
    auto* crack = target.gameObject().getComponent<SpriteRenderer>();
    // Only objects with a sprite count as cracks, since the fade works on the sprite; others give
    // no feedback and no progress.
    if (!crack) return;
    vibrate();
    startWorking();
    GameObject* group = target.gameObject().parent();
    if (rateHit(*crack, kFade, kProgress, slideval) != Hit::Finished) return;
    finish([&] {
        if (finishing) finishing->play();
        deactivate(toolsliderOBJ.get());
        dimIcon();
        // The button sits on the icon's own object. Disabling it, besides dimming the picture,
        // keeps the finished tool from being chosen again by a click.
        if (icon)
            if (auto* button = icon->gameObject().getComponent<Button>()) button->setEnabled(false);
        // The last wash stage opens a panel where the earlier ones open the next stage. If no
        // panel has registered itself, a warning is logged and the cleanup below still runs.
        if (afterwashpanel* panel = afterwashpanel::Instance.get())
            panel->afterwashOpen();
        else
            warnMissing("afterwashpanel", "the decoration screen does not open", this);
        deactivate(crakerObject.get());
        deactivate(ChildCrack.get());
        destroy(group);
        destroyParent();
    });
}

// ---- the massager ---------------------------------------------------------------------------------

void FootMasaj::bind(ClassBuilder<FootMasaj>& b) {
    Super::bind(b);
    b.field("Forsound", &FootMasaj::Forsound)
        .field("Beforeparticle", &FootMasaj::Beforeparticle)
        .field("Afterparticle", &FootMasaj::Afterparticle)
        .field("slideval", &FootMasaj::slideval)
        .field("i", &FootMasaj::i)
        .field("forwardbutton", &FootMasaj::forwardbutton)
        .field("MasajChild", &FootMasaj::MasajChild)
        .field("MasajParent", &FootMasaj::MasajParent);
}

void FootMasaj::created() { Forsound = SoundManager::get(); }

// Called on every physics step while the areas overlap, so each spot is switched off as it is
// counted; otherwise one spot would use up the whole count by itself. With i at 4, the spots take
// it to 3, 2, 1 and 0, and four steps of 0.25 bring the progress to 1.
void FootMasaj::onTriggerStay(Collider& other) {
    if (!guard(*this, byTag("ChildMasaj"), other, byTag("MasajObj"))) return;
    if (i < 0) return;
    addProgress(slideval, kStep, this);
    playSoundIfIdle(2, this);
    other.gameObject().setActive(false);
    if (--i != 0) return;
    // Reached only on the hit that brings i to exactly 0. No stage is opened here; the forward
    // button is the way on.
    completion_.run([&] {
        activate(forwardbutton.get());
        if (Beforeparticle) Beforeparticle->stop();
        if (Afterparticle) Afterparticle->play();
        playSound(8, this);
        deactivate(MasajChild.get());
        dimIcon(MasajParent.get());
    });
}

}  // namespace spa
