// Hash-configured tweens: parameter checking, the component and its per-method set-up.
//
// Parameters are checked once, when the tween is configured; what is accepted is also kept
// as JSON in the component's `args` field, which is how copies and content-made components
// get the same tween (and how the debug dump shows it). Start values are read when the tween
// begins (after its delay), and "speed" turns into a time only then, because the distance is
// not known before.
#include "platform/diagnostics.hpp"
#include "platform/hash_tween.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <set>
#include <spdlog/spdlog.h>

#include "platform/engine.hpp"

namespace spa {

namespace {

using Kind = HashTweenComponent::Kind;
using Phase = detail::TweenTimeline::Phase;

// The single store behind every warning here, made on first use. warnParam reports through it and
// forgetWarnings empties it, after which a problem already reported can be reported again.
WarnOnce& warned() {
    static WarnOnce w;
    return w;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The spelling returned here is also what configure stores in `method`, and kindFromName searches
// these same names, so a kind added to the enum needs a case here and an entry in that list. "?"
// is reached only by a value outside the enum.
const char* methodName(Kind k) {
    switch (k) {
        case Kind::MoveTo: return "moveTo";
        case Kind::MoveBy: return "moveBy";
        case Kind::ScaleTo: return "scaleTo";
        case Kind::RotateTo: return "rotateTo";
        case Kind::RotateBy: return "rotateBy";
        case Kind::PunchScale: return "punchScale";
        case Kind::PunchPosition: return "punchPosition";
        case Kind::ShakePosition: return "shakePosition";
    }
    return "?";
}

// Compares without regard to case, so "moveto" and "moveTo" give the same kind. An unknown name
// gives nullopt, which awake treats as a reason to remove the component.
std::optional<Kind> kindFromName(std::string_view name) {
    const std::string n = lower(name);
    for (Kind k : {Kind::MoveTo, Kind::MoveBy, Kind::ScaleTo, Kind::RotateTo, Kind::RotateBy, Kind::PunchScale,
                   Kind::PunchPosition, Kind::ShakePosition})
        if (lower(methodName(k)) == n) return k;
    return std::nullopt;
}

// Tweens of one family replace each other on an object.
int familyOf(Kind k) {
    // moveTo and moveBy share a number, so starting one ends the other. punchPosition and
    // shakePosition have their own numbers, so they can run beside a move and beside each other.
    switch (k) {
        case Kind::MoveTo:
        case Kind::MoveBy: return 0;
        case Kind::ScaleTo: return 1;
        case Kind::RotateTo:
        case Kind::RotateBy: return 2;
        case Kind::PunchScale: return 3;
        case Kind::PunchPosition: return 4;
        case Kind::ShakePosition: return 5;
    }
    return -1;
}

// These kinds swing around a rest value instead of travelling to a goal. They default to linear
// easing, refuse "speed", and can inherit the rest value from the tween they replace.
bool isOscillation(Kind k) { return k == Kind::PunchScale || k == Kind::PunchPosition || k == Kind::ShakePosition; }

// The vector parameter each method takes.
const char* vectorParam(Kind k) {
    // configure compares these names with a lower-cased key, so they must be written in lower case
    // themselves.
    switch (k) {
        case Kind::MoveTo: return "position";
        case Kind::ScaleTo: return "scale";
        case Kind::RotateTo: return "rotation";
        default: return "amount";
    }
}

// For the other kinds "islocal" falls through to the last branch in configure and is reported as
// not being a parameter of the method.
bool takesIsLocal(Kind k) { return k == Kind::MoveTo || k == Kind::RotateTo || k == Kind::ShakePosition; }

// Brings an angle difference into -180 to 180 so that a turn takes the short way. 270 becomes -90,
// and -340 becomes 20; exactly 180 and -180 stay as they are.
float wrap180(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

float length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// One NaN or infinite component is enough to make configure reject the whole vector.
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Reports a problem with one parameter, once per (method, name, value, problem).
void warnParam(Kind k, std::string_view where, std::string_view key, const std::string& value, std::string_view problem,
               std::string_view fallback) {
    // The object's path is left out of the id, so the same mistake made on a hundred objects is
    // logged once, with the path of the first.
    std::string id = std::string(methodName(k)) + '|' + std::string(key) + '|' + value + '|' + std::string(problem);
    warned()(id, "{} on '{}': parameter '{}' = {} {}; using {}", methodName(k), where, key, value, problem, fallback);
}

// Turns an accepted value into the form kept in `args`. awake reads the same forms back: bool,
// number, string and an array of three numbers.
Json argJson(const HashValue& v) {
    if (v.isBool()) return v.boolean();
    if (v.isString()) return v.string();
    if (v.isVec3()) return Json::array({v.vec3().x, v.vec3().y, v.vec3().z});
    if (v.isNumber()) {
        const double d = v.number();
        // Whole numbers are stored as integers, so 3.0 is written as 3 while 0.5 stays a double.
        // The bound keeps the cast well inside the integer's range.
        if (d == std::floor(d) && std::fabs(d) < 2e9) return static_cast<std::int64_t>(d);
        return d;
    }
    // A callback has no JSON form. configure never marks one as accepted, so this null does not
    // end up in `args`.
    return nullptr;
}

}  // namespace

std::string HashValue::describe() const {
    if (isBool()) return boolean() ? "true" : "false";
    if (isNumber()) return fmt::format("{}", number());
    if (isString()) return "\"" + string() + "\"";
    if (isVec3()) return fmt::format("({}, {}, {})", vec3().x, vec3().y, vec3().z);
    return "<callback>";
}

// A function given as "oncomplete" is in neither field, so a tween rebuilt from them runs without
// it; an operation name does survive.
void HashTweenComponent::bind(ClassBuilder<HashTweenComponent>& b) {
    b.field("method", &HashTweenComponent::method).field("args", &HashTweenComponent::args);
}

// Resets all state first, so nothing from an earlier configuration leaks into this one. The target
// is passed in because addHashTween calls this before the component belongs to an object. A bad
// parameter is reported and skipped, never fatal: the tween still runs with the fallback named in
// the warning.
void HashTweenComponent::configure(Kind kind, const Hash& params, const GameObject& target) {
    kind_ = kind;
    configured_ = true;
    stopped_ = false;
    began_ = false;
    haveRest_ = false;
    target_ = {};
    axes_ = 0;
    speed_ = 0;
    isLocal_ = false;
    worldSpace_ = false;
    onCompleteOp_.clear();
    onCompleteArg_ = nullptr;
    onCompleteFn_ = {};

    const std::string where = target.path();
    float time = 1.0f, delay = 0.0f;
    Ease ease = isOscillation(kind) ? Ease::Linear : Ease::OutExpo;
    int cycles = 1;
    LoopType loop = LoopType::Restart;
    bool ignoreTimeScale = false;
    Json accepted = Json::object();
    const std::string vecName = vectorParam(kind);

    for (const auto& param : params) {
        // Named, not structured bindings: lambdas below capture them.
        const std::string& rawKey = param.first;
        const HashValue& v = param.second;
        const std::string key = lower(rawKey);
        auto bad = [&](std::string_view problem, std::string_view fallback) {
            warnParam(kind, where, rawKey, v.describe(), problem, fallback);
        };
        // Writes `out` only when the value passes every check. The comma expressions report the
        // problem and then yield false.
        auto number = [&](double& out, bool allowNegative, std::string_view fallback) {
            if (!v.isNumber()) return bad("is not a number", fallback), false;
            if (!std::isfinite(v.number())) return bad("is not finite", fallback), false;
            if (!allowNegative && v.number() < 0) return bad("is negative", fallback), false;
            out = v.number();
            return true;
        };
        double d = 0;
        bool ok = false;
        if (key == "time") {
            if ((ok = number(d, false, "1 s"))) time = static_cast<float>(d);
        } else if (key == "delay") {
            if ((ok = number(d, false, "no delay"))) delay = static_cast<float>(d);
        } else if (key == "speed") {
            // When number() fails, d is still 0, so the last branch is skipped and speed_ stays 0,
            // which means "use the time".
            if (isOscillation(kind)) bad("does not apply to this method", "the time");
            else if (number(d, false, "the time") && d == 0) bad("is zero", "the time");
            else if (d > 0) speed_ = static_cast<float>(d), ok = true;
        } else if (key == "easetype") {
            const auto e = v.isString() ? easeFromName(v.string()) : std::nullopt;
            if (e) ease = *e, ok = true;
            else bad(v.isString() ? "is not an ease type" : "is not a name", hashEaseName(ease));
        } else if (key == "looptype") {
            const std::string s = lower(v.string());
            if (v.isString() && s == "none") cycles = 1, ok = true;
            else if (v.isString() && s == "loop") cycles = -1, loop = LoopType::Restart, ok = true;
            else if (v.isString() && s == "pingpong") cycles = -1, loop = LoopType::Yoyo, ok = true;
            else bad("is not \"none\", \"loop\" or \"pingPong\"", "\"none\"");
        } else if (key == "ignoretimescale") {
            if (v.isBool()) ignoreTimeScale = v.boolean(), ok = true;
            else bad("is not true or false", "false");
        } else if (key == "islocal" && takesIsLocal(kind)) {
            if (v.isBool()) isLocal_ = v.boolean(), ok = true;
            else bad("is not true or false", "false");
        } else if (key == "space" && kind == Kind::MoveBy) {
            const std::string s = lower(v.string());
            if (v.isString() && (s == "self" || s == "world")) worldSpace_ = s == "world", ok = true;
            else bad("is not \"self\" or \"world\"", "\"self\"");
        } else if (key == "oncomplete") {
            // `ok` stays false for a callback, which keeps it out of `args`. Only the operation
            // name is recorded there.
            if (v.isCallback()) onCompleteFn_ = v.callback();
            else if (v.isString() && !v.string().empty()) onCompleteOp_ = v.string(), ok = true;
            else bad("is not an operation name or a callback", "none");
        } else if (key == "oncompleteparams") {
            if (v.isNumber() || v.isString() || v.isBool()) onCompleteArg_ = argJson(v), ok = true;
            else bad("is not a number, string or bool", "no argument");
        } else if (key == vecName) {
            if (v.isVec3() && finite(v.vec3())) {
                // x, y, z given earlier still win over the vector, as they do when given later.
                const Vec3 p = v.vec3();
                // Bits 1, 2 and 4 mark x, y and z given singly, and bit 8 marks the vector. With
                // position (10, 20, 30) and x = 5 the target is (5, 20, 30) in either order: x
                // first sets its bit and is skipped here, x later overwrites.
                if (!(axes_ & 1u)) target_.x = p.x;
                if (!(axes_ & 2u)) target_.y = p.y;
                if (!(axes_ & 4u)) target_.z = p.z;
                axes_ |= 8u;
                ok = true;
            } else {
                bad("is not a finite vector", kind == Kind::MoveTo || kind == Kind::ScaleTo || kind == Kind::RotateTo
                                                  ? "the current value"
                                                  : "no change");
            }
        } else if (key == "x" || key == "y" || key == "z") {
            if ((ok = number(d, true, "no change on that axis"))) {
                const unsigned bit = key == "x" ? 1u : key == "y" ? 2u : 4u;
                (key == "x" ? target_.x : key == "y" ? target_.y : target_.z) = static_cast<float>(d);
                axes_ |= bit;
            }
        } else {
            bad("is not a parameter of " + std::string(methodName(kind)), "nothing");
        }
        // Stored under the lower-cased key and only when accepted, so rebuilding from `args` does
        // not meet the rejected values again.
        if (ok) accepted[key] = argJson(v);
    }
    // The vector sets every axis the single-axis numbers did not.
    if (axes_ & 8u) axes_ = 7u;
    // The relative kinds and the oscillations are left out of this warning, because a target of
    // zero is simply no movement for them.
    if (axes_ == 0 && !isOscillation(kind) && kind != Kind::MoveBy && kind != Kind::RotateBy)
        warnParam(kind, where, vecName, "missing", "(and no x, y or z)", "the current value");

    tl_ = {};
    tl_.delay = detail::durationTicks(delay);
    tl_.duration = detail::durationTicks(time);
    tl_.cycles = cycles;
    tl_.loopType = loop;
    tl_.ease = ease;
    tl_.ignoreTimeScale = ignoreTimeScale;
    // Zero-length plays repeated forever would never come to an end. With a speed the length is
    // not known yet, so begin() makes the same check once it is.
    if (tl_.cycles < 0 && tl_.duration == 0 && speed_ == 0) {
        warnParam(kind, where, "time", "0", "with a loopType that repeats forever", "one play");
        tl_.cycles = 1;
    }
    tl_.play(target.engine().clock().frameCount);

    method = methodName(kind);
    args = accepted.dump();
}

// A tween made by addHashTween arrives configured and returns at once. Otherwise the tween is
// rebuilt here from `method` and `args`, passing through the same checks in configure.
void HashTweenComponent::awake() {
    if (configured_) return;
    const std::string where = gameObject().path();
    const auto k = kindFromName(method);
    if (!k) {
        spdlog::warn("HashTweenComponent on '{}': unknown method \"{}\"; the component removes itself", where, method);
        stopped_ = true;
        engine().destroy(*this);
        return;
    }
    Hash h;
    if (!args.empty()) {
        // Parsing is set not to throw and to allow comments. Broken text gives a discarded value,
        // handled below by running the method with its defaults.
        Json j = Json::parse(args, nullptr, false, true);
        if (j.is_discarded() || !j.is_object()) {
            spdlog::warn("{} on '{}': args are not a JSON object; using the defaults", methodName(*k), where);
        } else {
            for (const auto& [key, v] : j.items()) {
                if (v.is_boolean()) h.emplace_back(key, v.get<bool>());
                else if (v.is_number()) h.emplace_back(key, v.get<double>());
                else if (v.is_string()) h.emplace_back(key, v.get<std::string>());
                else if (v.is_array() && (v.size() == 2 || v.size() == 3) &&
                         std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_number(); }))
                    h.emplace_back(key, Vec3{v[0].get<float>(), v[1].get<float>(), v.size() == 3 ? v[2].get<float>() : 0.0f});
                else
                    warnParam(*k, where, key, v.dump(), "is not a number, bool, string or vector", "the default");
            }
        }
    }
    configure(*k, h, gameObject());
}

// Without this, a punch started halfway through another would take the swung-out pose as its rest
// value, and the object would drift a little with every interruption. haveRest_ also counts, so
// the value passes along a chain of tweens replaced before they began. Local and world values are
// not interchangeable, hence the isLocal_ check.
void HashTweenComponent::takeRestFrom(const HashTweenComponent& old) {
    if (!isOscillation(kind_) || old.kind_ != kind_ || !(old.began_ || old.haveRest_)) return;
    if (old.isLocal_ != isLocal_) return;
    track_.start = old.track_.start;
    haveRest_ = true;
}

void HashTweenComponent::begin() {
    began_ = true;
    Transform& tr = transform();
    using detail::Channel;
    using detail::Shape;
    // Axes that were not given keep their current value, so moveTo with only x leaves y and z as
    // they are when the tween begins.
    auto merged = [&](Vec3 now) {
        return Vec3{(axes_ & 1u) ? target_.x : now.x, (axes_ & 2u) ? target_.y : now.y, (axes_ & 4u) ? target_.z : now.z};
    };
    track_.shape = Shape::Lerp;
    switch (kind_) {
        case Kind::MoveTo: track_.channel = isLocal_ ? Channel::LocalPosition : Channel::Position; break;
        case Kind::MoveBy: track_.channel = Channel::Position; break;
        case Kind::ScaleTo: track_.channel = Channel::LocalScale; break;
        case Kind::RotateTo: track_.channel = isLocal_ ? Channel::LocalRotation : Channel::Rotation; break;
        case Kind::RotateBy: track_.channel = Channel::LocalRotation; break;
        case Kind::PunchScale: track_.channel = Channel::LocalScale, track_.shape = Shape::Punch; break;
        case Kind::PunchPosition: track_.channel = Channel::LocalPosition, track_.shape = Shape::Punch; break;
        case Kind::ShakePosition:
            track_.channel = isLocal_ ? Channel::LocalPosition : Channel::Position, track_.shape = Shape::Shake;
            break;
    }
    const Vec3 now = detail::readChannel(tr, track_.channel);
    if (track_.shape != Shape::Lerp) {
        if (!haveRest_) track_.start = now;
        // For a punch or shake this is the amount of the swing, not a place to arrive at.
        track_.end = target_;
        track_.vibrato = 7;  // a lively punch: out, back and a few smaller swings
        track_.elasticity = 1;
        return;
    }
    track_.start = now;
    switch (kind_) {
        case Kind::MoveBy: {
            Vec3 delta = target_;
            if (!worldSpace_) {
                // In "self" space the amount follows the object's own axes, so it is turned by the
                // object's z rotation at this moment. z passes through unchanged.
                const Vec2 turned = rotateDeg(delta.xy(), tr.rotationZ());
                delta.x = turned.x;
                delta.y = turned.y;
            }
            track_.end = now + delta;
            break;
        }
        case Kind::RotateTo: {
            const Vec3 goal = merged(now);
            // Each axis goes the short way: from 350 to 10 the difference -340 wraps to 20, so the
            // end is 370, not 10.
            track_.end = now + Vec3{wrap180(goal.x - now.x), wrap180(goal.y - now.y), wrap180(goal.z - now.z)};
            break;
        }
        // The amount counts full turns, so 0.25 is 90 degrees. It is not wrapped, so 2 really
        // turns twice.
        case Kind::RotateBy: track_.end = now + target_ * 360.0f; break;
        default: track_.end = merged(now); break;
    }
    if (speed_ > 0) {
        // A speed replaces any time that was given: a distance of 300 at speed 150 takes 2
        // seconds.
        tl_.duration = detail::durationTicks(length(track_.end - track_.start) / speed_);
        if (tl_.cycles < 0 && tl_.duration == 0) tl_.cycles = 1;  // nowhere to go: one play, not a spin
    }
}

// A negative result from either timeline call means there is nothing to play this frame. begin()
// has to run before the first run() and apply(), since it fills the track they work with. The pose
// is applied before finishPlay, so completion handlers see the object where this frame put it.
void HashTweenComponent::lateUpdate() {
    if (!configured_ || stopped_ || detail::objectDoomed(gameObject())) return;
    const Ticks dt = tl_.claimFrame(engine().clock());
    if (dt < 0) return;
    bool begun = false;
    const Ticks left = tl_.consumeDelay(dt, begun);
    if (left < 0) return;
    if (begun) begin();
    const auto p = tl_.run(left);
    track_.apply(transform(), p.eased);
    if (p.finished) finishPlay(true);
    else if (p.cyclesEnded > 0) finishPlay(false);
}

// Runs at the end of each play, though only once for a frame in which several cycles ended. On the
// last play the tween is marked stopped before any handler is called, so a handler that starts a
// new tween finds this one already finished.
void HashTweenComponent::finishPlay(bool last) {
    if (last) {
        stopped_ = true;
        engine().destroy(*this);
    }
    const Ref<HashTweenComponent> self(this);
    if (onCompleteFn_) {
        // Calls a copy, because the handler may reconfigure or remove this tween and so replace
        // the function while it is running. `self` then tells whether the component is still there
        // before its members are read again.
        const auto fn = onCompleteFn_;
        fn();
    }
    if (!self || onCompleteOp_.empty()) return;
    // Called on every component of the object that has the operation, as a message would be.
    std::vector<Ref<Component>> targets;
    // The targets are collected before any is called, since an operation may add or remove
    // components and upset this loop. Weak references let the second loop skip those that have
    // gone.
    for (const auto& c : gameObject().components())
        if (c.get() != this && c->classInfo().operation(onCompleteOp_)) targets.emplace_back(c.get());
    if (targets.empty()) {
        warnParam(kind_, gameObject().path(), "oncomplete", "\"" + onCompleteOp_ + "\"",
                  "is not an operation of any component on the object", "nothing");
        return;
    }
    for (const auto& r : targets) {
        Component* c = r.get();
        if (!c) continue;
        const std::string err = callOperation(*c, onCompleteOp_, onCompleteArg_);
        if (!err.empty()) spdlog::warn("{} on '{}': oncomplete: {}", methodName(kind_), gameObject().path(), err);
    }
}

HashTweenComponent& addHashTween(GameObject& o, Kind kind, const Hash& params) {
    auto fresh = std::make_unique<HashTweenComponent>();
    // Configured before it is added, so awake finds it ready, and the search below sees only the
    // older tweens.
    fresh->configure(kind, params, o);
    for (HashTweenComponent* old : o.getComponents<HashTweenComponent>()) {
        if (!old->configured_ || familyOf(old->kind_) != familyOf(kind)) continue;
        // The rest value must be taken before the old tween is marked stopped. The mark keeps it
        // from writing to the transform again, so two tweens of one family never compete.
        if (!old->stopped_) fresh->takeRestFrom(*old);
        old->stopped_ = true;
        o.engine().destroy(*old);
    }
    return static_cast<HashTweenComponent&>(o.addComponent(std::move(fresh)));
}

namespace HashTween {

// Stops tweens of every family and leaves the object in its present pose, without calling
// "oncomplete". Returns how many components were found.
int stop(GameObject& o) {
    int n = 0;
    for (HashTweenComponent* t : o.getComponents<HashTweenComponent>()) {
        t->stop();
        o.engine().destroy(*t);
        ++n;
    }
    return n;
}

void forgetWarnings() { warned().reset(); }

}  // namespace HashTween

}  // namespace spa
