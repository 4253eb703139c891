// The ad facade as game code sees it: the abstract Handler with its operations, the load
// status and banner positions, the pause-panel interstitial entry (adsManager) and the
// app-open entry (appOpenManager). The one Handler is AdmobAdsManager (ads/admob_ads_manager.hpp).
//
// Game code never keeps a reference to an ad object. At every call it looks the object up
// (Handler::find, adsManager::instance, appOpenManager::instance) and skips the call when it
// is absent, so every scene plays the same with no ad objects at all. The helpers at the end
// of this file do exactly that and are what game code calls.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine.hpp"
#include "platform/reflection.hpp"

namespace spa {

enum class AdsLoadingStatus { NotLoaded = 0, Loading = 1, Loaded = 2, NoInventory = 3 };

// The mobile ads SDK's banner positions.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

class Handler : public Component {
    SPA_COMPONENT(Handler, Component)
public:
    using RewardUserDelegate = std::function<void()>;
    using AfterLoading = std::function<void()>;

    // The first Handler in the running game, or nullptr.
    static Handler* find();

    virtual bool IsInterstitialAdReady() = 0;
    virtual void ShowInterstitialAd() = 0;
    virtual void LoadInterstitialAd() = 0;
    virtual bool IsSmallFirstBannerReady() = 0;
    virtual void Load_SmallBanner1() = 0;
    virtual void Show_SmallBanner1() = 0;
    virtual void Hide_SmallBanner1Event() = 0;
    virtual bool IsSecondBannerReady() = 0;
    virtual void Load_SmallBanner2() = 0;
    virtual void Show_SmallBanner2() = 0;
    virtual void Hide_SmallBanner2Event() = 0;
    virtual bool IsMediumBannerReady() = 0;
    virtual void LoadMediumBanner() = 0;
    virtual void ShowMediumBanner(AdPosition pos) = 0;
    virtual void HideMediumBannerEvent() = 0;
    virtual bool IsRewardedAdReady() = 0;
    virtual void LoadRewardedVideo() = 0;
    virtual void ShowRewardedVideo(RewardUserDelegate delegate) = 0;
    virtual void LoadRewardedInterstitial() = 0;
    virtual void ShowRewardedInterstitialAd(RewardUserDelegate delegate) = 0;
    virtual bool IsRewardedInterstitialAdReady() = 0;

    bool EnableTestModeAds = false;  // the test unit set and the fallback network's test mode
    bool DisableDebugLogs = true;    // no debug lines from the ad code
    // Load state of each format, shared by the whole run; only the ad manager writes them.
    static inline AdsLoadingStatus rAdStatus = AdsLoadingStatus::NotLoaded;
    static inline AdsLoadingStatus riAdStatus = AdsLoadingStatus::NotLoaded;
    static inline AdsLoadingStatus iAdStatus = AdsLoadingStatus::NotLoaded;
    static inline AdsLoadingStatus smallBannerStatus = AdsLoadingStatus::NotLoaded;
    static inline AdsLoadingStatus small2ndBannerStatus = AdsLoadingStatus::NotLoaded;
    static inline AdsLoadingStatus mediumBannerStatus = AdsLoadingStatus::NotLoaded;
    Ref<GameObject> Loading;  // the interstitial loading panel (carries LoadingAds)
    // Which rewarded format ShowRewardedAdsBoth uses next: 0 rewarded video, 1 rewarded
    // interstitial (any other value: none). Flips on every request.
    int a = 0;
    static void bind(ClassBuilder<Handler>& b);

    // Run the interstitial loading panel and call afterLoading when it closes. Without a
    // panel the interstitial is shown (if loaded) and afterLoading runs at once.
    virtual void ShowInt(AfterLoading afterLoading, bool IsTimeScaled);
    // The one entry point game code uses for rewarded ads; the delegate runs at most once.
    virtual void ShowRewardedAdsBoth(RewardUserDelegate delegate);
    void ShowRewardVideo() { ShowRewardedAdsBoth([this] { GiveReward(); }); }
    virtual void GiveReward();
};

// The pause-panel interstitial object: shows its ad loading panel (canvasObject + adsObject,
// whose callingAdsFun loads on activation and shows on deactivation) for three seconds.
class adsManager : public Component {
    SPA_COMPONENT(adsManager, Component)
public:
    static inline Ref<adsManager> instance;
    Ref<GameObject> canvasObject;
    Ref<GameObject> adsObject;
    static void bind(ClassBuilder<adsManager>& b);
    // The first instance becomes `instance`; a later copy removes its object. Either way the
    // object is kept across scene loads.
    void start() override;
    // Show the ad loading panel for three seconds, then the interstitial if one has loaded.
    virtual void showInterstitial_Pause(bool pausePanel);
    void update() override;
    int requestCount() const { return requests_; }
    void describeState(Json& out) const override { out["requests"] = requests_; }

protected:
    int requests_ = 0;

private:
    Sequence closeOnRealTime();
    Sequence closeOnGameTime();
    void closePanel();
};

namespace ads {
class AppOpenAd;
}

// The app-open ad: loaded when it starts, shown once on request while it is under 4 hours old.
class appOpenManager : public Component {
    SPA_COMPONENT(appOpenManager, Component)
public:
    static inline Ref<appOpenManager> instance;
    bool TestAds = false;
    std::string Admob_App_Open;
    std::string TestAdmob_App_Open;  // the simulation's test unit, used when TestAds is set
    std::shared_ptr<ads::AppOpenAd> ad;
    bool isShowingAd = false;
    std::chrono::system_clock::time_point loadTime{};
    // The UTC clock the 4-hour rule reads (tests set it).
    static inline std::function<std::chrono::system_clock::time_point()> utcNow = [] { return std::chrono::system_clock::now(); };

    static void bind(ClassBuilder<appOpenManager>& b);
    void start() override;
    void update() override;
    virtual void showAppOpen();
    void ShowAdIfAvailable();
    void LoadAd();
    bool IsAdAvailable() const;
    void RegisterEventHandlers(const std::shared_ptr<ads::AppOpenAd>& openAd);
    int requestCount() const { return requests_; }
    void describeState(Json& out) const override;

protected:
    int requests_ = 0;

private:
    bool showing_ = false;  // asked to show and not yet closed or failed
};

// What game code calls: each looks its object up and does nothing when it is absent.
namespace Ads {
inline Handler* facade() { return Handler::find(); }
// A pause-panel interstitial request (every caller passes true).
inline void pausePanelInterstitial() {
    if (adsManager* m = adsManager::instance.get()) m->showInterstitial_Pause(true);
}
inline void appOpen() {
    if (appOpenManager* m = appOpenManager::instance.get()) m->showAppOpen();
}
// An ad panel of the game covers the screen: the pause panel ("Ad loading...") or the
// facade's interstitial loading panel. Like a full-screen ad, it takes every press while it
// is up (the front-end asks this before a press reaches the game).
bool panelUp();
}  // namespace Ads

// Registers Handler, adsManager and appOpenManager (safe to call more than once).
void registerAdFacadeComponents();

}  // namespace spa
