// Character select: the first-visit unlock, banners and arrival interstitial, the blink,
// and picking a character (tweens, sparkles, voices).
#include <gtest/gtest.h>

#include "platform/particles.hpp"
#include "platform/tween.hpp"
#include "shell/character_select.hpp"
#include "shell/keys.hpp"
#include "shell_fixture.hpp"
#include "support/log_capture.hpp"

namespace spa {
namespace {

// Builds a small character-select scene and drives it a frame at a time, checking stored keys, ad
// requests, sounds, tweens and eye states. The fixture makes the forward button and three
// characters, then hands them to one picker component. Tests that need ad or audio recorders add
// them before building the scene. They run one frame so the picker starts, then call its methods
// directly and compare what changed.
class ShellCharacterSelect : public test::ShellTest {
protected:
    // Returns the picker after everything it refers to exists. Without the sound object the rest
    // of the scene is the same, so a test can pick characters with no audio present. The button
    // starts inactive, which lets a test see a pick switch it on.
    characterselect& scene(bool withSound = true) {
        if (withSound) soundObject();
        forward = &make("Forward");
        forward->setActive(false);
        for (int k = 0; k < 3; ++k) {
            // Characters stand at x = -5, 0 and 5 for k = 0, 1 and 2. Both tweens repeat that x
            // because their ends are whole positions; only y moves, between 0 (closed) and 1
            // (open).
            const float x = -5.0f + 5.0f * static_cast<float>(k);
            GameObject& c = make("Girl" + std::to_string(k), [&](GameObject& o) {
                o.transform().setLocalPosition({x, 0, 0});
                auto& close = o.addComponent<TweenAnimation>();
                close.id = "Close", close.useFrom = true, close.from = {x, 1, 0}, close.to = {x, 0, 0};
                close.duration = 0.25f, close.autoPlay = false;
                auto& open = o.addComponent<TweenAnimation>();
                open.id = "Open", open.useFrom = true, open.from = {x, 0, 0}, open.to = {x, 1, 0};
                open.duration = 0.35f, open.autoPlay = false;
            });
            chars.push_back(&c);
            eyes.push_back(&make("EyesClosed", {}, &c));  // content may leave them showing
            GameObject& sp = make("Sparkles", [](GameObject& o) {
                auto& p = o.addComponent<ParticleSystem>();
                p.playOnAwake = false, p.loop = false, p.duration = 0.6f;
            }, &c);
            sparkles.push_back(sp.getComponent<ParticleSystem>());
        }
        return makeWith<characterselect>("Picker", [this](characterselect& cs) {
            for (int k = 0; k < 3; ++k) {
                cs.charact.push_back(chars[k]);
                cs.particle.push_back(sparkles[k]);
                cs.close_Eyes.push_back(eyes[k]);
            }
            cs.forwardbutton = forward;
        });
    }
    std::vector<int> closedEyes() const {
        std::vector<int> out;
        for (int k = 0; k < 3; ++k)
            if (eyes[k]->activeSelf()) out.push_back(k);
        return out;
    }
    // The id is needed because every character carries two tweens, and both can be running at
    // once.
    static bool tweening(GameObject* o, const char* id) { return TweenAnimation::isPlaying(*o, id); }

    GameObject* forward = nullptr;
    // Index k means the same character in all three lists. scene() appends without clearing, so a
    // test calls it once.
    std::vector<GameObject*> chars, eyes;
    std::vector<ParticleSystem*> sparkles;
};

TEST_F(ShellCharacterSelect, FirstVisitUnlocksTheAsmrGameAndShowsBothSmallBanners) {
    auto& ads = addFacade();
    scene();
    frames(1);
    EXPECT_EQ(Prefs::getInt("ASMR"), 5);
    EXPECT_EQ(Prefs::getString(Keys::NextScene), "ASMRGame");
    // Comparing the whole list also proves that no interstitial was asked for, since no request
    // was pending.
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"Show_SmallBanner1", "Show_SmallBanner2"}));
    // The eye objects were created active, so the picker itself must have hidden them at start.
    EXPECT_TRUE(closedEyes().empty());
}

TEST_F(ShellCharacterSelect, ALaterVisitWritesNeitherKey) {
    Prefs::setInt("ASMR", 5);
    Prefs::setString(Keys::NextScene, "BackSPA");  // the player got further since
    scene();
    frames(1);
    // "BackSPA" differs from the "ASMRGame" a first visit stores, so an unwanted rewrite would
    // show here.
    EXPECT_EQ(Prefs::getString(Keys::NextScene), "BackSPA");
    EXPECT_EQ(Prefs::getInt("ASMR"), 5);
}

TEST_F(ShellCharacterSelect, APendingInterstitialIsAskedForOnceOnArrival) {
    auto& ads = addAdsManager();
    Prefs::setInt(Keys::ShowMyAd, 5);
    scene();
    frames(1);
    EXPECT_EQ(ads.requests, std::vector<bool>{true});
    // The pending value 5 drops to 1 once the request is made.
    EXPECT_EQ(Prefs::getInt(Keys::ShowMyAd), 1);
}

TEST_F(ShellCharacterSelect, TheThreeBlinkInTurnForAsLongAsTheSceneLives) {
    scene();
    frames(1);  // started: the sequence counts from here
    struct Step {
        int frames;  // to run before looking
        std::vector<int> closed;
    };
    // Each blink takes 72 frames: 60 open, then 12 closed. Eyes 0 close at frame 60 and open at
    // 72, eyes 1 close at 132, eyes 2 at 204, and eyes 0 again at 276. Looking at frames 59, 60,
    // 71 and 72 pins both edges of the first blink.
    const std::vector<Step> steps = {
        {59, {}},   {1, {0}},  {11, {0}}, {1, {}},   // 1.0 s to 1.2 s
        {60, {1}},  {12, {}},                        // 2.2 s to 2.4 s
        {60, {2}},  {12, {}},                        // 3.4 s to 3.6 s
        {60, {0}},  {12, {}},                        // and round again
    };
    int t = 0;
    for (const Step& s : steps) {
        frames(s.frames);
        t += s.frames;
        EXPECT_EQ(closedEyes(), s.closed) << "at frame " << t << " after start";
    }
}

TEST_F(ShellCharacterSelect, EachCharacterHasItsVoiceAndIdleOnly) {
    auto& rec = recordAudio();
    characterselect& cs = scene();
    frames(1);
    struct Case {
        int character;
        std::string voice;  // "" = none
    };
    for (const Case& c : std::vector<Case>{{0, "s3"}, {1, "s1"}, {2, "s2"}}) {
        SCOPED_TRACE(c.character);
        rec.played.clear();
        cs.PlayAnim(c.character);
        EXPECT_EQ(rec.played, std::vector<std::string>{c.voice});
        cs.PlayAnim((c.character + 1) % 3);  // while the voice plays: no second sound
        EXPECT_EQ(rec.played, std::vector<std::string>{c.voice});
        frames(61);  // the 1 s voice is over
    }
    rec.played.clear();
    cs.clickbuttonsound();
    EXPECT_EQ(rec.played, std::vector<std::string>{"s0"});
}

TEST_F(ShellCharacterSelect, PickingOpensOneAndClosesThePreviousOne) {
    characterselect& cs = scene();
    frames(1);
    cs.PlayAnim(0);
    EXPECT_TRUE(forward->activeSelf());
    EXPECT_EQ(cs.previous, 0);
    EXPECT_TRUE(tweening(chars[0], "Open"));
    EXPECT_TRUE(sparkles[0]->isPlaying());
    // Half a second outlasts the 0.35 s "Open", so the first character is fully up before the next
    // pick.
    frames(30);
    cs.PlayAnim(1);
    EXPECT_EQ(cs.previous, 1);
    EXPECT_TRUE(tweening(chars[0], "Close"));
    EXPECT_TRUE(tweening(chars[1], "Open"));
    EXPECT_FALSE(tweening(chars[2], "Open"));
    frames(30);
    // The same one again: "Close" restarts, then "Open"; it ends open.
    cs.PlayAnim(1);
    EXPECT_TRUE(tweening(chars[1], "Close"));
    EXPECT_TRUE(tweening(chars[1], "Open"));
    frames(30);
    // "Open" runs 0.35 s and "Close" 0.25 s, so "Open" writes the last position and the character
    // ends at y = 1.
    EXPECT_FLOAT_EQ(chars[1]->transform().localPosition().y, 1.0f);
    EXPECT_FLOAT_EQ(chars[0]->transform().localPosition().y, 0.0f);
    cs.CloseAnim();
    // Closing covers all three, including character 2, which was never picked.
    for (GameObject* c : chars) EXPECT_TRUE(tweening(c, "Close"));
}

TEST_F(ShellCharacterSelect, WithoutTheSoundObjectPickingStillWorks) {
    characterselect& cs = scene(false);
    frames(1);
    cs.PlayAnim(2);
    cs.clickbuttonsound();
    EXPECT_EQ(cs.previous, 2);
    EXPECT_TRUE(forward->activeSelf());
}

TEST_F(ShellCharacterSelect, ACharacterNumberOutsideTheListChangesNothing) {
    test::LogCapture log;
    characterselect& cs = scene();
    frames(1);
    cs.PlayAnim(0);
    // 3 is the first index past the end. Each bad number must log one message and leave the
    // earlier pick, 0, in place.
    for (int bad : {3, -1, 1000}) cs.PlayAnim(bad);
    EXPECT_EQ(cs.previous, 0);
    EXPECT_EQ(log.count({"no character"}), 3);
}

}  // namespace
}  // namespace spa
