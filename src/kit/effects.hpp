// Feedback effects: small components that make an object move by itself to draw the eye
// (arrows that bob, buttons that pulse or wobble, clouds that drift, a hand that shows a swipe).
//
// Each sits on one object of a scene and needs no other code. Most start one hash-configured
// tween when they first run (platform/hash_tween.hpp), so they stop when that component is
// removed, and they take the object's position or scale at that moment as their rest. Where
// several effects are the same tween with other numbers (the six bobbing arrows, the three
// swelling buttons, the two wobbling ones) one base does the tween and the named class only
// hands it its numbers.
#pragma once

#include "platform/diagnostics.hpp"
#include "platform/hash_tween.hpp"
#include "platform/reflection.hpp"
#include "platform/sequence.hpp"

namespace spa {

// Registers every class of this file (and the blinking eyes) with the class registry.
void registerEffectComponents();

// ---- one tween when the component first runs ---------------------------------------------------

class TweenEffect : public Component {
    SPA_COMPONENT(TweenEffect, Component)
public:
    void start() override { play(); }

protected:
    TweenEffect() = default;
    virtual void play() = 0;
};

class ArrowEffect : public TweenEffect {
    SPA_COMPONENT(ArrowEffect, TweenEffect)
protected:
    void play() override;
};

class CloudMovement : public TweenEffect {
    SPA_COMPONENT(CloudMovement, TweenEffect)
protected:
    void play() override;
};

class PlayButtonTween : public TweenEffect {
    SPA_COMPONENT(PlayButtonTween, TweenEffect)
protected:
    void play() override;
};

class punchScale : public TweenEffect {
    SPA_COMPONENT(punchScale, TweenEffect)
public:
    float x = 0, y = 0, time = 1;
    static void bind(ClassBuilder<punchScale>& b) {
        b.field("x", &punchScale::x).field("y", &punchScale::y).field("time", &punchScale::time);
    }

protected:
    void play() override;
};

// A move to (x + dx, y + dy, 0) and back, easeOutSine, for as long as the object lives.
struct BobValues {
    float dx = 0, dy = 0, time = 0.5f;
};

class BobbingEffect : public TweenEffect {
    SPA_COMPONENT(BobbingEffect, TweenEffect)
protected:
    explicit BobbingEffect(BobValues v) : values_(v) {}
    void play() override;

private:
    BobValues values_;
};

class DownArrowEffect : public BobbingEffect {
    SPA_COMPONENT(DownArrowEffect, BobbingEffect)
public:
    DownArrowEffect() : BobbingEffect({0, -0.3f, 0.5f}) {}
};

class DownHandEffect : public BobbingEffect {
    SPA_COMPONENT(DownHandEffect, BobbingEffect)
public:
    DownHandEffect() : BobbingEffect({0, -0.7f, 0.5f}) {}
};

class Frontarroweffect : public BobbingEffect {
    SPA_COMPONENT(Frontarroweffect, BobbingEffect)
public:
    Frontarroweffect() : BobbingEffect({-0.2f, 0, 0.5f}) {}
};

class LeftArrowEffect : public BobbingEffect {
    SPA_COMPONENT(LeftArrowEffect, BobbingEffect)
public:
    LeftArrowEffect() : BobbingEffect({0.2f, 0, 0.5f}) {}
};

class Jumpingeffect : public BobbingEffect {
    SPA_COMPONENT(Jumpingeffect, BobbingEffect)
public:
    Jumpingeffect() : BobbingEffect({0, -0.14f, 0.1f}) {}
};

class Toandfro1 : public BobbingEffect {
    SPA_COMPONENT(Toandfro1, BobbingEffect)
public:
    Toandfro1() : BobbingEffect({2, 0, 0.5f}) {}
};

// A scale to (sx + grow, sy + grow, z) and back, linear.
struct SwellValues {
    float grow = 0.1f, z = 0, time = 0.5f;
};

class SwellingEffect : public TweenEffect {
    SPA_COMPONENT(SwellingEffect, TweenEffect)
protected:
    explicit SwellingEffect(SwellValues v) : values_(v) {}
    void play() override;

private:
    SwellValues values_;
};

class ScaleBtnEffect : public SwellingEffect {
    SPA_COMPONENT(ScaleBtnEffect, SwellingEffect)
public:
    ScaleBtnEffect() : SwellingEffect({0.1f, 0, 0.5f}) {}
};

class Scallings : public SwellingEffect {
    SPA_COMPONENT(Scallings, SwellingEffect)
public:
    Scallings() : SwellingEffect({0.1f, 1, 0.5f}) {}
};

class scalling : public SwellingEffect {
    SPA_COMPONENT(scalling, SwellingEffect)
public:
    scalling() : SwellingEffect({0.13f, 0, 0.76f}) {}
};

// Turned 5 degrees one way, then rocking to 5 degrees the other way and back.
class WobbleEffect : public TweenEffect {
    SPA_COMPONENT(WobbleEffect, TweenEffect)
protected:
    explicit WobbleEffect(float speed) : speed_(speed) {}
    void play() override;

private:
    float speed_;
};

class ButtonEffect : public WobbleEffect {
    SPA_COMPONENT(ButtonEffect, WobbleEffect)
public:
    ButtonEffect() : WobbleEffect(45) {}
};

class ButtonEffect1 : public WobbleEffect {
    SPA_COMPONENT(ButtonEffect1, WobbleEffect)
public:
    ButtonEffect1() : WobbleEffect(15) {}
};

// After 0.1 s, to (x + xAxis, y + yAxis) and back, linear.
class IndicatorEffect : public TweenEffect {
    SPA_COMPONENT(IndicatorEffect, TweenEffect)
public:
    float xAxis = 0, yAxis = 0, time = 1;
    static void bind(ClassBuilder<IndicatorEffect>& b) {
        b.field("xAxis", &IndicatorEffect::xAxis).field("yAxis", &IndicatorEffect::yAxis).field("time", &IndicatorEffect::time);
    }

protected:
    void play() override { startSequence(later(transform().position())); }

private:
    Sequence later(Vec3 from);
};

// ---- effects with a life of their own ----------------------------------------------------------

// Crosses from its start to the final point in `time` seconds, then starts over, endlessly.
class CloudEffect : public Component {
    SPA_COMPONENT(CloudEffect, Component)
public:
    float finalx = 0, finaly = 0, initialx = 0, initialy = 0, time = 1;
    static void bind(ClassBuilder<CloudEffect>& b);
    void start() override { moveLeft(); }
    void moveLeft();

private:
    Sequence reposition();
    WarnOnce warned_;
};

// A full spin, over and over, restarted each time the object is activated.
class RotationAnim : public Component {
    SPA_COMPONENT(RotationAnim, Component)
public:
    void onEnable() override;
};

// Turns about the vertical axis at 100 degrees per second.
class Rotate : public Component {
    SPA_COMPONENT(Rotate, Component)
public:
    static constexpr float kDegreesPerSecond = 100;
    void start() override { kept_ = transform().localEulerAngles(); }
    void update() override;

private:
    Vec3 kept_{};
};

// A squash and back once, each time the component is enabled or its object activated.
class PulseEffect : public Component {
    SPA_COMPONENT(PulseEffect, Component)
public:
    void awake() override { rest_ = transform().localScale(); }
    void onEnable() override;

private:
    Vec3 rest_{1, 1, 1};
};

// The tutorial hand: swipes from posA to posB and back (three times as fast on the way back)
// for as long as it is active.
class HandTutorial : public Component {
    SPA_COMPONENT(HandTutorial, Component)
public:
    static inline Ref<HandTutorial> Instance;
    Ref<GameObject> handObj;
    Ref<GameObject> posA;
    Ref<GameObject> posB;
    float speed = 10;
    float smooth = 0.1f;
    static void bind(ClassBuilder<HandTutorial>& b);

    void start() override { Instance = this; }
    void onEnable() override { startSequence(swipe()); }
    // Stops the swipe and hides the hand (bound in the content: the child got it).
    void StopAll();

    // The share of the remaining way the hand covers this frame toward B (times 3 toward A).
    float fraction(float times = 1) const;

private:
    Sequence swipe();
};

// Slides the object to one side while the finger is down on that half of the screen, and back
// when it is lifted, through its tweens "rightpos", "leftpos" and "defaultpos".
class Inputscript : public Component {
    SPA_COMPONENT(Inputscript, Component)
public:
    float screenCenterX = 0;
    static void bind(ClassBuilder<Inputscript>& b) { b.field("screenCenterX", &Inputscript::screenCenterX); }
    void start() override;
    void update() override;
};

// Blinking eyes, on an eye image with a child image: both shown for BlinktimeOn seconds and
// hidden for BlinktimeOff, over and over, until the ASMR game sets GameManager1::i_check10; the
// blinking then stops at the start of its next cycle, the eyes open.
class BlinkEffectCanvas : public Component {
    SPA_COMPONENT(BlinkEffectCanvas, Component)
public:
    float BlinktimeOff = 0.15f;
    float BlinktimeOn = 3;
    static void bind(ClassBuilder<BlinkEffectCanvas>& b) {
        b.field("BlinktimeOff", &BlinkEffectCanvas::BlinktimeOff).field("BlinktimeOn", &BlinkEffectCanvas::BlinktimeOn);
    }
    // Started both when it first runs and each time it is enabled: two blinks side by side
    // once it has been switched off and on, which look as one.
    void start() override { startSequence(blink()); }
    void onEnable() override { startSequence(blink()); }

private:
    Sequence blink();
    void show(float alpha);
};

// A nudge of 0.01 to the right, bound to a button while laying out a scene.
class Testscript : public Component {
    SPA_COMPONENT(Testscript, Component)
public:
    static void bind(ClassBuilder<Testscript>& b) { b.op("Testssss", &Testscript::Testssss); }
    void Testssss();
};

}  // namespace spa
