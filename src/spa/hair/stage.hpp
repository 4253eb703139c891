// The hair spa's stage machinery ("HairSPA": eight stages; opening stage 5 unlocks the hand spa): its stage controller, the scroll
// step of its tool bar and its tool bar button sounds. Each is the kit's mechanism under this
// scene's names and values (kit/stages.hpp has the work).
#pragma once

#include "kit/stages.hpp"

namespace spa {

class ScrollViewHair : public ScrollViewOf<ScrollViewHair> {
    SPA_COMPONENT(ScrollViewHair, ScrollViewOf<ScrollViewHair>)
public:
    static constexpr ScrollNames names{"Content", "postY", "ScrolltoNext"};
};

class HairBarController : public StageControllerOf<HairBarController> {
    SPA_COMPONENT(HairBarController, StageControllerOf<HairBarController>)
public:
    using Scroll = ScrollViewHair;
    static constexpr StageTable table = StageTable::stages(7)
                                            .interstitialsAt(3, 5)
                                            .unlocksAt(5, "Hands", "HandSPA")
                                            .toolBar("MovingScroll", "HideScrollerView", "EnableScrollerView");
    void HideScrollerView() { toolBarBack(); }
    void EnableScrollerView() { toolBarForward(); }
};

// The hair spa's bar sound also makes the character blink.
class HairBarAtom : public ToolBarSound {
    SPA_COMPONENT(HairBarAtom, ToolBarSound)
public:
    Ref<GameObject> openeyes;
    Ref<GameObject> closeeyes;
    static void bind(ClassBuilder<HairBarAtom>& b) {
        b.field("openeyes", &HairBarAtom::openeyes).field("closeeyes", &HairBarAtom::closeeyes);
        b.op("buttonsound", &HairBarAtom::buttonsound);
    }
    void start() override { startSequence(blink()); }
    void buttonsound() { play(25); }

private:
    Sequence blink();
};

// Deactivates its own object three seconds after Disable() (a plucked hair fades, then goes).
class objectDisable : public Component {
    SPA_COMPONENT(objectDisable, Component)
public:
    static void bind(ClassBuilder<objectDisable>& b) { b.op("Disable", &objectDisable::Disable); }
    void Disable() { startSequence(later()); }

private:
    Sequence later();
};

}  // namespace spa
