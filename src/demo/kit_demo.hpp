// The kit's demo scene (content/scenes/KitDemo.json): three stages, three tools, six spots.
//
// It is the smallest spa scene that uses every part of the kit, and the example the spa rooms
// copy from: a thin stage controller of its own, the soap as a counted tool (one hit per spot),
// the shower as a rate tool (the foam fades while the water is on it), the towel as a counted
// tool again, each finishing its stage with the standard completion steps. Its scene file
// carries the tools with drag classes of the spa scenes (SOAP, FootDrag, TOWEL1) by name, as
// content may; this code uses none of them. A spa tool written today starts from the kit's
// TreatmentTool instead (spa/facial/towel.hpp); these three show the blocks underneath.
#pragma once

#include "kit/stages.hpp"
#include "kit/treatment.hpp"
#include "platform/sprite_renderer.hpp"

namespace spa {


class KitDemoScrollView : public ScrollViewOf<KitDemoScrollView> {
    SPA_COMPONENT(KitDemoScrollView, ScrollViewOf<KitDemoScrollView>)
public:
    static constexpr ScrollNames names{"Content", "PosY", "scrollContent"};
};

class KitDemoController : public StageControllerOf<KitDemoController> {
    SPA_COMPONENT(KitDemoController, StageControllerOf<KitDemoController>)
public:
    using Scroll = KitDemoScrollView;
    static constexpr StageTable table = StageTable::stages(2)
                                            .scrollsFrom(2)
                                            .interstitialsAt(1)
                                            .unlocksAt(2, "KitDemo")
                                            .toolBar("ScrollerHide", "HideScrollerView", "EnableScrollerView");
    void HideScrollerView() { toolBarBack(); }
    void EnableScrollerView() { toolBarForward(); }
};

// Stage 0, on the soap's tip: each spot it touches gets its foam, once. Its first touch also
// sends the tutorial hand away: the child has found the soap.
class KitDemoSoap : public Component {
    SPA_COMPONENT(KitDemoSoap, Component)
public:
    int bubblecount = 6;
    float slideval = 0;
    bool ch = true;                  // the first touch has not sparkled yet
    Ref<ParticleSystem> all1, all2;  // working, finished
    Ref<Image> IMG;                  // the soap's button in the tool bar
    Ref<GameObject> collidersoap;    // the spots
    static void bind(ClassBuilder<KitDemoSoap>& b);
    void onTriggerEnter(Collider& other) override;

private:
    treatment::Completion completion_;
};

// Stage 1, on the shower's water: the foam under it fades and the dirt under the foam with it;
// a spot whose foam is gone is clean and goes. The stage ends when every spot is clean (the
// slider fills as the water runs, and is shown full then), never while one is still dirty.
class KitDemoShower : public Component {
    SPA_COMPONENT(KitDemoShower, Component)
public:
    float rate = 1;          // foam alpha per second
    float fill = 0.35f;      // progress per second of water on foam
    float slideval = 0;
    Ref<ParticleSystem> all1, all2;
    Ref<Image> IMG;
    Ref<GameObject> Waterdrop;  // the drops for the towel
    Ref<GameObject> spots;      // the spots to wash: the stage ends when none is left
    static void bind(ClassBuilder<KitDemoShower>& b);
    void onTriggerStay(Collider& other) override;
    // No spot under `spots` is dirty any more (true without `spots`: the slider decides).
    bool allClean() const;

private:
    treatment::Completion completion_;
};

// Stage 2, on the towel's corner: each drop it touches is wiped away.
class KitDemoTowel : public Component {
    SPA_COMPONENT(KitDemoTowel, Component)
public:
    int j = 4;
    float slideval = 0;
    Ref<ParticleSystem> Before, After;
    Ref<Image> IMG;
    Ref<GameObject> finish;  // shown when the scene is done
    static void bind(ClassBuilder<KitDemoTowel>& b);
    void onTriggerEnter(Collider& other) override;

private:
    treatment::Completion completion_;
};

}  // namespace spa
