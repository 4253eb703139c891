// Character select (see character_select.hpp).
#include "shell/character_select.hpp"

#include <spdlog/spdlog.h>

#include "ads/ad_facade.hpp"
#include "platform/application.hpp"
#include "platform/tween.hpp"
#include "shell/keys.hpp"

namespace spa {

void characterselect::bind(ClassBuilder<characterselect>& b) {
    b.field("charact", &characterselect::charact).field("forwardbutton", &characterselect::forwardbutton);
    b.field("particle", &characterselect::particle).field("Forsound", &characterselect::Forsound);
    b.field("previous", &characterselect::previous).field("close_Eyes", &characterselect::close_Eyes);
    b.op("PlayAnim", &characterselect::PlayAnim).op("CloseAnim", &characterselect::CloseAnim);
    b.field("glow", &characterselect::glow);
    b.op("clickbuttonsound", &characterselect::clickbuttonsound);
}

// Gives -1 for a character without a voice, which PlayAnim takes as nothing to play.
int characterselect::voiceSlot(int character) {
    switch (character) {
        case 0: return 3;
        case 1: return 1;
        case 2: return 2;
        default: return -1;
    }
}

int characterselect::picked() { return pickedFriend(Prefs::getInt(Keys::PickedFriend, -1)); }

void characterselect::showGlow(int k) {
    // Switches every glow, not just one, so at most one stays lit; -1 matches no index and turns
    // them all off.
    for (std::size_t j = 0; j < glow.size(); ++j)
        if (glow[j]) glow[j]->setActive(static_cast<int>(j) == k);
}

void characterselect::awake() {
    if (!Forsound) Forsound = SoundManager::get();
}

void characterselect::start() {
    // Starts every character with open eyes, whatever state the content left the overlays in,
    // before the blinking begins.
    for (std::size_t k = 0; k < close_Eyes.size(); ++k) setEyesClosed(k, false);
    startSequence(blink());
    if (Handler* h = Ads::facade()) h->Show_SmallBanner1();
    if (Handler* h = Ads::facade()) h->Show_SmallBanner2();
    // Runs only while the first mode is still locked. Later visits skip it, so a NextScene that
    // has moved further along the chain is not set back to ASMRGame.
    if (Prefs::getInt(kModes[0].key) != Keys::Unlocked) {
        Prefs::setString(Keys::NextScene, kModes[0].scene);
        Prefs::setInt(kModes[0].key, Keys::Unlocked);
    }
    if (Prefs::getInt(Keys::ShowMyAd) == Keys::AdPending) {
        Ads::pausePanelInterstitial();
        // Marks the request as handled, so coming back to this scene does not ask for the same
        // interstitial again.
        Prefs::setInt(Keys::ShowMyAd, Keys::AdAsked);
    }
    // The friend picked on an earlier visit stands forward again, without her voice.
    const int k = picked();
    showGlow(k);
    // The stored pick can be valid while this scene lists fewer characters, so the list is checked
    // too. Setting previous lets the next PlayAnim close her.
    if (k >= 0 && static_cast<std::size_t>(k) < charact.size() && charact[static_cast<std::size_t>(k)]) {
        previous = k;
        if (forwardbutton) forwardbutton->setActive(true);
        TweenAnimation::restart(*charact[static_cast<std::size_t>(k)], "Open");
    }
}

// Runs as long as the scene: each character blinks in turn, one a second.
Sequence characterselect::blink() {
    // Never ends by itself. One character takes 1.0 + 0.2 seconds, so a round of three lasts 3.6
    // seconds and each one blinks once per round.
    for (;;) {
        for (std::size_t k = 0; k < 3; ++k) {
            co_await seconds(kEyesOpen);
            setEyesClosed(k, true);
            co_await seconds(kEyesClosed);
            setEyesClosed(k, false);
        }
    }
}

// Ignores a missing overlay, which lets blink count to three however many the content lists.
void characterselect::setEyesClosed(std::size_t k, bool closed) {
    if (k < close_Eyes.size() && close_Eyes[k]) close_Eyes[k]->setActive(closed);
}

void characterselect::PlayAnim(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= charact.size()) {
        spdlog::warn("character select on '{}': there is no character {} (it has {})", gameObject().path(), i,
                     charact.size());
        return;
    }
    const auto k = static_cast<std::size_t>(i);
    // The particle list may be shorter than charact, and sparkles already playing are left to
    // finish rather than restarted.
    if (k < particle.size() && particle[k] && !particle[k]->isPlaying()) particle[k]->play();
    if (const int slot = voiceSlot(i); slot >= 0)
        if (SoundManager* s = soundManagerOr(Forsound)) s->playSlotIfIdle(slot);
    // Close must come before Open: when the same character is picked twice, previous equals i,
    // both tweens go to one object and Open has to be the last one started.
    if (previous >= 0 && static_cast<std::size_t>(previous) < charact.size() && charact[previous])
        TweenAnimation::restart(*charact[previous], "Close");
    if (forwardbutton) forwardbutton->setActive(true);
    if (charact[k]) TweenAnimation::restart(*charact[k], "Open");
    previous = i;
    showGlow(i);
    // Only 0 to 2 are stored, the range pickedFriend accepts. A fourth character would still open
    // and glow, but the earlier pick would stay saved.
    if (i < kFriendCount) Prefs::setInt(Keys::PickedFriend, i);
}

// Restarts the closing tween only; previous, the glow and the stored pick keep their values.
void characterselect::CloseAnim() {
    for (std::size_t k = 0; k < 3 && k < charact.size(); ++k)
        if (charact[k]) TweenAnimation::restart(*charact[k], "Close");
}

void characterselect::clickbuttonsound() {
    if (SoundManager* s = soundManagerOr(Forsound)) s->playSlot(0);
}

}  // namespace spa
