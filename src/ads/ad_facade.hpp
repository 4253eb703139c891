// The ad facade as game code sees it: the abstract Handler with its operations, the load
// status and banner positions, the pause-panel interstitial entry (adsManager) and the
// app-open entry (appOpenManager).
//
// Game code never keeps a reference to an ad object. At every call it looks the object up
// (Handler::find, adsManager::instance, appOpenManager::instance) and skips the call when it
// is absent, so every scene plays the same with no ad objects at all. The helpers at the end
// of this file do exactly that and are what game code calls.
#pragma once

#include <functional>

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

    // Which rewarded format ShowRewardedAdsBoth uses next: 0 rewarded video, 1 rewarded
    // interstitial (any other value: none). Flips on every request.
    int a = 0;
    static void bind(ClassBuilder<Handler>& b);

    // Run the interstitial loading panel and call afterLoading when it closes. Until the ad
    // manager brings its panel: the interstitial is shown (if loaded) and afterLoading runs
    // at once.
    virtual void ShowInt(AfterLoading afterLoading, bool IsTimeScaled);
    // The one entry point game code uses for rewarded ads; the delegate runs at most once.
    virtual void ShowRewardedAdsBoth(RewardUserDelegate delegate);
    void ShowRewardVideo() { ShowRewardedAdsBoth([this] { GiveReward(); }); }
    virtual void GiveReward();
};

// The pause-panel interstitial object (its behaviour comes with the ad manager).
// Until then it keeps its first instance across scenes and counts the requests it gets.
class adsManager : public Component {
    SPA_COMPONENT(adsManager, Component)
public:
    static inline Ref<adsManager> instance;
    static void bind(ClassBuilder<adsManager>& b);
    // The first instance becomes `instance`; a later copy removes its object. Either way the
    // object is kept across scene loads.
    void start() override;
    // Show the ad loading panel for three seconds, then the interstitial if one has loaded.
    virtual void showInterstitial_Pause(bool pausePanel);
    int requestCount() const { return requests_; }
    void describeState(Json& out) const override { out["requests"] = requests_; }

protected:
    int requests_ = 0;
};

// The app-open ad object (its behaviour comes with the ad manager).
// Until then it keeps its first instance across scenes and counts the requests it gets.
class appOpenManager : public Component {
    SPA_COMPONENT(appOpenManager, Component)
public:
    static inline Ref<appOpenManager> instance;
    static void bind(ClassBuilder<appOpenManager>& b);
    void start() override;
    virtual void showAppOpen();
    int requestCount() const { return requests_; }
    void describeState(Json& out) const override { out["requests"] = requests_; }

protected:
    int requests_ = 0;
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
}  // namespace Ads

// Registers Handler, adsManager and appOpenManager (safe to call more than once).
void registerAdFacadeComponents();

}  // namespace spa
