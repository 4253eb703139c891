// The stage controller, the scroll step and the progress slider
// (see stages.hpp). A scene that lacks one of its parts says so once and still opens its stages.
#include "kit/stages.hpp"

#include <algorithm>
#include <spdlog/spdlog.h>

#include "ads/ad_facade.hpp"
#include "platform/application.hpp"
#include "platform/tween.hpp"

namespace spa {

// ---- scroll step -------------------------------------------------------------------------------

void ScrollStep::scrollOnce() {
    if (!Content) {
        spdlog::warn("{} on \"{}\": no content object to scroll", className(), gameObject().path());
        return;
    }
    // Each call adds to the current position, so steps add up: from y = 1 with step 1.5, two calls
    // reach y = 4.
    const Vec3 p = Content->transform().position();
    Content->transform().setPosition({p.x, p.y + step, 0});
}

// ---- progress slider ---------------------------------------------------------------------------

void ToolSlider::bind(ClassBuilder<ToolSlider>& b) {
    b.field("ProgressBar", &ToolSlider::ProgressBar).field("i", &ToolSlider::i);
    b.op("disable", &ToolSlider::disable);
}

void ToolSlider::disable() { startSequence(hideLater()); }

Sequence ToolSlider::hideLater() {
    co_await seconds(1);
    // Looked up after the wait, because the slider may have gone during that second.
    if (Slider* s = ProgressBar.get()) {
        s->gameObject().setActive(false);
        s->setValue(0);
    }
}

void ToolSlider::show(float v) {
    Slider* s = ProgressBar.get();
    if (!s) return;
    s->gameObject().setActive(true);
    s->setValue(v);
}

float ToolSlider::value() const { return ProgressBar ? ProgressBar->value() : 0.0f; }

// ---- stage controller ------------------------------------------------------------------------

void StageController::bind(ClassBuilder<StageController>& b) {
    // The tool bar field is not bound here: StageControllerOf binds it, with the two tool bar
    // operations, under the names in the scene's table.
    b.field("CurrentTool", &StageController::CurrentTool)
        .field("ToolsDrag", &StageController::ToolsDrag)
        .field("handmoving", &StageController::handmoving);
    b.op("FacialContol", &StageController::FacialContol)
        .op("EnableBTN", &StageController::EnableBTN)
        .op("DisableBTN", &StageController::DisableBTN)
        .op("HandDisable", &StageController::HandDisable);
}

void StageController::warnOnce(const std::string& message) {
    // The whole text is the key, so a repeat of one message is dropped while the same trouble at
    // another stage is still reported.
    warned_(message, "{} on \"{}\": {}", className(), gameObject().path(), message);
}

// The instance is registered first, so code that looks the controller up finds it while stage 0
// opens. Stage 0 needs neither the scroll component nor the slider, which may not have woken yet.
void StageController::awake() {
    registerInstance();
    CurrentTool = 0;
    FacialContol(0);
}

void StageController::start() { Ads::pausePanelInterstitial(); }

void StageController::DisableBTN() {
    for (auto& t : ToolsDrag)
        if (t)
            if (Button* b = t->getComponent<Button>()) b->setEnabled(false);
}

void StageController::HandDisable() {
    for (auto& h : handmoving)
        if (h) h->setActive(false);
}

void StageController::FacialContol(int i) {
    opened_ = i;
    // Everything is switched off before the range test, so a stage past the last one, say 8 with
    // lastStage 7, leaves no button enabled and no hand shown.
    DisableBTN();
    HandDisable();
    if (i < 0 || i > table_.lastStage) return;
    if (i > 0) {
        // The scroll runs only when the first test holds: with scrollFrom 4, stages 1 to 3 leave
        // the bar alone and 4, 5 and 6 move it one step each. Opening the same stage again scrolls
        // again.
        if (i >= table_.scrollFrom && !scrollOneStep()) warnOnce("the scene has no scroll component for its tool bar");
        if (ToolSlider* s = ToolSlider::Instance.get())
            s->disable();
        else
            warnOnce("the scene has no ToolSlider");
    }
    EnableBTN(i);
}

void StageController::EnableBTN(int k) {
    const auto at = [k](const std::vector<Ref<GameObject>>& list) -> GameObject* {
        return k >= 0 && static_cast<std::size_t>(k) < list.size() ? list[static_cast<std::size_t>(k)].get() : nullptr;
    };
    if (GameObject* tool = at(ToolsDrag)) {
        if (Button* b = tool->getComponent<Button>())
            b->setEnabled(true);
        else
            warnOnce("tool " + std::to_string(k) + " (\"" + tool->path() + "\") has no Button");
    } else {
        warnOnce("no tool object for stage " + std::to_string(k));
    }
    if (GameObject* hand = at(handmoving))
        hand->setActive(true);
    else
        warnOnce("no hint hand for stage " + std::to_string(k));
    if (table_.asksInterstitialAt(k)) Ads::pausePanelInterstitial();
    // With unlocksAt(6, "Hair", "HairSPA"), opening stage 6 stores 5 under "Hair" and then
    // "HairSPA" under "NextScene"; without a key neither is written, even if a scene name is set.
    if (k == table_.unlockStage && !table_.unlockKey.empty()) {
        Prefs::setInt(table_.unlockKey, 5);
        if (!table_.nextScene.empty()) Prefs::setString("NextScene", table_.nextScene);
    }
}

void StageController::restartToolBar(std::string_view id) {
    if (!toolBar) {
        warnOnce("no tool bar object");
        return;
    }
    if (!TweenAnimation::restart(*toolBar, id))
        warnOnce("the tool bar has no tween \"" + std::string(id) + "\"");
}

void registerStageComponents() {
    auto& r = Registry::instance();
    r.add<ScrollStep>();
    r.add<ToolSlider>();
    r.add<StageController>();
    r.add<ToolBarSound>();
}

}  // namespace spa
