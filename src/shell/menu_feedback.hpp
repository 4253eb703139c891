// What the main menu says back when a tap cannot do what the child hoped: a locked mode card
// shakes, plays a soft "not yet" and says in the hint bubble how it opens; the continue arrow
// with nothing to continue says what to do first and nudges the button that does it; and the
// row of cards settles on the nearest card when the child lets go, so one card always sits
// under the selector.
//
// None of this changes what the menu's buttons do: a locked card's button stays disabled and
// the continue switcher still does nothing without a stored scene. These components only add
// the answer, so the unlock chain and its keys stay exactly as the menu keeps them.
#pragma once

#include <string>
#include <vector>

#include "platform/input.hpp"
#include "platform/reflection.hpp"
#include "platform/ui.hpp"

namespace spa {

// The menu's hint bubble (on the Menu object). Cards and the continue button call it.
class MenuHint : public Component {
    SPA_COMPONENT(MenuHint, Component)
public:
    static inline Ref<MenuHint> Instance;
    static constexpr double kDefaultSeconds = 2.5;
    Ref<GameObject> bubble;               // shown with the hint, hidden again after showSeconds
    Ref<Text> text;                       // the hint's words
    std::vector<std::string> lockedHints; // per mode, in menu order: how that mode opens
    std::string continueHint;             // continue tapped with nothing stored
    Ref<GameObject> nudge;                // the button that does the next thing (wobbles)
    std::string lockedClip = "oops";      // played through the sound manager's source, when idle
    double showSeconds = kDefaultSeconds;
    static void bind(ClassBuilder<MenuHint>& b);

    void awake() override;
    void start() override;
    // A locked card of mode k was tapped.
    void ShowLocked(int mode);
    // Bound after the continue switcher: says what to do when there is nothing to continue.
    void ContinueTapped();
    // The hint on show now ("" when none).
    std::string shown() const;
    void describeState(Json& out) const override { out["hint"] = shown(); }

private:
    void show(const std::string& words);
    void wobbleNudge();
    Sequence hideLater(long long serial);
    long long serial_ = 0;  // the latest hint; an older hide does not take a newer hint away
};

// On a mode card: a tap on the card while its button is disabled (the mode is locked) shakes
// the card and asks the hint bubble to say how the mode opens.
class LockedCard : public Component, public IPointerClickHandler {
    SPA_COMPONENT(LockedCard, Component)
public:
    std::string shakeClip = "Shake";  // played on the card's own animator
    static void bind(ClassBuilder<LockedCard>& b);
    void onPointerClick(const PointerEvent& e) override;
    // What a tap does (also bindable, for scripts).
    void Tapped();
    bool locked() const;
};

// On the row of cards (the ScrollRect): when a drag ends, the row eases until the card
// nearest the selector sits under it.
class CardSnap : public Component {
    SPA_COMPONENT(CardSnap, Component)
public:
    static constexpr double kDefaultSeconds = 0.25;
    Ref<ScrollRect> scroll;
    Ref<RectTransform> selector;  // the point the cards snap to
    double snapSeconds = kDefaultSeconds;
    static void bind(ClassBuilder<CardSnap>& b);

    void lateUpdate() override;
    // Starts the ease to the card nearest the selector now (what a release does).
    void SnapNow();
    bool snapping() const { return remaining_ > 0; }
    void describeState(Json& out) const override { out["snapping"] = snapping(); }

private:
    bool wasDragging_ = false;
    double remaining_ = 0;  // seconds left of the ease
    float from_ = 0, to_ = 0;
};

}  // namespace spa
