// The back spa's massager (stage 10) and its on/off switch.
//
// The massager's tip ("ChildMasaj2") works only once its switch has turned its box trigger
// on (OnOffMsaaj). Then, on every physics step it rests on a sore spot ("MasajObj"), the spot
// fades (gone within a second) and the slider fills by 0.2 x the frame time: five seconds of
// massage in all, over as many spots as it takes. When the slider is full the forward
// button shows.
#pragma once

#include "kit/treatment_tool.hpp"

namespace spa {

class MasajCollission : public TreatmentTool<MasajCollission> {
    SPA_COMPONENT(MasajCollission, TreatmentTool<MasajCollission>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byName("ChildMasaj2"), treatment::byName("MasajObj"))
            .soundManager("Forsound")
            .icon("MasajParent")
            .particles("Beforeparticle", "Afterparticle");

    Ref<GameObject> MasajChild;
    Ref<ParticleSystem> finalparticle;
    Ref<GameObject> MasajFaceObj;
    int i = 0;
    Ref<GameObject> forwardbutton;
    Ref<GameObject> slidecontrol;
    bool oneTime = false;

    static void bind(ClassBuilder<MasajCollission>& b);
    void awake() override;

protected:
    void hit(Collider& spot) override;
};

// The massager's switch: its working trigger is off until the player turns it on.
class OnOffMsaaj : public Component {
    SPA_COMPONENT(OnOffMsaaj, Component)
public:
    Ref<GameObject> MasajCollider;  // the massager's working object, with its box trigger
    Ref<GameObject> Onswitich;      // the switch's "on" face
    Ref<SoundManager> Forsound;

    static void bind(ClassBuilder<OnOffMsaaj>& b);
    void awake() override;
    void start() override;
    void Enablecollider() { set(true); }
    void Diablecollider() { set(false); }
    void steamerbuttonsound();

private:
    void set(bool on);
    WarnOnce warned_;
};

}  // namespace spa
