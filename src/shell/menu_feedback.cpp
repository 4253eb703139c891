// The main menu's answers to taps that cannot go anywhere yet, and the row's snap (see
// menu_feedback.hpp).
#include "shell/menu_feedback.hpp"

#include <cmath>

#include "platform/animation.hpp"
#include "platform/application.hpp"
#include "platform/audio.hpp"
#include "platform/time.hpp"
#include "shell/keys.hpp"
#include "shell/scene_flow.hpp"
#include "shell/sound.hpp"

namespace spa {

void MenuHint::bind(ClassBuilder<MenuHint>& b) {
    b.field("bubble", &MenuHint::bubble).field("text", &MenuHint::text);
    b.field("lockedHints", &MenuHint::lockedHints).field("continueHint", &MenuHint::continueHint);
    b.field("nudge", &MenuHint::nudge).field("lockedClip", &MenuHint::lockedClip);
    b.field("showSeconds", &MenuHint::showSeconds);
    b.op("ShowLocked", &MenuHint::ShowLocked).op("ContinueTapped", &MenuHint::ContinueTapped);
}

// Assigned without a check, so the hint that woke last is the one LockedCard talks to.
void MenuHint::awake() { Instance = this; }

void MenuHint::start() {
    if (bubble) bubble->setActive(false);
}

void MenuHint::ShowLocked(int mode) {
    if (mode < 0 || static_cast<std::size_t>(mode) >= lockedHints.size()) return;
    // The clip is skipped while the source is still playing, so quick taps do not pile up sounds.
    // The hint below appears either way, even with no sound manager.
    if (SoundManager* s = SoundManager::get(); s && s->audiosource && !s->audiosource->isPlaying())
        s->audiosource->playOneShot(lockedClip);
    show(lockedHints[static_cast<std::size_t>(mode)]);
    if (mode == 0) wobbleNudge();  // the first mode opens from character select
}

void MenuHint::wobbleNudge() {
    if (nudge)
        if (auto* a = nudge->getComponent<Animator>()) a->play("Shake");
}

void MenuHint::ContinueTapped() {
    // This is the same test ChangeScen::loadscene() makes in main menu mode, so a tap either
    // continues or gets this answer, not both.
    if (!ChangeScen::continueTarget(Prefs::getString(Keys::NextScene)).empty()) return;
    if (SoundManager* s = SoundManager::get(); s && s->audiosource && !s->audiosource->isPlaying())
        s->audiosource->playOneShot(lockedClip);
    show(continueHint);
    wobbleNudge();
}

std::string MenuHint::shown() const {
    return bubble && bubble->activeSelf() && text ? text->text : std::string();
}

void MenuHint::show(const std::string& words) {
    // A mode without words leaves the hint on show, and its timer, untouched.
    if (words.empty()) return;
    if (text) text->setText(words);
    if (bubble) bubble->setActive(true);
    // Each hint takes a new number and its hide carries it. With 2.5 s, hints at 0 s and 1 s get
    // numbers 1 and 2: the hide at 2.5 s finds 1 is no longer the latest and does nothing, and the
    // one at 3.5 s closes the bubble.
    startSequence(hideLater(++serial_));
}

Sequence MenuHint::hideLater(long long serial) {
    co_await seconds(showSeconds);
    if (serial == serial_ && bubble) bubble->setActive(false);
}

void LockedCard::bind(ClassBuilder<LockedCard>& b) {
    b.field("shakeClip", &LockedCard::shakeClip);
    b.op("Tapped", &LockedCard::Tapped);
}

bool LockedCard::locked() const {
    const Button* b = getComponent<Button>();
    // MainSelection marks a locked mode by disabling its button, so that is the state read here. A
    // card without a Button counts as open.
    return b && !b->enabled();
}

void LockedCard::onPointerClick(const PointerEvent&) { Tapped(); }

void LockedCard::Tapped() {
    if (!locked()) return;
    if (auto* a = getComponent<Animator>()) a->play(shakeClip);
    // The card's object name is looked up in the same table as the selector's triggers. A name
    // outside it still shakes the card but gives no hint.
    const auto mode = modeByTrigger(gameObject().name());
    if (MenuHint* hint = MenuHint::Instance.get(); hint && mode) hint->ShowLocked(*mode);
}

void CardSnap::bind(ClassBuilder<CardSnap>& b) {
    b.field("scroll", &CardSnap::scroll).field("selector", &CardSnap::selector).field("snapSeconds", &CardSnap::snapSeconds);
    b.op("SnapNow", &CardSnap::SnapNow);
}

void CardSnap::SnapNow() {
    ScrollRect* s = scroll.get();
    RectTransform* content = s ? s->content.get() : nullptr;
    if (!content || !selector) return;
    Transform& ct = content->transform();
    const Affine m = ct.localToWorld();
    // World length of one local x unit: subtracting the mapped origin cancels the row's position
    // and leaves only its scale.
    const float worldPerLocal = m.apply({1, 0, 0}).x - m.apply({0, 0, 0}).x;
    // Written as a negated comparison so that NaN is refused too, along with a scale too small to
    // divide by.
    if (!(std::fabs(worldPerLocal) > 1e-6f)) return;
    const float target = selector->transform().position().x;
    bool found = false;
    float best = 0;
    for (const auto& card : ct.gameObject().children()) {
        if (!card->activeSelf()) continue;
        // The sign is kept because it is the way the row must move: a card at 5 with the selector
        // at 2 gives -3. On a tie the earlier child stays chosen.
        const float d = target - card->transform().position().x;
        if (!found || std::fabs(d) < std::fabs(best)) best = d;
        found = true;
    }
    if (!found) return;
    from_ = ct.localPosition().x;
    // World distance turned into local units: -3 at 0.01 world units per local unit moves the row
    // by -300.
    to_ = from_ + best / worldPerLocal;
    remaining_ = snapSeconds > 0 ? snapSeconds : 0;
    // With no snap time there is no ease for lateUpdate() to run, so the row jumps straight to its
    // place.
    if (remaining_ <= 0) {
        const Vec3 p = ct.localPosition();
        ct.setLocalPosition({to_, p.y, p.z});
    }
}

void CardSnap::lateUpdate() {
    ScrollRect* s = scroll.get();
    const bool dragging = s && s->isDragging();
    if (dragging) remaining_ = 0;  // the finger has the row again
    // True only in the frame of release. SnapNow() sets remaining_, so the first step of the ease
    // is taken below in that same frame.
    if (wasDragging_ && !dragging) SnapNow();
    wasDragging_ = dragging;
    if (remaining_ <= 0 || !s || !s->content) return;
    // Stopping at zero makes t exactly 1 on the last step, so the row lands on to_ without
    // overshooting, however long the frame was.
    remaining_ = std::max(0.0, remaining_ - static_cast<double>(Time::deltaTime()));
    const double t = snapSeconds > 0 ? 1 - remaining_ / snapSeconds : 1;
    // Halfway through the time, t = 0.5 gives 1 - 0.125 = 0.875 of the distance.
    const double ease = 1 - (1 - t) * (1 - t) * (1 - t);  // out-cubic: quick, then settling
    Transform& ct = s->content->transform();
    const Vec3 p = ct.localPosition();
    ct.setLocalPosition({static_cast<float>(from_ + (to_ - from_) * ease), p.y, p.z});
}

}  // namespace spa
