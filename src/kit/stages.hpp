// The stage machinery every spa scene shares: the stage controller, the tool bar's scroll
// component, the progress slider and the tool bar button sounds. The scenes' own classes
// (FacialSpaController, ScrollViewFoot, HairBarAtom ...) live in their scene's folder.
//
// A spa scene is a fixed run of stages; in stage i only tool button i is enabled and only hint
// hand i is shown. The five scenes' controllers do exactly the same thing and differ only in a
// table (how many stages, from which stage the tool bar scrolls, at which stages an interstitial
// is asked for, which stage unlocks the next mode, what the tool bar field is called), so
// StageController does the work and each scene's class is its name, its table and the two
// tool bar operations under the names that scene uses:
//
//   class FootBarControl : public StageControllerOf<FootBarControl> {
//       SPA_COMPONENT(FootBarControl, StageControllerOf<FootBarControl>)
//   public:
//       using Scroll = ScrollViewFoot;
//       static constexpr StageTable table = StageTable::stages(7).interstitialsAt(3, 6)
//           .unlocksAt(6, "Hair", "HairSPA").toolBar("Scrollmove", "HideScrollerView", "EnableScrollerView");
//       void HideScrollerView() { toolBarBack(); }
//       void EnableScrollerView() { toolBarForward(); }
//   };
//
// StageControllerOf<D> is the per-class layer: D's own static Instance, D's table, D's field and
// operation names in the registry. The scroll components follow the same pattern.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/reflection.hpp"
#include "platform/sequence.hpp"
#include "platform/ui.hpp"
#include "shell/sound.hpp"

namespace spa {

// Registers every class of this file with the class registry.
void registerStageComponents();

// ---- the scroll step of the tool bar --------------------------------------------------------

struct ScrollNames {
    std::string_view content = "Content";  // the object that holds the tool buttons
    std::string_view step;                 // the step in world units
    std::string_view operation;            // the one operation: move one step
};

class ScrollStep : public Component {
    SPA_COMPONENT(ScrollStep, Component)
public:
    Ref<GameObject> Content;
    float step = 0;
    // The content goes up by one step: (x, y + step, 0) in world coordinates.
    void scrollOnce();

protected:
    ScrollStep() = default;
};

template <class D> class ScrollViewOf : public ScrollStep {
public:
    static inline Ref<D> Instance;
    static void bind(ClassBuilder<D>& b) {
        b.template field<Ref<GameObject>>(std::string(D::names.content), &ScrollStep::Content);
        b.template field<float>(std::string(D::names.step), &ScrollStep::step);
        b.op(std::string(D::names.operation), &ScrollStep::scrollOnce);
    }
    void awake() override { Instance = static_cast<D*>(this); }
};

// ---- the progress slider ----------------------------------------------------------------------

class ToolSlider : public Component {
    SPA_COMPONENT(ToolSlider, Component)
public:
    static inline Ref<ToolSlider> Instance;
    Ref<Slider> ProgressBar;  // 0 to 1
    int i = 0;                // a counter the facial cucumber slices share

    static void bind(ClassBuilder<ToolSlider>& b);
    void awake() override { Instance = this; }

    // One second later the slider is hidden and reset to 0. A tool that works within that
    // second shows it again; the hiding still happens when the second is over.
    void disable();
    // What every treatment tool does with its progress: show the slider at the tool's value.
    void show(float value);
    float value() const;

private:
    Sequence hideLater();
};

// ---- the stage controller -------------------------------------------------------------------

// The per-scene values of a stage controller.
struct StageTable {
    int lastStage = 0;
    int scrollFrom = 4;  // the tool bar scrolls one step before opening this stage and each later one
    std::array<int, 4> interstitialStages{-1, -1, -1, -1};
    int unlockStage = -1;
    std::string_view unlockKey;  // written with 5 when unlockStage opens
    std::string_view nextScene;  // written under "NextScene" after it (empty: not written)
    std::string_view toolBarField;
    std::string_view backOperation;
    std::string_view forwardOperation;
    std::string_view finishedToolTween = "Forward";  // what a finished tool restarts on the tool bar

    static constexpr StageTable stages(int last) {
        StageTable t;
        t.lastStage = last;
        return t;
    }
    constexpr StageTable scrollsFrom(int stage) const {
        StageTable t = *this;
        t.scrollFrom = stage;
        return t;
    }
    template <class... S> constexpr StageTable interstitialsAt(S... stages) const {
        static_assert(sizeof...(S) <= 4, "at most four interstitial stages");
        StageTable t = *this;
        t.interstitialStages = {-1, -1, -1, -1};
        std::size_t k = 0;
        ((t.interstitialStages[k++] = stages), ...);
        return t;
    }
    constexpr StageTable unlocksAt(int stage, std::string_view key, std::string_view scene = {}) const {
        StageTable t = *this;
        t.unlockStage = stage;
        t.unlockKey = key;
        t.nextScene = scene;
        return t;
    }
    constexpr StageTable toolBar(std::string_view field, std::string_view back, std::string_view forward) const {
        StageTable t = *this;
        t.toolBarField = field;
        t.backOperation = back;
        t.forwardOperation = forward;
        return t;
    }
    constexpr StageTable finishedToolRestarts(std::string_view tween) const {
        StageTable t = *this;
        t.finishedToolTween = tween;
        return t;
    }
    constexpr bool asksInterstitialAt(int stage) const {
        for (int s : interstitialStages)
            if (s >= 0 && s == stage) return true;
        return false;
    }
};

class StageController : public Component {
    SPA_COMPONENT(StageController, Component)
public:
    int CurrentTool = 0;
    std::vector<Ref<GameObject>> ToolsDrag;  // one per stage, each with its tool button
    std::vector<Ref<GameObject>> handmoving; // the hint hands, same indices
    Ref<GameObject> toolBar;                 // registered under the scene's own field name

    static void bind(ClassBuilder<StageController>& b);
    const StageTable& table() const { return table_; }

    // Opens stage i: afterwards only tool button i is enabled and only hint hand i shown
    // (for a stage outside the table: none at all).
    void FacialContol(int i);
    // The stage opened last (-1 before the first), for whoever watches the scene play.
    int openedStage() const { return opened_; }
    void EnableBTN(int k);
    void DisableBTN();
    void HandDisable();
    // The tool bar's two tweens.
    void toolBarBack() { restartToolBar("Back"); }
    void toolBarForward() { restartToolBar("Forward"); }
    // What a finished tool does with the tool bar in this scene.
    void toolBarAfterStage() { restartToolBar(table_.finishedToolTween); }

    void awake() override;
    void start() override;

protected:
    explicit StageController(const StageTable& t) : table_(t) {}
    virtual void registerInstance() = 0;
    virtual bool scrollOneStep() = 0;  // false when the scene has no scroll component

private:
    void restartToolBar(std::string_view id);
    void warnOnce(const std::string& message);
    const StageTable& table_;
    WarnOnce warned_;
    int opened_ = -1;
};

template <class D> class StageControllerOf : public StageController {
public:
    static inline Ref<D> Instance;
    StageControllerOf() : StageController(D::table) {}
    static void bind(ClassBuilder<D>& b) {
        b.template field<Ref<GameObject>>(std::string(D::table.toolBarField), &StageController::toolBar);
        b.op(std::string(D::table.backOperation), &StageController::toolBarBack);
        b.op(std::string(D::table.forwardOperation), &StageController::toolBarForward);
    }

protected:
    void registerInstance() override { Instance = static_cast<D*>(this); }
    bool scrollOneStep() override {
        auto* s = D::Scroll::Instance.get();
        if (s) s->scrollOnce();
        return s != nullptr;
    }
};

// ---- tool bar button sounds -------------------------------------------------------------------

class ToolBarSound : public Component {
    SPA_COMPONENT(ToolBarSound, Component)
public:
    Ref<SoundManager> Forsound;
    static void bind(ClassBuilder<ToolBarSound>& b) { b.field("Forsound", &ToolBarSound::Forsound); }
    void awake() override { Forsound = SoundManager::get(); }

protected:
    ToolBarSound() = default;
    // Through the manager it found, or the kept one if that has gone since.
    void play(int slot) const {
        if (SoundManager* s = soundManagerOr(Forsound)) s->playSlot(slot);
    }
};

}  // namespace spa
