// The decoration screen (see afterwash.hpp).
#include "spa/foot/afterwash.hpp"

#include <spdlog/spdlog.h>

#include "ads/ad_facade.hpp"
#include "platform/application.hpp"
#include "platform/tween.hpp"

namespace spa {

namespace {

// Targets are local to the object's parent. An unset reference is skipped, so callers pass their
// fields unchecked.
void slide(GameObject* o, Vec3 to, float seconds, Ease e, float delay = 0) {
    if (o) Tween::localMove(*o, to, seconds).ease(e).delay(delay);
}

// A choice index the list has no picture for is refused as a whole (the counter does not move
// either), so a slip in the buttons' bindings cannot count picks that showed nothing.
bool inRange(const Component& who, int id, std::size_t n) {
    // With a list of 3, ids 0 to 2 pass while -1 and 3 are refused; an empty list refuses every
    // id.
    if (id >= 0 && static_cast<std::size_t>(id) < n) return true;
    spdlog::warn("{} on \"{}\": no choice {} (the list has {})", who.className(), who.gameObject().path(), id, n);
    return false;
}

// Enabling comes with the sprite, so an image that starts out hidden appears with its first pick.
void show(Image* image, const std::string& sprite) {
    if (!image) return;
    image->setEnabled(true);
    image->sprite = sprite;
}

}  // namespace

// ---- the panel --------------------------------------------------------------------------------

void afterwashpanel::bind(ClassBuilder<afterwashpanel>& b) {
    b.field("transition", &afterwashpanel::transition)
        .field("beforescroll", &afterwashpanel::beforescroll)
        .field("cleaningitem", &afterwashpanel::cleaningitem)
        .field("character", &afterwashpanel::character)
        .field("leftbar", &afterwashpanel::leftbar)
        .field("afterwashfoot", &afterwashpanel::afterwashfoot)
        .field("afterfinal", &afterwashpanel::afterfinal)
        .field("clappingsound", &afterwashpanel::clappingsound);
    b.op("afterwashOpen", &afterwashpanel::afterwashOpen);
}

void afterwashpanel::afterwashOpen() {
    // Once: a second call would bring the screen up twice and ask for a second ad.
    if (opened_) return;
    // Set before anything is started, so opened() is already true during the 4 s in which the
    // decoration screen is still hidden.
    opened_ = true;
    if (afterfinal) afterfinal->play();
    if (clappingsound) clappingsound->play();
    slide(leftbar.get(), {0, 0, 0}, 0.5f, Ease::OutBack);
    if (beforescroll) beforescroll->setActive(false);
    if (cleaningitem) cleaningitem->setActive(false);
    // The sequence waits on its own, so the interstitial is asked for right away and not after the
    // screen has come up.
    startSequence(bringUpScreen());
    Ads::pausePanelInterstitial();
}

// Counted from the call, the curtain and the decoration screen go on together at 4 s, and the
// curtain goes off at 6 s, uncovering the finished change.
Sequence afterwashpanel::bringUpScreen() {
    co_await seconds(kShowAfter);
    if (transition) transition->setActive(true);
    if (afterwashfoot) afterwashfoot->setActive(true);
    co_await seconds(kCurtain);
    if (transition) transition->setActive(false);
}

// ---- the category bar -------------------------------------------------------------------------

void afterwashbarcontroll::bind(ClassBuilder<afterwashbarcontroll>& b) {
    b.field("footeritems", &afterwashbarcontroll::footeritems)
        .field("ButtonSound", &afterwashbarcontroll::ButtonSound)
        .field("Leftbar", &afterwashbarcontroll::Leftbar);
    b.op("EnableFooterItems", &afterwashbarcontroll::EnableFooterItems);
}

void afterwashbarcontroll::EnableFooterItems(int BTID) {
    // Only 0 to 2 are accepted; any other id leaves the bars where they are and plays no sound.
    if (BTID < 0 || BTID >= kCategories) return;
    slide(Leftbar.get(), {-280, 0, 0}, 0.5f, Ease::InBack);
    // The list may hold fewer entries than there are categories. A missing or unset entry gives
    // null: the category bar still leaves and the other lists drop, but nothing rises.
    GameObject* chosen = static_cast<std::size_t>(BTID) < footeritems.size() ? footeritems[BTID].get() : nullptr;
    for (auto& list : footeritems)
        if (list && list.get() != chosen) slide(list.get(), {0, -500, 0}, 0.3f, Ease::InBack);
    if (ButtonSound) ButtonSound->play();
    // The chosen list drops with the others and rises 0.7 s after the choice. One move of an
    // object replaces the one running, so its rise is started when its drop ends.
    if (chosen)
        Tween::localMove(*chosen, {0, -500, 0}, 0.3f).ease(Ease::InBack).onComplete([c = Ref<GameObject>(chosen)] {
            // The 0.3 s drop plus this 0.4 s delay makes the 0.7 s, and the list is in place at
            // 1.0 s. The Ref is tested again because the object may be gone by the time the drop
            // ends.
            if (c) slide(c.get(), {0, 55, 0}, 0.3f, Ease::OutBack, 0.4f);
        });
}

// ---- the lists ----------------------------------------------------------------------------------

void DecorationList::bind(ClassBuilder<DecorationList>& b) {
    b.field("playallsounds", &DecorationList::playallsounds)
        .field("particles", &DecorationList::particles)
        .field("leftbar", &DecorationList::leftbar)
        .field("bottombar", &DecorationList::bottombar)
        .field("i", &DecorationList::i);
    b.op("closebottombar", &DecorationList::closebottombar);
}

// A manager already set on the component is kept; the shared one is only the fallback.
void DecorationList::awake() {
    if (!playallsounds) playallsounds = SoundMngr::get();
}

void DecorationList::closebottombar() { startSequence(close()); }

// The wait outlasts the 0.5 s drop by 0.1 s, so the bottom bar has stopped before the category bar
// starts back.
Sequence DecorationList::close() {
    slide(bottombar.get(), {0, -1000, 0}, 0.5f, Ease::InBack);
    co_await seconds(0.6);
    slide(leftbar.get(), {0, 0, 0}, 0.5f, Ease::InBack);
}

// Each pick starts its own run, so quick picks each replay the particles, but a clip that is still
// playing is left to finish and no second one is started.
Sequence DecorationList::sparkle() {
    co_await seconds(0.3);
    if (particles) particles->play();
    if (SoundMngr* s = playallsounds.get(); s && !s->isPlaying()) s->playClip(Random::range(0, 13));
}

void FootItemAfterWash::bind(ClassBuilder<FootItemAfterWash>& b) {
    b.field("LiftSprites", &FootItemAfterWash::LiftSprites)
        .field("RightSprites", &FootItemAfterWash::RightSprites)
        .field("DeafulteLeft", &FootItemAfterWash::DeafulteLeft)
        .field("DeafultRight", &FootItemAfterWash::DeafultRight)
        .field("finalparticles", &FootItemAfterWash::finalparticles);
    b.op("spritechanges", &FootItemAfterWash::spritechanges);
}

void FootItemAfterWash::spritechanges(int ID) {
    // Both feet need a picture, so the shorter list sets the limit: with 5 left and 4 right
    // sprites, ID 4 is refused.
    if (!inRange(*this, ID, std::min(LiftSprites.size(), RightSprites.size()))) return;
    // The test sees the value before the increment. From 0, the first pick compares 0 and leaves
    // 1; the second compares 1, celebrates and resets to 0.
    if (i++ == 1) {
        if (finalparticles) finalparticles->play();
        i = 0;
    }
    show(DeafulteLeft.get(), LiftSprites[ID]);
    show(DeafultRight.get(), RightSprites[ID]);
    sparkleLater();
}

void PilallowFooter::bind(ClassBuilder<PilallowFooter>& b) {
    b.field("AllSprites", &PilallowFooter::AllSprites)
        .field("DeafultImage", &PilallowFooter::DeafultImage)
        .field("finalparticle", &PilallowFooter::finalparticle)
        .field("forwardBT", &PilallowFooter::forwardBT);
    b.op("spritechanges", &PilallowFooter::spritechanges);
}

void PilallowFooter::spritechanges(int ID) {
    if (!inRange(*this, ID, AllSprites.size())) return;
    // From 0, three picks compare 0, 1 and 2, so the third one matches and the count restarts. The
    // forward button is not hidden again here, so later rounds only repeat the particles and the
    // ad request.
    if (i++ == 2) {
        if (forwardBT) forwardBT->setActive(true);
        if (finalparticle) finalparticle->play();
        Ads::pausePanelInterstitial();
        i = 0;
    }
    show(DeafultImage.get(), AllSprites[ID]);
    sparkleLater();
}

}  // namespace spa
