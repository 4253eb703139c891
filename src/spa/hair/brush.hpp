// The hair brush (stage 6, the last): brushed over the dry, frizzy hair ("DryerHair") on every
// physics step it smooths it at 0.1 a second, the frizz fading at the same rate. When the slider
// is full the sparkles go off, the forward button shows and an interstitial is asked for; no
// further stage opens.
#pragma once

#include "spa/hair/treated_drag.hpp"

namespace spa {

class HairBurshSPa : public TreatedDragTool<HairBurshSPa> {
    SPA_COMPONENT(HairBurshSPa, TreatedDragTool<HairBurshSPa>)
public:
    static constexpr DragValues values = DragValues::free().animatesWhileCarried().animationWhenCreated(Toggle::Off, Toggle::Keep);
    static constexpr TreatmentValues work =
        TreatmentValues::onEveryStep(treatment::byName("ChildHairBursh"), treatment::byName("DryerHair"))
            .counter("i", 0)
            .particles("Before", "After")
            .icon("ParentHairBursh")
            .soundManager("Forsound");
    bool oneTime = false;  // kept for the content; nothing reads it
    Ref<ParticleSystem> finalparticle;
    Ref<GameObject> slideb;         // the progress display, hidden at the end
    Ref<GameObject> forwardbutton;  // shown at the end
    Ref<GameObject> ChildHairBursh; // the bristles, switched off at the end

    static void bind(ClassBuilder<HairBurshSPa>& b);

protected:
    void hit(Collider& frizz) override;
};

}  // namespace spa
