// The main loop never waits on the ad simulation: a frame with the ad manager asking for
// ads every frame costs the same whether the SDK answers in a millisecond or in 5 s, because
// loads return at once and their answers arrive later on the SDK's own thread.
// Arg: load latency in milliseconds; 0 is the same frame with no ad manager at all (the
// baseline), 1 shows the cost when answers do flow back every few frames.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "ads/ad_facade.hpp"
#include "ads/admob_ads_manager.hpp"
#include "platform/ads_sdk.hpp"
#include "platform/engine.hpp"
#include "platform/fallback_ads.hpp"

namespace spa {
namespace {

void BM_FrameWhileAdsLoad(benchmark::State& state) {
    registerAdFacadeComponents();
    spdlog::set_level(spdlog::level::off);  // the fallback path logs every step
    auto& sim = ads::Simulation::instance();
    ads::AdSimSettings s;
    s.latency = static_cast<double>(state.range(0)) / 1000.0;
    s.autoclose = 0.05;
    s.fill = 0.9;
    sim.configure(s);
    sim.setManual(true);
    sim.reset();
    ads::MainLoopExecutor::instance().clear();
    AdmobAdsManager::resetForTests();
    sim.setManual(false);
    {
        Engine engine;
        engine.app().internetReachable = true;
        auto& m = engine.createObject("AdmobAdsManager").addComponent<AdmobAdsManager>();
        m.isAdmobInitialized = true;  // start-up done: every request below goes to the SDK
        m.ADMOB_ID.Intersitial = "sim-bench-int";
        m.ADMOB_ID.RewardedVideo = "sim-bench-rv";
        m.ADMOB_ID.RewardedInt = "sim-bench-ri";
        std::int64_t frame = 0;
        if (state.range(0) == 0) engine.destroy(m.gameObject());
        for (auto _ : state) {
            if (state.range(0) == 0) {
                engine.runFrameSeconds(1.0 / 60);
                continue;
            }
            // Each frame asks for ads, as a busy scene would: loads start, shows find what is ready.
            m.LoadInterstitialAd();
            m.ShowInterstitialAd();
            m.LoadRewardedVideo();
            m.LoadRewardedInterstitial();
            if (++frame % 30 == 0) m.ShowRewardedAdsBoth([] {});
            engine.runFrameSeconds(1.0 / 60);
        }
        state.counters["queued"] = static_cast<double>(sim.queued());
        sim.setManual(true);  // stop the SDK thread before the engine goes
    }
    ads::MainLoopExecutor::instance().clear();
    AdmobAdsManager::resetForTests();
}
BENCHMARK(BM_FrameWhileAdsLoad)->Arg(0)->Arg(5000)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spa

BENCHMARK_MAIN();
