// The shower (stage 3): the water ("ShampooWaterPart") rinses the foam off, one bubble per
// contact, with the child's eyes shut again. 116 of the 120 bubbles finish the stage; the slider
// is full after 100 (0.01 a bubble, the slider holds at 1). Then the foam and the dust go, the
// last few bubbles with them, and the hair shows wet for the towel.
#pragma once

#include "kit/treatment_tool.hpp"

namespace spa {

class HairShower : public TreatmentTool<HairShower> {
    SPA_COMPONENT(HairShower, TreatmentTool<HairShower>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("ShampooWaterPart"), treatment::byTag("ShampooBuble"))
            .counter("bublesoap", 116)
            .step(0.01f)
            .particles("Before", "After")
            .eyes("OpenEyes", "CloseEyes")
            .icon("parentshower")
            .soundManager("Forsound");
    int i = 0;                   // kept for the content; nothing reads it
    Ref<GameObject> Hairdust;    // the dull film over the unwashed hair
    Ref<GameObject> ShampooObj;  // the foam (the bubbles' container)
    Ref<GameObject> WaterIMG;    // the wet hair the towel dries
    Ref<GameObject> Chilshower;  // the water, switched off at the end

    static void bind(ClassBuilder<HairShower>& b);

protected:
    void hit(Collider& bubble) override;
};

}  // namespace spa
