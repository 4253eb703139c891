// The facial spa's makeup finish (see makeup.hpp).
#include "spa/facial/makeup.hpp"

#include <algorithm>

#include "ads/ad_facade.hpp"
#include "platform/application.hpp"
#include "platform/easing.hpp"
#include "platform/tween.hpp"
#include "shell/keys.hpp"
#include "spa/facial/steps.hpp"

namespace spa {

namespace {
// Runs the makeup part of the facial spa: blinking eyes, the hand-over to the makeup items, the
// category panels, the scrolling item list and the putting on of items. Buttons reach it through
// the bound ops, and whatever needs time runs on as a sequence after the op returns. Picking an
// item goes through wear() for the picture and then cheering() for particles and a voice clip.
// Picking an eyeshade also saves the back spa as unlocked and as the next scene.
constexpr int kCheerClips = 17;
constexpr Color kDimmed{1, 1, 1, 0.7f};
constexpr Color kOpaque{1, 1, 1, 1};

// Colour and Button change together so that a dimmed arrow also stops taking presses. An image
// without a Button is still tinted.
void setButton(Image* image, bool on) {
    if (!image) return;
    image->color = on ? kOpaque : kDimmed;
    if (Button* b = image->getComponent<Button>()) b->setEnabled(on);
}
}  // namespace

// ---- blink and hand-over ----------------------------------------------------------------------

void Makeuplevel_controller::bind(ClassBuilder<Makeuplevel_controller>& b) {
    b.field("finalparticles", &Makeuplevel_controller::finalparticles)
        .field("clapingaudio", &Makeuplevel_controller::clapingaudio)
        .field("MakeupItem", &Makeuplevel_controller::MakeupItem)
        .field("transition", &Makeuplevel_controller::transition)
        .field("closeeyes", &Makeuplevel_controller::closeeyes)
        .field("openeyes", &Makeuplevel_controller::openeyes);
    b.op("Makeuplevel", &Makeuplevel_controller::Makeuplevel);
}

void Makeuplevel_controller::start() { startSequence(blink()); }

// Loops for as long as the sequence runs: open for 3 s, closed for 0.1 s. The wait comes first, so
// the eyes keep the scene's own state until the first blink.
Sequence Makeuplevel_controller::blink() {
    for (;;) {
        co_await seconds(3);
        treatment::activate(closeeyes.get());
        treatment::deactivate(openeyes.get());
        co_await seconds(0.1);
        treatment::deactivate(closeeyes.get());
        treatment::activate(openeyes.get());
    }
}

void Makeuplevel_controller::Makeuplevel() {
    if (finalparticles) finalparticles->play();
    if (clapingaudio) clapingaudio->play();
    startSequence(handOver());
}

// The transition picture goes up at 3 s together with the makeup items and comes down at 4.5 s, so
// the items are already in place when it clears.
Sequence Makeuplevel_controller::handOver() {
    co_await seconds(3);
    treatment::activate(transition.get());
    treatment::activate(MakeupItem.get());
    co_await seconds(1.5);
    treatment::deactivate(transition.get());
}

// ---- category panels --------------------------------------------------------------------------

void Makeup_LeftBarcontoller::bind(ClassBuilder<Makeup_LeftBarcontoller>& b) {
    b.field("footeritems", &Makeup_LeftBarcontoller::footeritems)
        .field("ButtonSound", &Makeup_LeftBarcontoller::ButtonSound)
        .field("id1", &Makeup_LeftBarcontoller::id1)
        .field("id2", &Makeup_LeftBarcontoller::id2);
    b.op("EnableFooterItems", &Makeup_LeftBarcontoller::EnableFooterItems);
}

void Makeup_LeftBarcontoller::start() {
    // Goes through the button's own op, so the opening of the first panel also plays the button
    // sound.
    EnableFooterItems(0);
    Ads::pausePanelInterstitial();
}

void Makeup_LeftBarcontoller::EnableFooterItems(int BTID) {
    // Leaves before any panel moves, so a bad number cannot send the open panel away with nothing
    // to replace it. It also makes the casts to size_t below valid.
    if (BTID < 0 || BTID >= kCategories) return;
    // Every panel is sent down, the chosen one included. Its return starts at 0.7 s, after the 0.3
    // s drop has ended; with a shorter delay than the drop, two tweens would pull the same panel
    // at once.
    for (const auto& panel : footeritems)
        if (panel) Tween::localMove(*panel, {0, -500, 0}, 0.3f).ease(Ease::InBack);
    if (ButtonSound) ButtonSound->play();
    // The list may hold fewer panels than kCategories; then the others still drop and the sound
    // plays, but nothing rises.
    if (static_cast<std::size_t>(BTID) < footeritems.size())
        if (GameObject* panel = footeritems[static_cast<std::size_t>(BTID)].get())
            Tween::localMove(*panel, {0, 0, 0}, 0.3f).delay(0.7f).ease(Ease::OutBack);
    // Numbers count from 0, so these are the fourth and eighth categories. id1 and id2 latch, so
    // each asks for its ad on the first opening only.
    if (BTID == 3 && !id1) {
        Ads::pausePanelInterstitial();
        id1 = true;
    } else if (BTID == 7 && !id2) {
        Ads::pausePanelInterstitial();
        id2 = true;
    }
}

// ---- item list scrolling ----------------------------------------------------------------------

void ScrollBarMoveHorizontal::bind(ClassBuilder<ScrollBarMoveHorizontal>& b) {
    b.field("Horizonal", &ScrollBarMoveHorizontal::Horizonal)
        .field("number", &ScrollBarMoveHorizontal::number)
        .field("speed", &ScrollBarMoveHorizontal::speed)
        .field("move", &ScrollBarMoveHorizontal::move)
        .field("backBtimage", &ScrollBarMoveHorizontal::backBtimage)
        .field("FBtimage", &ScrollBarMoveHorizontal::FBtimage);
    b.op("ForwardbtnAction", &ScrollBarMoveHorizontal::ForwardbtnAction)
        .op("BackbtnAction", &ScrollBarMoveHorizontal::BackbtnAction);
}

void ScrollBarMoveHorizontal::start() {
    if (Horizonal) Horizonal->setValue(0);
    setButton(backBtimage.get(), false);
}

void ScrollBarMoveHorizontal::ForwardbtnAction() {
    move = true;
    const float before = Horizonal ? Horizonal->value() : 0;
    number = std::min(number + speed, 1.0f);
    // Judged by where the bar stood before this press, so the press that sets off towards the end
    // leaves the button on, and a press made at 0.98 or beyond dims it.
    if (before >= 0.98f) setButton(FBtimage.get(), false);
    setButton(backBtimage.get(), true);
    startSequence(stopLater());
}

void ScrollBarMoveHorizontal::BackbtnAction() {
    move = true;
    const float before = Horizonal ? Horizonal->value() : 0;
    number = std::max(number - speed, 0.0f);
    // A missing scroll bar reads as 0 here, which counts as being at the start.
    if (before < 0.01f) setButton(backBtimage.get(), false);
    setButton(FBtimage.get(), true);
    startSequence(stopLater());
}

void ScrollBarMoveHorizontal::update() {
    if (!move || !Horizonal) return;
    const float v = Horizonal->value();
    // Each frame covers a share of the remaining distance: at 0.02 s the share is 0.04, so a bar
    // going from 0 to 0.5 reaches 0.02, then 0.0392. The clamp keeps a long frame from
    // overshooting: 0.6 s would give 1.2, but lands on the target instead.
    const float t = std::clamp(2 * Time::deltaTime(), 0.0f, 1.0f);
    Horizonal->setValue(v + (number - v) * t);
}

Sequence ScrollBarMoveHorizontal::stopLater() {
    co_await seconds(1);
    // From here update() leaves the bar alone, so it no longer pulls against a player who drags
    // the list by hand.
    move = false;
}

// ---- putting items on ---------------------------------------------------------------------------

void MakeupPicker::bind(ClassBuilder<MakeupPicker>& b) {
    b.field("AllSprites", &MakeupPicker::AllSprites)
        .field("DeafultImage", &MakeupPicker::DeafultImage)
        .field("playallsounds", &MakeupPicker::playallsounds)
        .field("particles", &MakeupPicker::particles);
}

// Null when there is no image or the image has no Animator, so callers test the result each time.
Animator* MakeupPicker::animator() const { return DeafultImage ? DeafultImage->getComponent<Animator>() : nullptr; }

void MakeupPicker::start() {
    if (!playallsounds) playallsounds = SoundMngr::get();
    // The Animator stays off until an item is picked, so that it does not play on the untouched
    // face.
    if (Animator* a = animator()) a->setEnabled(false);
}

void MakeupPicker::wear(int id) {
    // Needed on each pick, because an undo may have hidden the picture.
    facial::showPicture(DeafultImage.get(), true);
    setPicture(DeafultImage.get(), pictureAt(AllSprites, id));
}

void MakeupPicker::cheer() {
    if (particles) particles->play();
    SoundMngr* s = playallsounds ? playallsounds.get() : SoundMngr::get();
    // A clip that is still playing is left to end, so quick picks do not cut each other off; the
    // particles play regardless.
    if (s && !s->isPlaying()) s->playClip(Random::range(0, kCheerClips));
}

void FacialSPAItems::bind(ClassBuilder<FacialSPAItems>& b) {
    b.field("UndoImage", &FacialSPAItems::UndoImage);
    b.op("spritechanges", &FacialSPAItems::spritechanges)
        .op("UndoButton", &FacialSPAItems::UndoButton)
        .op("UndoButton2", &FacialSPAItems::UndoButton2);
}

void FacialSPAItems::spritechanges(int ID) {
    if (Animator* a = animator()) {
        // start() and both undo ops switch the Animator off, so it has to come back on before the
        // flag is set.
        a->setEnabled(true);
        a->setBool("Bool", true);
    }
    wear(ID);
    startSequence(cheering());
}

Sequence FacialSPAItems::cheering() {
    co_await seconds(0.01);
    // The flag is lowered 0.01 s after spritechanges() raised it, making it a short pulse for each
    // pick. The cheer follows at about 0.31 s.
    if (Animator* a = animator()) a->setBool("Bool", false);
    co_await seconds(0.3);
    cheer();
    co_await seconds(0.3);
}

// Puts back the picture in UndoImage, while UndoButton2() hides the picture altogether. Both stop
// the Animator so that it does not keep working on the item just removed.
void FacialSPAItems::UndoButton() {
    setPicture(DeafultImage.get(), UndoImage);
    if (Animator* a = animator()) a->setEnabled(false);
}

void FacialSPAItems::UndoButton2() {
    facial::showPicture(DeafultImage.get(), false);
    if (Animator* a = animator()) a->setEnabled(false);
}

void EyeshadeFacialSPA::bind(ClassBuilder<EyeshadeFacialSPA>& b) {
    b.field("DeafultEyebro1", &EyeshadeFacialSPA::DeafultEyebro1)
        .field("DeafultEyebro2", &EyeshadeFacialSPA::DeafultEyebro2)
        .field("forwardBT", &EyeshadeFacialSPA::forwardBT);
    b.op("spritechanges", &EyeshadeFacialSPA::spritechanges).op("UndoButton", &EyeshadeFacialSPA::UndoButton);
}

void EyeshadeFacialSPA::spritechanges(int ID) {
    treatment::deactivate(DeafultEyebro1.get());
    facial::showPicture(DeafultEyebro2.get(), true);
    wear(ID);
    treatment::activate(forwardBT.get());
    // The preference key "BackSpa" and the scene name "BackSPA" differ in case and are not
    // interchangeable. Picking again writes the same values, so repeats do no harm.
    Prefs::setInt("BackSpa", Keys::Unlocked);
    Prefs::setString(Keys::NextScene, "BackSPA");
    startSequence(cheering());
}

// There is no flag to lower, since this class's spritechanges() does not raise one, so only the
// wait before the cheer remains.
Sequence EyeshadeFacialSPA::cheering() {
    co_await seconds(0.3);
    cheer();
}

// Takes off only the picture. The saved unlock and the forward button stay as the pick left them.
void EyeshadeFacialSPA::UndoButton() {
    treatment::deactivate(DeafultEyebro1.get());
    facial::showPicture(DeafultImage.get(), false);
    if (Animator* a = animator()) a->setEnabled(false);
}

void registerMakeupComponents() {
    auto& r = Registry::instance();
    r.add<Makeuplevel_controller>();
    r.add<Makeup_LeftBarcontoller>();
    r.add<ScrollBarMoveHorizontal>();
    r.add<MakeupPicker>();
    r.add<FacialSPAItems>();
    r.add<EyeshadeFacialSPA>();
}

}  // namespace spa
