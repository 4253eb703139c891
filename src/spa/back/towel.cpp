// The back spa's towels (see towel.hpp).
#include "spa/back/towel.hpp"

#include <array>

#include "spa/back/stage.hpp"

namespace spa {

using treatment::Hit;

const std::span<const BaxkTowellCollision::Row> BaxkTowellCollision::rows() {
    static const std::array<Row, 3> table{{
        {"Towel1Collisssion", "WaterDrop", 11, 3, &BaxkTowellCollision::WaxOBJ},
        {"Towel2Collission", "WaxWaterDrop", 12, 6, nullptr},
        {"Towel3Collission", "MoistureWaterDrop", 17, 10, &BaxkTowellCollision::MasajOBJ},
    }};
    return table;
}

void BaxkTowellCollision::bind(ClassBuilder<BaxkTowellCollision>& b) {
    Super::bind(b);
    b.field("childtowle", &BaxkTowellCollision::childtowle)
        .field("WaxOBJ", &BaxkTowellCollision::WaxOBJ)
        .field("MasajOBJ", &BaxkTowellCollision::MasajOBJ);
}

void BaxkTowellCollision::onTriggerStay(Collider& other) {
    for (const Row& r : rows()) {
        if (gameObject().name() != r.towel || other.gameObject().tag() != r.drops) continue;
        // A drop wiped earlier in this frame is still there until the frame ends (a slow frame
        // runs two physics steps): it does not count twice.
        if (other.gameObject().destroyPending()) return;
        row_ = &r;
        hit(other);
        return;
    }
}

void BaxkTowellCollision::hit(Collider& drop) {
    vibrate();
    soundIfIdle(27);
    if (counter < 0) return;
    startWorking();
    GameObject& d = drop.gameObject();
    if (countedHit([&] { treatment::destroy(&d); }) != Hit::Finished) return;
    finish([&] {
        stopSound();
        openStageAndSlideBar<BarController>(row_->opens);
        swapParticles();
        sound(row_->finishingSlot);
        treatment::deactivate(childtowle.get());
        dimIcon();
        if (row_->shows) treatment::activate((this->*(row_->shows)).get());
        treatment::destroy(d.parent());
        destroyParent();
    });
}

}  // namespace spa
