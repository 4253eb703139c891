// The back spa's overlap components in a small back scene (its stage controller with thirteen
// tool buttons, the slider, the sound manager, an ad object), one tool at a time, for the
// cases that matter: the soap and the first shower count each bubble once, the three towels
// finish after exactly ten drops (a drop wiped earlier in a frame does not count again), the
// wax and the cream gain only on a new touch, the rinses stop one step short of a full slider,
// the pimples go in order and the seventh still adds its step, and the massager does nothing
// until its switch is on.
#include <sstream>

#include "kit/stage_scene.hpp"
#include "platform/sprite_renderer.hpp"
#include "spa/back/massage.hpp"
#include "spa/back/moisture.hpp"
#include "spa/back/pimple.hpp"
#include "spa/back/shower.hpp"
#include "spa/back/soap.hpp"
#include "spa/back/stage.hpp"
#include "spa/back/towel.hpp"
#include "spa/back/wax.hpp"

namespace spa::kittest {
namespace {

// Common ground for the back tools. A test builds a small scene opened at the tool's stage,
// carries the tool's tip onto its targets with hold(), and reads the outcome from the enabled
// button, the slider, the sounds played and the objects that are left.
class BackToolTest : public StageRoomTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the helpers below add their objects to the room it
        // prepares. The ad object and sound manager must be there before buildScene(), whose first
        // frame lets tools look for them.
        StageRoomTest::SetUp();
        treatment::forgetMissing();
        ads = &addAds();
        addSoundManager();
        addHaptics();
    }
    // The scene's parts, the tool's objects (`objects`, scene-file entries) and the controller
    // last; the first frame starts the scene, then stage `stage` is opened.
    void buildScene(const std::string& objects, int stage) {
        std::ostringstream s;
        // The slider starts hidden, so a test can tell from active("Progress") whether a tool has
        // made any progress. `objects` is pasted between two entries, so it must hold whole
        // entries with commas between them and none at the ends.
        s << R"({"name": "Progress", "active": false, "components": [{"type": "Slider"}]},
               {"name": "Slider", "components": [{"type": "ToolSlider", "ProgressBar": "Progress"}]},
               {"name": "Bar", "components": [
                   {"type": "TweenAnimation", "id": "Forward", "autoPlay": false, "to": [0, 1], "relative": true},
                   {"type": "TweenAnimation", "id": "Back", "autoPlay": false, "to": [0, -1], "relative": true, "allowDuplicate": true}]},
               {"name": "Content"},
               {"name": "Scroll", "components": [{"type": "BackScrolView", "Content": "Content", "PosY": 1}]},
               {"name": "Done", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
               {"name": "Icons", "children": [)";
        // Thirteen icons, numbered 0 to 12. The same count is used for the controller's list below
        // and in stage(), and the three must agree.
        for (int i = 0; i < 13; ++i)
            s << (i ? "," : "") << R"({"name": "Icon)" << i << R"(", "components": [{"type": "Image"}, {"type": "Button"}]})";
        s << "]}, " << objects << R"(, {"name": "Controller", "components": [{"type": "BarController", "scrollmove": "Bar", "ToolsDrag": [)";
        for (int i = 0; i < 13; ++i) s << (i ? "," : "") << "\"Icons/Icon" << i << "\"";
        s << "]}]}";
        build(s.str());
        // The controller is reached through its static Instance, so the scene has to start before
        // a stage can be opened.
        frame();
        BarController::Instance->FacialContol(stage);
        // Taken after the stage is opened, because opening some stages asks for an interstitial
        // too. The difference later on holds only what the tool caused.
        requestsBefore = ads->requests;
    }
    // The one tool button that is enabled (-1: none).
    int stage() {
        // Goes through the whole row instead of stopping at the first hit, so a second enabled
        // button is reported as a failure and not overlooked.
        int open = -1;
        for (int i = 0; i < 13; ++i)
            if (at("Icons/Icon" + std::to_string(i)).getComponent<Button>()->enabled()) {
                EXPECT_EQ(open, -1) << "two buttons enabled";
                open = i;
            }
        return open;
    }
    GameObject& at(const std::string& path) {
        GameObject* o = engine.findByPath(path);
        if (!o) {
            ADD_FAILURE() << "no " << path;
            // A reference cannot be null, so there is nothing to return here. The failure naming
            // the path is recorded first, then the whole test program ends.
            std::abort();
        }
        return *o;
    }
    bool gone(const std::string& path) { return engine.findByPath(path) == nullptr; }
    // False for a missing object as well as for a hidden one. Where a test needs to know that an
    // object was destroyed, it asks gone().
    bool active(const std::string& path) {
        GameObject* o = engine.findByPath(path);
        return o && o->activeInHierarchy();
    }
    float slider() { return need<Slider>(at("Progress")).value(); }
    float alpha(const std::string& path) { return need<SpriteRenderer>(at(path)).color.a; }
    // Puts a tool's tip at a point and lets `n` frames run.
    void hold(const std::string& tip, Vec2 p, int n = 4) {
        // A tool that finishes is destroyed, and a loop may still be moving it; a missing tip is
        // skipped and the frames run anyway. The default of four frames is about 0.067 s, enough
        // for three physics steps of 0.02 s.
        if (GameObject* o = engine.findByPath(tip)) o->transform().setPosition({p.x, p.y, 0});
        frames(n);
    }

    CountingAds* ads = nullptr;
    int requestsBefore = 0;
};

// ---- counted tools -------------------------------------------------------------------------

TEST_F(BackToolTest, TheSoapFoamsEachBubbleOnceAndHandsThemToTheShower) {
    // The bubbles form eight columns and five rows, with bubble k at (-4 + k % 8, 3 - k / 8). They
    // are 1 apart and tip and bubble each have a radius of 0.2, so the tip touches one at a time.
    // It waits at (9, 9), clear of them.
    buildScene(R"({"name": "Bubbles", "children": [
                      {"repeat": {"count": 40, "columns": 8, "origin": [-4, 3], "step": [1, -1]}, "name": "B{i}", "tag": "SoapBuble",
                       "components": [{"type": "CircleCollider2D", "radius": 0.2},
                                      {"type": "SpriteRenderer", "enabled": false}]}]},
                  {"name": "Other", "position": [6, 0], "components": [{"type": "CircleCollider2D", "radius": 0.2}]},
                  {"name": "Hint"},
                  {"name": "Soap", "children": [{"name": "Tip", "tag": "SoapParticle", "position": [9, 9], "components": [
                      {"type": "CircleCollider2D", "radius": 0.2},
                      {"type": "SoapCollision", "IMG": "Icons/Icon0", "collidersoap": "Bubbles", "disablesoap": "Hint",
                       "all2": "Done"}]}]})",
               0);
    auto& soap = need<SoapCollision>(at("Soap/Tip"));
    // The object here has no bubble tag. It is enough to clear `ch`, but the counter must not
    // move.
    hold("Soap/Tip", {6, 0});
    EXPECT_FALSE(soap.ch) << "the first touch of anything";
    EXPECT_EQ(soap.counter, 40) << "only bubbles count";
    // Thirty frames are half a second, about 25 physics steps on one bubble. The counter still
    // drops by one, because a foamed bubble is shown and loses its collider.
    hold("Soap/Tip", {-4, 3}, 30);
    EXPECT_EQ(soap.counter, 39) << "held on one bubble: once";
    EXPECT_TRUE(need<SpriteRenderer>(at("Bubbles/B0")).enabled());
    EXPECT_FALSE(need<CircleCollider2D>(at("Bubbles/B0")).enabled());
    // Bubbles 1 to 38, for example k = 10 at (-2, 2). Together with bubble 0 that is 39 of 40, so
    // the stage must still be closed.
    for (int k = 1; k < 39; ++k) hold("Soap/Tip", {-4.0f + static_cast<float>(k % 8), 3.0f - static_cast<float>(k / 8)});
    EXPECT_EQ(soap.counter, 1);
    EXPECT_EQ(stage(), 0);
    // The place of bubble 39, the last: column 7, row 4.
    hold("Soap/Tip", {3, -1});
    EXPECT_EQ(stage(), 1);
    EXPECT_NEAR(slider(), 1, 1e-5);
    EXPECT_EQ(plays(18), 1);
    EXPECT_FALSE(active("Hint"));
    EXPECT_FLOAT_EQ(need<Image>(at("Icons/Icon0")).color.a, 0.7f);
    // The soap switched these colliders off one by one. The shower finds the bubbles by touch, so
    // they must be on again when the soap hands over.
    for (int k = 0; k < 40; ++k)
        EXPECT_TRUE(need<CircleCollider2D>(at("Bubbles/B" + std::to_string(k))).enabled()) << "washable again: " << k;
    EXPECT_TRUE(gone("Soap")) << "the soap goes";
}

// Uses the soap's grid, but here the bubbles are already visible and are removed by the touch.
// "Drops" starts active in the scene data, so finding it hidden shows that the shower hid it.
TEST_F(BackToolTest, TheFirstShowerRinsesEachBubbleOnceAndLeavesTheDrops) {
    buildScene(R"({"name": "Dirt", "components": [{"type": "SpriteRenderer", "color": [0.5, 0.4, 0.3, 1]}]},
                  {"name": "Drops", "active": true},
                  {"name": "Bubbles", "children": [
                      {"repeat": {"count": 40, "columns": 8, "origin": [-4, 3], "step": [1, -1]}, "name": "B{i}", "tag": "SoapBuble",
                       "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": "SpriteRenderer"}]}]},
                  {"name": "Shower", "children": [{"name": "Water", "tag": "WaterParticele", "position": [9, 9], "components": [
                      {"type": "CircleCollider2D", "radius": 0.2},
                      {"type": "Shower1", "parentshower": "Icons/Icon1", "Waterdrop": "Drops", "facedust1": "Dirt",
                       "facedustIMG1": "Dirt", "all2": "Done"}]}]})",
               1);
    EXPECT_FALSE(active("Drops")) << "hidden until the rinse is done";
    auto& shower = need<Shower1>(at("Shower/Water"));
    hold("Shower/Water", {-4, 3}, 30);
    EXPECT_EQ(shower.counter, 39) << "a bubble goes on its first touch";
    // One touch takes 0.5 x 0.02 = 0.01 from the alpha, so it goes from 1 to 0.99. Holding for
    // half a second takes no more, as the bubble is gone.
    EXPECT_NEAR(need<SpriteRenderer>(at("Dirt")).color.a, 1 - 0.5f * 0.02f, 1e-5) << "and the dirt fades, to white";
    EXPECT_FLOAT_EQ(need<SpriteRenderer>(at("Dirt")).color.r, 1.0f);
    // Starts at 1 because bubble 0 is already rinsed; the 39 left bring the counter to zero.
    for (int k = 1; k < 40; ++k) hold("Shower/Water", {-4.0f + static_cast<float>(k % 8), 3.0f - static_cast<float>(k / 8)});
    EXPECT_EQ(stage(), 2);
    EXPECT_NEAR(slider(), 1, 1e-5);
    EXPECT_TRUE(active("Drops"));
    EXPECT_TRUE(gone("Dirt"));
    EXPECT_TRUE(gone("Bubbles"));
    EXPECT_TRUE(gone("Shower"));
    EXPECT_EQ(plays(1), 1);
}

struct TowelRow {
    const char* towel;
    const char* drops;
    // The sound slot that must have played once when the towel finishes.
    int slot;
    // The stage opened by the finished towel. The towel itself works in the stage before it, so
    // its icon and its starting stage are both opens - 1.
    int opens;
    const char* shows;  // the field it brings in (nullptr: none)
};

class BackTowelTest : public BackToolTest, public ::testing::WithParamInterface<TowelRow> {
protected:
    // Sets the scene up for the row and fills in `tip`, so it has to run before wipe(). Both "Wax"
    // and "Massager" are wired for each towel, which lets the test see that only the row's own
    // object is shown.
    void buildTowel() {
        const TowelRow& r = GetParam();
        std::ostringstream s;
        // Twelve drops lie at x = -5 to 6, two more than a towel needs. The foreign drop lies at y
        // = 4, out of reach while the towel wipes along y = 0.
        s << R"({"name": "Wax", "active": false}, {"name": "Massager", "active": false},
               {"name": "Drops", "children": [
                   {"repeat": {"count": 12, "origin": [-5, 0], "step": [1, 0]}, "name": "D{i}", "tag": ")"
          << r.drops << R"(", "components": [{"type": "CircleCollider2D", "radius": 0.2}]}]},
               {"name": "Foreign", "tag": "WaterDropOther", "position": [0, 4], "components": [{"type": "CircleCollider2D", "radius": 0.2}]},
               {"name": "Towel", "children": [{"name": ")"
          << r.towel << R"(", "position": [9, 9], "components": [
                   {"type": "CircleCollider2D", "radius": 0.2},
                   {"type": "BaxkTowellCollision", "parenttowel": "Icons/Icon)"
          << r.opens - 1 << R"(", "childtowle": ".", "WaxOBJ": "Wax", "MasajOBJ": "Massager",
                    "After": "Done"}]}]})";
        buildScene(s.str(), r.opens - 1);
        tip = std::string("Towel/") + r.towel;
    }
    // Drop k lies at x = k - 5, so the tenth one, k = 9, is at x = 4.
    void wipe(int k) { hold(tip, {-5.0f + static_cast<float>(k), 0}); }
    std::string tip;
};

TEST_P(BackTowelTest, FinishesAfterExactlyTenDrops) {
    const TowelRow& r = GetParam();
    buildTowel();
    auto& towel = need<BaxkTowellCollision>(at(tip));
    EXPECT_NE(towel.soundManager.get(), nullptr) << "found when the scene started";
    hold(tip, {0, 4});
    EXPECT_EQ(towel.counter, 10) << "another tag is ignored";
    // Nine wipes leave the counter at 1 and the slider at 0.9, as each drop is worth 0.1. The
    // stage may open only with the tenth.
    for (int k = 0; k < 9; ++k) wipe(k);
    EXPECT_EQ(towel.counter, 1);
    EXPECT_NEAR(slider(), 0.9f, 1e-5);
    EXPECT_EQ(stage(), r.opens - 1);
    wipe(9);
    EXPECT_EQ(stage(), r.opens);
    EXPECT_NEAR(slider(), 1.0f, 1e-5);
    EXPECT_EQ(plays(r.slot), 1);
    // `shows` is tested first because it may be null, and a std::string must not be built from a
    // null pointer.
    EXPECT_EQ(active("Wax"), r.shows && std::string(r.shows) == "WaxOBJ");
    EXPECT_EQ(active("Massager"), r.shows && std::string(r.shows) == "MasajOBJ");
    EXPECT_FLOAT_EQ(need<Image>(at("Icons/Icon" + std::to_string(r.opens - 1))).color.a, 0.7f);
    EXPECT_TRUE(gone("Drops")) << "the two drops left go with their group";
    EXPECT_TRUE(gone("Towel"));
    EXPECT_EQ(ads->requests - requestsBefore, r.opens == 2 ? 0 : 1) << "stages 3, 6 and 10 ask for an interstitial";
}

TEST_P(BackTowelTest, ADropWipedInASlowFrameCountsOnce) {
    buildTowel();
    auto& towel = need<BaxkTowellCollision>(at(tip));
    // Placed directly, not with hold(), because the test needs one long frame in place of several
    // short ones. The drop is still there for each physics step in that frame, so a count per step
    // would give 7, not 9.
    at(tip).transform().setPosition({-5, 0, 0});
    frame(0.07);  // three physics steps before the frame's end removes the drop
    EXPECT_EQ(towel.counter, 9);
    EXPECT_TRUE(gone("Drops/D0"));
}

INSTANTIATE_TEST_SUITE_P(Back, BackTowelTest,
                         ::testing::Values(TowelRow{"Towel1Collisssion", "WaterDrop", 11, 3, "WaxOBJ"},
                                           TowelRow{"Towel2Collission", "WaxWaterDrop", 12, 6, nullptr},
                                           TowelRow{"Towel3Collission", "MoistureWaterDrop", 17, 10, "MasajOBJ"}),
                         [](const auto& p) { return std::string(p.param.towel); });

// ---- pimples ---------------------------------------------------------------------------------

TEST_F(BackToolTest, PimplesGoInOrderAndTheSeventhStillAddsItsStep) {
    // The seven pimples lie at x = -3 to 3 with colliders off and rings hidden. The order of the
    // "Pimple" list is the order in which they must be treated.
    std::ostringstream s;
    s << R"({"name": "Cream", "active": false}, {"name": "Pimples", "children": [)";
    for (int k = 0; k < 7; ++k)
        s << (k ? "," : "") << R"({"name": "P)" << k << R"(", "tag": "PimpleBack", "position": [)" << k - 3
          << R"(, 0], "components": [{"type": "CircleCollider2D", "enabled": false, "radius": 0.2}],
                "children": [{"name": "Ring", "active": false}]})";
    s << R"(]}, {"name": "Remover", "children": [{"name": "ChildPimpleRemover2", "position": [9, 9], "components": [
              {"type": "CircleCollider2D", "radius": 0.2},
              {"type": "PimpleCollission", "parentRemover": "Icons/Icon6", "childRemover": ".", "MoistureOBJ": "Cream", "After": "Done",
               "Pimple": ["Pimples/P0", "Pimples/P1", "Pimples/P2", "Pimples/P3", "Pimples/P4", "Pimples/P5", "Pimples/P6"]}]}]})";
    buildScene(s.str(), 6);
    auto& remover = need<PimpleCollission>(at("Remover/ChildPimpleRemover2"));
    EXPECT_TRUE(active("Pimples/P0/Ring")) << "the first pimple is ringed";
    EXPECT_FALSE(active("Pimples/P1/Ring"));
    const auto touch = [&](int k) { hold("Remover/ChildPimpleRemover2", {static_cast<float>(k - 3), 0}); };
    // The fourth pimple while the first is due: no count, and the slider is not even shown.
    touch(3);
    EXPECT_EQ(remover.circl, 0) << "a pimple out of turn does not count";
    EXPECT_FALSE(active("Progress"));
    // Each touch hides its pimple and rings the next. The loop stops after six because the seventh
    // has no successor and ends the stage.
    for (int k = 0; k < 6; ++k) {
        touch(k);
        EXPECT_FALSE(active("Pimples/P" + std::to_string(k)));
        EXPECT_TRUE(active("Pimples/P" + std::to_string(k + 1) + "/Ring"));
    }
    EXPECT_EQ(remover.circl, 6);
    // Six steps of 0.14 make 0.84. The seventh brings the slider to 0.98, while `circl` stays at
    // 6.
    EXPECT_NEAR(slider(), 0.84f, 1e-5);
    EXPECT_EQ(stage(), 6);
    touch(6);
    EXPECT_EQ(stage(), 7);
    EXPECT_NEAR(slider(), 0.98f, 1e-5) << "the stage opens, then the seventh step still counts";
    EXPECT_EQ(remover.circl, 6);
    EXPECT_TRUE(active("Cream"));
    EXPECT_EQ(plays(11), 1);
    EXPECT_TRUE(gone("Pimples"));
    EXPECT_TRUE(gone("Remover"));
}

// ---- rate tools --------------------------------------------------------------------------------

struct SpreadRow {
    // The component under test, by the name used in the scene data; `tip` names its object,
    // `target` the tag it reacts to and `layerField` the field that receives the layer it makes
    // visible.
    const char* cls;
    const char* tip;
    const char* target;
    const char* layerField;
    float perTouch;  // rate x the physics step
    int opens;
};

class BackSpreadTest : public BackToolTest, public ::testing::WithParamInterface<SpreadRow> {};

// The layer starts fully transparent and gains alpha at the same pace as the slider. The same
// steps serve cream and wax; only the names and the gain per touch differ.
TEST_P(BackSpreadTest, GainsOnlyOnANewTouch) {
    const SpreadRow& r = GetParam();
    std::ostringstream s;
    s << R"({"name": "Layer", "components": [{"type": "SpriteRenderer", "color": [1, 1, 1, 0]}]},
           {"name": "Spot", "tag": ")"
      << r.target << R"(", "components": [{"type": "CircleCollider2D", "radius": 0.3}]},
           {"name": "Tool", "children": [{"name": ")"
      << r.tip << R"(", "position": [9, 9], "components": [{"type": "BoxCollider2D", "size": [0.5, 0.5]},
               {"type": ")"
      << r.cls << R"(", ")" << r.layerField << R"(": "Layer"}]}]})";
    buildScene(s.str(), r.opens - 1);
    const std::string tip = std::string("Tool/") + r.tip;
    hold(tip, {0, 0}, 30);
    EXPECT_NEAR(slider(), r.perTouch, 1e-5) << "half a second held still on the spot: one touch";
    EXPECT_NEAR(alpha("Layer"), r.perTouch, 1e-5);
    // (3, 0) is well clear of the spot, so the contact ends and the return counts as a new touch.
    hold(tip, {3, 0});
    hold(tip, {0, 0});
    EXPECT_NEAR(slider(), 2 * r.perTouch, 1e-5);
    // Read through the shared base type, so the loop works for either component.
    const Treatment& tool = need<Treatment>(at(tip));
    int touches = 2;
    // The limit of 200 keeps a tool that never finishes from hanging the test; the slower of the
    // two needs 84 touches.
    while (!tool.finished() && touches < 200) {
        hold(tip, {3, 0});
        hold(tip, {0, 0});
        ++touches;
    }
    // The cream gains 0.012 a touch, and 1 / 0.012 = 83.3 rounds up to 84; the wax gains 0.04 and
    // needs 25. The small subtraction keeps a rounding error just above 25 from becoming 26.
    EXPECT_EQ(touches, static_cast<int>(std::ceil(1 / r.perTouch - 1e-3))) << "touches to a whole layer";
    // The cream opens its next stage at once; the wax after its clock.
    EXPECT_EQ(stage(), r.opens == 4 ? 3 : r.opens);
}

INSTANTIATE_TEST_SUITE_P(Back, BackSpreadTest,
                         ::testing::Values(SpreadRow{"MoistureCollission", "MoistureChild2", "MoisterMask", "MoistureMask", 0.6f * 0.02f, 8},
                                           SpreadRow{"WaxCollossion", "GreenMaskBursh2", "WaxAtom", "WaxMask", 2 * 0.02f, 4}),
                         [](const auto& p) { return std::string(p.param.cls); });

TEST_F(BackToolTest, TheSpreadWaxRunsTheClockOnceAndTheWaxShowerFollows) {
    buildScene(R"({"name": "Layer", "components": [{"type": "SpriteRenderer", "color": [1, 1, 1, 0]}]},
                  {"name": "Spot", "tag": "WaxAtom", "components": [{"type": "CircleCollider2D", "radius": 0.3}]},
                  {"name": "Clock", "components": [{"type": "TweenAnimation", "id": "Forward", "autoPlay": false, "to": [0, -1], "relative": true},
                      {"type": "TweenAnimation", "id": "Back", "autoPlay": false, "to": [0, 1], "relative": true, "allowDuplicate": true}],
                   "children": [{"name": "Time", "components": [{"type": "Text"}]}]},
                  {"name": "Brush", "components": [{"type": "BoxCollider2D"}], "children": [{"name": "GreenMaskBursh2", "position": [9, 9],
                      "components": [{"type": "BoxCollider2D", "size": [0.5, 0.5]}, {"type": "SpriteRenderer"},
                      {"type": "WaxCollossion", "WaxMask": "Layer", "HandChild": ".", "waxchildcollider": "Brush", "Text": "Clock/Time",
                       "clockHide": "Clock", "progressbar": "Progress", "MaskParent": "Icons/Icon3", "After": "Done"}]}]})",
               3);
    // Twenty-five touches of 0.04 fill the layer. Each pass leaves the spot first, since staying
    // on it would gain nothing.
    for (int k = 0; k < 25; ++k) {
        hold("Brush/GreenMaskBursh2", {3, 0});
        hold("Brush/GreenMaskBursh2", {0, 0});
    }
    EXPECT_FALSE(active("Progress")) << "the slider goes while the clock runs";
    EXPECT_FALSE(need<BoxCollider2D>(at("Brush/GreenMaskBursh2")).enabled()) << "the brush stops working";
    EXPECT_FALSE(need<BoxCollider2D>(at("Brush")).enabled());
    EXPECT_FLOAT_EQ(need<Image>(at("Icons/Icon3")).color.a, 0.7f);
    EXPECT_EQ(plays(41), 1) << "the clock comes";
    // Touching on cannot start a second clock.
    need<BoxCollider2D>(at("Brush/GreenMaskBursh2")).setEnabled(true);
    // With the collider forced on this is a real new touch, so the tool itself has to refuse it. A
    // second clock would show up below as extra plays of slot 41 or a second scroll.
    hold("Brush/GreenMaskBursh2", {3, 0});
    hold("Brush/GreenMaskBursh2", {0, 0});
    const Text& clock = need<Text>(at("Clock/Time"));
    // The countdown needs a little over ten seconds, 1.3 s to the first number and nine more to
    // "00". The limit of twelve seconds ends the wait if it never gets there.
    for (int k = 0; k < 60 * 12 && clock.text != "00"; ++k) frame();
    EXPECT_EQ(clock.text, "00");
    // Four frames are 0.067 s, still short of the 0.1 s delay; the three after them make 0.117 s,
    // just past it.
    frames(4);
    EXPECT_EQ(stage(), 3) << "not before 0.1 s after 00";
    frames(3);
    EXPECT_EQ(stage(), 4) << "0.1 s after 00";
    EXPECT_EQ(plays(41), 2) << "the clock goes";
    EXPECT_EQ(plays(18), 1);
    EXPECT_TRUE(gone("Brush"));
    // A second clock would have started only a few frames after the first, so two more seconds are
    // enough for it to end and open a stage again.
    frames(60 * 2);
    EXPECT_EQ(stage(), 4) << "one clock, one stage";
    // One scroll moves the content by 1, so opening the stage twice would leave it at 2.
    EXPECT_NEAR(at("Content").transform().position().y, 1, 1e-5) << "stage 4 scrolled once";
}

struct RinseRow {
    // Serves as both the name and the tag of the row's shower. `target` is the tag of the spot it
    // rinses, and the two field names say where the layer and the icon are plugged in.
    const char* water;
    const char* target;
    const char* layerField;
    const char* iconField;
    int opens;
};

class BackRinseTest : public BackToolTest, public ::testing::WithParamInterface<RinseRow> {};

TEST_P(BackRinseTest, TheSliderShowsOneMinusIBeforeTheStepAndStopsAStepShort) {
    const RinseRow& r = GetParam();
    std::ostringstream s;
    // One scene serves both rows: "Spots" and "Stream" are each given to the wax field and to the
    // cream field, so whichever branch runs finds its objects.
    s << R"({"name": "Layer", "components": [{"type": "SpriteRenderer", "color": [1, 0.8, 0.6, 1]}]},
           {"name": "Hair", "components": [{"type": "SpriteRenderer", "color": [0.9, 0.8, 0.1, 1]}]},
           {"name": "Drops"}, {"name": "Stream"},
           {"name": "Spots", "children": [{"name": "Spot", "tag": ")"
      << r.target << R"(", "components": [{"type": "CircleCollider2D", "radius": 0.3}]}]},
           {"name": "Shower", "children": [{"name": "Water", "tag": ")"
      << r.water << R"(", "position": [9, 9], "components": [{"type": "CircleCollider2D", "radius": 0.3},
               {"type": "Shower1", ")"
      << r.layerField << R"(": "Layer", ")" << r.iconField << R"(": "Icons/Icon)" << r.opens - 1
      << R"(", "Waterdrop": "Drops", "hairIMG": "Hair", "hairs": "Hair", "maskcollider": "Spots", "moisturecollider": "Spots",
                "Longshower": "Stream", "MoistureLongshower": "Stream", "all2": "Done"}]}]})";
    buildScene(s.str(), r.opens - 1);
    auto& shower = need<Shower1>(at("Shower/Water"));
    at("Shower/Water").transform().setPosition({0, 0, 0});
    frames(15);  // 12 or 13 steps
    EXPECT_GT(shower.i, 0);
    // `i` falls from 1 by 0.04 a step and the slider is set before it falls. After 12 steps i is
    // 0.52 and the slider shows 1 - 0.56 = 0.44, while the layer's alpha already follows the new
    // i.
    EXPECT_NEAR(slider(), 1 - shower.i - 0.04f, 1e-4) << "1 - i as it was before the last step";
    EXPECT_NEAR(alpha("Layer"), shower.i, 1e-5);
    EXPECT_FLOAT_EQ(need<SpriteRenderer>(at("Layer")).color.r, 1.0f) << "the layer keeps its colour";
    // With the first 15 frames this makes 0.75 s, about 37 steps, where 25 take i from 1 to 0.
    frames(30);
    EXPECT_EQ(stage(), r.opens);
    EXPECT_LE(shower.i, 0);
    // The last step begins with i near 0.04, so 0.96 is the final value and the slider never
    // reaches 1.
    EXPECT_NEAR(slider(), 0.96f, 1e-4) << "the last step showed 1 - i from before it";
    EXPECT_TRUE(active("Drops"));
    EXPECT_FALSE(active("Spots"));
    EXPECT_FALSE(active("Stream"));
    EXPECT_EQ(active("Hair"), r.opens != 5) << "the wax rinse takes the hair";
    EXPECT_TRUE(gone("Shower"));
    EXPECT_FLOAT_EQ(need<Image>(at("Icons/Icon" + std::to_string(r.opens - 1))).color.a, 0.7f);
}

INSTANTIATE_TEST_SUITE_P(Back, BackRinseTest,
                         ::testing::Values(RinseRow{"LongShower2", "WaxAtom", "mask", "parentshower", 5},
                                           RinseRow{"Longshoer3", "MoisterMask", "MoistureIMG", "Moistureparentshower", 9}),
                         [](const auto& p) { return std::string(p.param.water); });

// ---- the massager ------------------------------------------------------------------------------

TEST_F(BackToolTest, TheMassagerWorksOnlyWithItsSwitchOn) {
    // The eight spots share one name, so a path picks one by index, such as MasajObj[0] at x = -4.
    // The switch acts on the massager's tip, not on the spots.
    buildScene(R"({"name": "Forward", "active": false}, {"name": "SwitchPanel"},
                  {"name": "Spots", "children": [
                      {"repeat": {"count": 8, "origin": [-4, 0], "step": [1, 0]}, "name": "MasajObj",
                       "components": [{"type": "CircleCollider2D", "radius": 0.3}, {"type": "SpriteRenderer"}]}]},
                  {"name": "Massager", "children": [{"name": "ChildMasaj2", "position": [9, 9], "components": [
                      {"type": "BoxCollider2D", "size": [0.4, 0.4]},
                      {"type": "MasajCollission", "MasajParent": "Icons/Icon10", "MasajChild": ".", "forwardbutton": "Forward",
                       "slidecontrol": "Progress", "MasajFaceObj": "SwitchPanel", "Afterparticle": "Done"}]}]},
                  {"name": "Switch", "components": [{"type": "OnOffMsaaj", "MasajCollider": "Massager/ChildMasaj2", "Onswitich": "On"}]},
                  {"name": "On"})",
               10);
    auto& sw = need<OnOffMsaaj>(at("Switch"));
    EXPECT_FALSE(active("On")) << "the switch starts off";
    hold("Massager/ChildMasaj2", {-4, 0}, 60);
    EXPECT_FLOAT_EQ(alpha("Spots/MasajObj[0]"), 1) << "switched off, it changes nothing";
    EXPECT_FALSE(active("Progress"));
    sw.Enablecollider();
    hold("Massager/ChildMasaj2", {-4, 0.01f}, 30);  // 25 steps (a fresh trigger pairs once it moves)
    // A spot loses 1 x 0.02 a step, so 25 steps take it to 0.5. The slider gains 0.2 x 0.02 a step
    // and reaches 0.1. The tolerances allow one step more or less.
    EXPECT_NEAR(alpha("Spots/MasajObj[0]"), 0.5f, 0.021f);
    EXPECT_NEAR(slider(), 0.2f * 0.02f * 25, 0.0041f);
    sw.Diablecollider();
    // The tip stays on the half-faded spot for another half second, so an unchanged slider shows
    // that switching off stops the work at once.
    const float held = slider();
    frames(30);
    EXPECT_FLOAT_EQ(slider(), held) << "switched off again";
    sw.Enablecollider();
    // About 0.5 of the alpha is left, which needs 25 steps; forty frames give about 33.
    hold("Massager/ChildMasaj2", {-4, 0}, 40);
    EXPECT_FALSE(active("Spots/MasajObj[0]")) << "a spot fades within a second and goes";
    // At 0.2 a second the slider needs five seconds of contact and a spot lasts only one, so about
    // five spots fill it. The loop ends there, and the untouched spots go with their group.
    for (int k = 1; k < 8 && !active("Forward"); ++k) hold("Massager/ChildMasaj2", {-4.0f + static_cast<float>(k), 0}, 60);
    EXPECT_TRUE(active("Forward"));
    EXPECT_FALSE(active("SwitchPanel"));
    EXPECT_EQ(plays(13), 1);
    // Opening stage 10 in buildScene() asks for an interstitial too, but that one is already in
    // requestsBefore.
    EXPECT_EQ(ads->requests - requestsBefore, 1) << "the end of the massage asks for an interstitial";
    EXPECT_TRUE(gone("Massager"));
    EXPECT_TRUE(gone("Spots"));
    EXPECT_EQ(stage(), 10) << "no stage after the massage";
}

}  // namespace
}  // namespace spa::kittest
