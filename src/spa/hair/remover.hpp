// The hair remover (stage 1): a trimmer that buzzes while it is carried; its tip snips the
// fourteen loose hairs sticking out of the hair. Each snipped hair plays its fall and goes three
// seconds later. Fourteen steps of 0.0714 leave the slider just short of full when the last
// hair goes: the stage ends on the count, not on the slider.
#pragma once

#include "spa/hair/treated_drag.hpp"

namespace spa {

class HairRemover : public TreatedDragTool<HairRemover> {
    SPA_COMPONENT(HairRemover, TreatedDragTool<HairRemover>)
public:
    static constexpr DragValues values =
        DragValues::free().soundOnPress(41).animatesWhileCarried().stopsSoundOnRelease()
        .animationWhenCreated(Toggle::Off, Toggle::Keep);
    static constexpr TreatmentValues work =
        TreatmentValues::onStart(treatment::byName("ChildHairRemover"), treatment::byName("ExtraHairs"))
            .counter("i", 14)
            .step(0.0714f)
            .particles("Before", "After")
            .icon("Parenttweeser")
            .soundManager("Forsound");
    Ref<GameObject> ChildTweeser;  // the tip, switched off when the hairs are gone

    static void bind(ClassBuilder<HairRemover>& b) {
        Super::bind(b);
        b.field("ChildTweeser", &HairRemover::ChildTweeser);
    }

protected:
    void hit(Collider& hair) override;
};

}  // namespace spa
