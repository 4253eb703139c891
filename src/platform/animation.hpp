// Animations: content clips on a timeline with keyed tracks that move what the player sees
// and events that call named operations, and the animator that plays them.
//
// A clip is an AnimationClip component on the animator's object (the reflection holds flat
// fields only, so each clip is its own component), or a clip of the shared library
// (content/animations/clips.json, the same fields) that any animator plays by name; a clip
// on the object comes first. Tracks are written one per line of text, events as parallel lists:
//
//   AnimationClip { clipName: "Wiggle", length: 1.6, loop: true,
//                   tracks: ["rotation: 0 0, 0.1 8 OutSine, 0.3 -7 InOutSine, 0.5 0 InOutSine",
//                            "Hand/Finger/scale: 0 1, 0.25 1.2, 0.5 1"],
//                   eventTimes: [0.4], eventCalls: ["SpongeTool.splash"], eventArgs: [""] }
//
// A track is "[PATH/]PROPERTY[ absolute]: KEY, KEY, ..." and a key is "TIME VALUE [CURVE]".
// PATH names a child of the animator's object ("Hand/Finger"; none: the object itself).
// PROPERTY and its VALUE:
//   position  x y [z]       local position          rotation  degrees    about z
//   scale     s | x y | x y z                        color     r g b [a] | #rrggbb[aa]
//   alpha     a             of the sprite or UI graphic (colour too)
//   sprite    name          of the sprite or UI image            active    true | false
//   Class.field  number     a float field of a component on that object ("Image.fillAmount")
// CURVE is how the value travels from the key before into this one: "step" (holds the key
// before, then jumps), Linear (the default) or any easing curve of the tweens (InOutSine,
// OutBack...). Sprite and active keys always jump. Before its first key a track holds the
// first key's value, after its last key the last one. Key times never go backwards (two keys
// at one time make a jump) and lie within the clip's length. The scene loader checks all of
// this, and that every path names a child that has what its property needs; a clip that
// cannot be read does not load (docs/scene-format.md has the messages).
//
// Relative or absolute. Position and rotation keys add to the object's rest pose, scale,
// colour and alpha keys multiply it, field keys add to the field: so one library "Wiggle"
// or "Pulse" fits any object wherever the scene placed it, and a tween or a drag that moves
// the object takes the motion with it. `absolute` after the property makes the keys the
// values themselves (a fill that runs 0 to 1, a tint to an exact colour). Sprite and active
// keys are always absolute. The rest pose is the value the property had when a clip first
// wrote it; a value that someone else wrote since the animator's last write (a tween, a drag,
// game code) becomes the new rest pose. A clip that is replaced puts the relative properties
// the new clip does not animate back to their rest pose.
//
// Which writer wins. The animator writes its pose in its update (frame step 5, engine.hpp);
// tweens advance in step 7, so where a tween and a track move the same property the tween's
// value is the one drawn, and when the tween ends the track goes on around where the tween
// left it. Game code that writes the property in its own update wins or loses by component
// order: give such an object's motion to a child instead.
//
// Sampling. Each update the playhead advances, the pose at the new playhead is written, and
// then the events up to it fire (so an event sees the pose of its frame). A newly played clip
// writes its keys at time 0 at once, in the frame it is played, however late in the frame
// that is; its first update then moves on by that frame's time. A non-looping clip writes its
// last keys in the frame it reaches its end and then holds them by writing nothing more. A
// looping clip wraps exactly: the playhead is counted in ticks, so a 1 s loop at 30, 60 or
// 144 fps lands on time 0 again at every pass. Playing a clip again (even the current one)
// restarts its tracks and its events from time 0.
//
// Disabled. Disabling the animator (or deactivating its object) pauses it where it is and
// writes nothing: the object keeps the pose it had, so a tool stops mid-wiggle where it is.
// Enabling it again continues from there, unless restartOnEnable is set: then the default
// clip (else the current one) plays again from its start, as an effect that should run once
// per appearance wants (a blink on an eye that is shown for a moment).
//
// Event timing: an event fires exactly once each time the playhead reaches or passes its
// time. The first frame after play covers time 0; the end of the clip (time == length) is
// reached in the frame that gets there, and a looping clip's next pass (its time-0 events)
// starts in that same frame. With a 1 s clip at 60 fps an event at 0 fires in frame 1, at
// 0.5 s in frame 30, at 1.0 s in frame 60. A stall longer than kMaxPassesPerFrame passes of a
// looping clip skips the further whole passes instead of firing them all. Tracks do not move
// this timing.
//
// An event call is "Component.operation" (that component on the animator's object) or a bare
// "operation" (every component of the object that has it, as animation events are delivered
// on a phone engine, disabled components included). The argument is text, read as the
// operation's argument type (empty: 0, false or ""). A call that cannot be made (unknown
// component or operation, an argument that does not read) is logged once with the clip and
// the time, then skipped each time it comes round.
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
// A non-looping clip holds at its end (isPlaying false, normalizedTime 1). Animations run on
// scaled game time unless updateMode is UnscaledTime.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/easing.hpp"
#include "platform/object.hpp"
#include "platform/reflection.hpp"
#include "platform/time.hpp"

namespace spa {

// ---- tracks --------------------------------------------------------------------------------

enum class TrackProperty : std::uint8_t { Position, Rotation, Scale, Color, Alpha, Sprite, Active, Field };

// Small on purpose: keys are walked every frame by every animator.
struct TrackKey {
    Ticks time = 0;
    float value[4] = {0, 0, 0, 0};  // numbers as written (a colour as r g b a); a sprite key's index in Track::sprites
    float seconds = 0;
    Ease ease = Ease::Linear;
    bool step = false;               // holds the key before until this one's time
};

// One track of a clip, read from its line of text.
struct Track {
    std::string text;       // "Hand/rotation", for messages
    std::string path;       // child of the animator's object; empty: the object itself
    TrackProperty property = TrackProperty::Position;
    std::string component;  // Field: the component class and its float field
    std::string field;
    int count = 1;          // numbers per key
    bool absolute = false;
    std::vector<TrackKey> keys;  // by time
    std::vector<std::string> sprites;  // the sprite keys' names

    bool numeric() const { return property != TrackProperty::Sprite && property != TrackProperty::Active; }
    // The numbers at clip time t (ticks), into out[0..count).
    void sample(Ticks t, float out[4]) const;
    // The key in force at t for sprite and active tracks (the last key at or before t, else the first).
    const TrackKey& keyAt(Ticks t) const;
};

// Reads one track line. Returns what is wrong with it (empty when it reads); `length` is the
// clip's length in seconds, which no key may pass.
std::string parseTrack(std::string_view text, double length, Track& out);

// What a track needs of the object it names (a child at its path, a sprite or graphic for a
// colour...). `owner` is the animator's object. Returns what is missing, empty when all is there.
std::string checkTrackTarget(const Track& track, const GameObject& owner);

class AnimationClip : public Component {
    SPA_COMPONENT(AnimationClip, Component)
public:
    std::string clipName;
    float length = 1;                     // seconds
    bool loop = false;
    std::vector<std::string> tracks;      // one track per line, see the note at the top
    std::vector<float> eventTimes;        // seconds from the clip's start
    std::vector<std::string> eventCalls;  // "Component.operation" or "operation"
    std::vector<std::string> eventArgs;   // optional, one per event

    static void bind(ClassBuilder<AnimationClip>& b);

    // The tracks, read once and again whenever the text or the length changes. A track that
    // does not read is left out and its problem named in *problem ("track 2 ..."), the first one.
    std::shared_ptr<const std::vector<Track>> parsedTracks(std::string* problem = nullptr) const;
    // The loader's check: every track reads and names what is there.
    std::string checkContent(std::string& field) const override;

private:
    mutable std::shared_ptr<const std::vector<Track>> parsed_;
    mutable std::vector<std::string> parsedFrom_;
    mutable float parsedLength_ = -1;
    mutable std::string parsedProblem_;
};

// The shared clips (content/animations/clips.json: {"clips": [{AnimationClip fields}...]}, and
// a scene's own shared clips in a file of their own beside it, animations/facial.json ...), that
// every animator finds by name after its own. The scene loader points it at its content folder
// before each scene, so the library always matches the content being played.
class ClipLibrary {
public:
    static ClipLibrary& shared();
    static std::filesystem::path fileIn(const std::filesystem::path& contentDir);
    // Every library file of the folder: clips.json first (when there), then the others by name.
    static std::vector<std::filesystem::path> filesIn(const std::filesystem::path& contentDir);

    // Reads the library of that content folder unless it is the one read last and unchanged.
    // A folder without the files has an empty library. On a bad file returns false with the
    // message (and the file, 1-based line and column where known) and the library is empty: a
    // clip named in two files is a bad file.
    bool useFolder(const std::filesystem::path& contentDir, std::string& error, int* line = nullptr, int* column = nullptr,
                   std::filesystem::path* badFile = nullptr);
    // Reads clips from text, in place of all others; label names the file in messages.
    bool loadText(std::string_view text, const std::string& label, std::string& error, int* line = nullptr,
                  int* column = nullptr);
    void clear();

    const AnimationClip* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    // Adds the clips of one file to those read before.
    bool appendText(std::string_view text, const std::string& label, std::string& error, int* line, int* column);
    struct Stamp {
        std::filesystem::path file;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time{};
        bool operator==(const Stamp&) const = default;
    };
    std::vector<std::unique_ptr<AnimationClip>> clips_;
    std::vector<std::string> clipFile_;  // per clip, the file it came from
    std::filesystem::path folder_;
    std::vector<Stamp> stamps_;
    bool loaded_ = false;
    std::string error_;
    std::filesystem::path errorFile_;
    int line_ = 0, column_ = 0;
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
    bool restartOnEnable = false;          // each enable plays the default clip from its start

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
    // Seconds into the current pass; the clip's length in seconds (0 before anything played).
    double clipTime() const;
    double clipLength() const;
    // The clip by name: the object's own first, then the library.
    const AnimationClip* findClip(const std::string& name) const;

    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;  // false for a name never set
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool isTriggerSet(const std::string& name) const;

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void describeState(Json& out) const override;
    // The loader's check: the clips it names exist, and library clips find their paths here.
    std::string checkContent(std::string& field) const override;

private:
    struct Event {
        Ticks time = 0;
        float seconds = 0;
        std::size_t index = 0;  // position in the clip's lists, for the log
        std::string call;
        std::string arg;
    };
    // One property of one object that this animator writes, kept across clips so the rest
    // pose survives a change of clip.
    struct Bound {
        Ref<GameObject> object;
        TrackProperty property = TrackProperty::Position;
        Ref<Component> component;        // the sprite, graphic or field's component
        const FieldInfo* field = nullptr;
        bool sprite = false;             // component is a SpriteRenderer (else a Graphic or Image)
        float base[4] = {0, 0, 0, 0};    // rest pose
        float written[4] = {0, 0, 0, 0}; // the animator's last write
        bool hasBase = false, hasWritten = false;
        bool relative = false;           // written by a relative track of the current clip
    };
    struct LiveTrack {
        const Track* track = nullptr;
        int bound = -1;
    };
    struct Playing {
        std::string clip;
        Ticks length = 0;
        bool loop = false;
        std::vector<Event> events;  // by time, then by list order
        std::shared_ptr<const std::vector<Track>> tracks;
        std::vector<LiveTrack> live;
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
    Playing snapshot(const AnimationClip& c);
    void bindTracks(Playing& p);
    int bindingFor(GameObject& target, const Track& t);
    void writePose(Ticks t);
    void writeTrack(const Track& t, Bound& b, Ticks at);
    void parseTransitions();
    void applyTransitions();
    void advance(Ticks delta);
    void fire(const std::string& clip, const Event& e);
    void warn(const std::string& key, const std::string& message);

    std::optional<Playing> current_;
    std::vector<Bound> bound_;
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
    WarnOnce warned_;
};

}  // namespace spa
