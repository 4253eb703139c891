// The back spa's three showers (stages 1, 4 and 8), one Shower1 on the water of each shower
// head.
//
// Which rinse a shower does is told by its water's tag and what it touches, tried in order:
//   "WaterParticele" on a bubble ("SoapBuble"):  counted, each bubble once; the dirt fades;
//                                                the fortieth opens stage 2 with the drops
//   "LongShower2" on the wax ("WaxAtom"):         the wax layer and the hair fade while the
//                                                water runs; the slider shows 1 - i
//   "Longshoer3" on the cream ("MoisterMask"):    the cream layer fades the same way
// The rate rinses show 1 - i as it was before the step, so their slider ends one step short
// of full (the stage ends when i reaches 0).
#pragma once

#include "kit/treatment_tool.hpp"
#include "platform/sprite_renderer.hpp"

namespace spa {

class Shower1 : public TreatmentTool<Shower1> {
    SPA_COMPONENT(Shower1, TreatmentTool<Shower1>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byTag("WaterParticele"), treatment::byTag("SoapBuble"))
            .soundManager("Forsound")
            .counter("bublesoap", 40)
            .step(0.025f)
            .particles("all1", "all2")
            .icon("parentshower");

    static inline Ref<Shower1> Instance;  // the last one created
    Ref<GameObject> collidersoap;
    Ref<GameObject> Waterdrop;  // the drops for the next towel, shown when the rinse is done
    Ref<GameObject> facedust1, facedust2;
    Ref<SpriteRenderer> facedustIMG1, facedustIMG2;
    Ref<GameObject> Longshower;
    Ref<SpriteRenderer> mask;  // the wax layer
    Ref<GameObject> hairs;
    Ref<SpriteRenderer> hairIMG;
    Ref<GameObject> maskcollider;
    Ref<Image> Moistureparentshower;  // the cream shower's icon
    Ref<GameObject> MoistureLongshower;
    Ref<GameObject> moisturecollider;
    Ref<SpriteRenderer> MoistureIMG;  // the cream layer
    float i = 1;

    static void bind(ClassBuilder<Shower1>& b);
    void awake() override;
    void onTriggerStay(Collider& other) override;

protected:
    void hit(Collider& bubble) override;

private:
    // The rate rinses: the slider at 1 - i, then i down by 2 x the frame time.
    void rinseStep();
    void waxRinse();
    void creamRinse();
};

}  // namespace spa
