// The web tweezers (stage 0): the tip plucks the five cobwebs out of the hair, one fifth of the
// slider each.
#pragma once

#include "kit/treatment_tool.hpp"

namespace spa {

class WebTweeserColl : public TreatmentTool<WebTweeserColl> {
    SPA_COMPONENT(WebTweeserColl, TreatmentTool<WebTweeserColl>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("ChildTweezer2"), treatment::byName("Web"))
            .counter("i", 5)
            .step(0.2f)
            .particles("Before", "After")
            .icon("Parenttweeser")
            .soundManager("Forsound");
    Ref<GameObject> ChildTweeser;  // the tip, switched off when the webs are gone

    static void bind(ClassBuilder<WebTweeserColl>& b) {
        Super::bind(b);
        b.field("ChildTweeser", &WebTweeserColl::ChildTweeser);
    }

protected:
    void hit(Collider& web) override;
};

}  // namespace spa
