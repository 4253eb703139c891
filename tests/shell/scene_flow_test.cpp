// Start-up bar, loading scene, in-scene loading panel, scene switcher, transitions, the back
// key and the Dont_Destroy guard.
#include <gtest/gtest.h>

#include "platform/animation.hpp"
#include "platform/settings_store.hpp"
#include "platform/ui.hpp"
#include "shell/keys.hpp"
#include "shell/scene_flow.hpp"
#include "shell_fixture.hpp"
#include "support/log_capture.hpp"

namespace spa {
namespace {

using test::ShellTest;
// Steps the scene-changing components frame by frame and checks when they load, which scene they
// pick, and what they do to ads and stored keys. ChangeScen stores its target under
// Keys::SceneName and loads FakeLoading; fakeLoading then opens that target once its bar is full
// and loadingFalse has been called. Timed steps are checked on the frame before they are due and
// on the frame itself, at 60 frames per second unless a test sets its own rate. A load destroys
// the objects of the old scene that are not persistent, so references to them end there.
class ShellSceneFlow : public ShellTest {};

// ---- start-up bar -------------------------------------------------------------------------

class ShellStartUp : public ShellTest {
protected:
    // The image is made before the component that points to it, and the fields are set while the
    // splash is detached, so they are in place when it goes live.
    LoadingScene& startUp() {
        bar = &makeWith<Image>("Fill");
        bar->setFillAmount(0.5f);  // content may leave any value; the bar starts empty
        return makeWith<LoadingScene>("Splash", [this](LoadingScene& l) {
            l.SceneName = "MainMenu";
            l.fillBar = bar;
        });
    }
    Image* bar = nullptr;
};

TEST_F(ShellStartUp, FillsInFiveSecondsAtAnyFrameRateThenLoadsOnce) {
    for (int fps : {60, 50, 30}) {
        SCOPED_TRACE(fps);
        // Each rate gets its own engine and load list. The fixture's frames() would not do, as it
        // steps the fixture's engine at a fixed 1/60 s.
        Engine e;
        registerAllComponents();
        std::vector<std::string> loads;
        e.setSceneProvider([&](Engine&, const std::string& n, SceneBuild&, std::string&) {
            loads.push_back(n);
            return true;
        });
        auto& img = e.createObject("Fill").addComponent<Image>();
        auto det = e.createDetached("Splash");
        auto& l = det->addComponent<LoadingScene>();
        l.SceneName = "MainMenu";
        l.fillBar = &img;
        e.adopt(std::move(det));
        // No frame has run yet, so the bar must be emptied as the splash goes live.
        EXPECT_EQ(img.fillAmount(), 0.0f);
        EXPECT_EQ(img.type, ImageType::Filled) << "a plain image would draw the bar full";
        const double dt = 1.0 / fps;
        // Stops one frame short of 5 s: 299 frames at 60 per second, 149 at 30.
        for (int f = 1; f < 5 * fps; ++f) e.runFrameSeconds(dt);
        EXPECT_LT(img.fillAmount(), 1.0f) << "full before 5 s";
        e.runFrameSeconds(dt);
        // An exact comparison: rounding summed over up to 300 steps must not leave the bar just
        // under 1.
        EXPECT_EQ(img.fillAmount(), 1.0f) << "not full at 5 s";
        EXPECT_TRUE(loads.empty()) << "loads in the frame after the one that fills it";
        e.runFrameSeconds(dt);
        EXPECT_EQ(loads, std::vector<std::string>{"MainMenu"});
    }
}

TEST_F(ShellStartUp, AsksForTheAppOpenAdOnceAtEightyPercentWithOrWithoutTheAdObject) {
    for (bool withAd : {true, false}) {
        SCOPED_TRACE(withAd);
        // Static, so it is cleared to make sure the round without the ad object finds none.
        appOpenManager::instance = nullptr;
        test::AppOpenDouble* ad = nullptr;
        if (withAd) ad = &makeWith<test::AppOpenDouble>("AppOpen");
        LoadingScene& l = startUp();
        frames(239);  // 3.98 s
        EXPECT_FALSE(l.oneTime);
        if (ad) {
            EXPECT_EQ(ad->shown, 0);
        }
        frames(1);  // 4.0 s: 0.8
        EXPECT_TRUE(l.oneTime);
        if (ad) {
            EXPECT_EQ(ad->shown, 1);
        }
        // 240 frames have run, so these 60 bring the total to 300, which is 5 s.
        frames(60);  // full, the load goes out next frame
        if (ad) {
            EXPECT_EQ(ad->shown, 1) << "one request per start";
        }
        // The last look at l: the next frame loads MainMenu and destroys it.
        EXPECT_FALSE(l.single);
        // The fixture's list lasts for the whole test, so the second round would otherwise count
        // the first round's load too.
        loaded.clear();
        frames(1);  // the start-up scene is gone from here on
        EXPECT_EQ(loaded, std::vector<std::string>{"MainMenu"});
        frames(100);
        EXPECT_EQ(loaded.size(), 1u);
        if (ad) {
            EXPECT_EQ(ad->shown, 1);
            // The ad object is kept across loads, so it has to be removed by hand before the round
            // that runs without it.
            engine.destroy(ad->gameObject());
            frames(1);
        }
    }
}

// ---- loading scene ------------------------------------------------------------------------

class ShellLoadingScene : public ShellTest {
protected:
    // Builds the bar, the hidden spinner and the component that drives both. The spinner is
    // persistent, so a test that calls this repeatedly has to destroy it between rounds.
    fakeLoading& loadingScreen() {
        bar = &makeWith<Image>("Fill");
        spinner = &make("Loading");
        spinner->setActive(false);
        engine.dontDestroyOnLoad(*spinner);  // so the test can look at it after the load
        return makeWith<fakeLoading>("FakeLoading", [this](fakeLoading& f) {
            f.fillBar = bar;
            f.loading = spinner;
            f.fallbackScene = "MainMenu";
        });
    }
    Image* bar = nullptr;
    GameObject* spinner = nullptr;
};

TEST_F(ShellLoadingScene, BannerWhileFillingThenWaitsForTheContentBeforeLoadingTheStoredScene) {
    // The facade must exist before the loading screen: the banner is asked for as the screen goes
    // live, and the check below runs before any frame.
    auto& ads = addFacade();
    Prefs::setString(Keys::SceneName, "CharacterSelect");
    fakeLoading& f = loadingScreen();
    EXPECT_EQ(ads.calls, std::vector<std::string>{"ShowMediumBanner(Center)"});
    // The bar gains 0.18 per second, so 299 frames, or 4.98 s, give 0.897.
    frames(299);  // below 0.9
    EXPECT_FALSE(f.onTime);
    EXPECT_FALSE(spinner->activeSelf());
    frames(1);  // 5.0 s: 0.9
    EXPECT_TRUE(f.onTime);
    EXPECT_TRUE(spinner->activeSelf());
    EXPECT_EQ(ads.count("HideMediumBannerEvent"), 1);
    frames(600);  // full long ago, but nobody said it may go
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(spinner->activeSelf());
    // The bar has stayed past 0.9 for 600 frames, yet the hide call went out only once.
    EXPECT_EQ(ads.count("HideMediumBannerEvent"), 1);
    // Called through its operation name instead of directly, so this also fails if that name is no
    // longer registered.
    ASSERT_EQ(callOperation(f, "loadingFalse", nullptr), "");
    frames(1);
    EXPECT_EQ(loaded, std::vector<std::string>{"CharacterSelect"});
    EXPECT_FALSE(spinner->activeSelf());
}

TEST_F(ShellLoadingScene, LeavesWhenTheBarIsFullIfAlreadyAllowed) {
    Prefs::setString(Keys::SceneName, "MainMenu");
    fakeLoading& f = loadingScreen();
    // Permission comes before the bar is full here, the reverse of the test above; the load needs
    // both, in either order.
    f.loadingFalse();
    // At 0.18 per second the bar is full after 5.556 s, which falls between frames 333 and 334.
    frames(333);  // 5.55 s: 0.999
    EXPECT_TRUE(loaded.empty());
    frames(1);  // 5.567 s
    EXPECT_EQ(loaded, std::vector<std::string>{"MainMenu"});
    frames(60);
    EXPECT_EQ(loaded.size(), 1u) << "once";
}

TEST_F(ShellLoadingScene, AStoredTargetThatCannotOpenSendsThePlayerHomeOnce) {
    struct Case {
        std::string stored;
        bool storedFailsToBuild;
        std::vector<std::string> loads;
    };
    const std::vector<Case> cases = {
        {"", false, {"MainMenu"}},                              // nothing stored
        {"FakeLoading", false, {"MainMenu"}},                   // would loop forever
        {"../../etc/passwd", false, {"MainMenu"}},              // not a scene name
        {"Nowhere", false, {"MainMenu"}},                       // not in this build
        {"BackSPA", true, {"BackSPA", "MainMenu"}},             // exists but does not build
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        test::LogCapture log;
        loaded.clear();
        failing.clear();
        // The provider records a name before it fails, so BackSPA shows up in the loads ahead of
        // MainMenu. Nowhere is refused by the catalog check and never gets that far.
        if (c.storedFailsToBuild) failing.insert(c.stored);
        if (c.stored == "Nowhere") missing.insert("Nowhere");
        Prefs::setString(Keys::SceneName, c.stored);
        fakeLoading& f = loadingScreen();
        f.loadingFalse();
        // The bar needs 334 frames; the other six leave room for a failed load and the fallback
        // after it.
        frames(340);
        EXPECT_EQ(loaded, c.loads);
        EXPECT_GE(log.count({"loading screen"}), 1);
        (void)f;  // replaced by the scene it fell back to
        // Persistent, so the scene load did not remove it and the next round would add a second
        // one.
        engine.destroy(*spinner);
    }
}

TEST_F(ShellLoadingScene, AHomeSceneThatFailsTooIsNotRetriedForever) {
    failing = {"BackSPA", "MainMenu"};
    Prefs::setString(Keys::SceneName, "BackSPA");
    loadingScreen().loadingFalse();
    // Ten seconds, far beyond the 5.57 s at which the first load goes out, so a repeated attempt
    // would show up in the list.
    frames(600);
    EXPECT_EQ(loaded, (std::vector<std::string>{"BackSPA", "MainMenu"}));
}

// ---- in-scene loading panel ---------------------------------------------------------------

TEST_F(ShellSceneFlow, InSceneLoadingPanelShowsTheBannerFillsForTenSecondsThenHides) {
    auto& ads = addFacade();
    Image& bar = makeWith<Image>("Fill");
    GameObject& panel = make("Panel", [&](GameObject& p) {
        // Built inactive because Loadingpanel can only be set once the panel exists; going live
        // earlier would start the component without it.
        p.setActive(false);
        auto& f = p.addComponent<Fillloading>();
        f.fillBar = &bar;
    });
    panel.getComponent<Fillloading>()->Loadingpanel = &panel;
    panel.setActive(true);
    // Counted before any frame: activating the panel is what asks for the banner.
    EXPECT_EQ(ads.count("ShowMediumBanner(Center)"), 1);
    // The bar gains 0.1 per second, so 509 frames give 0.848, just short of the 0.85 at which the
    // banner is hidden.
    frames(509);  // 8.48 s
    EXPECT_EQ(ads.count("HideMediumBannerEvent"), 0);
    frames(1);  // 8.5 s: 0.85
    EXPECT_EQ(ads.count("HideMediumBannerEvent"), 1);
    // 510 frames have run, so these 89 stop at 599, one short of 10 s.
    frames(89);
    EXPECT_TRUE(panel.activeSelf());
    frames(1);  // 10 s
    EXPECT_FALSE(panel.activeSelf());
    // Emptied on closing, so the panel does not open full the next time.
    EXPECT_EQ(bar.fillAmount(), 0.0f);
    panel.setActive(true);
    EXPECT_EQ(ads.count("ShowMediumBanner(Center)"), 2) << "each time the panel opens";
}

// ---- scene switcher -----------------------------------------------------------------------

TEST_F(ShellSceneFlow, ContinueOpensTheStoredModeAndIgnoresItsArgument) {
    struct Case {
        std::string next;  // stored "NextScene"
        std::string target;  // "" = nothing happens
    };
    const std::vector<Case> cases = {
        {"ASMRGame", "ASMRGame"}, {"FacialSPA", "FacialSPA"}, {"BackSPA", "BackSPA"},
        {"FootSPA", "FootSPA"},  // the foot spa continues into the foot spa
        {"HairSPA", "HairSPA"},   {"HandSPA", "HandSPA"},
        {"", ""},                 // fresh install
        {"Demo", ""},             // not a mode
        {"footspa", ""},          // names are exact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        Engine e;  // a fresh game each: nothing stored, nothing loading
        std::vector<std::string> loads;
        e.setSceneProvider([&](Engine&, const std::string& n, SceneBuild&, std::string&) {
            loads.push_back(n);
            return true;
        });
        auto& sw = e.createObject("Continue").addComponent<ChangeScen>();
        // In this mode loadscene takes its target from Keys::NextScene.
        sw.mainMenu = true;
        if (!c.next.empty()) Prefs::setString(Keys::NextScene, c.next);
        // HandSPA is a valid mode itself, so using the argument by mistake would show: the Demo
        // case, for example, would store it and load.
        sw.loadscene("HandSPA");  // whatever the button says
        e.runFrameSeconds(1.0 / 60);
        if (c.target.empty()) {
            // Asks for the key rather than its value, since a refused request must write nothing
            // at all.
            EXPECT_FALSE(Prefs::hasKey(Keys::SceneName));
            EXPECT_TRUE(loads.empty());
        } else {
            EXPECT_EQ(Prefs::getString(Keys::SceneName), c.target);
            EXPECT_EQ(loads, std::vector<std::string>{"FakeLoading"});
        }
    }
}

TEST_F(ShellSceneFlow, EverySwitchGoesThroughTheLoadingScene) {
    auto& sw = makeWith<ChangeScen>("Menu");
    Prefs::setString(Keys::NextScene, "BackSPA");
    // Only leaves the mark in the store; the main menu acts on it when the player arrives there.
    sw.showAd();
    EXPECT_EQ(Prefs::getInt(Keys::ShowMyAd), Keys::AdPending);
    sw.loadscene("CharacterSelect");  // not main-menu mode: the argument counts
    EXPECT_EQ(Prefs::getString(Keys::SceneName), "CharacterSelect");
    // A second switch within the same frame replaces the stored target, and the two together still
    // cause a single load.
    sw.loadsceneDirect("FacialSPA");
    EXPECT_EQ(Prefs::getString(Keys::SceneName), "FacialSPA");
    frames(1);  // the menu is gone from here on
    EXPECT_EQ(loaded, std::vector<std::string>{"FakeLoading"});
}

TEST_F(ShellSceneFlow, ASceneNotInThisBuildShowsComingSoonInsteadOfLoading) {
    // The fixture's catalog hook reports this scene as absent, so the switcher has to refuse
    // before it stores a target.
    missing = {"HairSPA"};
    GameObject& note = make("ComingSoon", [](GameObject& o) { o.setActive(false); });
    auto& sw = makeWith<ChangeScen>("Menu", [&](ChangeScen& c) { c.comingSoon = &note; });
    auto& cont = makeWith<ChangeScen>("Continue", [&](ChangeScen& c) {
        c.mainMenu = true;
        c.comingSoon = &note;
    });
    sw.loadsceneDirect("HairSPA");
    frames(1);
    EXPECT_TRUE(note.activeSelf());
    EXPECT_TRUE(loaded.empty());
    EXPECT_FALSE(Prefs::hasKey(Keys::SceneName));
    // With the one frame above this makes 119; the note goes on the 120th, at 2 s.
    frames(118);
    EXPECT_TRUE(note.activeSelf());
    frames(1);  // 2 s after the press
    EXPECT_FALSE(note.activeSelf());
    Prefs::setString(Keys::NextScene, "HairSPA");
    // In main-menu mode the argument is ignored, so HairSPA comes from the key stored above.
    cont.loadscene("");
    frames(1);
    EXPECT_TRUE(note.activeSelf()) << "continue into a missing mode: the same note";
    EXPECT_TRUE(loaded.empty());
}

TEST_F(ShellSceneFlow, ABadSceneNameFromContentIsRefusedWithOneMessage) {
    test::LogCapture log;
    auto& sw = makeWith<ChangeScen>("Menu");
    // An empty name, two with a slash and one with a dot.
    for (const char* name : {"", "../ASMRGame", "a/b", "x.json"}) sw.loadsceneDirect(name);
    frames(1);
    EXPECT_TRUE(loaded.empty());
    EXPECT_FALSE(Prefs::hasKey(Keys::SceneName));
    // One message per name, four in total; a name reported twice would fail this too.
    EXPECT_EQ(log.count({"cannot be a scene name"}), 4);
}

// ---- transitions, back key, Dont_Destroy, GameManager1 ------------------------------------

TEST_F(ShellSceneFlow, TransitionPlaysThenLoadsDirectlyAfterOneSecond) {
    auto& anim = makeWith<Animator>("Curtain");
    auto& t = makeWith<Transitions>("Transitions", [&](Transitions& x) { x.Transition = &anim; });
    EXPECT_EQ(Transitions::Instance.get(), &t);
    t.NextScene("BackSPA");
    // Set within the call itself, before any frame runs.
    EXPECT_TRUE(anim.isTriggerSet("Start"));
    frames(59);
    EXPECT_TRUE(loaded.empty());
    frames(1);
    // The scene itself is loaded, without the detour through FakeLoading that ChangeScen takes.
    EXPECT_EQ(loaded, std::vector<std::string>{"BackSPA"});
}

TEST_F(ShellSceneFlow, BackKeyQuitsWithCodeZeroWhileHeld) {
    makeWith<BgSoundController>("BackKey");
    frames(3);
    EXPECT_FALSE(engine.quitRequested());
    engine.setKeyHeld(BgSoundController::kBackKey, true);
    frames(1);
    // ASSERT rather than EXPECT, because the next line dereferences the result.
    ASSERT_TRUE(engine.quitRequested());
    EXPECT_EQ(*engine.quitRequested(), 0);
}

TEST_F(ShellSceneFlow, DontDestroyShowsItsObjectOnlyAtSceneIndicesFourAndFive) {
    auto& guard = makeWith<Dont_Destroy>("Keeper");
    // Makes the keeper persistent, which keeps the guard reference valid through the loads below.
    guard.OnoutLoad();
    // Indices are positions in the fixture's scene list counted from 0, so ASMRGame is 4 and
    // FacialSPA 5. Unlisted has no position there. The order takes the object from hidden to shown
    // and back again.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Splash", false}, {"FakeLoading", false}, {"MainMenu", false}, {"CharacterSelect", false},
        {"ASMRGame", true}, {"FacialSPA", true},   {"BackSPA", false},  {"Unlisted", false},
    };
    for (const auto& [scene, shown] : cases) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(engine.loadSceneNow(scene));
        ASSERT_TRUE(Dont_Destroy::instance) << "persistent once OnoutLoad ran";
        guard.UpdateDOnt();
        EXPECT_EQ(guard.gameObject().activeSelf(), shown);
    }
}

TEST(ShellGameManager1, OneSharedStateWithItsStartValues) {
    GameManager1& g = GameManager1::Instance();
    // The state is static and shared by all tests, so it is reset before its start values are
    // checked.
    g = GameManager1{};
    EXPECT_EQ(&g, &GameManager1::Instance());
    EXPECT_EQ(g.i, -1);
    EXPECT_EQ(g.Alphabetcolor, 0);
    EXPECT_EQ(g.DRESSCOUNTER, 0);
    EXPECT_FALSE(g.check1 || g.check2 || g.check3 || g.check4 || g.check10 || g.check11 || g.check12 || g.check13);
    EXPECT_FALSE(g.i_check1 || g.i_check2 || g.i_check3 || g.i_check4 || g.i_check10);
    g.i_check10 = true;
    EXPECT_TRUE(GameManager1::Instance().i_check10);
    // Puts the start values back, so i_check10 does not stay set for later tests.
    g = GameManager1{};
}

}  // namespace
}  // namespace spa
