// Tween time lines, tracks, the content tween component and the code tweens.
//
// Both kinds of tween run on detail::TweenTimeline (ticks, so endings are exact) and write
// through detail::TweenTrack. Code tweens live in a TweenDriver component on their target:
// the engine's lifecycle then gives us "paused while inactive" and "gone with the object"
// without a registry of our own, and the driver has no public constructor, so instantiate
// and the scene loader never copy or create one.
#include "platform/tween.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <spdlog/spdlog.h>

#include "platform/engine.hpp"
#include "platform/hash_tween.hpp"

namespace spa {

// ---- time lines and tracks -------------------------------------------------------------------

namespace detail {

// Rotation mixes two sources: x and y come from the local Euler angles, z from rotationZ().
// writeChannel splits the value the same way, so a start value captured here can be written back
// through the same channel. Keep the two switches in step.
Vec3 readChannel(const Transform& t, Channel c) {
    switch (c) {
        case Channel::LocalPosition: return t.localPosition();
        case Channel::Position: return t.position();
        case Channel::LocalScale: return t.localScale();
        case Channel::Rotation: {
            Vec3 e = t.localEulerAngles();
            e.z = t.rotationZ();
            return e;
        }
        case Channel::LocalRotation: return t.localEulerAngles();
    }
    return {};
}

void writeChannel(Transform& t, Channel c, Vec3 v) {
    switch (c) {
        case Channel::LocalPosition: t.setLocalPosition(v); break;
        case Channel::Position: t.setPosition(v); break;
        case Channel::LocalScale: t.setLocalScale(v); break;
        case Channel::Rotation: {
            // Starting from the current angles keeps the local z as it is during the first write.
            // The tweened z goes in last, through setRotationZ, so the Euler write cannot replace
            // it.
            Vec3 e = t.localEulerAngles();
            e.x = v.x;
            e.y = v.y;
            t.setLocalEulerAngles(e);
            t.setRotationZ(v.z);
            break;
        }
        case Channel::LocalRotation: t.setLocalEulerAngles(v); break;
    }
}

// Groups channels that write the same part of a transform: 0 for position, 1 for scale, 2 for
// rotation. Tween::start compares these numbers, so a new localMove also replaces a running move.
int propertyOf(Channel c) {
    switch (c) {
        case Channel::LocalPosition:
        case Channel::Position: return 0;
        case Channel::LocalScale: return 1;
        case Channel::Rotation:
        case Channel::LocalRotation: return 2;
    }
    return -1;
}

namespace {
// Returns the end points without arithmetic, because a + (b - a) can round. In single precision, a
// = 1e8 and b = 1 would give 0 at p = 1 instead of 1.
Vec3 mixExact(Vec3 a, Vec3 b, float p) {
    if (p == 0.0f) return a;
    if (p == 1.0f) return b;
    return a + (b - a) * p;
}
}  // namespace

// Takes eased progress. For Lerp `end` is the final value, while for Punch and Shake it is an
// amplitude added to `start`, the rest value the object comes back to.
void TweenTrack::apply(Transform& t, float p) const {
    switch (shape) {
        case Shape::Lerp: writeChannel(t, channel, mixExact(start, end, p)); break;
        case Shape::Punch: {
            const float k = punchCurve(p, vibrato, elasticity);
            writeChannel(t, channel, k == 0.0f ? start : start + end * k);
            break;
        }
        case Shape::Shake: {
            // The last write is the rest value itself, with no random offset left over and no
            // numbers drawn from the engine.
            if (p >= 1.0f) {
                writeChannel(t, channel, start);
                break;
            }
            Engine& e = t.gameObject().engine();
            // The swing fades linearly, and clamping p at 0 keeps it from growing beyond `end`.
            // With p = 0.25, end.x = 2 and a jitter of -0.5, the x offset is 2 * -0.5 * 0.75 =
            // -0.75.
            const float left = 1.0f - std::max(p, 0.0f);
            // Braced initialisers are evaluated left to right, so x, y and z take their random
            // numbers in a fixed order. Plain function arguments would not promise that.
            const Vec3 jitter{e.randomRange(-1.0f, 1.0f), e.randomRange(-1.0f, 1.0f), e.randomRange(-1.0f, 1.0f)};
            writeChannel(t, channel, start + Vec3{end.x * jitter.x, end.y * jitter.y, end.z * jitter.z} * left);
            break;
        }
    }
}

// `accounted` is the last frame whose time counts as used. Passing the current frame makes the
// first advance happen next frame; passing the one before lets this frame's delta count too.
// Delay, duration and cycles are not touched, so they keep what was set before.
void TweenTimeline::play(std::int64_t accounted) {
    phase = Phase::Delaying;
    paused = false;
    waited = 0;
    elapsed = 0;
    accountedFrame = accounted;
}

// Hands out each frame's delta at most once and returns -1 when there is nothing to do. Zero is a
// real answer (a stopped game clock, say) and still leads to a step. A paused timeline claims
// nothing, so after a resume only the current frame's delta counts, not the time spent paused.
Ticks TweenTimeline::claimFrame(const Clock& c) {
    if (paused || (phase != Phase::Delaying && phase != Phase::Running)) return -1;
    if (accountedFrame >= c.frameCount) return -1;
    accountedFrame = c.frameCount;
    return std::max<Ticks>(0, ignoreTimeScale ? c.realDelta : c.gameDelta);
}

// Returns -1 while the delay lasts, otherwise the part of dt left for running. With delay 100,
// waited 90 and dt 16, the delay takes 10 and 6 is returned. `begun` is true only on the call that
// crosses from delaying to running, which is when callers capture start values.
Ticks TweenTimeline::consumeDelay(Ticks dt, bool& begun) {
    begun = false;
    if (phase == Phase::Running) return dt;
    if (phase != Phase::Delaying) return -1;
    const Ticks left = delay - waited;
    if (left > dt) {
        waited += dt;
        return -1;
    }
    waited = delay;
    phase = Phase::Running;
    elapsed = 0;
    begun = true;
    // `left` is negative when the delay was shortened after part of it had passed, as
    // TweenHandle::delay allows. The clamp stops that surplus from being added to the running
    // time: waited 50 and delay 30 still give back just dt.
    return dt - std::max<Ticks>(left, 0);
}

// Advances by dt and reports eased progress, cycles ended and unused time. With duration 100,
// cycles 3, elapsed 250 and dt 80, the total of 330 passes 300: one cycle ended, finished,
// overflow 30, and elapsed is set back to 300.
TweenTimeline::Progress TweenTimeline::run(Ticks dt) {
    Progress p;
    if (phase != Phase::Running) return p;
    // At least 1, so a zero duration never divides by zero below.
    const Ticks d = std::max<Ticks>(duration, 1);
    const auto done = [&](Ticks e) -> std::int64_t {
        if (duration <= 0 && cycles > 0) return cycles;
        const std::int64_t k = e / d;
        return cycles > 0 ? std::min<std::int64_t>(k, cycles) : k;
    };
    const std::int64_t before = done(elapsed);
    // Saturates instead of adding past the largest tick value, since signed overflow is undefined.
    elapsed = dt > std::numeric_limits<Ticks>::max() - elapsed ? std::numeric_limits<Ticks>::max() : elapsed + dt;
    const std::int64_t after = done(elapsed);
    p.cyclesEnded = after - before;
    if (cycles > 0 && after >= cycles) {
        // elapsed >= duration * cycles here, so the product fits.
        const Ticks total = duration <= 0 ? 0 : duration * cycles;
        p.finished = true;
        p.overflow = elapsed - total;
        elapsed = total;
        phase = Phase::Done;
        // A yoyo with an even number of cycles ends where it started: 2 cycles give 0, 3 cycles
        // give 1. The end value skips ease(), so mixExact returns an exact end point.
        const bool endsBackwards = loopType == LoopType::Yoyo && (cycles - 1) % 2 == 1;
        p.eased = endsBackwards ? 0.0f : 1.0f;
        return p;
    }
    // The remainder is taken in whole ticks before converting, so a long-running loop loses no
    // precision. With duration 100 and elapsed 130, a yoyo is in cycle 1 at 0.3 and runs
    // backwards, giving 0.7.
    const std::int64_t k = elapsed / d;
    double raw = static_cast<double>(elapsed % d) / static_cast<double>(d);
    if (loopType == LoopType::Yoyo && k % 2 == 1) raw = 1.0 - raw;
    p.eased = spa::ease(ease, static_cast<float>(raw));
    return p;
}

// Jumps to the end whatever the elapsed time. An endless tween has no last cycle, so it ends at 1
// even as a yoyo. The phase is not checked here; callers do that first.
TweenTimeline::Progress TweenTimeline::finishNow() {
    Progress p;
    p.finished = true;
    const bool endsBackwards = cycles > 0 && loopType == LoopType::Yoyo && (cycles - 1) % 2 == 1;
    p.eased = endsBackwards ? 0.0f : 1.0f;
    phase = Phase::Done;
    paused = false;
    return p;
}

// Negative, zero, infinite and NaN times all become 0 ticks.
Ticks durationTicks(float seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return secondsToTicks(std::min(static_cast<double>(seconds), 1e7));  // 1e7 s: months, and no overflow
}

// Negative means forever and is stored as -1. Both 0 and 1 mean a single pass, and 5 stays 5.
int cyclesFromLoops(int loops) {
    if (loops < 0) return -1;
    return std::max(loops, 1);
}

// Looks at the ancestors too, because a pending destroy on a parent takes the child with it while
// the child's own flag may still be clear.
bool objectDoomed(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->destroyPending()) return true;
    return false;
}

// A tween started from code; owned by the TweenDriver of its object.
struct CodeTween {
    TweenTimeline tl;
    TweenTrack track;
    // The requested end value of a Lerp. track.end is worked out from it in beginCode, once the
    // start value is known.
    Vec3 target{};
    unsigned axes = 7;      // bits x, y, z of `target` that are set (the rest keep the start value)
    // Set by beginCode. From then on the delay can no longer be changed, and completing does not
    // capture the start again.
    bool began = false;
    bool haveRest = false;  // a punch that took over its rest value from the one it replaced
    Ref<GameObject> owner;
    std::function<void()> onComplete;
};

}  // namespace detail

// ---- content tweens ------------------------------------------------------------------------

namespace {

using Phase = detail::TweenTimeline::Phase;

detail::Channel channelOf(TweenType t) {
    switch (t) {
        case TweenType::LocalMove: return detail::Channel::LocalPosition;
        case TweenType::Move: return detail::Channel::Position;
        case TweenType::Scale: return detail::Channel::LocalScale;
        case TweenType::Rotate: return detail::Channel::Rotation;
        case TweenType::LocalRotate: return detail::Channel::LocalRotation;
        case TweenType::PunchScale: return detail::Channel::LocalScale;
        case TweenType::PunchPosition: return detail::Channel::LocalPosition;
    }
    return detail::Channel::LocalPosition;
}

bool isPunch(TweenType t) { return t == TweenType::PunchScale || t == TweenType::PunchPosition; }

}  // namespace

void TweenAnimation::bind(ClassBuilder<TweenAnimation>& b) {
    b.field("id", &TweenAnimation::id)
        .field("type", &TweenAnimation::type,
               {{"LocalMove", 0}, {"Move", 1}, {"Scale", 2}, {"Rotate", 3}, {"LocalRotate", 4}, {"PunchScale", 5},
                {"PunchPosition", 6}})
        .field("from", &TweenAnimation::from)
        .field("to", &TweenAnimation::to)
        .field("useFrom", &TweenAnimation::useFrom)
        .field("relative", &TweenAnimation::relative)
        .field("duration", &TweenAnimation::duration)
        .field("delay", &TweenAnimation::delay)
        .field("ease", &TweenAnimation::ease, easeNames())
        .field("loops", &TweenAnimation::loops)
        .field("loopType", &TweenAnimation::loopType, {{"Restart", 0}, {"Yoyo", 1}})
        .field("autoPlay", &TweenAnimation::autoPlay)
        .field("ignoreTimeScale", &TweenAnimation::ignoreTimeScale)
        .field("afterPrevious", &TweenAnimation::afterPrevious)
        .field("punch", &TweenAnimation::punch)
        .field("vibrato", &TweenAnimation::vibrato)
        .field("elasticity", &TweenAnimation::elasticity)
        .field("onComplete", &TweenAnimation::onComplete)
        .op("restart", &TweenAnimation::restartGroup)
        .op("play", &TweenAnimation::playGroup)
        .op("pause", &TweenAnimation::pauseGroup)
        .op("complete", &TweenAnimation::completeGroup)
        .op("kill", &TweenAnimation::killGroup)
        .op("restartById", &TweenAnimation::restartById)
        .op("playById", &TweenAnimation::playById)
        .op("pauseById", &TweenAnimation::pauseById)
        .op("completeById", &TweenAnimation::completeById)
        .op("killById", &TweenAnimation::killById);
}

// Keeps the order getComponents gives, which is the order link() uses to build chains.
std::vector<TweenAnimation*> TweenAnimation::group(const GameObject& o, std::string_view which) {
    std::vector<TweenAnimation*> out;
    for (TweenAnimation* t : o.getComponents<TweenAnimation>())
        if (t->id == which) out.push_back(t);
    return out;
}

// Rebuilds both links from scratch for the whole group. For A, B (afterPrevious) and C, A and B
// point at each other while C stands alone. The first tween has no predecessor even if it sets
// afterPrevious.
void TweenAnimation::link(const std::vector<TweenAnimation*>& g) {
    for (std::size_t i = 0; i < g.size(); ++i) {
        g[i]->prev_ = (i > 0 && g[i]->afterPrevious) ? g[i - 1] : nullptr;
        g[i]->next_ = (i + 1 < g.size() && g[i + 1]->afterPrevious) ? g[i + 1] : nullptr;
    }
}

// Runs each time the tween is played or queued, so edited timing fields take effect at the next
// start and not in the middle of a run.
void TweenAnimation::setUpTimeline() {
    // Content mistakes are reported once per tween, then played with a safe value.
    auto bad = [this](const char* what, float v) {
        warnings_(what, "tween '{}' on '{}': {} {} is not a time in seconds; using 0", id, gameObject().path(), what, v);
    };
    if (!std::isfinite(duration) || duration < 0) bad("duration", duration);
    if (!std::isfinite(delay) || delay < 0) bad("delay", delay);
    if (loops < 0 && detail::durationTicks(duration) == 0)
        warnings_("forever", "tween '{}' on '{}' repeats forever but lasts no time; it plays once", id,
                  gameObject().path());
    tl_.delay = detail::durationTicks(delay);
    tl_.duration = detail::durationTicks(duration);
    tl_.cycles = detail::cyclesFromLoops(loops);
    // Zero-length cycles that repeat forever would never reach an end in run(), so onComplete and
    // the next tween in the chain would never come.
    if (tl_.cycles < 0 && tl_.duration == 0) tl_.cycles = 1;
    tl_.loopType = loopType;
    tl_.ease = ease;
    tl_.ignoreTimeScale = ignoreTimeScale;
}

// Built anew for each write, so changes to `to` or `punch` show at the next step even while
// running. A relative end is measured from the start: start 5 and to 2 end at 7.
detail::TweenTrack TweenAnimation::track() const {
    detail::TweenTrack tr;
    tr.channel = channelOf(type);
    tr.start = useFrom ? from : capturedStart_;
    if (isPunch(type)) {
        tr.shape = detail::Shape::Punch;
        tr.end = punch;
    } else {
        tr.shape = detail::Shape::Lerp;
        tr.end = relative ? tr.start + to : to;
    }
    tr.vibrato = vibrato;
    tr.elasticity = elasticity;
    return tr;
}

// Without `from` or an earlier capture there is no start value to go back to, so the object is
// left where it is.
void TweenAnimation::rewind() {
    if (useFrom || haveStart_) track().apply(transform(), 0.0f);
}

void TweenAnimation::playNow(std::int64_t accounted) {
    setUpTimeline();
    tl_.play(accounted);
}

// No time passes in this phase, as claimFrame refuses it. The predecessor's end() starts the
// tween, or lateUpdate does if the predecessor has gone.
void TweenAnimation::waitForPrevious() {
    setUpTimeline();
    tl_.phase = Phase::Waiting;
    tl_.paused = false;
    tl_.waited = tl_.elapsed = 0;
}

// Marks the current frame as used, then steps by the predecessor's leftover time. If that one
// finished 6 ticks before the end of the frame, this one starts 6 ticks in, so chains do not drift
// and its own lateUpdate cannot count the frame twice.
void TweenAnimation::beginAfterPrevious(Ticks overflow) {
    prev_ = nullptr;
    playNow(engine().clock().frameCount);
    step(overflow);
}

void TweenAnimation::step(Ticks dt) {
    bool begun = false;
    const Ticks left = tl_.consumeDelay(dt, begun);
    if (left < 0) return;
    // The start is captured after the delay, from wherever the object is by then. It is kept until
    // a kill, so a restart goes back to the same place and not to the current one.
    if (begun && !useFrom && !haveStart_) {
        capturedStart_ = detail::readChannel(transform(), channelOf(type));
        haveStart_ = true;
    }
    const auto p = tl_.run(left);
    track().apply(transform(), p.eased);
    if (p.finished) end(p.overflow);
}

void TweenAnimation::end(Ticks overflow) {
    // The callback may destroy this component, so `self` has to be checked before any member is
    // read again.
    const Ref<TweenAnimation> self(this);
    invokeBindings(onComplete);
    if (!self || tl_.phase != Phase::Done) return;  // the callback may have restarted us
    TweenAnimation* n = next_.get();
    // The callback may also have relinked or started the next tween. It is begun only if it still
    // waits for this very tween.
    if (n && n->tl_.phase == Phase::Waiting && n->prev_.get() == this) n->beginAfterPrevious(overflow);
}

void TweenAnimation::completeNow() {
    if (tl_.phase == Phase::Done) return;
    // finishNow needs the cycle count and loop type to pick the end value, and an idle tween may
    // not have copied them from its fields yet.
    if (tl_.phase == Phase::Idle) setUpTimeline();
    if (!useFrom && !haveStart_) {
        capturedStart_ = detail::readChannel(transform(), channelOf(type));
        haveStart_ = true;
    }
    prev_ = nullptr;
    const auto p = tl_.finishNow();
    track().apply(transform(), p.eased);
    end(0);
}

// Leaves the object at its present value and runs no callback. Dropping the captured start makes
// the next play begin from wherever the object is then.
void TweenAnimation::killNow() {
    tl_.phase = Phase::Idle;
    tl_.paused = false;
    haveStart_ = false;
    prev_ = nullptr;
}

void TweenAnimation::start() {
    // A tween that was already played, say by another component's start, is not begun a second
    // time.
    if (!autoPlay || tl_.phase != Phase::Idle) return;
    link(group(gameObject(), id));
    // Counted from the frame before: the tween plays from the moment its object went live.
    const std::int64_t accounted = engine().clock().frameCount - 1;
    if (TweenAnimation* p = prev_.get()) {
        // A predecessor that has already finished will not call end() again, so waiting for it
        // would last forever.
        if (p->finished()) {
            prev_ = nullptr;
            playNow(accounted);
        } else {
            waitForPrevious();
        }
        return;
    }
    rewind();
    playNow(accounted);
}

void TweenAnimation::lateUpdate() {
    if (detail::objectDoomed(gameObject())) return;
    if (tl_.phase == Phase::Waiting) {
        if (!tl_.paused && !prev_) beginAfterPrevious(0);  // the step before was removed
        return;
    }
    const Ticks dt = tl_.claimFrame(engine().clock());
    if (dt >= 0) step(dt);
}

bool TweenAnimation::restart(GameObject& o, std::string_view which) {
    const auto g = group(o, which);
    if (g.empty()) {
        spdlog::debug("no tween '{}' on '{}' to restart", which, o.path());
        return false;
    }
    link(g);
    // Jump back to the start values, so that on a property several tweens move, the one that
    // moves it first wins: later steps first, then delayed tweens, then those that move now.
    for (auto it = g.rbegin(); it != g.rend(); ++it)
        if ((*it)->prev_) (*it)->rewind();
    // For example, A starts from x 0 and B, chained after it, from x 10. The pass above writes 10
    // and a later pass writes 0, so the object shows A's start.
    for (TweenAnimation* t : g)
        if (!t->prev_ && detail::durationTicks(t->delay) > 0) t->rewind();
    for (TweenAnimation* t : g)
        if (!t->prev_ && detail::durationTicks(t->delay) == 0) t->rewind();
    // The current frame counts as used, so the start values just written stay until the next
    // frame.
    const std::int64_t frame = o.engine().clock().frameCount;
    for (TweenAnimation* t : g) {
        if (t->prev_) t->waitForPrevious();
        else t->playNow(frame);
    }
    return true;
}

// Resumes paused tweens and starts idle ones. A finished tween is not played again; that takes
// restart().
bool TweenAnimation::play(GameObject& o, std::string_view which) {
    const auto g = group(o, which);
    if (g.empty()) return false;
    link(g);
    const std::int64_t frame = o.engine().clock().frameCount;
    for (TweenAnimation* t : g) {
        if (t->tl_.active()) {
            t->tl_.paused = false;
        } else if (t->tl_.phase == Phase::Idle) {
            TweenAnimation* p = t->prev_.get();
            // The predecessor's end() has already passed, so this tween is begun here directly.
            if (p && p->finished()) {
                t->beginAfterPrevious(0);
            } else if (p) {
                t->waitForPrevious();
            } else {
                t->rewind();
                t->playNow(frame);
            }
        }
    }
    return true;
}

// The result tells whether such tweens exist, not whether one was running.
bool TweenAnimation::pause(GameObject& o, std::string_view which) {
    const auto g = group(o, which);
    for (TweenAnimation* t : g)
        if (t->tl_.active()) t->tl_.paused = true;
    return !g.empty();
}

// Goes through the group in component order, so when several tweens write the same property the
// last one decides the final value.
bool TweenAnimation::complete(GameObject& o, std::string_view which) {
    const auto g = group(o, which);
    if (g.empty()) return false;
    link(g);
    for (TweenAnimation* t : g) {
        const Ref<TweenAnimation> alive(t);
        if (alive) t->completeNow();
    }
    return true;
}

bool TweenAnimation::kill(GameObject& o, std::string_view which) {
    const auto g = group(o, which);
    for (TweenAnimation* t : g) t->killNow();
    return !g.empty();
}

bool TweenAnimation::isPlaying(const GameObject& o, std::string_view which) {
    for (TweenAnimation* t : group(o, which))
        if (t->tl_.playing()) return true;
    return false;
}

// ---- code tweens ---------------------------------------------------------------------------

namespace {

// Runs when the delay is over, so the start is the value at that moment. Axes not set in `axes`
// get equal start and end values: with axes 4, a current value of (10, 20, 30) and target z 90,
// the end is (10, 20, 90).
void beginCode(detail::CodeTween& t, Transform& tr) {
    t.began = true;
    const Vec3 now = detail::readChannel(tr, t.track.channel);
    if (t.track.shape == detail::Shape::Lerp) {
        t.track.start = now;
        t.track.end = {(t.axes & 1u) ? t.target.x : now.x, (t.axes & 2u) ? t.target.y : now.y,
                       (t.axes & 4u) ? t.target.z : now.z};
    } else if (!t.haveRest) {
        t.track.start = now;
    }
}

void finishCode(detail::CodeTween& t) {
    if (t.onComplete) {
        const auto fn = t.onComplete;  // the callback may replace it
        fn();
    }
}

// The value is written before the callback runs, so onComplete sees the object at its end
// position.
void stepCode(detail::CodeTween& t, Transform& tr, Ticks dt) {
    bool begun = false;
    const Ticks left = t.tl.consumeDelay(dt, begun);
    if (left < 0) return;
    if (begun) beginCode(t, tr);
    const auto p = t.tl.run(left);
    t.track.apply(tr, p.eased);
    if (p.finished) finishCode(t);
}

void completeCode(detail::CodeTween& t) {
    GameObject* o = t.owner.get();
    if (!o || !t.tl.active() || detail::objectDoomed(*o)) return;
    // A tween still in its delay has no start value yet, and a Lerp has no end value either.
    // Without this the track would write its defaults.
    if (!t.began) beginCode(t, o->transform());
    const auto p = t.tl.finishNow();
    t.track.apply(o->transform(), p.eased);
    finishCode(t);
}

// Drives the code tweens of its object. Not default-constructible on purpose: the scene
// loader and instantiate cannot make one, so copies of an object never inherit its tweens.
class TweenDriver final : public Component {
    SPA_COMPONENT(TweenDriver, Component)
public:
    explicit TweenDriver(int /*made by Tween only*/) {}
    std::vector<std::shared_ptr<detail::CodeTween>> tweens;

    void lateUpdate() override {
        if (detail::objectDoomed(gameObject())) return;
        const Clock& c = engine().clock();
        // Index loop over shared copies: a callback may start more tweens on this object.
        for (std::size_t i = 0; i < tweens.size(); ++i) {
            // The copy matters: a push_back from a callback can move the vector's storage, and the
            // tween must outlive its own callback.
            const std::shared_ptr<detail::CodeTween> t = tweens[i];
            // Tweens added by a callback are reached by this same loop, but they were started with
            // the current frame as used, so they get -1 and first move next frame.
            const Ticks dt = t->tl.claimFrame(c);
            if (dt >= 0) stepCode(*t, transform(), dt);
        }
        // Done after the loop so that indices stay valid. Removing the shared pointer also empties
        // the handles, which hold weak ones.
        std::erase_if(tweens, [](const auto& t) { return !t->tl.active(); });
    }
};

}  // namespace

TweenHandle Tween::start(GameObject& o, detail::Channel ch, detail::Shape shape, Vec3 end, unsigned axes,
                         float duration, int vibrato, float elasticity) {
    auto* driver = o.getComponent<TweenDriver>();
    if (!driver) driver = &o.addComponent<TweenDriver>(0);
    auto t = std::make_shared<detail::CodeTween>();
    t->owner = &o;
    t->tl.duration = detail::durationTicks(duration);
    t->tl.ease = Ease::OutQuad;
    // Nothing moves before the next frame, which leaves time to chain delay(), ease() and loops()
    // on the returned handle.
    t->tl.play(o.engine().clock().frameCount);
    t->track.channel = ch;
    t->track.shape = shape;
    t->track.vibrato = vibrato;
    t->track.elasticity = elasticity;
    t->axes = axes;
    if (shape == detail::Shape::Lerp) t->target = end;
    else t->track.end = end;
    for (const auto& old : driver->tweens) {
        // Only a tween of the same shape on the same property is replaced, so a punch on the scale
        // can run alongside a scale Lerp.
        if (!old->tl.active() || old->track.shape != shape || detail::propertyOf(old->track.channel) != detail::propertyOf(ch))
            continue;
        // In mid-punch the object is away from its rest value. If the rest scale is 1 and the old
        // punch shows 1.2, capturing now would make 1.2 the new rest, and repeated punches would
        // creep. The old start is taken over instead, but only on the same channel, since local
        // and world values differ.
        if (shape != detail::Shape::Lerp && (old->began || old->haveRest) && old->track.channel == ch) {
            t->track.start = old->track.start;
            t->haveRest = true;
        }
        // The replaced tween does not run its onComplete. The driver drops it at the end of its
        // next update.
        old->tl.phase = Phase::Idle;
    }
    driver->tweens.push_back(t);
    return TweenHandle(t);
}

// The final 10 and 1 fill the vibrato and elasticity parameters, which a Lerp never reads. The
// same goes for the other Lerp starters below.
TweenHandle Tween::localMove(GameObject& o, Vec3 to, float duration) {
    return start(o, detail::Channel::LocalPosition, detail::Shape::Lerp, to, 7, duration, 10, 1);
}
TweenHandle Tween::move(GameObject& o, Vec3 to, float duration) {
    return start(o, detail::Channel::Position, detail::Shape::Lerp, to, 7, duration, 10, 1);
}
TweenHandle Tween::scale(GameObject& o, Vec3 to, float duration) {
    return start(o, detail::Channel::LocalScale, detail::Shape::Lerp, to, 7, duration, 10, 1);
}
// Axis mask 4 sets only z, so x and y stay as they are when the tween begins.
TweenHandle Tween::rotateZ(GameObject& o, float degrees, float duration) {
    return start(o, detail::Channel::LocalRotation, detail::Shape::Lerp, {0, 0, degrees}, 4, duration, 10, 1);
}
TweenHandle Tween::punchScale(GameObject& o, Vec3 punch, float duration, int vibrato, float elasticity) {
    return start(o, detail::Channel::LocalScale, detail::Shape::Punch, punch, 7, duration, vibrato, elasticity);
}
TweenHandle Tween::punchPosition(GameObject& o, Vec3 punch, float duration, int vibrato, float elasticity) {
    return start(o, detail::Channel::LocalPosition, detail::Shape::Punch, punch, 7, duration, vibrato, elasticity);
}

// Returns how many tweens were active when their turn came. Without `complete` the object stays at
// its present value and no callback runs. Tweens started by a callback are not in the copied list,
// so they survive.
int Tween::kill(GameObject& o, bool complete) {
    auto* driver = o.getComponent<TweenDriver>();
    if (!driver) return 0;
    const auto list = driver->tweens;  // completing may start new tweens
    int n = 0;
    for (const auto& t : list) {
        if (!t->tl.active()) continue;
        ++n;
        if (complete) completeCode(*t);
        t->tl.phase = Phase::Idle;
    }
    return n;
}

// Ignored once the tween has begun, because its start value is already captured. Like the other
// setters, it does nothing after the tween is gone.
TweenHandle& TweenHandle::delay(float seconds) {
    if (auto t = tween_.lock(); t && !t->began) t->tl.delay = detail::durationTicks(seconds);
    return *this;
}
// Applies from the next step, even in mid-run, so a late change can make the value jump.
TweenHandle& TweenHandle::ease(Ease e) {
    if (auto t = tween_.lock()) t->tl.ease = e;
    return *this;
}
TweenHandle& TweenHandle::loops(int n, LoopType type) {
    if (auto t = tween_.lock()) {
        t->tl.cycles = detail::cyclesFromLoops(n);
        t->tl.loopType = type;
    }
    return *this;
}
TweenHandle& TweenHandle::ignoreTimeScale(bool on) {
    if (auto t = tween_.lock()) t->tl.ignoreTimeScale = on;
    return *this;
}
TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (auto t = tween_.lock()) t->onComplete = std::move(fn);
    return *this;
}
// Stops in place, without writing an end value or calling onComplete.
void TweenHandle::kill() {
    if (auto t = tween_.lock()) t->tl.phase = Phase::Idle;
}
void TweenHandle::complete() {
    if (auto t = tween_.lock()) completeCode(*t);
}
bool TweenHandle::isPlaying() const {
    const auto t = tween_.lock();
    if (!t || !t->tl.playing()) return false;
    // A doomed object's driver no longer advances its tweens, so they do not count as playing even
    // though their timelines have not ended.
    const GameObject* o = t->owner.get();
    return o && !detail::objectDoomed(*o);
}

// ---- registration --------------------------------------------------------------------------

void registerTweenComponents() {
    // TweenDriver is not added here; Tween::start attaches one to an object when it is first
    // needed.
    Registry::instance().add<TweenAnimation>();
    Registry::instance().add<HashTweenComponent>();
}

}  // namespace spa
