// The hand spa's wash tools in small scenes: each counted tool finishes after exactly its
// number of targets with the slider full, and not one target sooner (a soap with 99 bubbles
// never finishes); targets of other names or tags count for nothing; the wax counts a patch
// when the spatula starts to touch it, never while it stays; the wax shower melts what it runs
// over and, when full, takes the rest with the hand's hair; the moisture remover ends the wash
// by waking the nail care, never by opening stage 7.
#include <sstream>

#include "kit/stage_scene.hpp"
#include "platform/sprite_renderer.hpp"
#include "spa/hand/after_wash.hpp"
#include "spa/hand/stage.hpp"
#include "spa/hand/tools.hpp"
#include "spa/hand/wash.hpp"
#include "spa/hand/wax.hpp"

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

// ---- the wax and the wax shower ---------------------------------------------------------------

std::string waxPatch(float x, float alpha) {
    return R"({"name": "Wax", "position": [)" + std::to_string(x) + R"(, 0], "components": [
        {"type": "CircleCollider2D", "radius": 0.2}, {"type": "SpriteRenderer", "color": [1, 1, 1, )" +
           std::to_string(alpha) + "]}]}";
}

// Three wax patches a unit apart and, at x = 4, skin of another name; the spatula (its tip
// "ChildWax2") waits above them, and stage 3 is open.
class HandWaxTest : public HandWashTest {
protected:
    void SetUp() override {
        HandWashTest::SetUp();
        haptics = &addHaptics();
        buildScene(R"({"name": "Patches", "children": [)" + waxPatch(0, 0.5f) + "," + waxPatch(1, 0.5f) + "," +
                   waxPatch(2, 0.5f) + R"(, {"name": "Skin", "position": [4, 0], "components": [
                       {"type": "CircleCollider2D", "radius": 0.2}, {"type": "SpriteRenderer"}]}]},
            {"name": "Clock", "components": [{"type": "TweenAnimation", "id": "Forward", "autoPlay": false, "to": [0, 1]},
                                              {"type": "TweenAnimation", "id": "Back", "autoPlay": false, "to": [0, -1], "allowDuplicate": true}]},
            {"name": "Digits", "components": [{"type": "Text"}]},
            {"name": "WaxTool", "position": [0, 3], "components": [{"type": "SpriteRenderer"}, {"type": "BoxCollider2D", "size": [0.5, 0.5]}],
             "children": [{"name": "ChildWax2", "components": [{"type": "BoxCollider2D", "size": [0.3, 0.3]},
                 {"type": "WaxCollisionHand", "childWax": "WaxTool", "childcollider": "WaxTool/ChildWax2", "childwax2": "WaxTool",
                  "hideprogressbar": "Progress", "clockHide": "Clock", "Text_": "Digits", "parentWax": "Tools/Tool3"}]}]})");
        controller->FacialContol(3);
        wax = &need<WaxCollisionHand>(at("WaxTool/ChildWax2"));
    }
    // The spatula's tip put down at x (a new overlap when it was elsewhere) and held there.
    void put(float x, int held = 2) {
        at("WaxTool").transform().setPosition({x, 0, 0});
        frames(held);
    }
    void lift() {
        at("WaxTool").transform().setPosition({0, 3, 0});
        frames(2);
    }
    float alpha(int patch) { return need<SpriteRenderer>(*at("Patches").child(patch)).color.a; }

    static constexpr float kTouch = 0.6f * 0.02f;  // the progress of a touch: one physics step's worth
    static constexpr float kCoat = 0.6f;           // the wax a touch lays on its patch
    Viberations* haptics = nullptr;
    WaxCollisionHand* wax = nullptr;
};

TEST_F(HandWaxTest, APatchCountsWhenTheSpatulaStartsToTouchItNotWhileItStays) {
    put(0);
    EXPECT_NEAR(wax->slideval, kTouch, 1e-6);
    EXPECT_NEAR(alpha(0), 0.5f + kCoat, 1e-6) << "the touched patch thickens";
    EXPECT_NEAR(alpha(1), 0.5f, 1e-6) << "and no other";
    EXPECT_EQ(plays(33), 1);
    EXPECT_EQ(haptics->acceptedCount(), 1);
    put(0, 60);  // a second held on the same patch
    EXPECT_NEAR(wax->slideval, kTouch, 1e-6) << "a stroke that stays on one patch adds nothing more";
    EXPECT_NEAR(alpha(0), 0.5f + kCoat, 1e-6);
    put(1);  // slid on to the next patch: a new overlap
    EXPECT_NEAR(wax->slideval, 2 * kTouch, 1e-6);
    EXPECT_NEAR(alpha(1), 0.5f + kCoat, 1e-6);
    put(0);  // and back: that patch is touched anew
    EXPECT_NEAR(wax->slideval, 3 * kTouch, 1e-6);
    EXPECT_NEAR(alpha(0), 0.5f + 2 * kCoat, 1e-6);
    lift();
    put(4);
    EXPECT_NEAR(wax->slideval, 3 * kTouch, 1e-6) << "skin of another name is no wax";
    EXPECT_TRUE(at("WaxTool").activeSelf());
    EXPECT_EQ(openStage(), 3);
}

// Full after 84 touches: the tool stops sensing and the clock runs; "00" and 0.1 s later the
// wax shower's stage, the spatula put away.
TEST_F(HandWaxTest, EightyFourTouchesFillTheSliderAndStartTheClock) {
    int touches = 0;
    while (treatment::sliderValue(wax->slideval) < 1 && touches < 200) {
        put(static_cast<float>(touches % 3));
        ++touches;
    }
    EXPECT_EQ(touches, 84);
    EXPECT_EQ(plays(20), 1) << "the clock shows";
    EXPECT_TRUE(TweenAnimation::isPlaying(at("Clock"), "Forward"));
    EXPECT_FALSE(need<BoxCollider2D>(at("WaxTool/ChildWax2")).enabled());
    EXPECT_FALSE(need<BoxCollider2D>(at("WaxTool")).enabled());
    EXPECT_FALSE(need<SpriteRenderer>(at("WaxTool")).enabled());
    EXPECT_FALSE(at("Progress").activeSelf());
    EXPECT_FLOAT_EQ(need<Image>(at("Tools/Tool3")).color.a, 0.7f);
    const float full = wax->slideval;
    put(1);
    EXPECT_FLOAT_EQ(wax->slideval, full) << "no more spreading once the clock runs";
    frames(60 * 11);
    EXPECT_EQ(need<Text>(at("Digits")).text, "00");
    EXPECT_EQ(openStage(), 4);
    EXPECT_EQ(plays(20), 2) << "the clock hides";
    EXPECT_EQ(plays(10), 1);
    EXPECT_FALSE(at("WaxTool").activeSelf());
}

// The water over two thin patches melts both, switches each off one step after it reached
// nothing and then adds no more; over a thick third patch the slider fills, the drops come and
// the hair goes, with the wax still lying in it.
TEST_F(HandWashTest, TheWaxShowerMeltsWhatItRunsOverAndTakesTheRestWithTheHair) {
    buildScene(R"({"name": "Hair", "components": [{"type": "SpriteRenderer"}], "children": [
            {"name": "Patches", "children": [)" + waxPatch(0, 0.3f) + "," + waxPatch(1, 0.3f) + "," + waxPatch(4, 0.9f) + R"(]}]},
        {"name": "Drops", "active": false},
        {"name": "WaxShower", "children": [{"name": "WaxWaterPart", "position": [0.5, 3], "components": [
            {"type": "BoxCollider2D", "size": [2, 0.5]},
            {"type": "HandWaxShower", "waxwaterdrop": "Drops", "childshower": "WaxShower", "handhair": "Hair",
             "parentwaxshoer": "Tools/Tool4"}]}]})");
    controller->FacialContol(4);
    GameObject& water = at("WaxShower/WaxWaterPart");
    auto& shower = need<HandWaxShower>(water);
    GameObject& patches = at("Hair/Patches");
    water.transform().setPosition({0.5f, 0, 0});
    int n = 0;
    while ((patches.child(0)->activeSelf() || patches.child(1)->activeSelf()) && n++ < 200) frame();
    EXPECT_FALSE(patches.child(0)->activeSelf());
    EXPECT_FALSE(patches.child(1)->activeSelf());
    // 0.3 melts in 38 steps; the 39th switches the patch off (and still counts): 2 x 39 steps.
    EXPECT_NEAR(shower.slideval, 2 * 39 * 0.4f * 0.02f, 1e-4);
    const float melted = shower.slideval;
    frames(30);
    EXPECT_FLOAT_EQ(shower.slideval, melted) << "melted patches add nothing";
    EXPECT_EQ(openStage(), 4);
    water.transform().setPosition({4, 0, 0});
    n = 0;
    while (openStage() == 4 && n++ < 200) frame();
    EXPECT_EQ(openStage(), 5);
    EXPECT_GE(shower.slideval, 1.0f);
    EXPECT_GT(need<SpriteRenderer>(*patches.child(2)).color.a, 0.4f) << "the slider filled before the thick patch melted";
    EXPECT_FALSE(at("Hair").activeSelf());
    EXPECT_FALSE(patches.child(2)->activeInHierarchy()) << "the rest of the wax went with the hair";
    EXPECT_TRUE(at("Drops").activeSelf());
    EXPECT_FALSE(at("WaxShower").activeSelf());
    EXPECT_EQ(plays(8), 1);
}

}  // namespace
}  // namespace spa::kittest
