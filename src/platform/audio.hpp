// Sound: the clip library, the mixer hook and the audio source component.
//
// The game asks three things of its sounds: play them, stop them, and know whether one is
// still playing (a sound manager waits for a voice line to end before the next one). The
// last answer comes from the clip's length on the engine's clock, never from the mixer:
// headless runs and tests have no mixer, and a run must behave the same with and without
// one. So the model here is complete and silent; a real mixer is only told what to play
// through AudioBackend (the front-end plugs SDL_mixer in) and never asked anything back.
//
// Sounds run on real time: a paused game (time scale 0) still finishes the click sound of
// the pause button, as a phone engine's audio does. Only frames move the clock, so "real"
// here is still exact and repeatable (the engine's real tick count, not the wall clock).
//
// Everything here is used from the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/object.hpp"
#include "platform/reflection.hpp"
#include "platform/time.hpp"

namespace spa {

// Registers every media component (audio sources, clip lists, particle systems, animators,
// animation clips, page curls). Safe to call more than once.
void registerMediaComponents();

struct AudioClip {
    std::string name;
    double length = 0;  // seconds
};

// The clip library: name -> length. The front-end fills it from content/sounds/ (it reads
// each file's length); until then, or for a name content misspelt, a clip plays for
// kDefaultLength so the game's waits still end. The unknown name is logged once.
class AudioClips {
public:
    static constexpr double kDefaultLength = 0.5;

    // Adds or replaces a clip. A name that is empty or a length that is not a positive,
    // finite number is refused with a warning (the previous entry, if any, stays).
    static bool add(const std::string& name, double lengthSeconds);
    static bool has(std::string_view name);
    static std::optional<AudioClip> find(std::string_view name);
    // Length in ticks; the default length for an unknown name (logged once per name).
    static Ticks lengthTicks(std::string_view name);
    static double length(std::string_view name) { return ticksToSeconds(lengthTicks(name)); }
    static std::size_t size();
    // Forgets every clip and every "unknown name" already reported (content reloads, tests).
    static void clear();
};

// The hook for a real mixer. The engine tells it what to play and stop; it answers with
// voice ids only so the engine can stop or re-level a voice later. Voice 0 means "none".
class AudioBackend {
public:
    using Voice = std::uint64_t;
    virtual ~AudioBackend() = default;
    virtual Voice play(const std::string& clipName, bool loop, float volume) = 0;
    virtual void stop(Voice voice) = 0;
    // Volume of a playing voice, 0..1 (0 for a muted source).
    virtual void setVolume(Voice voice, float volume) = 0;
    // Silences everything (the player's sound setting) without touching any voice.
    virtual void setMuted(bool muted) = 0;
    virtual bool muted() const = 0;
    // Lowers everything to kDuckedLevel (a full-screen ad is up) or brings it back, on top of
    // the mute and without touching any voice.
    static constexpr float kDuckedLevel = 0.1f;
    virtual void setDucked(bool ducked) { ducked_ = ducked; }
    bool ducked() const { return ducked_; }

protected:
    bool ducked_ = false;
};

// What runs when no device is there: hands out ids and plays nothing.
class SilentAudioBackend final : public AudioBackend {
public:
    Voice play(const std::string& clipName, bool loop, float volume) override;
    void stop(Voice) override {}
    void setVolume(Voice, float) override {}
    void setMuted(bool m) override { muted_ = m; }
    bool muted() const override { return muted_; }

private:
    Voice next_ = 0;
    bool muted_ = false;
};

// The mixer in use (a silent one until the front-end sets its own). Set it at start-up,
// before anything plays: voices handed out by an earlier backend are not carried over.
AudioBackend& audioBackend();
void setAudioBackend(std::unique_ptr<AudioBackend> backend);  // nullptr: back to silence

class AudioSource : public Component {
    SPA_COMPONENT(AudioSource, Component)
public:
    // One source keeps at most this many one-shots; a further one replaces the oldest (a
    // child tapping a button fast should not pile up voices).
    static constexpr std::size_t kMaxOneShots = 16;

    std::string clip;
    bool playOnAwake = true;  // plays `clip` whenever the source becomes active
    bool loop = false;        // read when the clip starts
    bool mute = false;
    float volume = 1;         // 0..1; content values outside are clamped when used

    static void bind(ClassBuilder<AudioSource>& b);

    // Plays `clip` from the start (replacing the main clip if it was playing). Nothing plays
    // on an inactive object or a disabled source, or when `clip` is empty.
    void play();
    // Plays a clip once on this source, next to whatever already plays.
    void playOneShot(const std::string& clipName);
    // Stops the main clip and every one-shot.
    void stop();
    // True while the main clip or any one-shot plays; a looping main clip plays until stopped.
    bool isPlaying() const;
    // Muted sources keep playing (their timing is unchanged); they are only silent.
    void setMute(bool m);
    void setVolume(float v);
    float effectiveVolume() const;  // what the mixer gets: 0 when muted
    std::size_t voiceCount() const; // sounds playing now (main + one-shots)

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update() override;
    void describeState(Json& out) const override;

private:
    struct Voice {
        std::string clip;
        Ticks end = 0;   // real time at which it ends (ignored when looping)
        bool loop = false;
        AudioBackend::Voice id = 0;
        bool playing(Ticks now) const { return loop || now < end; }
    };
    bool canPlay(std::string_view what) const;
    Voice startVoice(const std::string& clipName, bool looping);
    void release(Voice& v);
    void prune();
    Ticks now() const;

    std::optional<Voice> main_;
    std::vector<Voice> oneShots_;
};

// The game's sound managers keep an indexed list of clips ("sound 12 is the spray").
class ClipList : public Component {
    SPA_COMPONENT(ClipList, Component)
public:
    std::vector<std::string> clips;

    static void bind(ClassBuilder<ClipList>& b);

    // The clip name at index, or an empty name (logged once per index) when out of range.
    const std::string& clipAt(int index) const;
    int size() const { return static_cast<int>(clips.size()); }

private:
    mutable WarnOnce reported_;  // by index
};

}  // namespace spa
