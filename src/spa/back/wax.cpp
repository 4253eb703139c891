// The back spa's wax brush and its clock (see wax.hpp).
#include "spa/back/wax.hpp"

#include "kit/wax_timer.hpp"
#include "platform/physics.hpp"
#include "platform/time.hpp"
#include "platform/tween.hpp"
#include "spa/back/stage.hpp"

namespace spa {

using namespace treatment;

// Spreads the wax and then waits for it to set. Each new touch reaches hit(), which raises i until
// the layer is whole, switches the brush off and starts the clock. The stage does not change
// there: delay() opens it once the countdown is over, so this component has to stay alive in
// between, and only delay() destroys its parent.
void WaxCollossion::bind(ClassBuilder<WaxCollossion>& b) {
    Super::bind(b);
    b.field("HandChild", &WaxCollossion::HandChild)
        .field("waxchildcollider", &WaxCollossion::waxchildcollider)
        .field("WaxMask", &WaxCollossion::WaxMask)
        .field("i", &WaxCollossion::i)
        .field("Text", &WaxCollossion::Text)
        .field("clockHide", &WaxCollossion::clockHide)
        .field("progressbar", &WaxCollossion::progressbar);
    b.op("clocktimmer", &WaxCollossion::clocktimmer)
        .op("EnableScrollerView", &WaxCollossion::EnableScrollerView)
        .op("HideScrollerView", &WaxCollossion::HideScrollerView)
        .op("delay", &WaxCollossion::delay);
}

namespace {
// A null object or one without a box is passed over, so callers need not check.
void setBoxEnabled(GameObject* o, bool on) {
    if (!o) return;
    if (auto* box = o->getComponent<BoxCollider2D>()) box->setEnabled(on);
}
}  // namespace

void WaxCollossion::hit(Collider&) {
    vibrate();
    soundIfIdle(27);
    startWorking();
    // With a deltaTime of 0.02 each new touch adds 0.04, so the layer needs about 25 touches to
    // reach 1.
    i += 2 * Time::deltaTime();
    if (SpriteRenderer* m = WaxMask.get()) m->color.a = i;
    if (ToolSlider* s = slider(this)) s->show(i);
    if (i < 1) return;
    // The brush goes off below, so this runs once; the guard is for touches already under way
    // in the same physics step.
    finish([&] {
        deactivate(progressbar.get());
        clocktimmer();
        EnableScrollerView();
        if (SpriteRenderer* tip = HandChild.get()) {
            tip->setEnabled(false);
            // The tip's picture and its box are separate components, so hiding the picture alone
            // would leave the brush still touching spots.
            setBoxEnabled(&tip->gameObject(), false);
        }
        setBoxEnabled(waxchildcollider.get(), false);
        if (SpriteRenderer* m = WaxMask.get()) m->setEnabled(true);
        dimIcon();
    });
}

// The timer gets this component as well as the text and the working particles; the rest of the
// stage continues in delay().
void WaxCollossion::clocktimmer() { startWaxTimer(*this, {.tickSlot = 46}, Text, working); }

void WaxCollossion::EnableScrollerView() {
    sound(41);
    if (clockHide) TweenAnimation::restart(*clockHide, "Forward");
}

void WaxCollossion::HideScrollerView() {
    sound(41);
    if (clockHide) TweenAnimation::restart(*clockHide, "Back");
}

void WaxCollossion::delay() {
    HideScrollerView();
    stopSound();
    openStageAndSlideBar<BarController>(4);
    sound(18);
    swapParticles();
    destroyParent();
}

}  // namespace spa
