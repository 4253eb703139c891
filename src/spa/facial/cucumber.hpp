// The facial spa's cucumber slices (stage 8): the player carries the plate so its two slices
// land on the eyes. Each eye takes only its own slice; the second slice to land fills the
// progress bar over one second and, two seconds later, brings in the steamer.
//
// The two eyes share a counter on the progress slider (ToolSlider.i): the eye that finds it
// above 0 is the second. Each eye's guard is its own tag and its own slice's tag, so EyesCum
// hears overlap starts itself and uses the treatment steps from there.
#pragma once

#include <vector>

#include "kit/treatment_tool.hpp"

namespace spa {

class EyesCum : public TreatmentTool<EyesCum> {
    SPA_COMPONENT(EyesCum, TreatmentTool<EyesCum>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byTag("Eyescucumber1"), treatment::byTag("cumberchild1"))
            .particles("Before", "After")
            .eyes("OpenEyes", "CloseEyes")
            .soundManager("Forsound");
    static constexpr treatment::Key kSecondEye = treatment::byTag("Eyescucumber2");
    static constexpr treatment::Key kSecondSlice = treatment::byTag("cucumberchild2");
    static constexpr int kFillSteps = 10;

    // The eye created last (the cucumber popup recolours its slices).
    static inline Ref<EyesCum> Instance;
    Ref<GameObject> cumberchild1, cucumberchild2;  // the two slices on the plate
    Ref<GameObject> EyesObject;                     // children 0 and 1: the slices as they lie on the eyes
    std::vector<Ref<GameObject>> Eyescucumbersprite;
    Ref<GameObject> EyesObect, steamberOBJ;
    static void bind(ClassBuilder<EyesCum>& b);

    void awake() override;
    void onTriggerEnter(Collider& other) override;

protected:
    void hit(Collider& slice) override;

private:
    Sequence fill();
    Sequence finishing(Ref<GameObject> passed);
    bool filling_ = false;
};

}  // namespace spa
