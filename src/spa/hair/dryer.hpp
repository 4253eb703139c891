// The hair dryer (stage 5): while its air ("ChildHairRemover", the tip's name in this scene)
// blows on the hair ("DryerObject") the wet locks sway and the slider fills at 0.3 a second. The
// stage ends on the physics step in which the progress reaches 1 (the slider holds at 1, so it
// reads full then): the locks go, the hair is dry and fluffy, and the brush comes in.
#pragma once

#include <vector>

#include "kit/treatment_tool.hpp"

namespace spa {

class HairDryerSPA : public TreatmentTool<HairDryerSPA> {
    SPA_COMPONENT(HairDryerSPA, TreatmentTool<HairDryerSPA>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byName("ChildHairRemover"), treatment::byName("DryerObject"))
            .particles("Before", "After")
            .icon("ParentDryer")
            .soundManager("Forsound");
    std::vector<Ref<GameObject>> hairs;  // the wet locks, each with its sway
    Ref<GameObject> DefaultHair;         // the hair as it was, until it is dry
    Ref<GameObject> dryerhair;           // the dry, frizzy hair the brush smooths
    Ref<GameObject> HairBursh;           // the brush
    Ref<GameObject> ChildDryer;          // the air, switched off at the end

    static void bind(ClassBuilder<HairDryerSPA>& b);
    void awake() override;

protected:
    void hit(Collider& hair) override;

private:
    void sway(bool on);
};

}  // namespace spa
