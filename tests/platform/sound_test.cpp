// Pins the game's sound: the recipe synthesiser (determinism, envelopes, exact lengths, peaks,
// pitch, seamless loops), the recipe reader's messages for bad input, the content's whole
// sound library, the loader that feeds lengths to the clip library and samples to a mixer,
// the SDL_mixer backend on SDL's dummy driver, and the start-up choice between sound and
// silence. The point every part serves: is-playing timing is the same with and without sound.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/sdl_audio.hpp"
#include "platform/sound_synth.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

// ---- helpers --------------------------------------------------------------------------------

const std::filesystem::path kContent = SPA_SOURCE_CONTENT;

// Collects log text for the tests. spdlog's base_sink calls sink_it_ with mutex_ already held, so
// the write takes no lock of its own, while warnings(), called from outside, must take that same
// mutex_ and hands back a copy that stays valid when more is logged.
class SoundLogSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> warnings() {
        std::lock_guard lock(mutex_);
        return warnings_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The level test lets errors and critical messages through as well as warnings. The
        // payload is a view without a closing zero byte that is good for this call alone, so it is
        // copied out by pointer and size.
        if (msg.level >= spdlog::level::warn) warnings_.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}

private:
    std::vector<std::string> warnings_;
};

// Records the warnings logged while it lives (and keeps them out of the test output).
class SoundLog {
public:
    // Swaps the process-wide default logger. previous_ is declared before sink_ and filled before
    // the body installs the new logger; read later, it would hold the test's own logger and the
    // destructor would restore nothing.
    SoundLog() : previous_(spdlog::default_logger()), sink_(std::make_shared<SoundLogSink>()) {
        auto logger = std::make_shared<spdlog::logger>("sound-test", sink_);
        // The logger itself passes everything on, so what counts as a warning is decided in one
        // place, the sink.
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    // Puts the old logger back, so nested SoundLogs must end in the reverse order of their start,
    // as locals do. While an inner one lives, the outer one receives nothing.
    ~SoundLog() { spdlog::set_default_logger(previous_); }
    SoundLog(const SoundLog&) = delete;
    SoundLog& operator=(const SoundLog&) = delete;
    std::vector<std::string> warnings() { return sink_->warnings(); }
    // One string with a line per warning, for failure messages: a test that counted wrongly then
    // shows what was logged.
    std::string all() {
        std::string s;
        for (auto& w : warnings()) s += w + "\n";
        return s;
    }

private:
    std::shared_ptr<spdlog::logger> previous_;
    std::shared_ptr<SoundLogSink> sink_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The name is kept as a bare pointer and used again in the destructor, so it must outlive the
    // object; the callers pass string literals.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer be good once the variable changes.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    // A variable that was not set before is removed again, not left behind as an empty string,
    // which a reader of the environment could tell apart from a missing one.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Throws on malformed text, so a typing slip in a test's recipe stops that test rather than giving
// it an empty document.
Json parse(const std::string& text) { return Json::parse(text); }

// For recipes a test expects to be good. A refusal is recorded with the reader's own message and
// the test goes on with a default recipe; a fatal ASSERT cannot be used in a function that returns
// a value.
SoundRecipe recipeOf(const Json& j) {
    std::string problem;
    auto r = parseSoundRecipe(j, problem);
    EXPECT_TRUE(r) << problem << " in " << j.dump();
    return r ? *r : SoundRecipe{};
}

// Goes from JSON text to samples in one call. The clip name is part of the input because it seeds
// the random parts of a sound; tests that leave it out share the name "test".
std::vector<std::int16_t> render(const std::string& json, std::string_view name = "test") {
    return renderSound(recipeOf(parse(json)), name);
}

// Largest magnitude in the half-open range from..to, with the end held to the clip's size, so the
// default means "to the end". An empty range gives 0. Samples are widened to int first because the
// magnitude of -32768 does not fit in 16 bits.
int peakOf(std::span<const std::int16_t> s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    int peak = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

// Counts sign changes between neighbours, with 0 counted as positive, so a wave that touches zero
// from above and goes back up is no crossing. The end is not held to the clip's size: callers must
// keep it within the samples.
int zeroCrossings(std::span<const std::int16_t> s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
}

// Turns a level in dBFS into the sample value a clip at that peak must reach: -20 gives 0.1 *
// 32767, rounded to 3277, and -6 gives 16422. Tests compare against it exactly, so the rounding
// matters.
int peakLimit(double db) { return static_cast<int>(std::lround(std::pow(10.0, db / 20) * 32767)); }

// Sample index of a moment. It rounds to the nearest sample, since a product such as 0.1 times the
// rate may come out a hair below the whole number and would lose a sample if cut.
std::size_t at(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kSoundRate)); }

// Makes the folders on the way, then writes in binary so the bytes land as given. The stream is a
// temporary that closes at the end of the statement, so the text is on disk before the caller
// reads it.
void writeSoundFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A content folder of its own with the given sounds/clips.json text.
struct SoundContent {
    test::TempDir dir;
    // The path comes from soundRecipeFile, the same function the loader tests use, so no test
    // spells out where the recipes live. dir is a member and therefore exists before this body
    // writes into it.
    explicit SoundContent(const std::string& clipsJson) { writeSoundFile(soundRecipeFile(dir.path()), clipsJson); }
    const std::filesystem::path& path() const { return dir.path(); }
};

// One plain clip and one loop. Tests lean on the 0.25 s of "beep", which is 15 frames at 60 Hz,
// and on there being exactly two clips.
const char* const kTwoClips = R"({"clips": {
  "beep": {"duration": 0.25, "layers": [{"wave": "sine", "freq": 880}]},
  "hum":  {"duration": 0.5, "loop": true, "layers": [{"wave": "triangle", "freq": 220}]}
}})";

// ---- synthesiser ----------------------------------------------------------------------------

// A recipe with everything that draws random numbers or lays out voices.
const char* const kBusyRecipe = R"({"duration": 0.6, "layers": [
  {"wave": "noise", "lowpass": [8000, 600], "highpass": 200, "env": {"attack": 0.01, "decay": 0.3, "sustain": 0.2}},
  {"wave": "sine", "freq": [400, 1200], "length": 0.05, "repeat": {"count": 6, "every": 0.08, "jitter": 0.03, "pitchJitter": 4, "gainJitter": 0.5}},
  {"wave": "square", "duty": 0.3, "notes": ["C5", "_", "E5", "-", "G5"], "step": 0.1, "vibrato": {"rate": 6, "depth": 0.3}},
  {"wave": "saw", "freq": 110, "lowpass": 900, "tremolo": {"rate": 4, "depth": 0.5}}
]})";

// Parses and renders the recipe twice from scratch, so nothing carried over from one render to the
// next could hide a difference.
TEST(SoundSynthTest, SameRecipeAndNameGiveTheSameSamples) {
    const auto a = render(kBusyRecipe, "splash");
    const auto b = render(kBusyRecipe, "splash");
    ASSERT_EQ(a.size(), at(0.6));
    EXPECT_EQ(a, b);
    // Two silent clips would also be equal; this makes sure the comparison was about sound.
    EXPECT_GT(peakOf(a), 0);

    // The name seeds the noise and the jitter: another clip with the same recipe hisses differently.
    const auto c = render(kBusyRecipe, "splash_2");
    // Equal sizes first, so that the inequality below can come from the sample values alone.
    ASSERT_EQ(c.size(), a.size());
    EXPECT_NE(c, a);
    // ... and so does an explicit seed on a layer.
    Json seeded = parse(kBusyRecipe);
    // Layer 0 is the noise layer. The clip name stays "splash", which leaves the seed as the one
    // thing that differs from the first render.
    seeded["layers"][0]["seed"] = 7;
    EXPECT_NE(renderSound(recipeOf(seeded), "splash"), a);
}

// One point on one envelope: the level expected t seconds after the voice starts, for a voice that
// lasts length seconds.
struct EnvelopeCase {
    const char* name;
    Envelope env;
    double length;
    double t;
    double level;
};

// GoogleTest finds this by its argument type and prints the case's name; without it a failure
// would show the struct as raw bytes.
void PrintTo(const EnvelopeCase& c, std::ostream* os) { *os << c.name; }

class SoundEnvelopeTest : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(SoundEnvelopeTest, LevelAtKeyPoints) {
    const EnvelopeCase& c = GetParam();
    EXPECT_NEAR(envelopeAt(c.env, c.t, c.length), c.level, 1e-9);
}

// The values are attack, decay, sustain, release and the bend of the falling parts. With bend 2
// the remaining fraction is squared: halfway down the decay the level is 0.5 + 0.5 * 0.25 = 0.625,
// where the straight one has 0.75. Halfway through the release it is 0.5 * 0.25 = 0.125.
const Envelope kAdsr{0.1, 0.2, 0.5, 0.3, 1};
const Envelope kAdsrBent{0.1, 0.2, 0.5, 0.3, 2};

// In the cut-short cases a 0.45 s voice with a 0.3 s release lets go at 0.15 s, a quarter of the
// way down the decay: 1 - 0.25 * 0.5 = 0.875, and half of that at 0.3 s. A 1 s release in a 0.1 s
// voice is squeezed into the 0.09 s after the attack, so its middle is at 0.055 s. The last line
// makes the case name the test name, so names must be unique and hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Points, SoundEnvelopeTest,
    ::testing::Values(EnvelopeCase{"BeforeTheVoice", kAdsr, 1, -0.01, 0}, EnvelopeCase{"Start", kAdsr, 1, 0, 0},
                      EnvelopeCase{"HalfwayUpTheAttack", kAdsr, 1, 0.05, 0.5}, EnvelopeCase{"TopOfTheAttack", kAdsr, 1, 0.1, 1},
                      EnvelopeCase{"HalfwayDownTheDecay", kAdsr, 1, 0.2, 0.75}, EnvelopeCase{"Sustain", kAdsr, 1, 0.5, 0.5},
                      EnvelopeCase{"ReleaseBegins", kAdsr, 1, 0.7, 0.5}, EnvelopeCase{"HalfwayThroughRelease", kAdsr, 1, 0.85, 0.25},
                      EnvelopeCase{"End", kAdsr, 1, 1.0, 0}, EnvelopeCase{"AfterTheEnd", kAdsr, 1, 1.5, 0},
                      EnvelopeCase{"BentDecay", kAdsrBent, 1, 0.2, 0.625}, EnvelopeCase{"BentRelease", kAdsrBent, 1, 0.85, 0.125},
                      // Cut short: the release starts where the voice is, not at the sustain level.
                      EnvelopeCase{"ReleaseDuringDecay", kAdsr, 0.45, 0.15, 0.875},
                      EnvelopeCase{"ReleaseDuringDecayHalfway", kAdsr, 0.45, 0.3, 0.4375},
                      // A release longer than the voice starts right after the attack: quieter, never silent.
                      EnvelopeCase{"LongReleaseAfterAttack", Envelope{0.01, 0, 1, 1.0, 1}, 0.1, 0.01, 1},
                      EnvelopeCase{"LongReleaseHalfway", Envelope{0.01, 0, 1, 1.0, 1}, 0.1, 0.055, 0.5},
                      EnvelopeCase{"VoiceShorterThanItsAttack", Envelope{0.2, 0, 1, 0.005, 1}, 0.1, 0.05, 0.25},
                      EnvelopeCase{"NoAttackStartsFull", Envelope{0, 0, 1, 0.1, 1}, 1, 0, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SoundSynthTest, EnvelopeShapesTheRenderedVoice) {
    // A 1 kHz tone: 0.1 s attack, full level, 0.1 s release, normalised to -6 dBFS.
    const auto s = render(R"({"duration": 0.5, "peak": -6, "layers": [
        {"wave": "sine", "freq": 1000, "env": {"attack": 0.1, "release": 0.1}}]})");
    // -6 dBFS is sample value 16422. The tone is loudest in the held middle, so that is where the
    // normalised peak falls and the other levels can be measured as fractions of it.
    const int full = peakLimit(-6);
    EXPECT_EQ(peakOf(s), full);
    EXPECT_NEAR(peakOf(s, at(0.2), at(0.3)), full, full * 0.001) << "the held middle is at full level";
    // The 2 ms window holds two periods of the 1 kHz tone, so a crest is sure to be in it, while
    // the ramp moves only from 0.49 to 0.51. That movement is what the 2% tolerance covers.
    EXPECT_NEAR(peakOf(s, at(0.049), at(0.051)), full * 0.5, full * 0.02) << "halfway up the attack";
    EXPECT_NEAR(peakOf(s, at(0.449), at(0.451)), full * 0.5, full * 0.02) << "halfway through the release";
    // In its first millisecond a 0.1 s attack reaches 0.01 of full level; the limit of 0.011
    // leaves a little room above that. The last millisecond mirrors it.
    EXPECT_LT(peakOf(s, 0, at(0.001)), full * 0.011) << "starts from silence";
    EXPECT_LT(peakOf(s, at(0.499)), full * 0.011) << "ends in silence";
}

TEST(SoundSynthTest, LengthsAreExactToTheSample) {
    // Starts at 0.005 s, the shortest duration the reader accepts. Plain clips and loops are both
    // tried, since a loop's crossfade needs extra sound at the join and must not add to the
    // length.
    for (double seconds : {0.005, 0.1, 1.0 / 3, 2.5, kMaxSoundSeconds}) {
        for (bool loop : {false, true}) {
            // The outermost braces around the layer make an array of one object. With one pair
            // fewer, the JSON library would read the pairs as a single object and the reader would
            // find no list of layers.
            Json j = {{"duration", seconds}, {"loop", loop}, {"layers", {{{"wave", "sine"}, {"freq", 440}}}}};
            const SoundRecipe r = recipeOf(j);
            const auto expected = static_cast<std::size_t>(std::llround(seconds * kSoundRate));
            // soundFrameCount works from the recipe alone and is checked against the real render.
            // Silent runs have no samples to count, so a difference of one sample here would let
            // their timing drift from runs with sound.
            EXPECT_EQ(soundFrameCount(r), static_cast<std::int64_t>(expected)) << seconds;
            EXPECT_EQ(renderSound(r, "x").size(), expected) << seconds << (loop ? " loop" : "");
        }
    }
}

TEST(SoundSynthTest, EveryClipIsNormalisedToItsPeakAndNeverClips) {
    // Layers far too loud for 16 bits, summed: the clip still lands exactly on its peak.
    for (double peak : {-1.0, -3.0, -20.0}) {
        // Gains of 8 on three layers sum to far more than full scale, so clamping would flatten
        // the wave and miss a -20 dB peak. The exact comparison holds only when the sum is scaled
        // as a whole by its largest sample.
        Json j = parse(R"({"duration": 0.2, "layers": [
            {"wave": "square", "freq": 300, "gain": 8}, {"wave": "noise", "gain": 8}, {"wave": "saw", "freq": 150, "gain": 8}]})");
        j["peak"] = peak;
        EXPECT_EQ(peakOf(renderSound(recipeOf(j), "loud")), peakLimit(peak)) << peak;
    }
}

TEST(SoundSynthTest, EveryWaveIsCentredOnZero) {
    // An offset would thump when the clip starts and waste headroom.
    for (const char* wave : {R"("sine", "freq": 440)", R"("triangle", "freq": 440)", R"("square", "freq": 440)",
                             R"("square", "freq": 440, "duty": 0.2)", R"("saw", "freq": 440)", R"("noise")"}) {
        // Each table entry is a piece of JSON that starts at the wave's value, so a wave can bring
        // its own freq and duty. The duty of 0.2 is the hard case: a plain +1/-1 square that is
        // high a fifth of the time averages -0.6 and has to be shifted to the middle.
        const auto s = render(std::string(R"({"duration": 1, "layers": [{"wave": )") + wave + "}]}");
        double sum = 0;
        for (auto v : s) sum += v;
        EXPECT_GT(peakOf(s), 0) << wave;
        // The mean may be at most 1% of the peak. At 440 Hz one second is a whole number of
        // periods, so a part of a cycle left over at the end does not tilt it.
        EXPECT_LT(std::abs(sum / static_cast<double>(s.size())), 0.01 * peakOf(s)) << wave;
    }
}

TEST(SoundSynthTest, PitchFollowsFreqSweepsAndNotes) {
    // Zero crossings count twice the frequency.
    const auto a4 = render(R"({"duration": 1, "layers": [{"wave": "sine", "notes": ["A4"], "step": 1, "hold": 1}]})");
    // Crossings divided by 2 and by the window length give Hz. Over 0.5 s one crossing more or
    // less moves the result by 1 Hz, so the tolerance of 3 is three crossings. The window begins
    // at 0.1 s, clear of the start of the voice.
    EXPECT_NEAR(zeroCrossings(a4, at(0.1), at(0.6)) / 2.0 / 0.5, 440, 3) << "A4 is 440 Hz";

    const auto c5 = render(R"({"duration": 1, "layers": [{"wave": "triangle", "notes": ["-", "C5"], "step": 0.5, "hold": 1}]})");
    // "-" takes up its step without making a voice, so the first half second must be exactly zero,
    // and C5 begins at 0.5 s.
    EXPECT_EQ(peakOf(c5, 0, at(0.5)), 0) << "a rest is silent";
    EXPECT_NEAR(zeroCrossings(c5, at(0.55), at(0.95)) / 2.0 / 0.4, 523.25, 4);

    // An exponential sweep from 200 to 2000 Hz is at 200 * 10^u a fraction u of the way.
    const auto sweep = render(R"({"duration": 1, "layers": [{"wave": "sine", "freq": [200, 2000]}]})");
    // The count over a window gives its average pitch, compared with the pitch at the window's
    // middle: 200 * 10^0.05 is about 224 Hz here and 200 * 10^0.95 about 1783 Hz at the end. One
    // crossing is worth 5 Hz in a 0.1 s window, hence the wider tolerances.
    EXPECT_NEAR(zeroCrossings(sweep, at(0.0), at(0.1)) / 2.0 / 0.1, 200 * std::pow(10, 0.05), 12);
    EXPECT_NEAR(zeroCrossings(sweep, at(0.9), at(1.0)) / 2.0 / 0.1, 200 * std::pow(10, 0.95), 40);
    const auto linear = render(R"({"duration": 1, "layers": [{"wave": "sine", "freq": [200, 2000], "sweep": "linear"}]})");
    // The middle tells the two sweeps apart: linear is at 200 + 900 = 1100 Hz there, exponential
    // at about 632 Hz.
    EXPECT_NEAR(zeroCrossings(linear, at(0.45), at(0.55)) / 2.0 / 0.1, 1100, 40);

    // Repeats climb by their pitch step.
    const auto steps = render(R"({"duration": 1, "layers": [{"wave": "sine", "freq": 300, "length": 0.5,
                                  "repeat": {"count": 2, "every": 0.5, "pitch": 12}}]})");
    // The second voice starts at 0.5 s, 12 semitones up, which doubles 300 Hz to 600. The window
    // keeps 0.05 s away from both of its ends.
    EXPECT_NEAR(zeroCrossings(steps, at(0.55), at(0.95)) / 2.0 / 0.4, 600, 5) << "an octave up";
}

TEST(SoundSynthTest, LoopsJoinWithoutASeam) {
    // 441.3 Hz does not fit a whole number of periods into 0.5 s: cut plainly, the loop jumps.
    auto seamAndStep = [](const std::vector<std::int16_t>& s) {
        // Finds the largest move between two neighbouring samples and the jump from the last
        // sample back to the first, which is what a listener hears when the clip repeats. The
        // differences are taken as int, so two extremes of opposite sign do not overflow.
        int step = 0;
        for (std::size_t i = 1; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - 1]));
        return std::pair{std::abs(s.front() - s.back()), step};
    };
    // 0.5 s holds 220.65 periods, so the end is in a different phase from the start. Attack and
    // release are 0 because a fade would bring both ends to silence and hide the jump.
    const auto plain = render(R"({"duration": 0.5, "loop": true, "crossfade": 0,
                                  "layers": [{"wave": "sine", "freq": 441.3, "env": {"attack": 0, "release": 0}}]})");
    const auto [plainSeam, plainStep] = seamAndStep(plain);
    // Checks the test itself: if the tone happened to join well without a crossfade, the result
    // below would prove nothing.
    EXPECT_GT(plainSeam, 5 * plainStep) << "the test tone must jump when not crossfaded";

    // The same recipe with crossfade left out, so this also pins that a loop gets a crossfade by
    // default.
    const auto looped = render(R"({"duration": 0.5, "loop": true,
                                   "layers": [{"wave": "sine", "freq": 441.3, "env": {"attack": 0, "release": 0}}]})");
    const auto [seam, step] = seamAndStep(looped);
    EXPECT_LE(seam, step) << "the end flows into the start like any two neighbouring samples";
    EXPECT_EQ(looped.size(), plain.size()) << "the crossfade does not change the length";
}

TEST(SoundSynthTest, WavFileHoldsTheSamples) {
    const std::vector<std::int16_t> s{0, 1, -1, 32767, -32767};
    const auto wav = encodeWav(s, 22050);
    // 44 bytes of header, then five samples of two bytes each.
    ASSERT_EQ(wav.size(), 44u + 10u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The last four characters, "fmt " with its space, are the name of the format chunk that
    // follows the WAVE mark.
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    // Reads the bytes back with SDL's own parser instead of comparing the header field by field.
    // The 1 has SDL close the stream it is given. The memory stream does not copy, so wav must
    // live until the call returns.
    ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1, &spec, &buf, &len), nullptr)
        << SDL_GetError();
    EXPECT_EQ(spec.freq, 22050);
    EXPECT_EQ(spec.channels, 1);
    EXPECT_EQ(spec.format, AUDIO_S16LSB);
    ASSERT_EQ(len, 10u);
    std::vector<std::int16_t> back(5);
    // buf belongs to SDL, so the samples are copied out before SDL_FreeWAV releases it.
    std::memcpy(back.data(), buf, len);
    SDL_FreeWAV(buf);
    EXPECT_EQ(back, s);
}

// ---- bad recipes ----------------------------------------------------------------------------

const char* const kGoodRecipe = R"({"duration": 0.5, "layers": [
  {"wave": "sine", "freq": 440, "env": {"attack": 0.01, "release": 0.05}}]})";

// Each case takes a recipe known to be good and breaks it in one way, so the message can only be
// about that. The edit works on the parsed JSON, which allows values that JSON text cannot hold,
// such as NaN.
struct BadRecipeCase {
    const char* name;
    std::function<void(Json&)> spoil;
    const char* field;  // the field the message names
    const char* what;   // and what it says about it
};

void PrintTo(const BadRecipeCase& c, std::ostream* os) { *os << c.name; }

class SoundRecipeProblemTest : public ::testing::TestWithParam<BadRecipeCase> {};

// Checks the problem twice: from the recipe reader directly, then through a whole library, where
// the same text has to reach the log with the file and clip added and the good clip has to
// survive.
TEST_P(SoundRecipeProblemTest, IsNamedOnceAndTheClipLeftOut) {
    const BadRecipeCase& c = GetParam();
    Json bad = parse(kGoodRecipe);
    c.spoil(bad);
    std::string problem;
    EXPECT_FALSE(parseSoundRecipe(bad, problem)) << bad.dump();
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the field's path.
    EXPECT_EQ(problem.rfind(c.field, 0), 0u) << problem;
    EXPECT_NE(problem.find(c.what), std::string::npos) << problem;

    // In a library: one warning naming the file, the clip and the field; the other clips load.
    SoundLog log;
    const Json doc = {{"clips", {{"good", parse(kGoodRecipe)}, {"bad", bad}}}};
    // false means lengths only: recipes are checked in full without rendering samples.
    const SoundLibrary lib = buildSoundLibrary(doc, "clips.json", false);
    ASSERT_EQ(log.warnings().size(), 1u) << log.all();
    const std::string w = log.warnings()[0];
    for (std::string_view piece : {std::string_view("clips.json"), std::string_view("'bad'"), std::string_view(c.field)})
        EXPECT_NE(w.find(piece), std::string::npos) << w;
    // The library keeps the same texts it logs, in the same order, for callers that do not read
    // the log.
    EXPECT_EQ(lib.problems, log.warnings());
    ASSERT_EQ(lib.clips.size(), 1u);
    EXPECT_EQ(lib.clips[0].name, "good");
    // described counts the clips in the file, refused ones included, so comparing it with the
    // number loaded shows that some were lost.
    EXPECT_EQ(lib.described, 2);
}

// Returns a reference into the recipe, so what a case assigns through it changes the recipe
// itself.
Json& layer0(Json& j) { return j["layers"][0]; }

// Cases start from kGoodRecipe, a 0.5 s sine with a freq and an envelope, and some rely on what
// stays there. NoiseWithPitch only changes the wave and trips over the freq left behind, and a
// crossfade of 0.3 is refused because half the clip is 0.25. StartAfterTheEnd uses exactly 0.5,
// the first start that is too late, and SweepTooLong has 17 values, one past the limit.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundRecipeProblemTest,
    ::testing::Values(
        BadRecipeCase{"NotAnObject", [](Json& j) { j = Json::array({1, 2}); }, "a recipe must be an object", "duration"},
        BadRecipeCase{"NoDuration", [](Json& j) { j.erase("duration"); }, "duration", "is missing"},
        BadRecipeCase{"DurationAsText", [](Json& j) { j["duration"] = "1"; }, "duration", "must be a number"},
        BadRecipeCase{"ZeroDuration", [](Json& j) { j["duration"] = 0; }, "duration", "must be between 0.005 and 30"},
        BadRecipeCase{"AbsurdDuration", [](Json& j) { j["duration"] = 3600; }, "duration", "must be between 0.005 and 30"},
        BadRecipeCase{"NaNDuration", [](Json& j) { j["duration"] = std::nan(""); }, "duration", "finite"},
        BadRecipeCase{"InfiniteGain", [](Json& j) { layer0(j)["gain"] = HUGE_VAL; }, "layers[0].gain", "finite"},
        BadRecipeCase{"NaNFreq", [](Json& j) { layer0(j)["freq"] = std::nan(""); }, "layers[0].freq", "finite"},
        BadRecipeCase{"NaNInASweep", [](Json& j) { layer0(j)["freq"] = {440, std::nan("")}; }, "layers[0].freq[1]", "finite"},
        BadRecipeCase{"PeakAboveTheLimit", [](Json& j) { j["peak"] = 0; }, "peak", "between -60 and -1"},
        BadRecipeCase{"LoopAsText", [](Json& j) { j["loop"] = "yes"; }, "loop", "true or false"},
        BadRecipeCase{"CrossfadeWithoutLoop", [](Json& j) { j["crossfade"] = 0.01; }, "crossfade", "only used by loops"},
        BadRecipeCase{"CrossfadeLongerThanHalf", [](Json& j) { j["loop"] = true; j["crossfade"] = 0.3; }, "crossfade", "between 0 and 0.25"},
        BadRecipeCase{"UnknownClipField", [](Json& j) { j["lenght"] = 1; }, "lenght", "is not a field here"},
        BadRecipeCase{"NoLayers", [](Json& j) { j.erase("layers"); }, "layers", "is missing"},
        BadRecipeCase{"EmptyLayers", [](Json& j) { j["layers"] = Json::array(); }, "layers", "1 to 64 layers"},
        BadRecipeCase{"LayerNotAnObject", [](Json& j) { j["layers"].push_back(3); }, "layers[1]", "must be an object"},
        BadRecipeCase{"UnknownOscillator", [](Json& j) { layer0(j)["wave"] = "sawtooth"; }, "layers[0].wave", "unknown oscillator 'sawtooth'"},
        BadRecipeCase{"NoWave", [](Json& j) { layer0(j).erase("wave"); }, "layers[0].wave", "is missing"},
        BadRecipeCase{"WaveAsNumber", [](Json& j) { layer0(j)["wave"] = 1; }, "layers[0].wave", "must be a name"},
        BadRecipeCase{"NoFreq", [](Json& j) { layer0(j).erase("freq"); }, "layers[0].freq", "is missing"},
        BadRecipeCase{"FreqAboveHearing", [](Json& j) { layer0(j)["freq"] = 30000; }, "layers[0].freq", "must be between"},
        BadRecipeCase{"NegativeFreqInSweep", [](Json& j) { layer0(j)["freq"] = {440, -5}; }, "layers[0].freq[1]", "must be between"},
        BadRecipeCase{"SweepTooLong", [](Json& j) { layer0(j)["freq"] = Json(std::vector<int>(17, 440)); }, "layers[0].freq", "1 to 16 values"},
        BadRecipeCase{"NoiseWithPitch", [](Json& j) { layer0(j)["wave"] = "noise"; }, "layers[0].freq", "noise has no pitch"},
        BadRecipeCase{"UnknownSweep", [](Json& j) { layer0(j)["sweep"] = "log"; }, "layers[0].sweep", "unknown sweep 'log'"},
        BadRecipeCase{"DutyOnASine", [](Json& j) { layer0(j)["duty"] = 0.3; }, "layers[0].duty", "only square waves"},
        BadRecipeCase{"StartAfterTheEnd", [](Json& j) { layer0(j)["start"] = 0.5; }, "layers[0].start", "not before the clip's end"},
        BadRecipeCase{"MisspeltLayerField", [](Json& j) { layer0(j)["gian"] = 1; }, "layers[0].gian", "is not a field here"},
        BadRecipeCase{"EnvNotAnObject", [](Json& j) { layer0(j)["env"] = 0.1; }, "layers[0].env", "must be an object"},
        BadRecipeCase{"SustainAboveOne", [](Json& j) { layer0(j)["env"]["sustain"] = 2; }, "layers[0].env.sustain", "between 0 and 1"},
        BadRecipeCase{"MisspeltEnvField", [](Json& j) { layer0(j)["env"]["atack"] = 0.1; }, "layers[0].env.atack", "is not a field here"},
        BadRecipeCase{"FilterTooLow", [](Json& j) { layer0(j)["lowpass"] = 1; }, "layers[0].lowpass", "between 10 and"},
        BadRecipeCase{"VibratoWithoutDepth", [](Json& j) { layer0(j)["vibrato"] = {{"rate", 5}}; }, "layers[0].vibrato.depth", "is missing"},
        BadRecipeCase{"TremoloTooDeep", [](Json& j) { layer0(j)["tremolo"] = {{"rate", 5}, {"depth", 2}}; }, "layers[0].tremolo.depth", "between 0 and 1"},
        BadRecipeCase{"FractionalRepeatCount", [](Json& j) { layer0(j)["repeat"] = {{"count", 1.5}, {"every", 0.1}}; }, "layers[0].repeat.count", "whole number"},
        BadRecipeCase{"RepeatWithoutSpacing", [](Json& j) { layer0(j)["repeat"] = {{"count", 3}}; }, "layers[0].repeat.every", "is missing"},
        BadRecipeCase{"AbsurdRepeatCount", [](Json& j) { layer0(j)["repeat"] = {{"count", 100000}, {"every", 0.1}}; }, "layers[0].repeat.count", "between 1 and 512"},
        BadRecipeCase{"TooMuchVoiceTime", [](Json& j) {
                          // 500 voices of 30 s ask for 15000 s of sound. The count alone is within
                          // the repeat limit of 512 and the voice limit of 4096, so the total time
                          // is what gets it refused.
                          j["duration"] = 30;
                          layer0(j)["repeat"] = {{"count", 500}, {"every", 0}};
                      }, "layers", "s of voices"},
        BadRecipeCase{"TooManyVoices", [](Json& j) {
                          // 100 notes repeated 100 times make 10000 voices, past the limit of
                          // 4096. Step and hold are kept short so that the number of voices, not
                          // their total time, is what the message complains about.
                          layer0(j).erase("freq");
                          layer0(j)["notes"] = Json(std::vector<std::string>(100, "C5"));
                          layer0(j)["step"] = 0.01;
                          layer0(j)["hold"] = 0.05;
                          layer0(j)["repeat"] = {{"count", 100}, {"every", 0}};
                      }, "layers", "voices (at most 4096)"},
        BadRecipeCase{"NotesAndFreq", [](Json& j) { layer0(j)["notes"] = {"C5"}; layer0(j)["step"] = 0.1; }, "layers[0].freq", "either a freq or notes"},
        BadRecipeCase{"UnknownNote", [](Json& j) {
                          // freq has to go first: a layer with both freq and notes is refused for
                          // that, and the unknown note would not be the reported problem. The
                          // index in the message counts from 0, so "H5" is notes[1].
                          layer0(j).erase("freq");
                          layer0(j)["notes"] = {"C5", "H5"};
                          layer0(j)["step"] = 0.1;
                      }, "layers[0].notes[1]", "unknown note 'H5'"},
        BadRecipeCase{"HoldWithNothingToHold", [](Json& j) {
                          // "_" lengthens the note before it, and as the first entry it has none.
                          layer0(j).erase("freq");
                          layer0(j)["notes"] = {"_", "C5"};
                          layer0(j)["step"] = 0.1;
                      }, "layers[0].notes[0]", "holds the note before it"},
        BadRecipeCase{"NotesWithoutStep", [](Json& j) { layer0(j).erase("freq"); layer0(j)["notes"] = {"C5"}; }, "layers[0].step", "is missing"},
        BadRecipeCase{"StepWithoutNotes", [](Json& j) { layer0(j)["step"] = 0.1; }, "layers[0].step", "only used with notes"},
        BadRecipeCase{"NegativeSeed", [](Json& j) { layer0(j)["seed"] = -1; }, "layers[0].seed", "between 0 and"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SoundRecipeTest, ABadClipNameIsRefused) {
    SoundLog log;
    // A space and an empty name are refused with one warning each, though their recipes are good.
    // "pop_1" differs from "pop 1" by one character and loads.
    const Json doc = {{"clips", {{"pop 1", parse(kGoodRecipe)}, {"", parse(kGoodRecipe)}, {"pop_1", parse(kGoodRecipe)}}}};
    const SoundLibrary lib = buildSoundLibrary(doc, "clips.json", false);
    ASSERT_EQ(lib.clips.size(), 1u);
    EXPECT_EQ(lib.clips[0].name, "pop_1");
    EXPECT_EQ(log.warnings().size(), 2u) << log.all();
}

TEST(SoundRecipeTest, ASilentClipIsReportedButKeepsItsLength) {
    SoundLog log;
    Json quiet = parse(kGoodRecipe);
    layer0(quiet)["gain"] = 0;
    // true renders the clip, without which its silence could not be noticed. The clip stays in the
    // library with its full length, so a source that plays it keeps its timing.
    const SoundLibrary lib = buildSoundLibrary(Json{{"clips", {{"hush", quiet}}}}, "clips.json", true);
    ASSERT_EQ(lib.clips.size(), 1u);
    EXPECT_EQ(lib.clips[0].frames, static_cast<std::int64_t>(at(0.5)));
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("'hush': renders to silence"), std::string::npos) << log.all();
}

// A valid file can still ask for far too much sound: the library as a whole is capped, clips
// past the cap are left out in file order, and one message names the cap.
TEST(SoundRecipeTest, TheLibraryAsAWholeIsCapped) {
    // kept is the number of clips expected to load, counted from the front.
    struct Case {
        const char* name;
        int clips;
        double seconds;
        std::size_t kept;
    };
    // The first case runs into the cap on the number of clips, with clips short enough to stay
    // clear of the time cap. In the second, 14 clips of 30 s make 420 s, and 300 / 30 = 10 fit.
    // The third adds up to 299 s and must lose nothing, so a cap that cuts too early shows as
    // well.
    const Case cases[] = {
        {"many short clips", kMaxLibraryClips + 40, 0.05, static_cast<std::size_t>(kMaxLibraryClips)},
        {"a few long clips", 14, 30, static_cast<std::size_t>(kMaxLibrarySeconds / 30)},
        {"just under both caps", 10, 29.9, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundLog log;
        Json clips = Json::object();
        char name[16];
        for (int i = 0; i < c.clips; ++i) {
            // Padded with zeros so that sorting by name gives the order of creation; "clip10"
            // would otherwise sort before "clip2", and which clips are cut off depends on that
            // order.
            std::snprintf(name, sizeof name, "clip%04d", i);
            clips[name] = {{"duration", c.seconds}, {"layers", {{{"wave", "sine"}, {"freq", 440}}}}};
        }
        const SoundLibrary lib = buildSoundLibrary(Json{{"clips", clips}}, "clips.json", false);
        EXPECT_EQ(lib.described, c.clips);
        ASSERT_EQ(lib.clips.size(), c.kept);
        // Nothing was left out, so there must be no message and the checks on its wording are
        // skipped.
        if (c.kept == static_cast<std::size_t>(c.clips)) {
            EXPECT_TRUE(log.warnings().empty()) << log.all();
            continue;
        }
        ASSERT_EQ(log.warnings().size(), 1u) << log.all();
        // Counting from 0, the first clip left out has the number of those kept. With 14 clips and
        // 10 kept it is clip0010, followed by 14 - 10 - 1 = 3 more.
        std::snprintf(name, sizeof name, "clip%04zu", c.kept);
        EXPECT_NE(log.warnings()[0].find("at most " + std::to_string(kMaxLibraryClips) + " clips and 300 s"),
                  std::string::npos) << log.all();
        EXPECT_NE(log.warnings()[0].find(std::string("'") + name + "' and the " +
                                         std::to_string(c.clips - static_cast<int>(c.kept) - 1) + " clips after it"),
                  std::string::npos) << log.all();
    }
}

// ---- bad recipe files -----------------------------------------------------------------------

struct BadFileCase {
    const char* name;
    std::optional<std::string> text;  // nullopt: no file at all
    const char* what;                 // the single warning says this
    std::size_t clips;                // clips that still load
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class SoundFileProblemTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(SoundFileProblemTest, OneWarningAndWhatCanLoadLoads) {
    const BadFileCase& c = GetParam();
    test::TempDir dir;
    // With no text the folder stays without a recipe file, a different case from an empty file,
    // and one with its own message.
    if (c.text) writeSoundFile(soundRecipeFile(dir.path()), *c.text);
    SoundLog log;
    // Goes through the disk, unlike the recipe tests above, so finding and parsing the file are
    // covered too.
    const SoundLibrary lib = readSoundLibrary(dir.path());
    ASSERT_EQ(log.warnings().size(), 1u) << log.all();
    EXPECT_NE(log.warnings()[0].find("clips.json"), std::string::npos) << "names the file: " << log.warnings()[0];
    EXPECT_NE(log.warnings()[0].find(c.what), std::string::npos) << log.warnings()[0];
    EXPECT_EQ(lib.clips.size(), c.clips);
}

// Text that does not parse, or lacks the "clips" object, loses the whole file. A stray top-level
// field or one bad clip costs no more than itself, so those cases still load 1 and 2 clips. 1e999
// is well-formed JSON but too large for a double, which the parser reports in its own words.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundFileProblemTest,
    ::testing::Values(BadFileCase{"Missing", std::nullopt, "no sound recipes there", 0},
                      BadFileCase{"Empty", "", "not valid JSON at byte", 0},
                      BadFileCase{"Truncated", R"({"clips": {"beep": {"duration": 0.2,)", "not valid JSON at byte", 0},
                      BadFileCase{"NumberOverflow", R"({"clips": {"beep": {"duration": 1e999}}})", "number overflow", 0},
                      BadFileCase{"NotAnObject", "[1, 2, 3]", "expected an object with \"clips\"", 0},
                      BadFileCase{"ClipsNotAnObject", R"({"clips": ["beep"]})", "expected an object with \"clips\"", 0},
                      BadFileCase{"UnknownTopLevelField",
                                  R"({"clip": {}, "clips": {"beep": {"duration": 0.2, "layers": [{"wave": "sine", "freq": 440}]}}})",
                                  "\"clip\" is not a field of the sound file", 1},
                      BadFileCase{"OneBadClipAmongGoodOnes",
                                  R"({"clips": {"a": {"duration": 0.2, "layers": [{"wave": "sine", "freq": 440}]},
                                                "b": {"duration": 0.2, "layers": [{"wave": "bell", "freq": 440}]},
                                                "c": {"duration": 0.2, "layers": [{"wave": "noise"}]}}})",
                                  "sound 'b': layers[0].wave: unknown oscillator 'bell'", 2}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SoundFileTest, AScenesOwnRecipeFileAddsClipsAndTheFirstRecipeOfANameStays) {
    SoundContent content(kTwoClips);
    writeSoundFile(content.path() / "sounds" / "facial.json",
              R"({"clips": {"steam_loop": {"duration": 1, "loop": true, "layers": [{"wave": "noise"}]},
                            "beep": {"duration": 0.75, "layers": [{"wave": "sine", "freq": 440}]}}})");
    // Lies in the same folder without being JSON; had it been read as recipes, it would have added
    // a second warning below.
    writeSoundFile(content.path() / "sounds" / "notes.txt", "not a recipe file");
    SoundLog log;
    const SoundLibrary lib = readSoundLibrary(content.path(), false);
    // The main file's clips come first, then the scene file's new one: beep, hum, steam_loop. The
    // second beep is dropped, so four recipes give three clips.
    ASSERT_EQ(lib.clips.size(), 3u);
    EXPECT_EQ(lib.clips[0].name, "beep");
    EXPECT_DOUBLE_EQ(lib.clips[0].seconds(), 0.25) << "clips.json's beep, not the scene file's";
    EXPECT_EQ(lib.clips[2].name, "steam_loop");
    EXPECT_NE(lib.clips[2].source.find("facial.json"), std::string::npos);
    ASSERT_EQ(log.warnings().size(), 1u) << log.all();
    EXPECT_NE(log.warnings()[0].find("facial.json: sound 'beep' is already made in "), std::string::npos) << log.all();

    // A broken scene file costs its own clips only.
    writeSoundFile(content.path() / "sounds" / "hair.json", "{\"clips\": ");
    // Takes over the log while the first SoundLog is still alive, so it starts from zero. Two
    // warnings are due: the repeated beep once more, and the broken hair.json.
    SoundLog again;
    EXPECT_EQ(readSoundLibrary(content.path(), false).clips.size(), 3u);
    ASSERT_EQ(again.warnings().size(), 2u) << again.all();
    EXPECT_NE(again.all().find("hair.json: not valid JSON"), std::string::npos) << again.all();
}

TEST(SoundFileTest, CommentsAreAllowed) {
    SoundContent content(R"({ // the game's beeps
        "clips": { /* one */ "beep": {"duration": 0.2, "layers": [{"wave": "sine", "freq": 440}]}}})");
    SoundLog log;
    EXPECT_EQ(readSoundLibrary(content.path()).clips.size(), 1u);
    EXPECT_TRUE(log.warnings().empty()) << log.all();
}

// ---- the content's library ------------------------------------------------------------------

class SoundContentTest : public ::testing::Test {
protected:
    // Renders the content's whole library once and shares it between the tests of this suite,
    // which read it and must not change it.
    static void SetUpTestSuite() {
        SoundLog log;
        library_ = new SoundLibrary(readSoundLibrary(kContent));
        // Copied out because log, and the logger it installs, end with this function.
        warnings_ = new std::vector<std::string>(log.warnings());
    }
    static void TearDownTestSuite() {
        delete library_;
        delete warnings_;
        library_ = nullptr;
        warnings_ = nullptr;
    }
    static const SoundLibrary& lib() { return *library_; }
    static inline SoundLibrary* library_ = nullptr;
    static inline std::vector<std::string>* warnings_ = nullptr;
};

TEST_F(SoundContentTest, EveryClipLoadsWithoutWarnings) {
    std::string all;
    for (auto& w : *warnings_) all += w + "\n";
    EXPECT_TRUE(warnings_->empty()) << all;
    // Would differ if a clip had been refused or cut off by the library's caps.
    EXPECT_EQ(lib().described, static_cast<int>(lib().clips.size()));
    EXPECT_GE(lib().clips.size(), 50u) << "the sound managers have 48+ slots";
}

TEST_F(SoundContentTest, NoClipClipsNoneIsSilentAndLengthsAreSane) {
    const int limit = peakLimit(kMaxPeakDb);
    for (const SoundClip& c : lib().clips) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(static_cast<std::int64_t>(c.samples.size()), c.frames);
        const int peak = peakOf(c.samples);
        EXPECT_LE(peak, limit) << "above -1 dBFS";
        // -30 dBFS is sample value 1036, so each clip's peak lies between that and 29204, the
        // value for -1 dBFS.
        EXPECT_GE(peak, peakLimit(-30)) << "too quiet to hear next to the others";
        EXPECT_GE(c.seconds(), 0.015);
        EXPECT_LE(c.seconds(), 10.0);
        // The name and the loop flag are checked both ways: *_loop must loop, and what loops must
        // be called *_loop or music_*. A music_ clip that plays once is allowed.
        if (c.name.ends_with("_loop")) {
            EXPECT_TRUE(c.loop) << "a *_loop clip must loop";
        }
        if (c.loop) {
            EXPECT_TRUE(c.name.ends_with("_loop") || c.name.starts_with("music_")) << "loops are named *_loop or music_*";
        }
        if (!c.loop) {
            // A one-shot fades out: no click when it ends, whatever follows it.
            EXPECT_LT(std::abs(c.samples.back()), peak / 50 + 1);
        }
    }
}

TEST_F(SoundContentTest, TheReadmeDescribesEveryClip) {
    std::ifstream in(kContent / "sounds" / "README.md");
    // The extra parentheses around the first argument keep the compiler from reading this line as
    // the declaration of a function.
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(readme.empty());
    // clips.json's clips are listed there; a scene's own recipe file describes its clips itself.
    for (const SoundClip& c : lib().clips) {
        if (c.source.ends_with("clips.json")) {
            // The backticks are part of the search, so that a name such as pop_1 is not taken as
            // found inside a longer one.
            EXPECT_NE(readme.find("`" + c.name + "`"), std::string::npos) << c.name;
            continue;
        }
        std::ifstream file(c.source);
        // The arguments mean no callback, no exceptions and comments allowed. A failed parse gives
        // a discarded value instead, which the is_object check below catches.
        const Json doc = Json::parse(file, nullptr, false, true);
        ASSERT_TRUE(doc.is_object() && doc.contains("clips")) << c.source;
        // A lookup on a const document must not miss; c.name was loaded from this very file, so
        // the key is there.
        const Json& recipe = doc["clips"][c.name];
        EXPECT_TRUE(recipe.contains("about") && recipe["about"].is_string() && !recipe["about"].get<std::string>().empty())
            << c.name << " in " << c.source << " says what it is in its \"about\"";
    }
}

TEST_F(SoundContentTest, LengthsWithoutRenderingMatchTheRenderedClips) {
    // Headless runs read lengths only; their timing must match a run with sound.
    SoundLog log;
    const SoundLibrary lengths = readSoundLibrary(kContent, false);
    // Both reads must list the clips in the same order, since the loop compares them by position.
    ASSERT_EQ(lengths.clips.size(), lib().clips.size());
    for (std::size_t i = 0; i < lengths.clips.size(); ++i) {
        EXPECT_EQ(lengths.clips[i].name, lib().clips[i].name);
        EXPECT_EQ(lengths.clips[i].frames, lib().clips[i].frames) << lengths.clips[i].name;
        EXPECT_TRUE(lengths.clips[i].samples.empty());
    }
}

// ---- loading: lengths to the clip library, samples to the mixer -----------------------------

class RecordingSink final : public ClipSink {
public:
    // Copies the clip with its samples, so tests can look at them after the loader has returned.
    void addClip(const SoundClip& clip) override { clips.push_back(clip); }
    std::vector<SoundClip> clips;
};

class SoundLoadTest : public ::testing::Test {
protected:
    // The clip lengths and the backend are shared by the whole process, so what an earlier test
    // left would show up here. After the backend is set to nullptr, audioBackend() can still be
    // called: the tests use it straight away.
    void SetUp() override {
        registerMediaComponents();
        AudioClips::clear();
        setAudioBackend(nullptr);
    }
    void TearDown() override {
        stopAudio();
        AudioClips::clear();
    }
    // Frames (at 60 Hz) during which a source that just started `clip` reports playing.
    int playingFrames(const std::string& clip, bool mute = false) {
        // Makes a fresh object per call, so several clips can be timed one after another in the
        // same engine.
        GameObject& o = engine.createObject("speaker " + clip);
        auto src = std::make_unique<AudioSource>();
        // Set before the source joins the object, because a source can start playing as it is
        // added.
        src->playOnAwake = false;
        src->mute = mute;
        // Ownership moves to the object here and src is empty afterwards, so the source is reached
        // through the returned reference.
        auto& s = static_cast<AudioSource&>(o.addComponent(std::move(src)));
        s.playOneShot(clip);
        int n = 0;
        // isPlaying is asked before each frame, so n counts the frames that begin while the clip
        // still plays. The cap turns a source that does not stop into a failed comparison instead
        // of a hang.
        while (s.isPlaying() && n < 100000) {
            engine.runFrameSeconds(1.0 / 60);
            ++n;
        }
        return n;
    }
    static int expectedFrames(double seconds) {
        // Playing while now < start + length, frames of 12000 ticks.
        const Ticks len = secondsToTicks(seconds);
        const Ticks frame = kTicksPerSecond / 60;
        // Division rounded up: a clip that ends inside a frame still counts it, one that ends
        // exactly on a boundary does not reach the next. 0.25 s is exactly 15 frames; 0.26 s is
        // 15.6 and gives 16.
        return static_cast<int>((len + frame - 1) / frame);
    }

    // Declared before engine and so destroyed after it, which keeps anything logged while the
    // engine shuts down out of the test output.
    SoundLog log;
    Engine engine;
};

TEST_F(SoundLoadTest, LengthsAlwaysLoadSamplesOnlyForAMixer) {
    SoundContent content(std::string(R"({"clips": {
        "beep": {"duration": 0.25, "layers": [{"wave": "sine", "freq": 880}]},
        "bad":  {"duration": 0.25, "layers": [{"wave": "sine"}]},
        "hum":  {"duration": 0.5, "loop": true, "layers": [{"wave": "triangle", "freq": 220}]}}})"));
    // Called without a sink: the clip library still learns the lengths. The result counts the
    // clips that loaded, so the bad one makes it 2 and not 3.
    EXPECT_EQ(loadSoundLibrary(content.path()), 2u);
    EXPECT_DOUBLE_EQ(AudioClips::length("beep"), 0.25);
    EXPECT_DOUBLE_EQ(AudioClips::length("hum"), 0.5);
    EXPECT_FALSE(AudioClips::has("bad")) << "a bad clip is left out: it plays for the default length";
    ASSERT_EQ(log.warnings().size(), 1u) << log.all();
    EXPECT_NE(log.warnings()[0].find("sound 'bad': layers[0].freq: is missing"), std::string::npos);

    // Emptied so that the length checked at the end must come from the second load.
    AudioClips::clear();
    RecordingSink mixer;
    EXPECT_EQ(loadSoundLibrary(content.path(), &mixer), 2u);
    ASSERT_EQ(mixer.clips.size(), 2u);
    EXPECT_EQ(mixer.clips[0].name, "beep");
    EXPECT_EQ(mixer.clips[0].samples.size(), at(0.25));
    EXPECT_TRUE(mixer.clips[1].loop);
    EXPECT_DOUBLE_EQ(AudioClips::length("beep"), 0.25);
}

// Start-up reads rendered clips back from the cache; whatever is wrong with a cache file
// (cut short, another clip's, garbage, a changed recipe) renders the clip again, the same.
TEST_F(SoundLoadTest, TheCacheGivesTheRenderedSamplesAndABadCacheFileIsRenderedAgain) {
    const std::string beep = R"({"clips": {"beep": {"duration": 0.25, "layers": [{"wave": "sine", "freq": 880}]},
        "hiss": {"duration": 0.1, "layers": [{"wave": "noise"}]}}})";
    SoundContent content(beep);
    test::TempDir cache;
    RecordingSink fresh;
    // Rendered without a cache folder; these samples are the reference for the loads that follow.
    loadSoundLibrary(content.path(), &fresh);
    ASSERT_EQ(fresh.clips.size(), 2u);

    // Imitates one start of the game with the given cache folder: no lengths known, a new sink,
    // and the samples that reached it.
    auto loadWith = [&](const std::filesystem::path& dir) {
        AudioClips::clear();
        RecordingSink sink;
        EXPECT_EQ(loadSoundLibrary(content.path(), &sink, dir), 2u);
        return sink.clips;
    };
    auto sameSamples = [&](const std::vector<SoundClip>& got, const char* when) {
        ASSERT_EQ(got.size(), fresh.clips.size()) << when;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].samples, fresh.clips[i].samples) << when << ": " << got[i].name;
    };
    sameSamples(loadWith(cache.path()), "first start: rendered and written");
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(cache.path())) files.push_back(e.path());
    // One file per clip, which the damage table below relies on when it swaps the two.
    ASSERT_EQ(files.size(), 2u);
    sameSamples(loadWith(cache.path()), "second start: read back");
    // Works on a copy that keeps the clip's description but has no samples, so what is there
    // afterwards was read from the cache file.
    for (SoundClip clip : fresh.clips) {
        clip.samples.clear();
        EXPECT_TRUE(readCachedSound(cache.path(), clip)) << clip.name;
        EXPECT_EQ(clip.samples.size(), static_cast<std::size_t>(clip.frames));
    }

    struct Damage {
        const char* what;
        std::function<void(const std::filesystem::path&)> apply;
    };
    const std::vector<Damage> damages = {
        {"cut short", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, 100); }},
        {"garbage of the right size", [](const std::filesystem::path& f) {
             // The size is kept so that checking the file's length is not enough to notice the
             // damage.
             const auto n = std::filesystem::file_size(f);
             std::ofstream(f, std::ios::binary | std::ios::trunc) << std::string(n, 'x');
         }},
        {"another clip's file", [&](const std::filesystem::path& f) {
             // This file is intact in itself, just stored under the wrong clip, so it must be
             // recognised as not belonging there.
             const std::filesystem::path other = f == files[0] ? files[1] : files[0];
             std::filesystem::copy_file(other, f, std::filesystem::copy_options::overwrite_existing);
         }},
    };
    for (const Damage& d : damages) {
        // Both files are hit before loading. The first load has to render again in spite of them,
        // the second starts from the folder the first one left.
        for (const auto& f : files) d.apply(f);
        sameSamples(loadWith(cache.path()), d.what);
        sameSamples(loadWith(cache.path()), "after the damage was mended");
    }
    SoundClip changed = fresh.clips[0];
    // Flipping one bit gives a hash that no file in the folder was stored under, while the name
    // and length stay the same.
    changed.recipeHash ^= 1;  // an edited recipe names another file
    EXPECT_FALSE(readCachedSound(cache.path(), changed));
    // Two levels of the path do not exist yet. The load must succeed with the right samples all
    // the same.
    sameSamples(loadWith(cache.path() / "missing" / "deeper"), "a folder made on the way");
}

TEST_F(SoundLoadTest, SilentRunEndsIsPlayingAfterTheClipsLength) {
    // The content's own clips, headless: nothing is rendered, every length is known.
    EXPECT_FALSE(startAudio(kContent, true));
    // Asks for the backend's real type, since startAudio's false result alone would not tell a
    // silent backend from a mixer on a driver nobody can hear.
    EXPECT_EQ(dynamic_cast<SdlAudioBackend*>(&audioBackend()), nullptr) << "headless runs are silent";
    EXPECT_GE(AudioClips::size(), 50u);
    for (const char* clip : {"pop_1", "tada", "applause", "click"}) {
        ASSERT_TRUE(AudioClips::has(clip)) << clip;
        // Compares against the length the library reports, so the lengths in the content can be
        // tuned without touching this line. "tada" at 1.15 s, for instance, is 69 frames.
        EXPECT_EQ(playingFrames(clip), expectedFrames(AudioClips::length(clip))) << clip;
    }
    EXPECT_DOUBLE_EQ(AudioClips::length("tada"), 1.15);
    EXPECT_TRUE(log.warnings().empty()) << log.all();
}

TEST_F(SoundLoadTest, TimingIsTheSameThroughTheMixerAndWhenMuted) {
    SoundContent content(kTwoClips);
    ASSERT_FALSE(startAudio(content.path(), true));
    // The silent run comes first and is the yardstick for the two runs through the mixer: 15
    // frames for 0.25 s.
    const int silent = playingFrames("beep");
    EXPECT_EQ(silent, expectedFrames(0.25));

    // Has to be set before startAudio opens the device. Being a local, it is undone when the test
    // body ends.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    EXPECT_FALSE(startAudio(content.path(), false)) << "the dummy driver is not audible";
    // startAudio returned false here as well, because it answers whether sound can be heard. This
    // makes sure the next lines really time the mixer.
    ASSERT_NE(dynamic_cast<SdlAudioBackend*>(&audioBackend()), nullptr) << log.all();
    EXPECT_EQ(playingFrames("beep"), silent);
    EXPECT_EQ(playingFrames("beep", true), silent) << "a muted source keeps its timing";
}

// ---- the SDL_mixer backend on SDL's dummy driver --------------------------------------------

SoundClip toneClip(const std::string& name, double seconds = 1.0) {
    // Built by hand, without the library or its files. The loop flag is left at its default:
    // whether a voice loops is chosen in play().
    SoundClip c;
    c.name = name;
    Json j = {{"duration", seconds}, {"layers", {{{"wave", "sine"}, {"freq", 440}}}}};
    c.samples = renderSound(recipeOf(j), name);
    // Kept equal to the number of samples, as it is for clips from the library.
    c.frames = static_cast<std::int64_t>(c.samples.size());
    return c;
}

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerMediaComponents();
        AudioClips::clear();
        setAudioBackend(nullptr);
    }
    // Runs before the fixture's members are destroyed, so the mixer closes while the dummy driver
    // is still selected.
    void TearDown() override {
        stopAudio();
        AudioClips::clear();
    }
    std::unique_ptr<SdlAudioBackend> open(int channels = SdlAudioBackend::kStartChannels,
                                          int maxChannels = SdlAudioBackend::kMaxChannels) {
        std::string why;
        // why must stay empty on success. On failure the test is marked failed and gets a null
        // pointer, which is why callers assert on it before going on.
        auto b = SdlAudioBackend::open(why, channels, maxChannels);
        EXPECT_TRUE(b) << why;
        EXPECT_TRUE(why.empty()) << why;
        return b;
    }
    using Voices = std::vector<AudioBackend::Voice>;

    // A member, so it is in force before SetUp runs and covers each test of this fixture and of
    // those derived from it; the tests need no sound hardware.
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    SoundLog log;
};

TEST_F(SdlAudioTest, DummyDriverOpensPlaysLevelsAndStops) {
    auto mixer = open();
    ASSERT_TRUE(mixer);
    EXPECT_EQ(mixer->driver(), "dummy");
    EXPECT_GT(mixer->deviceRate(), 0);
    mixer->addClip(toneClip("tone"));
    EXPECT_EQ(mixer->clipCount(), 1u);

    const auto v = mixer->play("tone", true, 1.0f);
    EXPECT_NE(v, 0u);
    EXPECT_TRUE(mixer->sounding(v));
    // The level 0..1 is scaled to SDL_mixer's 0..MIX_MAX_VOLUME, which is 128: 0.5 gives 64 and
    // 0.25 gives 32.
    EXPECT_EQ(mixer->mixerVolume(v), MIX_MAX_VOLUME);
    mixer->setVolume(v, 0.5f);
    EXPECT_EQ(mixer->mixerVolume(v), MIX_MAX_VOLUME / 2);
    mixer->setVolume(v, std::nanf(""));
    EXPECT_EQ(mixer->mixerVolume(v), 0) << "a bad level is silence, not noise";
    // Gives v a level of its own again before muting, so the return from mute can be told apart
    // from a reset to full or to zero.
    mixer->setVolume(v, 0.5f);

    // The game-wide mute zeroes every voice and gives each its own level back.
    const auto w = mixer->play("tone", true, 0.25f);
    mixer->setMuted(true);
    EXPECT_TRUE(mixer->muted());
    EXPECT_EQ(mixer->mixerVolume(v), 0);
    EXPECT_EQ(mixer->mixerVolume(w), 0);
    const auto whileMuted = mixer->play("tone", true, 1.0f);
    EXPECT_EQ(mixer->mixerVolume(whileMuted), 0) << "a voice started while muted is muted";
    mixer->setMuted(false);
    EXPECT_EQ(mixer->mixerVolume(v), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(mixer->mixerVolume(w), MIX_MAX_VOLUME / 4);
    // This voice was started at full level during the mute. Its level had to be remembered
    // although it was not applied then.
    EXPECT_EQ(mixer->mixerVolume(whileMuted), MIX_MAX_VOLUME);

    mixer->stop(v);
    EXPECT_FALSE(mixer->sounding(v));
    // -1 marks a voice that no longer sounds, as opposed to 0 for one that plays at no volume.
    EXPECT_EQ(mixer->mixerVolume(v), -1);
    mixer->stop(v);  // twice, and voices never handed out: harmless
    mixer->stop(0);
    mixer->stop(999);
    mixer->setVolume(999, 1.0f);
    // Lists the living voices from the oldest to the newest. The calls on ended and unknown ids
    // above have left both untouched.
    EXPECT_EQ(mixer->activeVoices(), (Voices{w, whileMuted}));

    // A clip the mixer has no samples for still gets a voice id, and plays nothing.
    const auto ghost = mixer->play("ghost", false, 1.0f);
    // 0 is not given out as a voice id, so the caller gets a usable one even though nothing
    // sounds, and no warning is logged.
    EXPECT_NE(ghost, 0u);
    EXPECT_FALSE(mixer->sounding(ghost));
    EXPECT_TRUE(log.warnings().empty()) << log.all();
}

// The mixer holds a clip at the size of the sound in its own format and no more.
TEST_F(SdlAudioTest, AClipCostsTheMixerOnlyItsSamples) {
    auto mixer = open();
    ASSERT_TRUE(mixer);
    const SoundClip clip = toneClip("long", 3.0);
    mixer->addClip(clip);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // The result is how often the device has been opened, so 1 confirms that this mixer is the one
    // being asked. The device's format is queried because it need not be the one the clip was
    // rendered in.
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    EXPECT_EQ(channels, 1) << "the sounds are mono: the mixer holds each sample once";
    const std::size_t bytesPerFrame = static_cast<std::size_t>(channels) * SDL_AUDIO_BITSIZE(format) / 8;
    // The clip is converted to the device's rate when it is added: a device running at twice the
    // rate needs twice the samples.
    const double resampled = static_cast<double>(rate) / kSoundRate;
    const auto expected = static_cast<std::size_t>(static_cast<double>(clip.samples.size()) * resampled) * bytesPerFrame;
    // The converter may round the length at its ends, so four frames either way are allowed. A
    // second copy, or stereo storage, would be off by far more for a 3 s clip.
    EXPECT_NEAR(static_cast<double>(mixer->clipBytes("long")), static_cast<double>(expected), 4.0 * bytesPerFrame);
    const auto v = mixer->play("long", false, 1.0f);
    EXPECT_TRUE(mixer->sounding(v));
    EXPECT_EQ(mixer->clipBytes("nothing"), 0u);
}

TEST_F(SdlAudioTest, OnlyOneMixerAtATime) {
    auto first = open();
    ASSERT_TRUE(first);
    std::string why;
    EXPECT_EQ(SdlAudioBackend::open(why), nullptr);
    EXPECT_NE(why.find("already open"), std::string::npos) << why;
    // The device must be released before the next open; with first still alive the call below
    // would be refused like the one above.
    first.reset();
    // The mixer made here is a temporary and closes again at the end of the line.
    EXPECT_TRUE(open()) << "closing frees the device for the next one";
}

TEST_F(SdlAudioTest, ChannelsGrowThenTheOldestVoiceGivesWay) {
    auto mixer = open(2, 4);
    ASSERT_TRUE(mixer);
    mixer->addClip(toneClip("tone"));
    Voices v;
    // The voices loop, so none ends by itself while the channels are counted.
    for (int i = 0; i < 4; ++i) v.push_back(mixer->play("tone", true, 1.0f));
    EXPECT_EQ(mixer->channelCount(), 4) << "grown from 2 to the cap of 4";
    EXPECT_EQ(mixer->activeVoices(), v);
    EXPECT_EQ(mixer->droppedVoices(), 0u);

    const auto fifth = mixer->play("tone", true, 1.0f);
    EXPECT_EQ(mixer->channelCount(), 4);
    // fifth can only be on the channel v[0] had: there are still four channels and the other three
    // voices go on.
    EXPECT_FALSE(mixer->sounding(v[0])) << "the oldest gave way";
    EXPECT_EQ(mixer->activeVoices(), (Voices{v[1], v[2], v[3], fifth}));
    EXPECT_EQ(mixer->droppedVoices(), 1u);
    // The id is out of date while its channel belongs to fifth. Were ids mere channel numbers,
    // this call would silence the wrong voice.
    mixer->stop(v[0]);  // the engine stopping the dropped voice later touches nothing else
    EXPECT_EQ(mixer->activeVoices().size(), 4u);

    // A stopped voice frees its channel for the next without dropping anyone.
    mixer->stop(v[2]);
    const auto sixth = mixer->play("tone", true, 1.0f);
    // sixth takes over the channel of v[2], yet stands last: the list goes by starting order and
    // not by channel. That order also decides which voice gives way next.
    EXPECT_EQ(mixer->activeVoices(), (Voices{v[1], v[3], fifth, sixth}));
    EXPECT_EQ(mixer->droppedVoices(), 1u);
}

TEST_F(SdlAudioTest, ReplacingAClipStopsTheVoicesThatPlayIt) {
    auto mixer = open();
    ASSERT_TRUE(mixer);
    mixer->addClip(toneClip("tone"));
    mixer->addClip(toneClip("other"));
    const auto a = mixer->play("tone", true, 1.0f);
    const auto b = mixer->play("other", true, 1.0f);
    // Same name, new samples. The voice playing the old ones would read memory that is being
    // replaced, so it has to be stopped, while the voice on "other" carries on.
    mixer->addClip(toneClip("tone", 0.5));
    EXPECT_EQ(mixer->clipCount(), 2u);
    EXPECT_FALSE(mixer->sounding(a)) << "its samples are gone";
    EXPECT_TRUE(mixer->sounding(b));
    // The new samples are playable at once under the old name.
    const auto c = mixer->play("tone", true, 1.0f);
    EXPECT_TRUE(mixer->sounding(c));
}

TEST_F(SdlAudioTest, EngineSourcesDriveTheMixer) {
    auto owned = open();
    ASSERT_TRUE(owned);
    // Ownership passes to the global backend below. This pointer stays good until TearDown stops
    // the audio.
    SdlAudioBackend* mixer = owned.get();
    mixer->addClip(toneClip("tone", 5.0));
    // The length is registered separately because the engine's timing reads AudioClips and not the
    // mixer, which holds only samples.
    AudioClips::add("tone", 5.0);
    setAudioBackend(std::move(owned));

    Engine engine;
    GameObject& o = engine.createObject("dryer");
    auto src = std::make_unique<AudioSource>();
    // Set up before the source is added, since adding it starts playback with whatever is set at
    // that moment.
    src->clip = "tone";
    src->loop = true;
    src->volume = 0.5f;
    src->mute = true;
    auto& s = static_cast<AudioSource&>(o.addComponent(std::move(src)));  // plays on awake, muted
    ASSERT_EQ(mixer->activeVoices().size(), 1u);
    const auto voice = mixer->activeVoices()[0];
    EXPECT_EQ(mixer->mixerVolume(voice), 0) << "muted: at volume 0 but playing";
    engine.runFrameSeconds(1.0 / 60);
    s.setMute(false);
    // No frame runs between setMute and this check, so the change has to reach the mixer at once.
    // The level that comes back is the source's own 0.5.
    EXPECT_EQ(mixer->mixerVolume(voice), MIX_MAX_VOLUME / 2);
    EXPECT_TRUE(mixer->sounding(voice)) << "unmuting carries on the same voice";
    s.setVolume(1.0f);
    EXPECT_EQ(mixer->mixerVolume(voice), MIX_MAX_VOLUME);
    s.stop();
    EXPECT_TRUE(mixer->activeVoices().empty());
    EXPECT_FALSE(s.isPlaying());
}

// ---- start-up -------------------------------------------------------------------------------

class StartAudioTest : public SdlAudioTest {};

TEST_F(StartAudioTest, NoDriverMeansSilenceSaidOnce) {
    SoundContent content(kTwoClips);
    // Overrides the fixture's dummy driver with a name SDL does not know, and puts it back when
    // the test body ends.
    ScopedEnv none("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_FALSE(startAudio(content.path(), false));
    EXPECT_EQ(dynamic_cast<SdlAudioBackend*>(&audioBackend()), nullptr);
    ASSERT_EQ(log.warnings().size(), 1u) << log.all();
    EXPECT_NE(log.warnings()[0].find("sound is off: no audio driver"), std::string::npos) << log.all();
    EXPECT_DOUBLE_EQ(AudioClips::length("beep"), 0.25) << "lengths load all the same";
}

TEST_F(StartAudioTest, DummyDriverRunsTheMixerWithEveryClip) {
    SoundContent content(kTwoClips);
    // False although the mixer runs, because nobody can hear the dummy driver. The one warning
    // expected below says so.
    EXPECT_FALSE(startAudio(content.path(), false));
    auto* mixer = dynamic_cast<SdlAudioBackend*>(&audioBackend());
    ASSERT_NE(mixer, nullptr) << log.all();
    EXPECT_EQ(mixer->clipCount(), 2u);
    EXPECT_EQ(AudioClips::size(), 2u);
    ASSERT_EQ(log.warnings().size(), 1u) << log.all();
    EXPECT_NE(log.warnings()[0].find("dummy audio driver"), std::string::npos) << log.all();
}

TEST_F(StartAudioTest, TheGameWideMuteCarriesOverEveryChange) {
    SoundContent content(kTwoClips);
    // Set on the silent backend that is in place before any start, so the mixer opened next has to
    // take it over.
    audioBackend().setMuted(true);
    startAudio(content.path(), false);
    ASSERT_NE(dynamic_cast<SdlAudioBackend*>(&audioBackend()), nullptr);
    EXPECT_TRUE(audioBackend().muted());
    startAudio(content.path(), false);  // again: the old mixer closes first, so the new one opens
    ASSERT_NE(dynamic_cast<SdlAudioBackend*>(&audioBackend()), nullptr) << log.all();
    EXPECT_TRUE(audioBackend().muted());
    startAudio(content.path(), true);
    EXPECT_TRUE(audioBackend().muted());
    stopAudio();
    EXPECT_EQ(dynamic_cast<SdlAudioBackend*>(&audioBackend()), nullptr);
    EXPECT_TRUE(audioBackend().muted());
    // The mute outlives each change of backend, TearDown's included, so it must be lifted here or
    // the tests that follow would start muted.
    audioBackend().setMuted(false);
}

TEST_F(StartAudioTest, MissingRecipesStillGiveAWorkingSilentGame) {
    test::TempDir empty;
    EXPECT_FALSE(startAudio(empty.path(), false));
    EXPECT_NE(dynamic_cast<SdlAudioBackend*>(&audioBackend()), nullptr) << "the mixer runs, with no clips";
    EXPECT_EQ(AudioClips::size(), 0u);
    // Searches the warnings instead of counting them, since the dummy driver logs one of its own.
    bool named = false;
    for (auto& w : log.warnings()) named |= w.find("no sound recipes there") != std::string::npos;
    EXPECT_TRUE(named) << log.all();
}

}  // namespace
}  // namespace spa
