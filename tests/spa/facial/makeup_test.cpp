// The facial spa's makeup finish in small scenes: the category panels and their once-only
// interstitials, the item list's glide and dimmed buttons, items put on and taken off, the
// eyebrow style's unlock, the blink, and the hand-over from the roller.
#include <sstream>

#include "kit/stage_scene.hpp"
#include "platform/application.hpp"
#include "platform/sprite_renderer.hpp"
#include "spa/facial/makeup.hpp"

namespace spa::kittest {
namespace {

// Shared by the makeup tests in this file: it builds small scenes from JSON text and looks objects
// up by path. The scroll and item fixtures derive from it.
class FacialMakeupTest : public StageRoomTest {
protected:
    // The lookup result is dereferenced unchecked, so the path must name an object that has
    // already been built.
    GameObject& at(const std::string& path) { return *engine.findByPath(path); }
    // Builds eight panels parked at y -500 and a bar that lists them in order, so category k
    // stands for Panels/Pk. It runs no frame itself; the caller steps the scene once before using
    // the bar.
    void panels() {
        std::ostringstream s;
        s << R"({"name": "Click", "components": [{"type": "AudioSource", "playOnAwake": false}]}, {"name": "Panels", "children": [)";
        // The comma goes before every entry but the first, which keeps the generated JSON valid.
        for (int k = 0; k < 8; ++k) s << (k ? "," : "") << R"({"name": "P)" << k << R"(", "position": [0, -500]})";
        s << R"(]}, {"name": "Bar", "components": [{"type": "Makeup_LeftBarcontoller", "ButtonSound": "Click", "footeritems": [)";
        for (int k = 0; k < 8; ++k) s << (k ? "," : "") << "\"Panels/P" << k << "\"";
        s << "]}]}";
        build(s.str());
    }
    Vec3 panel(int k) { return at("Panels/P" + std::to_string(k)).transform().localPosition(); }
};

TEST_F(FacialMakeupTest, CategoryInterstitialsAreAskedForOnceEach) {
    // The ads object has to exist before the first frame, because the bar's start already makes a
    // request that is counted below.
    CountingAds& ads = addAds();
    panels();
    frame();
    EXPECT_EQ(ads.requests, 1) << "the panel's start asks for one; category 0 opens without one";
    frames(70);
    expectNear(panel(0), {0, 0, 0});
    auto& bar = need<Makeup_LeftBarcontoller>(at("Bar"));
    struct Case {
        int category;
        int requestsAfter;
    };
    // The requests add up on one bar, so the order of the rows matters: the start made 1, the
    // first 3 makes it 2 and the first 7 makes it 3. Repeats, category 1 and the indexes outside
    // the eight panels (10 and -1) add nothing.
    for (const Case c : std::vector<Case>{{3, 2}, {3, 2}, {1, 2}, {7, 3}, {7, 3}, {3, 3}, {10, 3}, {-1, 3}}) {
        SCOPED_TRACE(c.category);
        bar.EnableFooterItems(c.category);
        EXPECT_EQ(ads.requests, c.requestsAfter);
    }
    // Both once-only flags are set by now, since categories 3 and 7 have each been opened.
    EXPECT_TRUE(bar.id1);
    EXPECT_TRUE(bar.id2);
    frames(70);  // out in 0.3 s, the chosen one back in after 0.7 s
    // Panel 3 is the one in view because 3 was the last valid category asked for; 10 and -1 after
    // it did not replace it.
    expectNear(panel(3), {0, 0, 0});
    expectNear(panel(7), {0, -500, 0});
    expectNear(panel(0), {0, -500, 0});
}

// No ads object is added here, so opening category 3, which would otherwise ask for an
// interstitial, has to work without one.
TEST_F(FacialMakeupTest, WithoutAdsTheCategoriesStillSwitch) {
    panels();
    frame();
    need<Makeup_LeftBarcontoller>(at("Bar")).EnableFooterItems(3);
    frames(70);
    expectNear(panel(3), {0, 0, 0});
}

// One scrollbar, two buttons and a list with a step of 0.25. The tests call the button actions
// directly and then step frames to watch the glide.
class FacialScrollTest : public FacialMakeupTest {
protected:
    void SetUp() override {
        FacialMakeupTest::SetUp();
        build(R"({"name": "Bar", "components": [{"type": "Scrollbar"}]},
                 {"name": "Back", "components": [{"type": "Image"}, {"type": "Button"}]},
                 {"name": "Forward", "components": [{"type": "Image"}, {"type": "Button"}]},
                 {"name": "List", "components": [{"type": "ScrollBarMoveHorizontal", "Horizonal": "Bar", "speed": 0.25,
                   "backBtimage": "Back", "FBtimage": "Forward"}]})");
        // The list needs a frame to start, which is when Back is dimmed; the first test checks
        // that state with no further steps.
        frame();
        list = &need<ScrollBarMoveHorizontal>(at("List"));
    }
    float value() { return need<Scrollbar>(at("Bar")).value(); }
    bool on(const char* b) { return need<Button>(at(b)).enabled(); }
    float alpha(const char* b) { return need<Image>(at(b)).color.a; }
    ScrollBarMoveHorizontal* list = nullptr;
};

TEST_F(FacialScrollTest, StartsAtTheBeginningWithTheBackButtonDimmed) {
    EXPECT_EQ(value(), 0);
    EXPECT_FALSE(on("Back"));
    EXPECT_FLOAT_EQ(alpha("Back"), 0.7f);
    EXPECT_TRUE(on("Forward"));
}

// At 60 frames a second, 30 frames catch the glide halfway through its second, and 40 more take it
// past the stop timer. The bar must then hold its value, whatever it reached.
TEST_F(FacialScrollTest, TheFirstForwardGlidesToTheEndAndStopsASecondLater) {
    list->ForwardbtnAction();
    EXPECT_EQ(list->number, 1) << "number starts at 1: capped there";
    EXPECT_TRUE(on("Back"));
    EXPECT_FLOAT_EQ(alpha("Back"), 1);
    frames(30);
    const float half = value();
    EXPECT_GT(half, 0.3f);
    EXPECT_LT(half, 1);
    frames(40);
    EXPECT_FALSE(list->move) << "the stop timer ended the glide";
    const float stopped = value();
    frames(30);
    EXPECT_EQ(value(), stopped) << "never set directly, only glided";
}

TEST_F(FacialScrollTest, AForwardPressAtTheEndDimsForwardAndStillGlides) {
    need<Scrollbar>(at("Bar")).setValue(0.98f);
    // Lowered from its starting 1 so that the step shows: 0.5 + 0.25 = 0.75, below the cap. The
    // bar at 0.98 already counts as the end, which is what dims Forward.
    list->number = 0.5f;
    list->ForwardbtnAction();
    EXPECT_FALSE(on("Forward"));
    EXPECT_FLOAT_EQ(alpha("Forward"), 0.7f);
    EXPECT_FLOAT_EQ(list->number, 0.75f);
    // A third of a second, well before the one-second stop, so the glide is still running down
    // from 0.98 towards 0.75.
    frames(20);
    EXPECT_LT(value(), 0.98f) << "it glides to number, even backwards";
}

TEST_F(FacialScrollTest, BackIsClampedAtZeroAndDimsAtTheStart) {
    // 0.1 - 0.25 would be -0.15, which is clamped to 0.
    list->number = 0.1f;
    list->BackbtnAction();
    EXPECT_EQ(list->number, 0) << "below 0 becomes 0";
    EXPECT_FALSE(on("Back")) << "pressed at the start";
    EXPECT_TRUE(on("Forward"));
    EXPECT_FLOAT_EQ(alpha("Forward"), 1);
    // Two presses, two timers: the first to end stops the glide.
    list->ForwardbtnAction();
    frames(40);
    list->ForwardbtnAction();
    // This is frame 65 after the first forward press, so its one-second timer has run out, while
    // the second press is only 25 frames old. The glide stops all the same.
    frames(25);
    EXPECT_FALSE(list->move);
}

// ---- items on the face ----------------------------------------------------------------------

class FacialItemsTest : public FacialMakeupTest {
protected:
    void SetUp() override {
        FacialMakeupTest::SetUp();
        build(R"({"name": "Sounds", "components": [{"type": "AudioSource", "playOnAwake": false},
                   {"type": "SoundMngr", "audiosource": ".", "AllClips": ["c0","c1","c2","c3","c4","c5","c6","c7","c8","c9","c10","c11","c12","c13","c14","c15","c16"]}]},
                 {"name": "Shadow", "components": [{"type": "SpriteRenderer", "enabled": false}, {"type": "Animator", "parameters": ["Bool"]}]},
                 {"name": "Sparkle", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
                 {"name": "Brows"}, {"name": "BrowBase", "components": [{"type": "SpriteRenderer", "enabled": false}]},
                 {"name": "Style", "components": [{"type": "SpriteRenderer", "enabled": false}, {"type": "Animator", "parameters": ["Bool"]}]},
                 {"name": "Forward", "active": false},
                 {"name": "Eyeshadow", "components": [{"type": "FacialSPAItems", "AllSprites": ["facial/a", "facial/b"], "DeafultImage": "Shadow",
                   "UndoImage": "facial/none", "playallsounds": "Sounds", "particles": "Sparkle"}]},
                 {"name": "Eyebrows", "components": [{"type": "EyeshadeFacialSPA", "AllSprites": ["facial/x", "facial/y"], "DeafultImage": "Style",
                   "DeafultEyebro1": "Brows", "DeafultEyebro2": "BrowBase", "forwardBT": "Forward", "playallsounds": "Sounds", "particles": "Sparkle"}]})");
        frame();
        // Each of the 17 clips named in AllClips gets a length of half a second, or 30 frames, so
        // whichever cheer is picked lasts equally long. The test below relies on that length.
        for (int i = 0; i < 17; ++i) AudioClips::add("c" + std::to_string(i), 0.5);
    }
    SpriteRenderer& picture(const char* o) { return need<SpriteRenderer>(at(o)); }
};

TEST_F(FacialItemsTest, AnItemGoesOnWithASparkleAndACheerAndComesOff) {
    EXPECT_FALSE(need<Animator>(at("Shadow")).enabled()) << "still until something is chosen";
    auto& items = need<FacialSPAItems>(at("Eyeshadow"));
    items.spritechanges(1);
    EXPECT_TRUE(picture("Shadow").enabled());
    EXPECT_EQ(picture("Shadow").sprite, "facial/b");
    EXPECT_TRUE(need<Animator>(at("Shadow")).getBool("Bool"));
    // The animator's Bool is a short pulse: true right after the choice and false again within
    // three frames.
    frames(3);
    EXPECT_FALSE(need<Animator>(at("Shadow")).getBool("Bool"));
    frames(20);
    EXPECT_TRUE(need<ParticleSystem>(at("Sparkle")).isPlaying());
    EXPECT_EQ(played.size(), 1u) << "one cheer";
    // The second choice comes 23 frames after the first, less than the 30 frames a cheer lasts, so
    // its own cheer falls due while the first still sounds.
    items.spritechanges(0);
    frames(20);
    EXPECT_EQ(played.size(), 1u) << "the first cheer is still playing: the second is skipped";
    // The two undo calls differ: this one swaps in the UndoImage picture, while UndoButton2
    // switches off the renderer and the animator.
    items.UndoButton();
    EXPECT_EQ(picture("Shadow").sprite, "facial/none");
    items.UndoButton2();
    EXPECT_FALSE(picture("Shadow").enabled());
    EXPECT_FALSE(need<Animator>(at("Shadow")).enabled());
    items.spritechanges(7);  // past the list: shown empty, no crash
    EXPECT_EQ(picture("Shadow").sprite, "");
}

TEST_F(FacialItemsTest, AnEyebrowStyleOpensTheBackSpaAndTheWayOutEveryTime) {
    auto& brows = need<EyeshadeFacialSPA>(at("Eyebrows"));
    for (int id : {1, 0}) {
        SCOPED_TRACE(id);
        // Reset on each pass, so the 5 read below must have been written by this very call and not
        // left over from the first style.
        Prefs::setInt("BackSpa", 0);
        brows.spritechanges(id);
        EXPECT_FALSE(at("Brows").activeSelf()) << "the default brows make way";
        EXPECT_TRUE(picture("BrowBase").enabled());
        EXPECT_EQ(picture("Style").sprite, id ? "facial/y" : "facial/x");
        EXPECT_TRUE(at("Forward").activeSelf());
        EXPECT_EQ(Prefs::getInt("BackSpa"), 5);
        EXPECT_EQ(Prefs::getString("NextScene"), "BackSPA");
    }
    // Unlike the eyeshadow's UndoButton, which shows a replacement picture, this one hides the
    // style's renderer.
    brows.UndoButton();
    EXPECT_FALSE(picture("Style").enabled());
}

// ---- blink and hand-over --------------------------------------------------------------------

TEST_F(FacialMakeupTest, TheFriendBlinksAndTheRollerHandsOverToThePanel) {
    build(R"({"name": "Open"}, {"name": "Shut", "active": false}, {"name": "Panel", "active": false}, {"name": "Fade", "active": false},
             {"name": "Claps", "components": [{"type": "AudioSource", "playOnAwake": false, "clip": "applause"}]},
             {"name": "Burst", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
             {"name": "Level", "components": [{"type": "Makeuplevel_controller", "finalparticles": "Burst", "clapingaudio": "Claps",
               "MakeupItem": "Panel", "transition": "Fade", "closeeyes": "Shut", "openeyes": "Open"}]})");
    // The clip's two seconds outlast the check made right after the hand-over starts, so the
    // applause is still sounding then.
    AudioClips::add("applause", 2);
    frames(181);  // 3 s
    EXPECT_TRUE(at("Shut").activeSelf());
    EXPECT_FALSE(at("Open").activeSelf());
    // Frame 188 in all: the eyes shut at about three seconds and are open again at most seven
    // frames after the check above.
    frames(7);
    EXPECT_FALSE(at("Shut").activeSelf());
    EXPECT_TRUE(at("Open").activeSelf());
    // Called through the static Instance, so the Level object must already be built and running.
    Makeuplevel_controller::Instance->Makeuplevel();
    EXPECT_TRUE(need<ParticleSystem>(at("Burst")).isPlaying());
    EXPECT_TRUE(need<AudioSource>(at("Claps")).isPlaying());
    // 175 frames are just short of three seconds and the next 10 go just past it, which brackets
    // the moment the panel and the fade come on.
    frames(175);
    EXPECT_FALSE(at("Panel").activeSelf());
    frames(10);
    EXPECT_TRUE(at("Panel").activeSelf());
    EXPECT_TRUE(at("Fade").activeSelf());
    // 280 frames after the hand-over began, the fade has been switched off again.
    frames(95);
    EXPECT_FALSE(at("Fade").activeSelf());
    EXPECT_TRUE(at("Panel").activeSelf()) << "the panel stays";
}

}  // namespace
}  // namespace spa::kittest
