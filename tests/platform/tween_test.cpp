// Tweens: easing curves, content tweens restarted by id, code tweens and hash tweens.
// Time is driven frame by frame through the engine, so every check here is about what the
// player would see on a given frame.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "platform/easing.hpp"
#include "platform/engine.hpp"
#include "platform/hash_tween.hpp"
#include "platform/reflection.hpp"
#include "platform/tween.hpp"

namespace spa {
namespace {

// ---- helpers --------------------------------------------------------------------------------

class TweenProbe : public Component {
    SPA_COMPONENT(TweenProbe, Component)
public:
    int hits = 0;
    int lastArg = 0;
    // The names given here are the text that callProbe, the "hitWith" bindings and the hash
    // tween's "oncomplete" use to reach these methods, so renaming one means changing those
    // strings as well.
    static void bind(ClassBuilder<TweenProbe>& b) { b.op("hit", &TweenProbe::hit).op("hitWith", &TweenProbe::hitWith); }
    void hit() { ++hits; }
    void hitWith(int v) {
        ++hits;
        lastArg = v;
    }
};

// Stands in for the real log output and keeps warnings and errors as text, so a test can count
// them. base_sink<std::mutex> takes its lock before it calls sink_it_, which is why nothing is
// locked here.
class WarningSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> lines;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The payload is a view into the logger's own buffer, with a length and no promise of a
        // closing zero. It is copied into a string here because the view is no longer valid after
        // the call.
        if (msg.level >= spdlog::level::warn) lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

class TweenTest : public ::testing::Test {
protected:
    // Registers the component classes first and swaps the logger last, so warnings() holds just
    // what was logged from the end of this method on.
    void SetUp() override {
        registerTweenComponents();
        registerTweenComponents();  // twice is harmless
        Registry::instance().add<TweenProbe>();
        // Hash tweens log the same mistake once and then stay quiet. Clearing that memory lets a
        // test expect exactly one warning even when an earlier test in the same process made the
        // same mistake.
        HashTween::forgetWarnings();
        // The default logger is global to the process, so the old one is kept here and put back by
        // TearDown. Without that, later tests would go on logging into this fixture's sink.
        previous_ = spdlog::default_logger();
        sink_ = std::make_shared<WarningSink>();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("tween-test", sink_));
    }
    // Runs before the fixture's members are destroyed, so whatever the engine logs while it is
    // torn down goes to the previous logger and not into the sink.
    void TearDown() override { spdlog::set_default_logger(previous_); }

    // Runs n engine frames that are told they last 1/fps seconds each. No real time is waited for,
    // so results do not depend on how fast the machine is.
    void frames(int n, double fps = 60) {
        for (int i = 0; i < n; ++i) engine.runFrameSeconds(1.0 / fps);
    }
    // Frames of 1/60 s until `seconds` have passed since the last call.
    void seconds(double s) { frames(static_cast<int>(std::lround(s * 60))); }

    // Builds a content tween with a linear curve and an explicit start value, so expected
    // positions can be worked out in the head. Tests change further fields through the returned
    // reference before they restart the tween. With autoPlay left false nothing moves until then.
    TweenAnimation& tween(GameObject& o, std::string id, TweenType type, Vec3 from, Vec3 to, float duration,
                          bool autoPlay = false) {
        auto t = std::make_unique<TweenAnimation>();
        t->id = std::move(id);
        t->type = type;
        t->from = from;
        t->to = to;
        t->useFrom = true;
        t->duration = duration;
        t->ease = Ease::Linear;
        t->autoPlay = autoPlay;
        // Ownership passes to the object here. The reference that comes back has the base type, so
        // it is cast to reach the tween's own fields, and it must not be used after the object is
        // destroyed.
        return static_cast<TweenAnimation&>(o.addComponent(std::move(t)));
    }
    // The target is named by object, class and operation, not by a pointer to the probe. A test
    // can therefore create the binding before the probe component has been added.
    static Binding callProbe(GameObject& target, const char* op = "hit") { return Binding{&target, "TweenProbe", op, nullptr}; }

    std::vector<std::string>& warnings() { return sink_->lines; }
    // Counts log lines that hold both texts, in whatever order they appear. A line counts once
    // even if a text occurs in it several times.
    int warningsMentioning(const std::string& a, const std::string& b = "") {
        int n = 0;
        for (const auto& l : warnings())
            if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) ++n;
        return n;
    }

    Engine engine;
    std::shared_ptr<spdlog::logger> previous_;
    // Shared with the logger made in SetUp, so the collected lines stay readable for the test as
    // long as the fixture lives.
    std::shared_ptr<WarningSink> sink_;
};

float x(GameObject& o) { return o.transform().localPosition().x; }
// Returns the z angle as stored, without folding it into one turn. Some tests rely on that and
// expect 360 or 390; those that do not care fold it themselves with fmod.
float angle(GameObject& o) { return o.transform().localEulerAngles().z; }

// ---- easing ---------------------------------------------------------------------------------

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtExactlyOne) {
    // Walks the name table, so a curve added to it is checked here without a change to this test.
    for (const auto& [name, v] : easeNames()) {
        const Ease e = static_cast<Ease>(v);
        // The ends are compared exactly, not within a tolerance, because the landing tests below
        // need a tween to stop on its target to the last bit.
        EXPECT_EQ(ease(e, 0.0f), 0.0f) << name;
        EXPECT_EQ(ease(e, 1.0f), 1.0f) << name;
        EXPECT_EQ(ease(e, -0.5f), 0.0f) << name << " clamps below";
        EXPECT_EQ(ease(e, 2.0f), 1.0f) << name << " clamps above";
        // Comparisons with NaN are false, so a clamp made of plain comparisons could let it
        // through and put NaN into an object's position. The rule is that NaN counts as the start,
        // 0.
        EXPECT_EQ(ease(e, std::nanf("")), 0.0f) << name;
        // Continuous at the end: the snap to 1 is not a jump.
        EXPECT_NEAR(ease(e, 0.99999f), 1.0f, 0.01f) << name;
    }
}

TEST(Easing, KeyPoints) {
    // The back curve is c3*t^3 - c1*t^2. With c3 = c1 + 1 it gives exactly 1 at t = 1, and at t =
    // 0.5 it gives the c3 * 0.125 - c1 * 0.25 expected below.
    const float c1 = kBackOvershoot, c3 = c1 + 1;
    // The expected values are worked out from the formulas. InOutQuad in its first half is 2*t^2,
    // so 0.25 gives 0.125. OutBounce at 0.5 is in its second arc: 7.5625 * (0.5 - 1.5/2.75)^2 +
    // 0.75 = 0.765625.
    struct Case {
        Ease e;
        float t, expected;
    } cases[] = {
        {Ease::Linear, 0.5f, 0.5f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InSine, 0.5f, 1 - std::cos(kPi / 4)},
        {Ease::OutSine, 0.5f, std::sin(kPi / 4)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutSine, 0.25f, (1 - std::cos(kPi / 4)) / 2},
        {Ease::OutExpo, 0.5f, 1 - std::pow(2.0f, -5.0f)},
        {Ease::InBack, 0.5f, c3 * 0.125f - c1 * 0.25f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::InOutElastic, 0.5f, 0.5f},
    };
    for (const Case& c : cases) EXPECT_NEAR(ease(c.e, c.t), c.expected, 1e-5f) << easeName(c.e) << " at " << c.t;
}

TEST(Easing, BackCurvesOvershootAndDip) {
    // Scans both curves in steps of 1/1000 for their extremes. Starting from 0 works because
    // OutBack rises above 0 and InBack has to fall below it for the dip to register.
    float peak = 0, peakAt = 0, dip = 0;
    for (int i = 0; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000;
        // The comma joins both assignments under the one if, so peakAt is updated together with
        // peak.
        if (ease(Ease::OutBack, t) > peak) peak = ease(Ease::OutBack, t), peakAt = t;
        dip = std::min(dip, ease(Ease::InBack, t));
    }
    // OutBack is InBack turned around, 1 - InBack(1 - t), so the peak of about 1.0996 and the dip
    // of about -0.0996 further down belong together. Changing the overshoot constant moves both.
    EXPECT_NEAR(peak, 1.0996f, 0.002f);
    EXPECT_GT(peakAt, 0.55f);
    EXPECT_LT(peakAt, 0.65f);
    EXPECT_NEAR(dip, -0.0996f, 0.002f);
    EXPECT_GT(ease(Ease::OutElastic, 0.2f), 1.0f);  // elastic and spring overshoot too
    EXPECT_GT(ease(Ease::Spring, 0.5f), 1.0f);
}

TEST(Easing, PunchSwingsOutFirstDecaysAndRests) {
    EXPECT_EQ(punchCurve(0.0f), 0.0f);
    EXPECT_EQ(punchCurve(1.0f), 0.0f);
    EXPECT_GT(punchCurve(0.05f), 0.9f);   // the first half-swing of ten peaks near full strength
    EXPECT_LT(punchCurve(0.15f), -0.5f);  // and then swings back past the rest value
    // early and late collect the largest swing, in either direction, before and after t = 0.5.
    // Comparing them shows the decay without depending on the exact envelope.
    float early = 0, late = 0, lowest = 0;
    for (int i = 1; i < 1000; ++i) {
        const float t = static_cast<float>(i) / 1000;
        (t < 0.5f ? early : late) = std::max(t < 0.5f ? early : late, std::fabs(punchCurve(t)));
        // The third argument is the elasticity. At 0 the curve may swing out but not back past
        // rest, and since lowest starts at 0, it stays exactly 0 unless a negative value turns up.
        lowest = std::min(lowest, punchCurve(t, 10, 0.0f));
    }
    EXPECT_LT(late, early);
    EXPECT_EQ(lowest, 0.0f) << "elasticity 0 never goes past the rest value";
}

TEST(Easing, NamesParseBothSpellingsIgnoringCase) {
    EXPECT_EQ(easeFromName("easeOutBack"), Ease::OutBack);
    EXPECT_EQ(easeFromName("EASEINOUTSINE"), Ease::InOutSine);
    EXPECT_EQ(easeFromName("linear"), Ease::Linear);
    EXPECT_EQ(easeFromName("spring"), Ease::Spring);
    EXPECT_EQ(easeFromName("OutBounce"), Ease::OutBounce);
    // An unknown name gives nullopt and not some default curve, so the caller can tell a spelling
    // mistake from a real "linear" and report it.
    EXPECT_EQ(easeFromName("easeOutWobble"), std::nullopt);
    EXPECT_EQ(easeFromName(""), std::nullopt);
    for (const auto& [name, v] : easeNames()) {
        const Ease e = static_cast<Ease>(v);
        // Round trip: the hash spelling of a curve has to parse back to the same curve, while
        // easeName gives back the spelling used in the table.
        EXPECT_EQ(easeFromName(hashEaseName(e)), e) << name;
        EXPECT_EQ(easeName(e), name);
    }
}

// ---- content tweens: exact endings ---------------------------------------------------------------

struct EndingCase {
    double fps;
    // Duration times fps should be a whole number of frames, because the test steps up to the last
    // frame and then over it. For example, 0.5 s at 60 fps is 30 frames.
    float duration;
    Ease ease;
    bool autoPlay;  // else restarted by id between frames
};

// "60fps_1000ms_Linear_autoPlay": frame rate, length, curve and how it was started.
std::string nameOf(const EndingCase& c) {
    // GoogleTest accepts only letters, digits and underscores in parameter names, and they must
    // differ from each other. Writing the length in milliseconds avoids a decimal point, so 0.5 s
    // becomes 500ms.
    std::string n = std::to_string(std::lround(c.fps)) + "fps_" + std::to_string(std::lround(c.duration * 1000)) + "ms_";
    return n + std::string(easeName(c.ease)) + (c.autoPlay ? "_autoPlay" : "_restartedById");
}
// GoogleTest finds this through the argument's namespace and uses it in failure messages. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << nameOf(c); }

class TweenEnding : public TweenTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(TweenEnding, LocalMoveLandsOnItsTargetOnTheLastFrame) {
    const EndingCase c = GetParam();
    GameObject& o = engine.createObject("panel");
    const Vec3 to{0.3f, -7.1f, 0.7f};  // values whose float lerp at t = 1 would not land exactly
    // Here autoPlay decides who starts the tween: the component itself, or the restart by id
    // below. Both ways have to finish on the same frame.
    TweenAnimation& t = tween(o, "Open", TweenType::LocalMove, {0.1f, 2.2f, 0}, to, c.duration, c.autoPlay);
    // Set before the first frame has run, so an autoPlay tween plays with this curve too and not
    // with the linear one from the helper.
    t.ease = c.ease;
    if (!c.autoPlay) {
        ASSERT_TRUE(TweenAnimation::restart(o, "Open"));
    }
    const int n = static_cast<int>(std::lround(c.duration * c.fps));
    // Stops one frame short. For 1 s at 60 fps that is 59 frames, where the tween must still be
    // running and off its target; frame 60 must land it. This catches rounding errors in summed
    // frame times, which could end a tween a frame early or late.
    frames(n - 1, c.fps);
    EXPECT_NE(o.transform().localPosition(), to);
    EXPECT_TRUE(TweenAnimation::isPlaying(o, "Open"));
    frames(1, c.fps);
    EXPECT_EQ(o.transform().localPosition(), to);
    EXPECT_FALSE(TweenAnimation::isPlaying(o, "Open"));
    EXPECT_TRUE(t.finished());
    // A few frames more make sure that a finished tween no longer writes to the position.
    frames(5, c.fps);
    EXPECT_EQ(o.transform().localPosition(), to);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, TweenEnding,
                         ::testing::Values(EndingCase{60, 1.0f, Ease::Linear, true}, EndingCase{30, 1.0f, Ease::OutBack, true},
                                           EndingCase{60, 0.5f, Ease::InOutSine, false},
                                           EndingCase{30, 2.0f, Ease::OutQuad, false},
                                           EndingCase{60, 1.0f, Ease::OutExpo, false}),
                         [](const auto& p) { return nameOf(p.param); });

// ---- content tweens: restart, delay, groups, sequences ------------------------------------------

TEST_F(TweenTest, DelayHoldsTheStartValueThenPlays) {
    GameObject& o = engine.createObject("o");
    // The object is put away from both ends of the tween, so reading 0 right after the restart
    // proves that the start value was applied and not just left over.
    o.transform().setLocalPosition({7, 0, 0});
    TweenAnimation& t = tween(o, "Movein", TweenType::LocalMove, {0, 0, 0}, {10, 0, 0}, 1.0f);
    t.delay = 0.5f;
    TweenAnimation::restart(o, "Movein");
    EXPECT_EQ(x(o), 0.0f) << "a from-tween shows its start value during the delay";
    seconds(0.5);
    EXPECT_EQ(x(o), 0.0f);
    EXPECT_TRUE(TweenAnimation::isPlaying(o, "Movein"));
    // The 0.5 s of delay do not count as playing time, so 0.25 s later the tween is a quarter of
    // the way: 2.5.
    seconds(0.25);
    EXPECT_FLOAT_EQ(x(o), 2.5f);
    seconds(0.75);
    EXPECT_EQ(x(o), 10.0f);
}

TEST_F(TweenTest, RestartMidWayPlaysFromTheStartAgain) {
    GameObject& o = engine.createObject("o");
    tween(o, "Flip", TweenType::LocalMove, {0, 0, 0}, {10, 0, 0}, 1.0f);
    TweenAnimation::restart(o, "Flip");
    seconds(0.5);
    EXPECT_FLOAT_EQ(x(o), 5.0f);
    TweenAnimation::restart(o, "Flip");
    EXPECT_EQ(x(o), 0.0f) << "restart jumps back at once";
    seconds(0.25);
    EXPECT_FLOAT_EQ(x(o), 2.5f);
    seconds(0.75);
    EXPECT_EQ(x(o), 10.0f);
}

TEST_F(TweenTest, TweenFromTheCurrentValueKeepsThatStartForLaterRestarts) {
    GameObject& o = engine.createObject("o");
    o.transform().setLocalPosition({4, 1, 0});
    TweenAnimation& t = tween(o, "Open", TweenType::LocalMove, {}, {10, 1, 0}, 1.0f);
    // Without useFrom the start is read from the object when the tween first begins, here 4.
    // Halfway to 10 is then 4 + 6/2 = 7.
    t.useFrom = false;
    TweenAnimation::restart(o, "Open");
    seconds(0.5);
    EXPECT_FLOAT_EQ(x(o), 7.0f);
    TweenAnimation::restart(o, "Open");
    EXPECT_EQ(x(o), 4.0f) << "the start read when it first began";
    seconds(1);
    EXPECT_EQ(x(o), 10.0f);
    TweenAnimation::restart(o, "Open");  // from the open place it still plays from 4
    EXPECT_EQ(x(o), 4.0f);
    // kill forgets the start: the next play starts from wherever the object is then.
    TweenAnimation::kill(o, "Open");
    // With the start forgotten, the tween now runs from 0 and is at 5 halfway. Had it kept the old
    // start of 4, it would be at 7.
    o.transform().setLocalPosition({0, 1, 0});
    TweenAnimation::restart(o, "Open");
    seconds(0.5);
    EXPECT_FLOAT_EQ(x(o), 5.0f);
}

TEST_F(TweenTest, RelativeTweenAddsToItsStart) {
    GameObject& o = engine.createObject("o");
    o.transform().setLocalPosition({2, 0, 0});
    TweenAnimation& t = tween(o, "Nudge", TweenType::LocalMove, {}, {3, 0, 0}, 1.0f);
    t.useFrom = false;
    // With relative set, the end is an offset from the start: 2 + 3 = 5. Taken as an absolute
    // target it would have landed on 3.
    t.relative = true;
    TweenAnimation::restart(o, "Nudge");
    seconds(1);
    EXPECT_EQ(x(o), 5.0f);
}

TEST_F(TweenTest, EveryTweenWithTheIdRestartsTogetherAndOthersStayPut) {
    GameObject& o = engine.createObject("o");
    tween(o, "Open", TweenType::LocalMove, {0, 0, 0}, {10, 0, 0}, 1.0f);
    tween(o, "Close", TweenType::LocalMove, {10, 0, 0}, {0, 0, 0}, 1.0f);
    tween(o, "Open", TweenType::Scale, {1, 1, 1}, {2, 2, 1}, 0.5f);
    EXPECT_TRUE(TweenAnimation::restart(o, "Open"));
    // The return value tells whether a tween with that id was found, so a wrong id can be noticed
    // by the caller.
    EXPECT_FALSE(TweenAnimation::restart(o, "Movein"));
    EXPECT_FALSE(TweenAnimation::isPlaying(o, "Movein"));
    seconds(0.25);
    EXPECT_FLOAT_EQ(x(o), 2.5f);
    EXPECT_FLOAT_EQ(o.transform().localScale().x, 1.5f);
    EXPECT_FALSE(TweenAnimation::isPlaying(o, "Close"));
    // After 0.5 s the shorter scale tween is done while the move is halfway. isPlaying answers for
    // the id as a whole and stays true until the last of its tweens has ended.
    seconds(0.25);
    EXPECT_EQ(o.transform().localScale(), (Vec3{2, 2, 1}));
    EXPECT_TRUE(TweenAnimation::isPlaying(o, "Open")) << "the move still runs";
    seconds(0.5);
    EXPECT_EQ(x(o), 10.0f);
    EXPECT_FALSE(TweenAnimation::isPlaying(o, "Open"));
}

TEST_F(TweenTest, AfterPreviousStepsRunOneAfterAnother) {
    GameObject& o = engine.createObject("o");
    tween(o, "Open", TweenType::LocalMove, {0, 0, 0}, {10, 0, 0}, 0.5f);
    // The steps add up to this timeline: first move 0 to 0.5 s, delay 0.5 to 0.75 s, second move
    // 0.75 to 1.25 s, scale 1.25 to 1.75 s. The samples below are read off it.
    TweenAnimation& second = tween(o, "Open", TweenType::LocalMove, {}, {20, 0, 0}, 0.5f);
    second.useFrom = false;  // from where the first step left it
    second.afterPrevious = true;
    second.delay = 0.25f;    // counted from the end of the first step
    TweenAnimation& third = tween(o, "Open", TweenType::Scale, {1, 1, 1}, {3, 3, 1}, 0.5f);
    third.afterPrevious = true;
    TweenAnimation::restart(o, "Open");
    EXPECT_EQ(o.transform().localScale(), (Vec3{1, 1, 1})) << "a later step shows its start at once";
    struct Sample {
        double at;
        float x, scale;
    } samples[] = {{0.25, 5, 1}, {0.5, 10, 1}, {0.75, 10, 1}, {1.0, 15, 1}, {1.25, 20, 1}, {1.5, 20, 2}, {1.75, 20, 3}};
    double now = 0;
    // The samples hold absolute times while seconds() takes a span, so the time already played is
    // subtracted. They must be listed in ascending order.
    for (const Sample& s : samples) {
        seconds(s.at - now);
        now = s.at;
        EXPECT_FLOAT_EQ(x(o), s.x) << "at " << s.at;
        EXPECT_FLOAT_EQ(o.transform().localScale().x, s.scale) << "at " << s.at;
        EXPECT_EQ(TweenAnimation::isPlaying(o, "Open"), s.at < 1.75) << "at " << s.at;
    }
    // Restart in the middle of the second step: back to the very start, the second step waits.
    TweenAnimation::restart(o, "Open");
    // One second in, the second move is halfway, at 15. The restart then has to undo both moves.
    // The checks at 0.5 s and 0.75 s find x at 10, which shows that the second step waits out its
    // delay again.
    seconds(1.0);
    TweenAnimation::restart(o, "Open");
    EXPECT_EQ(x(o), 0.0f);
    EXPECT_EQ(o.transform().localScale(), (Vec3{1, 1, 1}));
    seconds(0.5);
    EXPECT_EQ(x(o), 10.0f);
    seconds(0.25);
    EXPECT_EQ(x(o), 10.0f);
}

// ---- loops -----------------------------------------------------------------------------------------

// The same there-and-back movement through each of the three ways to start a tween.
struct YoyoCase {
    const char* name;
    // Starts the movement from 0 to 4 and back in one of the three ways. The samples in the test
    // assume one second for each direction.
    std::function<void(GameObject&, TweenTest&)> start;
};

void PrintTo(const YoyoCase& c, std::ostream* os) { *os << c.name; }

class TweenYoyo : public TweenTest, public ::testing::WithParamInterface<YoyoCase> {};

TEST_P(TweenYoyo, GoesThereAndBackForever) {
    GameObject& o = engine.createObject("o");
    GetParam().start(o, *this);
    // A round trip takes 2 s. At 1.25 s it is a quarter of the way back, so 4 * 0.75 = 3; at 2.25
    // s it is on its way out again, at 1.
    const std::pair<double, float> samples[] = {{0.25, 1}, {0.5, 2}, {1.0, 4}, {1.25, 3}, {1.5, 2},
                                                {2.0, 0},  {2.25, 1}, {3.0, 4}, {3.75, 1}};
    double now = 0;
    for (const auto& [at, expected] : samples) {
        seconds(at - now);
        now = at;
        EXPECT_NEAR(x(o), expected, 1e-4f) << "at " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, TweenYoyo,
    ::testing::Values(
        YoyoCase{"content",
                 [](GameObject& o, TweenTest&) {
                     // Duration, start value and autoPlay are left alone, so this case also
                     // depends on the component's defaults: it must start by itself from 0 and
                     // take one second.
                     auto c = std::make_unique<TweenAnimation>();
                     c->id = "Pulse";
                     c->useFrom = true;
                     c->to = {4, 0, 0};
                     c->ease = Ease::Linear;
                     c->loops = -1;
                     c->loopType = LoopType::Yoyo;
                     o.addComponent(std::move(c));
                 }},
        YoyoCase{"code", [](GameObject& o, TweenTest&) { Tween::localMove(o, {4, 0, 0}, 1).ease(Ease::Linear).loops(-1, LoopType::Yoyo); }},
        YoyoCase{"hash",
                 [](GameObject& o, TweenTest&) {
                     // No loop count is given: the loopType alone makes a hash tween repeat
                     // without end. "pingPong" is the hash spelling of what the other two cases
                     // call Yoyo.
                     HashTween::moveTo(o, {{"x", 4}, {"time", 1.0}, {"easeType", "linear"}, {"loopType", "pingPong"}, {"islocal", true}});
                 }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TweenTest, YoyoTwiceEndsWhereItStarted) {
    GameObject& o = engine.createObject("o");
    TweenAnimation& t = tween(o, "Bob", TweenType::LocalMove, {0, 0, 0}, {4, 0, 0}, 1.0f);
    // A loop is one pass in one direction, so two yoyo loops are one trip out and back, lasting 2
    // s in total. At 1.5 s the object is halfway home.
    t.loops = 2;
    t.loopType = LoopType::Yoyo;
    // The probe is added on the next line, after the binding exists, so the component has to be
    // looked up when the tween completes and not when the binding is made.
    t.onComplete = {callProbe(o)};
    TweenProbe& p = o.addComponent<TweenProbe>();
    TweenAnimation::restart(o, "Bob");
    seconds(1.5);
    EXPECT_FLOAT_EQ(x(o), 2.0f);
    seconds(0.5);
    EXPECT_EQ(x(o), 0.0f);
    EXPECT_FALSE(TweenAnimation::isPlaying(o, "Bob"));
    EXPECT_EQ(p.hits, 1);
}

TEST_F(TweenTest, RestartLoopsJumpBackAndCompleteOnceAfterTheLast) {
    GameObject& o = engine.createObject("o");
    GameObject& listener = engine.createObject("listener");
    TweenProbe& p = listener.addComponent<TweenProbe>();
    TweenAnimation& t = tween(o, "Spin", TweenType::LocalRotate, {0, 0, 0}, {0, 0, 360}, 1.0f);
    // Three plays of 1 s each. After 1.25 s the second play is at 90 degrees and nothing has
    // completed; at 3 s the angle rests on exactly 360, not folded back to 0, and the listener has
    // been called once.
    t.loops = 3;
    t.onComplete = {callProbe(listener)};
    TweenAnimation::restart(o, "Spin");
    seconds(0.5);
    EXPECT_FLOAT_EQ(angle(o), 180.0f);
    seconds(0.75);
    EXPECT_FLOAT_EQ(angle(o), 90.0f) << "second play, a quarter in";
    EXPECT_EQ(p.hits, 0);
    seconds(1.75);
    EXPECT_EQ(angle(o), 360.0f);
    EXPECT_EQ(p.hits, 1);
    seconds(2);
    EXPECT_EQ(p.hits, 1);
}

// ---- time scale, pause, complete, kill, inactive ----------------------------------------------------

TEST_F(TweenTest, TimeScaleZeroFreezesScaledTweensOnly) {
    GameObject& scaled = engine.createObject("scaled");
    GameObject& real = engine.createObject("real");
    GameObject& codeReal = engine.createObject("codeReal");
    GameObject& hashReal = engine.createObject("hashReal");
    GameObject& hashScaled = engine.createObject("hashScaled");
    tween(scaled, "Open", TweenType::LocalMove, {0, 0, 0}, {10, 0, 0}, 1.0f);
    tween(real, "Open", TweenType::LocalMove, {0, 0, 0}, {10, 0, 0}, 1.0f).ignoreTimeScale = true;
    Tween::localMove(codeReal, {10, 0, 0}, 1.0f).ease(Ease::Linear).ignoreTimeScale();
    HashTween::moveTo(hashReal, {{"x", 10}, {"time", 1}, {"easeType", "linear"}, {"ignoreTimeScale", true}});
    HashTween::moveTo(hashScaled, {{"x", 10}, {"time", 1}, {"easeType", "linear"}});
    TweenAnimation::restart(scaled, "Open");
    TweenAnimation::restart(real, "Open");
    // Set after the tweens have been started, so it also shows that a tween already running
    // follows a change of scale.
    Time::setTimeScale(0);
    seconds(0.5);
    EXPECT_EQ(x(scaled), 0.0f);
    EXPECT_EQ(x(hashScaled), 0.0f);
    EXPECT_FLOAT_EQ(x(real), 5.0f);
    EXPECT_FLOAT_EQ(x(codeReal), 5.0f);
    EXPECT_FLOAT_EQ(x(hashReal), 5.0f);
    // At double speed, 0.25 s of real time moves the scaled tween by half its length, from 0 to 5.
    // The unscaled one moves on by a quarter, from 5 to 7.5.
    Time::setTimeScale(2);
    seconds(0.25);
    EXPECT_FLOAT_EQ(x(scaled), 5.0f);
    EXPECT_FLOAT_EQ(x(real), 7.5f);
}

TEST_F(TweenTest, PausePlayCompleteAndKill) {
    GameObject& o = engine.createObject("o");
    TweenProbe& p = o.addComponent<TweenProbe>();
    TweenAnimation& t = tween(o, "Open", TweenType::LocalMove, {0, 0, 0}, {10, 0, 0}, 1.0f);
    t.onComplete = {callProbe(o)};
    EXPECT_FALSE(TweenAnimation::pause(o, "Nope"));
    // play starts one never played
    EXPECT_TRUE(TweenAnimation::play(o, "Open"));
    seconds(0.25);
    // Pausing keeps the elapsed time. The object stays at 2.5 for the next half second, and after
    // play another 0.25 s brings it to 5. A paused tween does not count as playing.
    EXPECT_TRUE(TweenAnimation::pause(o, "Open"));
    EXPECT_FALSE(TweenAnimation::isPlaying(o, "Open"));
    seconds(0.5);
    EXPECT_FLOAT_EQ(x(o), 2.5f);
    TweenAnimation::play(o, "Open");
    seconds(0.25);
    EXPECT_FLOAT_EQ(x(o), 5.0f);
    // complete jumps to the end value at once, without waiting for a frame, and runs onComplete
    // just as a normal ending does.
    EXPECT_TRUE(TweenAnimation::complete(o, "Open"));
    EXPECT_EQ(x(o), 10.0f);
    EXPECT_EQ(p.hits, 1);
    TweenAnimation::play(o, "Open");  // a finished tween stays finished
    seconds(0.25);
    EXPECT_EQ(x(o), 10.0f);
    EXPECT_EQ(p.hits, 1);
    // kill: stops where it is, without onComplete
    TweenAnimation::restart(o, "Open");
    seconds(0.5);
    // Killed halfway through a second run, the object stays at 5. The hit count is still 1 from
    // the earlier complete, which shows that kill does not report an ending.
    EXPECT_TRUE(TweenAnimation::kill(o, "Open"));
    seconds(1);
    EXPECT_FLOAT_EQ(x(o), 5.0f);
    EXPECT_EQ(p.hits, 1);
    EXPECT_FALSE(TweenAnimation::isPlaying(o, "Open"));
}

TEST_F(TweenTest, OnCompleteBindingsRunOnceAndMayRestartTheTween) {
    GameObject& o = engine.createObject("o");
    TweenProbe& p = o.addComponent<TweenProbe>();
    TweenAnimation& t = tween(o, "Open", TweenType::LocalMove, {0, 0, 0}, {10, 0, 0}, 0.5f);
    // Two bindings on one tween: the first counts a hit, the second starts another tween on the
    // same object while this one is still completing. Starting a tween must therefore be allowed
    // from inside the completion step.
    t.onComplete = {callProbe(o), Binding{&o, "TweenAnimation", "restartById", "Again"}};
    TweenAnimation& again = tween(o, "Again", TweenType::Scale, {1, 1, 1}, {2, 2, 2}, 0.5f);
    again.onComplete = {Binding{&o, "TweenProbe", "hitWith", 7}};
    TweenAnimation::restart(o, "Open");
    // The two tweens need 1 s in total. The remaining time would expose a chain that keeps firing:
    // hits must be 2, one from "Open" and one from "Again".
    seconds(3);
    EXPECT_EQ(p.hits, 2);
    EXPECT_EQ(p.lastArg, 7);
    EXPECT_EQ(o.transform().localScale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, InactiveObjectPausesItsTweens) {
    GameObject& o = engine.createObject("o");
    tween(o, "Open", TweenType::LocalMove, {0, 0, 0}, {10, 0, 0}, 1.0f);
    // A code tween runs next to the content tween so that both kinds are checked. The scale goes
    // from 1 to 3 and is at 2 when the object is switched off.
    Tween::scale(o, {3, 3, 3}, 1.0f).ease(Ease::Linear);
    TweenAnimation::restart(o, "Open");
    seconds(0.5);
    o.setActive(false);
    // This second must not count. After reactivation the tweens need just the half second they had
    // left, and they go on from where they stopped without a jump.
    seconds(1);
    EXPECT_FLOAT_EQ(x(o), 5.0f);
    EXPECT_FLOAT_EQ(o.transform().localScale().x, 2.0f);
    o.setActive(true);
    seconds(0.5);
    EXPECT_EQ(x(o), 10.0f);
    EXPECT_EQ(o.transform().localScale(), (Vec3{3, 3, 3}));
}

TEST_F(TweenTest, ContentFieldsLoadThroughTheRegistry) {
    const ClassInfo* info = Registry::instance().find("TweenAnimation");
    ASSERT_NE(info, nullptr);
    GameObject& o = engine.createObject("o");
    auto c = info->create();
    // Values are written as they appear in content: enums by name, vectors as arrays. The loop
    // below sets them one by one through the registry, so a field that is missing there fails
    // under its own name.
    const Json fields = {{"id", "Movein"},       {"type", "Scale"}, {"from", {0, 0, 0}}, {"to", {1, 1, 1}},
                         {"useFrom", true},      {"duration", 0.5}, {"ease", "OutBack"}, {"loopType", "Yoyo"},
                         {"loops", 2},           {"autoPlay", true}, {"punch", {0.1, 0.1, 0}}, {"afterPrevious", false}};
    for (const auto& [name, value] : fields.items()) {
        const FieldInfo* f = info->field(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->set(*c, value, RefResolver{}), "") << name;
    }
    // An unknown curve name has to be reported and must leave the field as it was. The check for
    // OutBack a little further down depends on that.
    EXPECT_NE(info->field("ease")->set(*c, "Wobbly", RefResolver{}), "");
    auto& t = static_cast<TweenAnimation&>(o.addComponent(std::move(c)));
    EXPECT_EQ(t.ease, Ease::OutBack);
    // Two yoyo loops of 0.5 s: the scale has reached 1 after the first and is back at 0 after the
    // second. autoPlay started the tween, as nothing here calls restart.
    seconds(0.5);
    EXPECT_EQ(o.transform().localScale(), (Vec3{1, 1, 1}));
    seconds(0.5);
    EXPECT_EQ(o.transform().localScale(), (Vec3{0, 0, 0}));
    ASSERT_NE(info->operation("restartById"), nullptr);
    EXPECT_EQ(callOperation(t, "restartById", "Movein"), "");
    EXPECT_TRUE(TweenAnimation::isPlaying(o, "Movein"));
}

TEST_F(TweenTest, BadContentTimesAreReportedOnceAndPlayedSafely) {
    GameObject& o = engine.createObject("o");
    TweenAnimation& t = tween(o, "Open", TweenType::LocalMove, {0, 0, 0}, {10, 0, 0}, -2.0f);
    // Endless loops combined with no usable duration is the hard case: advancing through loops of
    // zero length would not terminate. The expected outcome is that the tween lands on its end and
    // stops.
    t.loops = -1;
    TweenAnimation::restart(o, "Open");
    // Restarted a second time so that the same bad duration is met twice, yet only one warning may
    // mention it.
    TweenAnimation::restart(o, "Open");
    frames(2);
    EXPECT_EQ(x(o), 10.0f) << "no time: it lands at once and does not spin forever";
    EXPECT_FALSE(TweenAnimation::isPlaying(o, "Open"));
    EXPECT_EQ(warningsMentioning("duration", "-2"), 1);
}

TEST_F(TweenTest, PunchTweenReturnsToItsRestValue) {
    GameObject& o = engine.createObject("o");
    o.transform().setLocalScale({2, 2, 1});
    TweenAnimation& t = tween(o, "Tap", TweenType::PunchScale, {}, {}, 0.5f);
    t.useFrom = false;
    // The punch is an offset added to the rest value and fading back to it. From a scale of 2 the
    // widest possible is about 2.5, and more than 2.3 must be seen.
    t.punch = {0.5f, 0.5f, 0};
    TweenAnimation::restart(o, "Tap");
    float widest = 0;
    for (int i = 0; i < 10; ++i) {
        frames(1);
        widest = std::max(widest, o.transform().localScale().x);
        // At this moment the scale is away from rest. If the restart read it as the new rest
        // value, the object would end at the wrong size instead of 2.
        if (i == 4) TweenAnimation::restart(o, "Tap");  // mid-punch restart keeps the rest value
    }
    EXPECT_GT(widest, 2.3f);
    seconds(0.5);
    EXPECT_EQ(o.transform().localScale(), (Vec3{2, 2, 1}));
}

// ---- code tweens ----------------------------------------------------------------------------------

TEST_F(TweenTest, CodeTweenLandsExactlyWithDelayEaseAndOnComplete) {
    GameObject& o = engine.createObject("o");
    int done = 0;
    TweenHandle h = Tween::localMove(o, {0.3f, 0.7f, 0}, 1.0f).delay(0.5f).ease(Ease::Linear).onComplete([&] { ++done; });
    seconds(0.5);
    EXPECT_EQ(o.transform().localPosition(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(h.isPlaying());
    seconds(0.5);
    EXPECT_FLOAT_EQ(x(o), 0.15f);
    // Delay and duration make 90 frames. 60 have been played, these 29 leave one, and the target
    // may be reached only on the last.
    frames(29);
    EXPECT_NE(o.transform().localPosition(), (Vec3{0.3f, 0.7f, 0}));
    frames(1);
    EXPECT_EQ(o.transform().localPosition(), (Vec3{0.3f, 0.7f, 0}));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(h.isPlaying());
    seconds(1);
    EXPECT_EQ(done, 1);
    h.kill();  // harmless after the end
}

TEST_F(TweenTest, CodeTweensDefaultToOutQuadAndRotateZOnlyTurnsZ) {
    GameObject& o = engine.createObject("o");
    o.transform().setLocalEulerAngles({10, 20, 30});
    Tween::localMove(o, {10, 0, 0}, 1.0f);
    // Going from 30 to 390 is a full turn, so halfway is 210. The target is taken literally, not
    // shortened to the nearest equal angle, and x and y keep their 10 and 20.
    Tween::rotateZ(o, 390, 1.0f).ease(Ease::Linear);
    // The move has no curve set, so the default shows: OutQuad at half time is 0.75, which puts x
    // at 7.5 where a linear move would be at 5.
    seconds(0.5);
    EXPECT_FLOAT_EQ(x(o), 7.5f);
    EXPECT_FLOAT_EQ(angle(o), 210.0f);
    seconds(0.5);
    EXPECT_EQ(o.transform().localEulerAngles(), (Vec3{10, 20, 390}));
}

TEST_F(TweenTest, CodeTweenOfADestroyedObjectStopsSilently) {
    GameObject& o = engine.createObject("o");
    GameObject& child = engine.createObject("child", &o);
    int done = 0;
    TweenHandle h = Tween::move(o, {10, 0, 0}, 0.5f).onComplete([&] { ++done; });
    // This tween sits on the child, which is destroyed only through its parent. Its handle has to
    // become inactive just the same.
    TweenHandle hc = Tween::punchScale(child, {1, 1, 0}, 0.5f).onComplete([&] { ++done; });
    seconds(0.25);
    engine.destroy(o);
    EXPECT_FALSE(h.isPlaying()) << "stops the moment it is destroyed";
    EXPECT_FALSE(hc.isPlaying()) << "a child of a destroyed object too";
    seconds(1);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(h.valid());
    EXPECT_FALSE(hc.valid());
    // A handle may outlive its object, so the setters, complete and kill have to accept a dead one
    // and do nothing. The setters still return something to chain on.
    h.delay(1).ease(Ease::OutBack).loops(3).onComplete([] {});
    h.complete();
    h.kill();
    EXPECT_FALSE(h.isPlaying());
}

TEST_F(TweenTest, NewCodeTweenReplacesTheRunningOneAndAPunchKeepsItsRest) {
    GameObject& o = engine.createObject("o");
    int firstDone = 0;
    Tween::localMove(o, {10, 0, 0}, 1.0f).ease(Ease::Linear).onComplete([&] { ++firstDone; });
    seconds(0.5);
    // Begins where the first move was interrupted, at 5, and is at 2.5 after half its time. If the
    // first move were still running, the two would fight over the position.
    Tween::localMove(o, {0, 0, 0}, 0.5f).ease(Ease::Linear);
    seconds(0.25);
    EXPECT_FLOAT_EQ(x(o), 2.5f);
    seconds(1);
    EXPECT_EQ(x(o), 0.0f);
    EXPECT_EQ(firstDone, 0) << "a replaced tween does not complete";
    // A punch lasts 30 frames but a new one comes every 4, so each tap after the first hits an
    // object that is away from its rest scale. Taking the current scale as rest would let the size
    // drift with every tap.
    for (int tap = 0; tap < 5; ++tap) {
        Tween::punchScale(o, {0.5f, 0.5f, 0}, 0.5f);
        frames(4);
        EXPECT_NE(o.transform().localScale(), (Vec3{1, 1, 1}));
    }
    seconds(0.5);
    EXPECT_EQ(o.transform().localScale(), (Vec3{1, 1, 1}));
}

TEST_F(TweenTest, CodeTweenCallbackMayStartTheNextTweenAndKillAllStops) {
    GameObject& o = engine.createObject("o");
    int legs = 0;
    // Each finished leg starts the next one from inside its own callback, and legs decides the
    // direction: odd goes back to 0, even goes to 10. The function captures itself by reference,
    // which is why it is a named std::function and not a plain lambda.
    std::function<void()> bounce = [&] {
        ++legs;
        Tween::localMove(o, {legs % 2 ? 0.0f : 10.0f, 0, 0}, 0.25f).ease(Ease::Linear).onComplete(bounce);
    };
    Tween::localMove(o, {10, 0, 0}, 0.25f).ease(Ease::Linear).onComplete(bounce);
    // Four legs of 0.25 s fit exactly, so no frame may be lost between one leg and the next.
    seconds(1.0);
    EXPECT_EQ(legs, 4);
    EXPECT_EQ(x(o), 0.0f);
    frames(6);  // 0.1 s into the fifth leg, back towards 10
    EXPECT_FLOAT_EQ(x(o), 4.0f);
    // Returns how many tweens were stopped. Without the second argument the callback is not run,
    // so no sixth leg starts and legs stays at 4.
    EXPECT_EQ(Tween::kill(o), 1);
    seconds(1);
    EXPECT_FLOAT_EQ(x(o), 4.0f);
    EXPECT_EQ(legs, 4);
    // kill with complete jumps to the end and runs the callback
    int done = 0;
    Tween::scale(o, 2.0f, 1.0f).onComplete([&] { ++done; });
    EXPECT_EQ(Tween::kill(o, true), 1);
    EXPECT_EQ(o.transform().localScale(), (Vec3{2, 2, 2}));
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, InstantiatedCopiesDoNotInheritCodeTweens) {
    GameObject& o = engine.createObject("o");
    Tween::localMove(o, {10, 0, 0}, 1.0f);
    seconds(0.5);
    GameObject& copy = engine.instantiate(o);
    // Read right after copying, as the copy takes over the position reached halfway. From then on
    // the original moves on to 10 and the copy must stay here.
    const float start = x(copy);
    seconds(1);
    EXPECT_EQ(x(o), 10.0f);
    EXPECT_EQ(x(copy), start);
}

// ---- hash tweens ----------------------------------------------------------------------------------

TEST_F(TweenTest, HashRotateByTurnsLoopAndWrap) {
    GameObject& fan = engine.createObject("fan");
    // rotateBy counts in turns, not degrees: z = 1 is 360 degrees, spread over 2 s. With "loop"
    // the angle jumps back to the start, so it reads 0 at 2 s and 180 at 5 s, two whole rounds and
    // a half.
    HashTweenComponent& c =
        HashTween::rotateBy(fan, {{"z", 1.0}, {"time", 2.0}, {"loopType", "loop"}, {"easeType", "linear"}});
    EXPECT_EQ(c.method, "rotateBy");
    const std::pair<double, float> samples[] = {{0.5, 90}, {1.0, 180}, {1.5, 270}, {2.0, 0}, {2.5, 90}, {5.0, 180}};
    double now = 0;
    for (const auto& [at, expected] : samples) {
        seconds(at - now);
        now = at;
        EXPECT_NEAR(angle(fan), expected, 1e-3f) << "at " << at;
    }
    EXPECT_TRUE(c.isRunning());
    EXPECT_TRUE(warnings().empty());
}

TEST_F(TweenTest, DestroyingTheHashTweenComponentStopsIt) {
    GameObject& fan = engine.createObject("fan");
    HashTweenComponent& c = HashTween::rotateBy(fan, {{"z", 1}, {"time", 2}, {"loopType", "loop"}, {"easeType", "linear"}});
    seconds(0.5);
    // The component is the running tween, so destroying it ends the rotation. The angle stays at
    // the 90 degrees reached after 0.5 of 2 s.
    engine.destroy(c);
    seconds(1);
    EXPECT_NEAR(angle(fan), 90.0f, 1e-3f);
    EXPECT_EQ(fan.getComponent<HashTweenComponent>(), nullptr);
    // And stop() removes them all.
    HashTween::punchScale(fan, {{"amount", {0.2f, 0.2f, 0}}});
    HashTween::moveBy(fan, {{"y", 1}});
    // stop returns how many tweens it ended. The components are looked for one frame later, once
    // the engine has had a frame to remove them.
    EXPECT_EQ(HashTween::stop(fan), 2);
    frames(1);
    EXPECT_EQ(fan.getComponent<HashTweenComponent>(), nullptr);
}

TEST_F(TweenTest, HashMoveToEndsExactlyCallsOnCompleteOnceAndRemovesItself) {
    GameObject& o = engine.createObject("o");
    TweenProbe& p = o.addComponent<TweenProbe>();
    int called = 0;
    HashTween::moveTo(o, {{"position", Vec3{0.3f, 0.7f, 0}},
                          {"time", 1},
                          {"easeType", "easeInOutBack"},
                          {"oncomplete", "hitWith"},
                          {"oncompleteparams", 5}});
    HashTween::scaleTo(o, {{"scale", Vec3{2, 2, 1}}, {"time", 1}, {"oncomplete", [&] { ++called; }}});
    // 59 of 60 frames: both tweens must still be short of their end, so the next frame alone has
    // to land them and run both kinds of callback, the operation found by name and the lambda.
    frames(59);
    EXPECT_NE(o.transform().position(), (Vec3{0.3f, 0.7f, 0}));
    frames(1);
    EXPECT_EQ(o.transform().position(), (Vec3{0.3f, 0.7f, 0}));
    EXPECT_EQ(o.transform().localScale(), (Vec3{2, 2, 1}));
    EXPECT_EQ(p.hits, 1);
    EXPECT_EQ(p.lastArg, 5);
    EXPECT_EQ(called, 1);
    frames(30);
    EXPECT_EQ(o.getComponent<HashTweenComponent>(), nullptr);
    EXPECT_EQ(p.hits, 1);
    EXPECT_EQ(called, 1);
}

TEST_F(TweenTest, HashDefaultsAndSpeed) {
    struct Case {
        const char* name;
        bool by;  // moveBy, else moveTo
        Hash args;
        double at;
        // Objects start at x = 1, so a move to 10 covers 9 units. At 3 units per second it is at 4
        // after one second; with 0.5 s of delay it is halfway after one second, at 5.5. moveBy
        // with 4 is at 1 + 2 = 3 halfway.
        float expectedX;
    } cases[] = {
        {"default ease is out-expo", false, {{"x", 10}}, 0.5, 1 + 9 * (1 - std::pow(2.0f, -5.0f))},
        {"default time is 1 s", false, {{"x", 10}}, 1.0, 10},
        {"speed: 3 units per second", false, {{"x", 10}, {"speed", 3}, {"easeType", "linear"}}, 1.0, 4},
        {"speed wins over time", false, {{"x", 10}, {"speed", 3}, {"time", 0.1}, {"easeType", "linear"}}, 3.0, 10},
        {"delay", false, {{"x", 10}, {"delay", 0.5}, {"easeType", "linear"}}, 1.0, 5.5},
        {"moveBy adds", true, {{"x", 4}, {"easeType", "linear"}}, 0.5, 3},
    };
    for (const Case& c : cases) {
        GameObject& o = engine.createObject(c.name);
        o.transform().setLocalPosition({1, 0, 0});
        if (c.by) HashTween::moveBy(o, c.args);
        else HashTween::moveTo(o, c.args);
        seconds(c.at);
        EXPECT_NEAR(x(o), c.expectedX, 1e-4f) << c.name;
        engine.destroy(o);
    }
    EXPECT_TRUE(warnings().empty());
}

TEST_F(TweenTest, HashMoveByFollowsTheObjectsTurnUnlessWorld) {
    GameObject& turned = engine.createObject("turned");
    // Turned by 90 degrees around z, the object's own x axis points along the world's y axis.
    // Moving by x = 2 therefore ends at (0, 2), while the object with "space" set to "world" ends
    // at (2, 0).
    turned.transform().setLocalEulerAngles({0, 0, 90});
    GameObject& world = engine.createObject("world");
    world.transform().setLocalEulerAngles({0, 0, 90});
    HashTween::moveBy(turned, {{"x", 2}, {"time", 0.5}});
    HashTween::moveBy(world, {{"x", 2}, {"time", 0.5}, {"space", "world"}});
    seconds(0.5);
    EXPECT_NEAR(turned.transform().position().x, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.transform().position().y, 2.0f, 1e-5f);
    EXPECT_EQ(world.transform().position(), (Vec3{2, 0, 0}));
}

TEST_F(TweenTest, HashRotateToGoesTheShortWay) {
    GameObject& o = engine.createObject("o");
    o.transform().setLocalEulerAngles({0, 0, 350});
    HashTween::rotateTo(o, {{"z", 10}, {"time", 1}, {"easeType", "linear"}});
    seconds(0.5);
    // The short way from 350 to 10 is 20 degrees forward, so halfway is 360. fmod makes 370 and 10
    // count as the same angle, because the stored value may run past a full turn.
    EXPECT_NEAR(std::fmod(angle(o), 360.0f), 0.0f, 1e-3f);
    seconds(0.5);
    EXPECT_NEAR(std::fmod(angle(o), 360.0f), 10.0f, 1e-3f);
}

TEST_F(TweenTest, HashPunchAndShakeReturnToRestAndRepeatedPunchesDoNotDrift) {
    GameObject& button = engine.createObject("button");
    GameObject& shaker = engine.createObject("shaker");
    shaker.transform().setLocalPosition({5, 5, 0});
    HashTween::shakePosition(shaker, {{"amount", Vec3{1, 0.5f, 0}}, {"time", 0.5}});
    float maxOffset = 0;
    bool moved = false;
    for (int tap = 0; tap < 4; ++tap) {
        HashTween::punchScale(button, {{"amount", Vec3{0.3f, 0.3f, 0}}, {"time", 0.5}});
        for (int i = 0; i < 4; ++i) {
            frames(1);
            const Vec3 s = shaker.transform().position();
            // The shake amount is 1 in x and 0.5 in y. Doubling the y offset brings both to the
            // same scale, so one limit of 1 covers both axes.
            maxOffset = std::max({maxOffset, std::fabs(s.x - 5), std::fabs(s.y - 5) * 2});
            moved = moved || !(s == Vec3{5, 5, 0});
        }
    }
    EXPECT_EQ(button.getComponents<HashTweenComponent>().size(), 1u) << "a punch replaces the running one";
    // 16 frames have been played since the shake began and 4 since the last punch. Another 30 take
    // both past their 0.5 s, after which they must be exactly at rest.
    seconds(0.5);
    EXPECT_EQ(button.transform().localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(shaker.transform().position(), (Vec3{5, 5, 0}));
    EXPECT_TRUE(moved);
    EXPECT_LE(maxOffset, 1.0f);
    EXPECT_EQ(button.getComponent<HashTweenComponent>(), nullptr);
}

TEST_F(TweenTest, CopiedObjectKeepsItsHashTween) {
    GameObject& fan = engine.createObject("fan");
    // The callback is a lambda, which cannot be written as text. Copying an object whose tween
    // carries one has to work without a warning.
    HashTween::rotateBy(fan, {{"z", 1}, {"time", 2}, {"loopType", "loop"}, {"easeType", "linear"}, {"oncomplete", [] {}}});
    seconds(0.5);
    GameObject& copy = engine.instantiate(fan);
    ASSERT_NE(copy.getComponent<HashTweenComponent>(), nullptr);
    // At the copy the fan stood at 90 degrees. Another quarter of the round brings both to 180, so
    // the copy keeps the elapsed time as well as the parameters.
    seconds(0.5);
    EXPECT_NEAR(angle(fan), 180.0f, 1e-3f);
    EXPECT_NEAR(angle(copy), 180.0f, 1e-3f) << "the copy spins on from the angle it was made at";
    EXPECT_TRUE(warnings().empty());
}

struct BadParamCase {
    const char* name;
    // The arguments hold one mistake and are otherwise usable, because the test expects exactly
    // one warning and a tween that still plays.
    Hash args;
    const char* mentions;  // the parameter and value named in the warning
    const char* value;
    double at;
    float expectedX;       // where the default makes the object be
};

void PrintTo(const BadParamCase& c, std::ostream* os) { *os << c.name; }

class HashBadParam : public TweenTest, public ::testing::WithParamInterface<BadParamCase> {};

TEST_P(HashBadParam, IsLoggedOnceAndDefaulted) {
    const BadParamCase& c = GetParam();
    GameObject& o = engine.createObject("o");
    HashTween::moveTo(o, c.args);
    HashTween::moveTo(o, c.args);  // the same mistake again is not logged again
    seconds(c.at);
    // A bad value falls back to its default and the rest still applies. A bad time becomes 1 s, so
    // a linear move to 10 is at 5 after 0.5 s; an unknown loopType plays once and rests at 10.
    EXPECT_NEAR(x(o), c.expectedX, 1e-4f);
    EXPECT_EQ(warningsMentioning(c.mentions, c.value), 1) << (warnings().empty() ? "" : warnings().front());
    // The total is checked too, so a mistake cannot also set off a second, differently worded
    // warning.
    EXPECT_EQ(warnings().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Params, HashBadParam,
    ::testing::Values(
        BadParamCase{"negative_time", {{"x", 10}, {"time", -1}, {"easeType", "linear"}}, "'time'", "-1", 0.5, 5},
        BadParamCase{"time_not_a_number", {{"x", 10}, {"time", "fast"}, {"easeType", "linear"}}, "'time'", "\"fast\"", 0.5, 5},
        BadParamCase{"unknown_ease", {{"x", 10}, {"easeType", "easeOutWobble"}}, "'easeType'", "easeOutWobble", 0.5,
                     10 * (1 - std::pow(2.0f, -5.0f))},
        BadParamCase{"unknown_loop", {{"x", 10}, {"loopType", "forever"}, {"easeType", "linear"}}, "'loopType'", "forever", 1.5, 10},
        BadParamCase{"unknown_name", {{"x", 10}, {"colour", 3}, {"easeType", "linear"}}, "'colour'", "3", 0.5, 5},
        BadParamCase{"islocal_not_bool", {{"x", 10}, {"islocal", 1}, {"easeType", "linear"}}, "'islocal'", "1", 0.5, 5},
        BadParamCase{"negative_delay", {{"x", 10}, {"delay", -0.5}, {"easeType", "linear"}}, "'delay'", "-0.5", 0.5, 5},
        BadParamCase{"zero_speed", {{"x", 10}, {"speed", 0}, {"easeType", "linear"}}, "'speed'", "0", 0.5, 5},
        BadParamCase{"position_not_vector", {{"position", 4}, {"x", 10}, {"easeType", "linear"}}, "'position'", "4", 0.5, 5}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TweenTest, HashOnCompleteWithoutReceiverAndContentMadeComponentsAreReported) {
    GameObject& o = engine.createObject("o");
    // No component on this object has an operation of that name. The tween itself still plays, and
    // the missing receiver shows up as a warning when it completes.
    HashTween::moveBy(o, {{"x", 1}, {"time", 0.1}, {"oncomplete", "nobodyListens"}});
    seconds(0.5);
    EXPECT_EQ(warningsMentioning("nobodyListens"), 1);
    // A content-made component with a method it does not know removes itself.
    auto bad = std::make_unique<HashTweenComponent>();
    // The method is set as a plain field, as loaded content would do it, so the name is not
    // checked until the component runs in a frame.
    bad->method = "wiggle";
    o.addComponent(std::move(bad));
    frames(1);
    EXPECT_EQ(o.getComponent<HashTweenComponent>(), nullptr);
    EXPECT_EQ(warningsMentioning("wiggle"), 1);
    // One with good fields plays.
    auto good = std::make_unique<HashTweenComponent>();
    good->method = "rotateBy";
    // Content gives the parameters as JSON text. The key is written "easetype" here and "easeType"
    // elsewhere, so case must not matter. A quarter turn makes the expected 90 degrees.
    good->args = R"({"z": 0.25, "time": 1, "easetype": "linear"})";
    o.addComponent(std::move(good));
    seconds(1);
    EXPECT_NEAR(angle(o), 90.0f, 1e-3f);
}

}  // namespace
}  // namespace spa
