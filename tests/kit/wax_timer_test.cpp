// The wax clock shared by the spa scenes: its texts one a second from "09" to "00", the tick
// only while the sound source is idle, the tool's delay step 0.1 s after "00", and a clock
// text that goes away mid-count not stopping the stage.
#include "kit/wax_timer.hpp"
#include "kit_test_support.hpp"
#include "platform/time.hpp"

namespace spa::kittest {
namespace {

class TestWax : public Component {
    SPA_COMPONENT(TestWax, Component)
public:
    Ref<Text> clock;
    Ref<ParticleSystem> before;
    std::vector<std::pair<float, std::string>> seen;  // (time, text) whenever the text changes
    float delayAt = -1;
    int delays = 0;
    int* delayCount = &delays;  // a test whose tool goes keeps its own count
    void begin(const WaxTimerValues& v) { startWaxTimer(*this, v, clock, before); }
    void delay() {
        delayAt = Time::time();
        ++*delayCount;
    }
    void update() override {
        const std::string now = clock ? clock->text : std::string("<gone>");
        if (seen.empty() || seen.back().second != now) seen.emplace_back(Time::time(), now);
    }
};

class WaxTimerTest : public KitWorld {
protected:
    static void SetUpTestSuite() {
        KitWorld::SetUpTestSuite();
        Registry::instance().add<TestWax>();
    }
    TestWax& wax() {
        GameObject& clock = build(R"({"name": "Clock", "components": [{"type": "Text"}]})");
        GameObject& fx = build(R"({"name": "Before", "components": [{"type": "ParticleSystem", "playOnAwake": false}]})");
        auto& w = engine.createObject("Wax").addComponent<TestWax>();
        w.clock = &need<Text>(clock);
        w.before = &need<ParticleSystem>(fx);
        return w;
    }
};

TEST_F(WaxTimerTest, TheClockCountsFromNineToZeroAndTheStageOpensATenthLater) {
    addSoundManager();
    TestWax& w = wax();
    const float t0 = Time::time();
    w.begin({});
    frames(60 * 12);
    ASSERT_EQ(w.seen.size(), 11u) << "an empty text, then 09 ... 00";
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(w.seen[i + 1].second, waxClockText(9 - i));
        EXPECT_NEAR(w.seen[i + 1].first - t0, 1.3 + i, 0.02) << "text " << w.seen[i + 1].second;
    }
    EXPECT_EQ(w.seen.back().second, "00");
    EXPECT_EQ(w.delays, 1);
    EXPECT_NEAR(w.delayAt - w.seen.back().first, 0.1, 0.02);
    // One tick a second while the source was idle: the test clip lasts 0.5 s, so all ten play.
    EXPECT_EQ(plays(46), 10);
}

TEST_F(WaxTimerTest, TheTickWaitsForAnIdleSourceAndNoneIsAllowed) {
    struct Case {
        int slot;
        double clipSeconds;
        int expected;
    } cases[] = {{47, 0.5, 10}, {47, 1.5, 5}, {-1, 0.5, 0}};
    for (const Case& c : cases) {
        played.clear();
        AudioClips::add(slotClip(47), c.clipSeconds);
        SoundManager& sm = addSoundManager();
        TestWax& w = wax();
        w.begin({.tickSlot = c.slot});
        frames(60 * 11);
        EXPECT_EQ(plays(47), c.expected) << "slot " << c.slot << ", clip of " << c.clipSeconds << " s";
        EXPECT_EQ(w.delays, 1);
        engine.destroy(w.gameObject());
        engine.destroy(sm.gameObject());
        frame();
    }
}

TEST_F(WaxTimerTest, AClockTextThatGoesStillLetsTheStageOpen) {
    TestWax& w = wax();
    w.begin({});
    frames(60 * 4);
    engine.destroy(*engine.findByPath("Clock"));
    engine.destroy(*engine.findByPath("Before"));
    frames(60 * 8);
    EXPECT_EQ(w.seen.back().second, "<gone>");
    EXPECT_EQ(w.delays, 1) << "the count goes on without its text";
}

TEST_F(WaxTimerTest, AToolThatGoesTakesItsCountdownAndDelayWithIt) {
    TestWax& w = wax();
    int delays = 0;
    w.delayCount = &delays;
    w.begin({});
    frames(60 * 3);
    engine.destroy(w.gameObject());
    frames(60 * 10);
    EXPECT_EQ(delays, 0) << "no late step of a tool that is gone";
    EXPECT_EQ(need<Text>(*engine.findByPath("Clock")).text, "08") << "and no more numbers";
}

}  // namespace
}  // namespace spa::kittest
