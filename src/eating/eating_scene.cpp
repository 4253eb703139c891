// The food's answers to the pointer (see eating_scene.hpp).
#include "eating/eating_scene.hpp"

#include <spdlog/spdlog.h>

#include "platform/audio.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/event_system.hpp"

namespace spa {

void Eating_scene::bind(ClassBuilder<Eating_scene>& b) {
    b.field("screenPoint", &Eating_scene::screenPoint)
        .field("offset", &Eating_scene::offset)
        .field("ActionDownEvent", &Eating_scene::ActionDownEvent)
        .field("ActionMoveEvent", &Eating_scene::ActionMoveEvent)
        .field("ActionUpEvent", &Eating_scene::ActionUpEvent);
}

bool Eating_scene::pointerWorld(Vec3& out) {
    Camera* cam = Camera::main();
    if (!cam) {
        warned_("camera", "Eating_scene on \"{}\": the scene has no camera, so no bite can be placed", gameObject().path());
        return false;
    }
    const Vec2 p = engine().pointer().position;
    out = cam->screenToWorld({p.x, p.y, screenPoint.z});
    return true;
}

void Eating_scene::bite(Vec3 at) {
    // The live template first (as a scene places it), else one left switched off.
    GameObject* mark = engine().find("DepthMask");
    if (!mark) mark = engine().findByPath("DepthMask");
    if (!mark) {
        warned_("mask", "Eating_scene on \"{}\": the scene has no \"DepthMask\" object, so bites leave no mark",
                gameObject().path());
        return;
    }
    GameObject& copy = engine().instantiate(*mark);
    copy.transform().setPosition({at.x, at.y, 0});
    copy.transform().setRotationZ(0);
    if (!copy.activeSelf()) copy.setActive(true);
    ++bites_;
}

void Eating_scene::onPointerPress() {
    // A press on a button or panel over the food (the back arrow, the grown-up question) is
    // the UI's, not a bite.
    if (engine().eventSystem().raycast(engine().pointer().position)) {
        overUi_ = true;
        return;
    }
    overUi_ = false;
    const Vec3 pos = transform().position();
    Vec3 p;
    const bool havePointer = pointerWorld(p);
    if (havePointer) offset = pos - p;
    setPosOnUP = pos.xy();
    if (havePointer && pointerWorld(p)) bite(p);
    if (GameObject* s = engine().find("eating_sound")) {
        if (auto* src = s->getComponent<AudioSource>()) src->play();
    } else {
        warned_("sound", "Eating_scene on \"{}\": the scene has no \"eating_sound\" object, so bites are silent",
                gameObject().path());
    }
    startSequence(pause());
    invokeBindings(ActionDownEvent);
}

Sequence Eating_scene::pause() { co_await seconds(0.1); }

void Eating_scene::onPointerDrag() {
    if (!overUi_) invokeBindings(ActionMoveEvent);
}

void Eating_scene::onPointerRelease() {
    if (overUi_) return;
    // The desktop shows its pointer all the time; nothing in the game hides it.
    if (Vec3 p; pointerWorld(p)) offset = transform().position() - p;
    transform().setPosition({setPosOnUP.x, setPosOnUP.y, 0});
    invokeBindings(ActionUpEvent);
}

}  // namespace spa
