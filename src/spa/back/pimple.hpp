// The back spa's pimple remover (stage 6): seven pimples, one after the other. Only the
// current pimple wears its marker ring and has its trigger on; touching it with the remover's
// tip ("ChildPimpleRemover2") takes it away and rings the next one. The seventh touch opens
// stage 7 and still adds its step, so this tool's slider ends at 7 x 0.14 = 0.98.
#pragma once

#include <vector>

#include "kit/treatment_tool.hpp"

namespace spa {

class PimpleCollission : public TreatmentTool<PimpleCollission> {
    SPA_COMPONENT(PimpleCollission, TreatmentTool<PimpleCollission>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byName("ChildPimpleRemover2"), treatment::byTag("PimpleBack"))
            .soundManager("Forsound")
            .particles("Before", "After")
            .icon("parentRemover")
            .nextTool("MoistureOBJ")
            .step(0.14f);
    static constexpr int kPimples = 7;

    Ref<GameObject> childRemover;
    std::vector<Ref<GameObject>> Pimple;  // each with a circle trigger and its ring as child 0
    int circl = 0;                        // the current pimple

    static void bind(ClassBuilder<PimpleCollission>& b);
    void awake() override;
    void start() override;

    // Pimple k's ring shows and its trigger goes on / the pimple goes with its ring.
    void EnableCircle(int k);
    void DisablePimple(int k);

protected:
    void hit(Collider& pimple) override;

private:
    GameObject* pimple(int k);
    WarnOnce missing_;
};

}  // namespace spa
