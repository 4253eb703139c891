// The back spa's soap (stage 0): its tip foams each of the forty bubble spots on the back once.
//
// The tip (tag "SoapParticle") sparkles on its very first overlap of anything, then counts
// every bubble ("SoapBuble") it starts to touch: the bubble's picture shows and its trigger
// goes off, so a bubble counts once. The fortieth bubble opens stage 1 and turns every
// bubble's trigger back on, for the shower to rinse.
#pragma once

#include "kit/treatment_tool.hpp"

namespace spa {

class SoapCollision : public TreatmentTool<SoapCollision> {
    SPA_COMPONENT(SoapCollision, TreatmentTool<SoapCollision>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byTag("SoapParticle"), treatment::byTag("SoapBuble"))
            .soundManager("Forsound")
            .icon("IMG")
            .counter("bubblecount", 40)
            .step(0.025f)
            .particles("all1", "all2");

    static inline Ref<SoapCollision> instance;
    Ref<GameObject> collidersoap;  // the bubbles
    bool ch = true;                // the first-touch sparkle has not played yet
    Ref<GameObject> disablesoap;   // hidden when the back is soaped

    static void bind(ClassBuilder<SoapCollision>& b);
    void awake() override;
    void onTriggerEnter(Collider& other) override;

protected:
    void hit(Collider& bubble) override;
};

}  // namespace spa
