// The return drag's steps (see return_drag.hpp). Every tool class runs exactly these; the
// values decide which of the optional steps happen.
#include "kit/return_drag.hpp"

#include <algorithm>
#include <spdlog/spdlog.h>

#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "shell/sound.hpp"

namespace spa {

namespace {
void apply(Toggle t, Animator* a) {
    if (a && t != Toggle::Keep) a->setEnabled(t == Toggle::On);
}
}  // namespace

Animator* ReturnDrag::childAnimator() const {
    GameObject* c = gameObject().child(0);
    return c ? c->getComponent<Animator>() : nullptr;
}

void ReturnDrag::awake() {
    apply(values_.ownAnimationWhenCreated, ownAnimator());
    apply(values_.childAnimationWhenCreated, childAnimator());
    created();
}

void ReturnDrag::start() {
    // Not in awake: a particle system further down the scene that plays when it wakes would
    // start again after being stopped. By the first frame every object of the scene is awake.
    if (values_.stopParticlesWhenCreated && particle) particle->stop();
}

bool ReturnDrag::pointerWorld(Vec3& out) {
    Camera* cam = Camera::main();
    if (!cam) {
        warned_("camera", "{} on \"{}\": the scene has no camera, so the tool cannot follow the pointer", className(),
                gameObject().path());
        return false;
    }
    const Vec2 p = engine().pointer().position;
    out = cam->screenToWorld({p.x, p.y, screenPoint.z});
    return true;
}

void ReturnDrag::onPointerPress() {
    const Vec3 pos = transform().position();
    carried_ = true;
    startPosition = pos.xy();
    startParent = gameObject().parent();
    setItemBeingDragged(&gameObject());
    // Without a camera the grip stays what it was; the tool then simply does not move.
    if (Vec3 p; pointerWorld(p)) offset = pos - p;
    if (values_.sound == DragSound::OnPress)
        if (SoundManager* s = SoundManager::get()) s->playSlotIfIdle(values_.soundSlot);
    pressed();
}

void ReturnDrag::onPointerDrag() {
    // Only a drag that began with a press on this tool moves it (a component enabled in the
    // middle of someone else's gesture has no grip to keep).
    if (!carried_) return;
    if (Vec3 p; pointerWorld(p)) {
        if (values_.variant == DragVariant::Capped)
            transform().setPosition({p.x + offset.x, std::min(p.y + offset.y, values_.cap), 0});
        else
            transform().setPosition(p + offset);
    }
    if (values_.sound == DragSound::WhileDragging)
        if (SoundManager* s = SoundManager::get()) s->playSlotIfIdle(values_.soundSlot);
    if (particle) particle->play();
    if (values_.ownAnimation != CarriedAnimation::Untouched)
        if (Animator* a = ownAnimator()) a->setEnabled(values_.ownAnimation == CarriedAnimation::Runs);
    if (values_.childAnimationRuns)
        if (Animator* a = childAnimator()) a->setEnabled(true);
    dragged();
}

void ReturnDrag::onPointerRelease() {
    if (!carried_) return;
    endCarry(true);
    released();
}

void ReturnDrag::onDisable() {
    // A tool switched off while the player holds it hears no release; it still goes back to
    // its place so it is never left on the body part. The sound is left alone: whatever
    // switched the tool off may have just started its own.
    if (carried_) endCarry(false);
}

void ReturnDrag::endCarry(bool byRelease) {
    carried_ = false;
    transform().setPosition({startPosition.x, startPosition.y, 0});
    setItemBeingDragged(nullptr);
    if (particle) particle->stop();
    if (values_.ownAnimation != CarriedAnimation::Untouched)
        if (Animator* a = ownAnimator()) a->setEnabled(values_.ownAnimation == CarriedAnimation::Paused);
    if (values_.childAnimationRuns)
        if (Animator* a = childAnimator()) a->setEnabled(false);
    if (byRelease && values_.stopSoundOnRelease)
        if (SoundManager* s = SoundManager::get()) s->stop();
}

}  // namespace spa
