// The wax and the clocks (see wax.hpp).
#include "spa/foot/wax.hpp"

#include <spdlog/spdlog.h>

#include "platform/tween.hpp"
#include "spa/foot/stage.hpp"

namespace spa {

using namespace treatment;

void WaxCollissionFot::bind(ClassBuilder<WaxCollissionFot>& b) {
    Super::bind(b);
    b.field("t", &WaxCollissionFot::t)
        .field("waxatom", &WaxCollissionFot::waxatom)
        .field("HandChild", &WaxCollissionFot::HandChild)
        .field("ChildWax", &WaxCollissionFot::ChildWax)
        .field("progressbar", &WaxCollissionFot::progressbar)
        .field("Text_", &WaxCollissionFot::Text_)
        .field("clockHide", &WaxCollissionFot::clockHide);
    // Nothing in this file calls delay directly. It is the step that follows the countdown begun
    // in startTimer, so it has to stay registered under this name.
    b.op("delay", &WaxCollissionFot::delay);
}

void WaxCollissionFot::hit(Collider& spot) {
    // Touches heard in the step that filled the bar, after the tool stopped sensing.
    if (timerStarted_) return;
    vibrate();
    soundIfIdle(27);
    startWorking();
    // A layer that is already thick takes no more wax.
    for (auto& layer : waxatom)
        if (layer && layer->color.a >= 1)
            if (auto* area = layer->gameObject().getComponent<CircleCollider2D>()) area->setEnabled(false);
    // The thickness check above runs before this touch adds its wax, so a layer that becomes
    // opaque now keeps its collider until the next hit.
    if (auto* wax = spot.gameObject().getComponent<SpriteRenderer>()) fade(*wax, kThicken);
    // Progress is per touch, scaled by the step time. With a step of 0.02 seconds a touch adds
    // 0.0104, so about 97 touches fill the bar.
    progress(kProgress * Time::deltaTime());
    if (sliderValue(slideval) >= 1 && !timerStarted_) startTimer();
}

void WaxCollissionFot::startTimer() {
    // Set before anything else, so that further touches delivered in the same step return at the
    // top of hit.
    timerStarted_ = true;
    deactivate(progressbar.get());
    // The tool stops sensing while the wax sets.
    if (auto* area = getComponent<BoxCollider2D>()) area->setEnabled(false);
    // Only the picture is hidden. The tool's object must live on, because delay still has to run
    // on it when the countdown ends.
    if (HandChild) HandChild->setEnabled(false);
    startWaxTimer(*this, kTimer, Text_, working);
    sound(41);
    if (clockHide) TweenAnimation::restart(*clockHide, "Forward");
    // Undoes the switching off in hit: layers that grew opaque lost their colliders there, and the
    // wax shower can wash only what its water can touch.
    for (auto& layer : waxatom) {
        if (!layer) continue;
        layer->setEnabled(true);
        if (auto* area = layer->gameObject().getComponent<CircleCollider2D>()) area->setEnabled(true);
    }
    dimIcon();
}

// The flag lets the closing steps run once, even if the step is called again. The tool's parent is
// destroyed last, after the next stage is open.
void WaxCollissionFot::delay() {
    if (delayed_) return;
    delayed_ = true;
    stopSound();
    sound(41);
    if (clockHide) TweenAnimation::restart(*clockHide, "Back");
    openStageAndSlideBar<FootBarControl>(4);
    sound(12);
    if (finishing) finishing->play();
    deactivate(ChildWax.get());
    destroyParent();
}

// ---- ClockSS ----------------------------------------------------------------------------------

void ClockSS::bind(ClassBuilder<ClockSS>& b) {
    b.field("Forsound", &ClockSS::Forsound)
        .field("clockHide", &ClockSS::clockHide)
        .field("TextMesh", &ClockSS::TextMesh)
        .field("After", &ClockSS::After);
    b.op("timer", &ClockSS::timer)
        .op("delay", &ClockSS::delay)
        .op("EnableScrollerView", &ClockSS::EnableScrollerView)
        .op("HideScrollerView", &ClockSS::HideScrollerView);
}

void ClockSS::awake() {
    Instance = this;
    Forsound = SoundManager::get();
}

void ClockSS::timer() { startSequence(countdown()); }

// The loop has no exit, and scheduled makes only the first round book delay. Counted from the
// start, 10 shows at 1.3 seconds and 0 at 11.3; delay follows at about 21.3, when the second round
// has come down to 1.
Sequence ClockSS::countdown() {
    co_await seconds(0.3);
    bool scheduled = false;
    for (;;) {
        for (int t = 10; t >= 0; --t) {
            co_await seconds(1);
            spdlog::info("{}", t);
            if (Text* shown = TextMesh.get()) shown->setText(std::to_string(t));
        }
        if (!scheduled) {
            scheduled = true;
            invoke(&ClockSS::delay, 10);
        }
    }
}

void ClockSS::delay() {
    // The stage opens once, however often the clock has gone round.
    if (delayed_) return;
    delayed_ = true;
    openStageAndSlideBar<FootBarControl>(4, this);
    if (SoundManager* s = soundManagerOr(Forsound)) s->playSlot(12);
    if (After) After->play();
}

// Moves the panel only; the countdown neither starts nor stops with it.
void ClockSS::EnableScrollerView() {
    if (clockHide) TweenAnimation::restart(*clockHide, "Forward");
}

void ClockSS::HideScrollerView() {
    if (clockHide) TweenAnimation::restart(*clockHide, "Back");
}

}  // namespace spa
