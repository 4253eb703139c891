// Animations: content clips on a timeline that fire named events, and the animator that
// plays them.
//
// What the game needs from its animators is timing and events, not poses: a sponge's
// "Scrub" clip calls SpongeTool.splash at 0.4 s, a dragged tool's animator is disabled while
// it is held, a "Flash" trigger restarts a flash. So a clip here is a timeline with events
// (keyed tracks come with the renderer, if ever). The reflection holds flat fields only, so
// each clip is its own AnimationClip component on the animator's object, its events given as
// parallel lists:
//
//   AnimationClip { clipName: "Scrub", length: 1.0, loop: true,
//                   eventTimes: [0, 0.4], eventCalls: ["SpongeTool.splash", "wiggle"],
//                   eventArgs: ["", "2"] }
//
// An event call is "Component.operation" (that component on the animator's object) or a bare
// "operation" (every component of the object that has it, as animation events are delivered
// on a phone engine, disabled components included). The argument is text, read as the
// operation's argument type (empty: 0, false or ""). A call that cannot be made (unknown
// component or operation, an argument that does not read) is logged once with the clip and
// the time, then skipped each time it comes round.
//
// Event timing: an event fires exactly once each time the playhead reaches or passes its
// time. The first frame after play covers time 0; the end of the clip (time == length) is
// reached in the frame that gets there, and a looping clip's next pass (its time-0 events)
// starts in that same frame. With a 1 s clip at 60 fps an event at 0 fires in frame 1, at
// 0.5 s in frame 30, at 1.0 s in frame 60. A stall longer than kMaxPassesPerFrame passes of a
// looping clip skips the further whole passes instead of firing them all.
//
// Parameters and transitions. Bools and triggers are set by code (setBool, setTrigger) and
// read in the animator's next update. `transitions` lists rules, first match wins, one per
// update:
//   "Open=true -> Opened"    when the bool Open has become true since the last update
//   "Open=false -> Closed"   ... become false
//   "Flash -> Flashing"      when the trigger Flash is set (the rule consumes it)
// A bool rule reacts to a change, not to a lasting value, so a trigger's clip is not yanked
// back by a bool that merely stays true; it does not restart a clip that is already current.
// A trigger rule always plays its clip from the start. A trigger no rule takes stays set
// until resetTrigger. `parameters` gives bools their starting values ("Open=true"; a bare
// name starts false).
//
// Disabling the animator (or deactivating its object) pauses it where it is; enabling it
// again continues. A non-looping clip holds at its end (isPlaying false, normalizedTime 1).
// Animations run on scaled game time unless updateMode is UnscaledTime.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/object.hpp"
#include "platform/reflection.hpp"
#include "platform/time.hpp"

namespace spa {

class AnimationClip : public Component {
    SPA_COMPONENT(AnimationClip, Component)
public:
    std::string clipName;
    float length = 1;                     // seconds
    bool loop = false;
    std::vector<float> eventTimes;        // seconds from the clip's start
    std::vector<std::string> eventCalls;  // "Component.operation" or "operation"
    std::vector<std::string> eventArgs;   // optional, one per event

    static void bind(ClassBuilder<AnimationClip>& b);
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };

class Animator : public Component {
    SPA_COMPONENT(Animator, Component)
public:
    static constexpr int kMaxPassesPerFrame = 16;

    std::string defaultClip;               // played at start unless code played one first
    std::vector<std::string> parameters;   // starting bool values: "Name" or "Name=true"
    std::vector<std::string> transitions;  // see the note at the top of this file
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    static void bind(ClassBuilder<Animator>& b);

    // Plays the clip of that name from its start (even if it is the current one). An unknown
    // name is logged once and the current clip goes on.
    void play(const std::string& clipName);
    // The clip is current and has not reached its end (a looping one never does).
    bool isPlaying(const std::string& clipName) const;
    const std::string& currentClip() const;  // empty before anything played
    // Passes completed plus the fraction of this one (a looping clip counts up past 1); a
    // non-looping clip stops at 1.
    float normalizedTime() const;

    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;  // false for a name never set
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool isTriggerSet(const std::string& name) const;

    void awake() override;
    void start() override;
    void update() override;
    void describeState(Json& out) const override;

private:
    struct Event {
        Ticks time = 0;
        float seconds = 0;
        std::size_t index = 0;  // position in the clip's lists, for the log
        std::string call;
        std::string arg;
    };
    struct Playing {
        std::string clip;
        Ticks length = 0;
        bool loop = false;
        std::vector<Event> events;  // by time, then by list order
        bool finished = false;
    };
    struct Rule {
        std::string param;
        bool trigger = false;
        bool value = true;
        std::string clip;
    };

    void setBoolTrue(const std::string& name) { setBool(name, true); }
    void setBoolFalse(const std::string& name) { setBool(name, false); }
    const AnimationClip* findClip(const std::string& name) const;
    Playing snapshot(const AnimationClip& c);
    void parseTransitions();
    void applyTransitions();
    void advance(Ticks delta);
    void fire(const std::string& clip, const Event& e);
    void warnOnce(const std::string& key, const std::string& message);

    std::optional<Playing> current_;
    Ticks time_ = 0;              // playhead within the current pass
    std::size_t nextEvent_ = 0;   // first event of this pass not fired yet
    std::int64_t passes_ = 0;     // completed passes of a looping clip
    std::uint64_t serial_ = 0;    // bumped by every play, so an event that plays stops the pass
    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, bool, std::less<>> seenBools_;  // as of the last transition check
    std::set<std::string, std::less<>> triggers_;
    std::vector<std::string> parsedFrom_;
    std::vector<Rule> rules_;
    bool rulesParsed_ = false;
    std::set<std::string> warned_;
};

}  // namespace spa
