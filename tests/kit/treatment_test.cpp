// The treatment-tool blocks, composed into small tools the way a scene composes them, and run
// through real trigger overlaps: the guard, the touch, counted and rate hits, the shared slider
// and a completion that runs once.
#include "kit/stages.hpp"
#include "kit/treatment.hpp"
#include "kit_test_support.hpp"
#include "platform/particles.hpp"
#include "support/log_capture.hpp"

namespace spa::kittest {
namespace {

using namespace treatment;

class TestScroll : public ScrollViewOf<TestScroll> {
    SPA_COMPONENT(TestScroll, ScrollViewOf<TestScroll>)
public:
    static constexpr ScrollNames names{"Content", "PostY", "scrollContent"};
};

class TestController : public StageControllerOf<TestController> {
    SPA_COMPONENT(TestController, StageControllerOf<TestController>)
public:
    using Scroll = TestScroll;
    static constexpr StageTable table = StageTable::stages(3).toolBar("Bar", "Back", "Forward");
};

// A counted tool: one hit per target at the start of each overlap.
class Sponge : public Component {
    SPA_COMPONENT(Sponge, Component)
public:
    int count = 3;
    float step = 0.25f;
    float slideval = 0;
    int finished = 0;
    int next = 1;
    void onTriggerEnter(Collider& other) override {
        if (!guard(*this, byName("SpongeTip"), other, byTag("Dirt"))) return;
        touch({.vibrate = true, .soundSlot = 30});
        if (countedHit(count, slideval, step, [&] { other.gameObject().setActive(false); }) == Hit::Finished)
            completion.run([&] {
                ++finished;
                openStageAndSlideBar<TestController>(next);
            });
    }
    Completion completion;
};

// A rate tool: fades what it overlaps, every physics step.
class Hose : public Component {
    SPA_COMPONENT(Hose, Component)
public:
    float fadeRate = 1;
    float fill = 0.5f;
    float slideval = 0;
    bool destroyWhenDone = false;
    // What the test reads; kept by the test when the hose destroys itself.
    struct Log {
        std::vector<std::pair<float, bool>> seen;  // per step: alpha before, target active before
        int finished = 0;
    };
    Log own;
    Log* log = &own;
    static void bind(ClassBuilder<Hose>& b) { b.field("fill", &Hose::fill); }
    void onTriggerStay(Collider& other) override {
        if (!guard(*this, byName("Nozzle"), other, byTag("Foam"))) return;
        Image* img = other.gameObject().getComponent<Image>();
        if (!img) return;
        log->seen.emplace_back(img->color.a, other.gameObject().activeSelf());
        if (rateHit(*img, fadeRate, fill, slideval) == Hit::Finished)
            completion.run([&] {
                ++log->finished;
                if (destroyWhenDone) destroy(gameObject().parent());
            });
    }
    Completion completion;
};

class TreatmentTest : public KitWorld {
protected:
    static void SetUpTestSuite() {
        KitWorld::SetUpTestSuite();
        auto& r = Registry::instance();
        r.add<Sponge>();
        r.add<Hose>();
        r.add<TestController>();
    }
    // The progress slider and a controller with a tool bar.
    void stage() {
        build(R"({"name": "Progress", "active": false, "components": [{"type": "Slider"}]},
                 {"name": "ToolSlider", "components": [{"type": "ToolSlider", "ProgressBar": "Progress"}]},
                 {"name": "Bar", "components": [{"type": "TweenAnimation", "id": "Forward", "autoPlay": false, "to": [1, 0], "relative": true}]},
                 {"name": "Controller", "components": [{"type": "TestController", "Bar": "Bar"}]})");
    }
    Slider& slider() { return need<Slider>(*engine.findByPath("Progress")); }
    bool sliderShown() { return engine.findByPath("Progress")->activeSelf(); }
};

TEST_F(TreatmentTest, TheGuardWantsBothTheToolsPartAndATarget) {
    GameObject& tip = engine.createObject("SpongeTip");
    tip.setTag("Tool");
    auto& self = tip.addComponent<CircleCollider2D>();
    struct Case {
        Key own, target;
        const char* otherName;
        const char* otherTag;
        bool counts;
    };
    const std::vector<Case> cases{
        {byName("SpongeTip"), byTag("Dirt"), "Spot", "Dirt", true},
        {byTag("Tool"), byName("Spot"), "Spot", "Dirt", true},
        {byName("SpongeTip"), byTag("Dirt"), "Spot", "dirt", false},    // exact letters
        {byName("Spongetip"), byTag("Dirt"), "Spot", "Dirt", false},
        {byName("SpongeTip"), byName("Dirt"), "Spot", "Dirt", false},   // a tag is not a name
        {byTag("SpongeTip"), byTag("Dirt"), "Spot", "Dirt", false},
    };
    for (const Case& c : cases) {
        GameObject& o = engine.createObject(c.otherName);
        o.setTag(c.otherTag);
        auto& other = o.addComponent<CircleCollider2D>();
        EXPECT_EQ(guard(self, c.own, other, c.target), c.counts) << c.otherName << "/" << c.otherTag;
    }
}

TEST_F(TreatmentTest, ACountedToolBelowZeroChangesNothing) {
    stage();
    int counter = -1;
    float slideval = 0.3f;
    int changed = 0;
    EXPECT_EQ(countedHit(counter, slideval, 0.1f, [&] { ++changed; }), Hit::Ignored);
    EXPECT_EQ(counter, -1);
    EXPECT_FLOAT_EQ(slideval, 0.3f);
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(sliderShown());

    // From 2: counted, finished (1 -> 0), one more counted (0 -> -1), then nothing.
    counter = 2;
    std::vector<Hit> hits;
    for (int i = 0; i < 5; ++i) hits.push_back(countedHit(counter, slideval, 0.1f, [&] { ++changed; }));
    EXPECT_EQ(hits, (std::vector<Hit>{Hit::Counted, Hit::Finished, Hit::Counted, Hit::Ignored, Hit::Ignored}));
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(counter, -1);
    EXPECT_NEAR(slideval, 0.6f, 1e-6);
    EXPECT_TRUE(sliderShown());
    EXPECT_NEAR(slider().value(), 0.6f, 1e-6);
}

TEST_F(TreatmentTest, ASpongeFinishesItsStageOnItsLastTargetOnce) {
    stage();
    addSoundManager();
    Viberations& haptics = addHaptics();
    GameObject& tip = build(R"({"name": "SpongeTip", "position": [0, -4], "components": [
                                   {"type": "CircleCollider2D", "radius": 0.2}, {"type": "Sponge"}]},
                               {"name": "Spots", "children": [
                                   {"repeat": {"count": 4, "origin": [0, 0], "step": [1, 0]}, "name": "Spot{i}", "tag": "Dirt",
                                    "components": [{"type": "CircleCollider2D", "radius": 0.2}]}]})");
    auto& sponge = need<Sponge>(tip);
    for (int x = 0; x < 4; ++x) {
        tip.transform().setPosition({static_cast<float>(x), 0, 0});
        frames(3);
    }
    EXPECT_EQ(sponge.count, -1);  // four targets, a counter of three
    EXPECT_EQ(sponge.finished, 1);
    EXPECT_TRUE(TweenAnimation::isPlaying(*engine.findByPath("Bar"), "Forward"));
    EXPECT_EQ(plays(30), 1) << "the touch sound waits for the source to be idle";
    EXPECT_EQ(haptics.acceptedCount(), 1) << "the haptic gate takes one request per half second";
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(engine.findByPath("Spots/Spot" + std::to_string(i))->activeSelf());
}

TEST_F(TreatmentTest, ARateTargetAtZeroGoesOnTheNextPhysicsStep) {
    stage();
    // The nozzle rests on the foam from the start: "moving" lets the two unmoved areas pair.
    GameObject& nozzle = build(R"({"name": "Nozzle", "components": [{"type": "CircleCollider2D", "radius": 0.5, "moving": true}, {"type": "Hose"}]},
                                  {"name": "Foam", "tag": "Foam", "components": [
                                      {"type": "CircleCollider2D", "radius": 0.5}, {"type": "Image", "color": [0.2, 0.4, 0.6, 0.05]}]})");
    auto& hose = need<Hose>(nozzle);
    GameObject& foam = *engine.findByPath("Foam");
    auto& img = need<Image>(foam);
    // One physics step (0.02 s) per frame of 0.02 s: alpha 0.05 -> 0.03 -> 0.01 -> -0.01, then off.
    for (int i = 0; i < 5; ++i) frame(0.02);
    const auto& seen = hose.log->seen;
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_NEAR(seen[2].first, 0.01f, 1e-5) << "the third step takes it below 0";
    EXPECT_NEAR(seen[3].first, -0.01f, 1e-5);
    EXPECT_TRUE(seen[3].second) << "it is still there for the fourth step";
    EXPECT_FALSE(foam.activeSelf()) << "which switches it off";
    EXPECT_EQ(img.color.r, 0.2f);  // the colour is kept
    EXPECT_NEAR(hose.slideval, 4 * 0.5f * 0.02f, 1e-6);
    EXPECT_NEAR(slider().value(), hose.slideval, 1e-6);
}

TEST_F(TreatmentTest, ARateToolFinishesOnceWhenTheSliderIsFull) {
    stage();
    GameObject& tool = build(R"({"name": "Tool", "children": [
                                    {"name": "Nozzle", "components": [{"type": "CircleCollider2D", "radius": 1, "moving": true}, {"type": "Hose", "fill": 30}]}]},
                                {"repeat": {"count": 3, "origin": [0, 0], "step": [0.1, 0]}, "name": "Foam{i}", "tag": "Foam",
                                 "components": [{"type": "CircleCollider2D", "radius": 0.5}, {"type": "Image"}]})");
    auto& hose = need<Hose>(*tool.child(0));
    hose.destroyWhenDone = true;
    Hose::Log log;
    hose.log = &log;
    // Three foams overlap in every step and a 0.05 s frame has two physics steps: the slider is
    // full within the first step, and the rest of the frame's overlaps still reach the hose
    // (which is gone by the end of the frame).
    frame(0.05);
    EXPECT_GE(log.seen.size(), 3u);
    EXPECT_EQ(log.finished, 1);
    EXPECT_FLOAT_EQ(slider().value(), 1);
    frame();
    EXPECT_EQ(engine.findByPath("Tool"), nullptr);
}

TEST_F(TreatmentTest, TheHiddenSliderComesBackWithTheNextToolsOwnValue) {
    stage();
    float first = 0, second = 0;
    addProgress(first, 0.9f);
    EXPECT_NEAR(slider().value(), 0.9f, 1e-6);
    // The first tool's stage ends: the slider is to hide in one second.
    TestController::Instance->FacialContol(1);
    frames(20);
    addProgress(second, 0.2f);  // the next tool works at once
    EXPECT_TRUE(sliderShown());
    EXPECT_NEAR(slider().value(), 0.2f, 1e-6);
    frames(40);  // the second is over: hidden anyway
    EXPECT_FALSE(sliderShown());
    EXPECT_EQ(slider().value(), 0);
    addProgress(second, 0.1f);
    EXPECT_TRUE(sliderShown());
    EXPECT_NEAR(slider().value(), 0.3f, 1e-6) << "the tool's own value, not the slider's";
    EXPECT_NEAR(sliderValue(second), 0.3f, 1e-6);
}

TEST_F(TreatmentTest, TouchAndCompletionStepsSkipWhatIsMissing) {
    // Nothing in the scene: no sound manager, no haptic gate, no slider, no controller.
    test::LogCapture log;
    forgetMissing();
    touch({.vibrate = true, .soundSlot = 3});
    float v = 0;
    addProgress(v, 0.5f);
    EXPECT_FLOAT_EQ(sliderValue(v), 0.5f);
    stopSound();
    playSound(2);
    swapParticles(nullptr, nullptr);
    dimIcon<Image>(nullptr);
    deactivate(nullptr);
    destroy(nullptr);
    openStageAndSlideBar<TestController>(1);
    openStage<TestController>(2);
    addProgress(v, 0.1f);
    EXPECT_TRUE(played.empty());
    // The three a spa scene must have are each reported once; the haptic gate is optional.
    EXPECT_EQ(log.count({"no SoundManager", "sounds are skipped"}), 1) << log.text();
    EXPECT_EQ(log.count({"no ToolSlider", "progress is not shown"}), 1) << log.text();
    EXPECT_EQ(log.count({"no TestController", "next stage does not open"}), 1) << log.text();
    EXPECT_EQ(log.total(), 3u) << log.text();
}

TEST_F(TreatmentTest, TouchStartsTheWorkingEffectOnlyWhenIdleAndCompletionSwapsIt) {
    addSoundManager();
    GameObject& fx = engine.createObject("Fx");
    auto& working = fx.addComponent<ParticleSystem>();
    working.stop();
    auto& finishing = engine.createObject("Fx2").addComponent<ParticleSystem>();
    finishing.stop();
    touch({.vibrate = false, .soundSlot = 12}, &working);
    EXPECT_TRUE(working.isPlaying());
    touch({.vibrate = false, .soundSlot = 12}, &working);
    EXPECT_EQ(plays(12), 1);
    swapParticles(&working, &finishing);
    EXPECT_FALSE(working.isPlaying());
    EXPECT_TRUE(finishing.isPlaying());
    bool flag = true;
    EXPECT_TRUE(firstTime(flag));
    EXPECT_FALSE(firstTime(flag));
}

TEST_F(TreatmentTest, FadesAndTheDimmedIconKeepTheirColour) {
    GameObject& o = engine.createObject("Icon");
    auto& img = o.addComponent<Image>();
    img.color = {0.2f, 0.4f, 0.6f, 1};
    dimIcon(&img);
    EXPECT_EQ(img.color, (Color{0.2f, 0.4f, 0.6f, 0.7f}));
    engine.runFrameSeconds(0.5);  // fades read the frame time
    fade(img, -0.2f);
    EXPECT_NEAR(img.color.a, 0.6f, 1e-6);
    EXPECT_EQ(img.color.g, 0.4f);
    fadeWhite(img, -0.2f);
    EXPECT_NEAR(img.color.a, 0.5f, 1e-6);
    EXPECT_EQ(img.color.g, 1);
}

}  // namespace
}  // namespace spa::kittest
