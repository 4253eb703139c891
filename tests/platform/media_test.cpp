// Pins the timing of the silent media models: audio sources and clip lists, particle
// systems, animators with their events and rules, and the page curl. Frames run at a fixed
// rate so every boundary is an exact frame number.
#include <gtest/gtest.h>

#include "support/log_capture.hpp"

#include <algorithm>
#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "platform/animation.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/page_curl.hpp"
#include "platform/particles.hpp"
#include "platform/reflection.hpp"

namespace spa {
namespace {

// ---- helpers --------------------------------------------------------------------------------

using test::LogCapture;

// A mixer that remembers what it was told.
struct MixerLog {
    std::vector<std::string> played;                        // clip names, in order
    // Voices the engine asked to stop, whether a caller stopped them or their clip ran out.
    std::vector<AudioBackend::Voice> stopped;
    std::vector<std::pair<AudioBackend::Voice, float>> levels;  // volume at play and every change
};

// Plays nothing and writes to a MixerLog owned by the fixture, so a test can still read the log
// after handing the backend over.
class RecordingBackend final : public AudioBackend {
public:
    explicit RecordingBackend(MixerLog& log) : log_(log) {}
    Voice play(const std::string& clip, bool, float volume) override {
        log_.played.push_back(clip);
        // Voice numbers start at 1 and go up by one with each play, which is why tests can name
        // voices as 1, 2, 3 in the order of their starts.
        log_.levels.emplace_back(++next_, volume);
        return next_;
    }
    void stop(Voice v) override { log_.stopped.push_back(v); }
    void setVolume(Voice v, float volume) override { log_.levels.emplace_back(v, volume); }
    void setMuted(bool m) override { muted_ = m; }
    bool muted() const override { return muted_; }

private:
    MixerLog& log_;
    Voice next_ = 0;
    bool muted_ = false;
};

// Records the animation events it receives, with the frame they came in.
class MediaEventProbe : public Component {
    SPA_COMPONENT(MediaEventProbe, Component)
public:
    // Logged by mark(), so two probes on one object can be told apart.
    std::string id = "p";
    std::vector<std::pair<std::int64_t, std::string>> calls;

    static void bind(ClassBuilder<MediaEventProbe>& b) {
        // The operations differ in parameter type so that the tests can check how an event's text
        // argument is converted for each.
        b.op("mark", &MediaEventProbe::mark)
            .op("markInt", &MediaEventProbe::markInt)
            .op("markFloat", &MediaEventProbe::markFloat)
            .op("markBool", &MediaEventProbe::markBool)
            .op("markText", &MediaEventProbe::markText);
    }
    void mark() { rec(id); }
    void markInt(int v) { rec("int:" + std::to_string(v)); }
    // The g format drops trailing zeros, so expectations are built with the same format: 2.5 gives
    // float:2.5 and -1 gives float:-1.
    void markFloat(float v) { rec(fmt::format("float:{:g}", v)); }
    void markBool(bool v) { rec(v ? "bool:true" : "bool:false"); }
    void markText(const std::string& v) { rec("text:" + v); }
    std::vector<std::int64_t> framesOf(const std::string& what) const {
        std::vector<std::int64_t> out;
        for (auto& [f, w] : calls)
            if (w == what) out.push_back(f);
        return out;
    }

private:
    // Stamps the call with the frame being run; the first frame of a test is number 1.
    void rec(std::string what) { calls.emplace_back(Time::frameCount(), std::move(what)); }
};

constexpr double kFrame = 1.0 / 60;

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerMediaComponents();
        // The clip library and the mixer are global, so each test starts from an empty library and
        // its own recorder, and TearDown undoes both.
        AudioClips::clear();
        setAudioBackend(std::make_unique<RecordingBackend>(mixer));
    }
    void TearDown() override {
        // The backend holds a reference to mixer, a member of this fixture, so it has to be
        // removed before the fixture is destroyed.
        setAudioBackend(nullptr);
        AudioClips::clear();
    }
    void frames(int n, double seconds = kFrame) {
        for (int i = 0; i < n; ++i) engine.runFrameSeconds(seconds);
    }
    // Builds the component with its content fields before it goes live, as the scene
    // loader does, so playOnAwake and awake see the content.
    template <class T, class F> T& add(GameObject& o, F&& setup) {
        auto c = std::make_unique<T>();
        setup(*c);
        return static_cast<T&>(o.addComponent(std::move(c)));
    }

    LogCapture noise;  // keeps the expected warnings (unknown clips) out of the test output
    MixerLog mixer;
    Engine engine;
};

// ---- audio: clip timing ---------------------------------------------------------------------

struct ClipTimingCase {
    const char* name;
    double clipLength;   // <= 0: the clip is not in the library (default length)
    int fps;
    int framesBefore;    // frames run before play
    int lastPlayingFrame;  // counted from play; the next frame it has ended
};

// GoogleTest prints the case through this, by name instead of as raw bytes.
void PrintTo(const ClipTimingCase& c, std::ostream* os) { *os << c.name; }

class AudioTimingTest : public MediaTest, public ::testing::WithParamInterface<ClipTimingCase> {};

TEST_P(AudioTimingTest, IsPlayingEndsExactlyAtTheClipLength) {
    const ClipTimingCase& c = GetParam();
    // A length of 0 leaves the name out of the library, so play() falls back to the default
    // length.
    if (c.clipLength > 0) {
        ASSERT_TRUE(AudioClips::add("clip", c.clipLength));
    }
    GameObject& o = engine.createObject("speaker");
    auto& src = add<AudioSource>(o, [](AudioSource& s) { s.playOnAwake = false; s.clip = "clip"; });
    const double dt = 1.0 / c.fps;
    frames(c.framesBefore, dt);
    // Starts between frames, so the first frame after it already counts in full toward the clip's
    // length.
    src.play();
    EXPECT_TRUE(src.isPlaying());
    frames(c.lastPlayingFrame, dt);
    EXPECT_TRUE(src.isPlaying()) << "after " << c.lastPlayingFrame << " frames";
    frames(1, dt);
    EXPECT_FALSE(src.isPlaying()) << "after " << c.lastPlayingFrame + 1 << " frames";
    frames(5, dt);
    EXPECT_FALSE(src.isPlaying());
    // The five extra frames make sure that the voice is stopped once and not again.
    EXPECT_EQ(mixer.stopped.size(), 1u) << "the mixer is told when the engine ends the voice";
}

// lastPlayingFrame is length times rate minus one: 0.25 s at 144 frames a second is 36 frames, so
// 35 is the last. The unknown clip ends at frame 30, which fits a default of half a second.
INSTANTIATE_TEST_SUITE_P(Clips, AudioTimingTest,
                         ::testing::Values(ClipTimingCase{"OneSecondAt60", 1.0, 60, 0, 59},
                                           ClipTimingCase{"OneSecondAfterSomeFrames", 1.0, 60, 17, 59},
                                           ClipTimingCase{"HalfSecondAt60", 0.5, 60, 0, 29},
                                           ClipTimingCase{"OneSecondAt30", 1.0, 30, 3, 29},
                                           ClipTimingCase{"QuarterSecondAt144", 0.25, 144, 0, 35},
                                           ClipTimingCase{"UnknownClipUsesDefaultLength", 0, 60, 0, 29}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MediaTest, ClipLibraryRefusesBadLengthsAndReportsUnknownNamesOnce) {
    LogCapture log;
    ASSERT_TRUE(AudioClips::add("splash", 2.0));
    // A clip length must be a positive finite number. Each of these four is refused with a message
    // naming the clip, which the count of 4 below relies on.
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(AudioClips::add("splash", bad)) << bad;
    EXPECT_FALSE(AudioClips::add("", 1.0));
    EXPECT_EQ(log.count({"splash"}), 4);
    EXPECT_DOUBLE_EQ(AudioClips::length("splash"), 2.0) << "a refused entry keeps the old one";
    EXPECT_EQ(AudioClips::size(), 1u);

    EXPECT_DOUBLE_EQ(AudioClips::length("missing"), AudioClips::kDefaultLength);
    // Asked twice on purpose: the message comes once for each name, not once for each lookup.
    EXPECT_DOUBLE_EQ(AudioClips::length("missing"), AudioClips::kDefaultLength);
    EXPECT_DOUBLE_EQ(AudioClips::length("other"), AudioClips::kDefaultLength);
    EXPECT_EQ(log.count({"missing"}), 1);
    EXPECT_EQ(log.count({"other"}), 1);
    EXPECT_FALSE(AudioClips::has("missing")) << "asking does not add the name";
}

TEST_F(MediaTest, LoopingClipPlaysUntilStopped) {
    AudioClips::add("hum", 0.5);
    GameObject& o = engine.createObject("dryer");
    auto& src = add<AudioSource>(o, [](AudioSource& s) { s.clip = "hum"; s.loop = true; });
    EXPECT_TRUE(src.isPlaying()) << "playOnAwake";
    // 600 frames are 10 s, or 20 passes of the clip. The mixer still sees a single play, since
    // looping is not done by playing again.
    frames(600);
    EXPECT_TRUE(src.isPlaying());
    src.stop();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(mixer.played, (std::vector<std::string>{"hum"}));
    EXPECT_EQ(mixer.stopped, (std::vector<AudioBackend::Voice>{1}));
}

TEST_F(MediaTest, OneShotsOverlapEachOtherAndTheMainClip) {
    AudioClips::add("music", 1.0);
    AudioClips::add("pop", 0.5);
    GameObject& o = engine.createObject("speaker");
    auto& src = add<AudioSource>(o, [](AudioSource& s) { s.clip = "music"; });
    frames(30);
    src.playOneShot("pop");
    // Staggers the two pops: the first runs from frame 30 to 60, the second from 35 to 65, while
    // the music ends at 60.
    frames(5);
    src.playOneShot("pop");
    EXPECT_EQ(src.voiceCount(), 3u);
    frames(25);  // frame 60: the music and the first pop have ended; the second runs to frame 65
    EXPECT_EQ(src.voiceCount(), 1u);
    EXPECT_TRUE(src.isPlaying()) << "a one-shot alone keeps the source playing";
    frames(4);
    EXPECT_TRUE(src.isPlaying());
    frames(1);
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(mixer.played, (std::vector<std::string>{"music", "pop", "pop"}));

    // play() restarts only the main clip; the one-shots go on.
    src.playOneShot("pop");
    // The second play() replaces the voice of the first, so two voices remain: the pop and one
    // main clip.
    src.play();
    src.play();
    EXPECT_EQ(src.voiceCount(), 2u);
}

TEST_F(MediaTest, StopEndsTheMainClipAndEveryOneShot) {
    AudioClips::add("music", 3.0);
    GameObject& o = engine.createObject("speaker");
    auto& src = add<AudioSource>(o, [](AudioSource& s) { s.clip = "music"; });
    // Neither name is in the library. Both get the default length, long enough to be still playing
    // two frames later.
    src.playOneShot("a");
    src.playOneShot("b");
    frames(2);
    src.stop();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(src.voiceCount(), 0u);
    auto stopped = mixer.stopped;
    // Sorted because the order in which voices are stopped is not part of what is checked.
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(stopped, (std::vector<AudioBackend::Voice>{1, 2, 3}));
}

TEST_F(MediaTest, TooManyOneShotsReplaceTheOldest) {
    GameObject& o = engine.createObject("button");
    auto& src = add<AudioSource>(o, [](AudioSource& s) { s.playOnAwake = false; });
    const std::size_t extra = 4;
    // Each shot above the limit pushes out the oldest one. With four extra these are voices 1 to
    // 4, so the literal list below has to change along with extra.
    for (std::size_t i = 0; i < AudioSource::kMaxOneShots + extra; ++i) src.playOneShot("tap");
    EXPECT_EQ(src.voiceCount(), AudioSource::kMaxOneShots);
    EXPECT_EQ(mixer.stopped, (std::vector<AudioBackend::Voice>{1, 2, 3, 4}));
}

TEST_F(MediaTest, MutedSourceKeepsItsTimingButIsSilent) {
    AudioClips::add("giggle", 1.0);
    GameObject& o = engine.createObject("kid");
    auto& src = add<AudioSource>(o, [](AudioSource& s) { s.clip = "giggle"; s.mute = true; s.volume = 0.8f; });
    ASSERT_EQ(mixer.levels.size(), 1u);
    EXPECT_EQ(mixer.levels[0].second, 0.0f) << "the mixer gets the clip at volume 0";
    frames(30);
    // Volume changes go to the voice that is already playing, not just to the next one.
    src.setMute(false);
    EXPECT_EQ(mixer.levels.back(), (std::pair<AudioBackend::Voice, float>{1, 0.8f}));
    src.setMute(true);
    EXPECT_EQ(mixer.levels.back().second, 0.0f);
    // 30 + 29 = 59 frames, one short of the clip's second: muting and unmuting did not move its
    // end.
    frames(29);
    EXPECT_TRUE(src.isPlaying());
    frames(1);
    EXPECT_FALSE(src.isPlaying());
}

TEST_F(MediaTest, VolumeIsClampedToZeroToOne) {
    GameObject& o = engine.createObject("speaker");
    // Written straight into the field, as content would be, so setVolume() has no chance to clamp
    // it; the limit must also hold when the volume is read.
    auto& src = add<AudioSource>(o, [](AudioSource& s) { s.playOnAwake = false; s.volume = 5; });
    EXPECT_EQ(src.effectiveVolume(), 1.0f) << "a content value out of range";
    // Pairs of input and expected result. Not-a-number counts as silence, and setVolume() stores
    // the limited value rather than the one passed in.
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}};
    for (auto [in, out] : cases) {
        src.setVolume(in);
        EXPECT_EQ(src.volume, out) << in;
        EXPECT_EQ(src.effectiveVolume(), out) << in;
    }
}

TEST_F(MediaTest, SoundPlaysOnRealTimeWhileTheGameIsPaused) {
    AudioClips::add("click", 1.0);
    GameObject& o = engine.createObject("pauseButton");
    auto& src = add<AudioSource>(o, [](AudioSource& s) { s.playOnAwake = false; s.clip = "click"; });
    // The scale is global state, so the test puts it back to 1 at its end.
    Time::setTimeScale(0);
    src.play();
    frames(59);
    EXPECT_TRUE(src.isPlaying());
    frames(1);
    EXPECT_FALSE(src.isPlaying()) << "the click ends on time although game time stood still";
    EXPECT_EQ(Time::time(), 0.0f);
    Time::setTimeScale(1);
}

struct SilencingCase {
    const char* name;
    void (*silence)(Engine&, GameObject& parent, GameObject& speaker, AudioSource& src);
    bool afterFrame;  // destruction is deferred to the end of the frame
};

void PrintTo(const SilencingCase& c, std::ostream* os) { *os << c.name; }

class AudioSilencingTest : public MediaTest, public ::testing::WithParamInterface<SilencingCase> {};

TEST_P(AudioSilencingTest, LeavingTheGameStopsEverySound) {
    AudioClips::add("music", 10.0);
    GameObject& parent = engine.createObject("room");
    GameObject& speaker = engine.createObject("speaker", &parent);
    // Loops so that the clip cannot end by itself and be mistaken for a stop.
    auto& src = add<AudioSource>(speaker, [](AudioSource& s) { s.clip = "music"; s.loop = true; });
    src.playOneShot("pop");
    ASSERT_TRUE(src.isPlaying());
    GetParam().silence(engine, parent, speaker, src);
    // After a deferred destruction src may refer to a component that is gone, so only the mixer's
    // log is checked in that case.
    if (GetParam().afterFrame) {
        frames(1);
    } else {
        EXPECT_FALSE(src.isPlaying());
    }
    auto stopped = mixer.stopped;
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(stopped, (std::vector<AudioBackend::Voice>{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AudioSilencingTest,
    ::testing::Values(
        SilencingCase{"DeactivateObject", [](Engine&, GameObject&, GameObject& s, AudioSource&) { s.setActive(false); }, false},
        SilencingCase{"DeactivateParent", [](Engine&, GameObject& p, GameObject&, AudioSource&) { p.setActive(false); }, false},
        SilencingCase{"DisableSource", [](Engine&, GameObject&, GameObject&, AudioSource& a) { a.setEnabled(false); }, false},
        SilencingCase{"DestroyObject", [](Engine& e, GameObject&, GameObject& s, AudioSource&) { e.destroy(s); }, true},
        SilencingCase{"DestroySource", [](Engine& e, GameObject&, GameObject&, AudioSource& a) { e.destroy(a); }, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MediaTest, InactiveSourcePlaysNothingAndPlaysOnAwakeWhenShownAgain) {
    AudioClips::add("chime", 1.0);
    GameObject& o = engine.createObject("bell");
    auto& src = add<AudioSource>(o, [](AudioSource& s) { s.clip = "chime"; });
    o.setActive(false);
    // Both calls are dropped, not kept for later: the count of plays stays at 1, and showing the
    // object again adds just the chime.
    src.play();
    src.playOneShot("pop");
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(mixer.played.size(), 1u);
    // playOnAwake takes effect whenever the source becomes active again, not just the first time.
    o.setActive(true);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_EQ(mixer.played, (std::vector<std::string>{"chime", "chime"}));

    auto& quiet = add<AudioSource>(o, [](AudioSource& s) { s.clip = "chime"; s.playOnAwake = false; });
    EXPECT_FALSE(quiet.isPlaying());
    quiet.clip.clear();
    quiet.play();
    EXPECT_FALSE(quiet.isPlaying()) << "no clip, nothing to play";
}

TEST_F(MediaTest, ClipListOutOfRangeGivesNoClipAndLogsOncePerIndex) {
    LogCapture log;
    GameObject& o = engine.createObject("soundManager");
    auto& list = add<ClipList>(o, [](ClipList& l) {
        // Valid indexes are 0 to 47, so 48 is the first one past the end.
        for (int i = 0; i < 48; ++i) l.clips.push_back("sfx" + std::to_string(i));
    });
    EXPECT_EQ(list.clipAt(0), "sfx0");
    EXPECT_EQ(list.clipAt(47), "sfx47");
    for (int bad : {-1, 48, 1000}) {
        EXPECT_EQ(list.clipAt(bad), "") << bad;
        EXPECT_EQ(list.clipAt(bad), "") << bad;
        // The space after the number keeps one index from matching another that merely starts with
        // the same digits.
        EXPECT_EQ(log.count({"soundManager", "no clip " + std::to_string(bad) + " "}), 1) << bad;
    }
    EXPECT_EQ(log.total(), 3u);
}

// ---- particles ------------------------------------------------------------------------------

class ParticleTest : public MediaTest {
protected:
    ParticleSystem& addSystem(GameObject& o, bool loop = true) {
        return add<ParticleSystem>(o, [loop](ParticleSystem& p) {
            p.playOnAwake = false;
            p.loop = loop;
        });
    }
};

TEST_F(ParticleTest, PlayAndStopReachChildrenUnlessAskedNotTo) {
    GameObject& root = engine.createObject("splash");
    GameObject& child = engine.createObject("drops", &root);
    GameObject& grandchild = engine.createObject("mist", &child);
    ParticleSystem& a = addSystem(root);
    ParticleSystem& b = addSystem(child);
    ParticleSystem& c = addSystem(grandchild);
    auto states = [&] { return std::vector<bool>{a.isPlaying(), b.isPlaying(), c.isPlaying()}; };
    using V = std::vector<bool>;

    a.playWithoutChildren();
    EXPECT_EQ(states(), (V{true, false, false}));
    frames(10);
    EXPECT_EQ(states(), (V{true, false, false})) << "the children stay stopped";
    // The root is already playing. The call must still go down to the child and the grandchild.
    a.play();
    EXPECT_EQ(states(), (V{true, true, true}));
    a.stop(false);
    EXPECT_EQ(states(), (V{false, true, true}));
    a.play();
    b.stop();
    EXPECT_EQ(states(), (V{true, false, false}));
    a.stop();
    EXPECT_EQ(states(), (V{false, false, false}));
    EXPECT_FALSE(a.isEmitting());
}

TEST_F(ParticleTest, NonLoopingSystemEndsByItselfAfterDurationPlusLifetime) {
    GameObject& o = engine.createObject("puff");
    // Emission lasts 1 s and the last particles live 0.5 s more, so the whole effect ends at frame
    // 60 + 30 = 90. At 30 a second, 30 * 0.5 = 15 are alive at a time.
    auto& ps = add<ParticleSystem>(o, [](ParticleSystem& p) {
        p.loop = false;
        p.duration = 1;
        p.startLifetime = 0.5f;
        p.emissionRate = 30;
    });
    EXPECT_TRUE(ps.isPlaying()) << "playOnAwake";
    frames(59);
    EXPECT_TRUE(ps.isEmitting());
    frames(1);
    EXPECT_FALSE(ps.isEmitting()) << "emission ends at the duration";
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_EQ(ps.particles().size(), 15u) << "rate x lifetime are alive";
    frames(29);
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_FALSE(ps.particles().empty());
    frames(1);
    EXPECT_FALSE(ps.isPlaying()) << "frame 90: duration + lifetime";
    EXPECT_TRUE(ps.particles().empty()) << "the last particle is gone by then";

    ps.play();
    EXPECT_TRUE(ps.isPlaying()) << "a finished system plays again";
}

TEST_F(ParticleTest, PlayingAgainWhilePlayingDoesNotRestart) {
    GameObject& o = engine.createObject("puff");
    ParticleSystem& ps = addSystem(o, false);
    ps.duration = 1;
    // Without a lifetime the end falls on the duration itself, frame 60. Had the second play() at
    // frame 30 restarted the system, it would run to frame 90.
    ps.startLifetime = 0;
    ps.play();
    frames(30);
    ps.play();
    frames(29);
    EXPECT_TRUE(ps.isPlaying());
    frames(1);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticleTest, EmissionIsExactAndFreezesWithGameTime) {
    GameObject& o = engine.createObject("bubbles");
    ParticleSystem& ps = addSystem(o);
    ps.emissionRate = 60;
    // No particle dies during the test, so the count equals the number emitted: 60 a second for 60
    // frames of 1/60 s.
    ps.startLifetime = 100;
    ps.kind = ParticleKind::Bubbles;
    ps.play();
    frames(60);
    EXPECT_EQ(ps.particles().size(), 60u);
    Time::setTimeScale(0);
    const auto before = ps.particles().front().position;
    frames(30);
    EXPECT_EQ(ps.particles().size(), 60u);
    EXPECT_EQ(ps.particles().front().position, before);
    Time::setTimeScale(1);
    frames(1);
    EXPECT_GT(ps.particles().front().position.y, before.y) << "bubbles rise";
}

struct CapCase {
    int maxParticles;
    std::size_t expected;
};

TEST_F(ParticleTest, LiveParticleCountIsCapped) {
    // The cap holds even when maxParticles asks for more, and a negative maximum means none at
    // all.
    const CapCase cases[] = {{ParticleSystem::kParticleCap, 500}, {50, 50}, {100000, 500}, {-3, 0}};
    for (const CapCase& c : cases) {
        GameObject& o = engine.createObject("fountain" + std::to_string(c.maxParticles));
        ParticleSystem& ps = addSystem(o);
        // Asks for more than 16 million particles a frame, so the limit must also hold inside a
        // single frame.
        ps.emissionRate = 1e9f;
        ps.startLifetime = 10;
        ps.maxParticles = c.maxParticles;
        ps.kind = ParticleKind::Water;
        ps.play();
        std::size_t most = 0;
        for (int i = 0; i < 20; ++i) {
            frames(1);
            // Follows the highest count as well as the last, so a brief overshoot would be
            // noticed.
            most = std::max(most, ps.particles().size());
        }
        EXPECT_EQ(most, c.expected) << c.maxParticles;
        EXPECT_EQ(ps.particles().size(), c.expected) << c.maxParticles;
    }
}

TEST_F(ParticleTest, SameSeedDrawsTheSameEffect) {
    auto run = [](ParticleKind kind) {
        Engine e;
        // Seeded before the system exists, so that its random draws start from the same state in
        // both runs.
        e.seed(42);
        GameObject& o = e.createObject("sparkle");
        auto p = std::make_unique<ParticleSystem>();
        p->emissionRate = 20;
        p->kind = kind;
        auto& ps = static_cast<ParticleSystem&>(o.addComponent(std::move(p)));
        for (int i = 0; i < 30; ++i) e.runFrameSeconds(kFrame);
        std::vector<Vec3> out;
        // Positions are copied out because the engine and its particles end with this call.
        for (const Particle& q : ps.particles()) out.push_back(q.position);
        return out;
    };
    for (ParticleKind k : {ParticleKind::Sparkles, ParticleKind::Bubbles, ParticleKind::Water, ParticleKind::Dust}) {
        const auto first = run(k);
        // 30 frames are 0.5 s, which at 20 a second makes 10 particles, none of them expired yet.
        ASSERT_EQ(first.size(), 10u);
        EXPECT_EQ(first, run(k));
        EXPECT_NE(first.front(), first.back()) << "the particles spread";
    }
}

TEST_F(ParticleTest, DeactivatingStopsAndClearsPlayOnAwakePlaysAgain) {
    GameObject& o = engine.createObject("dust");
    auto& ps = add<ParticleSystem>(o, [](ParticleSystem& p) { p.emissionRate = 60; });
    frames(10);
    ASSERT_FALSE(ps.particles().empty());
    // Deactivation clears the live particles at once instead of letting them fade out.
    o.setActive(false);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_TRUE(ps.particles().empty());
    ps.play();
    EXPECT_FALSE(ps.isPlaying()) << "an inactive system cannot play";
    o.setActive(true);
    EXPECT_TRUE(ps.isPlaying());
}

// ---- animator -------------------------------------------------------------------------------

class AnimatorTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        // Registration makes the probe's operations available under the class name, as in
        // MediaEventProbe.mark.
        Registry::instance().add<MediaEventProbe>();
        object = &engine.createObject("sponge");
        probe = &object->addComponent<MediaEventProbe>();
    }
    // Clips are components on the animated object. The three lists run in parallel: entry i of
    // times, calls and args describes one event, and a test may leave args empty.
    AnimationClip& clip(std::string name, float length, bool loop, std::vector<float> times = {},
                        std::vector<std::string> calls = {}, std::vector<std::string> args = {}) {
        return add<AnimationClip>(*object, [&](AnimationClip& c) {
            c.clipName = std::move(name);
            c.length = length;
            c.loop = loop;
            c.eventTimes = std::move(times);
            c.eventCalls = std::move(calls);
            c.eventArgs = std::move(args);
        });
    }
    Animator& animator(std::string defaultClip, std::vector<std::string> rules = {}, std::vector<std::string> params = {}) {
        // The tests add their clips before calling this, so the default clip can be found when the
        // animator goes live.
        return add<Animator>(*object, [&](Animator& a) {
            a.defaultClip = std::move(defaultClip);
            a.transitions = std::move(rules);
            a.parameters = std::move(params);
        });
    }
    using Frames = std::vector<std::int64_t>;

    GameObject* object = nullptr;
    MediaEventProbe* probe = nullptr;
};

struct EventFrameCase {
    float time;
    std::int64_t frame;  // the one frame it fires in (0: never)
};

TEST_F(AnimatorTest, EventsFireOnceAtTheFrameThePlayheadReachesThem) {
    LogCapture log;
    // An event fires in the first frame whose end reaches its time: 0.51 s * 60 = 30.6, so frame
    // 31. Times 0 and 1/60 share frame 1, and 1.5 lies beyond the clip's one second.
    const EventFrameCase cases[] = {{0, 1}, {1.0f / 60, 1}, {0.5f, 30}, {0.51f, 31}, {1.0f, 60}, {1.5f, 0}};
    std::vector<float> times;
    std::vector<std::string> calls, args;
    for (const auto& c : cases) {
        times.push_back(c.time);
        calls.push_back("MediaEventProbe.markFloat");
        args.push_back(fmt::format("{:g}", c.time));
    }
    clip("Scrub", 1.0f, false, times, calls, args);
    Animator& anim = animator("Scrub");
    // 2.5 s, past the clip's end and past the 1.5 s event, so a late firing would show.
    frames(150);
    for (const auto& c : cases) {
        const Frames want = c.frame ? Frames{c.frame} : Frames{};
        EXPECT_EQ(probe->framesOf(fmt::format("float:{:g}", c.time)), want) << "event at " << c.time;
    }
    EXPECT_EQ(log.count({"Scrub", "1.5 s", "never fires"}), 1);
    EXPECT_FALSE(anim.isPlaying("Scrub"));
    EXPECT_EQ(anim.currentClip(), "Scrub");
    EXPECT_EQ(anim.normalizedTime(), 1.0f);
}

TEST_F(AnimatorTest, LoopingClipFiresItsEventsEveryPass) {
    // Listed backwards on purpose: events fire by time, not by position in the list.
    clip("Wiggle", 1.0f, true, {1.0f, 0.5f, 0.0f}, {"MediaEventProbe.markInt", "MediaEventProbe.markInt", "MediaEventProbe.markInt"},
         {"100", "50", "0"});
    Animator& anim = animator("Wiggle");
    frames(180);
    // The end of one pass is the start of the next, so the event at 0 fires again in frames 60,
    // 120 and 180.
    EXPECT_EQ(probe->framesOf("int:0"), (Frames{1, 60, 120, 180}));
    EXPECT_EQ(probe->framesOf("int:50"), (Frames{30, 90, 150}));
    EXPECT_EQ(probe->framesOf("int:100"), (Frames{60, 120, 180}));
    // Within one frame the end of a pass comes before the start of the next.
    const auto at60 = std::find(probe->calls.begin(), probe->calls.end(), std::pair<std::int64_t, std::string>{60, "int:100"});
    ASSERT_NE(at60, probe->calls.end());
    EXPECT_EQ(std::next(at60)->second, "int:0");
    EXPECT_TRUE(anim.isPlaying("Wiggle"));
    frames(90);
    // 180 + 90 = 270 frames are 4.5 s. For a looping clip the whole part counts the finished
    // passes and the value is not cut at 1.
    EXPECT_FLOAT_EQ(anim.normalizedTime(), 4.5f);
}

TEST_F(AnimatorTest, LongStallDoesNotFireEveryMissedPass) {
    clip("Blink", 0.01f, true, {0.0f}, {"mark"});
    Animator& anim = animator("Blink");
    frames(1, 10.0);  // a 10 s stall: 1000 passes
    // Events are replayed for a limited number of passes, but the playhead still moves over the
    // whole 10 s: 10 / 0.01 = 1000.
    EXPECT_EQ(probe->calls.size(), static_cast<std::size_t>(Animator::kMaxPassesPerFrame) + 1);
    EXPECT_NEAR(anim.normalizedTime(), 1000.0f, 0.001f);
}

TEST_F(AnimatorTest, DisabledAnimatorPausesAndContinuesWhenEnabled) {
    clip("Scrub", 1.0f, false, {0.5f}, {"mark"});
    Animator& anim = animator("Scrub");
    frames(20);
    anim.setEnabled(false);
    const float paused = anim.normalizedTime();
    // Not counted by the clip. It has played 20 of the 30 frames before its event, so the event
    // comes 10 frames after enabling, in frame 20 + 100 + 10 = 130.
    frames(100);
    EXPECT_TRUE(probe->calls.empty());
    EXPECT_EQ(anim.normalizedTime(), paused);
    anim.setEnabled(true);
    frames(9);
    EXPECT_TRUE(probe->calls.empty());
    frames(1);
    EXPECT_EQ(probe->framesOf("p"), (Frames{130}));

    // Hiding the object pauses it the same way.
    anim.play("Scrub");
    // 10 frames played, 50 hidden and 20 played give frame 130 + 80 = 210.
    frames(10);
    object->setActive(false);
    frames(50);
    object->setActive(true);
    frames(19);
    EXPECT_EQ(probe->calls.size(), 1u);
    frames(1);
    EXPECT_EQ(probe->framesOf("p"), (Frames{130, 210}));
}

TEST_F(AnimatorTest, TriggersPlayTheirClipFromTheStart) {
    clip("Idle", 1.0f, true);
    clip("Flash", 0.5f, false, {0.0f}, {"mark"});
    // The left side names the trigger and the right side the clip; that they share a name here is
    // no requirement.
    Animator& anim = animator("Idle", {"Flash -> Flash"});
    frames(10);
    EXPECT_EQ(anim.currentClip(), "Idle");
    anim.setTrigger("Flash");
    EXPECT_EQ(anim.currentClip(), "Idle") << "read in the next update";
    frames(1);
    EXPECT_EQ(anim.currentClip(), "Flash");
    EXPECT_FALSE(anim.isTriggerSet("Flash")) << "the rule consumed it";
    EXPECT_EQ(probe->framesOf("p"), (Frames{11}));
    // Brings the clip to 29 played frames, counting frame 11; the 30th completes its 0.5 s.
    frames(28);
    EXPECT_TRUE(anim.isPlaying("Flash"));
    frames(1);
    EXPECT_FALSE(anim.isPlaying("Flash")) << "a non-looping clip holds at its end";
    EXPECT_EQ(anim.currentClip(), "Flash");
    anim.setTrigger("Flash");
    frames(1);
    EXPECT_TRUE(anim.isPlaying("Flash")) << "the trigger restarts it";
    EXPECT_EQ(probe->framesOf("p"), (Frames{11, 41}));

    anim.setTrigger("Nobody");
    frames(3);
    EXPECT_TRUE(anim.isTriggerSet("Nobody")) << "a trigger no rule takes stays set";
    anim.resetTrigger("Nobody");
    EXPECT_FALSE(anim.isTriggerSet("Nobody"));
}

TEST_F(AnimatorTest, BoolChangesSwitchClips) {
    clip("Idle", 1.0f, true);
    clip("Opened", 1.0f, true);
    clip("Closed", 1.0f, true);
    clip("Flash", 0.5f, false);
    // A bool rule answers to a change into its value, not to the value itself. Otherwise Open=true
    // would take the animator back to Opened in every frame.
    Animator& anim = animator("Idle", {"Open=true -> Opened", "Open=false -> Closed", "Flash -> Flash"});
    frames(2);
    EXPECT_EQ(anim.currentClip(), "Idle") << "a bool that starts false is no change";
    anim.setBool("Open", true);
    EXPECT_TRUE(anim.getBool("Open"));
    frames(1);
    EXPECT_EQ(anim.currentClip(), "Opened");
    anim.setTrigger("Flash");
    frames(5);
    EXPECT_EQ(anim.currentClip(), "Flash") << "a bool that stays true does not pull the clip back";
    // Rules compare with the value at the last update, so going to false and back leaves nothing
    // to react to.
    anim.setBool("Open", false);
    anim.setBool("Open", true);
    frames(1);
    EXPECT_EQ(anim.currentClip(), "Flash") << "no net change within the frame";
    anim.setBool("Open", false);
    frames(1);
    EXPECT_EQ(anim.currentClip(), "Closed");
    EXPECT_FALSE(anim.getBool("NeverSet"));
}

TEST_F(AnimatorTest, ParametersStartAtTheirContentValues) {
    LogCapture log;
    clip("Idle", 1.0f, true);
    clip("Closed", 1.0f, true);
    // Open starts true through its content value, which is what makes setBool("Open", false) a
    // change. A name without a value starts false, and the three malformed entries each log one
    // message.
    Animator& anim = animator("Idle", {"Open=false -> Closed", "broken rule", "Open=maybe -> Idle"}, {"Open=true", "Wet", "Bad=yes"});
    EXPECT_TRUE(anim.getBool("Open"));
    EXPECT_FALSE(anim.getBool("Wet"));
    EXPECT_EQ(log.count({"Bad=yes"}), 1);
    anim.setBool("Open", false);
    frames(1);
    EXPECT_EQ(anim.currentClip(), "Closed");
    EXPECT_EQ(log.count({"broken rule"}), 1);
    EXPECT_EQ(log.count({"Open=maybe"}), 1);
    frames(5);
    EXPECT_EQ(log.total(), 3u) << "each bad entry is reported once";
}

TEST_F(AnimatorTest, UnknownClipIsReportedOnceAndTheCurrentOneGoesOn) {
    LogCapture log;
    clip("Idle", 1.0f, true);
    Animator& anim = animator("Idle");
    frames(1);
    anim.play("Dance");
    anim.play("Dance");
    EXPECT_EQ(anim.currentClip(), "Idle");
    EXPECT_EQ(log.count({"Dance"}), 1);
}

TEST_F(AnimatorTest, UnknownEventOperationIsLoggedOnceAndSkipped) {
    LogCapture log;
    // Three ways to miss: a bare operation nobody has, one missing from a known class, and a class
    // that is not on the object. The good call at 0.4 s comes in frame 24 and every 30 frames
    // after.
    clip("Scrub", 0.5f, true, {0.1f, 0.2f, 0.3f, 0.4f}, {"splash", "MediaEventProbe.splash", "Missing.mark", "mark"});
    animator("Scrub");
    frames(90);  // three passes
    EXPECT_EQ(probe->framesOf("p"), (Frames{24, 54, 84})) << "the good event after the bad ones still fires";
    EXPECT_EQ(log.count({"Scrub", "'splash'", "0.1 s"}), 1);
    EXPECT_EQ(log.count({"Scrub", "MediaEventProbe.splash", "0.2 s"}), 1);
    EXPECT_EQ(log.count({"Scrub", "Missing", "0.3 s"}), 1);
    EXPECT_EQ(log.total(), 3u);
}

struct EventArgCase {
    const char* call;
    const char* arg;
    const char* expected;  // nullptr: the call is skipped and logged
};

TEST_F(AnimatorTest, EventsPassTheirArgumentAsTheOperationExpects) {
    // Blanks around a number are ignored and an empty text gives 0 for an int. A fraction is
    // refused rather than cut to an int, and an operation without a parameter ignores the
    // argument.
    const EventArgCase cases[] = {
        {"MediaEventProbe.markInt", "7", "int:7"},
        {"MediaEventProbe.markInt", " -3 ", "int:-3"},
        {"MediaEventProbe.markInt", "", "int:0"},
        {"MediaEventProbe.markInt", "abc", nullptr},
        {"MediaEventProbe.markInt", "2.5", nullptr},
        {"MediaEventProbe.markFloat", "2.5", "float:2.5"},
        {"markFloat", "-1", "float:-1"},
        {"MediaEventProbe.markFloat", "fast", nullptr},
        {"MediaEventProbe.markBool", "true", "bool:true"},
        {"MediaEventProbe.markBool", "0", "bool:false"},
        {"MediaEventProbe.markBool", "yes", nullptr},
        {"MediaEventProbe.markText", "hello world", "text:hello world"},
        {"MediaEventProbe.mark", "ignored", "p"},
    };
    LogCapture log;
    std::vector<float> times;
    std::vector<std::string> calls, args, expected;
    int bad = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Spaced 0.1 s apart so they fire in table order. The 13th falls at 1.2 s, inside the 2 s
        // clip.
        times.push_back(0.1f * static_cast<float>(i));
        calls.push_back(cases[i].call);
        args.push_back(cases[i].arg);
        if (cases[i].expected) expected.push_back(cases[i].expected);
        else ++bad;
    }
    clip("Talk", 2.0f, false, times, calls, args);
    animator("Talk");
    frames(130);
    std::vector<std::string> got;
    for (auto& [f, w] : probe->calls) got.push_back(w);
    EXPECT_EQ(got, expected);
    // One message for each refused argument, four in this table: abc, 2.5 for an int, fast and
    // yes.
    EXPECT_EQ(static_cast<int>(log.total()), bad);
    EXPECT_EQ(log.count({"'abc' is not an integer"}), 1);
}

TEST_F(AnimatorTest, BareOperationReachesEveryComponentThatHasIt) {
    auto& second = object->addComponent<MediaEventProbe>();
    second.id = "q";
    clip("Pulse", 1.0f, false, {0.0f}, {"mark"});
    animator("Pulse");
    frames(1);
    EXPECT_EQ(probe->framesOf("p"), (Frames{1}));
    EXPECT_EQ(second.framesOf("q"), (Frames{1}));
}

TEST_F(AnimatorTest, EventThatPlaysAnotherClipEndsThePass) {
    // The second event shares time 0 with the one that switches clips, so it shows that the pass
    // stops at once.
    clip("A", 1.0f, false, {0.0f, 0.0f, 0.5f}, {"Animator.play", "markText", "markText"}, {"B", "a0", "a5"});
    clip("B", 1.0f, false, {0.0f}, {"markText"}, {"b0"});
    Animator& anim = animator("A");
    frames(1);
    EXPECT_EQ(anim.currentClip(), "B");
    EXPECT_TRUE(probe->calls.empty()) << "the rest of A is abandoned";
    frames(60);
    // B starts in the frame after the switch, so its event at 0 comes in frame 2 and not in frame
    // 1.
    EXPECT_EQ(probe->framesOf("text:b0"), (Frames{2}));
    EXPECT_EQ(probe->calls.size(), 1u);
}

TEST_F(AnimatorTest, UpdateModeChoosesScaledOrRealTime) {
    clip("Spin", 1.0f, true);
    Animator& scaled = animator("Spin");
    GameObject& other = engine.createObject("clock");
    // The second object needs a clip of its own. Its length is left at the default, which the
    // results show to be 1 s.
    add<AnimationClip>(other, [](AnimationClip& c) { c.clipName = "Spin"; c.loop = true; });
    auto& real = add<Animator>(other, [](Animator& a) {
        a.defaultClip = "Spin";
        a.updateMode = AnimatorUpdateMode::UnscaledTime;
    });
    Time::setTimeScale(0);
    frames(30);
    EXPECT_EQ(scaled.normalizedTime(), 0.0f);
    EXPECT_FLOAT_EQ(real.normalizedTime(), 0.5f);
    // 30 frames at half speed are 0.25 s of game time, while the unscaled animator has reached 60
    // frames, or 1 s.
    Time::setTimeScale(0.5f);
    frames(30);
    EXPECT_FLOAT_EQ(scaled.normalizedTime(), 0.25f);
    EXPECT_FLOAT_EQ(real.normalizedTime(), 1.0f);
    Time::setTimeScale(1);
}

TEST_F(AnimatorTest, ClipsAndAnimatorComeFromContentFields) {
    registerMediaComponents();  // a second call is harmless
    // Creates a component by class name and sets its fields from JSON, as the scene loader does.
    auto build = [this](const char* cls, const Json& fields) -> Component* {
        const ClassInfo* info = Registry::instance().find(cls);
        // Failing here by name tells more than a null pointer would; null also ends the test at
        // the ASSERT_TRUE below.
        if (!info || !info->create) {
            ADD_FAILURE() << cls << " is not registered";
            return nullptr;
        }
        auto c = info->create();
        for (auto& [name, value] : fields.items()) {
            const FieldInfo* f = info->field(name);
            if (!f) {
                ADD_FAILURE() << cls << " has no field " << name;
                continue;
            }
            // set() returns an empty text on success. The resolver is empty because none of these
            // fields refers to another object.
            EXPECT_EQ(f->set(*c, value, RefResolver{}), "") << name;
        }
        return &object->addComponent(std::move(c));
    };
    build("AnimationClip", Json{{"clipName", "Peel"},
                                {"length", 1},
                                {"loop", false},
                                {"eventTimes", Json::array({0.5})},
                                {"eventCalls", Json::array({"MediaEventProbe.markInt"})},
                                {"eventArgs", Json::array({"3"})}});
    // Enum fields are given by the name of their value, here and for the particle kind.
    Component* anim = build("Animator", Json{{"defaultClip", "Peel"}, {"updateMode", "UnscaledTime"}});
    auto* ps = dynamic_cast<ParticleSystem*>(build("ParticleSystem", Json{{"kind", "Water"}, {"loop", false}, {"playOnAwake", false}}));
    auto* src = dynamic_cast<AudioSource*>(build("AudioSource", Json{{"clip", "x"}, {"volume", 0.5}, {"playOnAwake", false}}));
    auto* list = dynamic_cast<ClipList*>(build("ClipList", Json{{"clips", Json::array({"a", "b"})}}));
    auto* curl = dynamic_cast<PageCurl*>(build("PageCurl", Json{{"curlSpeed", 2}}));
    ASSERT_TRUE(anim && ps && src && list && curl);
    frames(30);
    EXPECT_EQ(probe->framesOf("int:3"), (Frames{30}));
    EXPECT_EQ(ps->kind, ParticleKind::Water);
    EXPECT_EQ(list->clipAt(1), "b");
    EXPECT_EQ(curl->curlSpeed, 2.0f);

    Json state;
    anim->describeState(state);
    EXPECT_EQ(state["clip"], "Peel");
    // Calls by name, with a JSON argument or null for none; an empty result means success.
    EXPECT_EQ(callOperation(*ps, "play", nullptr), "");
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(callOperation(*src, "playOneShot", "pop"), "");
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(callOperation(*anim, "setTrigger", "Go"), "");
    EXPECT_TRUE(dynamic_cast<Animator&>(*anim).isTriggerSet("Go"));
}

// ---- page curl ------------------------------------------------------------------------------

TEST_F(MediaTest, PageCurlAdvancesOnlyWhileEnabledAndStopsAtOne) {
    GameObject& o = engine.createObject("plaster");
    // Speed is the amount gained each second: 15 frames are 0.25 s, times 2 gives 0.5.
    auto& curl = add<PageCurl>(o, [](PageCurl& p) { p.curlSpeed = 2; });
    frames(15);
    EXPECT_NEAR(curl.curlAmount, 0.5f, 1e-5f);
    curl.setEnabled(false);
    const float held = curl.curlAmount;
    frames(30);
    EXPECT_EQ(curl.curlAmount, held);
    curl.setEnabled(true);
    // Would add 2 to the 0.5 already there; the amount stops at 1.
    frames(60);
    EXPECT_EQ(curl.curlAmount, 1.0f);
    curl.resetCurl();
    // Not-a-number must not get into curlAmount, where it would stay through later additions.
    curl.curlSpeed = std::nanf("");
    frames(5);
    EXPECT_EQ(curl.curlAmount, 0.0f) << "a bad speed curls nothing";
}

}  // namespace
}  // namespace spa
