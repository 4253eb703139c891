// The hand spa's wash tools in small scenes: each counted tool finishes after exactly its
// number of targets with the slider full, and not one target sooner (a soap with 99 bubbles
// never finishes); targets of other names or tags count for nothing; the moisture remover ends
// the wash by waking the nail care, never by opening stage 7.
#include <sstream>

#include "kit/stage_scene.hpp"
#include "platform/sprite_renderer.hpp"
#include "spa/hand/after_wash.hpp"
#include "spa/hand/stage.hpp"
#include "spa/hand/tools.hpp"

namespace spa::kittest {
namespace {

class HandWashTest : public StageRoomTest {
protected:
    // The hand spa's controller over eight tool buttons, the slider, the tool bar; then the
    // objects the test gives.
    void buildScene(const std::string& objects) {
        addSoundManager();
        ads = &addAds();
        std::ostringstream s;
        s << R"({"name": "Progress", "active": false, "components": [{"type": "Slider"}]},
                {"name": "Slider", "components": [{"type": "ToolSlider", "ProgressBar": "Progress"}]},
                {"name": "Bar", "components": [{"type": "TweenAnimation", "id": "Forward", "autoPlay": false, "to": [0, 1]}]},
                {"name": "Tools", "children": [)";
        for (int i = 0; i < 8; ++i)
            s << (i ? "," : "") << R"({"name": "Tool)" << i << R"(", "components": [{"type": "Image"}, {"type": "Button"}]},
                                       {"name": "Hint)" << i << R"("})";
        s << "]}," << objects << R"(, {"name": "Controller", "components": [{"type": "HandSPACotroller", "MovingScroll": "Bar",
                "ToolsDrag": ["Tools/Tool0", "Tools/Tool1", "Tools/Tool2", "Tools/Tool3", "Tools/Tool4", "Tools/Tool5",
                              "Tools/Tool6", "Tools/Tool7"],
                "handmoving": ["Tools/Hint0", "Tools/Hint1", "Tools/Hint2", "Tools/Hint3", "Tools/Hint4", "Tools/Hint5",
                               "Tools/Hint6", "Tools/Hint7"]}]})";
        build(s.str());
        controller = HandSPACotroller::Instance.get();
        frame();
    }
    GameObject& at(const std::string& path) {
        GameObject* o = engine.findByPath(path);
        if (!o) {
            ADD_FAILURE() << path;
            std::abort();
        }
        return *o;
    }
    bool buttonOn(int k) { return need<Button>(at("Tools/Tool" + std::to_string(k))).enabled(); }
    int openStage() {
        int open = -1;
        for (int k = 0; k < 8; ++k)
            if (buttonOn(k)) open = open == -1 ? k : -2;
        return open;
    }
    void touch(GameObject& tool, float x) {
        tool.transform().setPosition({x, 0, 0});
        frames(2);
        tool.transform().setPosition({x, 3, 0});  // off, so the next touch is a new overlap
        frames(2);
    }

    CountingAds* ads = nullptr;
    HandSPACotroller* controller = nullptr;
};

// One counted tool: its object's name, the class and its extra fields, how targets are named,
// how many there are, the stage it is used in and the stage it opens (-1: none).
struct CountedRow {
    const char* what;
    const char* own;
    const char* component;
    const char* fields;
    const char* targetKey;  // "name" or "tag"
    const char* target;
    int count;
    int stage;
    int opens;
};

std::string targets(const CountedRow& r, int n) {
    std::ostringstream s;
    s << R"({"name": "Targets", "children": [)";
    for (int i = 0; i < n; ++i) {
        s << (i ? "," : "") << R"({"position": [)" << 2 * i << R"(, 0], )";
        if (std::string(r.targetKey) == "name")
            s << R"("name": ")" << r.target << R"(")";
        else
            s << R"("name": "T)" << i << R"(", "tag": ")" << r.target << R"(")";
        s << R"(, "components": [{"type": "CircleCollider2D", "radius": 0.3}, {"type": "SpriteRenderer", "enabled": false}],
                "children": [{"name": "Dry"}]})";
    }
    s << "]}";
    return s.str();
}

class CountedToolTest : public HandWashTest, public ::testing::WithParamInterface<CountedRow> {
protected:
    GameObject& buildTool(int targetCount) {
        const CountedRow& r = GetParam();
        buildScene(targets(r, targetCount) + R"(, {"name": ")" + r.own + R"(", "position": [0, 3], "components": [
            {"type": "CircleCollider2D", "radius": 0.3}, {"type": ")" + r.component + "\"" + r.fields + "}]}");
        controller->FacialContol(r.stage);
        return at(r.own);
    }
};

TEST_P(CountedToolTest, FinishesOnItsLastTargetWithTheSliderFull) {
    const CountedRow& r = GetParam();
    GameObject& tool = buildTool(r.count);
    for (int i = 0; i + 1 < r.count; ++i) touch(tool, 2.0f * static_cast<float>(i));
    EXPECT_EQ(openStage(), r.stage) << "one target short";
    EXPECT_LT(need<Slider>(at("Progress")).value(), 1.0f);
    touch(tool, 2.0f * static_cast<float>(r.count - 1));
    EXPECT_NEAR(need<Slider>(at("Progress")).value(), 1.0f, 1e-4f);
    if (r.opens >= 0) {
        EXPECT_EQ(openStage(), r.opens);
    } else {
        EXPECT_NE(openStage(), r.stage + 1) << "no stage after this one";
    }
    EXPECT_FALSE(buttonOn(7)) << "stage 7 is never opened";
}

TEST_P(CountedToolTest, ATargetTouchedAgainCountsOnce) {
    const CountedRow& r = GetParam();
    GameObject& tool = buildTool(r.count);
    for (int i = 0; i < 3; ++i) touch(tool, 0);
    for (int i = 1; i + 1 < r.count; ++i) touch(tool, 2.0f * static_cast<float>(i));
    EXPECT_EQ(openStage(), r.stage) << "the first target counted once, so one is still to do";
}

TEST_P(CountedToolTest, FewerTargetsThanItsCountNeverFinish) {
    const CountedRow& r = GetParam();
    GameObject& tool = buildTool(r.count - 1);
    for (int i = 0; i + 1 < r.count; ++i) touch(tool, 2.0f * static_cast<float>(i));
    for (int i = 0; i + 1 < r.count; ++i) touch(tool, 2.0f * static_cast<float>(i));
    EXPECT_EQ(openStage(), r.stage);
}

INSTANTIATE_TEST_SUITE_P(HandSpa, CountedToolTest, ::testing::Values(
    CountedRow{"soap", "ChildSoap", "HandSoap", R"(, "collidersoap": "Targets")", "tag", "SoapBuble", 100, 0, 1},
    CountedRow{"towel", "Towel1collission", "HandTowel", "", "name", "HandWaterdrop", 10, 2, 3},
    CountedRow{"second towel", "Towel2Collossion", "Towel2Collisssion", "", "name", "WaxWaterDrops", 10, 5, 6},
    CountedRow{"moisture cream", "MoistureChild2", "MoistureCollissionHand", "", "tag", "MoistureIMG", 4, 6, -1},
    CountedRow{"moisture remover", "Hand1Button", "HandMoistureRemove", "", "name", "Crack", 4, 6, -1}),
    [](const auto& p) { return std::string(p.param.component); });

TEST_F(HandWashTest, TheSoapFoamsEachBubbleAndHandsThemToTheShower) {
    buildScene(targets({"", "", "", "", "tag", "SoapBuble", 100, 0, 1}, 100) + R"(,
        {"name": "ChildSoap", "position": [0, 3], "components": [{"type": "CircleCollider2D", "radius": 0.3},
            {"type": "HandSoap", "collidersoap": "Targets", "ParentSoap": "Tools/Tool0", "ChildSoap": "."}]})");
    GameObject& soap = at("ChildSoap");
    touch(soap, 0);
    GameObject& first = *at("Targets").child(0);
    EXPECT_TRUE(first.getComponent<SpriteRenderer>()->enabled()) << "the foam shows";
    EXPECT_FALSE(first.getComponent<Collider>()->enabled()) << "and is not counted again";
    for (int i = 1; i < 100; ++i) touch(soap, 2.0f * static_cast<float>(i));
    EXPECT_EQ(need<HandSoap>(soap).bubblecount, 0);
    EXPECT_FALSE(soap.activeSelf()) << "the soap is put away";
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(at("Targets").child(i)->getComponent<Collider>()->enabled()) << i;
    EXPECT_FLOAT_EQ(need<Image>(at("Tools/Tool0")).color.a, 0.7f);
    EXPECT_EQ(plays(12), 1);
}

TEST_F(HandWashTest, TheMoistureRemoverEndsTheWashByWakingTheNailCare) {
    buildScene(targets({"", "", "", "", "name", "Crack", 4, 6, -1}, 4) + R"(,
        {"name": "Wash"}, {"name": "Cream"}, {"name": "Confetti", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
        {"name": "AfterWash", "active": false, "components": [{"type": "AfterHandWashContoller", "finalparticles": "Confetti"}]},
        {"name": "Hand1Button", "position": [0, 3], "components": [{"type": "CircleCollider2D", "radius": 0.3},
            {"type": "HandMoistureRemove", "afterwash": "AfterWash", "beforewashitems": ["Wash"], "handmoisture": "Cream",
             "moistureslide": "Progress"}]})");
    controller->FacialContol(6);
    GameObject& remover = at("Hand1Button");
    for (int i = 0; i < 4; ++i) touch(remover, 2.0f * static_cast<float>(i));
    EXPECT_TRUE(at("AfterWash").activeSelf());
    EXPECT_NE(AfterHandWashContoller::Instance.get(), nullptr);
    EXPECT_TRUE(need<ParticleSystem>(at("Confetti")).isPlaying()) << "nailcutting() ran";
    EXPECT_FALSE(at("Wash").activeSelf());
    EXPECT_FALSE(at("Cream").activeSelf());
    EXPECT_FALSE(at("Progress").activeSelf());
    EXPECT_TRUE(buttonOn(6)) << "the stage controller stays where it was";
    EXPECT_FALSE(buttonOn(7));
    EXPECT_FALSE(at("Tools/Hint7").activeSelf());
}

}  // namespace
}  // namespace spa::kittest
