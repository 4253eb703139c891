// Keyed tracks in animation clips: what the animator writes at and between keys, at the end
// and across loops at several frame rates, what a disabled animator leaves, how a replayed
// clip restarts, child paths, the shared library, the meeting with tweens, and the loader's
// messages for clips that cannot be read. Scenes are built from text by the real loader, so
// the checks and the content form are the ones a scene file gets.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "platform/animation.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/scene_loader.hpp"
#include "platform/sprite_renderer.hpp"
#include "platform/tween.hpp"
#include "platform/ui.hpp"
#include "support/log_capture.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

// Counts the events a clip calls on it.
class TrackEventProbe : public Component {
    SPA_COMPONENT(TrackEventProbe, Component)
public:
    // Raised once for each call from a clip, so a test can tell a replayed or looped event from
    // one that fired a single time.
    int hits = 0;
    float rotationSeen = 0;  // the object's rotation when the event came
    // Clip content reaches the method through this name: an eventCalls entry of
    // "TrackEventProbe.hit" is the class name, a dot and the operation registered here.
    static void bind(ClassBuilder<TrackEventProbe>& b) { b.op("hit", &TrackEventProbe::hit); }
    void hit() {
        ++hits;
        // Read at the moment of the call, not afterwards, so a test can check whether the tracks
        // were written before the events of the same frame fired.
        rotationSeen = transform().localEulerAngles().z;
    }
};

// Common ground for the tests: a temporary content directory, an engine and helpers that turn
// scene text into live objects. Times are given in frames, so at the default 60 fps 15 frames put
// a clip a quarter of a second in.
class AnimationTracks : public ::testing::Test {
protected:
    void SetUp() override {
        // Content names components by class, so they have to be registered before any scene text
        // is built. This runs again for each test against the one Registry instance.
        registerMediaComponents();
        registerRenderComponents();
        registerUiComponents();
        registerTweenComponents();
        Registry::instance().add<TrackEventProbe>();
        // The library is shared by the whole process. Without clearing it, a clip such as "C" or
        // "Wiggle" from one test's files could be found by name in the next.
        ClipLibrary::shared().clear();
    }
    void TearDown() override { ClipLibrary::shared().clear(); }

    // Builds the scene text with the loader of `dir` and makes it live; fails the test on an error.
    void load(const std::string& objects) {
        // Only the list of objects is passed in; the wrapper makes it a whole scene. A failed
        // ASSERT leaves this helper but not the calling test, which runs on without the objects.
        SceneBuild out;
        ContentError err;
        ASSERT_TRUE(SceneLoader(dir.path()).buildFromText(engine, "{\"objects\": [" + objects + "]}", "Test.json", out, err))
            << err.text();
        // Built roots belong to the SceneBuild until they are moved into the engine; objects left
        // in it would go away when this function returns.
        for (auto& r : out.roots) engine.adopt(std::move(r));
    }
    // The loader's message for a scene that must not load.
    std::string refusal(const std::string& objects) {
        // The result is never adopted, so a scene that loads against expectation leaves nothing in
        // the engine. The caller then gets "(loaded)", which matches none of the expected messages
        // and shows up in the failure text.
        SceneBuild out;
        ContentError err;
        if (SceneLoader(dir.path()).buildFromText(engine, "{\"objects\": [" + objects + "]}", "Test.json", out, err))
            return "(loaded)";
        return err.text();
    }
    void writeLibrary(const std::string& text) {
        // The loader looks for library files in the animations folder under its content directory.
        // Tests that add a second file there by hand rely on this call having made the folder.
        std::filesystem::create_directories(dir.path() / "animations");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a loader reads it. Calling again replaces the earlier text.
        std::ofstream(dir.path() / "animations" / "clips.json") << text;
    }
    void frames(int n, int fps = 60) {
        // Each frame lasts one second divided by fps, so frames(fps, fps) advances one second at
        // the rates used here.
        for (int i = 0; i < n; ++i) engine.runFrame(kTicksPerSecond / fps);
    }
    GameObject& obj(const char* path) {
        GameObject* o = engine.findByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    Animator& animator(const char* path) { return *obj(path).getComponent<Animator>(); }
    // Rotation is compared in local Euler degrees around z, which is the one number a rotation
    // track writes.
    float rotation(const char* path) { return obj(path).transform().localEulerAngles().z; }

    // Members are destroyed in reverse order, so the engine and its objects go first, while the
    // log capture and the directory still exist.
    test::TempDir dir;
    test::LogCapture log;
    Engine engine;
};

// An object "T" with a sprite, an animator playing clip "C" (not looping) and one track.
std::string clipObject(const std::string& track, double length = 1.0, const std::string& extra = "") {
    // The rest pose is deliberately not neutral: scale 2, sprite alpha 0.5 and position (1, 2)
    // make a relative track give a different result from an absolute one. The track goes inside
    // JSON quotes, so it must not contain any itself. The extra text follows the clip in the
    // component list and therefore has to begin with a comma.
    return R"({"name": "T", "position": [1, 2], "scale": 2, "components": [
        {"type": "SpriteRenderer", "sprite": "a", "color": [1, 1, 1, 0.5]},
        {"type": "Image", "fillAmount": 0.2},
        {"type": "Animator", "defaultClip": "C"},
        {"type": "AnimationClip", "clipName": "C", "length": )" +
           std::to_string(length) + R"(, "tracks": [")" + track + R"("]})" + extra + R"(],
        "children": [{"name": "Child"}]})";
}

struct SampleCase {
    const char* name;
    // Written as in content: an optional child path and slash, the property, an optional
    // "absolute", a colon, then keys separated by commas. Each key is a time, its values and an
    // optional curve name, as in "1 10 InQuad".
    const char* track;
    int frame;  // at 60 fps: the playhead is frame / 60 s
    // Receives the root object after the frames have run; it checks the object, or its child, and
    // not the animator.
    std::function<void(GameObject&)> expect;
};

// With no curve named, values run straight between keys: "0 0, 1 10" at frame 15 is 0.25 s and
// gives 2.5. Frames 29 and 30 stand on either side of a key at 0.5 s, so a step or sprite swap
// must not show at 29 and must show at 30.
TEST_F(AnimationTracks, KeysAreSampledAtAndBetweenTheirTimes) {
    auto rot = [](float want) {
        // The wanted angle is captured by value because the returned check is run long after the
        // call to rot has ended.
        return [want](GameObject& o) { EXPECT_NEAR(o.transform().localEulerAngles().z, want, 1e-4f); };
    };
    // The expected angle comes from the engine's own curve function, so this case proves that the
    // curve is applied between the keys, not what shape it has. The neighbours are worked by hand:
    // halfway, InQuad gives 0.5 * 0.5 * 10 = 2.5 and OutQuad (1 - 0.25) * 10 = 7.5.
    const float outBack = ease(Ease::OutBack, 0.5f) * 10;
    const SampleCase cases[] = {
        {"linear, a quarter in", "rotation: 0 0, 1 10", 15, rot(2.5f)},
        {"linear, at a key", "rotation: 0 0, 0.5 4, 1 10", 30, rot(4)},
        {"linear, at the end", "rotation: 0 0, 1 10", 60, rot(10)},
        {"holds the last key after the end", "rotation: 0 0, 1 10", 90, rot(10)},
        {"holds the first key before it", "rotation: 0.5 4, 1 8", 15, rot(4)},
        {"step holds the key before", "rotation: 0 0, 0.5 10 step, 1 20 step", 29, rot(0)},
        {"step jumps at its time", "rotation: 0 0, 0.5 10 step, 1 20 step", 30, rot(10)},
        {"eased in", "rotation: 0 0, 1 10 InQuad", 30, rot(2.5f)},
        {"eased out", "rotation: 0 0, 1 10 OutQuad", 30, rot(7.5f)},
        {"overshooting curve", "rotation: 0 0, 1 10 OutBack", 30, rot(outBack)},
        {"two keys at one time jump", "rotation: 0 0, 0.5 0, 0.5 10, 1 10", 30, rot(10)},
        {"relative position adds to the pose", "position: 0 0 0, 1 2 4", 30,
         [](GameObject& o) {
             // Halfway the track stands at (1, 2), which is added to the object's own (1, 2).
             EXPECT_NEAR(o.transform().localPosition().x, 2, 1e-5f);
             EXPECT_NEAR(o.transform().localPosition().y, 4, 1e-5f);
         }},
        {"absolute position is the value", "position absolute: 0 0 0, 1 2 4", 30,
         [](GameObject& o) {
             EXPECT_NEAR(o.transform().localPosition().x, 1, 1e-5f);
             EXPECT_NEAR(o.transform().localPosition().y, 2, 1e-5f);
         }},
        {"relative scale multiplies", "scale: 0 1, 1 2", 30, [](GameObject& o) { EXPECT_NEAR(o.transform().localScale().x, 3, 1e-5f); }},
        {"scale per axis", "scale: 0 1 1, 1 1 3", 30,
         [](GameObject& o) {
             // The factors halfway are 1 for x and 2 for y, each times the rest scale of 2. The
             // case above gives a single number, 1.5, and expects 3 on x.
             EXPECT_NEAR(o.transform().localScale().x, 2, 1e-5f);
             EXPECT_NEAR(o.transform().localScale().y, 4, 1e-5f);
         }},
        {"alpha multiplies the sprite's", "alpha: 0 1, 1 0", 30,
         [](GameObject& o) { EXPECT_NEAR(o.getComponent<SpriteRenderer>()->color.a, 0.25f, 1e-5f); }},
        {"absolute colour from hex", "color absolute: 0 #ff0000, 1 #0000ff", 30,
         [](GameObject& o) {
             const Color c = o.getComponent<SpriteRenderer>()->color;
             EXPECT_NEAR(c.r, 0.5f, 1e-5f);
             EXPECT_NEAR(c.b, 0.5f, 1e-5f);
             // The six-digit colours carry no alpha, and an absolute track replaces the sprite's
             // 0.5 with full opacity instead of keeping it.
             EXPECT_EQ(c.a, 1);
         }},
        {"sprite before its swap", "sprite: 0 a, 0.5 b", 29, [](GameObject& o) { EXPECT_EQ(o.getComponent<SpriteRenderer>()->sprite, "a"); }},
        {"sprite swapped at its key", "sprite: 0 a, 0.5 b", 30, [](GameObject& o) { EXPECT_EQ(o.getComponent<SpriteRenderer>()->sprite, "b"); }},
        {"a child switched off", "Child/active: 0 true, 0.5 false", 30,
         [](GameObject& o) { EXPECT_FALSE(o.child(0)->activeSelf()); }},
        {"a float field of a component", "Image.fillAmount absolute: 0 0, 1 1", 30,
         [](GameObject& o) { EXPECT_NEAR(o.getComponent<Image>()->fillAmount(), 0.5f, 1e-5f); }},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine fresh;  // each case on its own engine
        SceneBuild out;
        ContentError err;
        // ASSERT ends the whole test here, so a case whose scene does not load also stops the
        // cases after it.
        ASSERT_TRUE(SceneLoader(dir.path()).buildFromText(fresh, "{\"objects\": [" + clipObject(c.track) + "]}", "Test.json", out, err))
            << err.text();
        GameObject& o = fresh.adopt(std::move(out.roots[0]));
        // The fixture's frames() would advance the fixture's engine, not this case's own one.
        for (int i = 0; i < c.frame; ++i) fresh.runFrame(kTicksPerSecond / 60);
        c.expect(o);
    }
}

// The parameter is the frame rate, so the same three passes are checked with different frame
// lengths.
class LoopWrap : public AnimationTracks, public ::testing::WithParamInterface<int> {};

TEST_P(LoopWrap, EveryPassStartsExactlyAtTimeZero) {
    const int fps = GetParam();
    // The rotation rises to 10 and comes back to 0 at 1 s, so the last key equals the first and
    // the wrap shows no jump.
    load(R"({"name": "T", "components": [
        {"type": "TrackEventProbe"},
        {"type": "Animator", "defaultClip": "Spin"},
        {"type": "AnimationClip", "clipName": "Spin", "length": 1, "loop": true,
         "tracks": ["rotation: 0 0, 0.5 10, 1 0"], "eventTimes": [0], "eventCalls": ["TrackEventProbe.hit"]}]})");
    auto* probe = obj("T").getComponent<TrackEventProbe>();
    for (int pass = 1; pass <= 3; ++pass) {
        // A sixth of 30, 60 and 144 is 5, 10 and 24 frames, all whole, so each rate lands on the
        // same instant. The angle there is 10 * (1/6) / 0.5 = 3.33.
        frames(fps / 6, fps);
        EXPECT_NEAR(rotation("T"), 10.0f / 3, 1e-4f) << "a sixth into pass " << pass;
        // The remaining frames complete exactly one second. Any time lost or gained at the wrap
        // would add up and show in the second and third pass.
        frames(fps - fps / 6, fps);
        EXPECT_NEAR(rotation("T"), 0, 1e-4f) << "the end of pass " << pass << " is the next one's start";
        // The event at time 0 fires once when the clip first starts and once at each wrap, so
        // after pass 1 there are already two hits.
        EXPECT_EQ(probe->hits, pass + 1) << "time-0 events of the next pass fire in the frame that gets there";
        // The normalized time keeps counting whole passes and does not fall back to 0: it is 3
        // after the third.
        EXPECT_NEAR(animator("T").normalizedTime(), pass, 1e-6f);
    }
}

// The generator gives names such as 60fps; GoogleTest needs them unique and free of spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(FrameRates, LoopWrap, ::testing::Values(30, 60, 144),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "fps"; });

TEST_F(AnimationTracks, DisabledAnimatorKeepsItsPoseAndGoesOnFromThere) {
    load(clipObject("rotation: 0 0, 1 10", 1.0));
    frames(15);
    ASSERT_NEAR(rotation("T"), 2.5f, 1e-4f);
    // Disabling must stop the playhead as well as the writing. Had the clock run on, the 30
    // disabled frames and the 15 after them would reach 1 s and an angle of 10, not 5.
    animator("T").setEnabled(false);
    frames(30);
    EXPECT_NEAR(rotation("T"), 2.5f, 1e-4f) << "stopped where it was";
    animator("T").setEnabled(true);
    frames(15);
    EXPECT_NEAR(rotation("T"), 5, 1e-4f) << "continues from a quarter";
    obj("T").setActive(false);
    frames(10);
    obj("T").setActive(true);
    // No frame runs between switching the object on and this check, so the angle is the one it
    // kept while hidden. The animator's restartOnEnable is not set here; the next test shows the
    // other behaviour.
    EXPECT_NEAR(rotation("T"), 5, 1e-4f) << "a hidden object keeps its pose too";
}

TEST_F(AnimationTracks, RestartOnEnablePlaysTheDefaultClipAgain) {
    load(clipObject("rotation: 0 0, 1 10", 1.0));
    animator("T").restartOnEnable = true;
    frames(30);
    // Off and on again without a frame in between: the restart has to come from the enabling
    // itself, taking the angle from 5 straight to 0.
    obj("T").setActive(false);
    obj("T").setActive(true);
    EXPECT_NEAR(rotation("T"), 0, 1e-4f) << "its first keys, at once";
    frames(15);
    // A quarter of a second after the restart gives 2.5. A playhead that had merely gone on from
    // half a second would give 7.5.
    EXPECT_NEAR(rotation("T"), 2.5f, 1e-4f);
}

TEST_F(AnimationTracks, PlayingAgainRestartsTracksAndEventsAndShowsTheFirstKeysAtOnce) {
    // Clip C turns from 4 to 14, so its first key differs from the unrotated rest pose and the two
    // can be told apart. The object carries a second clip, Other, which touches only the scale.
    load(clipObject("rotation: 0 4, 1 14", 1.0,
                    R"(, {"type": "TrackEventProbe"}, {"type": "AnimationClip", "allowDuplicate": true, "clipName": "Other", "length": 1,
                         "tracks": ["scale: 0 1, 1 3"]})"));
    // The clip "C" calls hit at 0.5 s.
    auto& clip = *obj("T").getComponent<AnimationClip>();
    // Times and calls are parallel lists: the entry at one index in eventTimes belongs to the
    // entry at the same index in eventCalls.
    clip.eventTimes = {0.5f};
    clip.eventCalls = {"TrackEventProbe.hit"};
    Animator& a = animator("T");
    // Played again after the event lists are changed, so the count below starts from the beginning
    // of the clip.
    a.play("C");
    frames(45);
    auto* probe = obj("T").getComponent<TrackEventProbe>();
    EXPECT_EQ(probe->hits, 1);
    // At 0.5 s the angle is 4 + 10 * 0.5 = 9, though by the time of this check the clip has moved
    // on to 11.5. The track must therefore be written before the event is called.
    EXPECT_NEAR(probe->rotationSeen, 9, 1e-4f) << "an event sees the pose of its frame";
    a.play("C");
    EXPECT_NEAR(rotation("T"), 4, 1e-4f) << "the first key shows in the frame the clip is played";
    frames(45);
    EXPECT_EQ(probe->hits, 2);
    EXPECT_NEAR(rotation("T"), 11.5f, 1e-4f);
    a.play("Other");
    // Rest is 0, the angle the object was built with, not the 4 of clip C's first key.
    EXPECT_NEAR(rotation("T"), 0, 1e-4f) << "a property the new clip leaves alone goes back to rest";
    // Other's first key is a factor of 1 on the rest scale of 2.
    EXPECT_NEAR(obj("T").transform().localScale().x, 2, 1e-5f);
}

TEST_F(AnimationTracks, FinishedClipWritesNothingMore) {
    load(clipObject("rotation: 0 0, 1 10", 1.0));
    frames(60);
    ASSERT_FALSE(animator("T").isPlaying("C"));
    // Set from outside after the clip has ended. A clip that still wrote its last key would bring
    // the angle back to 10 in the following frames.
    obj("T").transform().setLocalEulerAngles({0, 0, 33});
    frames(5);
    EXPECT_EQ(rotation("T"), 33) << "the clip held its last keys, then let go";
}

TEST_F(AnimationTracks, TracksReachChildrenByPath) {
    // Paths start at the animator's object and name one child per slash; the last part is the
    // property. Hand, Finger and Nail lie one, two and three levels down.
    load(R"({"name": "Arm", "components": [
        {"type": "Animator", "defaultClip": "Wave"},
        {"type": "AnimationClip", "clipName": "Wave", "length": 1,
         "tracks": ["Hand/rotation: 0 0, 1 20", "Hand/Finger/scale: 0 1, 1 3", "Hand/Finger/Nail/alpha: 0 1, 1 0"]}],
        "children": [{"name": "Hand", "children": [{"name": "Finger", "children": [
            {"name": "Nail", "components": [{"type": "SpriteRenderer"}]}]}]}]})");
    frames(30);
    // The animator's own object must stay still when its tracks name only children.
    EXPECT_EQ(rotation("Arm"), 0);
    EXPECT_NEAR(rotation("Arm/Hand"), 10, 1e-4f);
    EXPECT_NEAR(obj("Arm/Hand/Finger").transform().localScale().x, 2, 1e-5f);
    EXPECT_NEAR(obj("Arm/Hand/Finger/Nail").getComponent<SpriteRenderer>()->color.a, 0.5f, 1e-5f);
}

// The animator writes in update, tweens in the late step: the tween's value is the one drawn,
// and once it is over the track goes on around where the tween left the object.
TEST_F(AnimationTracks, ATweenOnTheSamePropertyWinsAndThenCarriesTheTrack) {
    // The tween moves x from 0 to 4 in half a second while the track raises y by 1 in a second, so
    // each axis shows which of the two wrote last.
    load(R"({"name": "T", "components": [
        {"type": "TweenAnimation", "id": "Move", "useFrom": true, "from": [0, 0, 0], "to": [4, 0, 0], "duration": 0.5,
         "ease": "Linear"},
        {"type": "Animator", "defaultClip": "Bob"},
        {"type": "AnimationClip", "clipName": "Bob", "length": 1, "tracks": ["position: 0 0 0, 1 0 1"]}]})");
    frames(15);
    EXPECT_NEAR(obj("T").transform().localPosition().x, 2, 1e-4f);
    // The track alone would have y at 0.25 by now; the tween writes the whole position, y
    // included.
    EXPECT_NEAR(obj("T").transform().localPosition().y, 0, 1e-5f) << "the tween's value is drawn";
    frames(30);
    // At 0.75 s the tween has been over for a quarter of a second. The relative track adds (0,
    // 0.75) to the (4, 0) it left.
    EXPECT_NEAR(obj("T").transform().localPosition().x, 4, 1e-4f) << "the tween's end is the new rest pose";
    EXPECT_NEAR(obj("T").transform().localPosition().y, 0.75f, 1e-4f) << "and the track moves on from it";
}

TEST_F(AnimationTracks, LibraryClipsPlayByNameAndTheObjectsOwnComeFirst) {
    // The library is written before the scenes are loaded, because the default clip's name is
    // looked up during loading. Its clip C turns the other way from the object's own, so a mix-up
    // would show as -12.5 instead of 2.5.
    writeLibrary(R"({ "clips": [
        { "clipName": "Wiggle", "length": 1, "loop": true, "tracks": ["rotation: 0 0, 0.5 10, 1 0"] },
        { "clipName": "C", "length": 1, "tracks": ["rotation: 0 0, 1 -50"] } ] })");
    load(R"({"name": "Tool", "components": [{"type": "Animator", "defaultClip": "Wiggle"}]})");
    load(clipObject("rotation: 0 0, 1 10"));
    frames(15);
    EXPECT_NEAR(rotation("Tool"), 5, 1e-4f);
    EXPECT_NEAR(rotation("T"), 2.5f, 1e-4f) << "the object's own clip C, not the library's";
    // A misspelt name is refused at load, and the message lists the library's clips in file order.
    EXPECT_NE(refusal(R"({"name": "X", "components": [{"type": "Animator", "defaultClip": "Wigle"}]})")
                  .find("there is no clip 'Wigle' on the object or in the clip library (the library has Wiggle, C)"),
              std::string::npos);
}

TEST_F(AnimationTracks, ABadLibraryRefusesScenesWithItsFileAndLine) {
    writeLibrary("{ \"clips\": [\n  { \"clipName\": \"A\", \"length\": 1, \"tracks\": [\"rotation: 0 0\"] },\n"
                 "  { \"clipName\": \"B\", \"length\": 1, \"tracks\": [\"rotation: 0.5 0, 0.2 1\"] } ] }");
    // The scene has no animator at all, yet it is refused, since the library is checked whatever
    // the scene uses. Keys are counted from 0, so "key 1" is the second.
    const std::string e = refusal(R"({"name": "X"})");
    EXPECT_NE(e.find("clips.json:3:5: clip 'B' track 0 ('rotation'): key 1 ('0.2 1'): key times out of order (0.2 s comes after 0.5 s)"),
              std::string::npos)
        << e;
}

TEST_F(AnimationTracks, AScenesOwnLibraryFileAddsClipsAndANameTwiceIsRefusedWithBothFiles) {
    writeLibrary(R"({ "clips": [ { "clipName": "Wiggle", "length": 1, "tracks": ["rotation: 0 0, 1 10"] } ] })");
    // Added beside clips.json in the folder writeLibrary has just made. The scene does not mention
    // the file; its clips are found by name alone.
    std::ofstream(dir.path() / "animations" / "facial.json")
        << R"({ "clips": [ { "clipName": "Peel", "length": 1, "tracks": ["rotation: 0 0, 1 -20"] } ] })";
    load(R"({"name": "Mask", "components": [{"type": "Animator", "defaultClip": "Peel"}]})");
    frames(30);
    EXPECT_NEAR(rotation("Mask"), -10, 1e-3f) << "a clip of the second file plays by name";

    // Written after a scene has already loaded, so the refusal below also shows that a later load
    // picks up new library files. The repeated name is refused even though the two clips differ in
    // length and keys.
    std::ofstream(dir.path() / "animations" / "hair.json")
        << "{ \"clips\": [\n  { \"clipName\": \"Wiggle\", \"length\": 2, \"tracks\": [\"rotation: 0 0\"] } ] }";
    const std::string e = refusal(R"({"name": "X"})");
    EXPECT_NE(e.find("hair.json:2:5: clip 'Wiggle' is already in "), std::string::npos) << e;
    // Only the file name is compared, because the directory before it is a temporary one.
    EXPECT_NE(e.find("clips.json"), std::string::npos) << "names the first file too: " << e;
}

struct BadClipCase {
    const char* name;
    // A std::string because most of these texts are put together by clipObject when the test runs.
    std::string scene;
    // A distinctive part of the message is enough; the test looks for it anywhere in the full
    // text.
    const char* message;
};

TEST_F(AnimationTracks, BadClipsAreRefusedWithOneClearMessage) {
    // Most cases change only the track of the otherwise valid clipObject, so the refusal can come
    // from nothing else. Key numbers in the messages start at 0: in "0 0, 0.6 5, 0.4 10" the third
    // key is key 2.
    const BadClipCase cases[] = {
        {"unknown property", clipObject("rotaton: 0 0, 1 10"),
         "object \"T\", field \"AnimationClip.tracks\": clip 'C' track 0 ('rotaton'): unknown property 'rotaton' "
         "(position, rotation, scale, color, alpha, sprite, active or Component.field)"},
        {"key times out of order", clipObject("rotation: 0 0, 0.6 5, 0.4 10"),
         "key 2 ('0.4 10'): key times out of order (0.4 s comes after 0.6 s)"},
        {"a path that names no child", clipObject("Hand/rotation: 0 0, 1 10"),
         "clip 'C' track 'Hand/rotation': the path 'Hand' names no child of 'T'"},
        {"a key past the end", clipObject("rotation: 0 0, 1.5 10"), "the key at 1.5 s lies past the clip's end (1 s)"},
        {"too many numbers", clipObject("rotation: 0 0 1, 1 10"), "rotation takes 1 number, got 2"},
        {"keys of different sizes", clipObject("position: 0 0 0, 1 1 1 1"), "every key of a track has the same number of values"},
        {"unknown curve", clipObject("rotation: 0 0, 1 10 OutBak"), "unknown curve 'OutBak' (step, Linear, InSine"},
        {"a curve on a sprite", clipObject("sprite: 0 a, 1 b Linear"), "sprite keys jump from one value to the next"},
        {"no keys", clipObject("rotation:"), "no keys after ':'"},
        {"no colon", clipObject("rotation 0 0"), "no ':' between the property and its keys"},
        {"a word after the property", clipObject("rotation relative: 0 0"), "unknown word 'relative' after the property"},
        {"a bad colour", clipObject("color: 0 #ff00, 1 #ffffff"), "'#ff00' is not a colour"},
        {"a time that is not a number", clipObject("rotation: x 0"), "'x' is not a time in seconds"},
        {"an unknown component", clipObject("Imag.fillAmount: 0 0"), "there is no component class 'Imag'"},
        {"a field that is not a float", clipObject("Image.sprite: 0 0"), "Image has no float field 'sprite'"},
        {"the animator's own active state", clipObject("active: 0 true"), "an active track must name a child"},
        {"a colour on an object without one", clipObject("Child/color: 0 1 1 1"),
         "a color track needs a SpriteRenderer or a UI graphic on 'Child'"},
        {"a default clip that is nowhere", R"({"name": "T", "components": [{"type": "Animator", "defaultClip": "Nope"}]})",
         "field \"Animator.defaultClip\": there is no clip 'Nope' on the object or in the clip library"},
    };
    for (const BadClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string e = refusal(c.scene);
        // Every refusal must also name the scene file, followed by a colon. A scene that loaded
        // would fail both checks, as "(loaded)" holds neither text.
        EXPECT_NE(e.find("Test.json:"), std::string::npos) << e;
        EXPECT_NE(e.find(c.message), std::string::npos) << e;
    }
}

TEST_F(AnimationTracks, AClipInAPrefabFindsItsChildInEachInstance) {
    SceneBuild out;
    ContentError err;
    // A whole scene text, since load() and refusal() wrap only an object list and prefabs stand
    // beside the objects.
    const std::string text = R"({"prefabs": {"Tool": {"components": [
          {"type": "Animator", "defaultClip": "W"},
          {"type": "AnimationClip", "clipName": "W", "length": 1, "tracks": ["Tip/rotation: 0 0, 1 10"]}],
        "children": [{"name": "Tip"}]},
      "Broken": {"components": [{"type": "AnimationClip", "clipName": "W", "length": 1, "tracks": ["Tip/rotation: 0 0"]}]}},
      "objects": [{"prefab": "Tool", "name": "A"}, {"prefab": "Tool", "name": "B"}]})";
    // Prefab Broken has no child Tip, and the scene is refused for it although no object uses that
    // prefab. Track paths are thus checked where a prefab is defined, not only in its instances.
    ASSERT_FALSE(SceneLoader(dir.path()).buildFromText(engine, text, "Test.json", out, err));
    EXPECT_NE(err.text().find("the path 'Tip' names no child of 'Broken'"), std::string::npos) << err.text();
    // The message has to say which prefab is meant, because both prefabs have a clip named W with
    // a track on Tip.
    EXPECT_NE(err.text().find("(in prefab \"Broken\")"), std::string::npos) << err.text();
}

}  // namespace
}  // namespace spa
