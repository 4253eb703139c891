// The hand spa's wax (stage 3): spread while the slider fills, then the kit's wax clock counts
// "09" to "00" and, 0.1 s later, `delay` hides the clock and opens the wax shower's stage.
//
// Spreading counts when the spatula's tip starts to touch a wax patch: each new touch lays a
// coat on that patch (alpha +0.6) and fills the bar by one step's worth (0.6 a second); holding the tip on a patch
// adds nothing more. The content lays the wax as many small patches over both hands, so one
// stroke across a hand touches a dozen or more of them and a few strokes fill the bar.
#pragma once

#include "kit/treatment_tool.hpp"
#include "kit/wax_timer.hpp"

namespace spa {

class WaxCollisionHand : public TreatmentTool<WaxCollisionHand> {
    SPA_COMPONENT(WaxCollisionHand, TreatmentTool<WaxCollisionHand>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("ChildWax2"), treatment::byName("Wax"))
            .particles("Before", "After")
            .icon("parentWax")
            .soundManager("Forsound");
    static constexpr WaxTimerValues timer{.tickSlot = 47};
    int i = 1;  // kept for the content; nothing reads it
    Ref<GameObject> childWax;       // the spatula (its picture and its press area)
    Ref<GameObject> childcollider;  // its working tip
    Ref<GameObject> childwax2;      // the tool, put away when the clock is done
    Ref<GameObject> hideprogressbar;
    Ref<GameObject> clockHide;      // the clock, with its tweens "Forward" and "Back"
    Ref<Text> Text_;
    static void bind(ClassBuilder<WaxCollisionHand>& b);
    // 0.1 s after the clock shows "00".
    void delay();

protected:
    void hit(Collider& wax) override;
};

}  // namespace spa
