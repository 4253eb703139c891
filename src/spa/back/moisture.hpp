// The back spa's moisture cream (stage 7): rubbed in by new touches. Each time the cream's
// tip ("MoistureChild2") starts to touch a cream spot ("MoisterMask") the cream layer
// thickens by 0.6 x the frame time; when it is whole the cream shower's stage opens.
#pragma once

#include "kit/treatment_tool.hpp"
#include "platform/sprite_renderer.hpp"

namespace spa {

class MoistureCollission : public TreatmentTool<MoistureCollission> {
    SPA_COMPONENT(MoistureCollission, TreatmentTool<MoistureCollission>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("MoistureChild2"), treatment::byTag("MoisterMask"))
            .particles("Before", "After")
            .soundManager("Forsound")
            .icon("MoistureParent");

    Ref<GameObject> MoistureChild;
    Ref<SpriteRenderer> MoistureMask;  // the cream layer
    float i = 0;

    static void bind(ClassBuilder<MoistureCollission>& b);

protected:
    void hit(Collider& spot) override;
};

}  // namespace spa
