// MyDragScript's event handlers (see my_drag_script.hpp for the options).
#include "kit/my_drag_script.hpp"

#include <algorithm>
#include <cmath>
#include <spdlog/spdlog.h>

#include "platform/tween.hpp"

namespace spa {

// Ties each field to its content name and each enum option to its number. RT, canvasgroup,
// StartPosition and LocalPosition are bound too, but awake() overwrites them with the object's own
// components and positions.
void MyDragScript::bind(ClassBuilder<MyDragScript>& b) {
    b.field("GrabArea", &MyDragScript::GrabArea, {{"AnyWhere", 0}, {"Pivot", 1}})
        .field("Rotate", &MyDragScript::Rotate, {{"No", 0}, {"Yes", 1}})
        .field("MovetoStart", &MyDragScript::MovetoStart, {{"Smooth", 0}, {"Fast", 1}})
        .field("ClampType", &MyDragScript::ClampType, {{"Clamp", 0}, {"NonClamp", 1}})
        .field("Position", &MyDragScript::Position, {{"CurrentPosition", 0}, {"StartPosition", 1}})
        .field("Type", &MyDragScript::Type, {{"Position", 0}, {"LocalPosition", 1}})
        .field("RotateX", &MyDragScript::RotateX)
        .field("X1", &MyDragScript::X1)
        .field("X2", &MyDragScript::X2)
        .field("Y1", &MyDragScript::Y1)
        .field("Y2", &MyDragScript::Y2)
        .field("Z", &MyDragScript::Z)
        .field("canvas", &MyDragScript::canvas)
        .field("RT", &MyDragScript::RT)
        .field("canvasgroup", &MyDragScript::canvasgroup)
        .field("StartPosition", &MyDragScript::StartPosition)
        .field("LocalPosition", &MyDragScript::LocalPosition)
        .field("showerparticles", &MyDragScript::showerparticles);
}

// Both homes are recorded here, before any drag can move the object, since onPointerUp() picks
// between them by Type. RT and canvasgroup may come out null, so the handlers test them before
// use.
void MyDragScript::awake() {
    StartPosition = transform().position();
    LocalPosition = transform().localPosition();
    RT = getComponent<RectTransform>();
    canvasgroup = getComponent<CanvasGroup>();
}

// The reason is also passed as the key, so each different reason gets its own warning, however
// many drag steps fail.
void MyDragScript::warnOnce(const char* what) {
    warned_(what, "MyDragScript on \"{}\": {}; it does not move", gameObject().path(), what);
}

// May return null. The refresh comes before the return so that onDrag() divides by a scale factor
// that fits the present screen.
Canvas* MyDragScript::theCanvas() {
    // Content names the canvas; an object dropped under one without saying so still works.
    if (!canvas) canvas = Canvas::of(gameObject());
    Canvas* c = canvas.get();
    if (c) c->refresh();
    return c;
}

// Only the Pivot grip acts on a press: the pointer's screen point becomes a point in the canvas
// rectangle, then a world point. No clamp runs here; the next drag step applies it.
void MyDragScript::onPointerDown(const PointerEvent& e) {
    if (GrabArea != GrabPoint::Pivot) return;
    Canvas* c = theCanvas();
    RectTransform* area = c ? c->getComponent<RectTransform>() : nullptr;
    Vec2 local;
    if (!area || !screenPointToLocalPointInRectangle(*area, e.position, c->eventCamera(), local)) {
        warnOnce("it lies on no usable canvas");
        return;
    }
    const Vec3 w = area->transform().transformPoint({local.x, local.y, 0});
    // The object keeps its own depth; only x and y come from the canvas plane.
    const float z = transform().position().z;
    transform().setPosition({w.x, w.y, z});
}

// While dragged, the group lets raycasts through to whatever lies beneath it; onEndDrag() must
// turn them back on or the object could not be pressed again.
void MyDragScript::onBeginDrag(const PointerEvent&) {
    if (canvasgroup) canvasgroup->setBlocksRaycasts(false);
}

void MyDragScript::onEndDrag(const PointerEvent&) {
    if (canvasgroup) canvasgroup->setBlocksRaycasts(true);
}

void MyDragScript::onDrag(const PointerEvent& e) {
    if (showerparticles) showerparticles->play();
    Canvas* c = theCanvas();
    const float scale = c ? c->scaleFactor : 0;
    // A missing canvas arrives here as scale 0, and the negated test also catches NaN, so the
    // division below cannot spoil the position.
    if (!RT || !(scale > 0) || !std::isfinite(scale)) {
        warnOnce(RT ? "its canvas has no usable scale factor" : "it has no RectTransform");
        return;
    }
    // Pixels become canvas units: with a scale factor of 2, a 10 pixel movement shifts the anchor
    // by 5.
    RT->setAnchoredPosition(RT->anchoredPosition() + e.delta * (1.0f / scale));
    // Clamping comes before facing, so the side is judged from the position the object really ends
    // up in.
    if (ClampType == Clamping::Clamp) clamp();
    if (Rotate == RotatePoint::Yes) faceSide();
}

// Works in the space Type names and always writes Z as the depth. With X1 = 3 and X2 = -3, an x of
// 5 becomes 3; bounds all left at 0 pin the object to x 0, y 0.
void MyDragScript::clamp() {
    // Bounds given the wrong way round still describe the same box.
    const float x = std::clamp(Type == PositionType::LocalPosition ? transform().localPosition().x : transform().position().x,
                               std::min(X1, X2), std::max(X1, X2));
    const float y = std::clamp(Type == PositionType::LocalPosition ? transform().localPosition().y : transform().position().y,
                               std::min(Y1, Y2), std::max(Y1, Y2));
    if (Type == PositionType::LocalPosition)
        transform().setLocalPosition({x, y, Z});
    else
        transform().setPosition({x, y, Z});
}

void MyDragScript::faceSide() {
    const float x = transform().localPosition().x;
    const Vec3 s = transform().localScale();
    // The sign of the x scale records the facing, so the flip happens only on crossing RotateX,
    // not on every step. A negative scale belongs to the left side, and x equal to RotateX counts
    // as right.
    if ((x < RotateX && s.x > 0) || (x >= RotateX && s.x < 0)) transform().setLocalScale({-s.x, s.y, 0});
}

// Particles stop on every release, even when the object stays where it was dropped. The trip home
// is either immediate or a tween of one second.
void MyDragScript::onPointerUp(const PointerEvent&) {
    if (showerparticles) showerparticles->stop();
    if (Position != OnUpPosition::StartPosition) return;
    if (MovetoStart == Movement::Fast) {
        if (Type == PositionType::LocalPosition)
            transform().setLocalPosition(LocalPosition);
        else
            transform().setPosition(StartPosition);
    } else if (Type == PositionType::LocalPosition) {
        // The smooth return goes where the fast one would, in the same space.
        Tween::localMove(gameObject(), LocalPosition, 1.0f);
    } else {
        Tween::move(gameObject(), StartPosition, 1.0f);
    }
}

}  // namespace spa
