// Rewarded ads, the app-open ad, the consent flow and the event names, on the simulated SDK.
#include "ads_fixture.hpp"

#include "ads/ad_logging.hpp"
#include "support/log_capture.hpp"

namespace spa {
namespace {

using test::AdsTest;
// Checks when rewarded ads pay, how long an app-open ad stays valid, when the consent form
// appears, and how events, settings text and overlay presses are handled. Most tests make a
// request, pump the simulated clock and then compare callback counters, event counts and the
// screen. The outcome of a show is settled at the call, so a failure rate has to be set before it
// and may be reset right after. Closing an ad by hand and letting it run to its automatic close
// after 3 s are different cases, because the fallback network pays only for the second.
class Rewarded : public AdsTest {};

TEST_F(Rewarded, TheFormatsAlternateWhetherOrNotAnythingShowsAndNeverPayTwice) {
    configure([](auto& s) { s.latency = 5.0; });
    auto& m = addManager(false);
    pump(5.1);  // initialised; the rewarded loads are still on their way
    int paid[3] = {0, 0, 0};
    // Each request has its own counter, so a payment to the wrong callback would show. The calls
    // go video, interstitial, video, which gives the 2 and 1 below although nothing is loaded.
    for (int i = 0; i < 3; ++i) m.ShowRewardedAdsBoth([&paid, i] { ++paid[i]; });
    EXPECT_EQ(count("Admob_rAd_ShowCall_H_Ecpm"), 2);
    EXPECT_EQ(count("Admob_riAd_ShowCall_H_Ecpm"), 1);
    EXPECT_EQ(m.a, 1);
    // The loads left at about 5 s with 5 s of latency, so they arrive at about 10 s; this pump
    // ends at 11.1 s.
    pump(6.0);  // both formats load now; nothing was shown, nothing is paid
    EXPECT_EQ(paid[0] + paid[1] + paid[2], 0);
    ASSERT_TRUE(m.IsRewardedInterstitialAdReady());
    configure([](auto& s) { s.latency = 0.5; });
    int later = 0;
    m.ShowRewardedAdsBoth([&] { ++later; });  // a = 1: the rewarded interstitial
    // Must outlast the automatic close after 3 s, because the rewarded interstitial pays on
    // dismissal.
    pump(4.0);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(paid[0] + paid[1] + paid[2], 0) << "an earlier request that showed nothing is never paid";
    m.ShowRewardedAdsBoth([&] { ++later; });  // the video
    pump(4.0);
    EXPECT_EQ(later, 2);
}

TEST_F(Rewarded, TheVideoPaysWhenItOpensAndTheRewardedInterstitialWhenDismissed) {
    auto& m = addManager();
    int video = 0, inter = 0;
    m.ShowRewardedVideo([&] { ++video; });
    EXPECT_EQ(count("Admob_rAd_WillDisplay_H_Ecpm"), 1);
    pump(0.1);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(video, 1) << "paid at opening";
    ads::Simulation::instance().closeFullScreen();  // closed right away: already paid
    pump(0.1);
    EXPECT_EQ(video, 1);
    EXPECT_EQ(count("Admob_rAd_Closed_H_Ecpm"), 1);
    // One request from start-up and one from the close.
    EXPECT_EQ(count("Admob_rAd_LoadRequest_H_Ecpm"), 2) << "the close loads the next video";

    m.ShowRewardedInterstitialAd([&] { ++inter; });
    pump(0.5);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(count("Admob_riAd_Displayed_H_Ecpm"), 1);
    EXPECT_EQ(inter, 0) << "not at opening";
    // Together with the 0.5 s above this passes the 3 s automatic close, which triggers the
    // payment.
    pump(3.0);
    EXPECT_EQ(inter, 1);
    EXPECT_EQ(count("Admob_riAd_Closed_H_Ecpm"), 1);
    EXPECT_EQ(count("Admob_riAd_LoadRequest_H_Ecpm"), 2);
}

TEST_F(Rewarded, AVideoThatFailsToShowComesFromTheFallbackNetworkWhichPaysOnCompletionOnly) {
    auto& m = addManager();
    configure([](auto& s) { s.showFail = 1.0; });
    int paid = 0;
    m.ShowRewardedVideo([&] { ++paid; });
    // The failure is already decided; with the rate back at zero, the fallback video can open
    // later.
    configure([](auto& s) { s.showFail = 0.0; });
    pump(0.2);
    EXPECT_EQ(count("Admob_rAd_NoInventery_H_Ecpm"), 1);
    EXPECT_TRUE(AdmobAdsManager::ZantherRewarded);
    EXPECT_EQ(paid, 0);
    pump(1.0);  // the fallback video loads (no listener)
    m.ShowRewardedVideo([&] { ++paid; });
    pump(0.2);
    ASSERT_TRUE(onScreen());
    // Closed about 0.2 s in, well before its 3 s are over, so it counts as skipped. The first
    // request's callback shares this counter, so zero also proves that the failed show paid
    // nothing.
    ads::Simulation::instance().closeFullScreen();  // skipped
    pump(0.2);
    EXPECT_EQ(paid, 0) << "a skipped video pays nothing";

    // Through the fallback again, watched to the end this time.
    AdmobAdsManager::RewardVideo_High_Ecpm = false;
    // The two static flags are set by hand to send the next load to the fallback without staging
    // another failed show.
    AdmobAdsManager::ZantherRewarded = true;
    m.LoadRewardedVideo();
    pump(1.0);
    m.ShowRewardedVideo([&] { ++paid; });
    // Runs past the 3 s automatic close, which counts as watching to the end.
    pump(3.5);
    EXPECT_EQ(paid, 1);
    EXPECT_TRUE(AdmobAdsManager::RewardVideo_High_Ecpm) << "back to the SDK";
    pump(1.0);  // the next fallback video loaded with the listener: the fallback serves again
    EXPECT_TRUE(AdmobAdsManager::ZantherRewarded);
}

class AppOpen : public AdsTest {
protected:
    // Fills in the ids and the test switch while the object is still detached, because the choice
    // between live and test id is made once the engine starts it.
    appOpenManager& addAppOpen(bool testAds = false) {
        auto o = engine.createDetached("appOpen");
        auto& a = o->addComponent<appOpenManager>();
        a.Admob_App_Open = "sim-live-appopen";
        a.TestAdmob_App_Open = "sim-test-appopen";
        a.TestAds = testAds;
        engine.adopt(std::move(o));
        return a;
    }
    // A hand-moved clock for the ad's age. pump does not change it, so the age at each check is
    // exact to the minute.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point{} + std::chrono::hours(1000);
};

TEST_F(AppOpen, ValidForFourHoursAndNotShownTwiceWhileOnScreen) {
    // Replaces a static hook; resetAdWorld puts the system clock back when the test ends.
    appOpenManager::utcNow = [this] { return now; };
    auto& a = addAppOpen(true);
    pump(1.0 / 60);
    // The test id overwrites the live field itself, so later loads need no further choice.
    EXPECT_EQ(a.Admob_App_Open, "sim-test-appopen");
    a.showAppOpen();  // before the load has finished: nothing
    EXPECT_FALSE(onScreen());
    pump(1.0);
    ASSERT_TRUE(a.IsAdAvailable());
    // 239 minutes is one minute short of the four-hour limit.
    now += std::chrono::minutes(239);
    EXPECT_TRUE(a.IsAdAvailable());
    a.showAppOpen();
    a.showAppOpen();  // before the impression: still only one show
    pump(0.2);
    EXPECT_TRUE(a.isShowingAd);
    a.showAppOpen();
    // Four show calls so far, one actual show: the first came before the load, the third before
    // the impression and the fourth with the ad on screen.
    EXPECT_EQ(ads::Simulation::instance().stats().shows, 1u);
    pump(3.0);
    EXPECT_FALSE(a.isShowingAd);
    pump(1.0);  // the close loads the next one
    // The replacement ad was loaded at the current fake time, so it is now exactly 240 minutes
    // old. The limit itself already counts as expired.
    now += std::chrono::hours(4);
    EXPECT_FALSE(a.IsAdAvailable()) << "four hours old";
    a.showAppOpen();
    pump(0.2);
    EXPECT_FALSE(onScreen());
}

class Consent : public AdsTest {};

TEST_F(Consent, TheFormIsShownWhileConsentIsRequiredAndStopsOnceObtained) {
    // One consent situation; shown is the number of forms the player should see, and 1 also
    // selects the part below where the form is answered.
    struct Case {
        const char* name;
        ads::ConsentStatus status;
        bool form;
        int shown;
    };
    const std::vector<Case> cases{{"required", ads::ConsentStatus::Required, true, 1},
                                  {"not required", ads::ConsentStatus::NotRequired, true, 0},
                                  {"no form", ads::ConsentStatus::Required, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Consent status and answer live in the shared simulation, so each case has to start
        // without the previous one's answer.
        test::resetAdWorld();
        configure([&](auto& s) { s.consent = static_cast<int>(c.status); s.formAvailable = c.form; });
        auto& g = engine.createObject("GDPR").addComponent<GDPR_Manager>();
        pump(5.0);
        EXPECT_EQ(g.formsShown(), c.shown);
        auto& sim = ads::Simulation::instance();
        EXPECT_EQ(sim.consentFormShowing(), c.shown == 1) << "a shown form waits for the player";
        if (c.shown) {
            EXPECT_EQ(ads::ConsentInformation::consentStatus(), ads::ConsentStatus::Required);
            // The player taps "Consent" on the form as drawn.
            const ads::PixelRect yes = ads::consentButton(true, 1280, 720);
            // The press goes through the same overlay routine as a tap in the game, aimed at the
            // centre of the button's rectangle.
            EXPECT_TRUE(ads::pressOverlay(yes.x + yes.w / 2, yes.y + yes.h / 2, 1280, 720));
            EXPECT_FALSE(sim.consentFormShowing());
            pump(5.0);
            // The optional separates three states: no answer yet, refused and agreed.
            EXPECT_EQ(sim.consentAnswer(), std::optional<bool>(true));
            EXPECT_EQ(g.formsShown(), 1) << "consent obtained: the next form is loaded, not shown";
            EXPECT_EQ(ads::ConsentInformation::consentStatus(), ads::ConsentStatus::Obtained);
            EXPECT_TRUE(g._consentForm) << "loaded again after dismissal, not shown";
        }
        // An empty queue after the pumps shows that the flow does not keep asking, whichever way
        // the case went.
        EXPECT_EQ(ads::Simulation::instance().queued(), 0u) << "the flow has stopped";
        engine.destroy(g.gameObject());
        pump(1.0 / 60);
    }
}

TEST_F(Consent, AnUpdateErrorIsOneErrorLineAndTheFlowStops) {
    test::LogCapture log;
    // The value 2 stands for required, so a form would be due if the update did not fail.
    configure([](auto& s) { s.offline = true; s.consent = 2; });
    auto& g = engine.createObject("GDPR").addComponent<GDPR_Manager>();
    pump(2.0);
    EXPECT_EQ(g.formsShown(), 0);
    EXPECT_EQ(log.count({"network"}), 1);
}

TEST(AdEvents, NamesFollowTheDashboardRule) {
    struct Case {
        AdmobEvents e;
        const char* name;
    };
    // Names are compared letter by letter, including the spelling NoInventery for interstitial and
    // rewarded formats and NoInventory for banners. Reward events and values outside the enum give
    // an empty name.
    const std::vector<Case> cases{
        {AdmobEvents::Initializing, "AdmobInitializing"},
        {AdmobEvents::Initialized, "AdmobInitialized"},
        {AdmobEvents::LoadInterstitial_High_Ecpm, "Admob_iAd_LoadRequest_H_Ecpm"},
        {AdmobEvents::Interstitial_NoInventory_High_Ecpm, "Admob_iAd_NoInventery_H_Ecpm"},
        {AdmobEvents::Interstitial_Loaded_Low_Ecpm, "Admob_iAd_Loaded_L_Ecpm"},
        {AdmobEvents::SmallBanner_NoInventory_LowEcpm, "Admob_AB_NoInventory_L_Ecpm"},
        {AdmobEvents::MediumBanner_Load_MediumEcpm, "Admob_MB_LoadRequest_M_Ecpm"},
        {AdmobEvents::RewardedVideo_Loaded_Low_Ecpm, "Admob_rAd_Loaded_L_Ecpm"},
        {AdmobEvents::RewardedAdReward_H_ECPM, ""},
        {AdmobEvents::RewardedInterstitialNoInventory_L_ECPM, "Admob_riAd_NoInventery_L_Ecpm"},
        {AdmobEvents::RewardedInterstitialAdClosed_H_ECPM, "Admob_riAd_Closed_H_Ecpm"},
        {AdmobEvents::RewardedInterstitialAdDisplayed_L_ECPM, "Admob_riAd_Displayed_L_Ecpm"},
        {AdmobEvents::RewardedInterstitialAdReward_L_ECPM, ""},
        {static_cast<AdmobEvents>(95), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(admobEventName(c.e), c.name) << static_cast<int>(c.e);
    // Pins the numeric values: inserting or removing an enumerator in the middle would shift those
    // after it. 94 is the last one, which is why 95 above is out of range.
    EXPECT_EQ(static_cast<int>(AdmobEvents::RewardedInterstitialAdReward_L_ECPM), 94);
    EXPECT_EQ(static_cast<int>(AdmobEvents::SmallBanner_Load_HighEcpm), 23);
    EXPECT_EQ(static_cast<int>(AdmobEvents::LoadRewardedInterstitialAd_H_ECPM), 77);
}

TEST_F(Rewarded, LoggingObeysTheSwitchButAnalyticsAlwaysGoOut) {
    test::LogCapture log;
    // Logs works as a mute: true keeps the line out of the log, false lets it through.
    AdmobAdsManager::Logs = true;
    Admob_LogHelper::LogSender(AdmobEvents::Initializing);
    EXPECT_EQ(log.text().find("QX >> AdmobInitializing"), std::string::npos);
    AdmobAdsManager::Logs = false;
    Admob_LogHelper::LogSender(AdmobEvents::Initializing);
    EXPECT_NE(log.text().find("QX >> AdmobInitializing"), std::string::npos);
    Admob_LogHelper::LogSender(AdmobEvents::RewardedAdReward_H_ECPM);
    Admob_LogHelper::MissionOrLevelFailEventLog("Foot", 3);
    EXPECT_NE(log.text().find("QX >> LevelFail_Foot_Level_Number_3"), std::string::npos);
    // Two initialising events, one sent while muted. The reward event has no name and sends
    // nothing, and the level event is worded differently from its log line.
    EXPECT_EQ(events(), (std::vector<std::string>{"AdmobInitializing", "AdmobInitializing", "LevelFail_Foot_Level_3"}));
}

TEST(AdSimSettingsText, ParsesSettingsAndRejectsBadOnesWhole) {
    ads::AdSimSettings s;
    std::string err;
    ASSERT_TRUE(ads::parseAdSimSettings("fill=0.8,latency=0.5,showfail=0.1,offline=0,consent=required,seed=7,adapters=A.MobileAds:1|B:0", s, err)) << err;
    EXPECT_DOUBLE_EQ(s.fill, 0.8);
    EXPECT_DOUBLE_EQ(s.showFail, 0.1);
    EXPECT_EQ(s.consent, 2);
    EXPECT_EQ(s.seed, 7u);
    // Adapters are separated by a bar and each ends in :1 or :0 for ready or not, so B:0 gives
    // false.
    ASSERT_EQ(s.adapters.size(), 2u);
    EXPECT_FALSE(s.adapters[1].second);
    for (const char* bad : {"fill=2", "latency=-1", "nonsense=1", "fill", "offline=yes", "consent=maybe", "seed=x", "adapters=:1"}) {
        // Each bad text gets a copy whose fill is 0.8; a parser that wrote before checking would
        // leave 2 there for the first one.
        ads::AdSimSettings t = s;
        EXPECT_FALSE(ads::parseAdSimSettings(bad, t, err)) << bad;
        EXPECT_FALSE(err.empty());
        EXPECT_DOUBLE_EQ(t.fill, 0.8) << "left untouched";
    }
    // Valid without an equals sign, unlike the bare fill rejected above.
    ASSERT_TRUE(ads::parseAdSimSettings("off", s, err));
    EXPECT_TRUE(s.off);
}

}  // namespace
}  // namespace spa

namespace spa {
namespace {

class OverlayPress : public test::AdsTest {};

TEST_F(OverlayPress, AFullScreenAdTakesEveryPressAndItsCloseButtonClosesIt) {
    EXPECT_FALSE(ads::pressOverlay(640, 360, 1280, 720)) << "no ad on screen: the game gets the press";
    auto& m = addManager();
    m.ShowRewardedVideo([] {});
    pump(0.1);
    ASSERT_TRUE(onScreen());
    // Presses outside the close button are swallowed: the game does not get them and the ad stays
    // open.
    EXPECT_TRUE(ads::pressOverlay(640, 360, 1280, 720)) << "the ad takes a press in its middle";
    EXPECT_TRUE(ads::Simulation::instance().fullScreenOpen());
    // The close button sits top right: 28 points square, 8 points from the edges (720 px = 360 pt).
    EXPECT_TRUE(ads::pressOverlay(1280 - 16 - 28, 16 + 28, 1280, 720));
    // Far shorter than the 3 s automatic close, so the button must have closed the ad.
    pump(0.1);
    EXPECT_FALSE(onScreen());
}

}  // namespace
}  // namespace spa
