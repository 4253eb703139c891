// The food's answers to the pointer: a bite mark (a copy of "DepthMask") under the finger on
// every press, the eating sound restarted, the three event lists, the food left where it was
// pressed with depth 0, and the class-wide setPosOnUP.
#include <gtest/gtest.h>

#include "eating/eating_scene.hpp"
#include "eating/register.hpp"
#include "kit/kit_test_support.hpp"
#include "platform/sprite_renderer.hpp"
#include "support/log_capture.hpp"

namespace spa {
namespace {

// Sends presses, drags and releases to foods built from JSON and checks what each one leaves
// behind. buildScene gives both foods event lists that set sortingOrder, flipX and flipY on one
// shared SpriteRenderer, so a test can read there which kind of event ran. Bite marks carry the
// same component as their template and are told apart by place: the template sits at x 20, the
// foods at -3 and 3. The sounds heard are collected in `played`, which is emptied once the scene
// is ready.
class EatingTest : public kittest::KitWorld {
protected:
    static void SetUpTestSuite() {
        // The base world comes first, then both sets of components, because the JSON below mixes
        // sprite renderers and masks with the eating component.
        KitWorld::SetUpTestSuite();
        registerRenderComponents();
        registerEatingComponents();
    }

    // The scene's pieces: a bite-mark template parked off the plate, the eating sound, a
    // marker whose sorting order counts events, and two foods.
    void buildScene(bool templateActive = true) {
        // Added before the scene is built, because the AudioSource below refers to the clip by
        // name.
        AudioClips::add("crunch", 0.4);
        const std::string food = R"({"name": "NAME", "position": [X, 0.5], "components": [
            {"type": "BoxCollider2D", "size": [2, 2]},
            {"type": "Eating_scene",
             "ActionDownEvent": [{"target": "Events", "call": "SpriteRenderer.setSortingOrder", "arg": 1}],
             "ActionMoveEvent": [{"target": "Events", "call": "SpriteRenderer.setFlipX", "arg": true}],
             "ActionUpEvent": [{"target": "Events", "call": "SpriteRenderer.setFlipY", "arg": true}]}]})";
        auto place = [&](const std::string& name, const std::string& x) {
            std::string f = food;
            f.replace(f.find("NAME"), 4, name);
            // Replaces the first capital X in the text, which is the position as long as the
            // food's name has no X of its own.
            f.replace(f.find("X"), 1, x);
            return f;
        };
        build(std::string(R"({"name": "DepthMask", "active": )") + (templateActive ? "true" : "false") +
              R"(, "position": [20, 20], "components": [{"type": "SpriteMask", "sprite": "eating/bite"}]},
              {"name": "eating_sound", "components": [{"type": "AudioSource", "clip": "crunch", "playOnAwake": false}]},
              {"name": "Events", "components": [{"type": "SpriteRenderer"}]},)" +
              place("Apple", "-3") + "," + place("Cake", "3"));
        apple = engine.find("Apple");
        cake = engine.find("Cake");
        frame();
        // Whatever played while the scene was starting is dropped, so the tests see only sounds
        // caused by their presses.
        played.clear();
    }
    int bitesInScene() const {
        int n = 0;
        // The limit of 10 leaves out the template at x 20, so a test's presses have to stay to the
        // left of it.
        for (GameObject* o : engine.allObjects(false)) n += o->getComponent<SpriteMask>() && o->transform().position().x < 10;
        return n;
    }
    SpriteRenderer& events() { return kittest::need<SpriteRenderer>(*engine.find("Events")); }

    GameObject* apple = nullptr;
    GameObject* cake = nullptr;
};

TEST_F(EatingTest, APressPlacesABiteUnderTheFingerAndPlaysTheSound) {
    buildScene();
    // Apple's box is 2 wide and high around (-3, 0.5), so it covers x -4 to -2 and y -0.5 to 1.5;
    // this point is inside but off centre.
    press({-2.5f, 1});
    EXPECT_EQ(bitesInScene(), 1);
    bool found = false;
    for (GameObject* o : engine.allObjects(false))
        if (o->getComponent<SpriteMask>() && o->transform().position().x < 10) {
            kittest::expectNear(o->transform().position(), {-2.5f, 1, 0});
            found = true;
        }
    // Without this flag the loop would pass unnoticed when no bite exists at all.
    EXPECT_TRUE(found);
    EXPECT_EQ(played, std::vector<std::string>{"crunch"});
    EXPECT_EQ(events().sortingOrder, 1) << "ActionDownEvent";
    // The offset is the food's position minus the finger's: -3 - (-2.5) = -0.5 and 0.5 - 1 = -0.5.
    kittest::expectNear(kittest::need<Eating_scene>(*apple).offset, {-0.5f, -0.5f, 0});
    EXPECT_EQ(kittest::need<Eating_scene>(*apple).bites(), 1);
    release();
}

TEST_F(EatingTest, TwoQuickPressesLeaveTwoBitesAndRestartTheSound) {
    buildScene();
    press({-3, 0});
    release();
    press({-3.4f, 0.9f});
    release();
    EXPECT_EQ(bitesInScene(), 2);
    EXPECT_EQ(played, (std::vector<std::string>{"crunch", "crunch"})) << "the sound starts again from the top";
    AudioSource& s = kittest::need<AudioSource>(*engine.find("eating_sound"));
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.voiceCount(), 1u) << "restarted, not layered";
}

TEST_F(EatingTest, AfterReleaseTheFoodIsAtItsPressedXYWithDepthZero) {
    buildScene();
    // A depth other than 0 shows that the release sets it to 0 rather than restoring the old
    // value.
    apple->transform().setPosition({-3, 0.5f, 0.7f});
    press({-3, 0});
    // Whatever moves it while held, the release puts it back.
    apple->transform().setPosition({1, 2, 3});
    // The pointer is now outside the food's box, yet the food that was pressed still gets the move
    // event.
    dragTo({0, 0});
    EXPECT_TRUE(events().flipX) << "ActionMoveEvent";
    kittest::expectNear(apple->transform().position(), {1, 2, 3});  // a drag does not move it
    release();
    kittest::expectNear(apple->transform().position(), {-3, 0.5f, 0});
    EXPECT_TRUE(events().flipY) << "ActionUpEvent";
}

TEST_F(EatingTest, SetPosOnUpIsSharedByEveryFood) {
    buildScene();
    press({-3, 0});
    release();
    press({3, 0});
    // The cake's press has replaced the value left by the apple's. It holds the food's own
    // position (3, 0.5), not the finger's (3, 0).
    EXPECT_FLOAT_EQ(Eating_scene::setPosOnUP.x, 3);
    EXPECT_FLOAT_EQ(Eating_scene::setPosOnUP.y, 0.5f);
    release();
    kittest::expectNear(cake->transform().position(), {3, 0.5f, 0});
    kittest::expectNear(apple->transform().position(), {-3, 0.5f, 0});
}

TEST_F(EatingTest, AnInactiveTemplateStillMakesLiveBites) {
    buildScene(false);
    press({3, 1});
    release();
    EXPECT_EQ(bitesInScene(), 1);
}

TEST_F(EatingTest, APressOnUiOverTheFoodIsNoBite) {
    buildScene();
    // Anchors from 0 to 1 with no extra size stretch the panel over the whole canvas, so it covers
    // the food wherever that appears on screen.
    GameObject& c = build(R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                         {"type": "Image"}]}]})");
    frame();
    press({-3, 0});
    release();
    EXPECT_EQ(bitesInScene(), 0);
    EXPECT_TRUE(played.empty());
    // The down event would have set this to 1, so 0 means the food was never told of the press.
    EXPECT_EQ(events().sortingOrder, 0);
    // The same press bites once the panel is hidden, which shows that the panel alone was blocking
    // it.
    c.child(0)->setActive(false);
    press({-3, 0});
    release();
    EXPECT_EQ(bitesInScene(), 1);
}

TEST_F(EatingTest, MissingTemplateOrSoundIsSaidOnceAndThePressStillWorks) {
    test::LogCapture log;
    // This food has no event lists either, so the presses must also cope with having nothing to
    // call.
    build(R"({"name": "Food", "position": [0, 0], "components": [{"type": "BoxCollider2D", "size": [2, 2]},
              {"type": "Eating_scene"}]})");
    frame();
    for (int i = 0; i < 3; ++i) {
        press({0, 0});
        release();
    }
    EXPECT_EQ(log.count({"DepthMask"}), 1);
    EXPECT_EQ(log.count({"eating_sound"}), 1);
    EXPECT_EQ(bitesInScene(), 0);
}

}  // namespace
}  // namespace spa
