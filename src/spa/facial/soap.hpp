// The facial spa's wash (stages 0 and 1, and the mask rinse of stage 6): the soap lays its
// foam on the 80 bubble spots, the shower rinses them and fades the dirt; the second shower
// rinses the green mask.
//
// The soap is both the carried tool and its own overlap component (its object, tagged
// "Soapdrag", touches the spots), so SOAP is a return-drag tool with the treatment fields of
// its own, written with the kit's free treatment blocks. The shower's water is a Treatment:
// one class in two roles, told apart by the name of its object.
#pragma once

#include "kit/drag_tools.hpp"
#include "kit/treatment_tool.hpp"
#include "platform/sprite_renderer.hpp"

namespace spa {

class SOAP : public ReturnDragTool<SOAP> {
    SPA_COMPONENT(SOAP, ReturnDragTool<SOAP>)
public:
    static constexpr DragValues values = kPausedStopsSound;
    static constexpr int kSpots = 80;
    static constexpr float kStep = 0.0125f;

    Ref<SoundManager> Forsound;
    Ref<ParticleSystem> all1, all2;
    Ref<GameObject> OpenEyes, CloseEyes;
    float slideval = 0;
    int bubblecount = kSpots;
    Ref<Image> IMG;
    Ref<GameObject> collidersoap;  // parent of the bubble spots
    Ref<GameObject> disablesoap;
    static void bind(ClassBuilder<SOAP>& b);

    void awake() override;
    void onTriggerStay(Collider& other) override;
    // The bubble spots' trigger areas on again, so the shower finds them.
    void enablecolliders();

private:
    void finishWash();
    treatment::Completion completion_;
};

class Shower : public TreatmentTool<Shower> {
    SPA_COMPONENT(Shower, TreatmentTool<Shower>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byName("SoapShowerparticle"), treatment::byTag("SoapBuble"))
            .counter("bublesoap", 80)
            .step(0.0125f)
            .particles("all1", "all2")
            .eyes("OpenEyes", "CloseEyes")
            .icon("parentshower")
            .nextTool("facedrop")
            .soundManager("Forsound");
    static constexpr treatment::Key kMaskRole = treatment::byName("MaskShower2");
    static constexpr treatment::Key kMaskSpot = treatment::byTag("GreenMaskAtoms");
    static constexpr float kMaskStep = 0.05263f;

    Ref<GameObject> facedust1, facedust2, facedust3;
    Ref<SpriteRenderer> facedustIMG1, facedustIMG2, facedustIMG3;
    Ref<GameObject> collidersoap, maskcollider;
    int mask = 19;
    static void bind(ClassBuilder<Shower>& b);

    void onTriggerStay(Collider& other) override;

protected:
    void hit(Collider& bubble) override;  // the soap role

private:
    void rinseMask(Collider& spot);
};

}  // namespace spa
