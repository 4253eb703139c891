// The foot spa's wax (stage 3) and its clock.
//
// WaxCollissionFot spreads the wax: each time the wax tool's working part ("ChildWax2") starts
// to touch a wax spot (tag "WaxAtom1") the spot thickens and the bar grows by 0.52 x the step
// time. When the bar is full the tool stops sensing, the clock slides in and the kit's wax
// timer counts "09" ... "00"; 0.1 s after "00" the tool's own delay step hides the clock and
// opens the wax shower's stage.
//
// ClockSS is the scene's second clock, with its own count from 10 (no leading zero). Nothing in
// the game starts it; it is kept for content that wants a plain countdown that opens the wax
// shower's stage.
#pragma once

#include <vector>

#include "kit/treatment_tool.hpp"
#include "kit/wax_timer.hpp"
#include "platform/sprite_renderer.hpp"

namespace spa {

class WaxCollissionFot : public TreatmentTool<WaxCollissionFot> {
    SPA_COMPONENT(WaxCollissionFot, TreatmentTool<WaxCollissionFot>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("ChildWax2"), treatment::byTag("WaxAtom1"))
            .particles("Before", "After")
            .icon("MaskParent")
            .soundManager("Forsound");
    static constexpr float kThicken = 1.0f;   // alpha per second of the step time, per touch
    static constexpr float kProgress = 0.52f; // per second of the step time, per touch
    static constexpr WaxTimerValues kTimer{.from = 9, .tickSlot = 46};
    int t = 10;  // kept for the content; the clock counts from kTimer.from
    std::vector<Ref<SpriteRenderer>> waxatom;  // the two wax layers the wax shower washes off
    Ref<SpriteRenderer> HandChild;             // the wax tool's picture
    Ref<GameObject> ChildWax;                  // its working part
    Ref<GameObject> progressbar;
    Ref<Text> Text_;                           // the clock's digits
    Ref<GameObject> clockHide;                 // the clock panel: tweens "Forward" (in), "Back" (out)
    static void bind(ClassBuilder<WaxCollissionFot>& b);

    // 0.1 s after the clock's "00": clock out, the wax shower's stage, the wax tool gone.
    void delay();
    bool timerStarted() const { return timerStarted_; }

protected:
    void hit(Collider& spot) override;

private:
    void startTimer();
    bool timerStarted_ = false;
    bool delayed_ = false;
};

class ClockSS : public Component {
    SPA_COMPONENT(ClockSS, Component)
public:
    static inline Ref<ClockSS> Instance;
    Ref<SoundManager> Forsound;
    Ref<GameObject> clockHide;
    Ref<Text> TextMesh;
    Ref<ParticleSystem> After;
    static void bind(ClassBuilder<ClockSS>& b);
    void awake() override;

    // Counts 10 ... 0 once a second (after 0.3 s), then starts over from 10; 10 s after the
    // first 0, delay() runs.
    void timer();
    // Opens the wax shower's stage, once.
    void delay();
    void EnableScrollerView();
    void HideScrollerView();

private:
    Sequence countdown();
    bool delayed_ = false;
};

}  // namespace spa
