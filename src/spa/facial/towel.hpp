// The facial spa's first towel (stage 2): its corner wipes the ten water drops the shower left.
//
// The first of the scene's overlap components, written over the kit's treatment layer: a values
// table (its working object and targets, its counter, its step and its fields under this class's
// names, which spell the eyes "Openeyes" and "Closeeyes") plus the handler, which is the towel's
// row of the scene's table. The towel finds the sound manager when the scene starts.
#pragma once

#include "kit/treatment_tool.hpp"

namespace spa {

class FicialTowelCollission : public TreatmentTool<FicialTowelCollission> {
    SPA_COMPONENT(FicialTowelCollission, TreatmentTool<FicialTowelCollission>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byName("Towel1Collisssion"), treatment::byTag("WaterDrop"))
            .counter("j", 10)
            .step(0.1f)
            .particles("Before", "After")
            .eyes("Openeyes", "Closeeyes")
            .icon("parenttowel")
            .soundManager("Forsound", LookUp::WhenSceneStarts);

protected:
    void hit(Collider& drop) override;
};

}  // namespace spa

namespace spa {

// The second towel (stage 7): the ten drops the mask rinse left; then the cucumber eyes come.
class TOWEL2 : public TreatmentTool<TOWEL2> {
    SPA_COMPONENT(TOWEL2, TreatmentTool<TOWEL2>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byName("Towel2Collission"), treatment::byTag("MaskDrops"))
            .counter("j", 10)
            .step(0.1f)
            .particles("Before", "After")
            .eyes("OpenEyes", "CloseEyes")
            .icon("parenttowel2")
            .nextTool("EyesCucumberOBJ")
            .soundManager("Forsound", LookUp::WhenSceneStarts);
    Ref<GameObject> childtowle2;
    static void bind(ClassBuilder<TOWEL2>& b) {
        Super::bind(b);
        b.field("childtowle2", &TOWEL2::childtowle2);
    }

protected:
    void hit(Collider& drop) override;
};

}  // namespace spa
