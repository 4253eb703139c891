// The facial spa's treatment rows in small scenes: what each tool counts and when, the slider's
// end values, the soap held still, the dirt that fades only with rinsed bubbles, the pimples one
// after another, the cucumber pair's timed fill, the mask layer the rinse and the peel still find
// after the brush has gone, and the lipstick's many strokes.
#include <sstream>

#include "kit/stage_scene.hpp"
#include "platform/sprite_renderer.hpp"
#include "spa/facial/cucumber.hpp"
#include "spa/facial/masks.hpp"
#include "spa/facial/pimples.hpp"
#include "spa/facial/roller.hpp"
#include "spa/facial/soap.hpp"
#include "spa/facial/stage.hpp"

namespace spa::kittest {
namespace {

// A row of n spots with the tag, from (0, 0) a unit apart, under "Spots".
std::string spots(const char* tag, int n, bool showsWhenDone = false, bool colliderOn = true) {
    // Builds JSON text for one object, with no comma before or after it, so the caller joins it to
    // its neighbours. The spots are named S0 to S(n-1), and spot k lies at (k, 0).
    std::ostringstream s;
    s << R"({"name": "Spots", "children": [{"repeat": {"count": )" << n << R"(, "origin": [0, 0], "step": [1, 0]}, "name": "S{i}", "tag": ")"
      << tag << R"(", "components": [{"type": "CircleCollider2D", "radius": 0.2, "enabled": )" << (colliderOn ? "true" : "false") << "}";
    // The sprite starts disabled, so a test can tell that a tool has turned it on. It goes in
    // before the bracket that closes the component list.
    if (showsWhenDone) s << R"(, {"type": "SpriteRenderer", "enabled": false})";
    s << "]}]}";
    return s.str();
}

// The scene parts every facial tool reaches for: eyes, slider, sound manager, a controller of
// twelve stages, and the tool bar.
std::string sceneParts() {
    // Also without a leading or trailing comma; scene() puts one between the test's own objects
    // and these. Progress starts inactive, which lets the cucumber test see whether the bar was
    // ever shown.
    std::ostringstream s;
    s << R"({"name": "Open"}, {"name": "Shut", "active": false},
            {"name": "Progress", "active": false, "components": [{"type": "Slider"}]},
            {"name": "Slider", "components": [{"type": "ToolSlider", "ProgressBar": "Progress"}]},
            {"name": "Bar", "components": [{"type": "TweenAnimation", "id": "Forward", "autoPlay": false, "to": [0, 1], "relative": true}]},
            {"name": "Tools", "children": [)";
    // The button's number is the stage number that stageOpen() takes, so twelve buttons allow
    // stages 0 to 11.
    for (int i = 0; i < 12; ++i) s << (i ? "," : "") << R"({"name": "Tool)" << i << R"(", "components": [{"type": "Button"}]})";
    s << R"(]}, {"name": "Controller", "components": [{"type": "FacialSpaController", "ScrollerHide": "Bar", "ToolsDrag": [)";
    for (int i = 0; i < 12; ++i) s << (i ? "," : "") << "\"Tools/Tool" << i << "\"";
    s << "]}]}";
    return s.str();
}

class FacialTreatmentTest : public StageRoomTest {
protected:
    void SetUp() override {
        StageRoomTest::SetUp();
        // The record of what was already reported missing outlives a single scene, so it is
        // cleared before each test.
        treatment::forgetMissing();
    }
    // The sound manager is added before the first frame, so a tool that looks for it when the
    // scene starts will find it. The text passed in must not be empty or end in a comma.
    void scene(const std::string& objects) {
        build(objects + "," + sceneParts());
        addSoundManager();
        frame();
    }
    GameObject& at(const std::string& path) {
        GameObject* o = engine.findByPath(path);
        if (!o) ADD_FAILURE() << "no " << path;
        return *o;
    }
    bool exists(const std::string& path) { return engine.findByPath(path) != nullptr; }
    // Jumps straight to the point without crossing what lies between, then runs frames so that
    // physics can notice the new overlap. A tool sent from (0, -5) to (1, 0) therefore never
    // brushes the spot at (0, 0).
    void moveTo(const std::string& path, Vec2 p, int steps = 3) {
        at(path).transform().setPosition({p.x, p.y, 0});
        frames(steps);
    }
    float slider() { return need<Slider>(at("Progress")).value(); }
    // A stage counts as open when its tool's button is enabled.
    bool stageOpen(int i) { return need<Button>(at("Tools/Tool" + std::to_string(i))).enabled(); }
};

// ---- end values of the slider: every counted tool, its targets one after another -------------

struct CountRow {
    const char* what;
    std::string tool;  // the tool's working object, with its component
    // Path of the object that is moved over the targets and that must be gone at the end. For most
    // rows it is a child, because the component sits on a part of the tool.
    const char* working;
    const char* tag;
    int targets;
    // Slider value expected after the last target, which need not be a full bar: the roller stops
    // at 0.986.
    float end;
    int nextStage;  // -1: none
};

// The target count and the end value belong together. The soap's 80 bubbles at 0.0125 each make
// 1.0, and the roller's 17 targets reach 0.986, an average of 0.058 each. A count that is too
// small leaves the tool unfinished, and one that is too large makes it finish early.
const std::vector<CountRow> kCounted = {
        {"soap", R"({"name": "Soap", "tag": "Soapdrag", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": "SOAP", "collidersoap": "Spots"}]})",
         "Soap", "SoapBuble", 80, 1.0f, 1},
        {"tweezers", R"({"name": "T", "children": [{"name": "TwiserEyesbrowchild", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": "TweeserCollider"}]}]})",
         "T/TwiserEyesbrowchild", "EyesBrow", 8, 1.0f, 5},
        {"green mask", R"({"name": "B", "children": [{"name": "GreenMaskBursh2", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": "GreenMaskColliding", "maskcollider": "Spots"}]}]})",
         "B/GreenMaskBursh2", "GreenMaskAtoms", 19, 1.0f, 6},
        {"steamer", R"({"name": "G", "children": [{"name": "Steamer", "tag": "Streamerchild", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": "Streamer"}]}]})",
         "G/Steamer", "StreamerObject", 17, 1.0f, 10},
        {"black mask", R"({"name": "B", "children": [{"name": "BlackMaskBursh2", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": "BlackMaskCollission", "maskcollider": "Spots"}]}]})",
         "B/BlackMaskBursh2", "BlackMaskTag", 16, 1.0f, -1},
        {"roller", R"({"name": "R", "children": [{"name": "RoundRoller", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": "RoundRoller"}]}]})",
         "R/RoundRoller", "RollerObject", 17, 0.986f, -1},
};

class FacialCountTest : public FacialTreatmentTest, public ::testing::WithParamInterface<CountRow> {};

TEST_P(FacialCountTest, EndsTheSliderWhereItsTableSays) {
    const CountRow& r = GetParam();
    scene(spots(r.tag, r.targets, true) + "," + r.tool);
    // Visits one target at a time: the spots are a unit apart, while two radii of 0.2 reach only
    // 0.4, so no stop touches two of them.
    for (int k = 0; k < r.targets; ++k) {
        // A tool that finished early no longer exists and cannot be moved; the checks inside and
        // after the loop report the failure.
        if (!exists(r.working)) break;
        moveTo(r.working, {static_cast<float>(k), 0});
        // The last target is left out because the tool is expected to destroy itself there.
        if (k + 1 < r.targets) {
            EXPECT_TRUE(exists(r.working)) << "finished early, at target " << k;
        }
    }
    // The tolerance allows for a step that is a rounded fraction, yet is narrow enough to tell
    // 0.986 from 1.0.
    EXPECT_NEAR(slider(), r.end, 2e-3);
    if (r.nextStage >= 0) {
        EXPECT_TRUE(stageOpen(r.nextStage));
    }
    EXPECT_FALSE(exists(r.working)) << "a finished tool is gone";
}

INSTANTIATE_TEST_SUITE_P(FacialSpa, FacialCountTest, ::testing::ValuesIn(kCounted), [](const auto& p) {
    std::string n = p.param.what;
    // Test names may not contain spaces, so "green mask" becomes green_mask.
    for (char& c : n) if (c == ' ') c = '_';
    return n;
});

// ---- the soap ---------------------------------------------------------------------------------

TEST_F(FacialTreatmentTest, SoapHeldStillOnOneBubbleCountsItOnce) {
    // Only three bubbles for a soap that counts down from 80, so it cannot finish and disappear
    // during the test.
    scene(spots("SoapBuble", 3, true) + R"(, {"name": "Soap", "tag": "Soapdrag", "position": [0, -5], "components": [
        {"type": "CircleCollider2D", "radius": 0.2}, {"type": "SOAP", "collidersoap": "Spots", "OpenEyes": "Open", "CloseEyes": "Shut"}]})");
    // Thirty frames on the same spot, so a count taken per frame or per physics step would show up
    // as more than one.
    moveTo("Soap", {0, 0}, 30);
    auto& soap = need<SOAP>(at("Soap"));
    EXPECT_EQ(soap.bubblecount, 79);
    // One bubble of eighty: 1 / 80 = 0.0125.
    EXPECT_NEAR(slider(), 0.0125f, 1e-5);
    EXPECT_TRUE(need<SpriteRenderer>(at("Spots/S0")).enabled()) << "the foam shows";
    // With its collider off, a counted bubble cannot be touched a second time.
    EXPECT_FALSE(need<CircleCollider2D>(at("Spots/S0")).enabled());
    EXPECT_TRUE(at("Shut").activeSelf());
    // Another tag, or the soap without its own tag, counts nothing.
    at("Spots/S1").setTag("WaterDrop");
    moveTo("Soap", {1, 0});
    // S2 still has the right tag, so this move tests the soap's own tag alone, just as the move
    // before tested the bubble's.
    at("Soap").setTag("Untagged");
    moveTo("Soap", {2, 0});
    EXPECT_EQ(soap.bubblecount, 79);
}

// ---- the shower -------------------------------------------------------------------------------

TEST_F(FacialTreatmentTest, ShowerFadesTheDirtOnlyWithTheBubblesItRinses) {
    // Skin stands apart at (5, 0) and has no bubble tag, so water can reach the face without
    // reaching a bubble. The component's count of 2 matches the two spots.
    scene(spots("SoapBuble", 2) + R"(, {"name": "Skin", "position": [5, 0], "components": [{"type": "CircleCollider2D", "radius": 0.3, "moving": true}]},
        {"name": "Dirt", "components": [{"type": "SpriteRenderer", "color": [0.5, 0.4, 0.3, 1]}]},
        {"name": "Shower", "children": [{"name": "SoapShowerparticle", "position": [5, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2},
          {"type": "Shower", "bublesoap": 2, "OpenEyes": "Open", "CloseEyes": "Shut", "facedustIMG1": "Dirt", "facedust1": "Dirt", "facedrop": "Drops"}]}]},
        {"name": "Drops", "active": false})");
    moveTo("Shower/SoapShowerparticle", {5, 0}, 20);
    EXPECT_TRUE(at("Shut").activeSelf()) << "water on the face closes the eyes, bubble or not";
    EXPECT_FLOAT_EQ(need<SpriteRenderer>(at("Dirt")).color.a, 1.0f) << "no bubble, no fading";
    moveTo("Shower/SoapShowerparticle", {0, 0}, 20);
    const float step = 0.02f;  // the frame time a trigger event sees is the physics step's
    // The fade is 0.5 a second times one step of 0.02 s, which is 0.01, so the alpha goes from 1
    // to 0.99. Twenty frames of fading would have gone well below that.
    EXPECT_NEAR(need<SpriteRenderer>(at("Dirt")).color.a, 1 - 0.5f * step, 1e-4) << "one bubble, one fade, however long the water stays";
    // The expected colour borrows the dirt's own alpha, so this line compares red, green and blue
    // only.
    EXPECT_EQ(need<SpriteRenderer>(at("Dirt")).color, (Color{1, 1, 1, need<SpriteRenderer>(at("Dirt")).color.a})) << "the dirt turns white as it goes";
    EXPECT_FALSE(at("Spots/S0").activeSelf());
    // The second bubble brings the count of 2 to its end, which triggers the finishing steps
    // checked below.
    moveTo("Shower/SoapShowerparticle", {1, 0});
    EXPECT_TRUE(stageOpen(2));
    EXPECT_TRUE(at("Drops").activeSelf());
    EXPECT_FALSE(exists("Dirt")) << "the dirt goes with the finished shower";
}

TEST_F(FacialTreatmentTest, MaskRinseCountsEachSpotOnceAndHidesTheLayerTheBrushLeft) {
    // The shower's data does not mention Layer; only the brush names it. The brush stands at (9,
    // 9) without a collider, so it takes no part in the counting.
    scene(spots("GreenMaskAtoms", 3) + R"(, {"name": "Layer", "active": true},
        {"name": "Brush", "children": [{"name": "GreenMaskBursh2", "position": [9, 9], "components": [{"type": "GreenMaskColliding", "fullgreenmask": "Layer"}]}]},
        {"name": "Shower", "children": [{"name": "MaskShower2", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2},
          {"type": "Shower", "mask": 3, "OpenEyes": "Open", "CloseEyes": "Shut", "maskcollider": "Spots"}]}]})");
    engine.destroy(at("Brush"));  // the brush destroys itself when it is done
    // Completes the brush's destruction before the rinse starts, so the layer has to be found
    // without it.
    frame();
    // Three physics steps in one frame over the first spot: counted once.
    at("Shower/MaskShower2").transform().setPosition({0, 0, 0});
    // 0.061 s is just over three steps of 0.02 s, so the overlap is seen several times before the
    // frame ends. Counting on each of them would bring the 3 down to 0 at the first spot.
    frame(0.061);
    auto& shower = need<Shower>(at("Shower/MaskShower2"));
    EXPECT_EQ(shower.mask, 2);
    EXPECT_FALSE(at("Layer").activeSelf()) << "the whole layer goes at the first rinse, brush or no brush";
    // One nineteenth, 1 / 19 = 0.05263. The step is a fixed share and does not follow this scene's
    // three spots.
    EXPECT_NEAR(slider(), 0.05263f, 1e-5);
    moveTo("Shower/MaskShower2", {1, 0});
    moveTo("Shower/MaskShower2", {2, 0});
    // The stage opens when the count of 3 runs out, although the bar stands at only about three
    // nineteenths.
    EXPECT_TRUE(stageOpen(7));
}

// ---- the pimples ------------------------------------------------------------------------------

TEST_F(FacialTreatmentTest, PimplesGoOneAfterAnotherAndFreeTheEyebrowHairs) {
    std::ostringstream s;
    // The pimples' colliders start disabled, so one that reacts to the remover must have been
    // enabled after the scene was built. The ring is the child that marks whose turn it is.
    s << R"({"name": "Pimples", "children": [{"repeat": {"count": 7, "origin": [0, 0], "step": [1, 0]}, "name": "P{i}", "tag": "Pimple",
             "components": [{"type": "CircleCollider2D", "radius": 0.2, "enabled": false}], "children": [{"name": "Ring", "active": false}]}]},
           {"name": "Hair", "components": [{"type": "CircleCollider2D", "radius": 0.1, "enabled": false}]},
           {"name": "Remover", "tag": "PimpleRemover", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2},
             {"type": "PimpleRemover", "Pimple": [)";
    // The order of this list is the order in which the pimples must be removed.
    for (int k = 0; k < 7; ++k) s << (k ? "," : "") << "\"Pimples/P" << k << "\"";
    s << R"(], "EyeBrow": ["Hair"]}]})";
    scene(s.str());
    EXPECT_TRUE(at("Pimples/P0/Ring").activeSelf()) << "the first is marked from the start";
    // Tries P3 while P0 is still due; neither the pimple nor the index circl may change.
    moveTo("Remover", {3, 0});
    EXPECT_TRUE(at("Pimples/P3").activeSelf()) << "not its turn: untouched";
    auto& remover = need<PimpleRemover>(at("Remover"));
    EXPECT_EQ(remover.circl, 0);
    // Stops before the last pimple, because the check of the next ring needs a pimple k + 1, and
    // P6 has none after it.
    for (int k = 0; k < 6; ++k) {
        moveTo("Remover", {static_cast<float>(k), 0});
        EXPECT_FALSE(at("Pimples/P" + std::to_string(k)).activeSelf());
        EXPECT_TRUE(at("Pimples/P" + std::to_string(k + 1) + "/Ring").activeSelf());
    }
    // Six of the seven are gone here, so the stage must wait for the last one.
    EXPECT_FALSE(stageOpen(4));
    moveTo("Remover", {6, 0});
    EXPECT_NEAR(slider(), 0.98f, 1e-4) << "seven times 0.14";
    EXPECT_TRUE(stageOpen(4));
    EXPECT_TRUE(need<CircleCollider2D>(at("Hair")).enabled()) << "the tweezers can pluck now";
    EXPECT_FALSE(exists("Remover"));
    EXPECT_FALSE(exists("Pimples"));
}

// ---- the cucumbers ----------------------------------------------------------------------------

TEST_F(FacialTreatmentTest, OnlyTheSecondCucumberSliceStartsTheSliderAndTheSteamerFollows) {
    // Both eyes list the same two slices, and the tags decide which slice belongs to which eye.
    // Each eye has its own component, so the count of placed slices is kept on the ToolSlider they
    // share.
    scene(R"({"name": "Eyes", "children": [
        {"name": "Eye1", "tag": "Eyescucumber1", "position": [0, 0], "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": "SpriteRenderer", "enabled": false},
          {"type": "EyesCum", "Eyescucumbersprite": ["Plate/S1", "Plate/S2"], "steamberOBJ": "Steamer", "OpenEyes": "Open", "CloseEyes": "Shut"}]},
        {"name": "Eye2", "tag": "Eyescucumber2", "position": [3, 0], "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": "SpriteRenderer", "enabled": false},
          {"type": "EyesCum", "Eyescucumbersprite": ["Plate/S1", "Plate/S2"], "steamberOBJ": "Steamer", "OpenEyes": "Open", "CloseEyes": "Shut"}]}]},
        {"name": "Plate", "children": [
          {"name": "S1", "tag": "cumberchild1", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2}]},
          {"name": "S2", "tag": "cucumberchild2", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2}]}]},
        {"name": "Steamer", "active": false})");
    // A slice on the wrong eye does nothing.
    moveTo("Plate/S2", {0, 0});
    EXPECT_TRUE(at("Plate/S2").activeSelf());
    // Takes S2 off the first eye again, so that only S1 touches it in the next step.
    moveTo("Plate/S2", {0, -5});
    // The first slice: on the eye, the shared counter 1, no slider.
    moveTo("Plate/S1", {0, 0});
    EXPECT_FALSE(at("Plate/S1").activeSelf());
    EXPECT_TRUE(need<SpriteRenderer>(at("Eyes/Eye1")).enabled());
    EXPECT_EQ(ToolSlider::Instance->i, 1);
    // Far longer than the 62 and 122 frames that the full pair needs below, so a timer started by
    // one slice would have run out by now.
    frames(300);
    EXPECT_FALSE(at("Progress").activeSelf()) << "one slice alone never fills the bar";
    EXPECT_FALSE(stageOpen(9));
    // The second: the bar fills over a second, the steamer comes two seconds after that.
    moveTo("Plate/S2", {3, 0}, 1);
    EXPECT_EQ(ToolSlider::Instance->i, 2);
    // Just over the one second of filling; the next check shows that the stage does not open with
    // the full bar.
    frames(62);
    EXPECT_NEAR(slider(), 1.0f, 1e-4);
    EXPECT_FALSE(stageOpen(9));
    // Just over the two seconds of waiting. A shorter run could end before the steamer appears.
    frames(122);
    EXPECT_TRUE(stageOpen(9));
    EXPECT_TRUE(at("Steamer").activeSelf());
    EXPECT_FALSE(exists("Eyes"));
    EXPECT_FALSE(exists("Plate"));
}

// ---- the peel ---------------------------------------------------------------------------------

TEST_F(FacialTreatmentTest, ThePeelHidesTheWholeBlackLayerAfterTheBrushHasGone) {
    // Layer is named only by the brush, as in the rinse test, and j is 2 to match the two spots.
    // Roller starts inactive so that the finish can be seen to show it.
    scene(spots("BlackMaskTag", 2, true) + R"(, {"name": "Layer"}, {"name": "Roller", "active": false},
        {"name": "Brush", "children": [{"name": "BlackMaskBursh2", "position": [9, 9], "components": [{"type": "BlackMaskCollission", "blackfullIMG": "Layer"}]}]},
        {"name": "Hand", "children": [{"name": "BlackMaskHand2", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2},
          {"type": "HandBlackMaskcollission", "j": 2, "rullerOBj": "Roller"}]}]})");
    engine.destroy(at("Brush"));
    frame();
    // Without this the bar would start at 0, and a hand that added to the old value could not be
    // told from one that starts over.
    need<Slider>(at("Progress")).setValue(1);  // the brush left the bar full
    moveTo("Hand/BlackMaskHand2", {0, 0});
    EXPECT_FALSE(at("Layer").activeSelf());
    // One sixteenth, 1 / 16 = 0.0625, though this scene has two spots.
    EXPECT_NEAR(slider(), 0.0625f, 1e-5) << "the hand's own progress starts over";
    // The second spot uses up j, so the last of the twelve stages opens.
    moveTo("Hand/BlackMaskHand2", {1, 0});
    EXPECT_TRUE(stageOpen(11));
    EXPECT_TRUE(at("Roller").activeSelf());
}

// ---- the lipstick -----------------------------------------------------------------------------

TEST_F(FacialTreatmentTest, TheLipstickNeedsManySeparateStrokes) {
    // The colour starts fully transparent, so its alpha shows the progress. The tip starts at (0,
    // -5), away from the lips.
    scene(R"({"name": "Lips", "tag": "FaceLips", "components": [{"type": "CircleCollider2D", "radius": 0.3}, {"type": "LipsSprite", "LipsSpriteCH": "Colour",
              "forwardButton": "Forward", "LipstickObject": "Stick"}]},
             {"name": "Colour", "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 0]}]},
             {"name": "Forward", "active": false},
             {"name": "Stick", "children": [{"name": "Tip", "tag": "LAtom1", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.1}]}]})");
    auto& lips = need<LipsSprite>(at("Lips"));
    moveTo("Stick/Tip", {0, 0}, 30);  // held on the lips: one stroke
    // A stroke adds a single step of 0.02, however long the contact lasts.
    EXPECT_NEAR(lips.i, 0.02f, 1e-4) << "one physics step's time";
    // Starts at 1 because the long hold above was already the first stroke.
    int strokes = 1;
    // The stick is hidden when the lips are done, which ends the loop. The limit of 200 keeps a
    // lipstick that never finishes from looping forever, and the check on i then fails.
    while (at("Stick").activeSelf() && strokes < 200) {
        // The tip has to leave the lips before it can count again, since a new stroke needs a new
        // contact.
        moveTo("Stick/Tip", {0, -5}, 1);
        moveTo("Stick/Tip", {0, 0}, 1);
        ++strokes;
    }
    // At 0.02 a stroke, 1 / 0.02 = 50 strokes are needed. The loop counts its own attempts, so the
    // check sets a lower bound, not an exact number.
    EXPECT_GE(strokes, 50) << "dozens of strokes";
    EXPECT_GE(lips.i, 1.0f);
    // The alpha follows i directly, so the colour deepens stroke by stroke.
    EXPECT_NEAR(need<SpriteRenderer>(at("Colour")).color.a, lips.i, 1e-5);
    EXPECT_EQ(need<SpriteRenderer>(at("Colour")).color.r, 1.0f) << "its colour kept";
    EXPECT_TRUE(at("Forward").activeSelf());
}

}  // namespace
}  // namespace spa::kittest
