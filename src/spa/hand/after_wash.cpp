// The hand spa's nail care (see after_wash.hpp).
#include "spa/hand/after_wash.hpp"

#include <algorithm>
#include <string_view>

#include "ads/ad_facade.hpp"
#include "kit/treatment.hpp"
#include "platform/animation.hpp"
#include "platform/application.hpp"
#include "platform/audio.hpp"
#include "platform/physics.hpp"
#include "platform/sprite_renderer.hpp"
#include "platform/time.hpp"
#include "platform/tween.hpp"
#include "platform/ui.hpp"

namespace spa {

namespace {

// Gives null for an index outside the list. The helpers below accept null, so a list that is too
// short just skips its step instead of reading past the end.
template <class T> T* at(const std::vector<Ref<T>>& list, int k) {
    return k >= 0 && static_cast<std::size_t>(k) < list.size() ? list[static_cast<std::size_t>(k)].get() : nullptr;
}

// k for a name "<prefix>k" with k from 1 to last; 0 for any other name.
int numbered(std::string_view name, std::string_view prefix, int last) {
    // Exactly one character may follow the prefix: "ColorNail3" gives 3, "ColorNail10" fails on
    // length, and "SmallSpot5" with last 4 gives 0.
    if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix) return 0;
    const int k = name.back() - '0';
    return k >= 1 && k <= last ? k : 0;
}

// Switches only the collider, so the object stays visible but stops or starts taking part in
// overlaps.
void setArea(GameObject* o, bool on) {
    if (o)
        if (Collider* c = o->getComponent<Collider>()) c->setEnabled(on);
}

void setActive(GameObject* o, bool on) {
    if (o) o->setActive(on);
}

// Alpha changed by perSecond x the frame time (colour kept); the new alpha, or 0 for an object
// with no picture (so it still finishes).
float fadeBy(GameObject* o, float perSecond) {
    auto* img = o ? o->getComponent<SpriteRenderer>() : nullptr;
    // With no picture the result is the end value of the direction asked for: 0 when fading out, 1
    // when fading in. Both kinds of caller then see the step as finished at once.
    if (!img) return perSecond < 0 ? 0.0f : 1.0f;
    treatment::fade(*img, perSecond);
    return img->color.a;
}

void play(ParticleSystem* p) {
    if (p) p->play();
}

// Uses the given sound manager, or the global one if the field is empty; with neither, no sound
// plays.
void clipIfIdle(SoundMngr* s, int n) {
    if (SoundMngr* m = s ? s : SoundMngr::get()) m->playClipIfIdle(n);
}

}  // namespace

// ---- the controller -------------------------------------------------------------------------

void AfterHandWashContoller::bind(ClassBuilder<AfterHandWashContoller>& b) {
    b.field("transition", &AfterHandWashContoller::transition).field("leftsidebar", &AfterHandWashContoller::leftsidebar);
    b.field("forwardButton", &AfterHandWashContoller::forwardButton).field("allitems", &AfterHandWashContoller::allitems);
    b.field("allbuttons", &AfterHandWashContoller::allbuttons).field("buttonhand", &AfterHandWashContoller::buttonhand);
    b.field("imgcolor", &AfterHandWashContoller::imgcolor).field("nailimg", &AfterHandWashContoller::nailimg);
    b.field("finalparticles", &AfterHandWashContoller::finalparticles);
    b.field("playallsounds", &AfterHandWashContoller::playallsounds);
    b.op("nailcutting", &AfterHandWashContoller::nailcutting).op("delay3", &AfterHandWashContoller::delay3);
    b.op("enableitems", &AfterHandWashContoller::enableitems).op("gotonext", &AfterHandWashContoller::gotonext);
    b.op("gotonextSpray", &AfterHandWashContoller::gotonextSpray);
    b.op("gotonextSpraycleaner", &AfterHandWashContoller::gotonextSpraycleaner);
    b.op("gotonextSpraycleaner2", &AfterHandWashContoller::gotonextSpraycleaner2);
}

void AfterHandWashContoller::awake() {
    // The tools reach the controller through Instance and test it for null at each use. A sound
    // manager already set in the field is kept.
    Instance = this;
    if (!playallsounds) playallsounds = SoundMngr::get();
}

void AfterHandWashContoller::start() {
    // Everything is closed first, then step 0 alone gets its pointing hand and its button. Later
    // steps are opened one at a time by handOver.
    for (auto& h : buttonhand) setActive(h.get(), false);
    for (int k = 0; k < static_cast<int>(allbuttons.size()); ++k) setButton(k, false);
    setActive(at(buttonhand, 0), true);
    setButton(0, true);
    Ads::pausePanelInterstitial();
}

// Changes the Button component, not the object, so a locked button remains on screen.
void AfterHandWashContoller::setButton(int k, bool on) const {
    if (GameObject* o = at(allbuttons, k))
        if (Button* b = o->getComponent<Button>()) b->setEnabled(on);
}

void AfterHandWashContoller::playClip(int n) const {
    if (SoundMngr* s = playallsounds ? playallsounds.get() : SoundMngr::get()) s->playClip(n);
}

void AfterHandWashContoller::nailcutting() {
    play(finalparticles.get());
    playClip(15);
    // Starts a timed chain: delay3 shows the transition after 3 seconds, sideBarIn hides it 1
    // second later and opens the side bar after another 0.2, so the bar moves 4.2 seconds after
    // this call.
    invoke(&AfterHandWashContoller::delay3, 3);
}

void AfterHandWashContoller::delay3() {
    setActive(transition.get(), true);
    startSequence(sideBarIn());
}

Sequence AfterHandWashContoller::sideBarIn() {
    co_await seconds(1);
    setActive(transition.get(), false);
    co_await seconds(0.2);
    if (leftsidebar) TweenAnimation::restart(*leftsidebar, "Open");
}

void AfterHandWashContoller::enableitems(int items) {
    // Checked before anything is hidden, so a bad index leaves the current tool on screen.
    if (items < 0 || items >= kItems) return;
    // Hiding the other tools can interrupt a nail cut in progress; the cutter's onEnable starts
    // that cut again when it is next shown.
    for (auto& o : allitems) setActive(o.get(), false);
    setActive(at(allitems, items), true);
    setActive(at(buttonhand, items), false);
    if (leftsidebar) TweenAnimation::restart(*leftsidebar, "Back");
    if (items == 2) Ads::pausePanelInterstitial();
}

// Closes step done and opens the one after it: handOver(0) disables button 0, then enables button
// 1 and shows hand 1. The side bar, sent back when the tool was picked, opens again so the next
// button can be reached.
void AfterHandWashContoller::handOver(int done) {
    setButton(done, false);
    setButton(done + 1, true);
    setActive(at(buttonhand, done + 1), true);
    play(finalparticles.get());
    playClip(Random::range(0, 12));
    if (leftsidebar) TweenAnimation::restart(*leftsidebar, "Open");
}

void AfterHandWashContoller::gotonext() { handOver(0); }
void AfterHandWashContoller::gotonextSpray() { handOver(1); }
void AfterHandWashContoller::gotonextSpraycleaner() { handOver(2); }

// The last step has no following button to unlock, so it does not go through handOver; it shows
// the forward button instead.
void AfterHandWashContoller::gotonextSpraycleaner2() {
    setButton(3, false);
    play(finalparticles.get());
    playClip(15);
    setActive(forwardButton.get(), true);
    Ads::pausePanelInterstitial();
}

// ---- nail-polish remover ----------------------------------------------------------------------

void nailpolishremover::bind(ClassBuilder<nailpolishremover>& b) {
    b.field("particle1", &nailpolishremover::particle1).field("particle2", &nailpolishremover::particle2);
    b.field("particle3", &nailpolishremover::particle3).field("particle4", &nailpolishremover::particle4);
    b.field("particle5", &nailpolishremover::particle5).field("ploishremover", &nailpolishremover::ploishremover);
    b.field("hand", &nailpolishremover::hand).field("itemcollider", &nailpolishremover::itemcollider);
    b.field("playallsounds", &nailpolishremover::playallsounds);
    b.field("creamRubingsound", &nailpolishremover::creamRubingsound);
}

void nailpolishremover::awake() {
    Instance = this;
    if (!playallsounds) playallsounds = SoundMngr::get();
}

void nailpolishremover::start() {
    // Only the first nail takes part in overlaps. Each cleaned nail opens the next, which forces
    // the order 1 to 5.
    for (auto& n : itemcollider) setArea(n.get(), false);
    setActive(at(hand, 0), true);
    setArea(at(itemcollider, 0), true);
}

// Runs for each step of contact, so the polish fades only while the remover is held on the nail.
// At 0.2 a second, a fully opaque nail takes about 5 seconds.
void nailpolishremover::onTriggerStay(Collider& other) {
    GameObject& nail = other.gameObject();
    const int k = numbered(nail.name(), "ColorNail", 5);
    if (k == 0) return;
    Viberations::request();
    setActive(at(hand, k - 1), false);
    clipIfIdle(playallsounds.get(), 13);
    if (fadeBy(&nail, -0.2f) > 0) return;
    // Names count from 1 and lists from 0, so index k is already the next nail: finishing
    // ColorNail2 opens entry 2, the third nail.
    if (k < 5) {
        setActive(at(hand, k), true);
        setArea(at(itemcollider, k), true);
    }
    ParticleSystem* const bursts[] = {particle1.get(), particle2.get(), particle3.get(), particle4.get(), particle5.get()};
    play(bursts[k - 1]);
    // An inactive nail gives no more contacts, so it adds to imgcolor just once.
    nail.setActive(false);
    AfterHandWashContoller* c = AfterHandWashContoller::Instance.get();
    if (!c) return;
    // The count lives on the controller. The third nail plays the remover's "Flip"; the fifth
    // hands over to the cutter's button and then puts the remover's parent away.
    ++c->imgcolor;
    if (c->imgcolor == 3 && ploishremover) TweenAnimation::restart(*ploishremover, "Flip");
    if (c->imgcolor == 5) {
        c->gotonext();
        treatment::deactivate(gameObject().parent());
    }
}

// ---- nail cutter ------------------------------------------------------------------------------

void NailCuttingCollission::bind(ClassBuilder<NailCuttingCollission>& b) {
    b.field("smallnail", &NailCuttingCollission::smallnail).field("hand", &NailCuttingCollission::hand);
    b.field("allcolliders", &NailCuttingCollission::allcolliders);
    b.field("nailcuttingsound", &NailCuttingCollission::nailcuttingsound).field("nailcutter", &NailCuttingCollission::nailcutter);
}

void NailCuttingCollission::start() {
    // The animators are held off so that no nail tip falls before its own cut enables it.
    for (int k = 0; k < static_cast<int>(smallnail.size()); ++k) {
        if (GameObject* n = at(smallnail, k))
            if (Animator* a = n->getComponent<Animator>()) a->setEnabled(false);
        setActive(at(hand, k), false);
        setArea(at(allcolliders, k), false);
    }
    // The loop above runs only to the length of smallnail; these two also close entries in lists
    // that are longer.
    for (auto& h : hand) setActive(h.get(), false);
    for (auto& c : allcolliders) setArea(c.get(), false);
    setActive(at(hand, 0), true);
    setArea(at(allcolliders, 0), true);
}

// The cutter put away in the middle of a cut (its button pressed again) ends that cut's
// sequence; when it is back the cut starts over, so every cut nail falls and the fifth reports.
void NailCuttingCollission::onEnable() {
    // Works from a copy because the loop refills cutting_ while it runs. If the cutter went away
    // during cuts 3 and 4, both are listed again and restarted from their first wait; on a first
    // enable the list is empty and nothing happens.
    const std::vector<int> pending = cutting_;
    cutting_.clear();
    for (int k : pending) {
        cutting_.push_back(k);
        startSequence(cut(k));
    }
}

void NailCuttingCollission::onTriggerEnter(Collider& other) {
    const int k = numbered(other.gameObject().name(), "SmallNail", 5);
    if (k == 0) return;
    Viberations::request();
    // A nail can be cut only once. This keeps one entry per nail in cutting_ and lets cutsEnded_
    // reach 5 exactly.
    other.setEnabled(false);
    AfterHandWashContoller* c = AfterHandWashContoller::Instance.get();
    if (c) ++c->nailimg;
    setActive(at(hand, k - 1), false);
    // The next nail opens at the touch, not at the end of the cut, so several cuts may be running
    // at the same time.
    if (k < 5) {
        setActive(at(hand, k), true);
        setArea(at(allcolliders, k), true);
    }
    if (AudioSource* s = nailcuttingsound.get()) s->play();
    TweenAnimation::restart(gameObject(), "Open");
    // Must come before the sequence starts, since cut removes this entry when it ends.
    cutting_.push_back(k);
    startSequence(cut(k));
}

// The tip starts falling after 0.4 seconds and disappears after 0.8. A missing tip still counts as
// an ended cut, so the step can finish.
Sequence NailCuttingCollission::cut(int nail) {
    co_await seconds(0.4);
    GameObject* tip = at(smallnail, nail - 1);
    if (tip)
        if (Animator* a = tip->getComponent<Animator>()) a->setEnabled(true);
    co_await seconds(0.4);
    setActive(tip, false);
    // Relies on the nail being listed, because erasing at end() is undefined; both places that
    // start a cut add it first. Once removed, a finished cut is not repeated by onEnable.
    cutting_.erase(std::find(cutting_.begin(), cutting_.end(), nail));
    // Reported when the last cut has ended, not when the fifth nail is touched: a cut still
    // falling would otherwise be cut short with the cutter.
    ++cutsEnded_;
    if (cutsEnded_ == 5) {
        if (AfterHandWashContoller* c = AfterHandWashContoller::Instance.get()) c->gotonextSpray();
        treatment::deactivate(nailcutter.get());
    }
}

// ---- spray and spot remover -----------------------------------------------------------------

void spotspraycollission::bind(ClassBuilder<spotspraycollission>& b) {
    b.field("hand", &spotspraycollission::hand).field("itemcollider", &spotspraycollission::itemcollider);
    b.field("smallspot", &spotspraycollission::smallspot).field("allparticles", &spotspraycollission::allparticles);
    b.field("playallsounds", &spotspraycollission::playallsounds).field("oneTime", &spotspraycollission::oneTime);
}

void spotspraycollission::awake() {
    if (!playallsounds) playallsounds = SoundMngr::get();
}

void spotspraycollission::start() {
    for (auto& h : hand) setActive(h.get(), false);
    for (auto& d : itemcollider) setArea(d.get(), false);
    for (auto& s : smallspot) setArea(s.get(), false);
    // One drop and one spot are open at the start. The spray and the spot remover each advance
    // through their own four targets from there.
    setActive(at(hand, 0), true);
    setArea(at(itemcollider, 0), true);
    setArea(at(smallspot, 0), true);
}

void spotspraycollission::onTriggerStay(Collider& other) {
    GameObject& o = other.gameObject();
    // The same class serves two tools and picks its job by its own object's name: "SprayChild"
    // reacts to the drops, "SpotRemoving" to the spots. A target with any other name yields 0 and
    // is ignored.
    if (gameObject().name() == "SprayChild") {
        if (const int k = numbered(o.name(), "SpraywaterDrop", 4)) spray(k, o);
    } else if (gameObject().name() == "SpotRemoving") {
        if (const int k = numbered(o.name(), "SmallSpot", 4)) removeSpot(k, o);
    }
}

void spotspraycollission::spray(int k, GameObject& drop) {
    Viberations::request();
    setActive(at(hand, k - 1), false);
    clipIfIdle(playallsounds.get(), 14);
    // The drop fades in at 0.3 a second, so from fully clear it needs about 3.3 seconds of contact
    // before the next one opens.
    if (fadeBy(&drop, 0.3f) < 1) return;
    if (k < 4) {
        // Closes the finished drop too, so further contact with it cannot repeat this step. After
        // drop 2, burst 1 plays and entry 2, the third drop, opens.
        for (auto& d : itemcollider) setArea(d.get(), false);
        play(at(allparticles, k - 1));
        setActive(at(hand, k), true);
        setArea(at(itemcollider, k), true);
        return;
    }
    for (auto& d : itemcollider) setArea(d.get(), true);
    play(at(allparticles, 3));
    if (AfterHandWashContoller* c = AfterHandWashContoller::Instance.get()) c->gotonextSpraycleaner();
    // The fourth drop's area is on at this point; putting the tool's parent away ends the contact
    // that would otherwise hand over again.
    treatment::deactivate(gameObject().parent());
}

void spotspraycollission::removeSpot(int k, GameObject& spot) {
    Viberations::request();
    setActive(at(hand, k - 1), false);
    clipIfIdle(playallsounds.get(), 13);
    GameObject* drop = at(itemcollider, k - 1);
    // The spot and the water drop over it fade together at 0.5 a second, about 2 seconds from
    // full. Only the spot's alpha decides when the step is done; the drop's result is not used.
    const float left = fadeBy(&spot, -0.5f);
    fadeBy(drop, -0.5f);
    if (left > 0) return;
    setActive(drop, false);
    // Hiding the spot ends its contacts, so the next spot is opened, or the last step reported,
    // only once.
    spot.setActive(false);
    play(at(allparticles, k - 1));
    if (k < 4) {
        setActive(at(hand, k), true);
        setArea(at(itemcollider, k), true);
        setArea(at(smallspot, k), true);
        return;
    }
    // The fourth spot ends the nail care: the controller shows the forward button, then this
    // tool's parent goes.
    if (AfterHandWashContoller* c = AfterHandWashContoller::Instance.get()) c->gotonextSpraycleaner2();
    treatment::deactivate(gameObject().parent());
}

void registerAfterWashComponents() {
    auto& r = Registry::instance();
    r.add<AfterHandWashContoller>();
    r.add<nailpolishremover>();
    r.add<NailCuttingCollission>();
    // One entry covers both the spray and the spot remover, which share this class.
    r.add<spotspraycollission>();
}

}  // namespace spa
