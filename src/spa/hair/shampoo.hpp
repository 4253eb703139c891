// The shampoo (stage 2): the bottle's squirt ("ShampooParticle") lathers the hair one bubble at
// a time. Each of the 120 bubbles shows its foam and stops listening, so each counts once; the
// child shuts her eyes at the first one and opens them when the hair is all foam. 120 steps of
// 0.008 end the stage with the slider at 0.96. At the end the bubbles listen again, for the
// shower that rinses them.
#pragma once

#include "kit/treatment_tool.hpp"

namespace spa {

class HairShampoo : public TreatmentTool<HairShampoo> {
    SPA_COMPONENT(HairShampoo, TreatmentTool<HairShampoo>)
public:
    static constexpr int kBubbles = 120;
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("ShampooParticle"), treatment::byTag("ShampooBuble"))
            .counter("bubblecount", kBubbles)
            .step(0.008f)
            .particles("Before", "After")
            .eyes("OpenEyes", "CloseEyes")
            .icon("ParentShampoo")
            .soundManager("Forsound");
    int ch = 0;                     // kept for the content; nothing reads it
    Ref<GameObject> collidersoap;   // the bubbles' container
    Ref<GameObject> ChildShampoo;   // the squirt, switched off at the end

    static void bind(ClassBuilder<HairShampoo>& b) {
        Super::bind(b);
        b.field("ch", &HairShampoo::ch).field("collidersoap", &HairShampoo::collidersoap);
        b.field("ChildShampoo", &HairShampoo::ChildShampoo);
    }

protected:
    void hit(Collider& bubble) override;
};

}  // namespace spa
