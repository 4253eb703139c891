// Timed sequences, scheduled calls and the clocks behind them.
#include <gtest/gtest.h>

#include "platform/engine.hpp"
#include "platform/reflection.hpp"

namespace spa {
namespace {

// Runs coroutine sequences, scheduled calls and fixed steps in a real engine and checks the exact
// frame on which each one acts. The component appends an event name and the current frame number
// to its log, so a test starts something, runs a number of frames of fixed length and compares the
// log. The clock tests work on engines of their own and check how scaled time, real time and
// physics steps add up. Time is read through static functions that follow the current engine,
// which the last engine made becomes.
class Seq : public Component {
    SPA_COMPONENT(Seq, Component)
public:
    std::vector<std::string> log;
    int ticks = 0;
    // Registering the operation is what lets invoke find tick by its name; the call through a
    // member pointer does not use the name.
    static void bind(ClassBuilder<Seq>& b) { b.op("tick", &Seq::tick); }
    void tick() { log.push_back("tick@" + std::to_string(Time::frameCount())); }

    Sequence waitGame(double s) {
        log.push_back("begin");
        co_await seconds(s);
        log.push_back("game@" + std::to_string(Time::frameCount()));
    }
    Sequence waitReal(double s) {
        co_await realSeconds(s);
        log.push_back("real@" + std::to_string(Time::frameCount()));
    }
    Sequence everyFrame(int n) {
        for (int i = 0; i < n; ++i) {
            co_await nextFrame();
            log.push_back("frame@" + std::to_string(Time::frameCount()));
        }
    }
    // Switches off its own object while it is still running. The code up to the next co_await
    // still runs, and the line after that wait must not.
    Sequence deactivateSelfThenWait() {
        gameObject().setActive(false);
        log.push_back("after-deactivate");
        co_await seconds(0.1);
        log.push_back("never");
    }
    // Has no end of its own, so it runs until it is stopped or its owner is switched off or
    // destroyed. The ticks counter shows how many waits it got through.
    Sequence forever() {
        for (;;) {
            co_await seconds(1);
            ++ticks;
        }
    }
};

class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        obj = &engine.createObject("o");
        seq = &obj->addComponent<Seq>();
    }
    // Frame numbers start at 1, so after frames(n) on a new engine the last logged number can be
    // at most n.
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) engine.runFrameSeconds(dt);
    }
    Engine engine;
    // Both pointers refer to things held by the engine. Tests that destroy the object ask the
    // engine afterwards and leave these alone.
    GameObject* obj = nullptr;
    Seq* seq = nullptr;
};

TEST_F(SequenceTest, StepsBeforeTheFirstWaitRunAtOnce) {
    seq->startSequence(seq->waitGame(1));
    EXPECT_EQ(seq->log, (std::vector<std::string>{"begin"}));
}

struct WaitCase {
    double seconds;
    double frameTime;
    std::int64_t resumeFrame;  // the frame whose sequences step resumes it
};

// "Wait1000ms_At60fps": the wait and the frame rate.
std::string nameOf(const WaitCase& c) {
    // GoogleTest wants unique names made of letters, digits and underscores, so the numbers are
    // rounded to whole ones: 0.25 s with 0.1 s frames gives "Wait250ms_At10fps".
    return "Wait" + std::to_string(std::llround(c.seconds * 1000)) + "ms_At" + std::to_string(std::llround(1 / c.frameTime)) + "fps";
}
void PrintTo(const WaitCase& c, std::ostream* os) { *os << nameOf(c); }

class SequenceWaitTest : public SequenceTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SequenceWaitTest, GameTimeWaitEndsOnTheExactFrame) {
    const WaitCase c = GetParam();
    seq->startSequence(seq->waitGame(c.seconds));
    // Three frames more than needed are run, so a late or repeated resume would show up as a wrong
    // entry or a wrong log size.
    frames(static_cast<int>(c.resumeFrame) + 3, c.frameTime);
    ASSERT_EQ(seq->log.size(), 2u);
    EXPECT_EQ(seq->log[1], "game@" + std::to_string(c.resumeFrame));
}

// The expected frame is the first one at which enough time has passed. With 0.1 s frames a wait of
// 0.25 s is not over at 0.2 and ends at 0.3, frame 3. A wait of 0 still gives way once and resumes
// on frame 1.
INSTANTIATE_TEST_SUITE_P(FrameRates, SequenceWaitTest,
                         ::testing::Values(WaitCase{1.0, 1.0 / 60, 60}, WaitCase{1.0, 1.0 / 30, 30},
                                           WaitCase{0.2, 1.0 / 60, 12}, WaitCase{5.0, 1.0 / 144, 720},
                                           WaitCase{0.25, 0.1, 3}, WaitCase{0, 1.0 / 60, 1}),
                         [](const auto& p) { return nameOf(p.param); });

TEST_F(SequenceTest, TimeScaleZeroFreezesGameWaitsButNotRealWaits) {
    seq->startSequence(seq->waitGame(0.5));
    seq->startSequence(seq->waitReal(0.5));
    Time::setTimeScale(0);
    frames(60);
    // The real wait ends after 30 frames of 1/60 s although game time stands still. The game wait
    // needs 30 frames at normal scale, which come after the 60 frozen ones, hence frame 90.
    EXPECT_EQ(seq->log, (std::vector<std::string>{"begin", "real@30"}));
    Time::setTimeScale(1);
    frames(30);
    EXPECT_EQ(seq->log.back(), "game@90");
}

TEST_F(SequenceTest, HalfTimeScaleDoublesGameWaits) {
    Time::setTimeScale(0.5f);
    seq->startSequence(seq->waitGame(1));
    frames(130);
    EXPECT_EQ(seq->log.back(), "game@120");
}

TEST_F(SequenceTest, NextFrameResumesOncePerFrame) {
    seq->startSequence(seq->everyFrame(3));
    frames(5);
    EXPECT_EQ(seq->log, (std::vector<std::string>{"frame@1", "frame@2", "frame@3"}));
}

TEST_F(SequenceTest, StopAllEndsEveryOwnSequenceOnly) {
    GameObject& other = engine.createObject("other");
    Seq& s2 = other.addComponent<Seq>();
    seq->startSequence(seq->forever());
    seq->startSequence(seq->waitGame(0.5));
    s2.startSequence(s2.forever());
    EXPECT_EQ(engine.runningSequenceCount(), 3u);
    seq->stopAllSequences();
    frames(130);
    EXPECT_EQ(seq->ticks, 0);
    // 130 frames are about 2.17 seconds, enough for two one-second waits of the other object. Its
    // sequence is also the one still counted below.
    EXPECT_EQ(s2.ticks, 2);
    EXPECT_EQ(engine.runningSequenceCount(), 1u);
}

TEST_F(SequenceTest, DeactivationEndsSequencesAndReactivationDoesNotRevive) {
    seq->startSequence(seq->forever());
    frames(60);
    EXPECT_EQ(seq->ticks, 1);
    obj->setActive(false);
    obj->setActive(true);
    // Two more seconds would have brought ticks to 3 if switching the object back on had revived
    // the sequence.
    frames(120);
    EXPECT_EQ(seq->ticks, 1);
}

TEST_F(SequenceTest, ASequenceThatDeactivatesItsObjectEndsAtItsNextWait) {
    seq->startSequence(seq->deactivateSelfThenWait());
    frames(30);
    EXPECT_EQ(seq->log, (std::vector<std::string>{"after-deactivate"}));
    // The wait would have ended after 6 frames. A count of 0 shows that the sequence was removed
    // and is not merely asleep.
    EXPECT_EQ(engine.runningSequenceCount(), 0u);
}

TEST_F(SequenceTest, StartingOnAnInactiveObjectRunsNothing) {
    obj->setActive(false);
    seq->startSequence(seq->waitGame(0.1));
    EXPECT_TRUE(seq->log.empty());
}

TEST_F(SequenceTest, DestroyingTheOwnerEndsItsSequences) {
    seq->startSequence(seq->forever());
    engine.destroy(*obj);
    frames(120);
    EXPECT_EQ(engine.runningSequenceCount(), 0u);
}

TEST_F(SequenceTest, ScheduledCallsByMemberAndByNameRunInDueOrder) {
    // The later call is booked first, so the log order proves sorting by due time: 0.25 s is frame
    // 15 and 0.5 s is frame 30.
    seq->invoke("tick", 0.5f);
    seq->invoke(&Seq::tick, 0.25f);
    frames(40);
    EXPECT_EQ(seq->log, (std::vector<std::string>{"tick@15", "tick@30"}));
}

TEST_F(SequenceTest, ScheduledCallsSurviveDeactivationButNotDestruction) {
    seq->invoke("tick", 0.1f);
    obj->setActive(false);
    // A delay of 0.1 s is due on frame 6, so ten frames are enough, and the call arrives although
    // the object is inactive.
    frames(10);
    EXPECT_EQ(seq->log.size(), 1u);
    seq->invoke("tick", 0.1f);
    seq->invoke("tick", 0.2f);
    // Without a name this drops both calls booked just above, so the log stays at one entry.
    seq->cancelInvoke();
    frames(20);
    EXPECT_EQ(seq->log.size(), 1u);
    obj->setActive(true);
    seq->invoke("tick", 0.1f);
    engine.destroy(*obj);
    frames(20);
    EXPECT_EQ(engine.findByPath("o"), nullptr);
}

TEST(ClockTest, SixtyFramesOfASixtiethMakeExactlyOneSecond) {
    Engine engine;
    for (int i = 0; i < 60; ++i) engine.runFrameSeconds(1.0 / 60);
    // The comparison is exact on purpose: sixty frames must not leave the clock a tick short or
    // over through rounding.
    EXPECT_EQ(engine.clock().gameTime, kTicksPerSecond);
    EXPECT_FLOAT_EQ(Time::time(), 1.0f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.0f);
}

// Game code reads the clock of the engine that is current: a second engine made and gone
// (a scene built aside, a test's own) hands the reading back to the first.
TEST(ClockTest, TimeReadsTheCurrentEnginesClock) {
    Engine outer;
    outer.runFrameSeconds(1.0 / 60);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 60);
    {
        Engine inner;
        // The new engine is current as soon as it is made, and before its first frame it has no
        // frame time to report.
        EXPECT_EQ(Time::deltaTime(), 0.0f);
        inner.runFrameSeconds(1.0 / 30);
        inner.runFrameSeconds(1.0 / 30);
        EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 30);
        EXPECT_EQ(Time::frameCount(), 2);
        EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 30);
    }
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 60);
    EXPECT_EQ(Time::frameCount(), 1);
    EXPECT_FLOAT_EQ(Time::time(), 1.0f / 60);
}

// Records what the shared deltaTime says in a physics step and in the frame update, since the same
// function has to answer differently in the two.
class StepProbe : public Component {
    SPA_COMPONENT(StepProbe, Component)
public:
    int steps = 0;
    float seen = 0, seenInUpdate = 0;
    void fixedUpdate() override {
        ++steps;
        seen = Time::deltaTime();
    }
    void update() override { seenInUpdate = Time::deltaTime(); }
};

TEST(ClockTest, PhysicsStepsFollowScaledTimeAndReadTheFixedStep) {
    Engine engine;
    auto& p = engine.createObject("p").addComponent<StepProbe>();
    for (int i = 0; i < 60; ++i) engine.runFrameSeconds(1.0 / 60);
    // One second of game time holds 50 steps of 0.02 s. The stretch at scale 0 adds none, and the
    // one at scale 2 adds 100, which makes 150.
    EXPECT_EQ(p.steps, 50);
    EXPECT_FLOAT_EQ(p.seen, 0.02f);
    Time::setTimeScale(0);
    for (int i = 0; i < 60; ++i) engine.runFrameSeconds(1.0 / 60);
    EXPECT_EQ(p.steps, 50);
    Time::setTimeScale(2);
    for (int i = 0; i < 60; ++i) engine.runFrameSeconds(1.0 / 60);
    EXPECT_EQ(p.steps, 150);
    EXPECT_FLOAT_EQ(p.seen, 0.02f);
    EXPECT_FLOAT_EQ(p.seenInUpdate, 2.0f / 60);  // the frame's scaled time after the steps
    EXPECT_FLOAT_EQ(Time::deltaTime(), 2.0f / 60);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 60);
}

TEST(ClockTest, SmallTimeScalesStillAddUp) {
    Engine engine;
    Time::setTimeScale(0.001f);
    for (int i = 0; i < 1000; ++i) engine.runFrameSeconds(1.0 / 60);
    // A frame adds about 17 microseconds of game time, and 1000 of them make 1/60 s. Dropping the
    // fraction of a tick in each frame would add up to a visible error.
    EXPECT_NEAR(ticksToSeconds(engine.clock().gameTime), 1.0 / 60, 1e-5);
}

}  // namespace
}  // namespace spa
