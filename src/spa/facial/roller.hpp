// The facial spa's face roller (stage 11) and the lipstick after it.
//
// The roller smooths 17 spots and then hands over to the finish: the tool bar goes, the
// lipstick comes in and the makeup panel opens (Makeuplevel_controller). It opens no stage.
// The lipstick is heard on the lips (LipsSprite, tag "FaceLips"): each touch of its tip adds one
// frame's time to the colour, so it takes many strokes before the lips are done and the way
// out of the scene shows.
#pragma once

#include "kit/treatment_tool.hpp"

namespace spa {

class RoundRoller : public TreatmentTool<RoundRoller> {
    SPA_COMPONENT(RoundRoller, TreatmentTool<RoundRoller>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("RoundRoller"), treatment::byTag("RollerObject"))
            .counter("i", 17)
            .step(0.058f)
            .particles("Beforeparticle", "Afterparticle")
            .eyes("OpenEyes", "CloseEyes")
            .icon("rollerparent")
            .nextTool("LipsOBJ")
            .soundManager("Forsound");
    Ref<GameObject> rollerchild, rollerface, facialItem, scrollbar;
    static void bind(ClassBuilder<RoundRoller>& b);

protected:
    void hit(Collider& spot) override;
};

class LipsSprite : public TreatmentTool<LipsSprite> {
    SPA_COMPONENT(LipsSprite, TreatmentTool<LipsSprite>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byTag("FaceLips"), treatment::byTag("LAtom1"))
            .particles("Beforeparticle", "Afterparticle")
            .icon("lipsparent")
            .soundManager("Forsound");
    static inline Ref<LipsSprite> Instance;
    Ref<GameObject> LipsObject, LipstickObject, LipsSpriteCH, slideroff, forwardButton;
    Ref<ParticleSystem> final;
    float i = 0;  // how far the colour is on, 0 to 1
    static void bind(ClassBuilder<LipsSprite>& b);

    void awake() override;

protected:
    void hit(Collider& tip) override;
};

}  // namespace spa
