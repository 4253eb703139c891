// The facial spa's masks: the green mask brushed on (stage 5, rinsed by the shower of stage 6)
// and the black mask brushed on and peeled off by hand (stage 10, two tools, one stage).
//
// A brush shows each spot it touches and switches its trigger area off, so a spot counts once;
// when it has laid them all it shows the whole layer and switches the spots back on for the
// tool after it. That tool hides the whole layer at its first touch so the single spots show.
// The brushes destroy themselves when done, so the layer is kept in a class-wide reference of
// its own (fullLayer()), which the rinse and the peel still find once the brush has gone.
#pragma once

#include "kit/treatment_tool.hpp"

namespace spa {

class GreenMaskColliding : public TreatmentTool<GreenMaskColliding> {
    SPA_COMPONENT(GreenMaskColliding, TreatmentTool<GreenMaskColliding>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("GreenMaskBursh2"), treatment::byTag("GreenMaskAtoms"))
            .counter("j", 19)
            .step(0.05263f)
            .particles("Before", "After")
            .eyes("OpenEyes", "CloseEyes")
            .icon("MaskParent")
            .soundManager("Forsound");
    static inline Ref<GreenMaskColliding> Instance;
    Ref<GameObject> maskcollider, fullgreenmask, HandChild;
    static void bind(ClassBuilder<GreenMaskColliding>& b);
    static GameObject* fullLayer() { return layer_.get(); }

    void awake() override;
    void enablecolliders();

protected:
    void hit(Collider& spot) override;

private:
    static inline Ref<GameObject> layer_;
};

class BlackMaskCollission : public TreatmentTool<BlackMaskCollission> {
    SPA_COMPONENT(BlackMaskCollission, TreatmentTool<BlackMaskCollission>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("BlackMaskBursh2"), treatment::byTag("BlackMaskTag"))
            .counter("j", 16)
            .step(0.0625f)
            .particles("Before", "After")
            .eyes("OpenEyes", "CloseEyes")
            .icon("MaskParent")
            .soundManager("Forsound");
    static inline Ref<BlackMaskCollission> Instance;
    Ref<GameObject> maskcollider, blackfullIMG, toolbar, BlackMaskHand, HandChild;
    static void bind(ClassBuilder<BlackMaskCollission>& b);
    static GameObject* fullLayer() { return layer_.get(); }

    void awake() override;
    void enablecolliders();

protected:
    void hit(Collider& spot) override;

private:
    static inline Ref<GameObject> layer_;
};

class HandBlackMaskcollission : public TreatmentTool<HandBlackMaskcollission> {
    SPA_COMPONENT(HandBlackMaskcollission, TreatmentTool<HandBlackMaskcollission>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("BlackMaskHand2"), treatment::byTag("BlackMaskTag"))
            .counter("j", 16)
            .step(0.0625f)
            .particles("Before", "After")
            .eyes("OpenEyes", "CloseEyes")
            .nextTool("rullerOBj")
            .soundManager("Forsound");
    Ref<GameObject> HandChild;
    static void bind(ClassBuilder<HandBlackMaskcollission>& b);

protected:
    void hit(Collider& spot) override;
};

}  // namespace spa
