// The foot spa's stage machinery ("FootSPA": eight stages; opening stage 6 unlocks the hair spa): its stage controller, the scroll
// step of its tool bar and its tool bar button sounds. Each is the kit's mechanism under this
// scene's names and values (kit/stages.hpp has the work).
#pragma once

#include "kit/stages.hpp"

namespace spa {

class ScrollViewFoot : public ScrollViewOf<ScrollViewFoot> {
    SPA_COMPONENT(ScrollViewFoot, ScrollViewOf<ScrollViewFoot>)
public:
    static constexpr ScrollNames names{"Content", "PostY", "scrollContent"};
};

class FootBarControl : public StageControllerOf<FootBarControl> {
    SPA_COMPONENT(FootBarControl, StageControllerOf<FootBarControl>)
public:
    using Scroll = ScrollViewFoot;
    static constexpr StageTable table = StageTable::stages(7)
                                            .interstitialsAt(3, 6)
                                            .unlocksAt(6, "Hair", "HairSPA")
                                            .toolBar("Scrollmove", "HideScrollerView", "EnableScrollerView");
    void HideScrollerView() { toolBarBack(); }
    void EnableScrollerView() { toolBarForward(); }
};

class FootBarAtom : public ToolBarSound {
    SPA_COMPONENT(FootBarAtom, ToolBarSound)
public:
    static void bind(ClassBuilder<FootBarAtom>& b) { b.op("clickbuttonsound", &FootBarAtom::clickbuttonsound); }
    void clickbuttonsound() { play(19); }
};

// The tray beside the feet: a tool bar button brings out its stage's tool (the only one there),
// so a tool can never work on the targets of another stage.
class FootToolTray : public Component {
    SPA_COMPONENT(FootToolTray, Component)
public:
    std::vector<Ref<GameObject>> tools;  // one per stage, same indices as the tool buttons
    static void bind(ClassBuilder<FootToolTray>& b) {
        b.field("tools", &FootToolTray::tools);
        b.op("take", &FootToolTray::take);
    }
    void take(int stage) {
        for (std::size_t k = 0; k < tools.size(); ++k)
            if (GameObject* t = tools[k].get()) t->setActive(static_cast<int>(k) == stage);
    }
};

}  // namespace spa
