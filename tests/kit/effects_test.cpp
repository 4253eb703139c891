// The feedback effects: which hash tween each one starts and from where, the tutorial hand's
// swipe, the steady spin, the pulse, the blinking eyes, the side-press tweens and the nudge.
#include "kit/effects.hpp"
#include "kit_test_support.hpp"
#include "shell/game_manager.hpp"

namespace spa::kittest {
namespace {

// The fixture and tests below build effect objects from scene text, run frames of a known length
// and compare the resulting tween, transform or colour with numbers worked out by hand. Tween
// effects are checked through the HashTweenComponent they leave on their object, whose parameters
// sameParams compares; the others are checked by where the object stands after a count of frames.
// GameManager1 is shared state outside the test's engine, so i_check10 is cleared before and after
// a test, and a blink test that sets it cannot change the next one. SetUp runs the base first and
// TearDown runs it last.
class EffectsTest : public KitWorld {
protected:
    void SetUp() override {
        KitWorld::SetUp();
        GameManager1::Instance().i_check10 = false;
    }
    void TearDown() override {
        GameManager1::Instance().i_check10 = false;
        KitWorld::TearDown();
    }
};

// Numbers in a tween's parameters are compared to a thousandth.
::testing::AssertionResult sameParams(const Json& got, const Json& want) {
    // Equal sizes here, together with the lookup of each wanted key below, mean the two key sets
    // are the same, so an extra parameter fails as surely as a missing one.
    if (!got.is_object() || got.size() != want.size())
        return ::testing::AssertionFailure() << "got " << got.dump() << ", want " << want.dump();
    for (auto it = want.begin(); it != want.end(); ++it) {
        if (!got.contains(it.key())) return ::testing::AssertionFailure() << "no \"" << it.key() << "\" in " << got.dump();
        const Json& g = got[it.key()];
        const Json& w = it.value();
        bool same = g == w;
        // Both sides are read as double, so a whole number matches its decimal form, and a value
        // that went through float, such as 0.98, still passes.
        if (g.is_number() && w.is_number()) same = std::fabs(g.get<double>() - w.get<double>()) < 1e-3;
        // Arrays of equal length are compared element by element with the same tolerance. Elements
        // are read as numbers, so this suits vectors such as a position; arrays of unequal length
        // keep the false result of the plain comparison.
        if (g.is_array() && w.is_array() && g.size() == w.size()) {
            same = true;
            for (std::size_t i = 0; i < g.size(); ++i) same = same && std::fabs(g[i].get<double>() - w[i].get<double>()) < 1e-3;
        }
        if (!same) return ::testing::AssertionFailure() << it.key() << ": got " << g.dump() << ", want " << w.dump();
    }
    return ::testing::AssertionSuccess();
}

// The targets depend on the start given to the objects. DownArrowEffect, for example, expects y
// 1.7, which is 0.3 below the start of 2, and depth 0 in place of 3; scalling expects 2.13 and
// 3.13, which is 0.13 above the scale of 2 and 3.
TEST_F(EffectsTest, EachEffectStartsItsTweenFromWhereTheObjectIs) {
    struct Case {
        const char* cls;
        const char* fields;  // extra content fields
        const char* method;
        Json params;         // the names as the tween library keeps them (lower case)
    };
    // Every object starts at (1, 2, 3), scale (2, 3, 1).
    const std::vector<Case> cases{
        {"ArrowEffect", "", "scaleTo", {{"x", 0.98}, {"looptype", "pingPong"}, {"speed", 0.1}, {"easetype", "linear"}}},
        {"ButtonEffect", "", "rotateTo", {{"z", -5}, {"looptype", "pingPong"}, {"speed", 45}, {"easetype", "linear"}}},
        {"ButtonEffect1", "", "rotateTo", {{"z", -5}, {"looptype", "pingPong"}, {"speed", 15}, {"easetype", "linear"}}},
        {"CloudMovement", "", "moveTo", {{"x", 12.78}, {"easetype", "linear"}, {"time", 30}}},
        {"DownArrowEffect", "", "moveTo",
         {{"position", {1, 1.7, 0}}, {"easetype", "easeOutSine"}, {"time", 0.5}, {"looptype", "pingPong"}}},
        {"DownHandEffect", "", "moveTo",
         {{"position", {1, 1.3, 0}}, {"easetype", "easeOutSine"}, {"time", 0.5}, {"looptype", "pingPong"}}},
        {"Frontarroweffect", "", "moveTo",
         {{"position", {0.8, 2, 0}}, {"easetype", "easeOutSine"}, {"time", 0.5}, {"looptype", "pingPong"}}},
        {"LeftArrowEffect", "", "moveTo",
         {{"position", {1.2, 2, 0}}, {"easetype", "easeOutSine"}, {"time", 0.5}, {"looptype", "pingPong"}}},
        {"Jumpingeffect", "", "moveTo",
         {{"position", {1, 1.86, 0}}, {"easetype", "easeOutSine"}, {"time", 0.1}, {"looptype", "pingPong"}}},
        {"Toandfro1", "", "moveTo", {{"position", {3, 2, 0}}, {"easetype", "easeOutSine"}, {"time", 0.5}, {"looptype", "pingPong"}}},
        {"punchScale", R"(, "x": 0.3, "y": 0.2, "time": 0.8)", "punchScale", {{"x", 0.3}, {"y", 0.2}, {"time", 0.8}, {"looptype", "loop"}}},
        {"PlayButtonTween", "", "scaleTo", {{"scale", {1.06, 1.06, 0}}, {"time", 0.5}, {"easetype", "linear"}, {"looptype", "pingPong"}}},
        {"ScaleBtnEffect", "", "scaleTo", {{"scale", {2.1, 3.1, 0}}, {"easetype", "linear"}, {"time", 0.5}, {"looptype", "pingPong"}}},
        {"Scallings", "", "scaleTo", {{"scale", {2.1, 3.1, 1}}, {"easetype", "linear"}, {"time", 0.5}, {"looptype", "pingPong"}}},
        {"scalling", "", "scaleTo", {{"scale", {2.13, 3.13, 0}}, {"easetype", "linear"}, {"time", 0.76}, {"looptype", "pingPong"}}},
        {"RotationAnim", "", "rotateBy", {{"z", -360}, {"looptype", "loop"}, {"speed", 120}, {"easetype", "linear"}}},
        {"CloudEffect", R"(, "finalx": -9, "finaly": 1, "initialx": 9, "initialy": 2, "time": 20)", "moveTo",
         {{"x", -9}, {"y", 1}, {"time", 20}, {"easetype", "linear"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        // The fields text is pasted straight after the closing quote of the class name, so a row
        // that has extra fields must begin them with a comma.
        GameObject& o = build(std::string(R"({"name": "Fx", "position": [1, 2, 3], "scale": [2, 3, 1], "components": [{"type": ")") +
                              c.cls + "\"" + c.fields + "}]}");
        frame();  // first run
        auto tweens = o.getComponents<HashTweenComponent>();
        // This has to be an ASSERT, since the lines below index the first tween and would read
        // past an empty list.
        ASSERT_EQ(tweens.size(), 1u);
        EXPECT_EQ(tweens[0]->method, c.method);
        // The tween keeps its parameters as JSON text, so they are parsed before the comparison.
        EXPECT_TRUE(sameParams(Json::parse(tweens[0]->args), c.params));
        // The rows reuse the name Fx, so the old object and its tween are removed, and a frame
        // run, before the next row builds its own.
        engine.destroy(o);
        frame();
    }
}

// The start of 10 plus 5 gives 15 after the first frame, with no rocking yet. The second frame
// moves 45 / 60 = 0.75 degrees toward -5, which leaves 14.25.
TEST_F(EffectsTest, AButtonIsTurnedFiveDegreesBeforeItRocks) {
    GameObject& o = build(R"({"name": "Button", "rotation": 10, "components": [{"type": "ButtonEffect"}]})");
    frame();  // first run: turned
    EXPECT_NEAR(o.transform().localEulerAngles().z, 15, 1e-3);
    frame();  // and rocking towards -5 at 45 degrees per second
    EXPECT_NEAR(o.transform().localEulerAngles().z, 15 - 45.0f / 60, 1e-3);
}

// Five frames are 0.083 s, still inside the wait, and seven are 0.117 s, past it. The sixth would
// land on 0.1 s itself, where rounding could decide, so it is not checked. The target is the start
// plus the axes: 1 + 0.5 = 1.5 and 2 - 1 = 1.
TEST_F(EffectsTest, TheIndicatorWaitsATenthOfASecond) {
    GameObject& o = build(R"({"name": "Fx", "position": [1, 2], "components": [
                                 {"type": "IndicatorEffect", "xAxis": 0.5, "yAxis": -1, "time": 2}]})");
    frames(5);
    EXPECT_TRUE(o.getComponents<HashTweenComponent>().empty());
    frames(2);
    auto tweens = o.getComponents<HashTweenComponent>();
    ASSERT_EQ(tweens.size(), 1u);
    EXPECT_TRUE(sameParams(Json::parse(tweens[0]->args),
                           {{"x", 1.5}, {"y", 1}, {"time", 2}, {"easetype", "linear"}, {"looptype", "pingPong"}}));
}

TEST_F(EffectsTest, TheCloudCrossesAndStartsOver) {
    GameObject& o = build(R"({"name": "Cloud", "position": [9, 2], "components": [
                                 {"type": "CloudEffect", "finalx": -9, "finaly": 2, "initialx": 9, "initialy": 2, "time": 1}]})");
    // The crossing covers 18 units in one second, or 0.3 a frame. The tolerance of 0.35 therefore
    // allows the tween to be one frame early or late.
    frames(30);
    EXPECT_NEAR(o.transform().position().x, 0, 0.35f);  // half way, linear
    // That makes 61 frames: one second for the crossing and one more frame in which the cloud is
    // put back at x 9.
    frames(31);
    EXPECT_NEAR(o.transform().position().x, 9, 1e-3) << "back at the start after one crossing";
    frames(30);
    EXPECT_NEAR(o.transform().position().x, 0, 0.35f) << "and crossing again";
    // A crossing that takes no time is refused once instead of restarting every frame.
    GameObject& still = build(R"({"name": "Still", "components": [{"type": "CloudEffect", "time": 0}]})");
    frames(3);
    EXPECT_TRUE(still.getComponents<HashTweenComponent>().empty());
}

// Running fps frames of 1/fps seconds is one second at any rate, so the turn about y must be 100
// degrees, then 150 after another half second. The rates are even numbers, which keeps fps / 2 an
// exact half second.
TEST_F(EffectsTest, RotateTurnsAHundredDegreesASecondAtAnyFrameRate) {
    for (int fps : {30, 60, 144}) {
        SCOPED_TRACE(fps);
        GameObject& o = engine.createObject("Spinner");
        o.transform().setLocalEulerAngles({10, 20, 30});
        o.addComponent<Rotate>();
        frames(fps, 1.0 / fps);
        EXPECT_NEAR(o.transform().localEulerAngles().y - 20, 100, 1e-2);
        frames(fps / 2, 1.0 / fps);
        EXPECT_NEAR(o.transform().localEulerAngles().y - 20, 150, 1e-2);
        // The x and z angles are compared exactly, because a turn about y has no reason to write
        // them back changed.
        EXPECT_EQ(o.transform().localEulerAngles().x, 10);
        EXPECT_EQ(o.transform().localEulerAngles().z, 30);
        engine.destroy(o);
        frame();
    }
}

TEST_F(EffectsTest, ThePulseSquashesOnceEachTimeItIsEnabledFromTheSameRest) {
    GameObject& o = build(R"({"name": "Button", "scale": [2, 2, 1], "components": [{"type": "PulseEffect"}]})");
    auto& pulse = need<PulseEffect>(o);
    // The second round begins from a scale caught between rest and peak. It can reach the same
    // peak of (2.2, 1.9, 1) only if the pulse works from the remembered rest scale of 2; starting
    // from the current scale would let the button grow with each interruption.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        frames(30);  // 0.2 s delay + 0.3 s
        expectNear(o.transform().localScale(), {2.2f, 1.9f, 1});
        // Nine frames are 0.15 s into the way back, so x must lie strictly between the rest of 2
        // and the peak of 2.2.
        frames(9);
        EXPECT_GT(o.transform().localScale().x, 2.01f);
        EXPECT_LT(o.transform().localScale().x, 2.19f);
        pulse.setEnabled(false);  // switched off and on in the middle of the way back
        pulse.setEnabled(true);
    }
    // Switching it back on at the end of the second round started a third pulse. One second lets
    // that one finish and settle at rest, and the next second shows that no further pulse follows.
    frames(60);
    expectNear(o.transform().localScale(), {2, 2, 1});
    frames(60);
    expectNear(o.transform().localScale(), {2, 2, 1});  // it plays once
}

// Half a second at 120 degrees per second is 60 degrees, negative because the turn is by -360. One
// frame is 2 degrees, so the tolerance of 2.5 covers a start that is a frame late.
TEST_F(EffectsTest, RotationAnimStartsAgainEachTimeItsObjectIsActivated) {
    GameObject& o = build(R"({"name": "Sun", "components": [{"type": "RotationAnim"}]})");
    frames(30);
    const float turned = o.transform().localEulerAngles().z;
    EXPECT_NEAR(turned, -60, 2.5f);  // 120 degrees per second
    o.setActive(false);
    frames(30);
    EXPECT_EQ(o.transform().localEulerAngles().z, turned) << "paused while inactive";
    o.setActive(true);
    frames(30);
    // The turn is relative, so after activation it goes on from the angle it stopped at and adds
    // another -60.
    EXPECT_NEAR(o.transform().localEulerAngles().z, turned - 60, 2.5f);
    // Starting again must not leave the earlier tween beside the new one, or two would turn the
    // object at once.
    EXPECT_EQ(o.getComponents<HashTweenComponent>().size(), 1u);
}

// ---- the tutorial hand -----------------------------------------------------------------------

class HandTutorialTest : public EffectsTest {
protected:
    // Builds the tutorial with its two points and its hand in one go, so that the names in
    // handObj, posA and posB find their objects. It makes four root objects, and a test that calls
    // it again must first destroy all four, because handX looks the hand up by name.
    GameObject& hand(Vec2 a, Vec2 b) {
        auto at = [](Vec2 p) { return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + "]"; };
        build(R"({"name": "Tutorial", "components": [{"type": "HandTutorial", "handObj": "Hand", "posA": "A", "posB": "B"}]},
                 {"name": "A", "position": )" + at(a) + R"(}, {"name": "B", "position": )" + at(b) + R"(}, {"name": "Hand"})");
        return *engine.findByPath("Tutorial");
    }
    float handX() { return engine.findByPath("Hand")->transform().position().x; }
};

TEST_F(HandTutorialTest, CoversTheFrameTimeOfTheWayTowardBAndThreeTimesThatBack) {
    for (int fps : {60, 30}) {
        SCOPED_TRACE(fps);
        // At 60 frames per second f is 1/60, so 0.983 of the remaining way is left after a frame
        // toward B and 0.95 after a frame back; at 30 it is 0.967 and 0.9.
        const float f = 1.0f / fps;  // speed 10 x smooth 0.1 x the frame time
        GameObject& t = hand({0, 0}, {10, 0});
        // The first sample is taken before any frame is run, so xs[i] is the hand's place after i
        // frames.
        std::vector<float> xs{handX()};
        // Forty seconds is ample. Shrinking 10 to 0.2 at this pace takes about 3.9 s toward B and
        // about 1.3 s back, so the samples hold several round trips.
        for (int i = 0; i < 40 * fps; ++i) {
            frame(1.0 / fps);
            xs.push_back(handX());
        }
        // Toward B: each frame takes f of what is left.
        for (int i = 1; i < 20; ++i) EXPECT_NEAR((10 - xs[i + 1]) / (10 - xs[i]), 1 - f, 1e-4) << "frame " << i;
        // The turn: the first frame whose position is farther from B than the one before.
        std::size_t turn = 1;
        while (turn < xs.size() && xs[turn] >= xs[turn - 1]) ++turn;
        // Without a turn the index would equal the size, and the reads that follow would run off
        // the samples.
        ASSERT_LT(turn, xs.size());
        // One frame's check finds it close enough, without moving; the next one starts back.
        EXPECT_LE(10 - xs[turn - 1], 0.2f);
        EXPECT_EQ(xs[turn - 1], xs[turn - 2]);
        // Samples turn-2 and turn-1 are the same place, within 0.2 of B, while turn-3 is still
        // outside. Exactly one frame is thus spent on the check.
        EXPECT_GT(10 - xs[turn - 3], 0.2f);
        // A is at x 0, so x itself is the distance left, and its ratio from frame to frame gives
        // the share covered.
        for (std::size_t i = turn; i < turn + 10; ++i) EXPECT_NEAR(xs[i + 1] / xs[i], 1 - 3 * f, 1e-4) << "frame " << i;
        // And again toward B once it is back at A.
        std::size_t back = turn;
        while (back < xs.size() && xs[back] <= xs[back - 1]) ++back;
        ASSERT_LT(back, xs.size());
        EXPECT_LE(xs[back - 1], 0.2f);
        // The same single resting frame is expected at A before the hand sets off again.
        EXPECT_EQ(xs[back - 1], xs[back - 2]);
        EXPECT_NEAR((10 - xs[back + 1]) / (10 - xs[back]), 1 - f, 1e-4);
        engine.destroy(t);
        for (const char* n : {"A", "B", "Hand"}) engine.destroy(*engine.findByPath(n));
        frame();
    }
}

// The points are 0.1 and 0.05 apart, a distance of about 0.11, which is under the 0.2 threshold.
// Either point counts as reached from the other, so the hand stays at A's x of 1.
TEST_F(HandTutorialTest, PointsCloserThanTheThresholdOnlyAlternateChecks) {
    hand({1, 1}, {1.1f, 1.05f});
    for (int i = 0; i < 20; ++i) {
        frame();
        EXPECT_FLOAT_EQ(handX(), 1);
    }
}

TEST_F(HandTutorialTest, StopAllStopsAndHidesTheHandAndActivationStartsAgain) {
    GameObject& t = hand({0, 0}, {10, 0});
    auto& tut = need<HandTutorial>(t);
    frames(10);
    EXPECT_EQ(HandTutorial::Instance.get(), &tut);
    EXPECT_EQ(callOperation(tut, "StopAll", nullptr), "");
    GameObject& h = *engine.findByPath("Hand");
    EXPECT_FALSE(h.activeSelf());
    const float x = handX();
    frames(10);
    // The hand's place is compared exactly after ten more frames: hiding it is not enough, the
    // movement has to end too.
    EXPECT_EQ(handX(), x);
    h.setActive(true);
    t.setActive(false);
    t.setActive(true);  // activated again: from A, and the first step at once
    // No frame runs between activation and this check, so the step was made by the activation
    // itself: 10 units from A to B times 1/60.
    EXPECT_NEAR(handX(), 10.0f / 60, 1e-4);
}

TEST_F(HandTutorialTest, MissingPointsAreReportedAndNothingMoves) {
    GameObject& t = build(R"({"name": "Tutorial", "components": [{"type": "HandTutorial"}]})");
    frames(3);
    EXPECT_TRUE(t.activeSelf());
}

// ---- blinking eyes ---------------------------------------------------------------------------

class BlinkTest : public EffectsTest {
protected:
    // The base SetUp must come first, as it clears the flag that the blinking reads when the eye
    // goes live.
    void SetUp() override {
        EffectsTest::SetUp();
        eye = &build(R"({"name": "Eye", "components": [{"type": "Image"}, {"type": "BlinkEffectCanvas", "BlinktimeOff": 0.5, "BlinktimeOn": 1}],
                         "children": [{"name": "Lid", "components": [{"type": "Image"}]}]})");
    }
    // The alpha of the eye and its child, which always agree.
    float alpha() {
        // Reads the parent's alpha and, in passing, checks that the child has the same, so each
        // call in the tests covers both images.
        const float a = need<Image>(*eye).color.a;
        EXPECT_EQ(need<Image>(*eye->child(0)).color.a, a);
        return a;
    }
    // The engine owns this object, and the engine is a member of the fixture, so the pointer holds
    // for the whole test.
    GameObject* eye = nullptr;
};

// The eyes are hidden from the moment they go live. Frame 29 is 0.483 s, still hidden; frame 31 is
// 0.517 s, shown; frame 89 is 1.483 s, still shown; frame 91 is 1.517 s, hidden again.
TEST_F(BlinkTest, HiddenForOffAndShownForOnOverAndOver) {
    EXPECT_EQ(alpha(), 0);
    frames(29);
    EXPECT_EQ(alpha(), 0);
    frames(2);  // 0.5 s, and the second blink one frame behind it
    EXPECT_EQ(alpha(), 1);
    frames(58);
    EXPECT_EQ(alpha(), 1);
    frames(2);  // 1.5 s: a new cycle
    EXPECT_EQ(alpha(), 0);
    // Blinking changes alpha and must leave the colour itself as it was.
    EXPECT_EQ(need<Image>(*eye).color.r, 1);
}

TEST_F(BlinkTest, StopsAtTheStartOfItsNextCycleOnceTheFlagIsSet) {
    frames(45);  // shown, in the middle of the 1 s
    ASSERT_EQ(alpha(), 1);
    GameManager1::Instance().i_check10 = true;
    // Five seconds is more than three cycles of 1.5 s, so a blink that went on would have been
    // well under way.
    frames(300);
    EXPECT_EQ(alpha(), 1) << "the next cycle ended before hiding the eyes";
}

// The flag is set 0.167 s into the hidden half second. By frame 40, at 0.667 s, the eyes must be
// open: stopping at once would have left them invisible for good.
TEST_F(BlinkTest, AFlagSetWhileHiddenStillOpensTheEyesFirst) {
    frames(10);
    ASSERT_EQ(alpha(), 0);
    GameManager1::Instance().i_check10 = true;
    frames(30);
    EXPECT_EQ(alpha(), 1);
    frames(300);
    EXPECT_EQ(alpha(), 1);
}

TEST_F(BlinkTest, EnabledWhileTheFlagIsSetLeavesTheImagesAlone) {
    GameObject& other = build(R"({"name": "Other", "components": [{"type": "Image", "color": [1, 0.5, 0.5, 0.3]},
                                     {"type": "BlinkEffectCanvas", "enabled": false}],
                                  "children": [{"name": "Lid", "components": [{"type": "Image", "color": [1, 0.5, 0.5, 0.3]}]}]})");
    // The flag is set before the component is enabled, so its first cycle already finds it. An
    // alpha of 0.3 is neither hidden nor shown, and a write of either value would be noticed.
    GameManager1::Instance().i_check10 = true;
    need<BlinkEffectCanvas>(other).setEnabled(true);
    frames(200);
    EXPECT_EQ(need<Image>(other).color, (Color{1, 0.5f, 0.5f, 0.3f}));
    EXPECT_EQ(need<Image>(*other.child(0)).color, (Color{1, 0.5f, 0.5f, 0.3f}));
}

// ---- side presses and the nudge --------------------------------------------------------------

TEST_F(EffectsTest, SidePressesRestartTheirTweensAroundTheMiddleOfTheScreen) {
    GameObject& o = build(R"({"name": "Curtain", "components": [{"type": "Inputscript"},
        {"type": "TweenAnimation", "id": "rightpos", "autoPlay": false, "to": [1, 0], "relative": true},
        {"type": "TweenAnimation", "id": "leftpos", "autoPlay": false, "to": [-1, 0], "relative": true, "allowDuplicate": true},
        {"type": "TweenAnimation", "id": "defaultpos", "autoPlay": false, "to": [0, 0], "allowDuplicate": true}]})");
    // The middle of the screen is worked out by the time one frame has run: half of 1280 is 640.
    frame();
    EXPECT_FLOAT_EQ(need<Inputscript>(o).screenCenterX, 640);
    // Joins the ids of the tweens now playing in a fixed order, so one string comparison also
    // shows that the others are not playing.
    auto playing = [&] {
        std::string s;
        for (const char* id : {"rightpos", "leftpos", "defaultpos"})
            if (TweenAnimation::isPlaying(o, id)) s += id;
        return s;
    };
    engine.pointerDown({900, 300});
    frame();
    EXPECT_EQ(playing(), "rightpos");
    engine.pointerUp({900, 300});
    frame();
    // The release starts the way back while the sideways tween is still running, so both are
    // listed.
    EXPECT_EQ(playing(), "rightposdefaultpos");
    // Tweens outlive the press that began them, so they are ended here to let the next press be
    // judged alone.
    for (const char* id : {"rightpos", "leftpos", "defaultpos"}) TweenAnimation::kill(o, id);
    engine.pointerDown({300, 300});
    frame();
    EXPECT_EQ(playing(), "leftpos");
    engine.pointerUp({300, 300});
    frame();
    for (const char* id : {"rightpos", "leftpos", "defaultpos"}) TweenAnimation::kill(o, id);
    engine.pointerDown({640, 300});  // on the line itself: neither side
    frame();
    EXPECT_EQ(playing(), "");
}

// The nudge adds 0.01 to x, keeps y and sets the depth of 3 to 0.
TEST_F(EffectsTest, TheNudgeMovesARightAndFlattensDepth) {
    GameObject& o = build(R"({"name": "Thing", "position": [1, 2, 3], "components": [{"type": "Testscript"}]})");
    EXPECT_EQ(callOperation(need<Testscript>(o), "Testssss", nullptr), "");
    expectNear(o.transform().position(), {1.01f, 2, 0});
}

}  // namespace
}  // namespace spa::kittest
