// The facial spa's steamer row (see steamer.hpp).
#include "spa/facial/steamer.hpp"

#include "spa/facial/steps.hpp"

namespace spa {

void Streamer::bind(ClassBuilder<Streamer>& b) {
    Super::bind(b);
    b.field("Forsound", &Streamer::Forsound)
        .field("Before", &Streamer::Before)
        .field("After", &Streamer::After)
        .field("dryerparticle", &Streamer::dryerparticle)
        .field("OpenEyes", &Streamer::OpenEyes)
        .field("CloseEyes", &Streamer::CloseEyes)
        .field("childdryer", &Streamer::childdryer)
        .field("blackmaskOBJ", &Streamer::blackmaskOBJ)
        .field("slideval", &Streamer::slideval)
        .field("i", &Streamer::i)
        .field("dryerparent", &Streamer::dryerparent);
    b.op("steamerbuttonsound", &Streamer::steamerbuttonsound);
}

void Streamer::awake() {
    Super::awake();
    Forsound = SoundManager::get();
    if (ParticleSystem* p = dryerparticle.get()) p->stop();
}

void Streamer::steamerbuttonsound() { facial::sound(Forsound, 40); }

void Streamer::onTriggerEnter(Collider& other) {
    // The same trigger event may come from other objects, so both tags must match. Once the
    // completion has run, later touches are ignored.
    if (gameObject().tag() != "Streamerchild" || other.gameObject().tag() != "StreamerObject" || completion_.done()) return;
    treatment::eyesClosed(OpenEyes.get(), CloseEyes.get());
    facial::soundIfIdle(Forsound, 39);
    treatment::startIfIdle(Before.get());
    Viberations::request();
    treatment::addProgress(slideval, kStep, this);
    GameObject& spot = other.gameObject();
    // The parent is read here because the finish destroys the whole group of spots through it.
    // Switching the spot off keeps it from being counted twice.
    GameObject* spots = spot.parent();
    spot.setActive(false);
    // The countdown decides the finish, not the progress: 17 steps of 0.0588 add up to 0.9996,
    // just short of 1.
    if (--i != 0) return;
    // The working sound is stopped before slot 1 plays, otherwise the stop would cut the new sound
    // off. This tool's own parent is destroyed last, after every step that still uses the tool's
    // fields.
    completion_.run([&] {
        facial::stopSound(Forsound);
        facial::nextStage(10, this);
        facial::sound(Forsound, 1);
        treatment::activate(blackmaskOBJ.get());
        treatment::dimIcon(dryerparent.get());
        if (After) After->play();  // the steam itself keeps going a moment
        treatment::deactivate(childdryer.get());
        if (dryerparticle) dryerparticle->stop();
        treatment::eyesOpen(OpenEyes.get(), CloseEyes.get());
        treatment::destroy(spots);
        treatment::destroy(gameObject().parent());
    });
}

}  // namespace spa
