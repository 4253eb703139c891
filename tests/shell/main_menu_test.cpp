// The main menu: the unlock chain, the mode highlight and the interstitial on arrival.
#include <gtest/gtest.h>

#include <map>

#include "platform/animation.hpp"
#include "platform/physics.hpp"
#include "shell/keys.hpp"
#include "shell/main_menu.hpp"
#include "shell_fixture.hpp"

namespace spa {
namespace {

// Builds a menu around MainSelection and checks which modes open from stored keys, which mode
// lights up under the selector, and when an interstitial is asked for. menu() makes one card per
// entry of kModes and appends its parts to the vectors, which the tests then read by mode index.
// Those vectors hold plain pointers that a scene load leaves dangling, so a test that builds a
// second menu must clear them first.
class ShellMainMenu : public test::ShellTest {
protected:
    // Six mode cards (button, lock, circle and ring with animators) and the selector.
    MainSelection& menu() {
        for (int k = 0; k < kModeCount; ++k) {
            GameObject& card = make(std::string(kModes[k].trigger), [](GameObject& o) { o.addComponent<Button>(); });
            card.transform().setPosition({1000.0f + 100.0f * static_cast<float>(k), 0, 0});  // far from the selector
            buttons.push_back(card.getComponent<Button>());
            locks.push_back(&make("Lock", {}, &card));
            // Locks start hidden, so a locked mode passes only if the menu itself shows its lock.
            locks.back()->setActive(false);
            circles.push_back(&make("Circle", [](GameObject& o) { o.addComponent<Animator>(); }, &card));
            rings.push_back(&make("Ring", [](GameObject& o) { o.addComponent<Animator>(); }, &card));
        }
        // The cards come first because these lists point to them. The lists are filled while the
        // selector is still detached, so they are complete when it goes live.
        return makeWith<MainSelection>("Selector", [this](MainSelection& m) {
            auto& area = m.gameObject().addComponent<BoxCollider2D>();
            // Starts off so that a test can see the menu switch it on.
            area.setEnabled(false);
            for (int k = 0; k < kModeCount; ++k) {
                m.Circles.push_back(circles[k]);
                m.roundcirle.push_back(rings[k]);
                m.allLocked.push_back(locks[k]);
                m.allButtons.push_back(buttons[k]);
            }
        });
    }
    // Takes the open modes from the buttons and checks along the way that each lock shows the
    // opposite. A mismatch is reported without ending the loop, so the list still covers all
    // modes.
    std::vector<int> openModes() const {
        std::vector<int> out;
        for (int k = 0; k < kModeCount; ++k) {
            EXPECT_EQ(buttons[k]->enabled(), !locks[k]->activeSelf()) << "mode " << k << ": lock and button disagree";
            if (buttons[k]->enabled()) out.push_back(k);
        }
        return out;
    }
    static bool animating(GameObject* o) { return o->getComponent<Animator>()->enabled(); }

    std::vector<Button*> buttons;
    std::vector<GameObject*> locks, circles, rings;
};

TEST_F(ShellMainMenu, AModeOpensExactlyWhenItsKeyHoldsFive) {
    struct Case {
        std::map<std::string, int> keys;
        std::vector<int> open;
    };
    const std::vector<Case> cases = {
        {{}, {}},  // fresh install: all six locked
        {{{"ASMR", 5}}, {0}},
        {{{"ASMR", 5}, {"Facial", 5}}, {0, 1}},
        {{{"Foot", 5}}, {3}},  // each key stands on its own
        {{{"ASMR", 4}, {"Hands", 1}, {"Hair", -5}}, {}},  // only 5 means open
        {{{"ASMR", 5}, {"Facial", 5}, {"BackSpa", 5}, {"Foot", 5}, {"Hair", 5}, {"Hands", 5}}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.open));
        // Without this, the ASMR 5 of an earlier case would still open mode 0 in the case that
        // stores only Foot.
        engine.settings().deleteAll();
        for (auto& [k, v] : c.keys) Prefs::setInt(k, v);
        // menu() appends, so without the clearing index 0 would still be a button of the menu that
        // the last scene load removed.
        buttons.clear(), locks.clear(), circles.clear(), rings.clear();
        MainSelection& m = menu();
        for (Button* b : buttons) b->setEnabled(true);  // content may leave them on
        frames(1);
        EXPECT_EQ(openModes(), c.open);
        for (auto& [k, v] : c.keys) EXPECT_EQ(Prefs::getInt(k), v) << k << " is rewritten with what it held";
        ASSERT_TRUE(engine.loadSceneNow("MainMenu"));  // a fresh menu for the next case
        (void)m;
    }
}

TEST_F(ShellMainMenu, StartsWithNoHighlightAndTheSelectorWakesAfterATenthOfASecond) {
    MainSelection& m = menu();
    frames(1);
    for (int k = 0; k < kModeCount; ++k) {
        EXPECT_FALSE(circles[k]->activeSelf());
        EXPECT_FALSE(animating(circles[k]));
        EXPECT_FALSE(animating(rings[k]));
        EXPECT_TRUE(rings[k]->activeSelf()) << "rings stay visible";
    }
    EXPECT_EQ(m.highlighted(), -1);
    auto* area = m.getComponent<BoxCollider2D>();
    frames(5);  // the menu started in the first frame: 5/60 s since
    EXPECT_FALSE(area->enabled());
    frames(1);  // 0.1 s
    EXPECT_TRUE(area->enabled());
}

TEST_F(ShellMainMenu, TheModeUnderTheSelectorLightsUpByItsTriggerName) {
    MainSelection& m = menu();
    // Parked at x 500, the probe touches neither the selector at the origin nor the first card at
    // 1000.
    GameObject& probe = make("Probe", [](GameObject& o) { o.addComponent<BoxCollider2D>(); });
    probe.transform().setPosition({500, 0, 0});
    // Ten frames are 0.17 s, past the 0.1 s during which the selector's collider is still off and
    // could not meet the probe.
    frames(10);
    struct Case {
        std::string name;
        int expect;  // highlighted mode afterwards
    };
    // The cases share one menu, so their order matters: FootSPA and Sponge expect 5 only because
    // HandSPA lit mode 5 just before them.
    const std::vector<Case> cases = {
        {"HairSPA", 4}, {"ASMR", 0},    {"FacialSPA", 1}, {"BackSPA", 2},  {"FOotSPA", 3},
        {"HandSPA", 5},
        {"FootSPA", 5},  // the scene's name is not the trigger's: nothing changes
        {"Sponge", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Renamed while still away from the selector, so the contact already happens under the new
        // name.
        probe.setName(c.name);
        probe.transform().setPosition({0, 0, 0});
        frames(2);
        EXPECT_EQ(m.highlighted(), c.expect);
        // Exactly one circle and one ring may animate. Going from HairSPA to ASMR, for example,
        // has to stop those of mode 4 as well as start those of mode 0.
        for (int k = 0; k < kModeCount; ++k) {
            EXPECT_EQ(animating(circles[k]), k == c.expect);
            EXPECT_EQ(animating(rings[k]), k == c.expect);
        }
        // Leaving for two frames makes the next case a new contact. The highlight outlasts the
        // contact, or Sponge would not find mode 5 still lit.
        probe.transform().setPosition({500, 0, 0});
        frames(2);
    }
    m.DisableAll();
    EXPECT_EQ(m.highlighted(), -1);
}

TEST_F(ShellMainMenu, APendingInterstitialIsAskedForOnceOnArrival) {
    struct Case {
        int showMyAd;  // stored on arrival (0 = absent)
        bool adObject;
        int requests;
        int after;
    };
    const std::vector<Case> cases = {
        {5, true, 1, 1},
        {5, false, 0, 1},  // no ad object: the request is skipped, the mark still cleared
        {1, true, 0, 1},
        {0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.showMyAd << (c.adObject ? " with" : " without") << " adsManager");
        engine.settings().deleteAll();
        // The pointer is static and outlives a case, so it is cleared before the double is added;
        // a case without the object then really finds none.
        adsManager::instance = nullptr;
        test::AdsManagerDouble* ads = c.adObject ? &addAdsManager() : nullptr;
        if (c.showMyAd) Prefs::setInt(Keys::ShowMyAd, c.showMyAd);
        buttons.clear(), locks.clear(), circles.clear(), rings.clear();
        menu();
        frames(1);
        if (ads) {
            // Compares the passed flags as well as their number: one request must give a list
            // holding a single true, no request an empty list.
            EXPECT_EQ(ads->requests, std::vector<bool>(static_cast<std::size_t>(c.requests), true));
        }
        EXPECT_EQ(Prefs::getInt(Keys::ShowMyAd), c.after);
        // The next arrival asks for nothing.
        ASSERT_TRUE(engine.loadSceneNow("MainMenu"));
        buttons.clear(), locks.clear(), circles.clear(), rings.clear();
        menu();
        frames(1);
        if (ads) {
            // The double survives the scene load, so this is the total over both arrivals; an
            // unchanged total means the second one asked for nothing.
            EXPECT_EQ(ads->requests.size(), static_cast<std::size_t>(c.requests));
            engine.destroy(ads->gameObject());
        }
        ASSERT_TRUE(engine.loadSceneNow("MainMenu"));
    }
}

}  // namespace
}  // namespace spa
