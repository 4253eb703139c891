// The towel (stage 4): rubbed on the wet hair ("WaterHair") on every physics step, it dries it
// at 0.2 a second, the wet look fading at the same rate; the stage ends when the slider is full.
#pragma once

#include "spa/hair/treated_drag.hpp"

namespace spa {

class HairTowel : public TreatedDragTool<HairTowel> {
    SPA_COMPONENT(HairTowel, TreatedDragTool<HairTowel>)
public:
    static constexpr DragValues values = kPaused;
    static constexpr TreatmentValues work =
        TreatmentValues::onEveryStep(treatment::byName("ChildTowel"), treatment::byName("WaterHair"))
            .counter("i", 0)
            .particles("Before", "After")
            .icon("parenttowel")
            .soundManager("Forsound");
    Ref<GameObject> childtowle;  // the rubbing corner, switched off at the end

    static void bind(ClassBuilder<HairTowel>& b) {
        Super::bind(b);
        b.field("childtowle", &HairTowel::childtowle);
    }

protected:
    void hit(Collider& wet) override;
};

}  // namespace spa
