// Hash-configured tweens: one call, a table of named parameters, a component on the object.
//
//   HashTween::rotateBy(fan, {{"z", 1.0}, {"time", 2.0}, {"loopType", "loop"}, {"easeType", "linear"}});
//   HashTween::punchScale(button, {{"amount", Vec3{0.2f, 0.2f, 0}}, {"time", 0.5}});
//
// This is the style the game's older screens are written in: the tween *is* a component
// (HashTweenComponent) on the object, so the game stops an endless spin or pulse by
// destroying that component, and nothing else holds on to it. The tween runs on the same time
// line as the other tweens (platform/tween.hpp): ticks, lateUpdate, exact endings, paused while
// the object is inactive.
//
// Parameters (names and their string values ignore case):
//   position / scale / rotation   the target of moveTo / scaleTo / rotateTo (Vec3)
//   amount                        moveBy, rotateBy, punch*, shakePosition (Vec3)
//   x, y, z                       one axis of the target or amount (numbers; override the vector)
//   time      seconds of one play (default 1)     speed   units (or degrees) per second instead
//   delay     seconds before it begins (default 0)
//   easeType  "linear", "easeOutSine", "easeInOutBack", "spring"... (default "easeOutExpo";
//             punches and shakes default to "linear")
//   loopType  "none" (default), "loop" (restart forever), "pingPong" (there and back forever)
//   islocal   moveTo, rotateTo, shakePosition: local values instead of world ones (default false)
//   space     moveBy: "self" (default: along the object's own turned axes) or "world"
//   ignoreTimeScale   bool
//   oncomplete        an operation name, called on every component of the object that has it,
//                     or a C++ callback; oncompleteparams is its argument. A looping tween calls
//                     it whenever a play ends; a single one once, just before it removes itself.
// rotateBy amounts are full turns (1 = 360 degrees); rotateTo takes degrees and goes the short
// way round. A bad parameter (unknown name, wrong type, negative time...) is logged once with
// its name and value and the tween runs with that parameter's default.
//
// A new hash tween replaces a running one of the same family on the object (move, scale,
// rotate, punch scale, punch position, shake); a punch or shake that replaces one keeps its
// rest value, so repeated taps cannot leave a button swollen.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/tween.hpp"

namespace spa {

// One parameter value: a number, a bool, a string, a vector or a callback. Converts
// implicitly so a table reads like the call sites it comes from.
class HashValue {
public:
    using Callback = std::function<void()>;

    HashValue(bool b) : v_(b) {}
    template <class N>
        requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>)
    HashValue(N n) : v_(static_cast<double>(n)) {}
    HashValue(const char* s) : v_(std::string(s ? s : "")) {}
    HashValue(std::string s) : v_(std::move(s)) {}
    HashValue(Vec3 v) : v_(v) {}
    HashValue(Vec2 v) : v_(Vec3{v.x, v.y, 0}) {}
    HashValue(float x, float y, float z = 0) : v_(Vec3{x, y, z}) {}
    template <class F>
        requires(std::is_invocable_v<F&> && !std::is_same_v<std::decay_t<F>, HashValue>)
    HashValue(F f) : v_(Callback(std::move(f))) {}

    bool isBool() const { return std::holds_alternative<bool>(v_); }
    bool isNumber() const { return std::holds_alternative<double>(v_); }
    bool isString() const { return std::holds_alternative<std::string>(v_); }
    bool isVec3() const { return std::holds_alternative<Vec3>(v_); }
    bool isCallback() const { return std::holds_alternative<Callback>(v_); }
    bool boolean() const { return isBool() && std::get<bool>(v_); }
    double number() const { return isNumber() ? std::get<double>(v_) : 0.0; }
    std::string string() const { return isString() ? std::get<std::string>(v_) : std::string(); }
    Vec3 vec3() const { return isVec3() ? std::get<Vec3>(v_) : Vec3{}; }
    Callback callback() const { return isCallback() ? std::get<Callback>(v_) : Callback(); }
    std::string describe() const;  // as it appears in a log line

private:
    std::variant<bool, double, std::string, Vec3, Callback> v_;
};

using Hash = std::vector<std::pair<std::string, HashValue>>;

class HashTweenComponent : public Component {
    SPA_COMPONENT(HashTweenComponent, Component)
public:
    enum class Kind { MoveTo, MoveBy, ScaleTo, RotateTo, RotateBy, PunchScale, PunchPosition, ShakePosition };

    // What it plays: the method name and its accepted parameters as a JSON object. Filled in
    // by the HashTween calls (so the debug dump shows them); a component made from content or
    // copied by instantiate is set up from them when it wakes (callbacks are not copied).
    std::string method;
    std::string args;

    static void bind(ClassBuilder<HashTweenComponent>& b);

    // Sets the tween up from a table, reporting bad parameters. The HashTween calls do this
    // before attaching the component.
    void configure(Kind kind, const Hash& params, const GameObject& target);
    Kind kind() const { return kind_; }
    bool isRunning() const { return configured_ && !stopped_ && tl_.active(); }
    // Seconds of one play (with "speed": known once the tween has begun).
    float playSeconds() const { return static_cast<float>(ticksToSeconds(tl_.duration)); }
    // Stops it where it is; it stays on the object until destroyed.
    void stop() { stopped_ = true; }

    void awake() override;
    void lateUpdate() override;

private:
    friend HashTweenComponent& addHashTween(GameObject&, Kind, const Hash&);
    void begin();
    void finishPlay(bool last);
    void takeRestFrom(const HashTweenComponent& old);

    Kind kind_ = Kind::MoveTo;
    bool configured_ = false;
    bool stopped_ = false;
    bool began_ = false;
    bool haveRest_ = false;
    Vec3 target_{};
    unsigned axes_ = 0;  // axes of target_ that were given (the "to" methods keep the others)
    float speed_ = 0;    // 0: use the time
    bool isLocal_ = false;
    bool worldSpace_ = false;
    std::string onCompleteOp_;
    Json onCompleteArg_;
    HashValue::Callback onCompleteFn_;
    detail::TweenTimeline tl_;
    detail::TweenTrack track_;
};

HashTweenComponent& addHashTween(GameObject& o, HashTweenComponent::Kind kind, const Hash& params);

namespace HashTween {
inline HashTweenComponent& moveTo(GameObject& o, const Hash& h) { return addHashTween(o, HashTweenComponent::Kind::MoveTo, h); }
inline HashTweenComponent& moveBy(GameObject& o, const Hash& h) { return addHashTween(o, HashTweenComponent::Kind::MoveBy, h); }
inline HashTweenComponent& scaleTo(GameObject& o, const Hash& h) { return addHashTween(o, HashTweenComponent::Kind::ScaleTo, h); }
inline HashTweenComponent& rotateTo(GameObject& o, const Hash& h) { return addHashTween(o, HashTweenComponent::Kind::RotateTo, h); }
inline HashTweenComponent& rotateBy(GameObject& o, const Hash& h) { return addHashTween(o, HashTweenComponent::Kind::RotateBy, h); }
inline HashTweenComponent& punchScale(GameObject& o, const Hash& h) { return addHashTween(o, HashTweenComponent::Kind::PunchScale, h); }
inline HashTweenComponent& punchPosition(GameObject& o, const Hash& h) {
    return addHashTween(o, HashTweenComponent::Kind::PunchPosition, h);
}
inline HashTweenComponent& shakePosition(GameObject& o, const Hash& h) {
    return addHashTween(o, HashTweenComponent::Kind::ShakePosition, h);
}
// Stops and removes every hash tween of the object; returns how many there were.
int stop(GameObject& o);
// Bad parameters are reported once per process for each (method, name, value); this forgets
// what was reported, so the next occurrence is logged again.
void forgetWarnings();
}  // namespace HashTween

}  // namespace spa
