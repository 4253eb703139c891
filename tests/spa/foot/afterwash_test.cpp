// The decoration screen's lists and category bar: the pick counters of each list, the forward
// button and interstitial every third single-image pick, the celebration every second
// two-image pick, choices the list has no picture for, and switching categories while a list is up.
#include "kit/stage_scene.hpp"
#include "spa/foot/afterwash.hpp"

namespace spa::kittest {
namespace {

// Builds one small scene for each test: two-image lists A and B that share the Left and Right
// pictures, single-image list C with its own picture One, and a category bar that owns all three.
// Because A and B write to the same two pictures, the last pick from either one is what shows.
class FootDecorTest : public StageRoomTest {
protected:
    void SetUp() override {
        StageRoomTest::SetUp();
        ads = &addAds();
        // The pictures start disabled, so finding one enabled proves that a pick switched it on.
        // The particle systems neither start by themselves nor loop, so one that plays was started
        // by a pick. A "." in a field refers to the component's own object. The lists have three,
        // one and four choices, which sets the bounds the tests probe.
        build(R"({"name": "Left", "components": [{"type": "Image", "enabled": false}]},
                 {"name": "Right", "components": [{"type": "Image", "enabled": false}]},
                 {"name": "One", "components": [{"type": "Image", "enabled": false}]},
                 {"name": "Cheer", "components": [{"type": "ParticleSystem", "playOnAwake": false, "loop": false, "duration": 0.1}]},
                 {"name": "Cheer2", "components": [{"type": "ParticleSystem", "playOnAwake": false, "loop": false, "duration": 0.1}]},
                 {"name": "Forward", "active": false},
                 {"name": "Category", "components": [{"type": "afterwashbarcontroll", "Leftbar": ".",
                     "footeritems": ["ListA", "ListB", "ListC"]}]},
                 {"name": "ListA", "position": [0, -500], "components": [{"type": "FootItemAfterWash", "DeafulteLeft": "Left",
                     "DeafultRight": "Right", "finalparticles": "Cheer", "LiftSprites": ["a0", "a1", "a2"], "RightSprites": ["b0", "b1", "b2"],
                     "leftbar": "Category", "bottombar": "."}]},
                 {"name": "ListB", "position": [0, -500], "components": [{"type": "FootItemAfterWash", "DeafulteLeft": "Left",
                     "DeafultRight": "Right", "LiftSprites": ["c0"], "RightSprites": ["d0"]}]},
                 {"name": "ListC", "position": [0, -500], "components": [{"type": "PilallowFooter", "DeafultImage": "One",
                     "finalparticle": "Cheer2", "forwardBT": "Forward", "AllSprites": ["p0", "p1", "p2", "p3"]}]})");
        frame();
    }
    // The path must name an object in the scene, since the pointer is dereferenced directly.
    // Inactive objects such as Forward are found too.
    GameObject& at(const char* path) { return *engine.findByPath(path); }
    float y(const char* path) { return at(path).transform().localPosition().y; }
    CountingAds* ads = nullptr;
};

TEST_F(FootDecorTest, ATwoImageListDressesBothFeetAndCelebratesEverySecondPick) {
    auto& list = need<FootItemAfterWash>(at("ListA"));
    // Choice 1 comes twice in a row, as picks 3 and 4, and the fourth pick must still celebrate:
    // repeating a choice counts as a pick.
    const std::vector<int> picks{0, 2, 1, 1, 0, 2};
    for (std::size_t k = 0; k < picks.size(); ++k) {
        list.spritechanges(picks[k]);
        EXPECT_TRUE(need<Image>(at("Left")).enabled());
        EXPECT_EQ(need<Image>(at("Left")).sprite, "a" + std::to_string(picks[k]));
        EXPECT_EQ(need<Image>(at("Right")).sprite, "b" + std::to_string(picks[k]));
        // k starts at 0, so odd values are the second, fourth and sixth picks.
        EXPECT_EQ(need<ParticleSystem>(at("Cheer")).isPlaying(), k % 2 == 1) << "pick " << k + 1;
        // Stopped by hand so that the next check sees only what the next pick starts.
        need<ParticleSystem>(at("Cheer")).stop();
        frames(12);
    }
    EXPECT_EQ(ads->requests, 0);
}

TEST_F(FootDecorTest, ASingleImageListShowsTheForwardButtonAndAsksForAnAdEveryThirdPick) {
    auto& list = need<PilallowFooter>(at("ListC"));
    for (int k = 1; k <= 9; ++k) {
        // The choices run 1, 2, 3, 0, 1 and so on, so picks 3, 6 and 9 land on p3, p2 and p1: the
        // rhythm follows the number of picks, not the choice.
        list.spritechanges(k % 4);
        EXPECT_EQ(need<Image>(at("One")).sprite, "p" + std::to_string(k % 4));
        // Integer division gives the expected total: 0 for picks 1 and 2, 1 for picks 3 to 5, 2
        // for 6 to 8, and 3 at pick 9.
        EXPECT_EQ(ads->requests, k / 3) << "pick " << k;
        // Unlike the celebration, the button stays on once the third pick has shown it.
        EXPECT_EQ(at("Forward").activeSelf(), k >= 3) << "pick " << k;
        EXPECT_EQ(need<ParticleSystem>(at("Cheer2")).isPlaying(), k % 3 == 0) << "pick " << k;
        need<ParticleSystem>(at("Cheer2")).stop();
        frames(12);
    }
}

TEST_F(FootDecorTest, EachListCountsItsOwnPicksAndRefusesChoicesItHasNoPictureFor) {
    auto& a = need<FootItemAfterWash>(at("ListA"));
    auto& b = need<FootItemAfterWash>(at("ListB"));
    a.spritechanges(0);
    b.spritechanges(0);
    EXPECT_EQ(a.i, 1);
    EXPECT_EQ(b.i, 1);
    EXPECT_EQ(need<Image>(at("Left")).sprite, "c0");
    // List B has one picture per foot, so 1 is already the first index past its end.
    for (int bad : {-1, 1, 99}) b.spritechanges(bad);
    EXPECT_EQ(b.i, 1) << "a choice with no picture is no pick";
    EXPECT_EQ(need<Image>(at("Left")).sprite, "c0");
    auto& c = need<PilallowFooter>(at("ListC"));
    // Three refused choices, as many as would bring the button and an ad request if they were
    // counted.
    for (int bad : {4, -3, 4}) c.spritechanges(bad);
    EXPECT_EQ(c.i, 0);
    EXPECT_FALSE(at("Forward").activeSelf());
    EXPECT_EQ(ads->requests, 0);
}

TEST_F(FootDecorTest, ChoosingACategoryDropsEveryListAndRaisesOnlyTheChosenOneLater) {
    auto& bar = need<afterwashbarcontroll>(at("Category"));
    bar.EnableFooterItems(0);
    // One second at 60 frames a second, enough for the 0.7 s wait and the rise after it.
    frames(60);
    EXPECT_NEAR(y("ListA"), 55, 1e-3);
    EXPECT_NEAR(at("Category").transform().localPosition().x, -280, 1e-3) << "the category bar slid out";
    // Another category while the first list is up: all go down, only B comes up, 0.7 s after.
    bar.EnableFooterItems(1);
    frames(24);  // 0.4 s
    EXPECT_NEAR(y("ListA"), -500, 1e-3);
    EXPECT_NEAR(y("ListB"), -500, 1e-3) << "still down at 0.4 s";
    frames(24);  // 0.8 s: rising
    EXPECT_GT(y("ListB"), -500);
    frames(30);
    EXPECT_NEAR(y("ListB"), 55, 1e-3);
    // List C was never chosen and has been sent down twice, yet it rests at its starting height.
    EXPECT_NEAR(y("ListC"), -500, 1e-3);
    // Out of range: nothing moves.
    for (int bad : {-1, 3, 10}) bar.EnableFooterItems(bad);
    // List A was fully down 0.4 s after the earlier switch, so a second is long enough for a
    // wrongly started drop to show.
    frames(60);
    EXPECT_NEAR(y("ListB"), 55, 1e-3);
    // Closing the list drops it and brings the category bar back 0.6 s later.
    need<FootItemAfterWash>(at("ListA")).closebottombar();
    frames(60 * 2);
    // List A was already down at -500 when it was closed, and closing takes it lower than the
    // bar's own drop does.
    EXPECT_NEAR(y("ListA"), -1000, 1e-3);
    EXPECT_NEAR(at("Category").transform().localPosition().x, 0, 1e-3);
}

}  // namespace
}  // namespace spa::kittest
