// MyDragScript: the configurable drag for things that lie on a UI canvas (stickers, dress-up
// pieces, panels the child slides about).
//
// It answers the UI pointer events of its own object, so it moves by the pointer's movement
// in screen pixels rather than to the pointer's position: divided by the canvas's scale
// factor, that movement keeps the object exactly under the finger whatever the screen size.
// Six options, set per object in the content, decide the rest: keep the grip or jump the pivot
// under the finger, clamp to a rectangle, mirror by the side of a line, and stay or go home on
// release, in world or parent coordinates. The ASMR game's drag is a variant of this one.
#pragma once

#include "platform/diagnostics.hpp"
#include "platform/input.hpp"
#include "platform/particles.hpp"
#include "platform/reflection.hpp"
#include "platform/ui.hpp"

namespace spa {

class MyDragScript : public Component,
                     public IPointerDownHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IPointerUpHandler {
    SPA_COMPONENT(MyDragScript, Component)
public:
    enum class GrabPoint { AnyWhere = 0, Pivot = 1 };
    enum class RotatePoint { No = 0, Yes = 1 };
    enum class Movement { Smooth = 0, Fast = 1 };
    enum class Clamping { Clamp = 0, NonClamp = 1 };
    enum class OnUpPosition { CurrentPosition = 0, StartPosition = 1 };
    enum class PositionType { Position = 0, LocalPosition = 1 };

    GrabPoint GrabArea = GrabPoint::AnyWhere;
    RotatePoint Rotate = RotatePoint::No;
    Movement MovetoStart = Movement::Smooth;
    Clamping ClampType = Clamping::Clamp;
    OnUpPosition Position = OnUpPosition::CurrentPosition;
    PositionType Type = PositionType::Position;
    float RotateX = 0;  // local x where the facing changes
    float X1 = 0, X2 = 0;
    float Y1 = 0, Y2 = 0;
    float Z = 0;  // depth written by the clamp
    Ref<Canvas> canvas;
    Ref<RectTransform> RT;          // taken from the object when created
    Ref<CanvasGroup> canvasgroup;   // taken from the object when created
    Vec3 StartPosition{};           // world position when created
    Vec3 LocalPosition{};           // local position when created
    Ref<ParticleSystem> showerparticles;

    static void bind(ClassBuilder<MyDragScript>& b);

    void awake() override;
    void onPointerDown(const PointerEvent& e) override;
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;

private:
    Canvas* theCanvas();
    void clamp();
    void faceSide();
    void warnOnce(const char* what);
    WarnOnce warned_;
};

}  // namespace spa
