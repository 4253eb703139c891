// The stage machinery of the five spa scenes: which button and hint hand each stage leaves on,
// when the tool bar scrolls, which stages ask for an interstitial or unlock the next mode, the
// progress slider's hiding, the tool bar sounds and the two small switches.
//
// Each scene is built from a scene-file text with its controller, scroll component and tool
// bar under the content names that scene uses, so the names are pinned along with the rules.
#include <sstream>

#include "kit/stages.hpp"
#include "kit_test_support.hpp"
#include "platform/settings_store.hpp"

namespace spa::kittest {
namespace {

struct SceneRow {
    const char* controller;
    const char* scroll;
    const char* contentField;
    const char* stepField;
    const char* scrollOp;
    const char* toolBarField;
    const char* backOp;
    const char* forwardOp;
    int last;
    std::vector<int> interstitials;
    int unlockStage;  // -1: none
    const char* unlockKey;
    const char* nextScene;
    const char* finishedTween;
};

void PrintTo(const SceneRow& r, std::ostream* os) { *os << r.controller; }

const std::vector<SceneRow> kScenes{
    {"FacialSpaController", "ScrollViewS", "Content", "PosY", "scrollContent", "ScrollerHide", "HideScrollerView",
     "EnableScrollerView", 11, {3, 7, 11}, -1, "", "", "Forward"},
    {"BarController", "BackScrolView", "Content", "PosY", "scrollContent", "scrollmove", "ScrollBack", "ScrollForward", 12,
     {3, 6, 10}, 10, "Foot", "FootSPA", "Back"},
    {"FootBarControl", "ScrollViewFoot", "Content", "PostY", "scrollContent", "Scrollmove", "HideScrollerView",
     "EnableScrollerView", 7, {3, 6}, 6, "Hair", "HairSPA", "Forward"},
    {"HairBarController", "ScrollViewHair", "Content", "postY", "ScrolltoNext", "MovingScroll", "HideScrollerView",
     "EnableScrollerView", 7, {3, 5}, 5, "Hands", "HandSPA", "Forward"},
    {"HandSPACotroller", "ScrollViewHand", "COntent", "PostY", "Scrollnext", "MovingScroll", "HideScrollerView",
     "EnableScrollerView", 7, {3}, -1, "", "", "Forward"},
};

constexpr float kStep = 1.5f;

class StageTest : public KitWorld, public ::testing::WithParamInterface<SceneRow> {
protected:
    // The scene: slider, scroll content, tool bar with its two tweens, one tool button and one
    // hint hand per stage, and the controller last (it opens stage 0 when created).
    void buildScene(bool withAds = true) {
        const SceneRow& r = GetParam();
        if (withAds) ads = &addAds();
        const int n = r.last + 1;
        std::ostringstream s;
        s << R"({"name": "Progress", "components": [{"type": "Slider", "value": 0.4}]},
               {"name": "Slider", "components": [{"type": "ToolSlider", "ProgressBar": "Progress"}]},
               {"name": "Bar", "components": [
                   {"type": "TweenAnimation", "id": "Forward", "autoPlay": false, "to": [0, 1], "relative": true},
                   {"type": "TweenAnimation", "id": "Back", "autoPlay": false, "to": [0, -1], "relative": true, "allowDuplicate": true}]},
               {"name": "Content", "children": [)";
        for (int i = 0; i < n; ++i) s << (i ? "," : "") << R"({"name": "Tool)" << i << R"(", "components": [{"type": "Button"}]})";
        s << "]},";
        for (int i = 0; i < n; ++i) s << R"({"name": "Hand)" << i << R"("},)";
        s << R"({"name": "Scroll", "components": [{"type": ")" << r.scroll << R"(", ")" << r.contentField << R"(": "Content", ")"
          << r.stepField << R"(": )" << kStep << "}]},";
        s << R"({"name": "Controller", "components": [{"type": ")" << r.controller << R"(", "ToolsDrag": [)";
        for (int i = 0; i < n; ++i) s << (i ? "," : "") << R"("Content/Tool)" << i << '"';
        s << R"(], "handmoving": [)";
        for (int i = 0; i < n; ++i) s << (i ? "," : "") << R"("Hand)" << i << '"';
        s << R"(], ")" << r.toolBarField << R"(": "Bar"}]})";
        build(s.str());
        controller = dynamic_cast<StageController*>(engine.findByPath("Controller")->getComponent(r.controller));
        ASSERT_NE(controller, nullptr);
    }
    Button& button(int i) { return need<Button>(*engine.findByPath("Content/Tool" + std::to_string(i))); }
    GameObject& hand(int i) { return *engine.findByPath("Hand" + std::to_string(i)); }
    float contentY() { return engine.findByPath("Content")->transform().position().y; }
    Slider& slider() { return need<Slider>(*engine.findByPath("Progress")); }
    // Which buttons are enabled and which hands shown, as "b3 h3".
    std::string lit() {
        std::string out;
        for (int i = 0; i <= GetParam().last; ++i) {
            if (button(i).enabled()) out += "b" + std::to_string(i) + " ";
            if (hand(i).activeSelf()) out += "h" + std::to_string(i) + " ";
        }
        return out;
    }
    void open(int i) { controller->FacialContol(i); }

    CountingAds* ads = nullptr;
    StageController* controller = nullptr;
};

TEST_P(StageTest, StageZeroNeitherScrollsNorHidesTheSlider) {
    buildScene();
    EXPECT_EQ(lit(), "b0 h0 ");
    frames(90);
    EXPECT_FLOAT_EQ(contentY(), 0);
    EXPECT_TRUE(slider().gameObject().activeSelf());
    EXPECT_FLOAT_EQ(slider().value(), 0.4f);
    EXPECT_EQ(controller->CurrentTool, 0);
    EXPECT_EQ(ads->requests, 1) << "the scene start asks for one";
}

TEST_P(StageTest, ExactlyTheOpenedStagesButtonAndHandAreOn) {
    buildScene();
    for (int i = 0; i <= GetParam().last; ++i) {
        open(i);
        EXPECT_EQ(lit(), "b" + std::to_string(i) + " h" + std::to_string(i) + " ");
    }
    for (int i : {-1, GetParam().last + 1, 99}) {
        open(i);
        EXPECT_EQ(lit(), "") << "stage " << i;
    }
}

TEST_P(StageTest, TheToolBarScrollsOneStepPerStageFromStageFour) {
    buildScene();
    for (int i = 1; i <= 3; ++i) open(i);
    EXPECT_FLOAT_EQ(contentY(), 0);
    open(4);
    EXPECT_FLOAT_EQ(contentY(), kStep);
    open(5);
    open(6);
    EXPECT_FLOAT_EQ(contentY(), 3 * kStep);
    open(6);  // opened twice: scrolled twice
    EXPECT_FLOAT_EQ(contentY(), 4 * kStep);
    open(GetParam().last + 1);
    open(-3);
    EXPECT_FLOAT_EQ(contentY(), 4 * kStep) << "stages outside the scene do not scroll";
    EXPECT_EQ(engine.findByPath("Content")->transform().position().z, 0);
}

TEST_P(StageTest, InterstitialStagesAskEveryTimeTheyOpen) {
    buildScene();
    frame();
    const SceneRow& r = GetParam();
    for (int i = 0; i <= r.last + 1; ++i) {
        const int before = ads->requests;
        open(i);
        const bool asks = std::find(r.interstitials.begin(), r.interstitials.end(), i) != r.interstitials.end();
        EXPECT_EQ(ads->requests - before, asks ? 1 : 0) << "stage " << i;
    }
    const int before = ads->requests;
    open(3);
    open(3);
    EXPECT_EQ(ads->requests - before, 2);
}

TEST_P(StageTest, TheUnlockingStageRewritesItsKeysEachTime) {
    buildScene(/*withAds=*/false);  // no ad objects: the stage still opens, the keys still written
    const SceneRow& r = GetParam();
    auto& store = engine.settings();
    for (int i = 0; i <= r.last; ++i) {
        if (i == r.unlockStage) continue;
        open(i);
    }
    for (const char* k : {"Foot", "Hair", "Hands", "NextScene"}) EXPECT_FALSE(store.hasKey(k)) << k;
    if (r.unlockStage < 0) return;
    open(r.unlockStage);
    EXPECT_EQ(lit(), "b" + std::to_string(r.unlockStage) + " h" + std::to_string(r.unlockStage) + " ");
    EXPECT_EQ(store.getInt(r.unlockKey), 5);
    EXPECT_EQ(store.getString("NextScene"), r.nextScene);
    store.setInt(r.unlockKey, 0);
    store.setString("NextScene", "Elsewhere");
    open(r.unlockStage);
    EXPECT_EQ(store.getInt(r.unlockKey), 5);
    EXPECT_EQ(store.getString("NextScene"), r.nextScene);
}

TEST_P(StageTest, ToolBarOperationsGoByTheScenesNames) {
    buildScene();
    GameObject& bar = *engine.findByPath("Bar");
    const SceneRow& r = GetParam();
    EXPECT_EQ(callOperation(*controller, r.backOp, nullptr), "");
    EXPECT_TRUE(TweenAnimation::isPlaying(bar, "Back"));
    EXPECT_EQ(callOperation(*controller, r.forwardOp, nullptr), "");
    EXPECT_TRUE(TweenAnimation::isPlaying(bar, "Forward"));
    TweenAnimation::kill(bar, "Forward");
    TweenAnimation::kill(bar, "Back");
    controller->toolBarAfterStage();
    EXPECT_TRUE(TweenAnimation::isPlaying(bar, r.finishedTween));
    // The other scenes' spellings are not there.
    for (const char* op : {"HideScrollerView", "EnableScrollerView", "ScrollBack", "ScrollForward"})
        if (std::string(op) != r.backOp && std::string(op) != r.forwardOp) {
            EXPECT_NE(callOperation(*controller, op, nullptr), "") << op;
        }
    // Opening a stage by name, as a binding would.
    EXPECT_EQ(callOperation(*controller, "FacialContol", 2), "");
    EXPECT_EQ(lit(), "b2 h2 ");
    Component& scroll = *engine.findByPath("Scroll")->getComponent(r.scroll);
    EXPECT_EQ(callOperation(scroll, r.scrollOp, nullptr), "");
    EXPECT_FLOAT_EQ(contentY(), kStep);
}

TEST_P(StageTest, OpeningAStageHidesTheSliderASecondLater) {
    buildScene();
    open(1);
    frames(59);
    EXPECT_TRUE(slider().gameObject().activeSelf());
    frame();
    EXPECT_FALSE(slider().gameObject().activeSelf());
    EXPECT_FLOAT_EQ(slider().value(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryScene, StageTest, ::testing::ValuesIn(kScenes),
                         [](const auto& p) { return std::string(p.param.controller); });

TEST_F(KitWorld, AStageControllerWithoutItsPartsSaysSoAndStillOpens) {
    GameObject& o = engine.createObject("Controller");
    auto& c = o.addComponent<FootBarControl>();
    EXPECT_EQ(FootBarControl::Instance.get(), &c);
    c.FacialContol(5);  // no tools, hands, scroll component or slider: nothing to do, no crash
    c.EnableScrollerView();
    c.ToolsDrag.push_back(&engine.createObject("Tool"));
    c.FacialContol(0);
    c.EnableBTN(-1);
    c.EnableBTN(40);
    frame();
}

// ---- tool bar sounds --------------------------------------------------------------------------

TEST_F(KitWorld, ToolBarButtonsPlayTheirSlots) {
    struct Case {
        const char* cls;
        const char* op;
        int slot;
    };
    const std::vector<Case> cases{
        {"SliderAtomsBar", "PlayBtnSound", 23}, {"SliderAtomsBar", "PopUpOpensound", 35},
        {"SliderAtomsBar", "PopUpClosesound", 41}, {"BarAtoms", "Buttonsound", 19},
        {"FootBarAtom", "clickbuttonsound", 19}, {"HairBarAtom", "buttonsound", 25},
        {"HandBarButton", "clickbuttonsound", 25},
    };
    addSoundManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.op);
        GameObject& o = build(std::string(R"({"name": "Button", "components": [{"type": ")") + c.cls + R"("}]})");
        frame();
        played.clear();
        EXPECT_EQ(callOperation(*o.getComponent(c.cls), c.op, nullptr), "");
        EXPECT_EQ(played, std::vector<std::string>{slotClip(c.slot)});
        engine.destroy(o);
        frame();
    }
}

TEST_F(KitWorld, HairBarBlinksEveryFourSeconds) {
    GameObject& bar = build(R"({"name": "Bar", "components": [{"type": "HairBarAtom", "openeyes": "Open", "closeeyes": "Shut"}]},
                               {"name": "Open"}, {"name": "Shut", "active": false})");
    GameObject& open = *engine.findByPath("Open");
    GameObject& shut = *engine.findByPath("Shut");
    (void)bar;
    auto eyes = [&] { return std::string(open.activeSelf() ? "open" : "") + (shut.activeSelf() ? "shut" : ""); };
    frame();  // the scene starts
    frames(239);
    EXPECT_EQ(eyes(), "open");
    frame();  // 4 s
    EXPECT_EQ(eyes(), "shut");
    frames(6);  // 4.1 s
    EXPECT_EQ(eyes(), "open");
    frames(240);
    EXPECT_EQ(eyes(), "shut");
}

// ---- the small switches -----------------------------------------------------------------------

TEST_F(KitWorld, ObjectDisableWaitsThreeSeconds) {
    GameObject& hair = build(R"({"name": "Hair", "components": [{"type": "objectDisable"}]})");
    EXPECT_EQ(callOperation(*hair.getComponent("objectDisable"), "Disable", nullptr), "");
    frames(179);
    EXPECT_TRUE(hair.activeSelf());
    frame();
    EXPECT_FALSE(hair.activeSelf());
}

TEST_F(KitWorld, SteamerSwitchTurnsItsPolygonTriggerOnAndOff) {
    build(R"({"name": "Switch", "components": [{"type": "SwitchOnOFF", "steamercollider": "Steamer"}]},
             {"name": "Steamer", "components": [{"type": "PolygonCollider2D"}]})");
    auto& poly = need<PolygonCollider2D>(*engine.findByPath("Steamer"));
    auto& sw = need<SwitchOnOFF>(*engine.findByPath("Switch"));
    EXPECT_TRUE(poly.enabled());
    frame();  // the scene starts: off
    EXPECT_FALSE(poly.enabled());
    sw.Enablecollider();
    EXPECT_TRUE(poly.enabled());
    sw.Diablecollider();
    EXPECT_FALSE(poly.enabled());
    // Pointing at something without a polygon is reported, not a crash.
    sw.steamercollider = &engine.createObject("Plain");
    sw.Enablecollider();
}

}  // namespace
}  // namespace spa::kittest
