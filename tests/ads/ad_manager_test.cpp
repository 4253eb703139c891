// The ad manager on the simulated SDK: start-up, the pause-panel interstitial, the fallback
// network, the remove-ads flag, banners and their second-choice units, the load-error traps.
#include "ads_fixture.hpp"

#include "ads/ad_logging.hpp"
#include "platform/time.hpp"

namespace spa {
namespace {

using test::AdsTest;

// Exercises the ad manager by making requests, moving the simulated SDK's clock with pump, and
// then reading analytics counts, status flags and the screen. Requests log their events at once,
// while loads, failures and closings arrive only as pump runs, so a check placed before or after a
// pump sees a different stage. Settings changed with configure apply to later requests; one
// already sent keeps its outcome. The flags and the Handler statuses are static, and the fixture
// resets them around each test, so state carried from one step to the next belongs to a single
// test.
class AdManager : public AdsTest {
protected:
    // The pause panel as content builds it: a canvas and an ad object carrying callingAdsFun.
    adsManager& addPausePanel() {
        auto& canvas = engine.createObject("AdCanvas");
        auto& adObj = engine.createObject("AdObject");
        adObj.addComponent<callingAdsFun>();
        // Both objects start hidden, because activating the panel is what sends the interstitial
        // request; left active, they could load before a test asks for it.
        canvas.setActive(false);
        adObj.setActive(false);
        auto& pm = engine.createObject("adsManager").addComponent<adsManager>();
        pm.canvasObject = &canvas;
        pm.adsObject = &adObj;
        // Runs exactly one frame (1/60 * 60 + 0.5 = 1.5, cut to 1), so the new components are
        // running before the caller uses the panel.
        pump(1.0 / 60);
        return pm;
    }
};

TEST_F(AdManager, TwoReadyAdaptersStartTwiceAndTheSecondPassFindsEverythingLoading) {
    // Two of the three adapters are ready, so the initialised event is expected twice; the unready
    // third adds nothing to that count.
    configure([](auto& s) { s.adapters = {{"com.sim.MobileAds", true}, {"com.sim.ExampleClass", true}, {"com.sim.Other", false}}; });
    auto& m = addManager();
    EXPECT_TRUE(m.isAdmobInitialized);
    EXPECT_EQ(count("AdmobInitializing"), 1);
    EXPECT_EQ(count("AdmobInitialized"), 2) << "one per ready adapter";
    // The second pass returns early: each load is already running (or done).
    EXPECT_EQ(count("Admob_MB_LoadRequest_M_Ecpm"), 1);
    EXPECT_EQ(count("Admob_riAd_LoadRequest_H_Ecpm"), 1);
    EXPECT_EQ(count("Admob_rAd_LoadRequest_H_Ecpm"), 1);
    EXPECT_EQ(count("Admob_iAd_LoadRequest_H_Ecpm"), 0) << "the interstitial loads on request only";
    EXPECT_TRUE(m.IsSmallFirstBannerReady());
    EXPECT_TRUE(m.IsSecondBannerReady());
    EXPECT_TRUE(m.IsMediumBannerReady());
    EXPECT_TRUE(m.IsRewardedAdReady());
    EXPECT_TRUE(m.IsRewardedInterstitialAdReady());
}

TEST_F(AdManager, TestModeUsesTheTestSetAndTheFallbackTestMode) {
    // Built by hand because addManager adopts the object before it returns, and the test-mode
    // switch and ids must be set before the manager starts.
    auto o = engine.createDetached("M");
    auto& m = o->addComponent<AdmobAdsManager>();
    setField(m, "EnableTestModeAds", true);
    setField(m, "TestAdmob_ID.Intersitial", "sim-test-int");
    setField(m, "AndroidAdmob_ID.Intersitial", "sim-live-int");
    setField(m, "TestAdmob_ID.ZantherId", "sim-test-game");
    engine.adopt(std::move(o));
    pump(1.0);
    // ADMOB_ID is the set in use after start-up; the live and test ids differ, so this shows which
    // one was taken.
    EXPECT_EQ(m.ADMOB_ID.Intersitial, "sim-test-int");
    EXPECT_TRUE(ads::Zanther::testMode());
}

TEST_F(AdManager, PausePanelAtTimeScaleZeroClosesAfterThreeRealSecondsAndShowsTheAd) {
    addManager();
    auto& pm = addPausePanel();
    // Game time stands still from here on, so the panel can close only if its three seconds are
    // counted in real time.
    Time::setTimeScale(0);
    pm.showInterstitial_Pause(true);
    EXPECT_TRUE(pm.canvasObject->activeSelf());
    EXPECT_EQ(count("Admob_iAd_LoadRequest_H_Ecpm"), 1) << "activating the panel loads";
    pump(2.9);
    EXPECT_TRUE(pm.adsObject->activeSelf()) << "still up before 3 s";
    EXPECT_FALSE(onScreen());
    // Brings the total to 3.1 s, just past the panel's limit. The ad, with a latency of 0.5 s, has
    // been loaded since long before.
    pump(0.2);
    EXPECT_FALSE(pm.canvasObject->activeSelf());
    EXPECT_FALSE(pm.adsObject->activeSelf());
    EXPECT_EQ(count("Admob_iAd_WillDisplay_H_Ecpm"), 1);
    // WillDisplay is logged when the show is asked for; the ad itself opens a little later, hence
    // the extra time before looking at the screen.
    pump(0.2);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(count("Admob_iAd_Displayed_H_Ecpm"), 1);
    pump(3.0);  // it closes itself
    EXPECT_FALSE(onScreen());
    EXPECT_EQ(count("Admob_iAd_Closed_H_Ecpm"), 1);
    EXPECT_EQ(Handler::iAdStatus, AdsLoadingStatus::NotLoaded);
    // resetAdWorld does not restore the time scale, so it is put back here rather than left at
    // zero.
    Time::setTimeScale(1);
}

TEST_F(AdManager, AnInterstitialLoadedEarlierIsShownAfterThePanelWithoutANewLoad) {
    auto& m = addManager();
    m.LoadInterstitialAd();
    pump(1.0);
    ASSERT_TRUE(m.IsInterstitialAdReady());
    auto& pm = addPausePanel();
    pm.showInterstitial_Pause(true);
    // The one request counted is the manual one above; opening the panel adds none.
    EXPECT_EQ(count("Admob_iAd_LoadRequest_H_Ecpm"), 1) << "the request is ignored: one is ready";
    pump(3.1);
    EXPECT_EQ(count("Admob_iAd_WillDisplay_H_Ecpm"), 1);
}

TEST_F(AdManager, PanelClosingBeforeTheLoadShowsNothing) {
    // Latency delays initialisation as well as loads, so the 6 s pump below is needed to get past
    // start-up. The panel's request then needs 5 s, but the panel is gone after 3 s and the ad
    // comes too late.
    configure([](auto& s) { s.latency = 5.0; });
    addManager(false);
    pump(6.0);
    auto& pm = addPausePanel();
    pm.showInterstitial_Pause(true);
    pump(3.2);
    EXPECT_EQ(count("Admob_iAd_WillDisplay_H_Ecpm"), 0);
    EXPECT_FALSE(onScreen());
}

TEST_F(AdManager, AShowFailureMovesExactlyOneInterstitialToTheFallbackNetworkAndBack) {
    auto& m = addManager();
    // The second round proves that the switch to the fallback and back leaves nothing behind that
    // would block another switch.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        configure([](auto& s) { s.showFail = 1.0; });
        m.LoadInterstitialAd();
        pump(1.0);
        m.ShowInterstitialAd();
        // The failure was settled when the show was called, so resetting the rate now does not
        // undo it; it lets the fallback ad below open normally.
        configure([](auto& s) { s.showFail = 0.0; });
        pump(1.0);  // the failure, then the fallback load
        EXPECT_EQ(count("Admob_iAd_NoInventery_H_Ecpm"), round + 1);
        EXPECT_EQ(count("Load_Zanther_Int"), round + 1) << "one fallback load per failure";
        EXPECT_TRUE(AdmobAdsManager::ZantherAds);
        EXPECT_FALSE(AdmobAdsManager::Interstitial_HighEcpm);
        // The same call now goes to the fallback network, because the failure flipped the two
        // static flags.
        m.ShowInterstitialAd();
        EXPECT_EQ(count("zanther_interstitial_loaded"), round + 1);
        pump(0.2);
        EXPECT_TRUE(onScreen());
        pump(3.0);
        EXPECT_FALSE(onScreen());
        EXPECT_TRUE(AdmobAdsManager::Interstitial_HighEcpm) << "back to the mobile ads SDK";
        EXPECT_FALSE(AdmobAdsManager::ZantherAds);
        EXPECT_EQ(Handler::iAdStatus, AdsLoadingStatus::NotLoaded);
    }
    m.LoadInterstitialAd();
    // One SDK request per round plus this one makes 3, so the request did not go to the fallback.
    EXPECT_EQ(count("Admob_iAd_LoadRequest_H_Ecpm"), 3);
}

TEST_F(AdManager, AFailedFallbackLoadIsNotLoadedAndTheNextRequestGoesToTheSdk) {
    auto& m = addManager();
    configure([](auto& s) { s.showFail = 1.0; });
    m.LoadInterstitialAd();
    pump(1.0);
    m.ShowInterstitialAd();
    // The show has already been doomed; setting fill to zero now hits the fallback load that
    // follows from it.
    configure([](auto& s) { s.showFail = 0.0; s.fill = 0.0; });
    pump(1.0);
    EXPECT_EQ(count("Load_Zanther_Int"), 1);
    EXPECT_EQ(Handler::iAdStatus, AdsLoadingStatus::NotLoaded);
    EXPECT_TRUE(AdmobAdsManager::Interstitial_HighEcpm);
    EXPECT_FALSE(AdmobAdsManager::ZantherAds);
    configure([](auto& s) { s.fill = 1.0; });
    m.LoadInterstitialAd();
    // No pump is needed, since the request event is logged during the call: the first load plus
    // this one.
    EXPECT_EQ(count("Admob_iAd_LoadRequest_H_Ecpm"), 2);
}

// Describes one ad format for the load-error loop. The status is a function rather than a value,
// because it has to be read after the error has arrived.
struct LoadErrorCase {
    const char* name;
    const char* loadEvent;
    std::function<void(AdmobAdsManager&)> request;
    std::function<AdsLoadingStatus()> status;
};

TEST_F(AdManager, AfterALoadErrorALaterRequestLoadsAgain) {
    const std::vector<LoadErrorCase> cases{
        {"interstitial", "Admob_iAd_LoadRequest_H_Ecpm", [](AdmobAdsManager& m) { m.LoadInterstitialAd(); },
         [] { return Handler::iAdStatus; }},
        {"rewarded video", "Admob_rAd_LoadRequest_H_Ecpm", [](AdmobAdsManager& m) { m.ShowRewardedVideo([] {}); },
         [] { return Handler::rAdStatus; }},
        {"rewarded interstitial", "Admob_riAd_LoadRequest_H_Ecpm",
         [](AdmobAdsManager& m) { m.ShowRewardedInterstitialAd([] {}); }, [] { return Handler::riAdStatus; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The statuses are static and would carry over from the previous format, so every pass
        // starts from a clean ad world.
        test::resetAdWorld();
        configure([](auto& s) { s.loadError = 1.0; });
        auto& m = addManager();
        c.request(m);
        pump(1.0);
        // The absolute count varies: rewarded formats also load at start-up, and the engine's
        // event log runs on through all passes. Only the difference from this value is meaningful.
        const int before = count(c.loadEvent);
        EXPECT_GE(before, 1);
        EXPECT_EQ(c.status(), AdsLoadingStatus::NotLoaded) << "not stuck at Loading";
        pump(5.0);
        EXPECT_EQ(count(c.loadEvent), before) << "no retry loop of its own";
        configure([](auto& s) { s.loadError = 0.0; });
        // For the rewarded formats this is a show call; with nothing loaded it sends a load
        // request, which is what gets counted.
        c.request(m);
        EXPECT_EQ(count(c.loadEvent), before + 1);
        // The manager must be gone before the next pass adds its own, as a second one alongside it
        // would remove itself.
        engine.destroy(m.gameObject());
        pump(1.0 / 60);
    }
}

TEST_F(AdManager, RemoveAdsStopsInterstitialsAndBannersButNotRewardedAds) {
    Prefs::setInt(PreferenceManager::RemoveAds, 1);
    EXPECT_FALSE(PreferenceManager::GetAdsStatus());
    auto& m = addManager();
    m.LoadInterstitialAd();
    m.ShowInterstitialAd();
    m.Show_SmallBanner1();
    m.Show_SmallBanner2();
    m.ShowMediumBanner(AdPosition::Center);
    EXPECT_EQ(count("Admob_iAd_LoadRequest_H_Ecpm"), 0);
    EXPECT_EQ(count("Admob_MB_LoadRequest_M_Ecpm"), 0);
    EXPECT_EQ(count("Admob_MB_ShowCall_M_Ecpm"), 0);
    EXPECT_FALSE(m.SmallBanner_L_Medium_Ecpm);
    EXPECT_TRUE(ads::Simulation::instance().visibleBanners().empty());
    EXPECT_TRUE(m.IsRewardedAdReady());
    int paid = 0;
    // A new manager's first call goes to the rewarded video, which pays on opening, so half a
    // second is enough; the rewarded interstitial would pay only after closing.
    m.ShowRewardedAdsBoth([&] { ++paid; });
    pump(0.5);
    EXPECT_EQ(paid, 1);
}

TEST_F(AdManager, BannersFallBackToTheirSecondChoiceUnits) {
    configure([](auto& s) { s.fill = 0.0; });
    auto& m = addManager(false);
    // Initialisation answers at about 0.5 s and the first-choice requests leave then, with fill at
    // zero. Raising fill at 0.6 s does not save them, but the second-choice requests sent after
    // their failure succeed.
    pump(0.6);  // initialised: the first-choice loads go out and will fail
    configure([](auto& s) { s.fill = 1.0; });
    pump(2.0);
    EXPECT_EQ(count("Admob_MB_NoInventory_M_Ecpm"), 1);
    EXPECT_EQ(count("Admob_MB_LoadRequest_L_Ecpm"), 1);
    EXPECT_EQ(count("Admob_MB_Loaded_L_Ecpm"), 1);
    ASSERT_TRUE(m.SmallBanner_L_Low_ECPM);
    ASSERT_TRUE(m.SmallBanner_R_Low_ECPM);
    EXPECT_TRUE(m.IsSmallFirstBannerReady());
    EXPECT_TRUE(m.IsSecondBannerReady());
    EXPECT_TRUE(m.IsMediumBannerReady());
    EXPECT_TRUE(AdmobAdsManager::FirstBanner_Low_Ecpm);
    m.Show_SmallBanner1();
    EXPECT_TRUE(m.SmallBanner_L_Low_ECPM->visible());
    EXPECT_FALSE(m.SmallBanner_L_Medium_Ecpm->visible()) << "the failed view is not shown";
    m.ShowMediumBanner(AdPosition::Center);
    EXPECT_TRUE(m.MediumBannerLowEcpm->visible());
    EXPECT_EQ(m.MediumBannerLowEcpm->position(), ads::AdPos::Center);
    m.HideMediumBannerEvent();
    m.Hide_SmallBanner1Event();
    EXPECT_TRUE(ads::Simulation::instance().visibleBanners().empty());
}

TEST_F(AdManager, BannersShownWhileLoadingFillWhenTheAdArrives) {
    auto& m = addManager(false);
    // Stops between initialisation (about 0.5 s) and the banners' answers (about 1 s): the views
    // exist but are still empty.
    pump(0.6);
    ASSERT_TRUE(m.SmallBanner_L_Medium_Ecpm);
    m.Show_SmallBanner1();
    m.Show_SmallBanner2();
    EXPECT_TRUE(m.SmallBanner_L_Medium_Ecpm->visible());
    EXPECT_FALSE(m.SmallBanner_L_Medium_Ecpm->filled());
    pump(1.0);
    EXPECT_TRUE(m.SmallBanner_L_Medium_Ecpm->filled());
    EXPECT_EQ(ads::Simulation::instance().visibleBanners().size(), 2u);
}

TEST_F(AdManager, NothingRunsBeforeTheSdkIsReadyOrWithoutANetwork) {
    // Has to come before addManager, which runs the start-up loads. Initialisation still completes
    // offline; the loads are what is held back.
    engine.app().internetReachable = false;
    auto& m = addManager();
    EXPECT_TRUE(m.isAdmobInitialized);
    EXPECT_EQ(count("Admob_rAd_LoadRequest_H_Ecpm"), 0);
    EXPECT_FALSE(m.SmallBanner_L_Medium_Ecpm);
    m.LoadInterstitialAd();
    EXPECT_EQ(count("Admob_iAd_LoadRequest_H_Ecpm"), 0);
}

TEST_F(AdManager, AStepQueuedForADestroyedManagerIsDropped) {
    auto& m = addManager(false);
    pump(0.6);
    // This request is due at about 1.1 s, so its answer is still outstanding when the manager is
    // destroyed.
    m.LoadInterstitialAd();
    engine.destroy(m.gameObject());
    pump(1.0 / 60);
    // Moves the SDK's clock without running engine frames, so the late answers arrive on their
    // own; the drain below then runs whatever they queued for the main loop.
    EXPECT_NO_FATAL_FAILURE(ads::Simulation::instance().advance(2.0));
    ads::MainLoopExecutor::instance().drain();
    EXPECT_EQ(Handler::find(), nullptr);
}

TEST_F(AdManager, ASecondManagerRemovesItself) {
    auto& first = addManager();
    auto o = engine.createDetached("Copy");
    o->addComponent<AdmobAdsManager>();
    engine.adopt(std::move(o));
    pump(0.1);
    EXPECT_EQ(engine.findObjectsOfType<AdmobAdsManager>().size(), 1u);
    EXPECT_EQ(Handler::find(), &first);
    // Still one: the copy left without starting the SDK a second time.
    EXPECT_EQ(count("AdmobInitializing"), 1);
}

TEST_F(AdManager, WithAdsOffTheAdObjectsRemoveThemselves) {
    configure([](auto& s) { s.off = true; });
    // The returned reference is not kept, because with ads off the manager destroys itself during
    // the pump below.
    addManager(false);
    engine.createObject("adsManager").addComponent<adsManager>();
    engine.createObject("appOpen").addComponent<appOpenManager>();
    engine.createObject("GDPR").addComponent<GDPR_Manager>();
    pump(0.1);
    EXPECT_EQ(Handler::find(), nullptr);
    EXPECT_EQ(adsManager::instance.get(), nullptr);
    EXPECT_EQ(appOpenManager::instance.get(), nullptr);
    EXPECT_EQ(engine.findObjectOfType<GDPR_Manager>(), nullptr);
    // Not even the initialising event was sent, so the objects left before touching the SDK.
    EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace spa
