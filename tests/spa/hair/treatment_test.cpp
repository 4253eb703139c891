// The hair spa's seven treatment components, each in a small scene of its own targets with the
// hair spa's controller, slider and sound manager: the counted tools (tweezers, remover, shampoo,
// shower) finish exactly on their last target and never with one target too few; the rate tools
// (towel, dryer, brush) finish on the physics step in which their progress reaches 1; the eyes
// shut and open with the shampoo and the shower, and the bar's blink never reopens them; overlaps
// of other names, and the half of a carried-and-treating tool that is not its tip, change
// nothing; the dryer's two looks and the shampoo bottle's tilt.
#include <cmath>
#include <sstream>

#include "kit/stage_scene.hpp"
#include "platform/sprite_renderer.hpp"
#include "spa/hair/brush.hpp"
#include "spa/hair/dryer.hpp"
#include "spa/hair/remover.hpp"
#include "spa/hair/shampoo.hpp"
#include "spa/hair/shower.hpp"
#include "spa/hair/stage.hpp"
#include "spa/hair/towel.hpp"
#include "spa/hair/web_tweezers.hpp"

namespace spa::kittest {
namespace {

// One tool that finishes after a fixed number of hits. The count is where its counter starts, step
// is what each hit adds to the slider, and opens is the button that must come on at the end, so
// the stage under test is opens - 1. The eyes flag marks the two tools that shut the eyes; the
// tests also take it to mean that the targets carry the bubble tag.
struct CountedRow {
    const char* cls;
    const char* tip;     // the tip's object name
    const char* target;  // a target's name and tag, as scene keys
    const char* name;    // a target's name
    const char* fields;  // the class's own fields beyond the shared ones
    int count;
    float step;
    int opens;
    bool eyes;
};
void PrintTo(const CountedRow& r, std::ostream* os) { *os << r.cls; }

// One tool whose progress grows with the time it rests on its target. The rate is per second, so a
// physics step of 0.02 s adds rate x 0.02: 0.006 for the dryer's 0.3.
struct RateRow {
    const char* cls;
    const char* tip;
    const char* target;
    const char* fields;
    float rate;
    bool fades;  // the target's picture fades at the same rate
    int opens;   // -1: the last stage, nothing opens
};
void PrintTo(const RateRow& r, std::ostream* os) { *os << r.cls; }

// Shared room for the tool tests. buildScene must run before touch, tool, target, slider or
// buttonOn, because these use objects it creates; the tests that lay out their own scene with
// build leave tipObject null.
class HairToolScene : public StageRoomTest {
protected:
    void SetUp() override {
        StageRoomTest::SetUp();
        treatment::forgetMissing();
        addSoundManager();
        addHaptics();
        ads = &addAds();
    }
    // The controller with eight tool buttons, the slider, the tool bar, the eyes, the icon and
    // the particles; the targets in a row from (0, 0), one unit apart; the tip at (0, -5).
    void buildScene(const char* cls, const char* tip, const char* target, int targets, const char* fields) {
        std::ostringstream s;
        s << R"({"name": "Progress", "active": false, "components": [{"type": "Slider"}]},
               {"name": "Slider", "components": [{"type": "ToolSlider", "ProgressBar": "Progress"}]},
               {"name": "Bar", "components": [{"type": "TweenAnimation", "id": "Forward", "autoPlay": false, "to": [0, 1], "relative": true}]},
               {"name": "Open"}, {"name": "Shut", "active": false},
               {"name": "Icon", "components": [{"type": "Image", "color": [0.2, 0.4, 0.6, 1]}, {"type": "Button"}]},
               {"name": "Before", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
               {"name": "After", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
               {"name": "Final", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
               {"name": "Forward", "active": false}, {"name": "Hair"}, {"name": "Frizz", "active": false}, {"name": "Brush", "active": false},
               {"name": "Dust"}, {"name": "Wet", "active": false},
               {"name": "Locks", "children": [{"repeat": {"count": 2}, "name": "Lock", "components": [{"type": "Animator"}]}]},
               {"name": "Targets", "children": [)";
        // Target k sits at (k, 0). With both radii 0.2 the tip reaches 0.4, less than the spacing
        // of 1, so resting on one target cannot also hit its neighbour.
        if (targets > 0)
            s << R"({"repeat": {"count": )" << targets << R"(, "origin": [0, 0], "step": [1, 0]}, )" << target
              << R"(, "components": [{"type": "CircleCollider2D", "radius": 0.2},
                   {"type": "SpriteRenderer", "enabled": false, "sprite": "shared/soap_bubble"}]})";
        s << R"(]}, {"name": "Tool", "children": [{"name": ")" << tip << R"(", "position": [0, -5], "components": [
                   {"type": "CircleCollider2D", "radius": 0.2},
                   {"type": ")" << cls << R"(", "Before": "Before", "After": "After", )" << fields << R"(}]}]},
               {"name": "Tools", "children": [)";
        for (int i = 0; i < 8; ++i) s << (i ? "," : "") << R"({"name": "Tool)" << i << R"(", "components": [{"type": "Button"}]})";
        s << R"(]}, {"name": "Controller", "components": [{"type": "HairBarController", "MovingScroll": "Bar",
                 "ToolsDrag": ["Tools/Tool0", "Tools/Tool1", "Tools/Tool2", "Tools/Tool3", "Tools/Tool4", "Tools/Tool5",
                               "Tools/Tool6", "Tools/Tool7"]}]})";
        build(s.str());
        tipObject = engine.findByPath(std::string("Tool/") + tip);
        ASSERT_NE(tipObject, nullptr);
        frame();
    }
    // Brings the tip onto target k and then five units below the row, so that a later touch of the
    // same target is a new contact. Two frames of 1/60 s last longer than one physics step of 0.02
    // s, so at least one step sees the overlap.
    void touch(int k) {
        tipObject->transform().setPosition({static_cast<float>(k), 0, 0});
        frames(2);
        tipObject->transform().setPosition({static_cast<float>(k), -5, 0});
        frames(1);
    }
    // Asks for the state in the hierarchy, so an object under a switched-off parent counts as
    // hidden even if its own flag is on. A path that finds nothing also gives false.
    bool activeAt(const std::string& path) {
        GameObject* o = engine.findByPath(path);
        return o && o->activeInHierarchy();
    }
    bool buttonOn(int stage) { return need<Button>(*engine.findByPath("Tools/Tool" + std::to_string(stage))).enabled(); }
    float slider() { return need<Slider>(*engine.findByPath("Progress")).value(); }
    template <class T> T& tool() { return need<T>(*tipObject); }
    // Found by position in the list, not by name, so it still works after a test has renamed the
    // targets.
    GameObject& target(int k) { return *engine.findByPath("Targets")->child(k); }

    CountingAds* ads = nullptr;
    GameObject* tipObject = nullptr;
};

// ---- the counted tools -------------------------------------------------------------------------

class HairCountedTest : public HairToolScene, public ::testing::WithParamInterface<CountedRow> {
protected:
    // Takes the number of targets apart from the row's count, so a test can offer too few. Setting
    // the stage to opens - 1 leaves the button at opens off until the tool itself opens that
    // stage.
    void buildRow(int targets) {
        const CountedRow& r = GetParam();
        buildScene(r.cls, r.tip, r.target, targets, r.fields);
        need<HairBarController>(*engine.findByPath("Controller")).FacialContol(r.opens - 1);
    }
    int counter() {
        const CountedRow& r = GetParam();
        Component* c = tipObject->getComponent(r.cls);
        // HairRemover is cast to its own type and the rest to Treatment. static_cast checks
        // nothing at run time, so a new row whose class does not derive from Treatment needs its
        // own case here.
        return std::string(r.cls) == "HairRemover" ? static_cast<HairRemover*>(c)->counter : static_cast<Treatment*>(c)->counter;
    }
};

const CountedRow kCounted[] = {
    {"WebTweeserColl", "ChildTweezer2", R"("name": "Web")", "Web", R"("Parenttweeser": "Icon", "ChildTweeser": ".")", 5, 0.2f, 1, false},
    {"HairRemover", "ChildHairRemover", R"("name": "ExtraHairs")", "ExtraHairs", R"("Parenttweeser": "Icon", "ChildTweeser": ".")", 14, 0.0714f, 2, false},
    {"HairShampoo", "ShampooParticle", R"("name": "B", "tag": "ShampooBuble")", "B",
     R"("OpenEyes": "Open", "CloseEyes": "Shut", "ParentShampoo": "Icon", "ChildShampoo": ".", "collidersoap": "Targets")", 120, 0.008f, 3, true},
    {"HairShower", "ShampooWaterPart", R"("name": "B", "tag": "ShampooBuble")", "B",
     R"("OpenEyes": "Open", "CloseEyes": "Shut", "parentshower": "Icon", "Chilshower": ".", "Hairdust": "Dust", "ShampooObj": "Targets", "WaterIMG": "Wet")",
     116, 0.01f, 4, true},
};

TEST_P(HairCountedTest, FinishesOnItsLastTargetWithTheSliderAtCountTimesStep) {
    const CountedRow& r = GetParam();
    buildRow(r.count);
    for (int k = 0; k < r.count - 1; ++k) touch(k);
    EXPECT_EQ(counter(), 1);
    EXPECT_FALSE(buttonOn(r.opens));
    if (r.eyes) {
        EXPECT_TRUE(activeAt("Shut")) << "shut since the first target";
        EXPECT_FALSE(activeAt("Open"));
    }
    touch(r.count - 1);
    EXPECT_EQ(counter(), 0);
    EXPECT_TRUE(buttonOn(r.opens)) << "the next stage opened";
    EXPECT_NEAR(slider(), std::min(1.0f, r.count * r.step), 1e-4);
    EXPECT_FALSE(tipObject->activeSelf()) << "the tip is switched off, so the stage cannot finish twice";
    EXPECT_EQ(need<Image>(*engine.findByPath("Icon")).color, (Color{0.2f, 0.4f, 0.6f, 0.7f}));
    if (r.eyes) {
        EXPECT_TRUE(activeAt("Open"));
        EXPECT_FALSE(activeAt("Shut"));
    }
}

TEST_P(HairCountedTest, OneTargetTooFewNeverFinishes) {
    const CountedRow& r = GetParam();
    buildRow(r.count - 1);
    for (int k = 0; k < r.count - 1; ++k) touch(k);
    // The second round makes 2 x (count - 1) contacts in all, 26 for the remover's 14, so a tool
    // that counted repeats would have finished by now.
    for (int k = 0; k < r.count - 1; ++k) touch(k);  // and every one again
    EXPECT_EQ(counter(), 1);
    EXPECT_FALSE(buttonOn(r.opens));
    EXPECT_TRUE(tipObject->activeSelf());
}

TEST_P(HairCountedTest, OtherNamesAndTheToolsOtherHalfChangeNothing) {
    const CountedRow& r = GetParam();
    buildRow(3);
    for (int k = 0; k < 3; ++k) {  // neither a web, a loose hair nor a bubble
        target(k).setTag("Untagged");
        target(k).setName("Other");
    }
    for (int k = 0; k < 3; ++k) touch(k);
    EXPECT_EQ(counter(), r.count);
    if (r.eyes) {
        EXPECT_TRUE(activeAt("Open"));
    }
    // The right target under the wrong own name (the tool's body, not its tip) counts neither.
    GameObject& right = target(0);
    // Target 0 becomes valid again, so the tip's wrong name is the only thing left that can stop
    // the count. tipObject still points to the renamed object, so touch goes on working.
    right.setName(r.name);
    if (r.eyes) right.setTag("ShampooBuble");
    tipObject->setName("Body");
    touch(0);
    EXPECT_EQ(counter(), r.count);
    EXPECT_FALSE(buttonOn(r.opens));
}

INSTANTIATE_TEST_SUITE_P(HairSpa, HairCountedTest, ::testing::ValuesIn(kCounted), [](const auto& p) { return std::string(p.param.cls); });

TEST_F(HairToolScene, TheShampoosLatherWakesTheBubblesForTheShower) {
    buildScene("HairShampoo", "ShampooParticle", R"("name": "B", "tag": "ShampooBuble")", 120,
               R"("OpenEyes": "Open", "CloseEyes": "Shut", "ParentShampoo": "Icon", "ChildShampoo": ".", "collidersoap": "Targets")");
    need<HairBarController>(*engine.findByPath("Controller")).FacialContol(2);
    // Target 7 is taken out of order and touched twice: a counted bubble has its collider off, so
    // the second touch leaves the counter at 120 - 1 = 119.
    touch(7);
    EXPECT_TRUE(target(7).getComponent<SpriteRenderer>()->enabled()) << "its foam shows";
    EXPECT_FALSE(target(7).getComponent<Collider>()->enabled()) << "and it counts once";
    touch(7);
    EXPECT_EQ(tool<HairShampoo>().counter, 119);
    for (int k = 0; k < 120; ++k)
        if (k != 7) touch(k);
    // The last hit must switch every collider back on, since the shower finds the same bubbles
    // through them; just before it, the 119 bubbles already hit had theirs off.
    for (int k = 0; k < 120; ++k) EXPECT_TRUE(target(k).getComponent<Collider>()->enabled()) << k;
    EXPECT_NEAR(tool<HairShampoo>().slideval, 0.96f, 1e-5);
}

TEST_F(HairToolScene, TheShowerWashesOffTheFoamAndShowsTheWetHair) {
    buildScene("HairShower", "ShampooWaterPart", R"("name": "B", "tag": "ShampooBuble")", 120,
               R"("OpenEyes": "Open", "CloseEyes": "Shut", "parentshower": "Icon", "Chilshower": ".", "Hairdust": "Dust", "ShampooObj": "Targets", "WaterIMG": "Wet")");
    need<HairBarController>(*engine.findByPath("Controller")).FacialContol(3);
    // Read after the stage is set, because opening stage 3 makes a request of its own that must
    // not be charged to the shower.
    const int requestsBefore = ads->requests;
    for (int k = 0; k < 100; ++k) touch(k);
    EXPECT_NEAR(slider(), 1, 1e-5) << "full after 100 (a hundred float steps of 0.01 land a hair short)";
    EXPECT_FALSE(buttonOn(4));
    // Sixteen more hits, 100 to 115, bring the contacts to 116. The tool's own progress keeps
    // growing to 1.16 while the slider stays at its maximum, so a full slider does not end the
    // stage.
    for (int k = 100; k < 116; ++k) touch(k);
    EXPECT_EQ(slider(), 1) << "and held there";
    EXPECT_NEAR(tool<HairShower>().slideval, 1.16f, 1e-4);
    EXPECT_TRUE(buttonOn(4));
    EXPECT_FALSE(activeAt("Dust"));
    EXPECT_FALSE(target(119).activeInHierarchy()) << "the foam left over goes with its container";
    EXPECT_TRUE(activeAt("Wet"));
    EXPECT_EQ(ads->requests, requestsBefore) << "the shower itself asks for no ad";
}

// ---- the rate tools ----------------------------------------------------------------------------

class HairRateTest : public HairToolScene, public ::testing::WithParamInterface<RateRow> {};

// At these rates the towel needs 5 s (250 steps of 0.02 s), the dryer about 3.3 s (167 steps) and
// the brush 10 s (500 steps). Tests further down take the fields of rows 0 and 1 by index, so the
// order of the rows matters.
const RateRow kRate[] = {
    {"HairTowel", "ChildTowel", R"("name": "WaterHair")", R"("parenttowel": "Icon", "childtowle": ".")", 0.2f, true, 5},
    {"HairDryerSPA", "ChildHairRemover", R"("name": "DryerObject")",
     R"("ParentDryer": "Icon", "ChildDryer": ".", "hairs": ["Locks/Lock[0]", "Locks/Lock[1]"], "DefaultHair": "Hair", "dryerhair": "Frizz", "HairBursh": "Brush")",
     0.3f, false, 6},
    {"HairBurshSPa", "ChildHairBursh", R"("name": "DryerHair")",
     R"("ParentHairBursh": "Icon", "ChildHairBursh": ".", "finalparticle": "Final", "slideb": "Progress", "forwardbutton": "Forward")", 0.1f, true, -1},
};

// Each class is read through its own type, picked by name with the dryer as the fallback, so a new
// rate tool needs a branch. The copy into a std::string makes == compare the text rather than the
// pointers.
float progressOf(const RateRow& r, GameObject& tip) {
    const std::string cls = r.cls;
    if (cls == "HairTowel") return need<HairTowel>(tip).slideval;
    if (cls == "HairBurshSPa") return need<HairBurshSPa>(tip).slideval;
    return need<HairDryerSPA>(tip).slideval;
}

TEST_P(HairRateTest, FinishesOnTheStepItsProgressReachesOne) {
    const RateRow& r = GetParam();
    buildScene(r.cls, r.tip, r.target, 1, r.fields);
    GameObject& t = *engine.findByPath("Targets")->child(0);
    need<SpriteRenderer>(t).setEnabled(true);
    // The brush opens nothing, so its -1 is turned into its own stage, 6. The request count is
    // read after this call because opening a stage can ask for an ad itself.
    need<HairBarController>(*engine.findByPath("Controller")).FacialContol(r.opens > 0 ? r.opens - 1 : 6);
    const int requestsBefore = ads->requests;
    // The tip stays within 0.05 of the target from here on, well inside the 0.4 reach, so the
    // rubbing does not break the contact.
    tipObject->transform().setPosition({0, 0, 0});
    const float perStep = r.rate * 0.02f;
    // 2000 frames are about 33 s, well over the brush's 10 s, so a tool that fails to finish leads
    // to the assertion after the loop and not to an endless test.
    int guard = 0;
    while (tipObject->activeSelf() && guard++ < 2000) {
        // A frame of 1/60 s holds at most one physics step, so checking before each frame looks at
        // every step's result.
        EXPECT_LT(progressOf(r, *tipObject), 1) << "still at work after its progress reached 1";
        // A child rubs to and fro.
        tipObject->transform().setPosition({(guard % 2) * 0.05f, 0, 0});
        frame();
    }
    ASSERT_FALSE(tipObject->activeSelf()) << "never finished";
    const float p = progressOf(r, *tipObject);
    EXPECT_GE(p, 1);
    // The dryer, for example, ends at 167 x 0.006 = 1.002, and one step less is 0.996.
    EXPECT_LT(p - perStep, 1) << "one step past 1 at most: it ended on the step it got there";
    EXPECT_EQ(slider(), 1);
    if (r.fades) {
        EXPECT_LE(need<SpriteRenderer>(t).color.a, 1e-3) << "faded with the progress";
    }
    if (r.opens > 0) {
        EXPECT_TRUE(buttonOn(r.opens));
        EXPECT_EQ(ads->requests - requestsBefore, r.opens == 5 ? 1 : 0) << "stage 5 asks for one";
    } else {
        // The Icon and Tool6 are separate objects here, so Tool6 stays on from setting stage 6
        // while the Icon's button goes off. Tool7 lies beyond the last stage and would show if the
        // brush opened one more.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(buttonOn(i), i == 6) << "no further stage opened";
        EXPECT_TRUE(activeAt("Forward"));
        EXPECT_FALSE(activeAt("Progress"));
        EXPECT_FALSE(need<Button>(*engine.findByPath("Icon")).enabled()) << "the brush's own button is off";
        EXPECT_EQ(ads->requests - requestsBefore, 1) << "the brush's end asks for one";
    }
}

INSTANTIATE_TEST_SUITE_P(HairSpa, HairRateTest, ::testing::ValuesIn(kRate), [](const auto& p) { return std::string(p.param.cls); });

TEST_F(HairToolScene, TheDryerSwaysTheLocksFromItsFirstBreathAndHandsOverToTheBrush) {
    buildScene("HairDryerSPA", "ChildHairRemover", R"("name": "DryerObject")", 1, kRate[1].fields);
    GameObject& lock = *engine.findByPath("Locks")->child(1);
    EXPECT_FALSE(need<Animator>(lock).enabled()) << "still until the air reaches it";
    tipObject->transform().setPosition({0, 0, 0});
    frames(3);
    EXPECT_TRUE(need<Animator>(lock).enabled());
    frames(400);
    EXPECT_FALSE(lock.activeSelf());
    EXPECT_FALSE(activeAt("Hair"));
    EXPECT_TRUE(activeAt("Frizz"));
    EXPECT_TRUE(activeAt("Brush"));
}

TEST_F(HairToolScene, AWetHairFadedToNothingGoesTheStepAfter) {
    buildScene("HairTowel", "ChildTowel", R"("name": "WaterHair")", 1, kRate[0].fields);
    GameObject& wet = *engine.findByPath("Targets")->child(0);
    // The fade takes 0.2 x 0.02 = 0.004 a step, so a single step of contact brings 0.003 below
    // zero while the towel's own progress is only about 0.004.
    need<SpriteRenderer>(wet).color.a = 0.003f;  // nearly dry already
    tipObject->transform().setPosition({0, 0, 0});
    // Frames of 0.02 s match the physics step, so the loop can stop right after the step in which
    // the alpha runs out; the limit of 5 leaves room for the contact to begin.
    for (int step = 0; step < 5 && need<SpriteRenderer>(wet).color.a > 0; ++step) frame(0.02);
    EXPECT_LE(need<SpriteRenderer>(wet).color.a, 0);
    EXPECT_TRUE(wet.activeSelf()) << "not in the step it got there";
    frame(0.02);
    EXPECT_FALSE(wet.activeSelf()) << "but in the next";
    EXPECT_LT(tool<HairTowel>().slideval, 1) << "the towel's own progress is what ends the stage";
    EXPECT_FALSE(buttonOn(5));
}

// ---- the shampoo bottle's tilt and the bar's blink ----------------------------------------------

TEST_F(HairToolScene, TheBottleTipsOverTheHeadsLeftSideAndStandsUpAgain) {
    // The three boxes stand apart at the start, and Other differs from LeftCollission only in name
    // and place. Neither tween plays by itself, so the turning has to come from FlipShampooo. Each
    // turn lasts 0.3 s, 18 frames, so waits of 30 frames let it settle.
    build(R"({"name": "LeftCollission", "position": [-3, 0], "components": [{"type": "BoxCollider2D", "size": [1, 3]}]},
             {"name": "Bottle", "position": [3, 0], "components": [{"type": "BoxCollider2D", "size": [1, 1.6]}, {"type": "FlipShampooo"},
               {"type": "TweenAnimation", "id": "Flip2", "autoPlay": false, "fields": {"type": "Rotate"}, "to": [0, 0, -28], "duration": 0.3},
               {"type": "TweenAnimation", "id": "Flip1", "autoPlay": false, "fields": {"type": "Rotate"}, "to": [0, 0, 0], "duration": 0.3,
                "allowDuplicate": true}]},
             {"name": "Other", "position": [0, 0], "components": [{"type": "BoxCollider2D", "size": [1, 3]}]})");
    GameObject& bottle = *engine.findByPath("Bottle");
    frame();
    bottle.transform().setPosition({0, 0, 0});  // over something else: nothing
    frames(30);
    EXPECT_NEAR(bottle.transform().rotationZ(), 0, 1e-3);
    bottle.transform().setPosition({-3, 0, 0});
    frames(30);
    EXPECT_NEAR(bottle.transform().rotationZ(), -28, 1e-2);
    bottle.transform().setPosition({3, 0, 0});
    frames(30);
    EXPECT_NEAR(bottle.transform().rotationZ(), 0, 1e-2);
}

// The scene's eye pictures: the bar's blink works inside the tools' open eyes, so while the
// shampoo keeps them shut a blink shows nothing and reopens nothing.
TEST_F(HairToolScene, ABlinkNeverOpensEyesTheShampooShut) {
    build(R"({"name": "Eyes", "children": [{"name": "Open"}, {"name": "Blink", "active": false}]},
             {"name": "EyesClosed", "active": false},
             {"name": "Bar", "components": [{"type": "HairBarAtom", "openeyes": "Eyes/Open", "closeeyes": "Eyes/Blink"}]})");
    frame();
    treatment::eyesClosed(engine.findByPath("Eyes"), engine.findByPath("EyesClosed"));
    for (int f = 0; f < 600; ++f) {  // ten seconds: two blinks
        frame();
        // Checked on each frame because a blink lasts only about six frames and could slip between
        // wider samples.
        ASSERT_FALSE(activeAt("Eyes/Open")) << "frame " << f;
        ASSERT_FALSE(activeAt("Eyes/Blink")) << "frame " << f;
        ASSERT_TRUE(activeAt("EyesClosed")) << "frame " << f;
    }
    treatment::eyesOpen(engine.findByPath("Eyes"), engine.findByPath("EyesClosed"));
    frame();
    EXPECT_NE(activeAt("Eyes/Open"), activeAt("Eyes/Blink")) << "open, or in the middle of a blink";
}

// ---- the dryer's looks ------------------------------------------------------------------------

TEST_F(HairToolScene, TheDryerShowsRedAtRestAndGreenWhileCarried) {
    // All six children start active, so the idle look is reached only if the dryer itself hides
    // three of them at the start.
    build(R"({"name": "Dryer", "position": [0, 0], "components": [{"type": "BoxCollider2D", "size": [1, 1]},
               {"type": "DryerDrag", "Redcirlce": "./R", "RedLine": "./RL", "Greencirlce": "./G", "GreenLine": "./GL",
                "SwitchOn": "./On", "SwitchOFF": "./Off"}],
             "children": [{"name": "R"}, {"name": "RL"}, {"name": "G"}, {"name": "GL"}, {"name": "On"}, {"name": "Off"}]})");
    const auto look = [&] {
        std::string s;
        for (const char* n : {"R", "RL", "G", "GL", "On", "Off"}) s += activeAt(std::string("Dryer/") + n) ? '1' : '0';
        return s;
    };
    frame();
    EXPECT_EQ(look(), "110010") << "idle: red, and the switch showing on";
    press({0, 0});
    dragTo({1, 1});
    EXPECT_EQ(look(), "001101") << "running: green, and the switch showing off";
    release();
    EXPECT_EQ(look(), "110010");
}

}  // namespace
}  // namespace spa::kittest
