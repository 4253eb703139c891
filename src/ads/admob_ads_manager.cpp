// The ad manager's behaviour: start-up, interstitials with their one-shot fallback, banners
// with their second-choice units, rewarded video and rewarded interstitial.
//
// Every SDK callback below is split in two: what it writes at once (log lines, analytics
// texts; safe on the SDK thread) and a step posted through onMain() that does the rest on the
// main loop. The steps keep the order the SDK delivered them in.
//
// Where this code differs from the manager as first shipped, it is on purpose:
//  - a load error (or an empty answer) resets the format's status, so a later request may
//    load again; before, the format stayed "Loading" for the rest of the run;
//  - a failed load of the fallback network counts as not loaded and the next request goes
//    back to the mobile ads SDK; before, it was recorded as loaded;
//  - a show failure uses up the pending fallback entry it triggers, so it moves exactly one
//    ad to the fallback network however many loads came before;
//  - a rewarded show request with nothing ready asks for a load (the player's next request
//    can then show one), and a rewarded interstitial that failed to show is dropped rather
//    than retried forever;
//  - a reward is paid to the request whose ad was shown, once, not to whatever request came
//    last;
//  - a banner counts as Loading while its view's load is out, so a second start-up pass (two
//    ready adapters) does not create a second view over the first;
//  - a closed interstitial destroys itself, not a newer one loaded while it was on screen;
//  - a second ad manager (the start-up scene opened again) removes itself.
#include "ads/admob_ads_manager.hpp"

#include "platform/audio.hpp"

#include <spdlog/spdlog.h>

#include <exception>

#include "ads/ad_logging.hpp"
#include "platform/application.hpp"
#include "platform/time.hpp"

namespace spa {

using ads::AdError;
using ads::AdPos;
using ads::AdSize;
using ads::BannerView;

namespace {

// The numbers follow the AdPosition values, because sdkPos converts by number alone and
// ShowMediumBannerAt accepts the same 0 to 6 range. Reordering one of them without the others
// would move banners: "BottomLeft" is stored as 4 and reaches the SDK as whatever AdPos has the
// value 4.
const std::vector<std::pair<std::string, int>> kPositions{{"Top", 0},        {"Bottom", 1},     {"TopLeft", 2},
                                                          {"TopRight", 3},   {"BottomLeft", 4}, {"BottomRight", 5},
                                                          {"Center", 6}};

AdPos sdkPos(AdPosition p) { return static_cast<AdPos>(static_cast<int>(p)); }

// Holds the one manager that serves the run. awake() claims it, and a later manager that finds
// another one here makes itself inert. It is a Ref rather than a raw pointer, so it can be asked
// whether that manager still exists.
Ref<AdmobAdsManager>& kept() {
    static Ref<AdmobAdsManager> r;
    return r;
}

bool adsOff() { return ads::Simulation::instance().settings().off; }

// Calls a reward callback once: the slot is emptied before the call.
void payOnce(Handler::RewardUserDelegate& slot) {
    if (!slot) return;
    // The callback is moved out and the slot cleared before the call, because the callback may
    // itself request another rewarded ad and store a new callback in the same slot; clearing
    // afterwards would wipe that one. The explicit nullptr is needed since a moved-from function
    // object is not guaranteed to be empty.
    auto fn = std::move(slot);
    slot = nullptr;
    fn();
}

}  // namespace

// One step of the ad machinery per call. The tick comes before the drain, so whatever the tick
// posts to the main loop runs in this same frame and not one frame later. The tick is given
// unscaled time, so ad timing keeps moving while the game is paused through its time scale.
void pumpAds() {
    auto& sim = ads::Simulation::instance();
    sim.frameTick(Time::frameCount(), Time::unscaledDeltaTime());
    // The steps posted by SDK and fallback callbacks run here. Without a regular call to pumpAds()
    // no status changes, no reward is paid and no fallback load starts.
    ads::MainLoopExecutor::instance().drain();
    // A full-screen ad, or the consent form a parent reads, has the phone's sound to itself:
    // the game's sound is ducked while it is up and comes back when it closes (the game's own
    // timing runs on underneath).
    const bool adUp = sim.fullScreenOpen() || sim.consentFormShowing();
    // The backend is touched on a change only, so a long ad does not set ducking again each frame.
    if (audioBackend().ducked() != adUp) audioBackend().setDucked(adUp);
}

// ---- remove-ads flag ------------------------------------------------------------------------

bool PreferenceManager::GetAdsStatus() { return Prefs::getInt(RemoveAds, 0) == 0; }
// GetAdsStatus() reads this value inverted: 0, also the default when nothing is stored, means ads
// are on, and a nonzero value such as 1 turns them off.
void PreferenceManager::SetAdsStatus(int value) { Prefs::setInt(RemoveAds, value); }

// ---- the fallback network's listener --------------------------------------------------------

// The fallback network calls this from its own thread; each call becomes a main-loop step of
// the manager. Holding a Ref, it outlives the manager safely.
class AdmobAdsManager::Bridge final : public ads::IZantherInitializationListener,
                                      public ads::IZantherLoadListener,
                                      public ads::IZantherShowListener {
public:
    // The manager is held through a Ref, not owned. The manager owns the bridge through bridge_,
    // so an owning pointer back would keep both alive.
    explicit Bridge(AdmobAdsManager& m) : manager_(&m) {}
    void OnInitializationComplete() override {
        post([](AdmobAdsManager& m) { m.OnInitializationComplete(); });
    }
    void OnInitializationFailed(ads::ZantherInitializationError error, const std::string& message) override {
        // Captured by value on purpose: the step runs later on the main loop, when the string
        // references passed in by the network may no longer be valid. The same holds for the other
        // listener methods that take an id.
        post([=](AdmobAdsManager& m) { m.OnInitializationFailed(error, message); });
    }
    void OnZantherAdsAdLoaded(const std::string& id) override {
        post([=](AdmobAdsManager& m) { m.OnZantherAdsAdLoaded(id); });
    }
    void OnZantherAdsFailedToLoad(const std::string& id, ads::ZantherLoadError error, const std::string& message) override {
        post([=](AdmobAdsManager& m) { m.OnZantherAdsFailedToLoad(id, error, message); });
    }
    void OnZantherAdsShowFailure(const std::string& id, ads::ZantherShowError error, const std::string& message) override {
        post([=](AdmobAdsManager& m) { m.OnZantherAdsShowFailure(id, error, message); });
    }
    void OnZantherAdsShowStart(const std::string& id) override {
        post([=](AdmobAdsManager& m) { m.OnZantherAdsShowStart(id); });
    }
    void OnZantherAdsShowClick(const std::string& id) override {
        post([=](AdmobAdsManager& m) { m.OnZantherAdsShowClick(id); });
    }
    void OnZantherAdsShowComplete(const std::string& id, ads::ZantherShowCompletionState state) override {
        post([=](AdmobAdsManager& m) { m.OnZantherAdsShowComplete(id, state); });
    }

private:
    // The Ref is resolved when the step runs, not when it is posted. A network answer that arrives
    // before the manager is destroyed but is drained afterwards is therefore dropped quietly.
    void post(std::function<void(AdmobAdsManager&)> step) {
        ads::MainLoopExecutor::instance().post([ref = manager_, step = std::move(step)] {
            if (AdmobAdsManager* m = ref.get()) step(*m);
        });
    }
    Ref<AdmobAdsManager> manager_;
};

// ---- set-up ---------------------------------------------------------------------------------

void AdmobAdsManager::bind(ClassBuilder<AdmobAdsManager>& b) {
    // The strings are the names under which fields and operations are looked up from outside, so
    // renaming one cuts off data or buttons that refer to it. "ShowMediumBanner" is bound to the
    // integer version, ShowMediumBannerAt, which checks its range before it casts.
    b.field("banner1", &AdmobAdsManager::banner1, kPositions).field("banner2", &AdmobAdsManager::banner2, kPositions);
// Binds two fields for each ad unit id: for an id n, "AndroidAdmob_ID.n" fills live_n and
// "TestAdmob_ID.n" fills test_n. awake() copies these flat members into the two id structures, so
// an id added to SPA_ADMOB_ID_FIELDS is bound and copied without further edits here.
#define SPA_ADMOB_ID_BIND(n)                                                                                           \
    b.field("AndroidAdmob_ID." #n, &AdmobAdsManager::live_##n).field("TestAdmob_ID." #n, &AdmobAdsManager::test_##n);
    SPA_ADMOB_ID_FIELDS(SPA_ADMOB_ID_BIND)
#undef SPA_ADMOB_ID_BIND
    b.op("ShowInterstitialAd", &AdmobAdsManager::ShowInterstitialAd)
        .op("LoadInterstitialAd", &AdmobAdsManager::LoadInterstitialAd)
        .op("Show_SmallBanner1", &AdmobAdsManager::Show_SmallBanner1)
        .op("Show_SmallBanner2", &AdmobAdsManager::Show_SmallBanner2)
        .op("Hide_SmallBanner1Event", &AdmobAdsManager::Hide_SmallBanner1Event)
        .op("Hide_SmallBanner2Event", &AdmobAdsManager::Hide_SmallBanner2Event)
        .op("HideMediumBannerEvent", &AdmobAdsManager::HideMediumBannerEvent)
        .op("ShowMediumBanner", &AdmobAdsManager::ShowMediumBannerAt)
        .op("LoadRewardedVideo", &AdmobAdsManager::LoadRewardedVideo)
        .op("LoadRewardedInterstitial", &AdmobAdsManager::LoadRewardedInterstitial)
        .op("ShowBanner", &AdmobAdsManager::ShowBanner);
}

// The statuses and choice flags are static (the callbacks below use them without an instance), so
// they survive a manager and must be put back by hand. The start state is first choice on and
// second choice off for each format, with empty fallback lists.
void AdmobAdsManager::resetForTests() {
    rAdStatus = riAdStatus = iAdStatus = AdsLoadingStatus::NotLoaded;
    smallBannerStatus = small2ndBannerStatus = mediumBannerStatus = AdsLoadingStatus::NotLoaded;
    Int_Zanther.clear();
    Interstitial_HighEcpm = true;
    ZantherAds = false;
    Logs = false;
    isSmallBannerLoadedFirst = isSmallBannerLoadedSecond = isMediumBannerLoaded = false;
    First_Small_Banner_Low_Ecpm.clear();
    Second_Small_banner_Low_Ecpm.clear();
    MediumbannerLowEcpm.clear();
    FirstBanner_Medium_Ecpm = SecondBanner_Medium_Ecpm = MediumBanner_Medium_Ecpm = true;
    FirstBanner_Low_Ecpm = SecondBanner_Low_Ecpm = MediumBanner_Low_Ecpm = false;
    NotifyReward = nullptr;
    RewardVideo_Zanther.clear();
    RewardVideo_High_Ecpm = true;
    ZantherRewarded = false;
    // Releases the claim as well; otherwise a manager created next could find the earlier one here
    // and make itself inert in awake().
    kept() = nullptr;
}

// Decides whether this object serves ads at all, then prepares what start() needs: the ids and the
// fallback listener. The inert path returns before either is set, so each later entry point that
// could use them has to test inert_ first.
void AdmobAdsManager::awake() {
    if (adsOff() || (kept() && kept().get() != this)) {
        // No ads in this run, or the one manager already serves it.
        inert_ = true;
        // Destruction is requested here, but inert_ is set before it because start() or a bound
        // operation may still reach this object, and they test that flag.
        engine().destroy(gameObject());
        return;
    }
    kept() = this;
    Application::setSleepTimeout(-1);
    // The manager has to live through scene changes, since callbacks of ads loaded in one scene
    // can arrive in the next.
    engine().dontDestroyOnLoad(gameObject());
    Logs = DisableDebugLogs;
#define SPA_ADMOB_ID_COPY(n) AndroidAdmob_ID.n = live_##n, TestAdmob_ID.n = test_##n;
    SPA_ADMOB_ID_FIELDS(SPA_ADMOB_ID_COPY)
#undef SPA_ADMOB_ID_COPY
    ADMOB_ID = EnableTestModeAds ? TestAdmob_ID : AndroidAdmob_ID;
    // Must exist before start(), which hands it to the fallback network's initialisation; the
    // interstitial load and both fallback shows pass the same listener.
    bridge_ = std::make_shared<Bridge>(*this);
}

void AdmobAdsManager::start() {
    if (inert_) return;
    InitAdmob();
    InitializeAds();
}

void AdmobAdsManager::update() { pumpAds(); }

// Statuses are written as their enum numbers, so reordering AdsLoadingStatus changes what readers
// of this output see.
void AdmobAdsManager::describeState(Json& out) const {
    auto st = [](AdsLoadingStatus s) { return static_cast<int>(s); };
    out["isAdmobInitialized"] = isAdmobInitialized;
    out["iAdStatus"] = st(iAdStatus);
    out["rAdStatus"] = st(rAdStatus);
    out["riAdStatus"] = st(riAdStatus);
    out["smallBannerStatus"] = st(smallBannerStatus);
    out["small2ndBannerStatus"] = st(small2ndBannerStatus);
    out["mediumBannerStatus"] = st(mediumBannerStatus);
    out["Interstitial_HighEcpm"] = Interstitial_HighEcpm;
    out["ZantherAds"] = ZantherAds;
    out["RewardVideo_High_Ecpm"] = RewardVideo_High_Ecpm;
    out["ZantherRewarded"] = ZantherRewarded;
}

// Queues work for the main loop with a Ref to this manager. The manager is looked up again when
// the step runs, so a step that outlives it does nothing.
void AdmobAdsManager::onMain(std::function<void(AdmobAdsManager&)> step) {
    ads::MainLoopExecutor::instance().post([ref = Ref<AdmobAdsManager>(this), step = std::move(step)] {
        if (AdmobAdsManager* m = ref.get()) step(*m);
    });
}

bool AdmobAdsManager::networkReachable() { return Application::internetReachable(); }

// Starts the mobile ads SDK. Its answer is moved to the main loop, where each ready adapter is
// passed to MediationAdapterConsent(); adapters that are not ready are skipped. If none is ready,
// isAdmobInitialized is not set from here, and the loads and shows that test it keep returning
// early.
void AdmobAdsManager::InitAdmob() {
    Admob_LogHelper::LogSender(AdmobEvents::Initializing);
    Ref<AdmobAdsManager> self(this);
    ads::MobileAds::Initialize([self](std::vector<ads::AdapterStatus> statuses) {
        // The status list is copied into the step, because the callback's own vector is gone by
        // the time the main loop gets to it.
        ads::MainLoopExecutor::instance().post([self, statuses] {
            AdmobAdsManager* m = self.get();
            if (!m) return;
            for (const auto& s : statuses) {
                if (!s.ready) continue;
                Admob_LogHelper::LogSender(AdmobEvents::Initialized);
                m->MediationAdapterConsent(s.className);
            }
        });
    });
}

void AdmobAdsManager::InitializeAds() { ads::Zanther::Initialize(ADMOB_ID.ZantherId, EnableTestModeAds, bridge_); }

// The first loads start here, for an adapter whose class name contains one of two texts; other
// adapters are ignored. Interstitials are not among these loads: they wait for an explicit
// LoadInterstitialAd().
void AdmobAdsManager::MediationAdapterConsent(const std::string& AdapterClassname) {
    auto loadAll = [this] {
        // Set before the loads, because LoadRewardedInterstitial() and LoadRewardedVideo() return
        // at once while it is false. With two matching adapters this runs twice, and the second
        // pass is stopped by the Loading and loaded checks inside each load.
        isAdmobInitialized = true;
        Load_SmallBanner1();
        Load_SmallBanner2();
        LoadMediumBanner();
        LoadRewardedInterstitial();
        LoadRewardedVideo();
    };
    if (AdapterClassname.find("ExampleClass") != std::string::npos) loadAll();
    if (AdapterClassname.find("MobileAds") != std::string::npos) loadAll();
}

void AdmobAdsManager::OnInitializationComplete() { Admob_LogHelper::LogGAEvent("zanther_advertisement_initialized_done"); }

void AdmobAdsManager::OnInitializationFailed(ads::ZantherInitializationError error, const std::string& message) {
    spdlog::info("zanther_advertisement_initialization_failed: {} - {}", ads::errorName(error), message);
}

// ---- interstitial ---------------------------------------------------------------------------

bool AdmobAdsManager::IsInterstitialAdReady() { return Interstitial_High_Ecpm && Interstitial_High_Ecpm->CanShowAd(); }

// Requests one interstitial from whichever network the flags choose. Interstitial_HighEcpm and
// ZantherAds are kept as opposites: true and false mean the mobile ads SDK, false and true mean
// the fallback network. The SDK branch also registers this method as its own fallback, so a failed
// show can call it again with the flags swapped.
void AdmobAdsManager::LoadInterstitialAd() {
    if (inert_ || !isAdmobInitialized || IsInterstitialAdReady() || iAdStatus == AdsLoadingStatus::Loading ||
        !PreferenceManager::GetAdsStatus())
        return;
    // Tested before anything is recorded, so an offline request leaves no status stuck at Loading
    // and no entry in Int_Zanther.
    if (!networkReachable()) return;
    if (Interstitial_HighEcpm) {
        Ref<AdmobAdsManager> self(this);
        // The pending fallback entry for this load. It is taken off when the load fails or the ad
        // gets on screen, and it is invoked if showing fails. It holds a Ref, because the static
        // list can outlive the manager.
        Int_Zanther.append([self] {
            if (AdmobAdsManager* m = self.get()) m->LoadInterstitialAd();
        });
        Admob_LogHelper::LogSender(AdmobEvents::LoadInterstitial_High_Ecpm);
        iAdStatus = AdsLoadingStatus::Loading;
        ads::InterstitialAd::Load(ADMOB_ID.Intersitial, {}, [self](std::shared_ptr<ads::InterstitialAd> ad, std::optional<AdError> error) {
            // Shared end for both kinds of failed load. It resets the status, which would
            // otherwise block later requests at the Loading check, and removes the entry this load
            // appended, so that a later show failure does not find a stale one.
            auto failed = [self] {
                ads::MainLoopExecutor::instance().post([self] {
                    // The status and list are static, so the manager pointer itself is not used;
                    // the test only asks whether the manager still exists.
                    if (!self.get()) return;
                    iAdStatus = AdsLoadingStatus::NotLoaded;
                    Int_Zanther.removeOne();
                });
            };
            if (error) {
                Admob_LogHelper::LogGAEvent("Interstitial ad failed to load an ad with error : " + error->text());
                return failed();
            }
            if (!ad) {
                Admob_LogHelper::LogGAEvent("Unexpected error: Interstitial load event fired with null ad and null error.");
                return failed();
            }
            Admob_LogHelper::LogGAEvent("Interstitial ad loaded with response : " + ad->GetResponseInfo().text());
            ads::FullScreenEvents ev;
            ev.OnAdPaid = [](ads::AdValue v) {
                Admob_LogHelper::LogGAEvent("Interstitial ad paid " + std::to_string(v.valueMicros) + " " + v.currencyCode + ".");
            };
            ev.OnAdImpressionRecorded = [self] {
                Admob_LogHelper::LogGAEvent("Interstitial ad recorded an impression.");
                ads::MainLoopExecutor::instance().post([self] {
                    // Ignored once the flags have moved to the fallback network, so a late event
                    // from this ad cannot overwrite that network's state.
                    if (!self.get() || !Interstitial_HighEcpm) return;
                    iAdStatus = AdsLoadingStatus::Loaded;
                    Admob_LogHelper::LogSender(AdmobEvents::Interstitial_Loaded_High_Ecpm);
                    Int_Zanther.removeOne();
                    Interstitial_HighEcpm = true;
                    ZantherAds = false;
                });
            };
            ev.OnAdClicked = [] { Admob_LogHelper::LogGAEvent("Interstitial ad was clicked."); };
            ev.OnAdFullScreenContentOpened = [self] {
                Admob_LogHelper::LogGAEvent("Interstitial ad full screen content opened.");
                ads::MainLoopExecutor::instance().post([self] {
                    if (!self.get()) return;
                    iAdStatus = AdsLoadingStatus::NotLoaded;
                    if (Interstitial_HighEcpm) {
                        Admob_LogHelper::LogSender(AdmobEvents::Interstitial_Displayed_High_Ecpm);
                        Int_Zanther.removeOne();
                    }
                });
            };
            // The handlers are stored in the ad itself, so capturing the shared pointer would make
            // the ad keep itself alive. The weak pointer also names exactly this ad, whereas
            // Interstitial_High_Ecpm may point to another by the time it closes.
            std::weak_ptr<ads::InterstitialAd> own = ad;
            ev.OnAdFullScreenContentClosed = [self, own] {
                Admob_LogHelper::LogGAEvent("Interstitial ad full screen content closed.");
                ads::MainLoopExecutor::instance().post([self, own] {
                    AdmobAdsManager* m = self.get();
                    if (!m) return;
                    Admob_LogHelper::LogSender(AdmobEvents::Interstitial_Closed_High_Ecpm);
                    iAdStatus = AdsLoadingStatus::NotLoaded;
                    if (Interstitial_HighEcpm) {
                        // The ad that closed, not one loaded since while it was on screen.
                        if (auto closed = own.lock()) closed->Destroy();
                        Int_Zanther.removeOne();
                        Interstitial_HighEcpm = true;
                        ZantherAds = false;
                    }
                });
            };
            // The way over to the fallback network. Example: Interstitial_HighEcpm is true and one
            // entry is pending; the show fails, the status becomes NoInventory and the flags
            // become false and true; invoke() then calls LoadInterstitialAd(), which takes its
            // second branch and loads Zanther_Interstitial_ID.
            ev.OnAdFullScreenContentFailed = [self](AdError e) {
                Admob_LogHelper::LogGAEvent("Interstitial ad failed to open full screen content with error : " + e.text());
                ads::MainLoopExecutor::instance().post([self] {
                    if (!self.get() || !Interstitial_HighEcpm) return;
                    iAdStatus = AdsLoadingStatus::NoInventory;
                    Admob_LogHelper::LogSender(AdmobEvents::Interstitial_NoInventory_High_Ecpm);
                    Interstitial_HighEcpm = false;
                    ZantherAds = true;
                    // Status and flags have to be changed before this call. With the old flags,
                    // LoadInterstitialAd() would choose the mobile ads SDK again and append a
                    // further entry.
                    Int_Zanther.invoke();
                    Int_Zanther.removeOne();  // that fallback request is made now
                });
            };
            // Handlers are attached before the ad is stored, so ShowInterstitialAd() can never
            // show an ad whose events nobody hears.
            ad->setEvents(std::move(ev));
            ads::MainLoopExecutor::instance().post([self, ad] {
                if (AdmobAdsManager* m = self.get()) m->Interstitial_High_Ecpm = ad;
            });
        });
    } else if (ZantherAds) {
        Admob_LogHelper::LogGAEvent("Load_Zanther_Int");
        ads::Zanther::Load(ADMOB_ID.Zanther_Interstitial_ID, bridge_);
    }
}

// Shows what is available and remembers nothing: if the SDK's ad is not ready, the request is
// simply lost and no load is started. Callers are expected to have called LoadInterstitialAd()
// well before, as callingAdsFun does when it is enabled.
void AdmobAdsManager::ShowInterstitialAd() {
    if (inert_ || !PreferenceManager::GetAdsStatus() || !isAdmobInitialized) return;
    if (Interstitial_HighEcpm) {
        if (IsInterstitialAdReady()) {
            Admob_LogHelper::LogSender(AdmobEvents::Interstitial_WillDisplay_High_Ecpm);
            Interstitial_High_Ecpm->Show();
        }
    } else if (ZantherAds) {
        Admob_LogHelper::LogGAEvent("zanther_interstitial_loaded");
        // The outcome arrives through bridge_: completion and failure both turn the flags back, so
        // the next interstitial request goes to the mobile ads SDK.
        ads::Zanther::Show(ADMOB_ID.Zanther_Interstitial_ID, bridge_);
    }
}

// ---- the fallback network's results ----------------------------------------------------------

void AdmobAdsManager::OnZantherAdsAdLoaded(const std::string& adUnitId) {
    spdlog::info("Enter1");
    // The placement id tells the formats apart, as one listener serves both. A loaded fallback ad
    // points its format's flags at the fallback network, so the next show request goes there.
    if (adUnitId == ADMOB_ID.Zanther_Interstitial_ID) {
        iAdStatus = AdsLoadingStatus::Loaded;
        ZantherAds = true;
        Interstitial_HighEcpm = false;
    } else if (adUnitId == ADMOB_ID.Zanther_RewardedVideo) {
        rAdStatus = AdsLoadingStatus::Loaded;
        RewardVideo_High_Ecpm = false;
        ZantherRewarded = true;
    } else {
        spdlog::warn("ads: the fallback network loaded '{}', which is none of our placements", adUnitId);
    }
}

void AdmobAdsManager::OnZantherAdsFailedToLoad(const std::string& adUnitId, ads::ZantherLoadError error, const std::string& message) {
    spdlog::info("Error loading Ad Unit: {} - {} - {}", adUnitId, ads::errorName(error), message);
    if (adUnitId == ADMOB_ID.Zanther_Interstitial_ID) {
        // Nothing loaded: the next request goes to the mobile ads SDK again.
        iAdStatus = AdsLoadingStatus::NotLoaded;
        ZantherAds = false;
        Interstitial_HighEcpm = true;
    } else if (adUnitId == ADMOB_ID.Zanther_RewardedVideo) {
        rAdStatus = AdsLoadingStatus::NotLoaded;
        RewardVideo_High_Ecpm = true;
        ZantherRewarded = false;
        spdlog::info("Ad_Failed");
    } else {
        spdlog::warn("ads: the fallback network failed to load '{}', which is none of our placements", adUnitId);
    }
}

// Gives the format back to the mobile ads SDK by swapping its flags. For rewarded video the
// waiting callback is dropped unpaid, so that a later completed ad cannot pay for this one.
void AdmobAdsManager::OnZantherAdsShowFailure(const std::string& adUnitId, ads::ZantherShowError error, const std::string& message) {
    spdlog::info("Error showing Ad Unit {}: {} - {}", adUnitId, ads::errorName(error), message);
    if (adUnitId == ADMOB_ID.Zanther_Interstitial_ID) {
        iAdStatus = AdsLoadingStatus::Loaded;
        ZantherAds = false;
        Interstitial_HighEcpm = true;
    } else if (adUnitId == ADMOB_ID.Zanther_RewardedVideo) {
        rAdStatus = AdsLoadingStatus::Loaded;
        RewardVideo_High_Ecpm = true;
        ZantherRewarded = false;
        fallbackReward_ = nullptr;
    }
}

// Neither notice changes any state; the manager acts only when a show completes or fails.
void AdmobAdsManager::OnZantherAdsShowStart(const std::string&) {}
void AdmobAdsManager::OnZantherAdsShowClick(const std::string&) {}

// Ends a fallback show. An interstitial returns to the mobile ads SDK whatever the completion
// state was, while a rewarded video must be COMPLETED before it pays.
void AdmobAdsManager::OnZantherAdsShowComplete(const std::string& adUnitId, ads::ZantherShowCompletionState showCompletionState) {
    if (adUnitId == ADMOB_ID.Zanther_Interstitial_ID) {
        iAdStatus = AdsLoadingStatus::NotLoaded;
        Interstitial_HighEcpm = true;
        ZantherAds = false;
        spdlog::info("Ad_completed");
    } else if (adUnitId == ADMOB_ID.Zanther_RewardedVideo) {
        // An ad that was not watched to the end pays nothing. The callback is cleared so that it
        // is not paid by the next completed ad, and the flags are left alone, so rewarded requests
        // stay with the fallback network.
        if (showCompletionState != ads::ZantherShowCompletionState::COMPLETED) {
            fallbackReward_ = nullptr;
            return;
        }
        spdlog::info("Zanther Ads Rewarded Ad Completed");
        RewardVideo_High_Ecpm = true;
        ZantherRewarded = false;
        payOnce(fallbackReward_);
        spdlog::info("Ad_completed");
        // Prepares the next fallback ad although the flags have just gone back to the mobile ads
        // SDK. If this load succeeds, OnZantherAdsAdLoaded() turns them to the fallback network
        // again; until then, rewarded requests go to the SDK.
        ads::Zanther::Load(ADMOB_ID.Zanther_RewardedVideo, bridge_);
    }
}

// ---- small banners --------------------------------------------------------------------------

void AdmobAdsManager::attachSmallBanner(int which, bool firstChoice, const std::shared_ptr<BannerView>& view) {
    // Wires one small banner view to the shared state. The parameter which selects the first or
    // second banner's set of members, and firstChoice says whether the view belongs to the medium
    // or the low unit. Both are captured by value, so each view reports for its own slot even
    // after another view has taken over.
    Ref<AdmobAdsManager> self(this);
    ads::BannerEvents ev;
    // The view's own handlers hold it weakly: a view must not keep itself alive.
    std::weak_ptr<BannerView> weak = view;
    ev.OnBannerAdLoaded = [self, weak, which, firstChoice] {
        if (auto v = weak.lock()) Logging::Log("Banner view loaded an ad with response : " + v->GetResponseInfo().text());
        ads::MainLoopExecutor::instance().post([self, which, firstChoice] {
            if (!self.get()) return;
            if (which == 1) {
                // The flag is tested along with firstChoice so that only the unit in use may
                // change the state. Example: after the medium unit has failed,
                // FirstBanner_Medium_Ecpm is false, and a late load event from that view is
                // ignored.
                if (firstChoice && FirstBanner_Medium_Ecpm) {
                    smallBannerStatus = AdsLoadingStatus::Loaded;
                    First_Small_Banner_Low_Ecpm.removeOne();
                    Logging::Log("FirstSmallBanner_M_Loaded_Ecpm");
                    isSmallBannerLoadedFirst = true;
                    FirstBanner_Medium_Ecpm = true;
                    FirstBanner_Low_Ecpm = false;
                } else if (!firstChoice && FirstBanner_Low_Ecpm) {
                    smallBannerStatus = AdsLoadingStatus::Loaded;
                    isSmallBannerLoadedFirst = true;
                    FirstBanner_Medium_Ecpm = false;
                    FirstBanner_Low_Ecpm = true;
                    Logging::Log("FirstSmallBanner_l_Loaded_Ecpm");
                }
            } else if (firstChoice && SecondBanner_Medium_Ecpm) {
                small2ndBannerStatus = AdsLoadingStatus::Loaded;
                Logging::Log("2ndSmallBanner_M_Loaded_Ecpm");
                Second_Small_banner_Low_Ecpm.removeOne();
                isSmallBannerLoadedSecond = true;
                SecondBanner_Medium_Ecpm = true;
                SecondBanner_Low_Ecpm = false;
            } else if (!firstChoice && SecondBanner_Low_Ecpm) {
                small2ndBannerStatus = AdsLoadingStatus::Loaded;
                Second_Small_banner_Low_Ecpm.removeOne();
                isSmallBannerLoadedSecond = true;
                SecondBanner_Medium_Ecpm = false;
                SecondBanner_Low_Ecpm = true;
                Logging::Log("2ndSmallBanner_l_Loaded_Ecpm");
            }
        });
    };
    ev.OnBannerAdLoadFailed = [self, which, firstChoice](AdError e) {
        const std::string line = "Banner view failed to load an ad with error : " + e.text();
        if (which == 1 && firstChoice) spdlog::error("{}", line);
        else Logging::Log(line);
        ads::MainLoopExecutor::instance().post([self, which, firstChoice] {
            if (!self.get()) return;
            if (which == 1) {
                // Moves banner 1 to its low unit. The flag test makes this happen once: a second
                // failure reported by the same view finds FirstBanner_Medium_Ecpm already false
                // and does nothing.
                if (firstChoice && FirstBanner_Medium_Ecpm) {
                    smallBannerStatus = AdsLoadingStatus::NoInventory;
                    Logging::Log("FirstSmallBanner_M_Fail_Ecpm");
                    isSmallBannerLoadedFirst = false;
                    FirstBanner_Medium_Ecpm = false;
                    FirstBanner_Low_Ecpm = true;
                    // Calls back into Load_SmallBanner1(). The status is no longer Loading and the
                    // flags are now false and true, so that call passes its checks and creates the
                    // low unit's view.
                    First_Small_Banner_Low_Ecpm.invoke();
                } else if (!firstChoice) {
                    smallBannerStatus = AdsLoadingStatus::NoInventory;
                    Logging::Log("FirstSmallBanner_l_Fail_Ecpm");
                    isSmallBannerLoadedFirst = false;
                }
            } else if (firstChoice && SecondBanner_Medium_Ecpm) {
                // The same move for banner 2: status and flags first, then the call that reaches
                // Load_SmallBanner2() and picks the low unit.
                small2ndBannerStatus = AdsLoadingStatus::NoInventory;
                isSmallBannerLoadedSecond = false;
                SecondBanner_Medium_Ecpm = false;
                SecondBanner_Low_Ecpm = true;
                Logging::Log("2ndSmallBanner_M_Failed_Ecpm");
                Second_Small_banner_Low_Ecpm.invoke();
            } else if (!firstChoice && SecondBanner_Low_Ecpm) {
                small2ndBannerStatus = AdsLoadingStatus::NoInventory;
                Logging::Log("2ndSmallBanner_l_Fail_Ecpm");
                isSmallBannerLoadedSecond = false;
            }
        });
    };
    view->setEvents(std::move(ev));
}

// Creates and loads the view for banner 1's current unit. Once the medium unit has failed, the
// flags stay on the low unit, so a later retry asks for the low unit again. Removed ads, an
// already loaded banner and a load still in progress each end the call before a view is created.
void AdmobAdsManager::Load_SmallBanner1() {
    if (inert_ || !PreferenceManager::GetAdsStatus() || isSmallBannerLoadedFirst || smallBannerStatus == AdsLoadingStatus::Loading) return;
    if (!networkReachable()) return;
    std::shared_ptr<BannerView> view;
    if (FirstBanner_Medium_Ecpm) {
        // The new view goes into the member, where the show and hide methods find it, and into the
        // local pointer, so the common steps at the end work for either unit.
        view = SmallBanner_L_Medium_Ecpm = BannerView::Create(ADMOB_ID.SmallBanner_1_Medium_Ecpm, AdSize::Banner, sdkPos(banner1));
        Ref<AdmobAdsManager> self(this);
        First_Small_Banner_Low_Ecpm.append([self] {
            if (AdmobAdsManager* m = self.get()) m->Load_SmallBanner1();
        });
        Logging::Log("FirstSmallBanner_M_Ecpm");
        // Events are attached before LoadAd() is called below, so an answer cannot arrive while no
        // handler is set.
        attachSmallBanner(1, true, view);
    } else if (FirstBanner_Low_Ecpm) {
        view = SmallBanner_L_Low_ECPM = BannerView::Create(ADMOB_ID.Small_banners_1_Low_Ecpm, AdSize::Banner, sdkPos(banner1));
        Logging::Log("FirstSmallBanner_L_Ecpm");
        attachSmallBanner(1, false, view);
    } else {
        return;
    }
    smallBannerStatus = AdsLoadingStatus::Loading;
    view->LoadAd({});
    // A banner would otherwise appear by itself once loaded. It is kept hidden until
    // Show_SmallBanner1() asks for it.
    view->Hide();
}

// Works like Load_SmallBanner1() on the second banner's own flags, status and list, so one banner
// can be on its low unit while the other still uses its medium one.
void AdmobAdsManager::Load_SmallBanner2() {
    if (inert_ || !PreferenceManager::GetAdsStatus() || isSmallBannerLoadedSecond || small2ndBannerStatus == AdsLoadingStatus::Loading) return;
    if (!networkReachable()) return;
    std::shared_ptr<BannerView> view;
    if (SecondBanner_Medium_Ecpm) {
        view = SmallBanner_R_Medium_Ecpm = BannerView::Create(ADMOB_ID.SmallBanner_2_Medium_Ecpm, AdSize::Banner, sdkPos(banner2));
        Ref<AdmobAdsManager> self(this);
        Second_Small_banner_Low_Ecpm.append([self] {
            if (AdmobAdsManager* m = self.get()) m->Load_SmallBanner2();
        });
        Logging::Log("SecondSmallBanner_M_Ecpm");
        attachSmallBanner(2, true, view);
    } else if (SecondBanner_Low_Ecpm) {
        view = SmallBanner_R_Low_ECPM = BannerView::Create(ADMOB_ID.Small_banners_2_Low_Ecpm, AdSize::Banner, sdkPos(banner2));
        Logging::Log("SecondSmallBanner_L_Ecpm");
        attachSmallBanner(2, false, view);
    } else {
        return;
    }
    small2ndBannerStatus = AdsLoadingStatus::Loading;
    view->LoadAd({});
    view->Hide();
}

void AdmobAdsManager::Show_SmallBanner1() {
    // Hides both units' views first, so that a switch of unit cannot leave the old view on screen
    // under the new one. It also comes before the checks, which means that a show request made
    // after ads were removed still takes down a visible banner.
    Hide_SmallBanner1Event();
    if (inert_ || !PreferenceManager::GetAdsStatus() || !isAdmobInitialized) return;
    // A failure inside a banner view is logged and goes no further, so the button or screen that
    // asked for the banner carries on.
    try {
        if (FirstBanner_Medium_Ecpm) {
            if (SmallBanner_L_Medium_Ecpm) {
                Logging::Log("QX >> FirstBanner_Medium_Ecpm_Show");
                SmallBanner_L_Medium_Ecpm->Hide();
                SmallBanner_L_Medium_Ecpm->Show();
                // The position is applied on each show, so a change to banner1 after the view was
                // created still takes effect.
                SmallBanner_L_Medium_Ecpm->SetPosition(sdkPos(banner1));
            }
        } else if (FirstBanner_Low_Ecpm) {
            if (SmallBanner_L_Low_ECPM) {
                SmallBanner_L_Low_ECPM->Hide();
                Logging::Log("QX >> SmallBanner_First_ECPM_Show");
                SmallBanner_L_Low_ECPM->Show();
                SmallBanner_L_Low_ECPM->SetPosition(sdkPos(banner1));
            }
        } else {
            Load_SmallBanner1();
        }
    } catch (const std::exception& e) {
        Logging::Log(std::string("Small Banner Error: ") + e.what());
    }
}

// The second banner's version of Show_SmallBanner1(), placed by banner2; it too hides both units
// before checking whether ads are allowed.
void AdmobAdsManager::Show_SmallBanner2() {
    Hide_SmallBanner2Event();
    if (inert_ || !PreferenceManager::GetAdsStatus() || !isAdmobInitialized) return;
    try {
        if (SecondBanner_Medium_Ecpm) {
            if (SmallBanner_R_Medium_Ecpm) {
                SmallBanner_R_Medium_Ecpm->Hide();
                SmallBanner_R_Medium_Ecpm->Show();
                SmallBanner_R_Medium_Ecpm->SetPosition(sdkPos(banner2));
                Logging::Log("SecondBanner_Medium__Ecpm_Show");
            }
        } else if (SecondBanner_Low_Ecpm) {
            if (SmallBanner_R_Low_ECPM) {
                SmallBanner_R_Low_ECPM->Hide();
                SmallBanner_R_Low_ECPM->Show();
                SmallBanner_R_Low_ECPM->SetPosition(sdkPos(banner2));
                Logging::Log("SecondBanner_Low_Ecpm_Show");
            }
        } else {
            Load_SmallBanner2();
        }
    } catch (const std::exception& e) {
        Logging::Log(std::string("Small Banner Error: ") + e.what());
    }
}

// Does not test the remove-ads flag or inert_, so a banner can be hidden in any state; views that
// were never created are skipped. It hides the medium and the low view alike, because the flags
// may have changed since one of them was shown.
void AdmobAdsManager::Hide_SmallBanner1Event() {
    if (SmallBanner_L_Medium_Ecpm) {
        SmallBanner_L_Medium_Ecpm->Hide();
        Logging::Log("Admob:smallBanner:Hide_M_Ecpm");
    }
    if (SmallBanner_L_Low_ECPM) {
        Logging::Log("Admob:smallBanner:Hide_L_Ecpm");
        SmallBanner_L_Low_ECPM->Hide();
    }
}

void AdmobAdsManager::Hide_SmallBanner2Event() {
    if (SmallBanner_R_Medium_Ecpm) {
        SmallBanner_R_Medium_Ecpm->Hide();
        Logging::Log("Admob:smallBanner:Hide_M_Ecpm");
    }
    if (SmallBanner_R_Low_ECPM) {
        Logging::Log("Admob:smallBanner:Hide_L_Ecpm");
        SmallBanner_R_Low_ECPM->Hide();
    }
}

// ---- medium banner --------------------------------------------------------------------------

void AdmobAdsManager::attachMediumBanner(bool firstChoice, const std::shared_ptr<BannerView>& view) {
    // Wires the medium banner's views. As with the small banners, each handler acts only while its
    // own unit is the one in use, so events from a view that has been given up do not change the
    // state.
    Ref<AdmobAdsManager> self(this);
    ads::BannerEvents ev;
    // The steps touch static members only, so they take no manager argument; the Ref is used just
    // to drop steps that arrive after the manager has gone.
    auto onMainStep = [self](std::function<void()> step) {
        ads::MainLoopExecutor::instance().post([self, step = std::move(step)] {
            if (self.get()) step();
        });
    };
    std::weak_ptr<BannerView> weak = view;
    ev.OnBannerAdLoaded = [weak, firstChoice, onMainStep] {
        if (auto v = weak.lock()) Logging::Log("Banner view loaded an ad with response : " + v->GetResponseInfo().text());
        onMainStep([firstChoice] {
            if (firstChoice && MediumBanner_Medium_Ecpm) {
                mediumBannerStatus = AdsLoadingStatus::Loaded;
                Admob_LogHelper::LogSender(AdmobEvents::MediumBanner_Loaded_MediumEcpm);
                MediumbannerLowEcpm.removeOne();
                isMediumBannerLoaded = true;
            } else if (!firstChoice && MediumBanner_Low_Ecpm) {
                mediumBannerStatus = AdsLoadingStatus::Loaded;
                Admob_LogHelper::LogSender(AdmobEvents::MediumBanner_Loaded_LowEcpm);
                isMediumBannerLoaded = true;
            }
        });
    };
    ev.OnBannerAdLoadFailed = [firstChoice, onMainStep](AdError e) {
        Logging::Log("Banner view failed to load an ad with error : " + e.text());
        onMainStep([firstChoice] {
            // Switches to the low unit in the same order as the small banners: status, flags, then
            // invoke(). The status goes to NotLoaded here, which passes the Loading check in
            // LoadMediumBanner() just as well.
            if (firstChoice && MediumBanner_Medium_Ecpm) {
                mediumBannerStatus = AdsLoadingStatus::NotLoaded;
                Admob_LogHelper::LogSender(AdmobEvents::MediumBanner_NoInventory_MediumEcpm);
                MediumBanner_Medium_Ecpm = false;
                MediumBanner_Low_Ecpm = true;
                isMediumBannerLoaded = false;
                MediumbannerLowEcpm.invoke();
            } else if (!firstChoice && MediumBanner_Low_Ecpm) {
                // There is no third unit to try. The status is released and the flags stay, so the
                // next LoadMediumBanner() call asks the low unit again.
                mediumBannerStatus = AdsLoadingStatus::NotLoaded;
                Admob_LogHelper::LogSender(AdmobEvents::MediumBanner_NoInventory_LowEcpm);
                isMediumBannerLoaded = false;
            }
        });
    };
    ev.OnAdPaid = [](ads::AdValue v) {
        Logging::Log("Banner view paid " + std::to_string(v.valueMicros) + " " + v.currencyCode + ".");
    };
    ev.OnAdImpressionRecorded = [] { Logging::Log("Banner view recorded an impression."); };
    ev.OnAdClicked = [] { Logging::Log("Banner view was clicked."); };
    ev.OnAdFullScreenContentOpened = [firstChoice, onMainStep] {
        Logging::Log("Banner view full screen content opened.");
        onMainStep([firstChoice] {
            if (firstChoice && MediumBanner_Medium_Ecpm) {
                Admob_LogHelper::LogSender(AdmobEvents::MediumBanner_Displayed_MediumEcpm);
                MediumbannerLowEcpm.removeOne();
            } else if (!firstChoice && MediumBanner_Low_Ecpm) {
                Admob_LogHelper::LogSender(AdmobEvents::MediumBanner_Displayed_LowEcpm);
            }
        });
    };
    ev.OnAdFullScreenContentClosed = [firstChoice, onMainStep] {
        Logging::Log("Banner view full screen content closed.");
        onMainStep([firstChoice] {
            if (firstChoice) MediumbannerLowEcpm.removeOne();
            else if (MediumBanner_Low_Ecpm) Logging::Log("QX >> Admob:mediumBanner:Closed");
        });
    };
    view->setEvents(std::move(ev));
}

// Loads the medium banner for the unit in use and registers itself as the fallback for the first
// choice. Both units are created at the bottom left, but that is only a starting place:
// ShowMediumBanner() moves the view to the position its caller asks for.
void AdmobAdsManager::LoadMediumBanner() {
    if (inert_ || !PreferenceManager::GetAdsStatus() || IsMediumBannerReady() || mediumBannerStatus == AdsLoadingStatus::Loading) return;
    if (!networkReachable()) return;
    std::shared_ptr<BannerView> view;
    if (MediumBanner_Medium_Ecpm) {
        Ref<AdmobAdsManager> self(this);
        MediumbannerLowEcpm.append([self] {
            if (AdmobAdsManager* m = self.get()) m->LoadMediumBanner();
        });
        Admob_LogHelper::LogSender(AdmobEvents::MediumBanner_Load_MediumEcpm);
        view = MediumBannerMediumEcpm = BannerView::Create(ADMOB_ID.MediumBanner_Medium_Ecpm, AdSize::MediumRectangle, AdPos::BottomLeft);
        attachMediumBanner(true, view);
    } else if (MediumBanner_Low_Ecpm) {
        Admob_LogHelper::LogSender(AdmobEvents::MediumBanner_Load_LowEcpm);
        view = MediumBannerLowEcpm = BannerView::Create(ADMOB_ID.MediumBanner_Low_Ecpm, AdSize::MediumRectangle, AdPos::BottomLeft);
        attachMediumBanner(false, view);
    } else {
        return;
    }
    mediumBannerStatus = AdsLoadingStatus::Loading;
    view->LoadAd({});
    view->Hide();
}

void AdmobAdsManager::ShowMediumBannerAt(int pos) {
    // The number comes in through the bound operation and could be any integer, while the cast
    // below accepts whatever it gets. 0 and 6 are the last valid values at either end; -1 or 7 is
    // logged and nothing is shown.
    if (pos < 0 || pos > 6) {
        spdlog::warn("ShowMediumBanner: {} is not a banner position (0 Top .. 6 Center)", pos);
        return;
    }
    ShowMediumBanner(static_cast<AdPosition>(pos));
}

// Shows the current unit's view at the given position. If that view has not been created yet,
// nothing appears and no load is started.
void AdmobAdsManager::ShowMediumBanner(AdPosition pos) {
    if (inert_ || !PreferenceManager::GetAdsStatus() || !isAdmobInitialized) return;
    try {
        if (MediumBanner_Medium_Ecpm) {
            Admob_LogHelper::LogSender(AdmobEvents::MediumBanner_Show_MediumEcpm);
            if (MediumBannerMediumEcpm) {
                MediumBannerMediumEcpm->Hide();
                MediumBannerMediumEcpm->Show();
                MediumBannerMediumEcpm->SetPosition(sdkPos(pos));
            }
        } else if (MediumBanner_Low_Ecpm) {
            Admob_LogHelper::LogSender(AdmobEvents::MediumBanner_Show_LowEcpm);
            if (MediumBannerLowEcpm) {
                MediumBannerLowEcpm->Hide();
                MediumBannerLowEcpm->Show();
                MediumBannerLowEcpm->SetPosition(sdkPos(pos));
            }
        }
    } catch (const std::exception& e) {
        Logging::Log(std::string("Medium Banner Error: ") + e.what());
    }
}

void AdmobAdsManager::HideMediumBannerEvent() {
    // Goes over both units, since the flags tell which one is in use now and not which one was put
    // on screen. The same log text is written for either of them.
    for (auto* v : {&MediumBannerMediumEcpm, &MediumBannerLowEcpm}) {
        if (!*v) continue;
        Logging::Log("Admob:mediumBanner:Hide_M_Ecpm");
        (*v)->Hide();
    }
}

// ---- rewarded video -------------------------------------------------------------------------

bool AdmobAdsManager::IsRewardedAdReady() { return rewardBasedVideo && rewardBasedVideo->CanShowAd(); }

// Requests a rewarded video in the same way as LoadInterstitialAd(), with RewardVideo_High_Ecpm
// and ZantherRewarded as the pair of opposites. The remove-ads flag is not tested, so players who
// have turned ads off can still ask for rewarded videos.
void AdmobAdsManager::LoadRewardedVideo() {
    if (inert_ || !isAdmobInitialized || IsRewardedAdReady() || rAdStatus == AdsLoadingStatus::Loading) return;
    if (!networkReachable()) return;
    if (RewardVideo_High_Ecpm) {
        Ref<AdmobAdsManager> self(this);
        // Used only if the loaded ad later fails to show: it calls this method again after the
        // flags have been swapped, and so reaches the fallback branch.
        RewardVideo_Zanther.append([self] {
            if (AdmobAdsManager* m = self.get()) m->LoadRewardedVideo();
        });
        Admob_LogHelper::LogSender(AdmobEvents::LoadRewardedVideo_High_Ecpm);
        rAdStatus = AdsLoadingStatus::Loading;
        ads::RewardedAd::Load(ADMOB_ID.RewardedVideo, {}, [self](std::shared_ptr<ads::RewardedAd> ad, std::optional<AdError> error) {
            auto failed = [self] {
                ads::MainLoopExecutor::instance().post([self] {
                    if (!self.get()) return;
                    rAdStatus = AdsLoadingStatus::NotLoaded;
                    RewardVideo_Zanther.removeOne();
                });
            };
            if (error) {
                Logging::Log("Rewarded ad failed to load an ad with error : " + error->text());
                return failed();
            }
            if (!ad) {
                Logging::Log("Unexpected error: Rewarded load event fired with null ad and null error.");
                return failed();
            }
            Logging::Log("Rewarded ad loaded with response : " + ad->GetResponseInfo().text());
            // Wraps each state change of this ad. Besides the check that the manager still exists,
            // it drops the step once RewardVideo_High_Ecpm is false, so late events cannot disturb
            // the fallback network's turn.
            auto step = [self](std::function<void(AdmobAdsManager&)> fn) {
                ads::MainLoopExecutor::instance().post([self, fn = std::move(fn)] {
                    AdmobAdsManager* m = self.get();
                    if (m && RewardVideo_High_Ecpm) fn(*m);
                });
            };
            ads::FullScreenEvents ev;
            ev.OnAdImpressionRecorded = [step] {
                Logging::Log("Rewarded ad recorded an impression.");
                step([](AdmobAdsManager&) {
                    RewardVideo_Zanther.removeOne();
                    rAdStatus = AdsLoadingStatus::Loaded;
                    ZantherRewarded = false;
                    Admob_LogHelper::LogSender(AdmobEvents::RewardedVideo_Loaded_High_Ecpm);
                });
            };
            ev.OnAdClicked = [] { Logging::Log("Rewarded ad was clicked."); };
            ev.OnAdFullScreenContentOpened = [step] {
                Logging::Log("Rewarded ad full screen content opened.");
                step([](AdmobAdsManager& m) {
                    RewardVideo_Zanther.removeOne();
                    rAdStatus = AdsLoadingStatus::NotLoaded;
                    // The waiting request is paid at this point, when the ad opens. payOnce()
                    // empties the slot, so a repeated event pays nothing.
                    payOnce(m.videoReward_);
                    Admob_LogHelper::LogSender(AdmobEvents::RewardedVideo_Displayed_High_Ecpm);
                });
            };
            ev.OnAdFullScreenContentClosed = [step] {
                Logging::Log("Rewarded ad full screen content closed.");
                step([](AdmobAdsManager& m) {
                    RewardVideo_Zanther.removeOne();
                    rAdStatus = AdsLoadingStatus::NotLoaded;
                    Logging::Log("QX >> Admob:rad:Closed_H_Ecpm");
                    Admob_LogHelper::LogSender(AdmobEvents::RewardedVideo_Closed_High_Ecpm);
                    // Loads the next video as soon as this one closes. The status was set to
                    // NotLoaded just above; had it been left at Loading, this call would return
                    // without loading.
                    m.LoadRewardedVideo();
                });
            };
            ev.OnAdFullScreenContentFailed = [step](AdError e) {
                Logging::Log("Rewarded ad failed to open full screen content with error : " + e.text());
                step([](AdmobAdsManager& m) {
                    // Nothing was shown, so nothing is owed. The callback is dropped before the
                    // switch, so that it cannot be paid by a later video.
                    m.videoReward_ = nullptr;
                    rAdStatus = AdsLoadingStatus::NoInventory;
                    Admob_LogHelper::LogSender(AdmobEvents::RewardedVideo_NoInventory_High_Ecpm);
                    RewardVideo_High_Ecpm = false;
                    ZantherRewarded = true;
                    // Comes after the flags are swapped, for the same reason as with
                    // interstitials: LoadRewardedVideo() has to see false and true to choose the
                    // fallback network.
                    RewardVideo_Zanther.invoke();
                    RewardVideo_Zanther.removeOne();  // that fallback request is made now
                });
            };
            ad->setEvents(std::move(ev));
            // Stored on the main loop, where IsRewardedAdReady() reads it, and only after the
            // handlers are in place.
            ads::MainLoopExecutor::instance().post([self, ad] {
                if (AdmobAdsManager* m = self.get()) m->rewardBasedVideo = ad;
            });
        });
    } else if (ZantherRewarded) {
        ads::Zanther::Load(ADMOB_ID.Zanther_RewardedVideo);
    }
}

// Sends the request to the network the flags point to. The callback is kept in a slot per network,
// so an event from one cannot pay a request that was sent to the other.
void AdmobAdsManager::ShowRewardedVideo(RewardUserDelegate delegate) {
    if (inert_) return;
    if (RewardVideo_High_Ecpm) {
        NotifyReward = delegate;
        Admob_LogHelper::LogSender(AdmobEvents::ShowRewardedVideo_High_Ecpm);
        if (IsRewardedAdReady()) {
            Admob_LogHelper::LogSender(AdmobEvents::RewardedVideo_WillDisplay_High_Ecpm);
            // Set only when an ad is really about to be shown. A request that finds nothing ready
            // is not remembered here, so an ad loaded for it later does not pay it by surprise.
            videoReward_ = std::move(delegate);
            // This callback only logs. The player's reward is paid from videoReward_ in the opened
            // handler that LoadRewardedVideo() attaches.
            rewardBasedVideo->Show([](ads::Reward r) {
                Logging::Log("Rewarded ad granted a reward: " + std::to_string(r.amount) + " " + r.type);
            });
        } else {
            LoadRewardedVideo();  // nothing to show: let the next request find one
        }
    } else if (ZantherRewarded) {
        NotifyReward = delegate;
        fallbackReward_ = std::move(delegate);
        ads::Zanther::Show(ADMOB_ID.Zanther_RewardedVideo, bridge_);
    }
}

// ---- rewarded interstitial ------------------------------------------------------------------

bool AdmobAdsManager::IsRewardedInterstitialAdReady() { return rewardedInterstitialAd && rewardedInterstitialHighECPMLoaded; }

// Loads a rewarded interstitial. This format has no fallback network, so there are no choice flags
// and no pending list: a failed load just frees the status for the next request. Like rewarded
// video, it does not test the remove-ads flag.
void AdmobAdsManager::LoadRewardedInterstitial() {
    if (inert_ || !isAdmobInitialized || IsRewardedInterstitialAdReady() || riAdStatus == AdsLoadingStatus::Loading) return;
    if (!networkReachable()) return;
    Admob_LogHelper::LogSender(AdmobEvents::LoadRewardedInterstitialAd_H_ECPM);
    riAdStatus = AdsLoadingStatus::Loading;
    Ref<AdmobAdsManager> self(this);
    ads::RewardedInterstitialAd::Load(ADMOB_ID.RewardedInt, {}, [self](std::shared_ptr<ads::RewardedInterstitialAd> ad, std::optional<AdError> error) {
        auto failed = [self] {
            ads::MainLoopExecutor::instance().post([self] {
                if (self.get()) riAdStatus = AdsLoadingStatus::NotLoaded;
            });
        };
        if (error) {
            Logging::Log("Rewarded interstitial ad failed to load an ad with error : " + error->text());
            return failed();
        }
        if (!ad) {
            Logging::Log("Unexpected error: Rewarded interstitial load event fired with null ad and null error.");
            return failed();
        }
        Logging::Log("Rewarded interstitial ad loaded with response : " + ad->GetResponseInfo().text());
        // Storing the ad and registering its handlers happen in one main-loop step, so no show
        // request can come between them and find an ad without handlers.
        ads::MainLoopExecutor::instance().post([self, ad] {
            AdmobAdsManager* m = self.get();
            if (!m) return;
            m->rewardedInterstitialAd = ad;
            m->RegisterEventHandlers(ad);
        });
    });
}

// Marks the ad as ready and attaches its events. Readiness is the flag set here together with the
// stored pointer, not a question to the ad itself, so each way an ad can end has to clear the
// flag; the closed and failed handlers do so.
void AdmobAdsManager::RegisterEventHandlers(const std::shared_ptr<ads::RewardedInterstitialAd>& ad) {
    rewardedInterstitialHighECPMLoaded = true;
    Ref<AdmobAdsManager> self(this);
    auto step = [self](std::function<void(AdmobAdsManager&)> fn) {
        ads::MainLoopExecutor::instance().post([self, fn = std::move(fn)] {
            if (AdmobAdsManager* m = self.get()) fn(*m);
        });
    };
    ads::FullScreenEvents ev;
    ev.OnAdImpressionRecorded = [] { Logging::Log("Rewarded interstitial ad recorded an impression."); };
    ev.OnAdClicked = [] { Logging::Log("Rewarded interstitial ad was clicked."); };
    ev.OnAdFullScreenContentOpened = [step] {
        Logging::Log("Rewarded interstitial ad has presented.");
        step([](AdmobAdsManager&) {
            riAdStatus = AdsLoadingStatus::NotLoaded;
            Admob_LogHelper::LogSender(AdmobEvents::RewardedInterstitialAdDisplayed_H_ECPM);
        });
    };
    ev.OnAdFullScreenContentClosed = [step] {
        Logging::Log("Rewarded interstitial ad has dismissed presentation.");
        step([](AdmobAdsManager& m) {
            // The flag and the status must both be cleared before LoadRewardedInterstitial()
            // below, which returns early if an ad still counts as ready or a load counts as
            // running.
            m.rewardedInterstitialHighECPMLoaded = false;
            riAdStatus = AdsLoadingStatus::NotLoaded;
            Admob_LogHelper::LogSender(AdmobEvents::RewardedInterstitialAdClosed_H_ECPM);
            // This format pays on closing, so the reward arrives when the player is back in the
            // game. The slot is emptied before the next load is requested.
            payOnce(m.riReward_);
            m.LoadRewardedInterstitial();
        });
    };
    ev.OnAdFullScreenContentFailed = [step](AdError) {
        step([](AdmobAdsManager& m) {
            riAdStatus = AdsLoadingStatus::NotLoaded;
            // A rewarded interstitial that failed to show never shows: drop it so the next
            // request loads a fresh one.
            m.rewardedInterstitialHighECPMLoaded = false;
            m.riReward_ = nullptr;
            Logging::Log("Admob:riad:FailedToShow:HCPM");
        });
    };
    ad->setEvents(std::move(ev));
}

// Shows the ad if one is ready and otherwise starts a load. NotifyReward takes the callback in
// either case, but riReward_, the one paid on closing, is set only when an ad is shown.
void AdmobAdsManager::ShowRewardedInterstitialAd(RewardUserDelegate delegate) {
    if (inert_) return;
    NotifyReward = delegate;
    Admob_LogHelper::LogSender(AdmobEvents::ShowRewardedInterstitialAd_H_ECPM);
    if (IsRewardedInterstitialAdReady()) {
        riReward_ = std::move(delegate);
        rewardedInterstitialAd->Show([this](ads::Reward r) { userEarnedRewardCallback(r); });
    } else {
        LoadRewardedInterstitial();  // nothing to show: let the next request find one
    }
}

// ---- small ad components --------------------------------------------------------------------

void callingAdsFun::onEnable() {
    // Loads when the object is switched on, so that an interstitial has time to arrive before
    // onDisable() asks to show it. Without a manager in the scene, nothing happens.
    if (Handler* h = Handler::find()) h->LoadInterstitialAd();
}

void callingAdsFun::onDisable() {
    // Only a deactivation shows; the object being destroyed (a scene change, quitting) does not.
    if (gameObject().activeInHierarchy()) return;
    if (Handler* h = Handler::find()) h->ShowInterstitialAd();
}

void LoadingAds::bind(ClassBuilder<LoadingAds>& b) {
    b.field("handler", &LoadingAds::handler).field("IsTimeScaled", &LoadingAds::IsTimeScaled);
    b.op("ShowInt", &LoadingAds::ShowInt).op("ShowNextScreen", &LoadingAds::ShowNextScreen).op("DisableLoading", &LoadingAds::DisableLoading);
}

// Starts a timed chain: the ad request after 0.2 s, ShowNextScreen() 0.1 s later and, unless
// IsTimeScaled is set, DisableLoading() another 0.1 s after that. The loading screen therefore
// goes away at about 0.4 s, or at about 0.3 s with IsTimeScaled.
void LoadingAds::onEnable() { invoke(&LoadingAds::ShowInt, 0.2f); }

void LoadingAds::ShowInt() {
    // The chain goes on whether or not there is a handler or an ad to show, so the player is never
    // held on the loading screen by a missing ad.
    if (Handler* h = handler.get()) h->ShowInterstitialAd();
    invoke(&LoadingAds::ShowNextScreen, 0.1f);
}

void LoadingAds::ShowNextScreen() {
    // Switches off in this call instead of through another delayed one. Notify below still runs,
    // because deactivating the object does not end the current function.
    if (IsTimeScaled) gameObject().setActive(false);
    else invoke(&LoadingAds::DisableLoading, 0.1f);
    if (Notify) {
        // Calling Notify directly could destroy the function object while it is running, if the
        // continuation assigns a new one; the copy stays valid until the call returns.
        auto copy = Notify;  // the continuation may replace Notify
        copy();
    }
}

void LoadingAds::DisableLoading() { gameObject().setActive(false); }

// A different type from showAD further down: the names differ only in case, so take care when
// binding or searching for them.
void showAd::bind(ClassBuilder<showAd>& b) { b.op("removeAd", &showAd::removeAd); }

void showAd::removeAd() {
    Prefs::setInt("removeads", 1);
    // Storing the preference does not by itself touch a banner that is already on screen, so both
    // small banners are hidden here. The handler is looked up anew for each call and may be
    // absent.
    if (Handler* h = Handler::find()) h->Hide_SmallBanner1Event();
    if (Handler* h = Handler::find()) h->Hide_SmallBanner2Event();
}

// A set of button targets that pass requests on to the ad manager. Each one looks the handler up
// when pressed, so the buttons do nothing, without an error, in a scene that has no manager.
void showAD::bind(ClassBuilder<showAD>& b) {
    b.field("reward", &showAD::reward);
    b.op("showBanner", &showAD::showBanner)
        .op("loadInter", &showAD::loadInter)
        .op("showInt", &showAD::showInt)
        .op("bigBanner", &showAD::bigBanner)
        .op("showReward", &showAD::showReward)
        .op("rewardDone", &showAD::rewardDone);
}

void showAD::showBanner() {
    if (Handler* h = Handler::find()) h->Show_SmallBanner1();
    if (Handler* h = Handler::find()) h->Show_SmallBanner2();
}
void showAD::loadInter() {
    if (Handler* h = Handler::find()) h->LoadInterstitialAd();
}
void showAD::showInt() {
    if (Handler* h = Handler::find()) h->ShowInterstitialAd();
}
void showAD::bigBanner() {
    if (Handler* h = Handler::find()) h->ShowMediumBanner(AdPosition::Center);
}
void showAD::showReward() {
    // The reward can come long after the button press, when this component may have been destroyed
    // with its scene. The Ref lets the callback notice that and do nothing.
    Ref<showAD> self(this);
    if (Handler* h = Handler::find()) h->ShowRewardedAdsBoth([self] {
            if (showAD* s = self.get()) s->rewardDone();
        });
}
void showAD::rewardDone() {
    // The reward is simply an object that gets switched on; a field that is unset, or whose object
    // has gone, is skipped.
    if (GameObject* r = reward.get()) r->setActive(true);
}

// ---- consent --------------------------------------------------------------------------------

void GDPR_Manager::bind(ClassBuilder<GDPR_Manager>& b) { b.op("LoadConsentForm", &GDPR_Manager::LoadConsentForm); }

namespace {
// The consent counterpart of the ad manager's onMain(): SDK answers are handled on the main loop,
// and only if the component still exists by then.
template <class Fn> void onMainFor(Ref<GDPR_Manager> self, Fn fn) {
    ads::MainLoopExecutor::instance().post([self, fn = std::move(fn)]() mutable {
        if (GDPR_Manager* g = self.get()) fn(*g);
    });
}
}  // namespace

// Starts the consent sequence: update the consent information, load a form if one is available,
// show it if consent is required, then load again. Each stage is started by the answer to the one
// before, and an error at any stage logs its message and ends the sequence.
void GDPR_Manager::start() {
    if (adsOff()) {
        engine().destroy(gameObject());
        return;
    }
    ads::ConsentRequestParameters params;
    params.TagForUnderAgeOfConsent = false;
    params.debug.DebugGeography = 1;  // EEA
    Ref<GDPR_Manager> self(this);
    ads::ConsentInformation::Update(params, [self](std::optional<ads::FormError> e) {
        onMainFor(self, [e](GDPR_Manager& g) { g.OnConsentInfoUpdated(e); });
    });
}

// The steps posted by onMainFor() wait until the executor is drained. Pumping here lets the
// consent sequence proceed even when no ad manager is running.
void GDPR_Manager::update() { pumpAds(); }

void GDPR_Manager::OnConsentInfoUpdated(std::optional<ads::FormError> error) {
    if (error) {
        spdlog::error("{}", error->message);
        return;
    }
    // With no form available the sequence ends here, as there is nothing to load or show.
    if (ads::ConsentInformation::IsConsentFormAvailable()) LoadConsentForm();
}

void GDPR_Manager::LoadConsentForm() {
    Ref<GDPR_Manager> self(this);
    ads::ConsentForm::Load([self](std::shared_ptr<ads::ConsentForm> form, std::optional<ads::FormError> e) {
        onMainFor(self, [form, e](GDPR_Manager& g) { g.OnLoadConsentForm(form, e); });
    });
}

void GDPR_Manager::OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> consentForm, std::optional<ads::FormError> error) {
    if (error) {
        spdlog::error("{}", error->message);
        return;
    }
    // Kept in a member so that the form stays alive while it is on screen, after this call has
    // returned.
    _consentForm = std::move(consentForm);
    // A form loaded when consent is no longer required is kept but not shown. The pointer is
    // tested too, since a load may report neither a form nor an error.
    if (ads::ConsentInformation::consentStatus() == ads::ConsentStatus::Required && _consentForm) {
        ++shown_;
        Ref<GDPR_Manager> self(this);
        _consentForm->Show([self](std::optional<ads::FormError> e) {
            onMainFor(self, [e](GDPR_Manager& g) { g.OnShowForm(e); });
        });
    }
}

void GDPR_Manager::OnShowForm(std::optional<ads::FormError> error) {
    if (error) {
        spdlog::error("{}", error->message);
        return;
    }
    // Loads a form again after one was dismissed. This does not loop without end once the player
    // has answered: when the status is no longer Required, OnLoadConsentForm() stores the new form
    // and stops. If consent is still required, the form is shown again.
    LoadConsentForm();
}

}  // namespace spa
