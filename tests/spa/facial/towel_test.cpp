// The facial spa's first towel (stage 2) in a small facial scene: ten water drops wiped one a
// step with the eyes closed, the slider at 0.1 a drop, and on the tenth the stage-3 tool, the
// tool bar back in, the completion sound and burst, the eyes open, the icon dimmed and the
// towel gone; other names and tags are ignored; a scene without its slider, sound manager or
// controller still wipes and says so once.
#include <sstream>

#include "kit/stage_scene.hpp"
#include "spa/facial/stage.hpp"
#include "spa/facial/towel.hpp"
#include "support/log_capture.hpp"

namespace spa::kittest {
namespace {

class FacialTowelTest : public StageRoomTest {
protected:
    void SetUp() override {
        StageRoomTest::SetUp();
        treatment::forgetMissing();
    }
    // The towel at (0, -4), its icon, the face's eyes, ten drops in a row from (0, 0); with
    // the scene's slider, sound manager and stage controller (four stages of tools) when asked.
    void buildScene(bool withSceneParts = true) {
        std::ostringstream s;
        s << R"({"name": "Open"}, {"name": "Shut", "active": false},
                {"name": "Icon", "components": [{"type": "Image", "color": [0.2, 0.4, 0.6, 1]}]},
                {"name": "Before", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
                {"name": "After", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
                {"name": "Drops", "children": [
                    {"repeat": {"count": 10, "origin": [0, 0], "step": [1, 0]}, "name": "Drop{i}", "tag": "WaterDrop",
                     "components": [{"type": "CircleCollider2D", "radius": 0.2}]}]},
                {"name": "Towel", "children": [{"name": "Towel1Collisssion", "position": [0, -4], "components": [
                    {"type": "CircleCollider2D", "radius": 0.2},
                    {"type": "FicialTowelCollission", "Before": "Before", "After": "After", "Openeyes": "Open",
                     "Closeeyes": "Shut", "parenttowel": "Icon"}]}]})";
        if (withSceneParts) {
            s << R"(, {"name": "Progress", "active": false, "components": [{"type": "Slider"}]},
                   {"name": "Slider", "components": [{"type": "ToolSlider", "ProgressBar": "Progress"}]},
                   {"name": "Bar", "components": [
                       {"type": "TweenAnimation", "id": "Forward", "autoPlay": false, "to": [0, 1], "relative": true}]},
                   {"name": "Tools", "children": [)";
            for (int i = 0; i < 4; ++i) s << (i ? "," : "") << R"({"name": "Tool)" << i << R"(", "components": [{"type": "Button"}]})";
            s << R"(]}, {"name": "Controller", "components": [{"type": "FacialSpaController",
                     "ToolsDrag": ["Tools/Tool0", "Tools/Tool1", "Tools/Tool2", "Tools/Tool3"], "ScrollerHide": "Bar"}]})";
            addSoundManager();
        }
        build(s.str());
        tip = engine.findByPath("Towel/Towel1Collisssion");
        ASSERT_NE(tip, nullptr);
        towel = &need<FicialTowelCollission>(*tip);
        frame();  // the scene starts: the towel finds its sound manager
    }
    void wipe(int drop) {
        tip->transform().setPosition({static_cast<float>(drop), 0, 0});
        frames(3);
    }
    GameObject& at(const char* path) { return *engine.findByPath(path); }
    bool active(const std::string& path) {
        GameObject* o = engine.findByPath(path);
        return o && o->activeSelf();
    }

    GameObject* tip = nullptr;
    FicialTowelCollission* towel = nullptr;
};

TEST_F(FacialTowelTest, TenDropsOpenStageThreeOnceWithTheFinishingSteps) {
    buildScene();
    Viberations& haptics = addHaptics();
    need<FacialSpaController>(at("Controller")).FacialContol(2);
    EXPECT_NE(towel->soundManager.get(), nullptr) << "found when the scene started";
    for (int i = 0; i < 9; ++i) wipe(i);
    EXPECT_EQ(towel->counter, 1);
    EXPECT_NEAR(towel->slideval, 0.9f, 1e-5);
    EXPECT_NEAR(need<Slider>(at("Progress")).value(), 0.9f, 1e-5);
    EXPECT_TRUE(active("Shut")) << "eyes closed while the towel wipes";
    EXPECT_FALSE(active("Open"));
    EXPECT_TRUE(need<ParticleSystem>(at("Before")).isPlaying());
    EXPECT_GE(plays(30), 1);
    EXPECT_GE(haptics.acceptedCount(), 1);
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(active("Drops/Drop" + std::to_string(i)));
    EXPECT_TRUE(need<Button>(at("Tools/Tool2")).enabled());

    wipe(9);  // the last drop: the towel finishes and is gone by the end of the frame
    EXPECT_TRUE(need<Button>(at("Tools/Tool3")).enabled()) << "stage 3 opened";
    EXPECT_FALSE(need<Button>(at("Tools/Tool2")).enabled());
    EXPECT_TRUE(TweenAnimation::isPlaying(at("Bar"), "Forward")) << "the tool bar slides back in";
    EXPECT_EQ(plays(11), 1);
    EXPECT_FALSE(need<ParticleSystem>(at("Before")).isPlaying());
    EXPECT_TRUE(need<ParticleSystem>(at("After")).isPlaying());
    EXPECT_TRUE(active("Open"));
    EXPECT_FALSE(active("Shut"));
    EXPECT_EQ(need<Image>(at("Icon")).color, (Color{0.2f, 0.4f, 0.6f, 0.7f}));
    EXPECT_EQ(engine.findByPath("Towel"), nullptr) << "the towel is destroyed with its parent";
}

TEST_F(FacialTowelTest, OnlyItsCornerOnWaterDropsCounts) {
    buildScene();
    struct Case {
        const char* what;
        const char* ownName;
        const char* dropTag;
    };
    const std::vector<Case> cases{
        {"another part of the towel", "TowelHandle", "WaterDrop"},
        {"a mask drop", "Towel1Collisssion", "MaskDrops"},
        {"a drop tagged with other letters", "Towel1Collisssion", "waterdrop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tip->setName(c.ownName);
        GameObject& drop = at("Drops/Drop0");
        drop.setTag(c.dropTag);
        wipe(0);
        EXPECT_TRUE(drop.activeSelf());
        EXPECT_EQ(towel->counter, 10);
        EXPECT_FALSE(active("Shut"));
        tip->transform().setPosition({0, -4, 0});  // away, so the next case starts a new overlap
        frames(2);
        tip->setName("Towel1Collisssion");
        drop.setTag("WaterDrop");
    }
}

TEST_F(FacialTowelTest, ItsFieldsGoByThisClasssNames) {
    const ClassInfo* info = Registry::instance().find("FicialTowelCollission");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isA("Treatment"));
    for (const char* f : {"Forsound", "Before", "After", "Openeyes", "Closeeyes", "slideval", "j", "parenttowel"})
        EXPECT_NE(info->field(f), nullptr) << f;
    for (const char* f : {"OpenEyes", "CloseEyes", "i", "IMG", "all1", "soundManager", "counter"})
        EXPECT_EQ(info->field(f), nullptr) << f;
    EXPECT_EQ(Registry::instance().find("Treatment")->create, nullptr) << "the base is not placed in a scene";
}

TEST_F(FacialTowelTest, WithoutItsSceneItStillWipesAndSaysWhatIsMissingOnce) {
    test::LogCapture log;
    buildScene(false);
    for (int i = 0; i < 10; ++i) wipe(i);
    EXPECT_EQ(engine.findByPath("Towel"), nullptr) << "finished";
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(active("Drops/Drop" + std::to_string(i)));
    EXPECT_EQ(log.count({"FicialTowelCollission", "ToolSlider"}), 1) << log.text();
    EXPECT_EQ(log.count({"FicialTowelCollission", "SoundManager"}), 1) << log.text();
    EXPECT_EQ(log.count({"FicialTowelCollission", "FacialSpaController", "next stage"}), 1) << log.text();
}

}  // namespace
}  // namespace spa::kittest
