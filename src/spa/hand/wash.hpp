// The hand spa's wash-phase overlap components, over the kit's treatment layer: the shower that
// rinses the foam (stage 1), the two towels (stages 2 and 5), the wax shower (stage 4) and the
// moisture cream (stage 6). The wax (stage 3) has its clock and lives in wax.hpp; the soap and
// the moisture remover are their own drags (tools.hpp).
//
// The two towels differ only in their names, the stage they open and their finishing sound, so
// they share one wipe (HandTowelWipe) and each states its values.
#pragma once

#include "kit/treatment_tool.hpp"
#include "platform/sprite_renderer.hpp"

namespace spa {

// Stage 1: every physics step the water touches a bubble, the bubble goes and the dirt fades;
// the hundredth bubble brings the drops for the towel.
class HandShower : public TreatmentTool<HandShower> {
    SPA_COMPONENT(HandShower, TreatmentTool<HandShower>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byName("ShampooWaterPart"), treatment::byTag("SoapBuble"))
            .counter("bublesoap", 100)
            .step(0.01f)
            .particles("Befor", "After")
            .icon("parentshower")
            .soundManager("Forsound");
    int i = 1;  // kept for the content; nothing reads it
    Ref<ParticleSystem> Bubleparticle;  // the soap's foam, stopped by the first splash
    Ref<GameObject> Handdust, BubleObj, Chilshower, waterdrop;
    Ref<SpriteRenderer> Handdust2;
    static void bind(ClassBuilder<HandShower>& b);
    void onTriggerStay(Collider& other) override;

protected:
    void hit(Collider& bubble) override;
};

// Stages 2 and 5: ten drops, one wipe each.
template <class D> class HandTowelWipe : public TreatmentTool<D> {
public:
    Ref<GameObject> waterdropOBJ, childtowle;
    static void bind(ClassBuilder<D>& b) {
        TreatmentTool<D>::bind(b);
        b.template field<Ref<GameObject>>("waterdropOBJ", &HandTowelWipe::waterdropOBJ);
        b.template field<Ref<GameObject>>("childtowle", &HandTowelWipe::childtowle);
    }

protected:
    void hit(Collider& drop) override;
};

class HandTowel : public HandTowelWipe<HandTowel> {
    SPA_COMPONENT(HandTowel, HandTowelWipe<HandTowel>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("Towel1collission"), treatment::byName("HandWaterdrop"))
            .counter("i", 10).step(0.1f).particles("Before", "After").icon("parenttowel").soundManager("Forsound");
    static constexpr int nextStage = 3, doneSlot = 39;
    static constexpr bool replaysBefore = true;  // its sparkle starts over on every drop
};

class Towel2Collisssion : public HandTowelWipe<Towel2Collisssion> {
    SPA_COMPONENT(Towel2Collisssion, HandTowelWipe<Towel2Collisssion>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("Towel2Collossion"), treatment::byName("WaxWaterDrops"))
            .counter("i", 10).step(0.1f).particles("Before", "After").icon("parenttowel").soundManager("Forsound");
    static constexpr int nextStage = 6, doneSlot = 12;
    static constexpr bool replaysBefore = false;
};

// Stage 4: the water melts the wax while the slider fills; full, the drops for the second
// towel come and the hand's little hairs are gone with the wax.
class HandWaxShower : public TreatmentTool<HandWaxShower> {
    SPA_COMPONENT(HandWaxShower, TreatmentTool<HandWaxShower>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byName("WaxWaterPart"), treatment::byName("Wax"))
            .particles("Before", "After")
            .icon("parentwaxshoer")
            .soundManager("Forsound");
    int i = 1;  // kept for the content; nothing reads it
    Ref<GameObject> waxwaterdrop, childshower, handhair;
    static void bind(ClassBuilder<HandWaxShower>& b);
    void onTriggerStay(Collider& other) override;

protected:
    void hit(Collider& wax) override;
};

// Stage 6, first half: four dry spots creamed; then the moisture remover comes (no new stage).
class MoistureCollissionHand : public TreatmentTool<MoistureCollissionHand> {
    SPA_COMPONENT(MoistureCollissionHand, TreatmentTool<MoistureCollissionHand>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("MoistureChild2"), treatment::byTag("MoistureIMG"))
            .counter("i", 4)
            .step(0.25f)
            .particles("Before", "After")
            .icon("parentMoisture")
            .soundManager("Forsound");
    Ref<GameObject> moistureremover, slideerb, childMoisture;
    static void bind(ClassBuilder<MoistureCollissionHand>& b);

protected:
    void hit(Collider& spot) override;
};

}  // namespace spa
