// The main menu's unlock chain and mode highlight (see main_menu.hpp).
#include "shell/main_menu.hpp"

#include "ads/ad_facade.hpp"
#include "platform/animation.hpp"
#include "platform/application.hpp"
#include "shell/keys.hpp"

namespace spa {

namespace {

// An index past the end and an entry whose object has gone both come back as null, so callers make
// one check and can walk lists of different lengths with the same index.
template <class T> T* at(const std::vector<Ref<T>>& list, std::size_t k) {
    return k < list.size() ? list[k].get() : nullptr;
}

void setAnimation(GameObject* o, bool on) {
    if (!o) return;
    if (auto* a = o->getComponent<Animator>()) a->setEnabled(on);
}

}  // namespace

void MainSelection::bind(ClassBuilder<MainSelection>& b) {
    b.field("Circles", &MainSelection::Circles).field("roundcirle", &MainSelection::roundcirle);
    b.field("allLocked", &MainSelection::allLocked).field("allButtons", &MainSelection::allButtons);
    b.op("DisableAll", &MainSelection::DisableAll).op("highlight", &MainSelection::highlight);
}

void MainSelection::start() {
    DisableAll();
    startSequence(enableTrigger());
    // Lock every mode first and open the earned ones afterwards; in the other order this pass
    // would shut them again.
    for (std::size_t k = 0; k < allLocked.size(); ++k) {
        if (GameObject* lock = at(allLocked, k)) lock->setActive(true);
        if (Button* b = at(allButtons, k)) b->setEnabled(false);
    }
    for (std::size_t k = 0; k < kModes.size(); ++k) {
        // Each mode is judged by its own key alone, so any stored value but Unlocked leaves it
        // locked.
        if (Prefs::getInt(kModes[k].key) != Keys::Unlocked) continue;
        if (Button* b = at(allButtons, k)) b->setEnabled(true);
        if (GameObject* lock = at(allLocked, k)) lock->setActive(false);
        Prefs::setInt(kModes[k].key, Keys::Unlocked);
    }
    // ChangeScen::showAd() leaves AdPending behind. Moving it on to AdAsked makes this one request
    // per showAd(), not one per menu start.
    if (Prefs::getInt(Keys::ShowMyAd) == Keys::AdPending) {
        Ads::pausePanelInterstitial();
        Prefs::setInt(Keys::ShowMyAd, Keys::AdAsked);
    }
}

Sequence MainSelection::enableTrigger() {
    co_await seconds(kTriggerDelay);
    if (auto* area = getComponent<BoxCollider2D>()) area->setEnabled(true);
}

void MainSelection::DisableAll() {
    for (std::size_t k = 0; k < Circles.size(); ++k) {
        GameObject* circle = at(Circles, k);
        if (circle) circle->setActive(false);
        setAnimation(circle, false);
        setAnimation(at(roundcirle, k), false);
    }
}

void MainSelection::highlight(int k) {
    // Refused before DisableAll(), so a negative mode keeps the present highlight. An index past
    // the end, such as 6 with six circles, clears the highlight and lights nothing.
    if (k < 0) return;
    const auto index = static_cast<std::size_t>(k);
    DisableAll();
    GameObject* circle = at(Circles, index);
    if (circle) circle->setActive(true);
    setAnimation(circle, true);
    setAnimation(at(roundcirle, index), true);
}

int MainSelection::highlighted() const {
    for (std::size_t k = 0; k < Circles.size(); ++k)
        if (GameObject* c = at(Circles, k); c && c->activeSelf()) return static_cast<int>(k);
    return -1;
}

void MainSelection::onTriggerEnter(Collider& other) {
    // A trigger whose name is not in the mode table leaves the highlight as it is.
    if (auto k = modeByTrigger(other.gameObject().name())) highlight(*k);
}

}  // namespace spa
