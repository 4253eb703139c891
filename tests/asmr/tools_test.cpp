// The ASMR tools: the canvas drag coming back to where the second press found it, the soap's
// press and release, the 80th soap spot finishing once, an eye spot finishing on the step it
// reaches 0.1 and the finish check on the fourth, the fourth cream dab, the fifth pimple, the
// sprite-filling button, the animation events and the "Volume" mute.
#include <gtest/gtest.h>

#include "asmr/asmr_world.hpp"
#include "platform/particles.hpp"
#include "platform/settings_store.hpp"

namespace spa::asmrtest {
namespace {

using kittest::need;

// Fixture for the tool tests. Each pointer helper sends its event and then runs one frame, so a
// check made straight after it sees the state once that frame has run.
class ToolsTest : public AsmrWorld {
protected:
    // An overlay canvas named "Canvas" (world = screen pixels) and a 100 x 100 tool on it.
    GameObject& canvasTool(const std::string& name, Vec2 at) {
        // The order of the children matters: c0 to c3 take indexes 0 to 3, so Foam is child 4,
        // which is how the soap test reaches it. The box collider starts disabled, so finding it
        // enabled after a press shows that the press did it.
        GameObject& c = build(R"({"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}]})");
        GameObject& o = build(R"({"name": ")" + name + R"(", "components": [
            {"type": "RectTransform", "sizeDelta": [100, 100]}, {"type": "Image"}, {"type": "CanvasGroup"},
            {"type": "BoxCollider2D", "enabled": false},
            {"type": "ASMR_MyDragScript1", "ClampType": "NonClamp", "Position": "StartPosition", "MovetoStart": "Fast"}],
            "children": [{"name": "c0"}, {"name": "c1"}, {"name": "c2"}, {"name": "c3"},
                         {"name": "Foam", "components": [{"type": "ParticleSystem", "playOnAwake": false}]}]})");
        // The position is set after the parenting, so the tool ends up at the given point whatever
        // the change of parent did to it.
        o.setParent(&c, false);
        o.transform().setPosition({at.x, at.y, 0});
        frame();
        return o;
    }
    void down(Vec2 s) {
        engine.pointerDown(s);
        frame();
    }
    void move(Vec2 s) {
        engine.pointerMove(s);
        frame();
    }
    void up(Vec2 s) {
        engine.pointerUp(s);
        frame();
    }
    // One physics step per frame.
    void step() { frame(0.02); }
    // The loops are found by index among the sound manager's children, so reordering those
    // children changes which loop a test reads.
    AudioSource& loop(int k) { return need<AudioSource>(*ASMR_SoundManager::Instance->gameObject().child(k)); }
};

TEST_F(ToolsTest, TheCanvasDragComesBackToWhereTheSecondPressFoundIt) {
    GameObject& tool = canvasTool("Picker", {300, 300});
    down({300, 300});
    move({420, 360});
    up({420, 360});
    kittest::expectNear(tool.transform().position(), {300, 300, 0});
    // Moving the tool between the two presses tells the two possible homes apart. A tool that kept
    // its first home would go back to (300, 300) on the last release, while one that takes its
    // home at each press goes back to (500, 200).
    tool.transform().setPosition({500, 200, 0});  // a tween took it elsewhere
    down({500, 200});
    move({600, 260});
    kittest::expectNear(tool.transform().position(), {600, 260, 0});
    up({600, 260});
    kittest::expectNear(tool.transform().position(), {500, 200, 0});
    EXPECT_EQ(asmrPlays(1), 2) << "the pick-up sound on each press";
}

TEST_F(ToolsTest, TheSoapWithCheck1ClearStartsLoop0AndArmsItsTriggerUntilReleased) {
    GameObject& soap = canvasTool("Soaptool", {300, 300});
    // This flag picks the branch: clear means the soap is used as a dragged tool, set means that
    // letting go sends it to its place, as the next test shows.
    gm().check1 = false;
    down({300, 300});
    EXPECT_TRUE(loop(0).isPlaying());
    EXPECT_TRUE(need<BoxCollider2D>(soap).enabled());
    EXPECT_TRUE(need<ParticleSystem>(*soap.child(4)).isPlaying());
    move({360, 300});
    up({360, 300});
    EXPECT_FALSE(loop(0).isPlaying());
    EXPECT_FALSE(need<BoxCollider2D>(soap).enabled());
}

TEST_F(ToolsTest, TheSoapWithCheck1SetSlidesToItsPlaceAndStartsTheSoapSequence) {
    GameObject& soap = canvasTool("Soaptool", {300, 300});
    // The tween must exist before the press and carry this exact id, by which it is looked up
    // below. With autoPlay off, finding it playing later shows that the press and release started
    // it.
    auto& toPlace = soap.addComponent<TweenAnimation>();
    toPlace.id = "Movetoplace";
    toPlace.autoPlay = false;
    toPlace.to = {0, 0, 0};
    // Switched off first, so that finding it on at the end shows the sequence brought it.
    item(18).setActive(false);
    gm().check1 = true;
    down({300, 300});
    up({300, 300});
    EXPECT_FALSE(gm().check1);
    EXPECT_FALSE(need<ASMR_MyDragScript1>(soap).enabled());
    EXPECT_TRUE(TweenAnimation::isPlaying(soap, "Movetoplace"));
    // At 60 frames a second this is about 2.02 s, just past the two-second wait.
    frames(121);
    EXPECT_TRUE(on(18)) << "the spots 2 s later";
}

TEST_F(ToolsTest, The80thSoapSpotFinishesTheSoapingOnceEvenWithMoreSpotsInTheSameStep) {
    GameObject& soap = build(R"({"name": "Soaptool", "position": [0, 0],
        "components": [{"type": "BoxCollider2D", "size": [2, 2], "moving": true}]})");
    // The spots stand at x = 5, 5.3 and 5.6. The soap is 2 wide, so at 5.3 it covers 4.3 to 6.3
    // and meets all three in one step, while at its start it covers only -1 to 1 and touches none.
    build(R"({"name": "Spots", "children": [{"repeat": {"count": 3, "origin": [5, 0], "step": [0.3, 0]}, "name": "Spot{i}",
              "components": [{"type": "Image", "enabled": false}, {"type": "BoxCollider2D", "size": [0.2, 0.2]}, {"type": "Collision"}]}]})");
    for (int n : {19, 25, 26, 82}) item(n).setActive(false);
    step();
    // From 78 the first two contacts make 79 and 80, which finishes the soaping. The third contact
    // falls in the same step and must neither raise the count to 81 nor play the cue again.
    gm().i = 78;
    soap.transform().setPosition({5.3f, 0, 0});
    step();
    EXPECT_EQ(gm().i, 80);
    EXPECT_EQ(asmrPlays(3), 1) << "one task-finish cue";
    EXPECT_TRUE(on(19) && on(25) && on(26) && on(82));
    EXPECT_EQ(image(24).sprite, "f0");
    EXPECT_EQ(engine.findByPath("Soaptool"), nullptr) << "the soap is gone";
}

TEST_F(ToolsTest, AnEyeSpotAtAlpha0_12FinishesOnTheNextStepAndTheFourthOneFinishesTheArea) {
    // The tip and the spots are all built without a position, so each new spot overlaps the tip
    // from its first step.
    build(R"({"name": "Tip", "components": [{"type": "BoxCollider2D", "size": [1, 1], "moving": true}, {"type": "Collision"}]})");
    auto spot = [&](const char* name, float alpha) -> GameObject& {
        GameObject& o = build(std::string(R"({"name": ")") + name + R"(", "components": [{"type": "Image"},
                                  {"type": "BoxCollider2D", "size": [0.5, 0.5], "moving": true}]})");
        need<Image>(o).color = {1, 1, 1, alpha};
        return o;
    };
    auto& moveout = item(52).addComponent<TweenAnimation>();
    moveout.id = "Moveouit";
    moveout.autoPlay = false;
    moveout.to = {1, 0, 0};
    // Set opaque first, so that the zero alpha checked at the end is a real change.
    for (int n : {46, 47, 48, 49}) image(n).color = {1, 1, 1, 1};
    // The first step of an overlap is its start; the per-step fading begins with the next.
    GameObject& b1 = spot("b1", 0.15f);
    step();
    step();
    EXPECT_NEAR(need<Image>(b1).color.a, 0.12f, 1e-5f);
    EXPECT_FALSE(gm().i_check1);
    step();
    EXPECT_EQ(engine.findByPath("b1"), nullptr) << "0.12 - 0.03 is at most 0.1: done on the next step";
    EXPECT_TRUE(gm().i_check1);
    EXPECT_EQ(asmrPlays(3), 0) << "no finish with one spot of four";
    for (const char* name : {"b2", "b3"}) {
        // One step starts the overlap and the next takes 0.11 to 0.08, below the 0.1 limit, so two
        // steps finish each of these spots.
        spot(name, 0.11f);
        step();
        step();
        EXPECT_EQ(engine.findByPath(name), nullptr) << name;
    }
    EXPECT_TRUE(gm().i_check2 && gm().i_check3);
    EXPECT_EQ(asmrPlays(3), 0);
    spot("b4", 0.11f);
    step();
    step();
    EXPECT_EQ(asmrPlays(3), 1) << "the fourth spot finishes the area";
    for (int n : {46, 47, 48, 49}) EXPECT_EQ(image(n).color.a, 0) << n;
    EXPECT_TRUE(TweenAnimation::isPlaying(item(52), "Moveouit"));
}

TEST_F(ToolsTest, TheFourthCreamDabFinishesTheTubeAndTheTubeComesBackWhileDabsRemain) {
    // The moving collider and the counter sit on the child tip, while the drag and the pulse that
    // the dabs switch sit on the tube itself.
    GameObject& tube = build(R"({"name": "tube", "components": [{"type": "BoxCollider2D", "size": [1, 1]}, {"type": "Drag"},
        {"type": "PulseEffect", "enabled": false}],
        "children": [{"name": "Tip", "components": [{"type": "BoxCollider2D", "size": [0.2, 0.2], "moving": true, "receivesPointer": false},
                                                     {"type": "Collision1"}]}]})");
    // The dabs stand at x = 3, 5, 7 and 9, matching the 3 + 2k positions of the loop below, so
    // each pass touches exactly one new dab.
    build(R"({"name": "Dabs", "children": [{"repeat": {"count": 4, "origin": [3, 0], "step": [2, 0]}, "name": "Creamindications{i}", "tag": "cream",
              "components": [{"type": "Image"}, {"type": "BoxCollider2D", "size": [0.3, 0.3]}, {"type": "RotationAnim"}]}]})");
    for (int n : {50, 51}) item(n).setActive(false);
    // A step with the tube still at the origin, clear of the dabs, so that the first contact
    // begins inside the loop.
    step();
    for (int k = 0; k < 4; ++k) {
        tube.transform().setPosition({3.0f + 2 * k, 0, 0});
        step();
        EXPECT_EQ(need<Collision1>(*tube.child(0)).i, k + 1);
        EXPECT_TRUE(need<PulseEffect>(tube).enabled());
        frames(2);
        EXPECT_EQ(need<Drag>(tube).enabled(), k < 3) << "the child has the tube again after dab " << k + 1;
    }
    EXPECT_EQ(asmrPlays(7), 4);
    EXPECT_EQ(asmrPlays(3), 1);
    // With the two frames already run after the fourth dab this makes 81 frames, or 1.35 s, just
    // past the 1.3 s wait.
    frames(79);
    EXPECT_TRUE(on(50) && on(51)) << "1.3 s after the fourth";
}

TEST_F(ToolsTest, TheFifthPimpleStartsThePimpleFinishAndTheTweezersGo) {
    GameObject& tweezers = build(R"({"name": "Tweezers", "components": [{"type": "BoxCollider2D", "size": [1, 1]}, {"type": "Drag"}],
        "children": [{"name": "teuzer1", "components": [{"type": "BoxCollider2D", "size": [0.2, 0.2], "moving": true, "receivesPointer": false}]}]})");
    // Here Collision1 sits on the pimples and not on the tool as in the cream test, so the same
    // component is tried from the other side of the contact.
    build(R"({"name": "Pimples", "children": [{"repeat": {"count": 5, "origin": [3, 0], "step": [2, 0]}, "name": "pimple{i}",
              "components": [{"type": "BoxCollider2D", "size": [0.3, 0.3]}, {"type": "Collision1"}]}]})");
    for (int n : {55, 56, 86}) item(n).setActive(false);
    step();
    gm().i = 0;
    for (int k = 0; k < 5; ++k) {
        tweezers.transform().setPosition({3.0f + 2 * k, 0, 0});
        step();
        EXPECT_EQ(gm().i, k + 1);
        EXPECT_EQ(tweezers.getComponent<Drag>(), nullptr) << "its drag goes with each pluck";
        if (k < 4) tweezers.addComponent<Drag>();  // what Enable_drage gives back
    }
    EXPECT_TRUE(on(86));
    EXPECT_EQ(asmrPlays(9), 5);
    // The checks step through one timeline: 180 frames is 3 s, after the cue but before the
    // tweezers go; 12 more reach 3.2 s; 40 more reach about 3.9 s, by when the two items and the
    // second cue have come.
    frames(60 * 3);
    EXPECT_EQ(asmrPlays(3), 1) << "the cue at 2.7 s";
    EXPECT_FALSE(on(55));
    frames(12);
    EXPECT_EQ(engine.findByPath("Tweezers"), nullptr) << "gone at 3.2 s";
    frames(40);
    EXPECT_TRUE(on(55) && on(56));
    EXPECT_EQ(asmrPlays(3), 2);
}

TEST_F(ToolsTest, TheSpriteFillingButtonCountsToThreeAndEmptiesItself) {
    for (int press = 1; press <= 3; ++press) {
        // Each press gets a new button, since the last one switched itself off. The count of three
        // must therefore outlive any single button.
        GameObject& b = build(R"({"name": "Fill", "components": [{"type": "Image", "fields": {"type": "Filled"}}, {"type": "Button"},
                                  {"type": "SPritefilling"}], "children": [{"name": "a"}, {"name": "Hint"}]})");
        // Cleared on every round, so that seeing it on after the third press cannot be left over
        // from an earlier one.
        item(12).setActive(false);
        need<SPritefilling>(b).Fillspriteanimm();
        EXPECT_FALSE(need<Button>(b).interactable);
        EXPECT_FALSE(b.child(1)->activeSelf());
        EXPECT_EQ(on(12), press == 3) << "press " << press;
        // The emptying runs over time, so about 1.6 s pass before the button is expected to be
        // inactive.
        frames(95);
        EXPECT_FALSE(b.activeSelf()) << "emptied to 0.1 and gone";
    }
}

TEST_F(ToolsTest, TheAnimationEventsDriveTheControllerOn) {
    GameObject& carrier = build(R"({"name": "Anim", "components": [{"type": "Animator"}, {"type": "Animatorfunctions"}]})");
    auto& events = need<Animatorfunctions>(carrier);
    events.Enablecheck1();
    events.Enablecheck2();
    EXPECT_TRUE(gm().check10 && gm().check11);
    EXPECT_TRUE(carrier.activeSelf()) << "the gates do not switch their carrier off";
    m->Pickercounter = 0;
    events.FInishpicker();
    EXPECT_EQ(m->Pickercounter, 1);
    EXPECT_FALSE(carrier.activeSelf());
    // FInishLens1: with check1 set it brings items 27 and 28 and clears the flag.
    for (int n : {27, 28}) item(n).setActive(false);
    // The picker event switched the carrier off, so it is made active again before the next event
    // is tried.
    carrier.setActive(true);
    gm().check1 = true;
    events.FInishLens1();
    EXPECT_TRUE(on(27) && on(28));
    EXPECT_FALSE(gm().check1);
    // Finishlastanim: the towel pieces go, the blink comes back, the marker shows.
    for (int n : {25, 26, 82, 65, 66}) item(n).setActive(true);
    item(84).setActive(false);
    m->Animdisable = true;
    carrier.setActive(true);
    events.Finishlastanim();
    for (int n : {25, 26, 82, 65, 66}) EXPECT_FALSE(on(n)) << n;
    EXPECT_TRUE(on(84));
    EXPECT_FALSE(m->Animdisable);
    EXPECT_TRUE(need<BlinkEffectCanvas>(item(30)).enabled());
}

TEST_F(ToolsTest, VolumeMutesTheOwnSourceAndLoops0And1AndIsKept) {
    auto& sm = *ASMR_SoundManager::Instance;
    sm.SoundOff(true);
    // The stored value is a mute flag in spite of its key: 1 means silent and 0 means sound on.
    EXPECT_EQ(engine.settings().getInt("Volume"), 1);
    EXPECT_TRUE(need<AudioSource>(sm.gameObject()).mute);
    EXPECT_TRUE(loop(0).mute && loop(1).mute);
    EXPECT_FALSE(loop(2).mute || loop(3).mute);
    sm.SoundOff(false);
    EXPECT_EQ(engine.settings().getInt("Volume"), 0);
    EXPECT_FALSE(loop(0).mute);
    // One index above the list and one below it: both calls must return quietly and leave the
    // record of played clips empty.
    sm.PlaySound(13);
    sm.PlaySound(-1);
    EXPECT_EQ(played.size(), 0u) << "no clip outside the list";
}

}  // namespace
}  // namespace spa::asmrtest
