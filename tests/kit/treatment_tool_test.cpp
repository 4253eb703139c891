// The treatment-tool layer: a tool class written as its values and a handler gets exactly the
// shared fields it names, under its names; its handler hears only guarded overlaps at the moment
// its values say; the shared steps (eyes, colliders of the first N spots, fading several images,
// the next tool) work on its own fields and report what the scene lacks.
#include "kit/treatment_tool.hpp"
#include "kit_test_support.hpp"
#include "support/log_capture.hpp"

namespace spa::kittest {
namespace {

using treatment::byName;
using treatment::byTag;
using treatment::Hit;

// A brush that lays spots: counted, at the start of each overlap, sound manager found when created.
class SpotBrush : public TreatmentTool<SpotBrush> {
    SPA_COMPONENT(SpotBrush, TreatmentTool<SpotBrush>)
public:
    static constexpr TreatmentValues values = TreatmentValues::onStart(byName("BrushTip"), byTag("Spot"))
                                                  .counter("bubblecount", 3)
                                                  .step(0.25f)
                                                  .particles("all1", "all2")
                                                  .eyes("OpenEyes", "CloseEyes")
                                                  .icon("IMG")
                                                  .nextTool("greenmaskOBJ")
                                                  .soundManager("Forsound");
    Ref<GameObject> spots;  // a field of its own
    Ref<Image> dirt1, dirt2;
    static void bind(ClassBuilder<SpotBrush>& b) {
        Super::bind(b);
        b.field("spots", &SpotBrush::spots).field("dirt1", &SpotBrush::dirt1).field("dirt2", &SpotBrush::dirt2);
    }
    int heard = 0;

protected:
    void hit(Collider& spot) override {
        ++heard;
        eyesClosed();
        startWorking();
        treatment::fadeWhite({dirt1.get(), dirt2.get()}, -0.5f);
        if (countedHit([&] { spot.setEnabled(false); }) != Hit::Finished) return;
        finish([&] {
            swapParticles();
            eyesOpen();
            dimIcon();
            activateNextTool();
            enableColliders(spots.get(), 4);  // one more than there are
            treatment::deactivate(&gameObject());
        });
    }
};

// A rinse: every physics step, a counter-less tool with no eyes, sound manager at scene start.
class Rinse : public TreatmentTool<Rinse> {
    SPA_COMPONENT(Rinse, TreatmentTool<Rinse>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(byTag("Water"), byName("Foam")).soundManager("Forsound", LookUp::WhenSceneStarts);
    int heard = 0;

protected:
    void hit(Collider&) override { ++heard; }
};

class TreatmentToolTest : public KitWorld {
protected:
    static void SetUpTestSuite() {
        KitWorld::SetUpTestSuite();
        Registry::instance().add<SpotBrush>();
        Registry::instance().add<Rinse>();
    }
    void SetUp() override {
        KitWorld::SetUp();
        treatment::forgetMissing();
    }
};

TEST_F(TreatmentToolTest, AClassHasTheSharedFieldsItNamesUnderItsNames) {
    const ClassInfo& brush = SpotBrush::staticClassInfo();
    for (const char* f : {"Forsound", "all1", "all2", "OpenEyes", "CloseEyes", "slideval", "bubblecount", "IMG", "greenmaskOBJ", "spots"})
        EXPECT_NE(brush.field(f), nullptr) << f;
    const ClassInfo& rinse = Rinse::staticClassInfo();
    for (const char* f : {"Forsound", "slideval"}) EXPECT_NE(rinse.field(f), nullptr) << f;
    for (const char* f : {"all1", "OpenEyes", "bubblecount", "IMG", "greenmaskOBJ", "counter", "working"})
        EXPECT_EQ(rinse.field(f), nullptr) << f;
    // The counter starts at the class's value and content can set it under the class's name.
    GameObject& o = build(R"({"name": "Tip", "components": [{"type": "SpotBrush", "bubblecount": 7, "slideval": 0.5}]})");
    EXPECT_EQ(need<SpotBrush>(o).counter, 7);
    EXPECT_FLOAT_EQ(need<SpotBrush>(o).slideval, 0.5f);
    EXPECT_EQ(engine.createObject("Fresh").addComponent<SpotBrush>().counter, 3);
}

TEST_F(TreatmentToolTest, TheHandlerHearsGuardedOverlapsWhenTheValuesSay) {
    SoundManager& sm = addSoundManager();
    GameObject& tip = build(R"({"name": "BrushTip", "position": [0, -4], "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": "SpotBrush"}]},
                               {"name": "Hose", "tag": "Water", "position": [0, -4], "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": "Rinse"}]},
                               {"name": "Spot", "tag": "Spot", "components": [{"type": "CircleCollider2D", "radius": 0.2}]},
                               {"name": "Foam", "position": [3, 0], "components": [{"type": "CircleCollider2D", "radius": 0.2}]})");
    auto& brush = need<SpotBrush>(tip);
    auto& rinse = need<Rinse>(*engine.findByPath("Hose"));
    EXPECT_EQ(brush.soundManager.get(), &sm) << "found when created";
    EXPECT_EQ(rinse.soundManager.get(), nullptr) << "not before the scene starts";
    frame();
    EXPECT_EQ(rinse.soundManager.get(), &sm);

    engine.findByPath("Spot")->getComponent<CircleCollider2D>()->setEnabled(true);
    tip.transform().setPosition({0, 0, 0});  // on the spot, held for many steps: heard once
    frames(10);
    EXPECT_EQ(brush.heard, 1);
    engine.findByPath("Hose")->transform().setPosition({0, 0, 0});  // water on the spot, not on foam
    frames(10);
    EXPECT_EQ(rinse.heard, 0);
    engine.findByPath("Hose")->transform().setPosition({3, 0, 0});  // on the foam: every step
    frames(10);
    EXPECT_GE(rinse.heard, 5) << "one a physics step";
}

TEST_F(TreatmentToolTest, TheSharedStepsWorkOnTheToolsOwnFields) {
    test::LogCapture log;
    build(R"({"name": "Open"}, {"name": "Shut", "active": false}, {"name": "Next", "active": false},
             {"name": "Icon", "components": [{"type": "Image", "color": [0.5, 0.5, 1, 1]}]},
             {"name": "Dirt1", "components": [{"type": "Image", "color": [0.3, 0.2, 0.1, 1]}]},
             {"name": "Dirt2", "components": [{"type": "Image", "color": [0.3, 0.2, 0.1, 0.2]}]},
             {"name": "Work", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
             {"name": "Done", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
             {"name": "Spots", "children": [
                 {"repeat": {"count": 3, "origin": [0, 0], "step": [1, 0]}, "name": "Spot{i}", "tag": "Spot",
                  "components": [{"type": "CircleCollider2D", "radius": 0.2}]}]},
             {"name": "BrushTip", "position": [0, -4], "components": [{"type": "CircleCollider2D", "radius": 0.2},
                 {"type": "SpotBrush", "all1": "Work", "all2": "Done", "OpenEyes": "Open", "CloseEyes": "Shut",
                  "IMG": "Icon", "greenmaskOBJ": "Next", "spots": "Spots", "dirt1": "Dirt1", "dirt2": "Dirt2"}]})");
    GameObject& tip = *engine.findByPath("BrushTip");
    auto& brush = need<SpotBrush>(tip);
    tip.transform().setPosition({0, 0, 0});
    frames(2);
    EXPECT_TRUE(engine.findByPath("Shut")->activeSelf());
    EXPECT_FALSE(engine.findByPath("Open")->activeSelf());
    EXPECT_TRUE(need<ParticleSystem>(*engine.findByPath("Work")).isPlaying());
    const Color d1 = need<Image>(*engine.findByPath("Dirt1")).color;
    EXPECT_EQ(d1.r, 1.0f) << "a rinsed layer turns white as it fades";
    EXPECT_LT(d1.a, 1.0f);
    for (int x = 1; x < 3; ++x) {
        tip.transform().setPosition({static_cast<float>(x), 0, 0});
        frames(2);
    }
    EXPECT_TRUE(brush.finished());
    EXPECT_NEAR(brush.slideval, 0.75f, 1e-6);
    EXPECT_TRUE(engine.findByPath("Open")->activeSelf());
    EXPECT_FALSE(engine.findByPath("Shut")->activeSelf());
    EXPECT_TRUE(engine.findByPath("Next")->activeSelf());
    EXPECT_TRUE(need<ParticleSystem>(*engine.findByPath("Done")).isPlaying());
    EXPECT_FALSE(need<ParticleSystem>(*engine.findByPath("Work")).isPlaying());
    EXPECT_EQ(need<Image>(*engine.findByPath("Icon")).color, (Color{0.5f, 0.5f, 1, 0.7f}));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(engine.findByPath("Spots/Spot" + std::to_string(i))->getComponent<CircleCollider2D>()->enabled());
    // Three spots where the brush wanted four; no slider in the scene: each said once.
    EXPECT_EQ(log.count({"SpotBrush", "\"Spots\"", "3 of the 4"}), 1) << log.text();
    EXPECT_EQ(log.count({"SpotBrush", "ToolSlider"}), 1) << log.text();
}

}  // namespace
}  // namespace spa::kittest
