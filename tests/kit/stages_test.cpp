// The stage machinery of the five spa scenes: which button and hint hand each stage leaves on,
// when the tool bar scrolls, which stages ask for an interstitial or unlock the next mode, the
// progress slider's hiding, the tool bar sounds and the two small switches.
//
// Each scene is built from a scene-file text with its controller, scroll component and tool
// bar under the content names that scene uses, so the names are pinned along with the rules.
// The scenes' rows (and their tool bar sounds and switches) are in their rooms' tests.
#include "kit/stages.hpp"
#include "platform/settings_store.hpp"
#include "stage_scene.hpp"

namespace spa::kittest {
namespace {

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

}  // namespace
}  // namespace spa::kittest
