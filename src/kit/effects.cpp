// The feedback effects (see effects.hpp). The tween tables are passed with their keys exactly
// as the effects have always named them (easetype / easeType alike: the tween library ignores case).
#include "kit/effects.hpp"

#include <algorithm>
#include <cmath>
#include <spdlog/spdlog.h>

#include "platform/engine.hpp"
#include "platform/tween.hpp"
#include "platform/ui.hpp"
#include "shell/game_manager.hpp"

namespace spa {

// ---- one tween ---------------------------------------------------------------------------------

void ArrowEffect::play() {
    HashTween::scaleTo(gameObject(), {{"x", 0.98}, {"loopType", "pingPong"}, {"speed", 0.1}, {"easeType", "linear"}});
}

void CloudMovement::play() {
    HashTween::moveTo(gameObject(), {{"x", 12.78}, {"easeType", "linear"}, {"time", 30}});
}

void PlayButtonTween::play() {
    HashTween::scaleTo(gameObject(),
                       {{"scale", Vec3{1.06f, 1.06f, 0}}, {"time", 0.5}, {"easetype", "linear"}, {"looptype", "pingPong"}});
}

void punchScale::play() {
    HashTween::punchScale(gameObject(), {{"x", x}, {"y", y}, {"time", time}, {"loopType", "loop"}});
}

void BobbingEffect::play() {
    // The end point is measured from where the object stands at the call. With dx 0 and dy 0.5, an
    // object at (2, 3) swings between there and (2, 3.5), heading for depth 0.
    const Vec3 p = transform().position();
    HashTween::moveTo(gameObject(), {{"position", Vec3{p.x + values_.dx, p.y + values_.dy, 0}},
                                     {"easeType", "easeOutSine"},
                                     {"time", values_.time},
                                     {"loopType", "pingPong"}});
}

void SwellingEffect::play() {
    // grow is added to the scale, not multiplied: with grow 0.1, a scale of 1 swells to 1.1 and a
    // scale of 2 to 2.1.
    const Vec3 s = transform().localScale();
    HashTween::scaleTo(gameObject(), {{"scale", Vec3{s.x + values_.grow, s.y + values_.grow, values_.z}},
                                      {"easeType", "linear"},
                                      {"time", values_.time},
                                      {"loopType", "pingPong"}});
}

void WobbleEffect::play() {
    Vec3 e = transform().localEulerAngles();
    // The object is turned 5 degrees ahead before the tween to -5, so one resting at 0 swings
    // evenly to both sides. The target is a fixed angle, so the swing is even only around 0.
    e.z += 5;
    transform().setLocalEulerAngles(e);
    HashTween::rotateTo(gameObject(), {{"z", -5}, {"loopType", "pingPong"}, {"speed", speed_}, {"easeType", "linear"}});
}

// from is taken by value because the sequence outlives the call that starts it. xAxis and yAxis
// are distances from that point: from x 2 with xAxis 1, the indicator heads for x 3.
Sequence IndicatorEffect::later(Vec3 from) {
    co_await seconds(0.1);
    HashTween::moveTo(gameObject(), {{"x", from.x + xAxis},
                                     {"y", from.y + yAxis},
                                     {"time", time},
                                     {"easeType", "linear"},
                                     {"loopType", "pingPong"}});
}

// ---- clouds ------------------------------------------------------------------------------------

void CloudEffect::bind(ClassBuilder<CloudEffect>& b) {
    b.field("finalx", &CloudEffect::finalx)
        .field("finaly", &CloudEffect::finaly)
        .field("initialx", &CloudEffect::initialx)
        .field("initialy", &CloudEffect::initialy)
        .field("time", &CloudEffect::time);
    b.op("moveLeft", &CloudEffect::moveLeft);
}

// Starts the tween and a sequence of the same length side by side. When the time is up,
// reposition() puts the cloud back and calls this again, which makes the crossing repeat.
void CloudEffect::moveLeft() {
    // A crossing that takes no time would restart every frame for ever: the cloud stays put.
    if (!(time > 0) || !std::isfinite(time)) {
        // The test reads "not above 0" instead of "0 or less" so that NaN lands here as well.
        warned_("time", "CloudEffect on \"{}\": time must be above 0 (is {}); the cloud stays", gameObject().path(), time);
        return;
    }
    startSequence(reposition());
    HashTween::moveTo(gameObject(), {{"x", finalx}, {"y", finaly}, {"time", time}, {"easeType", "linear"}});
}

Sequence CloudEffect::reposition() {
    co_await seconds(time);
    // The jump back has to come before moveLeft(), since the next tween starts from wherever the
    // cloud is. That call starts a new sequence and this one then ends, so the rounds do not nest.
    transform().setPosition({initialx, initialy, 0});
    moveLeft();
}

// ---- spins and pulses --------------------------------------------------------------------------

void RotationAnim::onEnable() {
    HashTween::rotateBy(gameObject(), {{"z", -360}, {"looptype", "loop"}, {"speed", 120}, {"easeType", "linear"}});
}

void Rotate::update() {
    const Vec3 e = transform().localEulerAngles();
    // Only y advances, scaled by the frame time so the speed does not depend on the frame rate. x
    // and z are written from kept_ each frame, so a change made to them elsewhere does not last.
    transform().setLocalEulerAngles({kept_.x, e.y + kDegreesPerSecond * Time::deltaTime(), kept_.z});
}

void PulseEffect::onEnable() {
    // From a rest scale of (1, 1), the object waits 0.2 s, stretches to (1.2, 0.9) in 0.3 s and
    // returns in another 0.3 s. The local copy lets the callback work without touching this
    // component.
    const Vec3 rest = rest_;
    // The object may be gone by the time the first tween completes, so the callback holds a Ref
    // and checks it.
    Ref<GameObject> self(&gameObject());
    Tween::scale(gameObject(), Vec3{rest.x + 0.2f, rest.y - 0.1f, 1}, 0.3f).delay(0.2f).onComplete([self, rest] {
        if (GameObject* o = self.get()) Tween::scale(*o, Vec3{rest.x, rest.y, 1}, 0.3f);
    });
}

// ---- tutorial hand -----------------------------------------------------------------------------

void HandTutorial::bind(ClassBuilder<HandTutorial>& b) {
    b.field("handObj", &HandTutorial::handObj)
        .field("posA", &HandTutorial::posA)
        .field("posB", &HandTutorial::posB)
        .field("speed", &HandTutorial::speed)
        .field("smooth", &HandTutorial::smooth);
    b.op("StopAll", &HandTutorial::StopAll);
}

float HandTutorial::fraction(float times) const {
    // With speed * smooth = 2, a frame of 0.02 s and times 3, the fraction is 0.12. The upper
    // clamp keeps a long frame from carrying the hand past its end point.
    return std::clamp(speed * smooth * Time::deltaTime() * times, 0.0f, 1.0f);
}

void HandTutorial::StopAll() {
    // The swipe ends before the hand is hidden, so no running sequence goes on moving a hidden
    // hand.
    stopAllSequences();
    if (handObj) handObj->setActive(false);
}

Sequence HandTutorial::swipe() {
    if (!handObj || !posA || !posB) {
        spdlog::warn("HandTutorial on \"{}\": handObj, posA and posB must all be set; the hand stays", gameObject().path());
        co_return;
    }
    handObj->transform().setPosition(posA->transform().position());
    // Each leg checks once per frame, moving only while the hand is still far from its end, so
    // two points closer than the threshold simply alternate checks frame by frame.
    const auto far = [this](const Ref<GameObject>& end) {
        const Vec3 d = end->transform().position() - handObj->transform().position();
        // Only x and y are measured, so a difference in depth alone does not keep a leg going.
        return std::hypot(d.x, d.y) > 0.2f;
    };
    const auto leg = [&](const Ref<GameObject>& end, float speedUp) {
        // The objects can disappear while the sequence is suspended, so they are checked on each
        // call. A missing one ends the leg, and the check after both legs ends the sequence.
        if (!handObj || !end) return false;
        const bool going = far(end);
        if (going) {
            const Vec3 from = handObj->transform().position();
            // Each frame covers a share of the distance left: at 0.1, one unit shrinks to 0.9,
            // then 0.81. The hand slows down without quite arriving, which is why a leg ends
            // within 0.2 of its target.
            handObj->transform().setPosition(lerp(from, end->transform().position(), fraction(speedUp)));
        }
        return going;
    };
    for (;;) {
        for (bool going = true; going;) {
            going = leg(posB, 1);
            // The wait also follows the check that ends the leg. Without it, two points within
            // reach of each other would keep the outer loop spinning and never give the frame
            // back.
            co_await nextFrame();
        }
        for (bool going = true; going;) {
            // The way back takes three times the fraction per frame, so the hand returns faster
            // than it swipes.
            going = leg(posA, 3);
            co_await nextFrame();
        }
        if (!handObj || !posA || !posB) co_return;
    }
}

// ---- blinking eyes ----------------------------------------------------------------------------

void BlinkEffectCanvas::show(float alpha) {
    // The whole colour is replaced, so a tint on either image turns white. The object's own image
    // and its first child's are each optional.
    if (auto* img = getComponent<Image>()) img->color = Color{1, 1, 1, alpha};
    if (GameObject* c = gameObject().child(0))
        if (auto* img = c->getComponent<Image>()) img->color = Color{1, 1, 1, alpha};
}

Sequence BlinkEffectCanvas::blink() {
    for (;;) {
        // The flag is read only between rounds. Raised in the middle of a blink, it lets both
        // waits finish, and the images stay at alpha 1.
        if (GameManager1::Instance().i_check10) co_return;
        show(0);
        co_await seconds(BlinktimeOff);
        show(1);
        co_await seconds(BlinktimeOn);
    }
}

// ---- side presses and the nudge -----------------------------------------------------------------

void Inputscript::start() { screenCenterX = engine().screenSize().x / 2; }

void Inputscript::update() {
    const PointerState& p = engine().pointer();
    if (p.pressedThisFrame) {
        // The side comes from where the press began, so dragging across the middle does not switch
        // it. A press exactly on the centre line starts neither tween.
        if (p.pressPosition.x > screenCenterX)
            TweenAnimation::restart(gameObject(), "rightpos");
        else if (p.pressPosition.x < screenCenterX)
            TweenAnimation::restart(gameObject(), "leftpos");
    }
    // This is a separate test, not an else: a press and release within one frame run both, with
    // the return to the default position last.
    if (p.releasedThisFrame) TweenAnimation::restart(gameObject(), "defaultpos");
}

void Testscript::Testssss() {
    // Each call shifts the object by a fixed 0.01 whatever the frame time, and sets its depth to
    // 0.
    const Vec3 p = transform().position();
    transform().setPosition({p.x + 0.01f, p.y, 0});
}

// A new effect class needs its own add here before the registry knows it.
void registerEffectComponents() {
    auto& r = Registry::instance();
    r.add<TweenEffect>();
    r.add<ArrowEffect>();
    r.add<CloudMovement>();
    r.add<PlayButtonTween>();
    r.add<punchScale>();
    r.add<BobbingEffect>();
    r.add<DownArrowEffect>();
    r.add<DownHandEffect>();
    r.add<Frontarroweffect>();
    r.add<LeftArrowEffect>();
    r.add<Jumpingeffect>();
    r.add<Toandfro1>();
    r.add<SwellingEffect>();
    r.add<ScaleBtnEffect>();
    r.add<Scallings>();
    r.add<scalling>();
    r.add<WobbleEffect>();
    r.add<ButtonEffect>();
    r.add<ButtonEffect1>();
    r.add<IndicatorEffect>();
    r.add<CloudEffect>();
    r.add<RotationAnim>();
    r.add<Rotate>();
    r.add<PulseEffect>();
    r.add<BlinkEffectCanvas>();
    r.add<HandTutorial>();
    r.add<Inputscript>();
    r.add<Testscript>();
}

}  // namespace spa
