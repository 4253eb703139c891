// The facial spa's soap and shower rows (see soap.hpp).
#include "spa/facial/soap.hpp"

#include "spa/facial/masks.hpp"
#include "spa/facial/steps.hpp"

namespace spa {

using treatment::Hit;

// ---- SOAP -------------------------------------------------------------------------------------

void SOAP::bind(ClassBuilder<SOAP>& b) {
    Super::bind(b);
    b.field("Forsound", &SOAP::Forsound)
        .field("all1", &SOAP::all1)
        .field("all2", &SOAP::all2)
        .field("OpenEyes", &SOAP::OpenEyes)
        .field("CloseEyes", &SOAP::CloseEyes)
        .field("slideval", &SOAP::slideval)
        .field("bubblecount", &SOAP::bubblecount)
        .field("IMG", &SOAP::IMG)
        .field("collidersoap", &SOAP::collidersoap)
        .field("disablesoap", &SOAP::disablesoap);
    b.op("enablecolliders", &SOAP::enablecolliders);
}

void SOAP::awake() {
    Super::awake();
    Forsound = SoundManager::get();
}

// Works only on an object tagged "Soapdrag" and stops for good once the completion is done.
// Effects and closed eyes come before the count, so they do not depend on its result.
void SOAP::onTriggerStay(Collider& other) {
    if (gameObject().tag() != "Soapdrag" || other.gameObject().tag() != "SoapBuble" || completion_.done()) return;
    treatment::startIfIdle(all1.get());
    Viberations::request();
    treatment::eyesClosed(OpenEyes.get(), CloseEyes.get());
    facial::soundIfIdle(Forsound, 32);
    // countedHit works on this tool's own bubblecount and slideval, since SOAP is a drag tool and
    // does not have the fields of a TreatmentTool.
    const Hit h = treatment::countedHit(bubblecount, slideval, kStep, [&] {
        if (SpriteRenderer* foam = other.gameObject().getComponent<SpriteRenderer>()) foam->setEnabled(true);
        other.setEnabled(false);  // each spot counts once
    });
    if (h == Hit::Finished) completion_.run([&] { finishWash(); });
}

// The working sound is stopped before the closing one starts, and the object destroys itself last,
// after the steps that still use its fields.
void SOAP::finishWash() {
    facial::stopSound(Forsound);
    facial::nextStage(1, this);
    facial::sound(Forsound, 18);
    treatment::swapParticles(all1.get(), all2.get());
    treatment::deactivate(disablesoap.get());
    treatment::activate(gameObject().engine().find("SoapBuble"));  // the rinse's shower comes in
    treatment::dimIcon(IMG.get());
    // The wash switched off the trigger of each spot it counted; they go on again so that the
    // shower can touch the same spots.
    enablecolliders();
    treatment::destroy(&gameObject());
}

void SOAP::enablecolliders() { treatment::enableColliders(collidersoap.get(), kSpots); }

// ---- Shower -----------------------------------------------------------------------------------

void Shower::bind(ClassBuilder<Shower>& b) {
    Super::bind(b);
    b.field("facedust1", &Shower::facedust1)
        .field("facedust2", &Shower::facedust2)
        .field("facedust3", &Shower::facedust3)
        .field("facedustIMG1", &Shower::facedustIMG1)
        .field("facedustIMG2", &Shower::facedustIMG2)
        .field("facedustIMG3", &Shower::facedustIMG3)
        .field("collidersoap", &Shower::collidersoap)
        .field("maskcollider", &Shower::maskcollider)
        .field("mask", &Shower::mask);
}

// One class serves two rinses, and the object it sits on decides which: the own role of values
// rinses soap bubbles with counter, the mask role rinses green mask spots with mask. An object in
// the first role never reaches the second branch, even when it touches something other than a
// bubble.
void Shower::onTriggerStay(Collider& other) {
    if (finished()) return;
    if (values.own.matches(gameObject())) {
        eyesClosed();  // the water on the face closes the eyes, bubble or not
        if (values.target.matches(other.gameObject())) hit(other);
    } else if (kMaskRole.matches(gameObject()) && kMaskSpot.matches(other.gameObject())) {
        rinseMask(other);
    }
}

void Shower::hit(Collider& bubble) {
    startWorking();
    vibrate();
    // The dirt fades with each bubble rinsed, never with the water alone.
    treatment::fadeWhite({facedustIMG1.get(), facedustIMG2.get(), facedustIMG3.get()}, -0.5f);
    progress();
    // An inactive bubble takes no further touch, so each one lowers the counter once.
    bubble.gameObject().setActive(false);
    if (--counter != 0) return;
    finish([&] {
        stopSound();
        facial::nextStage(2, this);
        sound(1);
        swapParticles();
        eyesOpen();
        activateNextTool();
        dimIcon();
        // The bubbles were only hidden one by one; they and the dirt objects are removed for good
        // here.
        for (GameObject* o : {facedust1.get(), facedust2.get(), facedust3.get(), collidersoap.get()}) treatment::destroy(o);
        destroyParent();
    });
}

void Shower::rinseMask(Collider& spot) {
    // The brush left the full layer on top; hiding it shows the single spots, which then vanish
    // one at a time. The class-wide reference is needed because the brush has destroyed itself by
    // this stage.
    treatment::deactivate(GreenMaskColliding::fullLayer());
    soundIfIdle(38);
    startWorking();
    vibrate();
    treatment::activate(closedEyes.get());
    // The mask has a step of its own, as the default step in values belongs to the soap rinse.
    progress(kMaskStep);
    GameObject& s = spot.gameObject();
    // Taken before the spot is destroyed, for the finish to remove the whole group.
    GameObject* spots = s.parent();
    // Off at once as well: a spot waiting for the end of the frame to go must not be rinsed
    // (and counted) again by the next physics step of the same frame.
    s.setActive(false);
    treatment::destroy(&s);
    // Counts in mask, not in counter, and only the touch that reaches exactly zero goes on to open
    // stage 7.
    if (--mask != 0) return;
    finish([&] {
        stopSound();
        facial::nextStage(7, this);
        sound(1);
        swapParticles();
        eyesOpen();
        activateNextTool();
        dimIcon();
        treatment::destroy(maskcollider.get());
        treatment::destroy(spots);
        destroyParent();
    });
}

}  // namespace spa
