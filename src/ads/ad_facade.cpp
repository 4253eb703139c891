// The ad facade's own operations and the two entry objects' stand-in behaviour.
//
// The real ad manager (its SDK, panels and fallback network) comes with the advertising
// work; until then these bodies keep the game's side of the contract: the facade is found,
// never cached; the rewarded formats alternate; a reward callback runs at most once however
// often the network calls back; and adsManager / appOpenManager keep their first instance
// across scenes and only log and count what they are asked. Their operations are virtual,
// so tests and the ad manager replace them.
#include "ads/ad_facade.hpp"

#include <spdlog/spdlog.h>

#include <memory>

namespace spa {

namespace {

// The rule both entry objects follow: the first instance serves the whole run.
template <class T> void keepFirst(Ref<T>& instance, T& self) {
    if (T* kept = instance.get(); kept && kept != &self) self.engine().destroy(self.gameObject());
    else instance = &self;
    self.engine().dontDestroyOnLoad(self.gameObject());
}

}  // namespace

// ---- Handler --------------------------------------------------------------------------------

Handler* Handler::find() {
    Engine* e = Engine::currentOrNull();
    return e ? e->findObjectOfType<Handler>() : nullptr;
}

void Handler::bind(ClassBuilder<Handler>& b) {
    b.field("a", &Handler::a);
    b.op("ShowRewardVideo", &Handler::ShowRewardVideo).op("GiveReward", &Handler::GiveReward);
}

void Handler::ShowInt(AfterLoading afterLoading, bool /*IsTimeScaled*/) {
    ShowInterstitialAd();
    if (afterLoading) afterLoading();
}

void Handler::ShowRewardedAdsBoth(RewardUserDelegate delegate) {
    // However the network reports (twice, late, from both formats), the caller's reward is
    // granted at most once per request.
    auto once = [fn = std::make_shared<RewardUserDelegate>(std::move(delegate))] {
        if (!*fn) return;
        auto call = std::move(*fn);
        *fn = nullptr;
        call();
    };
    if (a == 1) {
        ShowRewardedInterstitialAd(once);
        a = 0;
    } else if (a == 0) {
        ShowRewardedVideo(once);
        a = 1;
    }
}

void Handler::GiveReward() { spdlog::debug("RewardGiven"); }

// ---- adsManager -----------------------------------------------------------------------------

void adsManager::bind(ClassBuilder<adsManager>& b) { b.op("showInterstitial_Pause", &adsManager::showInterstitial_Pause); }

void adsManager::start() { keepFirst(instance, *this); }

void adsManager::showInterstitial_Pause(bool pausePanel) {
    ++requests_;
    spdlog::debug("adsManager: pause-panel interstitial requested (panel {})", pausePanel);
}

// ---- appOpenManager -------------------------------------------------------------------------

void appOpenManager::bind(ClassBuilder<appOpenManager>& b) { b.op("showAppOpen", &appOpenManager::showAppOpen); }

void appOpenManager::start() { keepFirst(instance, *this); }

void appOpenManager::showAppOpen() {
    ++requests_;
    spdlog::debug("appOpenManager: app-open ad requested");
}

void registerAdFacadeComponents() {
    auto& r = Registry::instance();
    r.add<Handler>();
    r.add<adsManager>();
    r.add<appOpenManager>();
}

}  // namespace spa
