// The variant popup's steps (see variant_popup.hpp).
#include "kit/variant_popup.hpp"

#include "ads/ad_facade.hpp"
#include "platform/animation.hpp"
#include "platform/application.hpp"
#include "platform/physics.hpp"
#include "platform/sprite_renderer.hpp"
#include "platform/tween.hpp"
#include "platform/ui.hpp"

namespace spa {

// Runs a popup of look variants, some of them locked until a rewarded video pays. start() clears
// the popup and sets the lock icons from the stored keys. After that a choice goes either straight
// to selectionatoms() or through unlockOnWatchVideo(), whose reward ends in the same
// selectionatoms(). The stored key decides what counts as open, while rememberedId only carries
// the id of the requested video to rewardPaid(). The two free functions set a sprite on whichever
// renderer an object has and read a sprite list within its bounds.
bool setPicture(GameObject* o, const std::string& sprite) {
    if (!o) return false;
    if (Image* i = o->getComponent<Image>()) {
        i->sprite = sprite;
        return true;
    }
    if (SpriteRenderer* r = o->getComponent<SpriteRenderer>()) {
        r->setSprite(sprite);
        return true;
    }
    return false;
}

// A negative i fails the first test before the cast could turn it into a huge index. With three
// sprites, i = 2 gives the last one and i = 3 an empty string.
std::string pictureAt(const std::vector<std::string>& list, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : std::string();
}

void VariantPopup::bind(ClassBuilder<VariantPopup>& b) {
    b.field("buttons", &VariantPopup::buttons)
        .field("closingbutton", &VariantPopup::closingbutton)
        .field("Forsound", &VariantPopup::Forsound);
    b.op("selectionatoms", &VariantPopup::selectionatoms)
        .op("unlockOnWatchVideo", &VariantPopup::unlockOnWatchVideo)
        .op("ColliderEnables", &VariantPopup::ColliderEnables)
        .op("allfals", &VariantPopup::allfals);
}

void VariantPopup::awake() {
    registerInstance();
    Forsound = SoundManager::get();
}

bool VariantPopup::unlocked(int id) const { return Prefs::getInt(keyFor(id), 0) == kUnlockedValue; }

// Null for an id outside buttons and for an empty button slot, so callers test the pointer and
// need no range check of their own.
GameObject* VariantPopup::lockIcon(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= buttons.size() || !buttons[static_cast<std::size_t>(id)]) return nullptr;
    return buttons[static_cast<std::size_t>(id)]->child(names_.lockChild);
}

void VariantPopup::start() {
    allfals();
    for (int id = kFirstLocked; id <= kLastLocked; ++id) {
        if (GameObject* lock = lockIcon(id))
            lock->setActive(!unlocked(id));
        else
            warned_("lock", "{} on \"{}\": variant {} has no lock icon (child {} of its button)", className(),
                    gameObject().path(), id, names_.lockChild);
    }
    locksSet();
}

void VariantPopup::allfals() {
    Animator* closeAnimation = closingbutton ? closingbutton->getComponent<Animator>() : nullptr;
    // The loop counts sprites, not buttons: with five sprites and six buttons only marks 0 to 4 go
    // off, and an empty list changes nothing at all.
    for (std::size_t i = 0; i < firstList.size(); ++i) {
        if (closeAnimation) closeAnimation->setEnabled(false);
        if (GameObject* p = preview()) p->setActive(false);
        if (i < buttons.size() && buttons[i])
            if (GameObject* mark = buttons[i]->child(0)) mark->setActive(false);
    }
}

// Does not look at the stored key. unlockOnWatchVideo() makes that check, and rewardPaid() relies
// on being let through because it calls this before the key is written.
void VariantPopup::selectionatoms(int j) {
    if (j < 0 || static_cast<std::size_t>(j) >= buttons.size()) {
        warned_("id " + std::to_string(j), "{} on \"{}\": there is no variant {}", className(), gameObject().path(), j);
        return;
    }
    if (SoundManager* s = soundManagerOr(Forsound)) s->playSlot(kPickSound);
    // Has to run before show() and the mark below: it turns the marks off and hides the preview,
    // so later it would undo the new choice.
    allfals();
    show(j);
    if (GameObject* b = buttons[static_cast<std::size_t>(j)].get())
        if (GameObject* mark = b->child(0)) {
            mark->setActive(true);
            TweenAnimation::restart(*mark, "Open");
        }
    if (closingbutton) {
        if (Animator* a = closingbutton->getComponent<Animator>()) a->setEnabled(true);
        if (Button* b = closingbutton->getComponent<Button>()) b->setEnabled(true);
    }
    if (opener)
        if (Button* b = opener->getComponent<Button>()) b->setEnabled(false);
}

void VariantPopup::ColliderEnables() {
    for (GameObject* part : {toolPart0.get(), toolPart1.get()}) {
        // A class may name one tool part or none; a part without a name is not registered as a
        // field.
        if (!part) continue;
        if (Collider* c = part->getComponent<Collider>()) c->setEnabled(true);
        if (Animator* a = part->getComponent<Animator>()) a->setEnabled(true);
    }
}

void VariantPopup::unlockOnWatchVideo(int ID) {
    if (unlocked(ID)) {
        selectionatoms(ID);
        return;
    }
    Handler* facade = Ads::facade();
    if (!facade) return;  // no ad object: the lock stays
    rememberedId = ID;
    // The lock stays on screen until the reward is paid: a video that never pays must not
    // look like an open variant.
    facade->ShowRewardedAdsBoth([self = Ref<VariantPopup>(this), key = keyFor(ID), ID] { reward(self, key, ID); });
}

// Static and given a finished key, because keyFor() needs a living popup and the video may pay
// after the popup is gone.
void VariantPopup::reward(const Ref<VariantPopup>& self, std::string key, int id) {
    if (VariantPopup* p = self.get()) {
        // The variant this video was asked for, even if another locked one was tapped since.
        p->rememberedId = id;
        p->rewardPaid();
        return;
    }
    // The popup has gone (the player left the scene): the watched video is still kept.
    Prefs::setInt(key, kUnlockedValue);
}

void VariantPopup::rewardPaid() {
    const int id = rememberedId;
    selectionatoms(id);
    Prefs::setInt(keyFor(id), kUnlockedValue);
    if (GameObject* lock = lockIcon(id)) lock->setActive(false);
}

void registerVariantPopupComponents() { Registry::instance().add<VariantPopup>(); }

}  // namespace spa
