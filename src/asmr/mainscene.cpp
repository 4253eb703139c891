// Mainscene's operations, in the order of the item table (see mainscene.hpp).
#include "asmr/mainscene.hpp"

#include "ads/ad_facade.hpp"
#include "asmr/sound.hpp"
#include "asmr/tools.hpp"
#include "kit/effects.hpp"
#include "platform/animation.hpp"
#include "platform/application.hpp"
#include "platform/hash_tween.hpp"
#include "platform/page_curl.hpp"
#include "platform/physics.hpp"
#include "platform/tween.hpp"
#include "platform/ui.hpp"
#include "shell/game_manager.hpp"
#include "shell/keys.hpp"

namespace spa {

namespace {
GameManager1& gm() { return GameManager1::Instance(); }
// Replaces the whole colour, so any tint is lost and only the given alpha remains. A null image is
// ignored.
void white(Image* img, float alpha) {
    if (img) img->color = Color{1, 1, 1, alpha};
}
// A missing image reads as alpha 0, so a fade waiting for 1 never ends on it, while one waiting
// for a low value ends at once.
float alphaOf(const Image* img) { return img ? img->color.a : 0; }
void enableBox(GameObject* o) {
    if (!o) return;
    if (auto* box = o->getComponent<BoxCollider2D>()) box->setEnabled(true);
}
}  // namespace

// Registers the fields and operations under text names. The sprite lists are tagged Names::Sprite
// because their strings end up in Image::sprite.
void Mainscene::bind(ClassBuilder<Mainscene>& b) {
    b.field("Animenable", &Mainscene::Animenable).field("Animdisable", &Mainscene::Animdisable);
    b.field("Allsprites", &Mainscene::Allsprites).naming(Names::Sprite);
    b.field("Pimples_", &Mainscene::Pimples_).naming(Names::Sprite);
    b.field("Pimples1", &Mainscene::Pimples1).naming(Names::Sprite);
    b.field("Fronthairs", &Mainscene::Fronthairs).naming(Names::Sprite);
    b.field("Backhairs", &Mainscene::Backhairs).naming(Names::Sprite);
    b.field("Dresses", &Mainscene::Dresses).naming(Names::Sprite);
    b.field("lenses", &Mainscene::lenses).naming(Names::Sprite);
    b.field("lips", &Mainscene::lips).naming(Names::Sprite);
    b.field("Workingitems", &Mainscene::Workingitems).field("Pickercounter", &Mainscene::Pickercounter);
    b.field("nextBtn", &Mainscene::nextBtn);
    b.op("Finish_placingbandage", &Mainscene::Finish_placingbandage)
        .op("Remove_pimplesss", &Mainscene::Remove_pimplesss)
        .op("Finishpicker1", &Mainscene::Finishpicker1)
        .op("Enableagain", &Mainscene::Enableagain)
        .op("Finish_plasterworking", &Mainscene::Finish_plasterworking)
        .op("Finishfirst3plasters", &Mainscene::Finishfirst3plasters)
        .op("Finish_eyesbandage", &Mainscene::Finish_eyesbandage)
        .op("Finisheyeplaster", &Mainscene::Finisheyeplaster)
        .op("Finish_Eyeplasterworking", &Mainscene::Finish_Eyeplasterworking)
        .op("CLoseeeyess", &Mainscene::CLoseeeyess)
        .op("Nextsoapworking", &Mainscene::Nextsoapworking)
        .op("Enable_colliders", &Mainscene::Enable_colliders)
        .op("Showerenable", &Mainscene::Showerenable)
        .op("Coloringimage", &Mainscene::Coloringimage)
        .op("Coloringimage1", &Mainscene::Coloringimage1)
        .op("ColoringEyeimage", &Mainscene::ColoringEyeimage)
        .op("ColoringEyeimage1", &Mainscene::ColoringEyeimage1)
        .op("Select_teuzer", &Mainscene::Select_teuzer)
        .op("Finishbars", &Mainscene::Finishbars)
        .op("COloring_wipes", &Mainscene::COloring_wipes)
        .op("COloring_wipes1", &Mainscene::COloring_wipes1)
        .op("Remove_wipe", &Mainscene::Remove_wipe)
        .op("Finishtube", &Mainscene::Finishtube)
        .op("False_checks", &Mainscene::False_checks)
        .op("Removemask", &Mainscene::Removemask)
        .op("Enable_boolean", &Mainscene::Enable_boolean)
        .op("Disable_boolean", &Mainscene::Disable_boolean)
        .op("Enable_boolean1", &Mainscene::Enable_boolean1)
        .op("Disable_boolean1", &Mainscene::Disable_boolean1)
        .op("Finisheyehair", &Mainscene::Finisheyehair)
        .op("Enable_drage", &Mainscene::Enable_drage)
        .op("Enablesounds", &Mainscene::Enablesounds)
        .op("Dropbottle1", &Mainscene::Dropbottle1)
        .op("Dropbottle2", &Mainscene::Dropbottle2)
        .op("Hiars_change", &Mainscene::Hiars_change)
        .op("Falsepreviousbars", &Mainscene::Falsepreviousbars)
        .op("Dress_change", &Mainscene::Dress_change)
        .op("Falsepreviousbars1", &Mainscene::Falsepreviousbars1)
        .op("Lens_change", &Mainscene::Lens_change)
        .op("Falsepreviousbars2", &Mainscene::Falsepreviousbars2)
        .op("Lips_change", &Mainscene::Lips_change)
        .op("Falsepreviousbars3", &Mainscene::Falsepreviousbars3)
        .op("Camera_clicked", &Mainscene::Camera_clicked)
        .op("Enablesecondagain", &Mainscene::Enablesecondagain);
}

// Each visit starts afresh; the shared counters of the scene's tools are reset here (the fourth
// eye-spot flag too: left over from an earlier visit it would finish the eye spots one early).
void Mainscene::start() {
    // Alphabetcolor is not among the values cleared here; COloring_wipes1 zeroes it just before
    // Remove_wipe starts counting.
    GameManager1& g = gm();
    g.i = 0;
    g.DRESSCOUNTER = 0;
    g.check1 = g.check10 = g.check11 = g.check13 = false;
    g.i_check1 = g.i_check2 = g.i_check3 = g.i_check4 = g.i_check10 = false;
    Pickercounter = 0;
    Animenable = Animdisable = false;
    Ads::pausePanelInterstitial();
}

// ---- items -----------------------------------------------------------------------------------

GameObject* Mainscene::item(int n) {
    // Gives null both for a number outside Workingitems and for an entry whose object has been
    // destroyed, so callers must test the result. The warning key includes the number, which keeps
    // reports for different items apart.
    if (n >= 0 && n < static_cast<int>(Workingitems.size()))
        if (GameObject* o = Workingitems[static_cast<std::size_t>(n)].get()) return o;
    warned_("item" + std::to_string(n), "Mainscene: item {} is not in Workingitems (size {}) or is gone; skipped", n,
            Workingitems.size());
    return nullptr;
}
// Missing items are skipped one by one, so the rest of the list still switches.
void Mainscene::on(std::initializer_list<int> items) {
    for (int n : items)
        if (GameObject* o = item(n)) o->setActive(true);
}
void Mainscene::off(std::initializer_list<int> items) {
    for (int n : items)
        if (GameObject* o = item(n)) o->setActive(false);
}
Image* Mainscene::image(int n) {
    GameObject* o = item(n);
    return o ? o->getComponent<Image>() : nullptr;
}
// Looks only at the first child; null when the item, the child or its Image is missing.
Image* Mainscene::childImage(int n) {
    GameObject* o = item(n);
    GameObject* c = o ? o->child(0) : nullptr;
    return c ? c->getComponent<Image>() : nullptr;
}
void Mainscene::restartTween(int n, const char* id) {
    if (GameObject* o = item(n)) TweenAnimation::restart(*o, id);
}
// The native size is applied after the sprite is set, so that it is the new picture's size and not
// the old one's.
void Mainscene::setSprite(int n, const std::string& sprite) {
    if (Image* img = image(n)) {
        img->sprite = sprite;
        img->setNativeSize();
    }
}
void Mainscene::blink(bool on) {
    for (int n : {30, 31})
        if (GameObject* o = item(n))
            if (auto* b = o->getComponent<BlinkEffectCanvas>()) b->setEnabled(on);
}
// Makes both eye items and their first children fully opaque, whatever alpha they had when
// blinking or a sequence was interrupted.
void Mainscene::eyesOpenWhite() {
    for (int n : {30, 31}) {
        white(image(n), 1);
        white(childImage(n), 1);
    }
}
// An existing Drag is switched back on instead of adding a second one, so repeated calls are
// harmless. The collider is enabled in both cases.
void Mainscene::addPlainDrag(int n) {
    GameObject* o = item(n);
    if (!o) return;
    if (auto* d = o->getComponent<Drag>()) d->setEnabled(true);
    else o->addComponent<Drag>();
    enableBox(o);
}
// Children 4 and 6 are shown even when the item has no PageCurl component.
void Mainscene::pageCurlOn(int n) {
    GameObject* o = item(n);
    if (!o) return;
    if (auto* curl = o->getComponent<PageCurl>()) curl->setEnabled(true);
    for (int k : {4, 6})
        if (GameObject* c = o->child(k)) c->setActive(true);
}

// ---- timed sequences ---------------------------------------------------------------------------

void Mainscene::run(Steps steps, WhenStopped how, std::function<void()> undo) {
    // Finished records are dropped here, which keeps the list from growing over a long visit. The
    // new record joins running_ before the sequence starts, so a stop requested from one of its
    // own steps can find it.
    std::erase_if(running_, [](const auto& r) { return r->done; });
    auto r = std::make_shared<Running>();
    r->steps = std::move(steps);
    r->whenStopped = how;
    r->undo = std::move(undo);
    running_.push_back(r);
    startSequence(play(r));
}

// Runs the steps in order, each after its own wait; a wait of 0 does not suspend. The index moves
// on before the action is called, so if that action stops every sequence, the catch-up begins at
// the following step and this one is not repeated. The shared pointer keeps the record alive after
// running_ has let go of it.
Sequence Mainscene::play(std::shared_ptr<Running> r) {
    while (r->next < r->steps.size()) {
        if (r->steps[r->next].wait > 0) co_await seconds(r->steps[r->next].wait);
        const std::size_t k = r->next++;
        if (r->steps[k].act) r->steps[k].act();
    }
    r->done = true;
}

// Ends all sequences without leaving the scene halfway. A Drop run that has taken at least one
// step is undone, and one still in its first wait just disappears. Other runs do their remaining
// steps at once without the waits: Nextsoapworking stopped after 1 s of its 2 s still hands over
// the soap now.
void Mainscene::stopEverySequence() {
    // The list is moved out and the coroutines are stopped before any catch-up step runs. A step
    // that starts a new run therefore neither disturbs this loop nor has its new run stopped.
    auto stopped = std::move(running_);
    running_.clear();
    stopAllSequences();
    for (auto& r : stopped) {
        if (r->done) continue;
        r->done = true;
        if (r->whenStopped == WhenStopped::Drop) {
            if (r->next > 0 && r->undo) r->undo();
            continue;
        }
        while (r->next < r->steps.size()) {
            const std::size_t k = r->next++;
            if (r->steps[k].act) r->steps[k].act();
        }
    }
}

// Counts unfinished records only, because finished ones stay in running_ until the next run()
// clears them.
int Mainscene::runningSequences() const {
    int n = 0;
    for (const auto& r : running_) n += !r->done;
    return n;
}

// ---- the treatment ---------------------------------------------------------------------------

void Mainscene::Finish_placingbandage() {
    run({{1, [this] { for (int n : {97, 98, 99}) pageCurlOn(n); }}});
}

// Hides children 1 to 5 of item 96; child 0 is left as it is.
void Mainscene::Remove_pimplesss() {
    run({{1.3, [this] {
        if (GameObject* o = item(96))
            for (int k = 1; k <= 5; ++k)
                if (GameObject* c = o->child(k)) c->setActive(false);
    }}});
}

void Mainscene::Finishpicker1(int i) {
    if (GameObject* o = item(i))
        if (auto* a = o->getComponent<Animator>()) a->setEnabled(true);
    asmr::sound(0);
}

// Item 4 is shown before its tween restarts. Calls one and two bring it in again; the third makes
// Pickercounter 3, so item 4 gives way to item 6 and the collider on item 2's parent is enabled.
// Every call reports a finished task.
void Mainscene::Enableagain() {
    on({4});
    ++Pickercounter;
    if (Pickercounter < 3) {
        restartTween(4, "Movein");
    } else {
        off({4});
        on({6});
        if (GameObject* o = item(2)) enableBox(o->parent());
    }
    asmr::taskFinish();
}

void Mainscene::Finish_plasterworking() {
    run({{1.5, [this] {
        for (int n : {2, 1, 0})
            if (GameObject* o = item(n); o && o->parent()) o->parent()->setActive(false);
    }}});
}

// The third call since the shared counter was last zeroed shows items 12 and 9. Other stages use
// the same counter, so each must start from 0.
void Mainscene::Finishfirst3plasters() {
    if (++gm().i > 2) on({12, 9});
}

void Mainscene::Finish_eyesbandage() {
    off({12});
    gm().i_check10 = false;
    Finisheyeplaster();
}

// Dropped when stopped: what its first step showed goes back as it was.
void Mainscene::Finisheyeplaster() {
    // Items 13 and 14 appear immediately and are not part of the undo. The first step follows
    // after 2 s and the second 1 s later, at 3 s.
    on({13, 14});
    struct Before {
        bool shown[3] = {};
        bool blinking = false;
    };
    // Shared by the first step and the undo. It is filled when the step runs, not when the
    // sequence is queued, so it records the state just before the change. The undo is called only
    // after that step, so it never reads an unfilled record.
    auto before = std::make_shared<Before>();
    run({{2,
          [this, before] {
              const int ids[3] = {16, 30, 31};
              for (int k = 0; k < 3; ++k)
                  if (GameObject* o = item(ids[k])) before->shown[k] = o->activeSelf();
              if (GameObject* o = item(30))
                  if (auto* b = o->getComponent<BlinkEffectCanvas>()) before->blinking = b->enabled();
              on({16, 30, 31});
              blink(true);
          }},
         {1,
          [this] {
              on({17});
              gm().check1 = true;
              gm().i = 0;
          }}},
        WhenStopped::Drop, [this, before] {
            const int ids[3] = {16, 30, 31};
            for (int k = 0; k < 3; ++k)
                if (GameObject* o = item(ids[k])) o->setActive(before->shown[k]);
            // The flag was read from item 30 alone and is applied to both eyes.
            blink(before->blinking);
        });
}

// Pending runs are settled first, so their catch-up steps or undo cannot override the visibility
// of items 15 and 14 set below.
void Mainscene::Finish_Eyeplasterworking() {
    stopEverySequence();
    off({15});
    on({14});
    CLoseeeyess();
}

void Mainscene::CLoseeeyess() {
    gm().i_check10 = true;
    blink(false);
    stopEverySequence();
    eyesOpenWhite();
}

// After 2 s item 17 takes over from item 16: its animator goes off, while its collider, Drag and
// raycast blocking go on so that it can be handled by the player.
void Mainscene::Nextsoapworking() {
    run({{2, [this] {
        off({16});
        if (GameObject* soap = item(17)) {
            if (auto* a = soap->getComponent<Animator>()) a->setEnabled(false);
            enableBox(soap);
            if (auto* d = soap->getComponent<Drag>()) d->setEnabled(true);
            if (auto* g = soap->getComponent<CanvasGroup>()) g->setBlocksRaycasts(true);
        }
        on({18});
    }}});
}

// Enables the colliders of item 18's direct children, not one on item 18 itself.
void Mainscene::Enable_colliders() {
    if (GameObject* spots = item(18))
        for (auto& c : spots->children())
            if (auto* box = c->getComponent<BoxCollider2D>()) box->setEnabled(true);
}

// After 1 s this ends loops 0 and 1 and swaps the shower items. With an empty Allsprites, item 24
// keeps its present sprite but its two tweens still restart.
void Mainscene::Showerenable() {
    run({{1, [this] {
        asmr::stopLoop(0);
        asmr::stopLoop(1);
        off({19});
        on({82});
        if (!Allsprites.empty()) setSprite(24, Allsprites[0]);
        restartTween(24, "Movein");
        restartTween(24, "Scalein");
        off({30, 31});
        asmr::taskFinish();
        on({84});
    }}});
}

// Wait 1 s, then eight steps of the child image's alpha (0.2 s apart, 0.5 s after the last),
// then the tool that did it glides back to its place.
void Mainscene::colourStep(int n, float step, bool eyesAfter) {
    // The alpha is read again at every step, so the steps add to the current value: from 0, a step
    // of 0.125 reaches 1 after eight. The last one falls at 1 + 7 x 0.2 = 2.4 s and the return at
    // 2.9 s; with eyesAfter, item 84 follows at 3.9 s.
    Steps steps;
    for (int k = 0; k < 8; ++k)
        steps.push_back({k == 0 ? 1.0 : 0.2, [this, n, step] { white(childImage(n), alphaOf(childImage(n)) + step); }});
    steps.push_back({0.5, [this, n] {
        if (GameObject* o = item(n)) {
            if (auto* h = o->getComponent<HashTweenComponent>()) engine().destroy(*h);
            if (auto* arrow = o->getComponent<Frontarroweffect>()) arrow->setEnabled(false);
            TweenAnimation::restart(*o, "Returntopreviouspos");
        }
    }});
    if (eyesAfter) {
        // The capture copies the old action before the assignment replaces it, so the wrapper
        // calls the original action and not itself.
        steps.back().act = [this, n, back = steps.back().act] {
            back();
            blink(true);
        };
        steps.push_back({1, [this] { on({84}); }});
    }
    run(std::move(steps));
}

// Both lists must contain i before anything changes, because the same number picks the sprite of
// item 53 and that of its first child. Finishbars then shows the tool and closes the bar.
void Mainscene::Select_teuzer(int i) {
    if (!variantOk("Pimples1", Pimples1, i) || !variantOk("Pimples_", Pimples_, i)) return;
    setSprite(53, Pimples1[static_cast<std::size_t>(i)]);
    if (GameObject* t = item(53))
        if (GameObject* tip = t->child(0))
            if (auto* img = tip->getComponent<Image>()) {
                img->sprite = Pimples_[static_cast<std::size_t>(i)];
                img->setNativeSize();
            }
    if (GameObject* bar = item(54))
        if (GameObject* c = bar->child(0)) c->setActive(true);
    gm().i = 0;
    Finishbars();
}

void Mainscene::Finishbars() {
    on({53});
    off({54});
    gm().i = 0;
}

// Two images cross-faded in five steps of 0.2 (0.2 s apart, 0.5 s after the fifth).
Mainscene::Steps Mainscene::crossFade(int out, int in) {
    // Starting from alpha 1 and 0, the outgoing image goes 0.8, 0.6 and so on to 0 at 1.0 s while
    // the incoming one rises to 1. The alphas are not set at the start, so other starting values
    // shift the result.
    Steps steps;
    for (int k = 0; k < 5; ++k)
        steps.push_back({0.2, [this, out, in] {
            white(image(out), alphaOf(image(out)) - 0.2f);
            white(image(in), alphaOf(image(in)) + 0.2f);
        }});
    return steps;
}

// The fade takes 1.0 s and the swap comes at 1.5 s. Item 57 is destroyed, not hidden, so later
// lookups of it give null and a warning.
void Mainscene::COloring_wipes() {
    Steps steps = crossFade(57, 58);
    steps.push_back({0.5, [this] {
        off({58});
        on({89});
        if (GameObject* o = item(57)) engine().destroy(*o);
        on({59});
    }});
    run(std::move(steps));
}

// Zeroes the count that Remove_wipe raises. Item 59 goes at 1.5 s; at 1.8 s the page curls on
// items 89 and 90 are enabled and check1 is set.
void Mainscene::COloring_wipes1() {
    gm().Alphabetcolor = 0;
    Steps steps = crossFade(59, 60);
    steps.push_back({0.5, [this] {
        if (GameObject* o = item(59)) engine().destroy(*o);
    }});
    steps.push_back({0.3, [this] {
        for (int n : {58, 60})
            if (GameObject* o = item(n)) engine().destroy(*o);
        off({61, 60});
        on({90, 91, 92});
        pageCurlOn(89);
        pageCurlOn(90);
        gm().check1 = true;
    }});
    run(std::move(steps));
}

// The first call only counts; the second shows item 61 and reports the task finished.
void Mainscene::Remove_wipe() {
    if (++gm().Alphabetcolor >= 2) {
        on({61});
        asmr::taskFinish();
    }
}

// Items 50 and 51 stay visible until update() hides them at the end of the wipe-in.
void Mainscene::Finishtube() {
    run({{1.3, [this] {
        on({50, 51});
        if (GameObject* o = item(88)) engine().destroy(*o);
    }}});
}

void Mainscene::False_checks() { gm().check1 = false; }

// check13 is set at once, without waiting for the 2 s step that shows item 63.
void Mainscene::Removemask() {
    run({{2, [this] {
        on({63});
        asmr::taskFinish();
    }}});
    gm().check13 = true;
}

// Stopping comes first because a catch-up step, such as the ending of colourStep, can turn
// blinking on again; the lines after it then settle the eyes.
void Mainscene::Finisheyehair() {
    stopEverySequence();
    blink(false);
    eyesOpenWhite();
    on({30, 31, 32, 33});
    off({38});
}

// The counter is tested when the 2 s are over, not at the call, so progress made during the wait
// counts. At 5 or more, item 101 is not made draggable.
void Mainscene::Enable_drage() {
    run({{2, [this] {
        if (gm().i <= 4) addPlainDrag(101);
    }}});
}

void Mainscene::Enablesounds() {
    run({{1, [] { asmr::sound(6); }}});
}

// Swaps the bottle items after 1.3 s, then makes item 93 draggable with its collider on.
void Mainscene::Dropbottle1() {
    run({{1.3, [this] {
        on({93, 70});
        off({85});
        addPlainDrag(93);
    }}});
}

void Mainscene::Dropbottle2() {
    run({{1.3, [this] {
        off({94, 85});
        on({95, 66});
    }}});
}

// ---- per frame: the wipe-in and wipe-out cross-fades (fixed steps per frame) ---------------

void Mainscene::update() {
    // A three-stage chain: item 46 first, then 47 and 48 together, then 49. A stage starts once
    // the child image before it is opaque and its flag, check10 or check11, is set. At 0.005 a
    // frame a child needs about 200 frames from 0 to 1, so the duration follows the frame rate.
    // The parent image fades twice as fast.
    if (Animenable) {
        white(childImage(46), alphaOf(childImage(46)) + 0.005f);
        white(image(46), alphaOf(image(46)) - 0.01f);
        if (alphaOf(childImage(46)) >= 1 && gm().check10) {
            for (int n : {47, 48}) {
                white(childImage(n), alphaOf(childImage(n)) + 0.005f);
                white(image(n), alphaOf(image(n)) - 0.01f);
            }
            // Item 47 alone decides when the pair is done; 48 runs in step with it.
            if (alphaOf(childImage(47)) >= 1 && gm().check11) {
                white(childImage(49), alphaOf(childImage(49)) + 0.005f);
                white(image(49), alphaOf(image(49)) - 0.01f);
                if (alphaOf(childImage(49)) >= 1) {
                    asmr::stopLoop(3);
                    on({52});
                    off({50, 51});
                    on({84});
                    // Clearing the flag makes this ending happen once per wipe-in instead of on
                    // every later frame.
                    Animenable = false;
                }
            }
        }
    }
    // From alpha 1 this takes about 180 frames to reach 0.1. Item 67 is the measure for both
    // images, and both stay active at that faint alpha. If item 67 has no image, the fade ends on
    // its first frame.
    if (Animdisable) {
        for (int n : {67, 68}) white(image(n), alphaOf(image(n)) - 0.005f);
        if (alphaOf(image(67)) <= 0.1f) {
            asmr::stopLoop(3);
            Animdisable = false;
        }
    }
}

// ---- the dress-up ----------------------------------------------------------------------------

// A variant number outside its list changes nothing (no half-dressed state).
bool Mainscene::variantOk(const char* what, const std::vector<std::string>& list, int i) {
    // Rejects negative numbers as well as those past the end, so callers may cast i to an unsigned
    // index afterwards.
    if (i >= 0 && i < static_cast<int>(list.size())) return true;
    warned_(std::string(what) + std::to_string(i), "Mainscene: {} has no entry {} (it has {}); nothing changes", what, i,
            list.size());
    return false;
}

// Common ending of a choice: shows the first child of the given bar and reports the task finished.
void Mainscene::chosen(int bar) {
    if (GameObject* o = item(bar))
        if (GameObject* next = o->child(0)) next->setActive(true);
    asmr::taskFinish();
}

// Both the variant and the face sprite are checked before the first change, so a refused choice
// leaves the character as it was.
void Mainscene::Hiars_change(int i) {
    if (!variantOk("Fronthairs", Fronthairs, i) || Allsprites.size() < 7) {
        if (Allsprites.size() < 7) warned_("Allsprites6", "Mainscene: Allsprites has no entry 6 (the dress-up face)");
        return;
    }
    setSprite(24, Allsprites[6]);
    // Back hair exists only for variants 0 to 3, and only where Backhairs has an entry. Variant 2
    // shows Backhairs[2] in item 73; variant 5 hides item 73 and shows the front hair alone.
    const bool back = i < 4 && i < static_cast<int>(Backhairs.size());
    if (back) setSprite(73, Backhairs[static_cast<std::size_t>(i)]);
    setSprite(74, Fronthairs[static_cast<std::size_t>(i)]);
    on({74});
    if (GameObject* o = item(73)) o->setActive(back);
    chosen(72);
}

// Unlike the hair choice, this shows the bar's child before the dress item and does not go through
// chosen().
void Mainscene::Dress_change(int i) {
    if (!variantOk("Dresses", Dresses, i)) return;
    setSprite(75, Dresses[static_cast<std::size_t>(i)]);
    if (GameObject* o = item(76))
        if (GameObject* next = o->child(0)) next->setActive(true);
    on({75});
    asmr::taskFinish();
}

// The same lens sprite goes to items 13 and 78, so both show the same choice. Neither item is
// switched on here.
void Mainscene::Lens_change(int i) {
    if (!variantOk("lenses", lenses, i)) return;
    setSprite(13, lenses[static_cast<std::size_t>(i)]);
    setSprite(78, lenses[static_cast<std::size_t>(i)]);
    chosen(77);
}

// Item 80 gets its sprite before it is shown, so an earlier choice does not appear first.
void Mainscene::Lips_change(int i) {
    if (!variantOk("lips", lips, i)) return;
    setSprite(80, lips[static_cast<std::size_t>(i)]);
    if (GameObject* o = item(79))
        if (GameObject* next = o->child(0)) next->setActive(true);
    on({80});
    asmr::taskFinish();
}

// Ends the last bar of the dress-up: shows the next button if there is one, then stores in Prefs
// that the second entry of kModes is unlocked and that its scene comes next.
void Mainscene::Falsepreviousbars3() {
    barDone(79, 81);
    if (nextBtn) nextBtn->setActive(true);
    Prefs::setInt(kModes[1].key, Keys::Unlocked);
    Prefs::setString(Keys::NextScene, kModes[1].scene);
}

// Sound at 0 s; flash on 0.2-0.4 s; sound and flash 0.6-0.8 s; flash 1.0-1.2 s, then a sound.
void Mainscene::Camera_clicked() {
    asmr::sound(8);
    // Builds a step action that shows or hides item 87. The value is copied into the returned
    // lambda, so the action stays valid after this function has returned, while the steps wait.
    auto flash = [this](bool v) { return [this, v] { v ? on({87}) : off({87}); }; };
    run({{0.2, flash(true)},
         {0.2, flash(false)},
         {0.2, [this] { asmr::sound(8); on({87}); }},
         {0.2, flash(false)},
         {0.2, flash(true)},
         {0.2, [this] { off({87}); asmr::sound(8); }}});
}

}  // namespace spa
