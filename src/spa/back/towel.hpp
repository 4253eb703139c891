// The back spa's three towels (stages 2, 5 and 9): each wipes its ten drops, one count per
// drop, and opens the next stage; the first brings in the wax, the third the massager.
//
// One class for the three: the towel's working object's name says which row it is.
//   "Towel1Collisssion"  drops "WaterDrop"          slot 11  opens 3   shows WaxOBJ
//   "Towel2Collission"   drops "WaxWaterDrop"       slot 12  opens 6
//   "Towel3Collission"   drops "MoistureWaterDrop"  slot 17  opens 10  shows MasajOBJ
#pragma once

#include <span>
#include <string_view>

#include "kit/treatment_tool.hpp"

namespace spa {

class BaxkTowellCollision : public TreatmentTool<BaxkTowellCollision> {
    SPA_COMPONENT(BaxkTowellCollision, TreatmentTool<BaxkTowellCollision>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byName("Towel1Collisssion"), treatment::byTag("WaterDrop"))
            .particles("Before", "After")
            .soundManager("Forsound", LookUp::WhenSceneStarts)
            .icon("parenttowel")
            .counter("j", 10)
            .step(0.1f);

    // One towel's row.
    struct Row {
        std::string_view towel;  // its working object's name
        std::string_view drops;  // the tag of the drops it wipes
        int finishingSlot;
        int opens;
        Ref<GameObject> BaxkTowellCollision::*shows;  // brought in when it is done (or none)
    };
    static const std::span<const Row> rows();

    Ref<GameObject> childtowle;  // hidden when done
    Ref<GameObject> WaxOBJ;      // the wax tool
    Ref<GameObject> MasajOBJ;    // the massager

    static void bind(ClassBuilder<BaxkTowellCollision>& b);
    void onTriggerStay(Collider& other) override;

protected:
    void hit(Collider& drop) override;

private:
    const Row* row_ = nullptr;
};

}  // namespace spa
