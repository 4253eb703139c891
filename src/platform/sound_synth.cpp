// Sound recipes into samples: the recipe reader (every field checked, with its path in the
// message), the voice renderer and the library loader. See sound_synth.hpp for the shape and
// content/sounds/README.md for the recipe format.
//
// The renderer is a plain additive mixer of short voices: oscillator, one-pole filters,
// envelope, gain, summed into a double buffer and normalised once at the end. Square and saw
// waves are band-limited with polyBLEP, because naive edges alias into a harsh fizz at the
// high pitches a children's game loves. Everything is seeded from the clip's name, so the
// same content always sounds the same.
#include "platform/sound_synth.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <numbers>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "platform/audio.hpp"
#include "platform/file_write.hpp"

namespace spa {

namespace {

// Turns JSON sound recipes into 16-bit mono samples and hands them to the mixer.
// loadSoundLibrary() drives the whole path: the recipe files are listed, parsed and merged under
// the library's limits, then each registered clip gets its samples from the disk cache or, on a
// miss, from renderSound(). Parsing runs through FieldReader objects that share one problem
// string, so an empty string means "still good" and the first message ends the work on that
// recipe. The ranges checked there are what the renderer's arithmetic relies on, so a recipe has
// to pass parseSoundRecipe() before it is rendered. Bad input costs a clip or a file, with a
// logged line, while the rest goes on loading.
constexpr double kTwoPi = 2 * std::numbers::pi;
// These caps bound each list on its own. Their product is far larger than a clip may use (512
// repeats of 512 notes is 262144 voices in one layer), which is why parseSoundRecipe() also checks
// the totals, kMaxVoices and kMaxVoiceSeconds, after laying the voices out.
constexpr int kMaxLayers = 64;
constexpr int kMaxRepeats = 512;
constexpr std::size_t kMaxNotes = 512;
constexpr int kMaxVoices = 4096;            // voices (repeats x notes) in one clip
constexpr double kMaxVoiceSeconds = 300;    // summed voice time in one clip
constexpr std::size_t kMaxSweepPoints = 16;
// 4 shifted left by 20 is 4194304 bytes. readRecipeFile() compares the file's size with this
// before it reads the text into memory.
constexpr std::uintmax_t kMaxRecipeFileBytes = std::uintmax_t{4} << 20;
// Half the sample rate is the highest frequency the samples can carry. Pitches and filter cutoffs
// are held below it by the reader.
constexpr double kNyquist = kSoundRate / 2.0;

// ---- recipe reader -------------------------------------------------------------------------

std::string fmtNumber(double v) { return fmt::format("{:g}", v); }

// Reads fields of one JSON object under a path ("layers[2].env"); the first problem wins and
// everything after it is skipped by the caller checking ok().
class FieldReader {
public:
    // Keeps references to the object and to the problem string, so both must outlive the reader.
    // Nested readers get the same string, which is how a failure inside "env" also stops the
    // reader of the layer around it.
    FieldReader(const Json& obj, std::string path, std::string& problem)
        : obj_(obj), path_(std::move(path)), problem_(problem) {}

    // Looks at the shared string, so it turns false for a problem found by any reader that uses
    // it, not just this one.
    bool ok() const { return problem_.empty(); }
    std::string field(std::string_view key) const { return path_.empty() ? std::string(key) : path_ + "." + std::string(key); }
    // Keeps the first message: later calls change nothing, so callers may go on calling readers
    // after a failure. The key may carry an index, as in readNotes(), where "notes[3]" becomes
    // "layers[0].notes[3]: ...".
    void fail(std::string_view key, const std::string& what) {
        if (problem_.empty()) problem_ = field(key) + ": " + what;
    }
    bool has(std::string_view key) const { return obj_.contains(key); }

    // Every key must be one of `known` (a misspelt field would otherwise be silently ignored).
    void onlyKeys(std::initializer_list<std::string_view> known) {
        // The loop stops at the first unknown key through ok(), and the message lists the accepted
        // names so that a typing slip can be put right from the log alone.
        for (auto it = obj_.begin(); it != obj_.end() && ok(); ++it) {
            if (std::find(known.begin(), known.end(), it.key()) == known.end()) {
                std::string list;
                for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
                fail(it.key(), "is not a field here (known: " + list + ")");
            }
        }
    }

    // A finite number in [lo, hi]; absent keeps `out` unless required.
    void number(std::string_view key, double lo, double hi, double& out, bool required = false) {
        if (!ok()) return;
        auto it = obj_.find(key);
        if (it == obj_.end()) {
            if (required) fail(key, "is missing");
            return;
        }
        // `out` is written only when the check passes, so an absent or refused field leaves the
        // default that the caller put there.
        checkNumber(*it, field(key), lo, hi, out);
    }

    void integer(std::string_view key, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
        if (!ok()) return;
        auto it = obj_.find(key);
        if (it == obj_.end()) return;
        double v = 0;
        // JSON may write a whole number as 3 or 3.0, so the value is read as a double. The wide
        // bounds of 1e18 keep it inside what a 64-bit integer holds, and the real limits are
        // checked below, after the whole-number test, so 2.5 is reported as not whole rather than
        // as out of range.
        if (!checkNumber(*it, field(key), -1e18, 1e18, v)) return;
        if (v != std::floor(v)) {
            fail(key, "must be a whole number (is " + fmtNumber(v) + ")");
            return;
        }
        if (v < static_cast<double>(lo) || v > static_cast<double>(hi)) {
            fail(key, fmt::format("must be between {} and {} (is {})", lo, hi, fmtNumber(v)));
            return;
        }
        // The cast loses nothing here: the value is whole and lies within [lo, hi].
        out = static_cast<std::int64_t>(v);
    }

    void boolean(std::string_view key, bool& out) {
        if (!ok()) return;
        auto it = obj_.find(key);
        if (it == obj_.end()) return;
        if (!it->is_boolean()) {
            fail(key, "must be true or false");
            return;
        }
        out = it->get<bool>();
    }

    // A string from a fixed set of choices.
    template <class T> void choice(std::string_view key, std::initializer_list<std::pair<std::string_view, T>> names,
                                   T& out, bool required, std::string_view what) {
        if (!ok()) return;
        auto it = obj_.find(key);
        std::string list;
        // The list of names is built before the lookup because three different messages below use
        // it: missing, not a string, and unknown.
        for (auto& [n, v] : names) list += (list.empty() ? "" : ", ") + std::string(n);
        if (it == obj_.end()) {
            if (required) fail(key, fmt::format("is missing (one of {})", list));
            return;
        }
        if (!it->is_string()) {
            fail(key, fmt::format("must be a name (one of {})", list));
            return;
        }
        const std::string s = it->get<std::string>();
        for (auto& [n, v] : names)
            if (n == s) {
                out = v;
                return;
            }
        fail(key, fmt::format("unknown {} '{}' (one of {})", what, s, list));
    }

    // A number, or a list of 1..16 numbers moving over the voice's life.
    void sweep(std::string_view key, double lo, double hi, std::optional<Sweep>& out) {
        if (!ok()) return;
        auto it = obj_.find(key);
        if (it == obj_.end()) return;
        Sweep s;
        if (it->is_array()) {
            if (it->empty() || it->size() > kMaxSweepPoints) {
                fail(key, fmt::format("must hold 1 to {} values (holds {})", kMaxSweepPoints, it->size()));
                return;
            }
            for (std::size_t i = 0; i < it->size(); ++i) {
                double v = 0;
                // The index goes into the path, so a bad third value is reported as, for example,
                // "layers[0].freq[2]".
                if (!checkNumber((*it)[i], fmt::format("{}[{}]", field(key), i), lo, hi, v)) return;
                s.points.push_back(v);
            }
        } else {
            double v = 0;
            if (!checkNumber(*it, field(key), lo, hi, v)) return;
            s.points.push_back(v);
        }
        out = std::move(s);
    }

    // A nested object, read by `body`.
    template <class F> void object(std::string_view key, F&& body) {
        // The body is not run when the field is absent or an earlier problem exists, so required
        // fields inside it are only demanded when the object itself is given.
        if (!ok()) return;
        auto it = obj_.find(key);
        if (it == obj_.end()) return;
        if (!it->is_object()) {
            fail(key, "must be an object");
            return;
        }
        FieldReader inner(*it, field(key), problem_);
        body(inner);
    }

    // The key must be present: indexing a const JSON object with a missing key is undefined in the
    // JSON library. Callers test has() first.
    const Json& json(std::string_view key) const { return obj_[std::string(key)]; }

private:
    bool checkNumber(const Json& j, const std::string& where, double lo, double hi, double& out) {
        if (!j.is_number()) {
            if (problem_.empty()) problem_ = where + ": must be a number";
            return false;
        }
        // Writes `out` only on success and returns whether it did. The finite test comes before
        // the range test because a NaN compares false with both bounds and would slip through it.
        const double v = j.get<double>();
        if (!std::isfinite(v)) {
            if (problem_.empty()) problem_ = where + ": must be a finite number";
            return false;
        }
        if (v < lo || v > hi) {
            if (problem_.empty())
                problem_ = fmt::format("{}: must be between {} and {} (is {})", where, fmtNumber(lo), fmtNumber(hi), fmtNumber(v));
            return false;
        }
        out = v;
        return true;
    }

    const Json& obj_;
    std::string path_;
    std::string& problem_;
};

// "A4" is 440 Hz; sharps '#', flats 'b', octaves 0..9.
std::optional<double> noteHz(std::string_view s) {
    // Semitones above C for each letter, in the order A to G. "A4" gives 12 * (4 + 1) + 9 = 69,
    // the reference note, and so exactly 440 Hz; "C5" gives 72, three semitones higher, about
    // 523.25 Hz.
    static constexpr std::array<int, 7> kPitch{9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (s.size() < 2 || s.size() > 3) return std::nullopt;
    const char letter = s[0];
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int pc = kPitch[static_cast<std::size_t>(letter - 'A')];
    std::size_t i = 1;
    if (s[i] == '#' || s[i] == 'b') {
        // The result may leave 0..11 and needs no wrapping, because the octave is added as a plain
        // sum: "Cb4" is 60 - 1 = 59, the same pitch as "B3".
        pc += s[i] == '#' ? 1 : -1;
        ++i;
    }
    // The octave digit must be the last character. This refuses "C#" (nothing after the sharp) and
    // "C55" (a character too many); the length test above already keeps s[i] in range unless i has
    // reached the end, which the first condition catches.
    if (i + 1 != s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
    const int midi = 12 * (s[i] - '0' + 1) + pc;
    return 440.0 * std::exp2((midi - 69) / 12.0);
}

void readEnvelope(FieldReader& r, Envelope& env) {
    r.onlyKeys({"attack", "decay", "sustain", "release", "curve"});
    r.number("attack", 0, kMaxSoundSeconds, env.attack);
    r.number("decay", 0, kMaxSoundSeconds, env.decay);
    r.number("sustain", 0, 1, env.sustain);
    r.number("release", 0, kMaxSoundSeconds, env.release);
    // The lower bound stays above zero because the curve is used as an exponent in envelopeAt(),
    // where 0 would flatten each decay and release into a step.
    r.number("curve", 0.1, 10, env.curve);
}

// Turns the list into notes that keep their place in it. Called only when "notes" is present and
// no problem has been found yet, which json() needs.
void readNotes(FieldReader& r, SoundLayer& layer) {
    const Json& list = r.json("notes");
    if (!list.is_array() || list.empty() || list.size() > kMaxNotes) {
        r.fail("notes", fmt::format("must be a list of 1 to {} note names (\"C5\", \"F#4\", \"-\" rest, \"_\" hold)", kMaxNotes));
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = fmt::format("notes[{}]", i);
        if (!list[i].is_string()) {
            r.fail(where, "must be a note name such as \"C5\", \"-\" (rest) or \"_\" (hold)");
            return;
        }
        const std::string s = list[i].get<std::string>();
        if (s == "_") {
            if (layer.notes.empty()) {
                r.fail(where, "\"_\" holds the note before it, and there is none");
                return;
            }
            // A hold lengthens the entry before it and adds no note of its own. It may also follow
            // a rest, which merely makes the rest longer.
            ++layer.notes.back().steps;
            continue;
        }
        SoundLayer::Note note;
        // The index counts every entry of the list, rests and holds included, because layOut()
        // derives the start time from it. In ["C5", "_", "-", "E5"] the last note has index 3 and
        // starts three steps in, whatever came before.
        note.index = static_cast<int>(i);
        if (s != "-") {
            // A rest is stored as a note without a frequency, which layOut() skips. It still has
            // to be stored, so that a "_" after it extends the rest and not the note before the
            // rest.
            note.hz = noteHz(s);
            if (!note.hz) {
                r.fail(where, "unknown note '" + s + "' (a letter A-G, an optional # or b, an octave 0-9: \"C5\")");
                return;
            }
            if (*note.hz >= kNyquist) {
                r.fail(where, "note '" + s + "' is too high to play");
                return;
            }
        }
        layer.notes.push_back(note);
    }
}

// Reads one layer, or returns nothing with the reason in `problem`. `renderSeconds` is the length
// that will be rendered, a loop's crossfade tail included, and is used to refuse a layer that
// would start after everything is over.
std::optional<SoundLayer> readLayer(const Json& j, const std::string& path, double renderSeconds, std::string& problem) {
    if (!j.is_object()) {
        problem = path + ": must be an object";
        return std::nullopt;
    }
    FieldReader r(j, path, problem);
    r.onlyKeys({"wave", "freq", "sweep", "duty", "gain", "start", "length", "env", "lowpass", "highpass", "vibrato",
                "tremolo", "repeat", "notes", "step", "hold", "seed"});
    SoundLayer layer;
    r.choice<Wave>("wave", {{"sine", Wave::Sine}, {"triangle", Wave::Triangle}, {"square", Wave::Square},
                            {"saw", Wave::Saw}, {"noise", Wave::Noise}},
                   layer.wave, true, "oscillator");
    // The wave decides which other fields are allowed, so nothing below makes sense without it.
    if (!r.ok()) return std::nullopt;

    // Pitch comes from exactly one source: noise has none, a melody takes it from its notes, and
    // any other layer needs "freq". The renderer counts on this when it picks between a voice's
    // own frequency and the layer's.
    const bool melody = r.has("notes");
    if (layer.wave == Wave::Noise) {
        if (r.has("freq")) r.fail("freq", "noise has no pitch; shape it with lowpass and highpass");
        if (melody) r.fail("notes", "noise has no pitch, so it cannot play notes");
    } else if (melody) {
        if (r.has("freq")) r.fail("freq", "a layer plays either a freq or notes, not both");
    } else if (!r.has("freq")) {
        r.fail("freq", "is missing (the pitch in Hz, or a list of pitches to sweep through)");
    }
    std::optional<Sweep> freq;
    // The lower bound of 1 Hz also matters for sweeps: Sweep::at() divides one point by the one
    // before it, so no point may be zero.
    r.sweep("freq", 1, kNyquist - 1, freq);
    if (freq) layer.freq = *freq;
    if (r.has("sweep") && !r.has("freq")) r.fail("sweep", "is only used with a freq");
    std::string sweepKind = "exp";
    r.choice<std::string>("sweep", {{"exp", "exp"}, {"linear", "linear"}}, sweepKind, false, "sweep");
    // Set after `freq` is copied in, since the copy would overwrite it. The field governs the
    // pitch alone; the filter sweeps keep the default of Sweep.
    layer.freq.linear = sweepKind == "linear";
    if (r.has("duty") && layer.wave != Wave::Square) r.fail("duty", "only square waves have a duty cycle");
    r.number("duty", 0.05, 0.95, layer.duty);
    r.number("gain", 0, 8, layer.gain);
    r.number("start", 0, kMaxSoundSeconds, layer.start);
    if (r.ok() && layer.start >= renderSeconds)
        r.fail("start", fmt::format("{} s is not before the clip's end ({} s)", fmtNumber(layer.start), fmtNumber(renderSeconds)));
    if (r.has("length")) {
        // The optional is set only when the field is there, because layOut() reads an empty length
        // as "until the clip ends".
        double len = 0;
        r.number("length", 0.001, kMaxSoundSeconds, len);
        layer.length = len;
    }
    r.object("env", [&](FieldReader& e) { readEnvelope(e, layer.env); });
    r.sweep("lowpass", 10, kNyquist - 1, layer.lowpass);
    r.sweep("highpass", 10, kNyquist - 1, layer.highpass);
    r.object("vibrato", [&](FieldReader& v) {
        v.onlyKeys({"rate", "depth"});
        // A vibrato or tremolo needs both of its fields once it is given at all. Leaving the whole
        // object out keeps the defaults of the layer.
        v.number("rate", 0, 200, layer.vibrato.rate, true);
        v.number("depth", 0, 12, layer.vibrato.depth, true);
    });
    r.object("tremolo", [&](FieldReader& t) {
        t.onlyKeys({"rate", "depth"});
        t.number("rate", 0, 200, layer.tremolo.rate, true);
        t.number("depth", 0, 1, layer.tremolo.depth, true);
    });
    r.object("repeat", [&](FieldReader& p) {
        p.onlyKeys({"count", "every", "pitch", "gain", "jitter", "pitchJitter", "gainJitter"});
        std::int64_t count = 1;
        p.integer("count", 1, kMaxRepeats, count);
        layer.count = static_cast<int>(count);
        // The spacing is required only when there is more than one repeat. Zero is allowed and
        // stacks the repeats on top of each other, which can make sense together with "pitch" or
        // the jitters.
        p.number("every", 0, kMaxSoundSeconds, layer.every, count > 1);
        p.number("pitch", -48, 48, layer.pitchStep);
        p.number("gain", 0, 2, layer.gainStep);
        p.number("jitter", 0, 1, layer.jitter);
        p.number("pitchJitter", 0, 24, layer.pitchJitter);
        p.number("gainJitter", 0, 1, layer.gainJitter);
    });
    if (melody) {
        // A melody's voices last steps * step * hold seconds, so a layer-wide length would have no
        // meaning for it.
        if (r.has("length")) r.fail("length", "notes have their own lengths (their steps times hold)");
        if (r.ok()) readNotes(r, layer);
        r.number("step", 0.01, 10, layer.step, true);
        r.number("hold", 0.05, 16, layer.hold);
    } else {
        if (r.has("step")) r.fail("step", "is only used with notes");
        if (r.has("hold")) r.fail("hold", "is only used with notes");
    }
    std::int64_t seed = 0;
    // The upper bound is the largest 32-bit value, so the narrowing on the next line keeps the
    // number as written.
    r.integer("seed", 0, 0xFFFFFFFFLL, seed);
    layer.seed = static_cast<std::uint32_t>(seed);
    if (!r.ok()) return std::nullopt;
    return layer;
}

// ---- rendering -----------------------------------------------------------------------------

std::uint32_t fnv1a(std::string_view s, std::uint32_t h = 2166136261u) {
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Combines two numbers into one well-spread seed. The arguments are not interchangeable, and the
// shifts and multiplications make neighbouring inputs, such as layers 0 and 1, give unrelated
// seeds.
std::uint32_t mix32(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// xorshift32: tiny, fast and the same everywhere.
class Noise {
public:
    // A state of zero would stay zero for ever under shifts and XOR, so that seed is replaced by a
    // fixed non-zero one.
    explicit Noise(std::uint32_t seed) : s_(seed ? seed : 0x6D2B79F5u) {}
    std::uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // Uses the top 24 bits: the largest result is 16777215 / 16777216, so 1 is never reached.
    double unit() { return static_cast<double>(next() >> 8) / 16777216.0; }  // [0, 1)
    double bipolar() { return unit() * 2 - 1; }                                // [-1, 1)

private:
    std::uint32_t s_;
};

// The correction added to a waveform near a jump, spreading it over the sample on either side. `t`
// is the distance past the jump in cycles, in [0, 1), and `dt` is the phase step per sample. It
// runs from -1 just after the jump up to 0 at t = dt, and from 0 at 1 - dt up to +1 just before
// it. For the two stretches not to overlap, dt must not exceed 0.5.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// sin(2 pi x) from a table: the renderer needs it for every sample of every voice (tone,
// vibrato, tremolo) and a table lookup is several times cheaper than std::sin. Linear
// interpolation over 4096 points is accurate to about -130 dB.
class SineTable {
public:
    static constexpr int kSize = 4096;
    // Fills kSize + 1 entries, the last one being the end of the cycle, so that interpolation can
    // read table_[i + 1] without wrapping.
    SineTable() {
        for (int i = 0; i <= kSize; ++i) table_[static_cast<std::size_t>(i)] = std::sin(kTwoPi * i / kSize);
    }
    double operator()(double x) const {
        x -= std::floor(x);
        const double p = x * kSize;
        // The limit matters for tiny negative inputs: for x = -1e-20 the subtraction above rounds
        // to exactly 1, so p is 4096. The index is then held at 4095 with a fraction of 1, which
        // reads the last entry.
        const auto i = std::min(static_cast<std::size_t>(p), static_cast<std::size_t>(kSize - 1));
        const double f = p - static_cast<double>(i);
        return table_[i] + (table_[i + 1] - table_[i]) * f;
    }

private:
    std::array<double, kSize + 1> table_{};
};

const SineTable& sine() {
    // Built on the first call and shared by every voice from then on.
    static const SineTable table;
    return table;
}

// The share of the gap to the input that the filter closes in one sample: near 0 for a low cutoff,
// nearer 1 for a high one. The same factor serves both filters, since the high-pass is the input
// minus its own low-pass.
double onePoleCoefficient(double hz) { return 1 - std::exp(-kTwoPi * std::min(hz, kNyquist - 1) / kSoundRate); }

// One sounding voice after repeats and notes are laid out.
struct Voice {
    double start = 0;
    double length = 0;
    double pitch = 1;               // multiplier on the layer's frequency
    std::optional<double> hz;       // a note's own frequency
    double gain = 1;
    std::uint32_t seed = 0;
};

// Length of the buffer that gets rendered. A loop runs on past its end by the crossfade, and
// renderSound() then folds that tail back into the start.
double renderSeconds(const SoundRecipe& r) { return r.duration + (r.loop ? r.crossfade : 0); }

// Turns one layer into voices with absolute start times, one per repeat or one per sounding note
// per repeat. The result depends only on the arguments, so equal seeds give equal layouts. Voices
// starting at or after `endSeconds` are dropped.
std::vector<Voice> layOut(const SoundLayer& layer, double endSeconds, std::uint32_t layerSeed) {
    std::vector<Voice> voices;
    // The jitters draw from their own stream, apart from the voices' noise. A jitter that is off
    // draws nothing, so switching one on shifts the values that later draws in the same layer get.
    Noise dice(mix32(layerSeed, 0xA5A5u));
    for (int rep = 0; rep < layer.count; ++rep) {
        const double jitter = layer.jitter > 0 ? dice.unit() * layer.jitter : 0;
        const double pitchJitter = layer.pitchJitter > 0 ? dice.bipolar() * layer.pitchJitter : 0;
        const double gainJitter = layer.gainJitter > 0 ? dice.unit() * layer.gainJitter : 0;
        Voice base;
        base.start = layer.start + rep * layer.every + jitter;
        // Pitch steps are semitones: with pitchStep 12, repeat 2 plays at 2^(24 / 12) = 4 times
        // the pitch.
        base.pitch = std::exp2((rep * layer.pitchStep + pitchJitter) / 12);
        // The gain step multiplies up from repeat to repeat: 0.5 gives 1, 0.5, 0.25 and so on.
        // Repeat 0 has factor 1 even for a step of 0. The gain jitter only ever lowers the level.
        base.gain = layer.gain * std::pow(layer.gainStep, rep) * (1 - gainJitter);
        if (layer.notes.empty()) {
            base.length = layer.length ? *layer.length : endSeconds - base.start;
            base.seed = mix32(layerSeed, static_cast<std::uint32_t>(rep));
            if (base.start < endSeconds && base.length > 0) voices.push_back(base);
            continue;
        }
        for (const SoundLayer::Note& n : layer.notes) {
            if (!n.hz) continue;
            Voice v = base;
            // All notes of a repeat share its jitter, pitch and gain, so a melody is shifted as a
            // whole and keeps its rhythm.
            v.start = base.start + n.index * layer.step;
            v.length = n.steps * layer.step * layer.hold;
            v.hz = *n.hz;
            // The factor 1031 is larger than the longest note list (512), so no repeat and index
            // pair gives the same number as another.
            v.seed = mix32(layerSeed, static_cast<std::uint32_t>(rep * 1031 + n.index));
            if (v.start < endSeconds) voices.push_back(v);
        }
    }
    return voices;
}

// Adds one voice to the mix. State such as phase, filters and noise starts afresh here, so voices
// do not affect each other and the order of rendering does not change the layout of the sound.
void renderVoice(const SoundLayer& layer, const Voice& v, std::vector<double>& out) {
    const auto total = static_cast<std::int64_t>(out.size());
    const std::int64_t s0 = std::llround(v.start * kSoundRate);
    // `n` is the voice's full length and `count` the part that fits in the buffer. Progress is
    // measured against `n`, so a voice cut off by the end of the clip keeps its sweep speed
    // instead of squeezing the whole sweep into what is left. At least one sample is kept, and one
    // sample alone has progress 0.
    const std::int64_t n = std::max<std::int64_t>(1, std::llround(v.length * kSoundRate));
    if (s0 >= total) return;
    const std::int64_t count = std::min(n, total - s0);
    const double invRate = 1.0 / kSoundRate;
    const double progressScale = n > 1 ? 1.0 / static_cast<double>(n - 1) : 0.0;

    Noise noise(v.seed);
    const SineTable& sin01 = sine();
    double phase = 0;
    // A note's own frequency wins over the layer's sweep. Pitch, repeats and jitter are already
    // folded into v.pitch, so it multiplies either source.
    const bool constPitch = v.hz || layer.freq.points.size() <= 1;
    const double baseHz = v.hz ? *v.hz * v.pitch : (layer.freq.points.empty() ? 0 : layer.freq.points[0] * v.pitch);
    // A swept pitch is worked out every 16 samples and joined linearly in between.
    double blockHz = baseHz, blockSlope = 0;
    double envLevel = 0, envSlope = 0;
    const bool constLow = layer.lowpass && layer.lowpass->points.size() == 1;
    const bool constHigh = layer.highpass && layer.highpass->points.size() == 1;
    // The starting values for swept filters are placeholders: the loop works them out at i = 0,
    // before their first use.
    double aLow = constLow ? onePoleCoefficient(layer.lowpass->points[0]) : 1;
    double aHigh = constHigh ? onePoleCoefficient(layer.highpass->points[0]) : 0;
    double low = 0, highLow = 0;

    for (std::int64_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) * invRate;
        const double progress = static_cast<double>(i) * progressScale;
        double x = 0;
        if (layer.wave == Wave::Noise) {
            x = noise.bipolar();
        } else {
            double hz = baseHz;
            if (!constPitch) {
                if ((i & 15) == 0) {
                    blockHz = layer.freq.at(progress) * v.pitch;
                    // The point 16 samples ahead may lie beyond the end of the voice; Sweep::at()
                    // clamps it to the last value.
                    const double next = layer.freq.at(static_cast<double>(i + 16) * progressScale) * v.pitch;
                    blockSlope = (next - blockHz) / 16;
                }
                hz = blockHz + blockSlope * static_cast<double>(i & 15);
            }
            // The depth is in semitones either way: depth 12 swings between half and double the
            // pitch.
            if (layer.vibrato.depth > 0) hz *= std::exp2(layer.vibrato.depth / 12 * sin01(layer.vibrato.rate * t));
            // Stays below half a cycle per sample, which polyBlep() needs for its two stretches
            // and the single wrap-around below needs to bring the phase back under 1.
            const double dt = std::min(hz * invRate, 0.49);
            switch (layer.wave) {
                case Wave::Sine: x = sin01(phase); break;
                case Wave::Triangle: {
                    // The quarter-cycle shift makes the triangle start at zero and rise, as the
                    // sine does: phase 0 gives q = 0.25 and x = 0, phase 0.25 gives q = 0.5 and x
                    // = 1.
                    double q = phase + 0.25;
                    q -= std::floor(q);
                    x = 1 - 4 * std::abs(q - 0.5);
                    break;
                }
                case Wave::Square: {
                    x = phase < layer.duty ? 1 : -1;
                    x += polyBlep(phase, dt);
                    // Moves the falling edge at `duty` to zero, so the same correction fits it. It
                    // is subtracted because this jump goes down, while the one at phase 0 goes up.
                    double q = phase + 1 - layer.duty;
                    q -= std::floor(q);
                    x -= polyBlep(q, dt);
                    // The mean of the raw pulse is 2 * duty - 1. With a duty of 0.25 that is -0.5,
                    // so the levels become 1.5 and -0.5; left in, the offset would follow the
                    // envelope and be heard as a thump.
                    x -= 2 * layer.duty - 1;  // a narrow pulse is not centred on zero
                    break;
                }
                case Wave::Saw: x = 2 * phase - 1 - polyBlep(phase, dt); break;
                case Wave::Noise: break;
            }
            phase += dt;
            if (phase >= 1) phase -= 1;  // dt < 0.5, so once is enough
        }
        // Swept filters move slowly next to the audio; every 16 samples is plenty.
        if (layer.highpass) {
            if (!constHigh && (i & 15) == 0) aHigh = onePoleCoefficient(layer.highpass->at(progress));
            // `highLow` tracks the slow part of the signal, and what remains after taking it away
            // is the high part. This runs before the low-pass, so a layer with both gets a band
            // between the two cutoffs.
            highLow += aHigh * (x - highLow);
            x -= highLow;
        }
        if (layer.lowpass) {
            if (!constLow && (i & 15) == 0) aLow = onePoleCoefficient(layer.lowpass->at(progress));
            low += aLow * (x - low);
            x = low;
        }
        // The envelope moves slowly next to the audio: worked out every 8 samples, joined linearly.
        if ((i & 7) == 0) {
            envLevel = envelopeAt(layer.env, t, v.length);
            // Looking 8 samples ahead brings the level down smoothly at the end, because
            // envelopeAt() returns 0 from the voice's length onward.
            envSlope = (envelopeAt(layer.env, t + 8 * invRate, v.length) - envLevel) / 8;
        }
        double level = envLevel + envSlope * static_cast<double>(i & 7);
        // The quarter cycle added turns the sine into a cosine, so the tremolo begins at full
        // level. It dips to 1 - depth: a depth of 0.4 moves between 1 and 0.6.
        if (layer.tremolo.depth > 0) level *= 1 - layer.tremolo.depth * 0.5 * (1 - sin01(layer.tremolo.rate * t + 0.25));
        out[static_cast<std::size_t>(s0 + i)] += v.gain * level * x;
    }
}

// Summed voice time of a clip, as laid out (what rendering will cost).
double voiceSeconds(const SoundRecipe& r, std::size_t& voiceCount) {
    // Only the part of a voice inside the buffer is counted, as renderVoice() stops there: a 10 s
    // voice that starts 1 s before the end costs 1 s. `voiceCount` is reset first and filled as
    // the second result.
    double sum = 0;
    voiceCount = 0;
    const double end = renderSeconds(r);
    for (std::size_t li = 0; li < r.layers.size(); ++li) {
        for (const Voice& v : layOut(r.layers[li], end, 0)) {
            sum += std::min(v.length, end - v.start);
            ++voiceCount;
        }
    }
    return sum;
}

// ---- library -------------------------------------------------------------------------------

std::optional<std::string> clipNameProblem(std::string_view name) {
    if (name.empty()) return "a clip needs a name";
    if (name.size() > 64) return "a clip name has at most 64 characters";
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return "a clip name holds only letters, digits, '_', '-' and '.'";
    return std::nullopt;
}

}  // namespace

// Level of a voice `t` seconds in, 0 outside [0, length). It has no state, so renderVoice() may
// ask for points in the future.
double envelopeAt(const Envelope& env, double t, double length) {
    if (t < 0 || t >= length) return 0;
    auto bend = [&](double x) { return env.curve == 1 ? x : std::pow(x, env.curve); };
    // The attack-decay-sustain curve, as if the voice held forever.
    auto held = [&](double at) {
        // The division needs no zero check: with t never negative here, at < attack can only hold
        // for an attack above 0. The same goes for the decay below.
        if (at < env.attack) return at / env.attack;
        const double d = at - env.attack;
        if (d < env.decay) return env.sustain + (1 - env.sustain) * bend(1 - d / env.decay);
        return env.sustain;
    };
    // A release longer than the voice begins right after the attack (or halfway, for a voice
    // shorter than its attack), so a short voice is quieter but never silent.
    const double releaseAt = std::max(length - env.release, std::min(env.attack, length / 2));
    if (t < releaseAt || env.release <= 0) return held(t);
    // Fades from the level actually reached, so there is no jump when the release cuts into the
    // decay.
    const double from = held(releaseAt);
    const double span = length - releaseAt;
    return from * bend(1 - (t - releaseAt) / span);
}

// Value at a point of the voice's life, with the points spread evenly over 0..1. For three points,
// progress 0.75 gives position 1.5, halfway between the second and the third.
double Sweep::at(double progress) const {
    if (points.empty()) return 0;
    if (points.size() == 1) return points[0];
    const double pos = std::clamp(progress, 0.0, 1.0) * static_cast<double>(points.size() - 1);
    // At progress 1 the position is the last point itself, which has no successor. The index is
    // held at the last segment and the fraction becomes 1, giving the last value.
    const auto i = std::min(static_cast<std::size_t>(pos), points.size() - 2);
    const double f = pos - static_cast<double>(i);
    const double a = points[i], b = points[i + 1];
    if (linear) return a + (b - a) * f;
    // Equal ratios in equal times, which the ear hears as a steady glide: halfway from 200 to 800
    // is 400, where the linear way gives 500. The points must not be zero.
    return a * std::pow(b / a, f);
}

std::optional<SoundRecipe> parseSoundRecipe(const Json& j, std::string& problem) {
    // Needed because the readers take a non-empty string as a failure; a message left over from
    // the previous recipe would make them skip everything.
    problem.clear();
    if (!j.is_object()) {
        problem = "a recipe must be an object with \"duration\" and \"layers\"";
        return std::nullopt;
    }
    FieldReader r(j, "", problem);
    r.onlyKeys({"about", "duration", "peak", "loop", "crossfade", "layers"});
    SoundRecipe recipe;
    r.number("duration", 0.005, kMaxSoundSeconds, recipe.duration, true);
    r.number("peak", -60, kMaxPeakDb, recipe.peakDb);
    r.boolean("loop", recipe.loop);
    if (r.ok() && r.has("about") && !r.json("about").is_string()) r.fail("about", "must be a text");
    if (r.ok()) {
        // The default is set first so that an absent field keeps it: 0.05 s for a 1 s loop, but
        // 0.025 s for one of 0.1 s. The crossfade must be settled before the layers are read,
        // since their start times are checked against renderSeconds().
        recipe.crossfade = recipe.loop ? std::min(0.05, recipe.duration / 4) : 0;
        if (r.has("crossfade") && !recipe.loop) r.fail("crossfade", "is only used by loops (\"loop\": true)");
        r.number("crossfade", 0, recipe.duration / 2, recipe.crossfade);
    }
    if (r.ok()) {
        if (!r.has("layers")) {
            r.fail("layers", "is missing (a list of sounding layers)");
        } else if (const Json& layers = r.json("layers"); !layers.is_array() || layers.empty() ||
                                                          layers.size() > static_cast<std::size_t>(kMaxLayers)) {
            r.fail("layers", fmt::format("must be a list of 1 to {} layers", kMaxLayers));
        } else {
            // Layers share the problem string with `r`, so the first bad one ends the loop.
            for (std::size_t i = 0; i < layers.size() && r.ok(); ++i) {
                auto layer = readLayer(layers[i], fmt::format("layers[{}]", i), renderSeconds(recipe), problem);
                if (layer) recipe.layers.push_back(std::move(*layer));
            }
        }
    }
    // Runs last because it needs all the layers. Each may be within its own limits while the clip
    // as a whole asks for too much.
    if (r.ok()) {
        std::size_t voices = 0;
        const double cost = voiceSeconds(recipe, voices);
        if (voices > static_cast<std::size_t>(kMaxVoices))
            r.fail("layers", fmt::format("ask for {} voices (at most {})", voices, kMaxVoices));
        else if (cost > kMaxVoiceSeconds)
            r.fail("layers", fmt::format("ask for {:.0f} s of voices (at most {:.0f})", cost, kMaxVoiceSeconds));
    }
    if (!r.ok()) return std::nullopt;
    return recipe;
}

std::int64_t soundFrameCount(const SoundRecipe& recipe) {
    // At least one frame, so a clip is never empty. renderSound() and the library's totals both
    // use this count, so they agree on the length.
    return std::max<std::int64_t>(1, std::llround(recipe.duration * kSoundRate));
}

// Renders a recipe to samples. The name matters to the result: it seeds noise and jitter, so the
// same recipe under two names may differ in those.
std::vector<std::int16_t> renderSound(const SoundRecipe& recipe, std::string_view name) {
    const std::int64_t frames = soundFrameCount(recipe);
    const std::int64_t fade = recipe.loop ? std::llround(recipe.crossfade * kSoundRate) : 0;
    std::vector<double> mix(static_cast<std::size_t>(frames + fade), 0.0);
    const double end = static_cast<double>(mix.size()) / kSoundRate;
    const std::uint32_t clipSeed = fnv1a(name);
    for (std::size_t li = 0; li < recipe.layers.size(); ++li) {
        const SoundLayer& layer = recipe.layers[li];
        // The seed depends on the name, the layer's position and its own "seed" field. Moving a
        // layer within the list therefore changes its noise, while editing the field gives new
        // dice without touching the other layers.
        const std::uint32_t layerSeed = mix32(mix32(clipSeed, static_cast<std::uint32_t>(li)), layer.seed);
        for (const Voice& v : layOut(layer, end, layerSeed)) renderVoice(layer, v, mix);
    }
    // A loop's tail (what sounds past its end) is faded into its head, so the seam is smooth.
    for (std::int64_t i = 0; i < fade; ++i) {
        // Sine and cosine weights keep the summed power constant, as their squares add up to 1.
        // When the clip wraps, the last frame is followed by a head that is almost wholly the
        // tail's first sample, which is the very sample that came next in the render.
        const double w = (static_cast<double>(i) + 0.5) / static_cast<double>(fade) * std::numbers::pi / 2;
        auto& head = mix[static_cast<std::size_t>(i)];
        head = head * std::sin(w) + mix[static_cast<std::size_t>(frames + i)] * std::cos(w);
    }
    mix.resize(static_cast<std::size_t>(frames));

    // Measured after the fold, because the crossfade changes the levels at the head.
    double peak = 0;
    for (double s : mix) peak = std::max(peak, std::abs(s));
    // Scales the loudest sample to the wanted level, whatever the layers' gains add up to: -6 dB
    // is a factor of about 0.501, a peak near 16422. So layer gains only set the balance within a
    // clip. A silent mix gets 0 and avoids the division by zero.
    const double scale = peak > 0 ? std::pow(10.0, recipe.peakDb / 20) / peak * 32767.0 : 0.0;
    std::vector<std::int16_t> pcm(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::clamp<long>(std::lround(mix[i] * scale), -32767, 32767));
    return pcm;
}

// Wraps samples in a 44-byte WAV header. Numbers are written byte by byte, lowest first, so the
// output does not depend on the machine's byte order.
std::vector<std::uint8_t> encodeWav(std::span<const std::int16_t> samples, int rate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out(44 + std::size_t{dataBytes});
    std::size_t at = 0;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto tag = [&](std::string_view t) {
        for (char c : t) out[at++] = static_cast<std::uint8_t>(c);
    };
    tag("RIFF");
    // The RIFF size leaves out the tag and the size field themselves: three samples are 6 data
    // bytes, so this says 42 and the whole file has 50 bytes.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate) * 2, 4);  // bytes per second
    put(2, 2);                                     // bytes per frame
    put(16, 2);                                    // bits per sample
    tag("data");
    put(dataBytes, 4);
    for (std::int16_t s : samples) put(static_cast<std::uint16_t>(s), 2);
    return out;
}

std::filesystem::path soundRecipeFile(const std::filesystem::path& contentDir) {
    return contentDir / "sounds" / "clips.json";
}

namespace {
// Fills the clip's samples from its recipe; a clip that comes out silent is worth a word.
// Bump when rendering changes what a recipe sounds like: old cache files are then not found.
constexpr std::uint64_t kSynthVersion = 1;
constexpr char kPcmMagic[8] = {'S', 'P', 'A', 'P', 'C', 'M', '1', '\n'};

// The 64-bit hash for cache names. It takes the running hash first, so text can be hashed in
// pieces, and is separate from the 32-bit one used for seeds.
std::uint64_t fnv1a(std::uint64_t h, std::string_view bytes) {
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

std::uint64_t recipeHash(std::string_view name, std::string_view recipeText) {
    // The name is part of the hash because it seeds the noise, so equal recipes under two names
    // need two cache files.
    std::uint64_t h = fnv1a(0xcbf29ce484222325ull, fmt::format("v{}:{}:", kSynthVersion, name));
    return fnv1a(h, recipeText);
}

std::filesystem::path cacheFileOf(const std::filesystem::path& dir, const SoundClip& clip) {
    return dir / fmt::format("{:016x}.pcm", clip.recipeHash);
}

// Silence is reported but does not fail: the clip keeps its zero samples. The caller chooses where
// the report goes.
template <class Report> void renderClip(SoundClip& clip, std::string_view source, Report&& report) {
    clip.samples = renderSound(clip.recipe, clip.name);
    if (std::all_of(clip.samples.begin(), clip.samples.end(), [](std::int16_t s) { return s == 0; }))
        report(fmt::format("{}: sound '{}': renders to silence (check its gains and envelopes)", source, clip.name));
}
}  // namespace

// Parses every clip of one document. A bad recipe costs only itself, and each problem is both
// logged and kept in `problems`. With `render` false the clips carry recipes and lengths but no
// samples.
SoundLibrary buildSoundLibrary(const Json& doc, std::string_view source, bool render) {
    SoundLibrary lib;
    auto report = [&](std::string line) {
        spdlog::warn("{}", line);
        lib.problems.push_back(std::move(line));
    };
    if (!doc.is_object() || !doc.contains("clips") || !doc["clips"].is_object()) {
        report(fmt::format("{}: expected an object with \"clips\": {{name: recipe, ...}}; every sound plays silently", source));
        return lib;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "clips" && it.key() != "about")
            report(fmt::format("{}: \"{}\" is not a field of the sound file (known: about, clips); it is ignored", source, it.key()));

    const Json& clips = doc["clips"];
    std::int64_t totalFrames = 0;
    const auto maxFrames = static_cast<std::int64_t>(kMaxLibrarySeconds * kSoundRate);
    std::string firstLeftOut;
    int leftOut = 0;
    for (auto it = clips.begin(); it != clips.end(); ++it) {
        ++lib.described;
        const std::string& name = it.key();
        // Once the limits are reached, nothing further is parsed or let in, even a short clip that
        // would still fit. What is kept is thus a plain cut in the order of the document, which
        // the one message below can describe.
        if (leftOut > 0) {
            ++leftOut;
            continue;
        }
        std::string problem;
        std::optional<SoundRecipe> recipe;
        if (auto bad = clipNameProblem(name)) problem = *bad;
        else recipe = parseSoundRecipe(it.value(), problem);
        if (!recipe) {
            report(fmt::format("{}: sound '{}': {}; it is left out and plays silently", source, name, problem));
            continue;
        }
        const std::int64_t frames = soundFrameCount(*recipe);
        if (static_cast<int>(lib.clips.size()) == kMaxLibraryClips || totalFrames + frames > maxFrames) {
            firstLeftOut = name;
            leftOut = 1;
            continue;
        }
        totalFrames += frames;
        SoundClip clip;
        clip.name = name;
        clip.frames = frames;
        clip.loop = recipe->loop;
        clip.recipe = *recipe;
        // Hashes the parsed value written out again, not the file's text, so changing spaces or
        // comments in the file keeps the cached sound while a change to any field makes a new one.
        clip.recipeHash = recipeHash(name, it.value().dump());
        if (render) renderClip(clip, source, report);
        lib.clips.push_back(std::move(clip));
    }
    if (leftOut > 0)
        report(fmt::format("{}: the sound library holds at most {} clips and {:.0f} s of sound; '{}' and the {} clips "
                           "after it are left out and play silently", source, kMaxLibraryClips, kMaxLibrarySeconds,
                           firstLeftOut, leftOut - 1));
    return lib;
}

namespace {
// Reads one file into a library. When the file itself is unusable, the result has no clips and one
// problem, so the other files still load.
SoundLibrary readRecipeFile(const std::filesystem::path& file, bool render) {
    const std::string source = file.string();
    SoundLibrary empty;
    auto fail = [&](std::string line) {
        spdlog::warn("{}", line);
        empty.problems.push_back(std::move(line));
        return empty;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return fail(fmt::format("{}: no sound recipes there; its sounds play silently", source));
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxRecipeFileBytes)
        return fail(fmt::format("{}: {}; its sounds play silently", source,
                                ec ? "cannot read its size (" + ec.message() + ")" : "larger than 4 MB, not a recipe file"));
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return fail(fmt::format("{}: cannot be read; its sounds play silently", source));
    Json doc;
    try {
        // The last two arguments ask for exceptions, which are caught below, and for comments in
        // the JSON to be skipped.
        doc = Json::parse(text, nullptr, true, true);
    } catch (const Json::parse_error& e) {
        return fail(fmt::format("{}: not valid JSON at byte {} ({}); its sounds play silently", source, e.byte, e.what()));
    } catch (const Json::exception& e) {
        return fail(fmt::format("{}: not valid JSON ({}); its sounds play silently", source, e.what()));
    }
    return buildSoundLibrary(doc, source, render);
}
}  // namespace

std::vector<std::filesystem::path> soundRecipeFiles(const std::filesystem::path& contentDir) {
    namespace fs = std::filesystem;
    // The main file comes first and is listed even if it does not exist, so that readRecipeFile()
    // reports its absence.
    std::vector<fs::path> files{soundRecipeFile(contentDir)};
    std::vector<fs::path> others;
    std::error_code ec;
    for (fs::directory_iterator it(contentDir / "sounds", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json" && it->path() != files.front()) others.push_back(it->path());
    // Directory order is not defined, and the first file to use a name wins in readSoundLibrary().
    // Sorting makes that outcome the same on every machine.
    std::sort(others.begin(), others.end());
    // A folder of hundreds of files is not a sound library; the caps below hold anyway.
    if (others.size() > 64) others.resize(64);
    files.insert(files.end(), others.begin(), others.end());
    return files;
}

// Merges all the files into one library sorted by clip name. The limits were applied per file
// already and are applied again here to the sum.
SoundLibrary readSoundLibrary(const std::filesystem::path& contentDir, bool render) {
    SoundLibrary all;
    std::map<std::string, std::string, std::less<>> sourceOf;
    std::int64_t totalFrames = 0;
    const auto maxFrames = static_cast<std::int64_t>(kMaxLibrarySeconds * kSoundRate);
    std::string firstLeftOut;
    int leftOut = 0;
    for (const std::filesystem::path& file : soundRecipeFiles(contentDir)) {
        SoundLibrary one = readRecipeFile(file, render);
        all.described += one.described;
        // These lines were logged when they were found, so they are only passed on here.
        for (std::string& p : one.problems) all.problems.push_back(std::move(p));
        for (SoundClip& clip : one.clips) {
            // Checked before the limits, so a repeated name is reported as such and not counted
            // among those left out for lack of room.
            if (auto it = sourceOf.find(clip.name); it != sourceOf.end()) {
                std::string line = fmt::format("{}: sound '{}' is already made in {}; this recipe is left out", file.string(),
                                               clip.name, it->second);
                spdlog::warn("{}", line);
                all.problems.push_back(std::move(line));
                continue;
            }
            if (leftOut > 0 || static_cast<int>(all.clips.size()) == kMaxLibraryClips || totalFrames + clip.frames > maxFrames) {
                // The first clip refused is remembered by name and closes the library to all later
                // new ones, as in buildSoundLibrary().
                if (leftOut++ == 0) firstLeftOut = clip.name;
                continue;
            }
            totalFrames += clip.frames;
            clip.source = file.string();
            sourceOf.emplace(clip.name, clip.source);
            all.clips.push_back(std::move(clip));
        }
    }
    if (leftOut > 0) {
        std::string line = fmt::format("{}: the sound library holds at most {} clips and {:.0f} s of sound; '{}' and the {} "
                                       "clips after it are left out and play silently",
                                       (contentDir / "sounds").string(), kMaxLibraryClips, kMaxLibrarySeconds, firstLeftOut,
                                       leftOut - 1);
        spdlog::warn("{}", line);
        all.problems.push_back(std::move(line));
    }
    std::sort(all.clips.begin(), all.clips.end(), [](const SoundClip& a, const SoundClip& b) { return a.name < b.name; });
    return all;
}

// Picks the cache folder without creating it. Only absolute paths are accepted, which also rules
// out empty variables. An empty result means no cache, and the read and write functions below both
// accept it as such.
std::filesystem::path soundCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "spagame" / "sounds";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::filesystem::path(home) / ".cache" / "spagame" / "sounds";
    return {};
}

// The file: the magic, the clip's hash and frame count (two little-endian 64-bit numbers),
// then the samples (16-bit little-endian). Anything else is not this clip's.
bool readCachedSound(const std::filesystem::path& cacheDir, SoundClip& clip) {
    // Returning false just means a miss, after which the caller renders. The clip's samples are
    // touched only once everything has been checked.
    if (cacheDir.empty() || clip.frames <= 0) return false;
    const std::filesystem::path file = cacheFileOf(cacheDir, clip);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    // The exact size is known beforehand: 100 frames need 8 + 16 + 200 = 224 bytes. A cut-off file
    // is turned away here, before any buffer is allocated.
    const std::uintmax_t want = sizeof kPcmMagic + 16 + static_cast<std::uintmax_t>(clip.frames) * 2;
    if (std::filesystem::file_size(file, ec) != want || ec) return false;
    std::ifstream in(file, std::ios::binary);
    char magic[sizeof kPcmMagic];
    std::uint8_t head[16];
    in.read(magic, sizeof magic);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (!in || std::memcmp(magic, kPcmMagic, sizeof magic) != 0) return false;
    auto u64 = [&](int at) {
        std::uint64_t v = 0;
        // Goes from the highest byte down, so the lowest-addressed byte ends up lowest, on any
        // machine.
        for (int i = 7; i >= 0; --i) v = (v << 8) | head[at + i];
        return v;
    };
    if (u64(0) != clip.recipeHash || u64(8) != static_cast<std::uint64_t>(clip.frames)) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(clip.frames) * 2);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) return false;
    clip.samples.resize(static_cast<std::size_t>(clip.frames));
    for (std::size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return true;
}

bool writeCachedSound(const std::filesystem::path& cacheDir, const SoundClip& clip) {
    // Refuses a clip that has not been rendered, whose sample count does not match its frames.
    if (cacheDir.empty() || clip.samples.size() != static_cast<std::size_t>(clip.frames)) return false;
    std::error_code ec;
    // An error here is not looked at, because a missing folder makes the write below fail, and
    // that is reported.
    std::filesystem::create_directories(cacheDir, ec);
    std::vector<std::uint8_t> bytes(kPcmMagic, kPcmMagic + sizeof kPcmMagic);
    auto put64 = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put64(clip.recipeHash);
    put64(static_cast<std::uint64_t>(clip.frames));
    for (const std::int16_t s : clip.samples) {
        const auto u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    std::string error;
    const bool ok = replaceFile(
        cacheFileOf(cacheDir, clip),
        [&](std::FILE* f, std::string& why) {
            if (std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size()) return true;
            why = "short write";
            return false;
        },
        error);
    // Logged at debug level only: without the cache the sound still plays and is merely rendered
    // again next time.
    if (!ok) spdlog::debug("sound cache: '{}' not kept: {}", clip.name, error);
    return ok;
}

// Registers every clip with AudioClips and, if there is a mixer, gives it the samples. Without
// one, only names and lengths are registered and nothing is rendered. Returns how many clips were
// registered.
std::size_t loadSoundLibrary(const std::filesystem::path& contentDir, ClipSink* mixer, const std::filesystem::path& cacheDir) {
    // Asks for recipes only, so that a clip found in the cache is never rendered at all.
    SoundLibrary lib = readSoundLibrary(contentDir, false);
    std::size_t added = 0, cached = 0;
    bool cacheWritable = true;
    for (SoundClip& clip : lib.clips) {
        if (!AudioClips::add(clip.name, clip.seconds())) continue;
        ++added;
        if (!mixer) continue;
        if (readCachedSound(cacheDir, clip)) {
            ++cached;
        } else {
            renderClip(clip, clip.source, [](std::string line) { spdlog::warn("{}", line); });
            // After the first failed write no more are tried in this load, so a read-only or full
            // disk costs one attempt instead of one per clip. Reading goes on regardless.
            if (cacheWritable && !cacheDir.empty()) cacheWritable = writeCachedSound(cacheDir, clip);
        }
        mixer->addClip(clip);
        clip.samples = {};  // the mixer has its own copy now
    }
    // `described` counts every recipe in the files, so the difference covers bad, repeated and
    // surplus ones as well as those AudioClips refused.
    spdlog::info("sound library: {} clips{}{}", added,
                 lib.described > static_cast<int>(added) ? fmt::format(" ({} left out)", lib.described - static_cast<int>(added)) : "",
                 cached > 0 ? fmt::format(", {} read from the cache", cached) : "");
    return added;
}

}  // namespace spa
