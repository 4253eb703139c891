// The facial spa's pimples (stage 3) and eyebrow hairs (stage 4).
//
// The pimple remover is both the carried tool and its overlap component (its object, tagged
// "PimpleRemover", touches the pimples), so it is a return-drag tool with treatment fields of
// its own. Only one pimple takes touches at a time: the remover marks it (circle shown,
// trigger on) and moves to the next when it is squeezed; the seventh ends the stage and
// switches the eyebrow hairs' triggers on for the tweezers.
#pragma once

#include <vector>

#include "kit/drag_tools.hpp"
#include "kit/treatment_tool.hpp"

namespace spa {

class PimpleRemover : public ReturnDragTool<PimpleRemover> {
    SPA_COMPONENT(PimpleRemover, ReturnDragTool<PimpleRemover>)
public:
    static constexpr DragValues values = kPausedStopsSound;
    static constexpr int kLast = 6;
    static constexpr float kStep = 0.14f;

    Ref<SoundManager> Forsound;
    Ref<ParticleSystem> Before, After;
    float slideval = 0;
    std::vector<Ref<GameObject>> Pimple;   // child 0 of each is its circle marker
    std::vector<Ref<GameObject>> EyeBrow;  // the hairs the tweezers pluck next
    int circl = 0;                         // the pimple that takes touches
    Ref<Image> parentRemover;
    static void bind(ClassBuilder<PimpleRemover>& b);

    void awake() override;
    void onTriggerStay(Collider& other) override;

private:
    GameObject* pimple(int k) const;
    void mark(int k);
    void clear(int k);
    void finishPimples();
    treatment::Completion completion_;
};

class TweeserCollider : public TreatmentTool<TweeserCollider> {
    SPA_COMPONENT(TweeserCollider, TreatmentTool<TweeserCollider>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("TwiserEyesbrowchild"), treatment::byTag("EyesBrow"))
            .counter("i", 8)
            .step(0.125f)
            .particles("Before", "After")
            .icon("TweeserParent")
            .nextTool("greenmaskOBJ")
            .soundManager("Forsound");

protected:
    void hit(Collider& hair) override;
};

}  // namespace spa
