// The ASMR scene's tools: the two drags that carry them (ASMR_MyDragScript1 on the UI canvas,
// Drag in the world), the overlap components that count the work on the face (Collision on
// the picker, the soap spots and the eye spots; Collision1 on the tips of the second picker,
// the cream tube and the tweezers), the sprite-filling button, the receiver of the scene's
// animation events, and the small step switch of the scene's "next" buttons.
//
// Both drags react to the tool's object name when the tool is pressed; that table of names is
// written once (pressActions in tools.cpp) and each drag says only where it differs: the world
// Drag destroys itself where the canvas drag disables itself.
#pragma once

#include <string>
#include <vector>

#include "kit/my_drag_script.hpp"
#include "platform/diagnostics.hpp"
#include "platform/reflection.hpp"
#include "platform/sequence.hpp"
#include "platform/ui.hpp"

namespace spa {

class ASMR_MyDragScript1 : public MyDragScript {
    SPA_COMPONENT(ASMR_MyDragScript1, MyDragScript)
public:
    enum class ASMR_Indicator { No = 0, Yes = 1 };
    ASMR_Indicator Indicate = ASMR_Indicator::No;
    Ref<GameObject> IndicatorImg;   // shown while the tool is held before it moves
    Ref<GameObject> IndicatorImg2;  // not used
    static void bind(ClassBuilder<ASMR_MyDragScript1>& b);

    void start() override;
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    // Switched off in mid-drag (the picker goes when it takes a plaster), it never hears its
    // end of drag: it takes rays again, or the child could never pick it up once more.
    void onDisable() override;

private:
    void indicator(bool shown);
};

class Drag : public Component {
    SPA_COMPONENT(Drag, Component)
public:
    Vec3 screenPoint{};
    Vec3 offset{};
    Bindings ActionDownEvent, ActionMoveEvent, ActionUpEvent;
    static inline Vec2 setPosOnUP{};  // where the last pressed Drag was (shared by all)
    static void bind(ClassBuilder<Drag>& b);

    void onPointerPress() override;
    void onPointerDrag() override;
    void onPointerRelease() override;

private:
    bool pointerWorld(Vec3& out);
    WarnOnce warned_;
};

class Collision : public Component {
    SPA_COMPONENT(Collision, Component)
public:
    int i = 0, j = 0, k = 0;
    static void bind(ClassBuilder<Collision>& b) {
        b.field("i", &Collision::i).field("j", &Collision::j).field("k", &Collision::k);
    }
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;

private:
    void eyeAreaFinishCheck();
};

class Collision1 : public Component {
    SPA_COMPONENT(Collision1, Component)
public:
    int i = 0, j = 0, k = 0;  // i: cream dabs done
    static void bind(ClassBuilder<Collision1>& b) {
        b.field("i", &Collision1::i).field("j", &Collision1::j).field("k", &Collision1::k);
    }
    void onTriggerEnter(Collider& other) override;

private:
    Sequence pimplesDone(Ref<GameObject> tweezers);
    Sequence handBack(Ref<GameObject> tube);
};

class SPritefilling : public Component {
    SPA_COMPONENT(SPritefilling, Component)
public:
    static void bind(ClassBuilder<SPritefilling>& b) {
        b.op("Fillspriteanimm", &SPritefilling::Fillspriteanimm).op("Fillspriteanimm1", &SPritefilling::Fillspriteanimm1);
    }
    void Fillspriteanimm();
    void Fillspriteanimm1();

private:
    void pressed();
    Sequence empty();
};

class Animatorfunctions : public Component {
    SPA_COMPONENT(Animatorfunctions, Component)
public:
    static void bind(ClassBuilder<Animatorfunctions>& b);
    void Finishhandsanim();
    void Finishwipesanim();
    void FInishpicker();
    void FInishLens1();
    void Disablesoap();
    void Enablecheck1();
    void Enablecheck2();
    void Finishlastanim();

private:
    void ownAnimationOff();
    void done() { gameObject().setActive(false); }
};

// The scene's "next" buttons: each press closes the step on show and opens the following one
// of `steps` (and hides the buttons in `hide`, which the controller shows when a step is done).
// Past the last step it does nothing.
class StepSwitch : public Component {
    SPA_COMPONENT(StepSwitch, Component)
public:
    std::vector<Ref<GameObject>> steps;
    std::vector<Ref<GameObject>> hide;
    int current = 0;
    static void bind(ClassBuilder<StepSwitch>& b) {
        b.field("steps", &StepSwitch::steps).field("hide", &StepSwitch::hide).field("current", &StepSwitch::current);
        b.op("Next", &StepSwitch::Next);
    }
    void Next();
};

}  // namespace spa
