// The facial spa's roller and lipstick rows (see roller.hpp).
#include "spa/facial/roller.hpp"

#include "platform/time.hpp"
#include "spa/facial/makeup.hpp"
#include "spa/facial/steps.hpp"

namespace spa {

// ---- roller -----------------------------------------------------------------------------------

void RoundRoller::bind(ClassBuilder<RoundRoller>& b) {
    Super::bind(b);
    b.field("rollerchild", &RoundRoller::rollerchild)
        .field("rollerface", &RoundRoller::rollerface)
        .field("facialItem", &RoundRoller::facialItem)
        .field("scrollbar", &RoundRoller::scrollbar);
}

// The slider gains 0.058 per spot, so 17 spots bring it to 0.986, just short of full; the end is
// decided by the counter, not by the slider.
void RoundRoller::hit(Collider& spot) {
    startWorking();
    vibrate();
    GameObject& s = spot.gameObject();
    GameObject* spots = s.parent();
    // The counter goes down even once it is spent; the slider and the spots only before.
    if (counter >= 0) {
        progress();
        s.setActive(false);
        eyesClosed();
    }
    // True only on the touch that takes the counter from 1 to 0; later touches push it below zero
    // and return here.
    if (--counter != 0) return;
    finish([&] {
        treatment::deactivate(scrollbar.get());
        playFinishing();
        treatment::deactivate(rollerface.get());
        eyesOpen();
        dimIcon();
        activateNextTool();
        // The controller sets Instance when it wakes. If there is none, the warning is given and
        // the roller is still cleared away, so the lipstick stays usable.
        if (Makeuplevel_controller* m = Makeuplevel_controller::Instance.get())
            m->Makeuplevel();
        else
            treatment::warnMissing("Makeuplevel_controller", "the makeup finish does not open", this);
        treatment::deactivate(facialItem.get());
        treatment::deactivate(rollerchild.get());
        treatment::destroy(spots);
        destroyParent();
    });
}

// ---- lipstick ---------------------------------------------------------------------------------

void LipsSprite::bind(ClassBuilder<LipsSprite>& b) {
    Super::bind(b);
    b.field("LipsObject", &LipsSprite::LipsObject)
        .field("LipstickObject", &LipsSprite::LipstickObject)
        .field("LipsSpriteCH", &LipsSprite::LipsSpriteCH)
        .field("slideroff", &LipsSprite::slideroff)
        .field("forwardButton", &LipsSprite::forwardButton)
        .field("final", &LipsSprite::final)
        .field("i", &LipsSprite::i);
}

void LipsSprite::awake() {
    Super::awake();
    // LipsPopUp::show finds the lips through this to give them the chosen colour.
    Instance = this;
}

void LipsSprite::hit(Collider&) {
    // Has to come first: i stays at 1 or more once the colour is on, so each further touch would
    // otherwise reach the finish again.
    if (finished()) return;
    vibrate();
    startWorking();
    soundIfIdle(30);
    // Progress is time, not a count: at 60 frames a second a touch adds about 0.0167, so some 60
    // touches are needed. The last one may carry i slightly over 1, and that value goes to the
    // picture and the slider as it is.
    i += Time::deltaTime();
    facial::setPictureAlpha(LipsSpriteCH.get(), i);
    if (ToolSlider* s = treatment::slider(this)) s->show(i);
    if (i < 1.0f) return;
    // Nothing here destroys this component or opens a stage; the forward button is what leads on.
    finish([&] {
        treatment::deactivate(LipstickObject.get());
        treatment::deactivate(slideroff.get());
        if (final) final->play();
        sound(13);
        treatment::activate(forwardButton.get());
        swapParticles();
        dimIcon();
    });
}

}  // namespace spa
