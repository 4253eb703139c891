// The facial spa's stage machinery ("FacialSPA": twelve stages, soap to roller; the steamer's switch turns its trigger on and off): its stage controller, the scroll
// step of its tool bar and its tool bar button sounds. Each is the kit's mechanism under this
// scene's names and values (kit/stages.hpp has the work).
#pragma once

#include "kit/stages.hpp"
#include "platform/diagnostics.hpp"

namespace spa {

class ScrollViewS : public ScrollViewOf<ScrollViewS> {
    SPA_COMPONENT(ScrollViewS, ScrollViewOf<ScrollViewS>)
public:
    static constexpr ScrollNames names{"Content", "PosY", "scrollContent"};
};

class FacialSpaController : public StageControllerOf<FacialSpaController> {
    SPA_COMPONENT(FacialSpaController, StageControllerOf<FacialSpaController>)
public:
    using Scroll = ScrollViewS;
    static constexpr StageTable table = StageTable::stages(11).interstitialsAt(3, 7, 11).toolBar(
        "ScrollerHide", "HideScrollerView", "EnableScrollerView");
    void HideScrollerView() { toolBarBack(); }
    void EnableScrollerView() { toolBarForward(); }
};

class SliderAtomsBar : public ToolBarSound {
    SPA_COMPONENT(SliderAtomsBar, ToolBarSound)
public:
    static void bind(ClassBuilder<SliderAtomsBar>& b) {
        b.op("PlayBtnSound", &SliderAtomsBar::PlayBtnSound)
            .op("PopUpOpensound", &SliderAtomsBar::PopUpOpensound)
            .op("PopUpClosesound", &SliderAtomsBar::PopUpClosesound);
    }
    void PlayBtnSound() { play(23); }
    void PopUpOpensound() { play(35); }
    void PopUpClosesound() { play(41); }
};

// The steamer's switch: its polygon trigger is off until the player turns the steamer on.
class SwitchOnOFF : public Component {
    SPA_COMPONENT(SwitchOnOFF, Component)
public:
    Ref<GameObject> steamercollider;
    static void bind(ClassBuilder<SwitchOnOFF>& b) {
        b.field("steamercollider", &SwitchOnOFF::steamercollider);
        b.op("Enablecollider", &SwitchOnOFF::Enablecollider).op("Diablecollider", &SwitchOnOFF::Diablecollider);
    }
    void start() override { Diablecollider(); }
    void Enablecollider() { set(true); }
    void Diablecollider() { set(false); }

private:
    void set(bool on);
    WarnOnce warned_;
};

}  // namespace spa
