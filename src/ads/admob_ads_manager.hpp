// The ad manager: the one implementation of the ad facade, on a persistent object of the
// start-up scene. It loads every format from the mobile ads SDK (ads_sdk.hpp), keeps two
// units per banner (a first choice and a cheaper second choice) and hands an interstitial or
// rewarded video that fails to show to the fallback network (fallback_ads.hpp) once.
//
// Threads. The SDK and the fallback network answer on their own thread. Their callbacks
// here only write log lines and analytics texts there (both thread-safe); every step that
// reads or writes the manager's flags, its ad objects or game state is posted to the SDK's
// MainLoopExecutor and runs on the main loop, where update() drains it, in the order the
// callbacks arrived. A step queued for a manager that has since been destroyed does nothing.
//
// Most flags are static (one value for the whole run, shared with the facade's statuses);
// resetForTests() puts them back to their start values.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ads/ad_facade.hpp"
#include "platform/ads_sdk.hpp"
#include "platform/fallback_ads.hpp"

namespace spa {

#define SPA_ADMOB_ID_FIELDS(X)                                                                   \
    X(ZantherId) X(Zanther_Interstitial_ID) X(Zanther_RewardedVideo) X(AdmobAPPID) X(Intersitial)          \
    X(SmallBanner_1_Medium_Ecpm) X(Small_banners_1_Low_Ecpm) X(SmallBanner_2_Medium_Ecpm)                 \
    X(Small_banners_2_Low_Ecpm) X(MediumBanner_Medium_Ecpm) X(MediumBanner_Low_Ecpm) X(RewardedVideo)     \
    X(RewardedInt)

// The ad unit ids of one set (live or test); all come from scene content, where each is a
// field "<set>.<id>", e.g. "TestAdmob_ID.Intersitial".
struct ADMobID {
#define SPA_ADMOB_ID_MEMBER(n) std::string n;
    SPA_ADMOB_ID_FIELDS(SPA_ADMOB_ID_MEMBER)
#undef SPA_ADMOB_ID_MEMBER
};

// A list of pending fallback calls: append one, remove the last one, call them all in order.
class CallbackList {
public:
    void append(std::function<void()> fn) { list_.push_back(std::move(fn)); }
    void removeOne() {
        if (!list_.empty()) list_.pop_back();
    }
    void invoke() {
        const auto copy = list_;
        for (auto& fn : copy) fn();
    }
    std::size_t size() const { return list_.size(); }
    void clear() { list_.clear(); }

private:
    std::vector<std::function<void()>> list_;
};

// Runs the SDK's main-loop work (and, in a frame-clocked run, moves its clock by this frame).
// Every ad component calls it from update(); whichever runs first in a frame does the work.
void pumpAds();

// The stored remove-ads flag.
class PreferenceManager {
public:
    static constexpr const char* RemoveAds = "RemoveAds";
    static bool GetAdsStatus();
    static void SetAdsStatus(int value);
};

class AdmobAdsManager : public Handler {
    SPA_COMPONENT(AdmobAdsManager, Handler)
public:
    ADMobID AndroidAdmob_ID, IosAndroid_ID, TestAdmob_ID, ADMOB_ID;
    bool isAdmobInitialized = false;
    std::shared_ptr<ads::InterstitialAd> Interstitial_High_Ecpm;
    static inline CallbackList Int_Zanther;
    static inline bool Interstitial_HighEcpm = true;
    static inline bool ZantherAds = false;
    static inline std::atomic<bool> Logs{false};

    // Banners.
    AdPosition banner1 = AdPosition::TopLeft;
    AdPosition banner2 = AdPosition::TopRight;
    static inline bool isSmallBannerLoadedFirst = false, isSmallBannerLoadedSecond = false, isMediumBannerLoaded = false;
    std::shared_ptr<ads::BannerView> SmallBanner_L_Low_ECPM, SmallBanner_L_Medium_Ecpm;
    static inline CallbackList First_Small_Banner_Low_Ecpm;
    static inline bool FirstBanner_Medium_Ecpm = true, FirstBanner_Low_Ecpm = false;
    std::shared_ptr<ads::BannerView> SmallBanner_R_Low_ECPM, SmallBanner_R_Medium_Ecpm;
    static inline CallbackList Second_Small_banner_Low_Ecpm;
    static inline bool SecondBanner_Medium_Ecpm = true, SecondBanner_Low_Ecpm = false;
    std::shared_ptr<ads::BannerView> MediumBannerMediumEcpm, MediumBannerLowEcpm;
    static inline CallbackList MediumbannerLowEcpm;
    static inline bool MediumBanner_Medium_Ecpm = true, MediumBanner_Low_Ecpm = false;

    // Rewarded.
    static inline RewardUserDelegate NotifyReward;
    std::shared_ptr<ads::RewardedAd> rewardBasedVideo;
    static inline CallbackList RewardVideo_Zanther;
    static inline bool RewardVideo_High_Ecpm = true, ZantherRewarded = false;
    std::shared_ptr<ads::RewardedInterstitialAd> rewardedInterstitialAd;
    bool rewardedInterstitialHighECPMLoaded = false;

    static void bind(ClassBuilder<AdmobAdsManager>& b);
    static void resetForTests();

    void awake() override;
    void start() override;
    void update() override;
    void describeState(Json& out) const override;

    void InitAdmob();
    void InitializeAds();
    void MediationAdapterConsent(const std::string& AdapterClassname);

    bool IsInterstitialAdReady() override;
    void ShowInterstitialAd() override;
    void LoadInterstitialAd() override;
    bool IsSmallFirstBannerReady() override { return isSmallBannerLoadedFirst; }
    void Load_SmallBanner1() override;
    void Show_SmallBanner1() override;
    void Hide_SmallBanner1Event() override;
    bool IsSecondBannerReady() override { return isSmallBannerLoadedSecond; }
    void Load_SmallBanner2() override;
    void Show_SmallBanner2() override;
    void Hide_SmallBanner2Event() override;
    bool IsMediumBannerReady() override { return isMediumBannerLoaded; }
    void LoadMediumBanner() override;
    void ShowMediumBanner(AdPosition pos) override;
    // ShowMediumBanner for content and the driver, with the position as its number (0 Top ..
    // 6 Center); any other number is refused with a warning.
    void ShowMediumBannerAt(int pos);
    void HideMediumBannerEvent() override;
    void ShowBanner() { Show_SmallBanner1(); }
    bool IsRewardedAdReady() override;
    void LoadRewardedVideo() override;
    void ShowRewardedVideo(RewardUserDelegate delegate) override;
    void LoadRewardedInterstitial() override;
    void ShowRewardedInterstitialAd(RewardUserDelegate delegate) override;
    bool IsRewardedInterstitialAdReady() override;
    void RegisterEventHandlers(const std::shared_ptr<ads::RewardedInterstitialAd>& ad);
    void userEarnedRewardCallback(ads::Reward) {}

    // The fallback network's listener calls (run on the main loop).
    void OnInitializationComplete();
    void OnInitializationFailed(ads::ZantherInitializationError error, const std::string& message);
    void OnZantherAdsAdLoaded(const std::string& adUnitId);
    void OnZantherAdsFailedToLoad(const std::string& adUnitId, ads::ZantherLoadError error, const std::string& message);
    void OnZantherAdsShowFailure(const std::string& adUnitId, ads::ZantherShowError error, const std::string& message);
    void OnZantherAdsShowStart(const std::string& adUnitId);
    void OnZantherAdsShowClick(const std::string& adUnitId);
    void OnZantherAdsShowComplete(const std::string& adUnitId, ads::ZantherShowCompletionState showCompletionState);

private:
    class Bridge;
    // Content slots of the live and test sets (the reflection binds flat members); copied
    // into AndroidAdmob_ID / TestAdmob_ID when the component is created.
#define SPA_ADMOB_ID_SLOT(n) std::string live_##n, test_##n;
    SPA_ADMOB_ID_FIELDS(SPA_ADMOB_ID_SLOT)
#undef SPA_ADMOB_ID_SLOT
    // Posts a step for this manager to the main loop; it is skipped if the manager is gone.
    void onMain(std::function<void(AdmobAdsManager&)> step);
    static bool networkReachable();
    void attachSmallBanner(int which, bool firstChoice, const std::shared_ptr<ads::BannerView>& view);
    void attachMediumBanner(bool firstChoice, const std::shared_ptr<ads::BannerView>& view);
    std::shared_ptr<Bridge> bridge_;
    bool inert_ = false;  // a second copy, or a run without ads: does nothing
    // The reward of the ad now showing, per format; paid once, to the request that showed it.
    RewardUserDelegate videoReward_, riReward_, fallbackReward_;
};

// On the ad loading panel: activation loads an interstitial, deactivation shows it.
class callingAdsFun : public Component {
    SPA_COMPONENT(callingAdsFun, Component)
public:
    static void bind(ClassBuilder<callingAdsFun>&) {}
    void onEnable() override;
    void onDisable() override;
};

// On the facade's Loading panel (ShowInt).
class LoadingAds : public Component {
    SPA_COMPONENT(LoadingAds, Component)
public:
    Ref<Handler> handler;
    static inline Handler::AfterLoading Notify;
    bool IsTimeScaled = false;
    static void bind(ClassBuilder<LoadingAds>& b);
    void onEnable() override;
    void ShowInt();
    void ShowNextScreen();
    void DisableLoading();
};

// Button operations for scenes.
class showAd : public Component {
    SPA_COMPONENT(showAd, Component)
public:
    static void bind(ClassBuilder<showAd>& b);
    void removeAd();
};

class showAD : public Component {
    SPA_COMPONENT(showAD, Component)
public:
    Ref<GameObject> reward;
    static void bind(ClassBuilder<showAD>& b);
    void showBanner();
    void loadInter();
    void showInt();
    void bigBanner();
    void showReward();
    void rewardDone();
};

// The consent flow: update the consent information, then load and show the form while
// consent is required.
class GDPR_Manager : public Component {
    SPA_COMPONENT(GDPR_Manager, Component)
public:
    std::shared_ptr<ads::ConsentForm> _consentForm;
    static void bind(ClassBuilder<GDPR_Manager>& b);
    void start() override;
    void update() override;
    void LoadConsentForm();
    void OnConsentInfoUpdated(std::optional<ads::FormError> error);
    void OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> consentForm, std::optional<ads::FormError> error);
    void OnShowForm(std::optional<ads::FormError> error);
    int formsShown() const { return shown_; }

private:
    int shown_ = 0;
};

}  // namespace spa
