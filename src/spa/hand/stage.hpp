// The hand spa's stage machinery ("HandSPA": eight stages, the wash and then nail care): its stage controller, the scroll
// step of its tool bar and its tool bar button sounds. Each is the kit's mechanism under this
// scene's names and values (kit/stages.hpp has the work).
#pragma once

#include "kit/stages.hpp"

namespace spa {

class ScrollViewHand : public ScrollViewOf<ScrollViewHand> {
    SPA_COMPONENT(ScrollViewHand, ScrollViewOf<ScrollViewHand>)
public:
    static constexpr ScrollNames names{"COntent", "PostY", "Scrollnext"};
};

class HandSPACotroller : public StageControllerOf<HandSPACotroller> {
    SPA_COMPONENT(HandSPACotroller, StageControllerOf<HandSPACotroller>)
public:
    using Scroll = ScrollViewHand;
    static constexpr StageTable table = StageTable::stages(7).interstitialsAt(3).toolBar(
        "MovingScroll", "HideScrollerView", "EnableScrollerView");
    void HideScrollerView() { toolBarBack(); }
    void EnableScrollerView() { toolBarForward(); }
};

class HandBarButton : public ToolBarSound {
    SPA_COMPONENT(HandBarButton, ToolBarSound)
public:
    static void bind(ClassBuilder<HandBarButton>& b) { b.op("clickbuttonsound", &HandBarButton::clickbuttonsound); }
    void clickbuttonsound() { play(25); }
};

}  // namespace spa
