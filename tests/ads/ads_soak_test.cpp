// Thousands of random ad requests against the threaded simulation (callbacks on the SDK's
// worker thread, random latencies, fills, load errors and show failures). Built for the
// thread sanitizer: it must find no race; and in any build no reward is paid twice and no
// format is left stuck once the network behaves again.
#include "ads_fixture.hpp"

#include <random>
#include <thread>

namespace spa {
namespace {

using test::AdsTest;
class AdsSoak : public AdsTest {};

TEST_F(AdsSoak, RandomRequestsAgainstTheThreadedSdk) {
    configure([](auto& s) {
        s.latency = 0.001;
        s.jitter = 0.004;
        s.fill = 0.7;
        s.loadError = 0.1;
        s.showFail = 0.3;
        s.autoclose = 0.003;
        s.seed = 20261223;
        s.adapters = {{"com.sim.MobileAds", true}, {"com.sim.ExampleClass", true}};
    });
    auto& sim = ads::Simulation::instance();
    sim.setManual(false);
    auto& m = addManager(false);
    auto& canvas = engine.createObject("AdCanvas");
    auto& panel = engine.createObject("AdObject");
    panel.addComponent<callingAdsFun>();
    auto& pm = engine.createObject("adsManager").addComponent<adsManager>();
    pm.canvasObject = &canvas;
    pm.adsObject = &panel;
    auto& open = engine.createObject("appOpen").addComponent<appOpenManager>();
    open.Admob_App_Open = "sim-live-appopen";

    std::vector<int> paid;  // per rewarded request: how often it was paid
    std::mt19937 rng(7);
    constexpr int kRequests = 5000;
    for (int i = 0; i < kRequests; ++i) {
        switch (rng() % 12) {
        case 0: m.LoadInterstitialAd(); break;
        case 1: m.ShowInterstitialAd(); break;
        case 2:
        case 3: {
            const std::size_t id = paid.size();
            paid.push_back(0);
            m.ShowRewardedAdsBoth([&paid, id] { ++paid[id]; });
            break;
        }
        case 4: m.Show_SmallBanner1(); m.Show_SmallBanner2(); break;
        case 5: m.ShowMediumBanner(AdPosition::Center); break;
        case 6: m.HideMediumBannerEvent(); m.Hide_SmallBanner1Event(); break;
        case 7: sim.closeFullScreen(); break;
        case 8: pm.showInterstitial_Pause(true); break;
        case 9: open.showAppOpen(); break;
        case 10: m.LoadRewardedVideo(); m.LoadRewardedInterstitial(); break;
        default: break;
        }
        engine.runFrameSeconds(1.0 / 60);
        if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    // The network behaves again: let everything settle, then nothing may be stuck.
    configure([](auto& s) { s.fill = 1.0; s.loadError = 0.0; s.showFail = 0.0; });
    auto settle = [&] {
        for (int i = 0; i < 2000 && (sim.queued() > 0 || sim.fullScreenOpen() || ads::MainLoopExecutor::instance().pending() > 0); ++i) {
            engine.runFrameSeconds(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        engine.runFrameSeconds(1.0 / 60);
    };
    settle();
    m.LoadInterstitialAd();
    m.LoadRewardedVideo();
    m.LoadRewardedInterstitial();
    settle();
    sim.setManual(true);  // stops the worker before the engine goes

    for (std::size_t id = 0; id < paid.size(); ++id) ASSERT_LE(paid[id], 1) << "request " << id << " paid twice";
    EXPECT_FALSE(Handler::iAdStatus == AdsLoadingStatus::Loading && !m.IsInterstitialAdReady()) << "interstitial stuck";
    EXPECT_FALSE(Handler::rAdStatus == AdsLoadingStatus::Loading && !m.IsRewardedAdReady()) << "rewarded video stuck";
    EXPECT_FALSE(Handler::riAdStatus == AdsLoadingStatus::Loading && !m.IsRewardedInterstitialAdReady()) << "rewarded interstitial stuck";
    EXPECT_TRUE(m.IsInterstitialAdReady() || AdmobAdsManager::ZantherAds) << "an interstitial can come again";
    EXPECT_TRUE(m.IsRewardedAdReady() || AdmobAdsManager::ZantherRewarded) << "a rewarded video can come again";
    EXPECT_TRUE(m.IsRewardedInterstitialAdReady());
    EXPECT_GT(sim.stats().delivered, 500u) << "the SDK thread did answer";
}

}  // namespace
}  // namespace spa
