// The back spa's stage machinery ("BackSPA": thirteen stages; opening stage 10 unlocks the foot spa): its stage controller, the scroll
// step of its tool bar and its tool bar button sounds. Each is the kit's mechanism under this
// scene's names and values (kit/stages.hpp has the work).
#pragma once

#include "kit/stages.hpp"

namespace spa {

class BackScrolView : public ScrollViewOf<BackScrolView> {
    SPA_COMPONENT(BackScrolView, ScrollViewOf<BackScrolView>)
public:
    static constexpr ScrollNames names{"Content", "PosY", "scrollContent"};
};

class BarController : public StageControllerOf<BarController> {
    SPA_COMPONENT(BarController, StageControllerOf<BarController>)
public:
    using Scroll = BackScrolView;
    static constexpr StageTable table = StageTable::stages(12)
                                            .interstitialsAt(3, 6, 10)
                                            .unlocksAt(10, "Foot", "FootSPA")
                                            .toolBar("scrollmove", "ScrollBack", "ScrollForward")
                                            .finishedToolRestarts("Back");
    void ScrollBack() { toolBarBack(); }
    void ScrollForward() { toolBarForward(); }
};

class BarAtoms : public ToolBarSound {
    SPA_COMPONENT(BarAtoms, ToolBarSound)
public:
    static void bind(ClassBuilder<BarAtoms>& b) { b.op("Buttonsound", &BarAtoms::Buttonsound); }
    // The back spa's bar looks its sound manager up when the scene starts.
    void awake() override {}
    void start() override { Forsound = SoundManager::get(); }
    void Buttonsound() { play(19); }
};

}  // namespace spa
