// The back spa's wax brush (stage 3): it spreads the wax layer over the back, then the clock
// counts "09" to "00" while the wax sets, and 0.1 s after "00" the wax shower's stage opens.
//
// Spreading is a rate by new touches: each time the brush's tip ("GreenMaskBursh2") starts to
// touch a wax spot ("WaxAtom") the layer thickens by 2 x the frame time; holding the brush
// still adds nothing. Once the layer is whole the brush stops working (its tip and its own
// box go off) and the kit's wax clock runs.
#pragma once

#include "kit/treatment_tool.hpp"
#include "platform/sprite_renderer.hpp"

namespace spa {

class WaxCollossion : public TreatmentTool<WaxCollossion> {
    SPA_COMPONENT(WaxCollossion, TreatmentTool<WaxCollossion>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("GreenMaskBursh2"), treatment::byTag("WaxAtom"))
            .particles("Before", "After")
            .soundManager("Forsound")
            .icon("MaskParent");

    Ref<SpriteRenderer> HandChild;     // the brush's tip (its box trigger beside it)
    Ref<GameObject> waxchildcollider;  // the brush's own box
    Ref<SpriteRenderer> WaxMask;       // the wax layer
    float i = 0;
    Ref<spa::Text> Text;         // the clock's numbers
    Ref<GameObject> clockHide;   // the clock ("Forward" shows it, "Back" hides it)
    Ref<GameObject> progressbar; // hidden while the clock runs

    static void bind(ClassBuilder<WaxCollossion>& b);

    void clocktimmer();        // starts the clock's countdown
    void EnableScrollerView(); // shows the clock
    void HideScrollerView();   // hides it
    void delay();              // 0.1 s after "00": the next stage

protected:
    void hit(Collider& spot) override;
};

}  // namespace spa
