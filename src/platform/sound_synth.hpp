// The game's sounds, made by us: a small recipe per clip (content/sounds/clips.json), turned
// into 16-bit mono PCM at 44.1 kHz when the content loads.
//
// Why it is shaped so:
// - Recipes, not recordings: every pop, splash and jingle is a few lines of JSON that anyone
//   on the team can read, tune and review in a diff, the repository stays small, and no
//   sound comes from anywhere but here. The format is described in content/sounds/README.md.
// - Rendering is deterministic (noise comes from a generator seeded by the clip's name), so a
//   clip is the same on every run and tests can pin samples.
// - Each clip is normalised to the peak its recipe asks for (never above -1 dBFS), so layers
//   can be written with relative gains and nothing ever clips.
// - A clip's length is its recipe's duration rounded to whole samples, known without
//   rendering: headless runs only parse the recipes and still get the same lengths, so
//   is-playing timing is the same with and without a mixer.
// - Bad recipes are outside input: one warning naming the clip and the field, the clip is
//   left out (it then plays silently for the library's default length), everything else
//   loads. Limits (30 s per clip, bounded voices) keep a typo from costing minutes of start-up.
//
// Recipes and rendering are pure computation; the library functions read the recipe file and
// log, and loadSoundLibrary also registers lengths with AudioClips. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_fwd.hpp"

namespace spa {

inline constexpr int kSoundRate = 44100;           // samples per second, mono
inline constexpr double kMaxSoundSeconds = 30;     // longest clip a recipe may ask for
inline constexpr double kMaxPeakDb = -1;           // loudest peak a clip may have
inline constexpr double kDefaultPeakDb = -3;
// The library as a whole: a recipe file of thousands of long clips would otherwise cost
// gigabytes at start-up. Clips past either cap are left out (in file order) with one message.
inline constexpr int kMaxLibraryClips = 512;
inline constexpr double kMaxLibrarySeconds = 300;

enum class Wave { Sine, Triangle, Square, Saw, Noise };

// Attack rises linearly from 0 to 1, decay falls to the sustain level, the level holds until
// `release` seconds before the voice ends, then falls to 0 exactly at the end. `curve` bends
// the falling segments: 1 is a straight line, larger values fall fast first (plucked, bell-like).
struct Envelope {
    double attack = 0.002;
    double decay = 0;
    double sustain = 1;
    double release = 0.005;
    double curve = 1;
};

// Level of the envelope `t` seconds into a voice `length` seconds long.
double envelopeAt(const Envelope& env, double t, double length);

// A value that moves over a voice's life: one point is a constant, several points are spread
// evenly from the voice's start to its end, joined exponentially (equal musical steps) or
// linearly.
struct Sweep {
    std::vector<double> points;
    bool linear = false;
    double at(double progress) const;  // progress 0..1
};

struct Modulation {
    double rate = 0;   // Hz
    double depth = 0;  // vibrato: semitones; tremolo: 0..1 of the level
};

// One voice of a clip, possibly repeated (claps of applause, drops of a splash) or played as a
// melody (`notes`, one per `step`).
struct SoundLayer {
    Wave wave = Wave::Sine;
    Sweep freq;                       // Hz; empty for noise and for note layers
    double duty = 0.5;                // square waves
    double gain = 1;
    double start = 0;                 // seconds into the clip
    std::optional<double> length;     // seconds; default: to the clip's end
    Envelope env;
    std::optional<Sweep> lowpass;     // one-pole, Hz
    std::optional<Sweep> highpass;    // one-pole, Hz
    Modulation vibrato;
    Modulation tremolo;
    // Repeats: `count` copies `every` seconds apart, each `pitchStep` semitones higher and
    // `gainStep` times as loud as the one before, nudged at random by the jitters.
    int count = 1;
    double every = 0;
    double pitchStep = 0;
    double gainStep = 1;
    double jitter = 0;       // seconds, later only
    double pitchJitter = 0;  // semitones, either way
    double gainJitter = 0;   // 0..1, quieter only
    // A melody: note frequencies (nullopt = rest), each a step long; ties lengthen a note.
    struct Note {
        std::optional<double> hz;
        int steps = 1;
        int index = 0;  // step at which it starts
    };
    std::vector<Note> notes;
    double step = 0;
    double hold = 0.9;  // fraction of its steps a note sounds
    std::uint32_t seed = 0;
};

struct SoundRecipe {
    double duration = 0;             // seconds
    double peakDb = kDefaultPeakDb;
    bool loop = false;               // made to loop without a seam
    double crossfade = 0;            // loops: seconds of the tail faded into the head
    std::vector<SoundLayer> layers;
};

// Reads one recipe. On a problem: nullopt, and `problem` names the field and what is wrong
// ("layers[1].wave: unknown oscillator 'sawtooth' ...").
std::optional<SoundRecipe> parseSoundRecipe(const Json& recipe, std::string& problem);

// Samples the recipe renders to (its duration rounded to whole samples, at least one).
std::int64_t soundFrameCount(const SoundRecipe& recipe);

// Renders to mono 16-bit PCM at kSoundRate. `name` seeds the noise, so two clips with the
// same recipe still hiss differently. Deterministic.
std::vector<std::int16_t> renderSound(const SoundRecipe& recipe, std::string_view name);

// A RIFF WAV file of mono 16-bit PCM (what the mixer loads, and what you listen to).
std::vector<std::uint8_t> encodeWav(std::span<const std::int16_t> samples, int rate = kSoundRate);

struct SoundClip {
    std::string name;
    std::int64_t frames = 0;            // length in samples
    bool loop = false;
    std::vector<std::int16_t> samples;  // empty when the library was read without rendering
    SoundRecipe recipe;                 // what renders it later, one clip at a time
    std::uint64_t recipeHash = 0;       // of its recipe text, its name and the synth's version
    std::string source;                 // the recipe file it comes from (for messages)
    double seconds() const { return static_cast<double>(frames) / kSoundRate; }
};

struct SoundLibrary {
    std::vector<SoundClip> clips;       // in name order
    std::vector<std::string> problems;  // one line per skipped clip or file problem, as logged
    int described = 0;                  // clip entries in the files
};

// Where a content folder keeps its sound recipes: the game's common clips in clips.json, and a
// scene's own clips in a file of their own beside it (sounds/facial.json ...), so each scene's
// recipes stay readable; every *.json of the folder is read, clips.json first, then by name.
std::filesystem::path soundRecipeFile(const std::filesystem::path& contentDir);
std::vector<std::filesystem::path> soundRecipeFiles(const std::filesystem::path& contentDir);

// Builds the library from a parsed recipe file ({"clips": {name: recipe, ...}}). `source`
// names the file in messages. Problems are logged (one warning each) and listed.
SoundLibrary buildSoundLibrary(const Json& doc, std::string_view source, bool render = true);
// Reads and builds every recipe file of content/sounds. A missing or unreadable file is one
// warning and none of its clips; a clip named in two files keeps the first file's recipe (one
// warning); the library's caps hold for all files together.
SoundLibrary readSoundLibrary(const std::filesystem::path& contentDir, bool render = true);

// Something that wants the rendered samples (the mixer).
class ClipSink {
public:
    virtual ~ClipSink() = default;
    virtual void addClip(const SoundClip& clip) = 0;
};

// Reads the content's recipes, registers every clip's length with AudioClips, and, when a
// mixer is given, renders the clips and hands them over (without one nothing is rendered).
// Clips are rendered one at a time and dropped once the mixer has them, so start-up never holds
// more than one clip's samples besides the mixer's own copy.
// With a cache folder, a clip rendered before is read back from "<hash>.pcm" there (keyed by
// its recipe's text, its name and the synth's version) instead of rendered again, and a clip
// rendered now is written there; a missing, short, corrupt or foreign cache file is simply
// rendered again and replaced, and a folder that cannot be written costs only the cache.
// Returns how many clips were registered.
std::size_t loadSoundLibrary(const std::filesystem::path& contentDir, ClipSink* mixer = nullptr,
                             const std::filesystem::path& cacheDir = {});

// The rendered-sound cache of this user: $XDG_CACHE_HOME/spagame/sounds, else
// ~/.cache/spagame/sounds; empty when neither is known.
std::filesystem::path soundCacheFolder();

// One clip's cache file: read (true when it holds exactly the clip's samples, which are then
// in clip.samples) and write (false, with nothing left behind, when it cannot).
bool readCachedSound(const std::filesystem::path& cacheDir, SoundClip& clip);
bool writeCachedSound(const std::filesystem::path& cacheDir, const SoundClip& clip);

}  // namespace spa
