// The ad facade's own operations and the two entry objects: the pause-panel interstitial
// (adsManager) and the app-open ad (appOpenManager).
//
// The facade is found, never cached; the rewarded formats alternate; a reward callback runs
// at most once however often the network calls back. adsManager and appOpenManager keep
// their first instance across scenes. The app-open ad's SDK callbacks are handed to the main
// loop like the ad manager's, so its flags are only touched there.
#include "ads/ad_facade.hpp"

#include <spdlog/spdlog.h>

#include <memory>

#include "ads/admob_ads_manager.hpp"
#include "platform/ads_sdk.hpp"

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
    b.field("EnableTestModeAds", &Handler::EnableTestModeAds)
        .field("DisableDebugLogs", &Handler::DisableDebugLogs)
        .field("Loading", &Handler::Loading)
        .field("a", &Handler::a);
    b.op("ShowRewardVideo", &Handler::ShowRewardVideo).op("GiveReward", &Handler::GiveReward);
}

void Handler::ShowInt(AfterLoading afterLoading, bool IsTimeScaled) {
    GameObject* panel = Loading.get();
    LoadingAds* loading = panel ? panel->getComponent<LoadingAds>() : nullptr;
    if (!loading) {
        // No panel in this scene's content: show what is loaded and carry on at once.
        ShowInterstitialAd();
        if (afterLoading) afterLoading();
        return;
    }
    loading->IsTimeScaled = IsTimeScaled;
    LoadingAds::Notify = std::move(afterLoading);
    panel->setActive(true);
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

void adsManager::bind(ClassBuilder<adsManager>& b) {
    b.field("canvasObject", &adsManager::canvasObject).field("adsObject", &adsManager::adsObject);
    b.op("showInterstitial_Pause", &adsManager::showInterstitial_Pause);
}

void adsManager::start() {
    if (ads::Simulation::instance().settings().off && instance.get() != this) {
        engine().destroy(gameObject());
        return;
    }
    keepFirst(instance, *this);
}

void adsManager::update() { pumpAds(); }

bool Ads::panelUp() {
    if (adsManager* m = adsManager::instance.get()) {
        for (GameObject* o : {m->canvasObject.get(), m->adsObject.get()})
            if (o && o->activeInHierarchy()) return true;
    }
    if (Handler* h = Handler::find())
        if (GameObject* l = h->Loading.get(); l && l->activeInHierarchy()) return true;
    return false;
}

void adsManager::showInterstitial_Pause(bool pausePanel) {
    ++requests_;
    spdlog::debug("adsManager: pause-panel interstitial requested (panel {})", pausePanel);
    // Activating the panel's callingAdsFun asks for an interstitial load.
    if (GameObject* c = canvasObject.get()) c->setActive(true);
    if (GameObject* o = adsObject.get()) o->setActive(true);
    startSequence(pausePanel ? closeOnRealTime() : closeOnGameTime());
}

Sequence adsManager::closeOnRealTime() {
    // Real time, so the panel also closes while the game is paused (time scale 0).
    const float until = Time::realtimeSinceStartup() + 3.0f;
    while (Time::realtimeSinceStartup() < until) co_await nextFrame();
    closePanel();
}

Sequence adsManager::closeOnGameTime() {
    co_await seconds(3);
    closePanel();
}

void adsManager::closePanel() {
    // Deactivating the panel's callingAdsFun shows the interstitial if one has loaded.
    if (GameObject* c = canvasObject.get()) c->setActive(false);
    if (GameObject* o = adsObject.get()) o->setActive(false);
}

// ---- appOpenManager -------------------------------------------------------------------------

void appOpenManager::bind(ClassBuilder<appOpenManager>& b) {
    b.field("TestAds", &appOpenManager::TestAds)
        .field("Admob_App_Open", &appOpenManager::Admob_App_Open)
        .field("TestAdmob_App_Open", &appOpenManager::TestAdmob_App_Open);
    b.op("showAppOpen", &appOpenManager::showAppOpen).op("LoadAd", &appOpenManager::LoadAd);
}

void appOpenManager::start() {
    if (ads::Simulation::instance().settings().off && instance.get() != this) {
        engine().destroy(gameObject());
        return;
    }
    const bool first = !instance.get() || instance.get() == this;
    keepFirst(instance, *this);
    if (!first) return;
    if (TestAds) Admob_App_Open = TestAdmob_App_Open;
    LoadAd();
}

void appOpenManager::update() { pumpAds(); }

void appOpenManager::describeState(Json& out) const {
    out["requests"] = requests_;
    out["isShowingAd"] = isShowingAd;
    out["IsAdAvailable"] = IsAdAvailable();
}

void appOpenManager::showAppOpen() {
    ++requests_;
    spdlog::debug("appOpenManager: app-open ad requested");
    ShowAdIfAvailable();
}

void appOpenManager::LoadAd() {
    spdlog::info("load");
    Ref<appOpenManager> self(this);
    ads::AppOpenAd::Load(Admob_App_Open, {}, [self](std::shared_ptr<ads::AppOpenAd> loaded, std::optional<ads::AdError> error) {
        ads::MainLoopExecutor::instance().post([self, loaded, error] {
            appOpenManager* m = self.get();
            if (!m || error || !loaded) return;
            m->ad = loaded;
            spdlog::info("App open ad loaded");
            m->loadTime = utcNow();
        });
    });
}

bool appOpenManager::IsAdAvailable() const {
    if (!ad) return false;
    const auto age = std::chrono::duration<double, std::ratio<3600>>(utcNow() - loadTime).count();
    return age < 4.0;
}

void appOpenManager::ShowAdIfAvailable() {
    spdlog::info("show");
    if (!IsAdAvailable()) return;
    // isShowingAd is set at the impression; until then the ad is already on its way to the
    // screen, so a second request must not show it again.
    if (isShowingAd || showing_) return;
    RegisterEventHandlers(ad);
    showing_ = true;
    ad->Show();
}

void appOpenManager::RegisterEventHandlers(const std::shared_ptr<ads::AppOpenAd>& openAd) {
    Ref<appOpenManager> self(this);
    auto onMain = [self](std::function<void(appOpenManager&)> fn) {
        ads::MainLoopExecutor::instance().post([self, fn = std::move(fn)] {
            if (appOpenManager* m = self.get()) fn(*m);
        });
    };
    ads::FullScreenEvents ev;
    ev.OnAdImpressionRecorded = [onMain] {
        onMain([](appOpenManager& m) {
            spdlog::info("Displayed app open ad");
            m.isShowingAd = true;
            spdlog::info("Recorded ad impression");
        });
    };
    ev.OnAdFullScreenContentClosed = [onMain] {
        onMain([](appOpenManager& m) {
            spdlog::info("Closed app open ad");
            m.isShowingAd = false;
            m.showing_ = false;
            m.LoadAd();
        });
    };
    ev.OnAdFullScreenContentFailed = [onMain](ads::AdError) {
        onMain([](appOpenManager& m) {
            m.showing_ = false;
            m.LoadAd();
        });
    };
    openAd->setEvents(std::move(ev));
}

void registerAdFacadeComponents() {
    auto& r = Registry::instance();
    r.add<Handler>();
    r.add<adsManager>();
    r.add<appOpenManager>();
    r.add<AdmobAdsManager>();
    r.add<callingAdsFun>();
    r.add<LoadingAds>();
    r.add<showAd>();
    r.add<showAD>();
    r.add<GDPR_Manager>();
}

}  // namespace spa
