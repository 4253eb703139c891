// Tweens: a property of an object eased from one value to another over time.
//
// Two ways in, one time line underneath:
//
// * TweenAnimation, scene content. One component per tween, several on an object; each has
//   an id ("Open", "Close", "Movein", "Flip"...) and the game restarts them by id:
//   TweenAnimation::restart(panel, "Open"). One component per tween (rather than a list
//   field) because content fields cannot nest structs, and because it makes every tween a
//   thing the scene file, the driver and the debug dump can name.
// * Tween::localMove(obj, to, 1.0f).ease(Ease::OutBack).onComplete(...): the same tweens
//   started from code. They are driven by a hidden component the first code tween adds to
//   its target object, so they share the object's fate: destroyed with it (their handles go
//   quiet), paused while it is inactive, copied by nobody (instantiate skips the driver).
//
// Hash-configured tweens (platform/hash_tween.hpp) use the same time line and tracks.
//
// Rules every tween here follows:
// - Time is counted in ticks, the scaled game clock (or the real one with ignoreTimeScale),
//   in lateUpdate, after the sequences step. A tween played during frame N (or between
//   frames N and N+1) first moves in frame N+1, by that frame's time; the frame it ends on
//   writes the target value exactly (a 1 s tween at 60 fps lands on frame 60). An autoPlay
//   tween also counts the frame its component starts in: it plays from the moment the scene
//   (or its object) went live.
// - Start values ("from the current value") are read when the tween begins moving: the first
//   lateUpdate after it is played once its delay is over. A TweenAnimation keeps them for later
//   restarts, so restarting "Open" plays from the same closed place every time (kill forgets
//   them).
// - An inactive object's tweens wait; a disabled TweenAnimation waits. An object that is being
//   destroyed stops its tweens at once: no more writes, no onComplete.
// - loops counts plays: 0 or 1 plays once, n plays n times, -1 repeats forever. Yoyo plays
//   every second time backwards (the ease runs backwards too), so loops 2 Yoyo goes there and
//   back and ends where it started.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/easing.hpp"
#include "platform/object.hpp"
#include "platform/reflection.hpp"
#include "platform/time.hpp"

namespace spa {

// Registers TweenAnimation and HashTweenComponent (safe to call more than once).
void registerTweenComponents();

enum class TweenType {
    LocalMove,      // local position
    Move,           // world position
    Scale,          // local scale
    Rotate,         // world rotation (z turns the image; x and y are set as local angles)
    LocalRotate,    // local euler angles
    PunchScale,     // local scale punched by `punch` and back
    PunchPosition,  // local position punched by `punch` and back
};

enum class LoopType { Restart, Yoyo };

namespace detail {

// The property a tween writes, and how it moves through it.
enum class Channel { LocalPosition, Position, LocalScale, Rotation, LocalRotation };
enum class Shape { Lerp, Punch, Shake };

Vec3 readChannel(const Transform& t, Channel c);
void writeChannel(Transform& t, Channel c, Vec3 v);
// Channels that write the same property (world and local position are one property).
int propertyOf(Channel c);

struct TweenTrack {
    Channel channel = Channel::LocalPosition;
    Shape shape = Shape::Lerp;
    Vec3 start{};  // lerp: the start value; punch and shake: the rest value
    Vec3 end{};    // lerp: the end value; punch and shake: the strength
    int vibrato = 10;
    float elasticity = 1;
    // Writes the value at eased progress p. Lerp writes start at p == 0 and end at p == 1
    // exactly; punch and shake write the rest value at both ends.
    void apply(Transform& t, float p) const;
};

// Delay, then `cycles` plays of `duration`, in ticks of the clock the tween runs on.
struct TweenTimeline {
    enum class Phase { Idle, Waiting, Delaying, Running, Done };
    struct Progress {
        float eased = 0;
        std::int64_t cyclesEnded = 0;  // plays that ended during this step
        bool finished = false;
        Ticks overflow = 0;            // time past the end (handed to the next step of a sequence)
    };

    Ticks delay = 0;
    Ticks duration = 0;
    int cycles = 1;  // negative: forever
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Linear;
    bool ignoreTimeScale = false;

    Phase phase = Phase::Idle;
    bool paused = false;
    Ticks waited = 0;   // of the delay
    Ticks elapsed = 0;  // since the delay ended
    std::int64_t accountedFrame = -1;  // the last frame whose time this tween has counted

    // Starts from the top; time up to and including frame `accounted` does not count.
    void play(std::int64_t accounted);
    bool active() const { return phase == Phase::Waiting || phase == Phase::Delaying || phase == Phase::Running; }
    bool playing() const { return active() && !paused; }
    // Claims this frame's time: the ticks to advance, or -1 when the frame was counted
    // already or the tween is paused, waiting or not playing.
    Ticks claimFrame(const Clock& c);
    // Counts the delay down: the ticks left over for running, or -1 while still delaying.
    // `begun` turns true on the call that ends the delay (the moment to read start values).
    Ticks consumeDelay(Ticks dt, bool& begun);
    Progress run(Ticks dt);
    Progress finishNow();
};

Ticks durationTicks(float seconds);  // negative or non-finite reads as 0
int cyclesFromLoops(int loops);      // 0/1 once, n times, negative forever
bool objectDoomed(const GameObject& o);  // it or an ancestor is being destroyed

struct CodeTween;

}  // namespace detail

// ---- content tweens ------------------------------------------------------------------------

// One tween of an object, restarted by id. Several tweens with one id play together; a tween
// with afterPrevious set is the next step of a sequence instead: it begins when the tween
// declared before it with the same id has finished (its own delay counts from there), so
// "Open" can be "slide in, then punch". Punch tweens take their rest value from `from`
// (useFrom) or from the object, and swing by `punch`.
class TweenAnimation : public Component {
    SPA_COMPONENT(TweenAnimation, Component)
public:
    std::string id;
    TweenType type = TweenType::LocalMove;
    Vec3 from{};
    Vec3 to{};
    bool useFrom = false;   // false: start from the object's value when the tween first begins
    bool relative = false;  // `to` is an offset from the start value
    float duration = 1;
    float delay = 0;        // seconds before the tween begins (once, not per loop)
    Ease ease = Ease::OutQuad;
    int loops = 0;
    LoopType loopType = LoopType::Restart;
    bool autoPlay = true;   // play when the component starts
    bool ignoreTimeScale = false;
    bool afterPrevious = false;
    Vec3 punch{};
    int vibrato = 10;
    float elasticity = 1;
    Bindings onComplete;    // called once when the tween ends (after all its loops)

    static void bind(ClassBuilder<TweenAnimation>& b);

    // The game's calls, by object and id. Each returns false when the object has no tween
    // with that id.
    // restart: every tween with the id jumps back to its start and plays from the top.
    static bool restart(GameObject& o, std::string_view id);
    // play: paused tweens go on, ones never played (or killed) start; finished ones stay.
    static bool play(GameObject& o, std::string_view id);
    static bool pause(GameObject& o, std::string_view id);
    // complete: jumps to the end values and calls onComplete (a looping tween stops there).
    static bool complete(GameObject& o, std::string_view id);
    // kill: stops where it is, no onComplete, forgets the start values.
    static bool kill(GameObject& o, std::string_view id);
    static bool isPlaying(const GameObject& o, std::string_view id);

    // Content operations: on this tween's id group, or on another id of the same object.
    void restartGroup() { restart(gameObject(), id); }
    void playGroup() { play(gameObject(), id); }
    void pauseGroup() { pause(gameObject(), id); }
    void completeGroup() { complete(gameObject(), id); }
    void killGroup() { kill(gameObject(), id); }
    void restartById(const std::string& which) { restart(gameObject(), which); }
    void playById(const std::string& which) { play(gameObject(), which); }
    void pauseById(const std::string& which) { pause(gameObject(), which); }
    void completeById(const std::string& which) { complete(gameObject(), which); }
    void killById(const std::string& which) { kill(gameObject(), which); }

    bool playing() const { return tl_.playing(); }  // this tween alone
    bool finished() const { return tl_.phase == detail::TweenTimeline::Phase::Done; }

    void start() override;
    void lateUpdate() override;

private:
    static std::vector<TweenAnimation*> group(const GameObject& o, std::string_view id);
    static void link(const std::vector<TweenAnimation*>& g);
    void setUpTimeline();
    detail::TweenTrack track() const;
    void rewind();
    void playNow(std::int64_t accounted);
    void waitForPrevious();
    void beginAfterPrevious(Ticks overflow);
    void step(Ticks dt);
    void end(Ticks overflow);
    void completeNow();
    void killNow();

    detail::TweenTimeline tl_;
    Vec3 capturedStart_{};
    bool haveStart_ = false;
    Ref<TweenAnimation> prev_;  // the step before this one while it waits
    Ref<TweenAnimation> next_;  // the step after this one
    WarnOnce warnings_;  // content mistakes, once per tween and kind of mistake
};

// ---- code tweens ---------------------------------------------------------------------------

// A tween started from code. Every call is a no-op once the tween has ended, was killed or
// its object destroyed. Set delay, ease and loops right after starting it (before it moves).
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle& delay(float seconds);
    TweenHandle& ease(Ease e);
    TweenHandle& loops(int n, LoopType type = LoopType::Restart);
    TweenHandle& ignoreTimeScale(bool on = true);
    TweenHandle& onComplete(std::function<void()> fn);
    void kill();       // stops where it is, no onComplete
    void complete();   // jumps to the end, calls onComplete
    bool isPlaying() const;
    bool valid() const { return !tween_.expired(); }

private:
    friend class Tween;
    explicit TweenHandle(std::weak_ptr<detail::CodeTween> t) : tween_(std::move(t)) {}
    std::weak_ptr<detail::CodeTween> tween_;
};

// Code tweens default to Ease::OutQuad, as content tweens do. A new tween that moves the same
// property of an object in the same way (a move while a move runs, a punch while a punch
// runs) replaces the running one; a punch that replaces a punch keeps its rest value, so
// rapid taps cannot leave a button swollen.
class Tween {
public:
    static TweenHandle localMove(GameObject& o, Vec3 to, float duration);
    static TweenHandle move(GameObject& o, Vec3 to, float duration);
    static TweenHandle scale(GameObject& o, Vec3 to, float duration);
    static TweenHandle scale(GameObject& o, float to, float duration) { return scale(o, Vec3{to, to, to}, duration); }
    static TweenHandle rotateZ(GameObject& o, float degrees, float duration);  // local z, no shortest way
    static TweenHandle punchScale(GameObject& o, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
    static TweenHandle punchPosition(GameObject& o, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
    // Stops every code tween of the object (jumping to their ends first when `complete`).
    // Returns how many there were.
    static int kill(GameObject& o, bool complete = false);

private:
    static TweenHandle start(GameObject& o, detail::Channel ch, detail::Shape shape, Vec3 end, unsigned axes,
                             float duration, int vibrato, float elasticity);
};

}  // namespace spa
