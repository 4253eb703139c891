// The mobile ads SDK as the game talks to it, simulated: no ad network is reachable from a
// desktop build and no vendor code is linked, so this is our own working model with the same
// shapes (initialise with adapter statuses; interstitial, banner, rewarded video, rewarded
// interstitial and app-open objects; a consent module; a main-loop executor).
//
// Like a real SDK it answers later and on a thread of its own: every load result and ad event
// is queued on the simulation's clock and delivered from its worker thread after a latency.
// Game code must therefore never touch game state from a callback; it hands that work to
// MainLoopExecutor, which the ad components drain once per frame on the main loop.
//
// Fill rate, latency, load errors, show failures, offline, adapter names and consent status
// are settings (AdSimSettings, parsed from the `--ads SETTINGS` text), seeded so a run repeats.
// Tests switch the clock to manual: nothing is delivered until the test calls advance(), and
// then on the test's own thread, so a test decides exactly when the "SDK" answers.
//
// A shown full-screen ad is on screen until its close button is pressed (closeFullScreen) or
// it closes itself after `autoclose` seconds; the renderer draws what fullScreenShowing() and
// visibleBanners() report. A consent form that is shown stays up until the player answers it
// (answerConsent, a tap on one of its buttons, or the driver's `ads consent`).
//
// Banner space. A real banner is a view the SDK lays over the app at a named place (top, a
// corner, the centre). An app that leaves no room for it gets its titles and buttons covered,
// so the simulation places each visible banner the way a well-made app gives it room: in the
// space its named place leaves free of the scene's UI (the rectangles the front-end passes in:
// titles, buttons, bars), at its standard size when it fits and smaller, down to half, when it
// does not (as an adaptive banner would); then anywhere free on the screen; only when nothing
// is free does it sit at its bare named place. A banner keeps its spot while it stays free and
// the rule finds no better step for it, so it does not wander when the UI under it animates,
// yet goes back to its named edge once that is free. `layout=0` shows the bare SDK places.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct SDL_Renderer;

namespace spa::ads {

struct AdSimSettings {
    bool off = false;             // no ad objects at all
    double fill = 1.0;            // chance a load returns an ad
    double latency = 0.5;         // seconds until a load answers (and ~1/10 of it for show events)
    double jitter = 0.0;          // extra random latency, 0..jitter seconds
    double loadError = 0.0;       // chance a load fails with an internal error (besides no fill)
    double showFail = 0.0;        // chance a show fails to open
    bool offline = false;         // every load fails with a network error; the device has no network
    double autoclose = 3.0;       // a full-screen ad closes itself after this many seconds
    std::vector<std::pair<std::string, bool>> adapters{{"com.spa.sim.MobileAds", true}};
    int consent = 1;              // status the consent module reports (0 unknown .. 3 obtained)
    bool formAvailable = true;    // a consent form can be loaded
    bool layout = true;           // banners placed in the space the UI leaves (0: the bare named places)
    std::uint64_t seed = 1;
};

// Parses "fill=0.8,latency=0.5,showfail=0.1,offline=0,consent=required,seed=7" or "off".
// Keys: off fill latency jitter loaderror showfail offline autoclose adapters consent form seed;
// adapters is "Name:1|Other:0". On bad settings returns false with a message and leaves `out`
// untouched.
bool parseAdSimSettings(std::string_view text, AdSimSettings& out, std::string& error);

// Work handed to the main loop. Any thread may post; drain() runs on the main loop.
class MainLoopExecutor {
public:
    static MainLoopExecutor& instance();
    void post(std::function<void()> fn);
    // Runs everything posted before the call (work posted while draining waits a frame).
    std::size_t drain();
    std::size_t pending() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

struct AdError {
    int code = 0;
    std::string message;
    std::string text() const { return "Code: " + std::to_string(code) + " Message: " + message; }
};

struct ResponseInfo {
    std::string responseId, adapter;
    std::string text() const { return "{ ResponseId: " + responseId + ", Adapter: " + adapter + " }"; }
};

struct AdValue {
    long long valueMicros = 0;
    std::string currencyCode;
};

struct Reward {
    double amount = 0;
    std::string type;
};

struct AdRequest {};

enum class AdSize { Banner, MediumRectangle };
enum class AdPos { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

// What a full-screen ad does while it is shown. The handlers are set on the main loop before
// show() and called from the SDK thread.
struct FullScreenEvents {
    std::function<void(AdValue)> OnAdPaid;
    std::function<void()> OnAdImpressionRecorded, OnAdClicked, OnAdFullScreenContentOpened,
        OnAdFullScreenContentClosed;
    std::function<void(AdError)> OnAdFullScreenContentFailed;
};

enum class AdFormat { Interstitial, Rewarded, RewardedInterstitial, AppOpen, Banner, Fallback };

class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    FullScreenAd(AdFormat f, std::string unit, ResponseInfo info) : format_(f), unit_(std::move(unit)), info_(std::move(info)) {}
    virtual ~FullScreenAd() = default;
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;
    void setEvents(FullScreenEvents e);
    bool CanShowAd() const;
    void Show(std::function<void(Reward)> earned = {});
    void Destroy();
    ResponseInfo GetResponseInfo() const { return info_; }
    AdFormat format() const { return format_; }
    const std::string& unit() const { return unit_; }
    // The on-screen ad goes away: by its close button (early) or by itself when it has run.
    void closed(bool early = false);
    bool closedEarly() const;
    void clicked();

private:
    FullScreenEvents eventsCopy() const;
    mutable std::mutex mutex_;
    AdFormat format_;
    std::string unit_;
    ResponseInfo info_;
    FullScreenEvents events_;
    std::function<void(Reward)> earned_;
    bool used_ = false, destroyed_ = false, open_ = false, early_ = false;
};

class InterstitialAd : public FullScreenAd {
public:
    using FullScreenAd::FullScreenAd;
    static void Load(const std::string& unit, AdRequest, std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)> cb);
};
class RewardedAd : public FullScreenAd {
public:
    using FullScreenAd::FullScreenAd;
    static void Load(const std::string& unit, AdRequest, std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)> cb);
};
class RewardedInterstitialAd : public FullScreenAd {
public:
    using FullScreenAd::FullScreenAd;
    static void Load(const std::string& unit, AdRequest,
                     std::function<void(std::shared_ptr<RewardedInterstitialAd>, std::optional<AdError>)> cb);
};
class AppOpenAd : public FullScreenAd {
public:
    using FullScreenAd::FullScreenAd;
    static void Load(const std::string& unit, AdRequest, std::function<void(std::shared_ptr<AppOpenAd>, std::optional<AdError>)> cb);
};

struct BannerEvents {
    std::function<void()> OnBannerAdLoaded;
    std::function<void(AdError)> OnBannerAdLoadFailed;
    std::function<void(AdValue)> OnAdPaid;
    std::function<void()> OnAdImpressionRecorded, OnAdClicked, OnAdFullScreenContentOpened, OnAdFullScreenContentClosed;
};

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    static std::shared_ptr<BannerView> Create(std::string unit, AdSize size, AdPos pos);
    BannerView(std::string unit, AdSize size, AdPos pos) : unit_(std::move(unit)), size_(size), pos_(pos) {}
    void setEvents(BannerEvents e);
    void LoadAd(AdRequest);
    void Show();
    void Hide();
    void SetPosition(AdPos p);
    void Destroy();
    ResponseInfo GetResponseInfo() const;
    bool visible() const;
    bool filled() const;
    AdPos position() const;
    AdSize size() const { return size_; }
    const std::string& unit() const { return unit_; }
    // A tap on the banner: the SDK opens the advertiser (simulated: the clicked event only).
    void clicked();

private:
    BannerEvents eventsCopy() const;
    mutable std::mutex mutex_;
    std::string unit_;
    AdSize size_;
    AdPos pos_;
    BannerEvents events_;
    bool visible_ = false, filled_ = false, destroyed_ = false;
    ResponseInfo info_;
};

struct AdapterStatus {
    std::string className;
    bool ready = false;
};

namespace MobileAds {
// Answers after a latency with every adapter of the settings, in their order.
void Initialize(std::function<void(std::vector<AdapterStatus>)> cb);
}

// ---- consent --------------------------------------------------------------------------------

enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
struct FormError {
    int code = 0;
    std::string message;
};
struct ConsentDebugSettings {
    int DebugGeography = 0;
    std::vector<std::string> TestDeviceHashedIds;
};
struct ConsentRequestParameters {
    bool TagForUnderAgeOfConsent = false;
    ConsentDebugSettings debug;
};

class ConsentForm {
public:
    static void Load(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> cb);
    // The player answers the form: consent becomes obtained.
    void Show(std::function<void(std::optional<FormError>)> cb);
};

namespace ConsentInformation {
void Update(ConsentRequestParameters, std::function<void(std::optional<FormError>)> cb);
bool IsConsentFormAvailable();
ConsentStatus consentStatus();
}  // namespace ConsentInformation

// ---- the simulation ---------------------------------------------------------------------------

// A rectangle of the game area in pixels, origin top-left, y down.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    // True when the two share more than a sliver (touching edges do not count).
    bool overlaps(const PixelRect& o) const {
        return x < o.x + o.w - 0.5f && o.x < x + w - 0.5f && y < o.y + o.h - 0.5f && o.y < y + h - 0.5f;
    }
};

struct SimStats {
    std::uint64_t loads = 0, fills = 0, shows = 0, showFailures = 0, delivered = 0;
};

class Simulation {
public:
    static Simulation& instance();
    ~Simulation();

    void configure(const AdSimSettings& s);
    AdSimSettings settings() const;
    // Manual clock: nothing is delivered until advance(). Switching to threaded starts the worker.
    void setManual(bool manual);
    bool manual() const;
    // Manual mode: moves the clock and runs what is due on this thread, in order.
    void advance(double seconds);
    // Frame-clocked (headless runs): manual, and the ad components move the clock by each
    // frame's real time once per frame (frameTick), so a scripted run repeats exactly.
    void setFrameClocked(bool on);
    void frameTick(std::int64_t frame, double seconds);
    // Forgets everything queued and on screen (tests start from nothing); consent resets too.
    void reset();

    // Queues fn to run on the SDK thread after `delay` seconds of the simulation's clock.
    void after(double delay, std::function<void()> fn);
    double loadLatency();
    double eventLatency();
    // Decides a load: nullopt = filled.
    std::optional<AdError> rollLoad();
    bool rollShowFail();
    ResponseInfo nextResponse(std::string_view adapter);
    // Deliveries not finished yet (queued or running on the SDK thread).
    std::size_t queued() const;

    // What is on screen (read on the main loop for drawing and the driver).
    std::shared_ptr<FullScreenAd> fullScreenShowing() const;
    bool fullScreenOpen() const { return fullScreenShowing() != nullptr; }
    // How far through its time on screen the full-screen ad is (0..1), and the seconds left
    // until it closes itself.
    double fullScreenProgress() const;
    double fullScreenSecondsLeft() const;
    // The close button.
    void closeFullScreen();
    void showing(const std::shared_ptr<FullScreenAd>& ad);
    void notShowing(const FullScreenAd* ad);
    std::vector<std::shared_ptr<BannerView>> visibleBanners() const;
    void trackBanner(const std::shared_ptr<BannerView>& b);
    // Consent state of the module.
    ConsentStatus consent() const;
    void setConsent(ConsentStatus s);
    // The consent form on screen: shown by ConsentForm::Show, gone when answered. The answer
    // makes consent obtained either way (the player has chosen) and reaches the form's
    // callback from the SDK thread. False when no form is up.
    void showConsentForm(std::function<void(std::optional<FormError>)> answered);
    bool consentFormShowing() const;
    bool answerConsent(bool agree);
    // The last answer: true personalised ads agreed, false declined, nullopt none yet.
    std::optional<bool> consentAnswer() const;
    // Something of the SDK covers the whole screen (a full-screen ad or the consent form).
    bool screenCovered() const { return fullScreenOpen() || consentFormShowing(); }
    // Presses the banners took (a tap on a banner).
    std::uint64_t bannerTaps() const;
    void countBannerTap();
    SimStats stats() const;
    void countShow(bool failed);

private:
    Simulation() = default;
    struct Item {
        double due;
        std::uint64_t order;
        std::function<void()> fn;
    };
    void workerLoop();
    void stopWorker();
    double nowLocked() const;
    std::vector<Item> takeDue(double now);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    AdSimSettings settings_;
    std::mt19937_64 rng_{1};
    bool manual_ = true;
    bool frameClocked_ = false;
    std::int64_t lastFrame_ = -1;
    bool stop_ = false;
    std::thread worker_;
    double manualNow_ = 0;
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
    std::vector<Item> queue_;
    std::uint64_t order_ = 0, responses_ = 0;
    std::size_t running_ = 0;  // deliveries taken off the queue and still running
    std::weak_ptr<FullScreenAd> onScreen_;
    double shownAt_ = 0;
    std::vector<std::weak_ptr<BannerView>> banners_;
    ConsentStatus consent_ = ConsentStatus::NotRequired;
    std::function<void(std::optional<FormError>)> consentAnswered_;
    bool consentFormUp_ = false;
    std::optional<bool> consentAnswer_;
    std::uint64_t bannerTaps_ = 0;
    SimStats stats_;

public:
    // Where each visible banner was put last (main loop only): it stays while still free.
    struct Placed {
        std::weak_ptr<BannerView> banner;
        PixelRect rect;
        float w = 0, h = 0;
        AdPos pos = AdPos::Center;
        std::size_t pass = 0;  // which step of the banner space rule found it (lower is better)
    };
    std::vector<Placed> placed;
};

// ---- on screen ---------------------------------------------------------------------------------


// One point of the simulated device: the screen's shorter side is 360 points (a phone), so a
// standard banner is 320x50 points and a medium rectangle 300x250.
float pointSize(float screenWidth, float screenHeight);
// The banner's standard size in pixels.
PixelRect bannerSize(AdSize size, float screenWidth, float screenHeight);
// The bare place the SDK gives a banner of size w x h at pos.
PixelRect namedPlace(AdPos pos, float w, float h, float screenWidth, float screenHeight);
// The banner space rule (see the top of this file): where a banner of `size` at `pos` goes on a
// screen whose UI occupies `keepClear`. Pure; `layoutBanners` adds the stickiness.
PixelRect placeBanner(AdSize size, AdPos pos, float screenWidth, float screenHeight,
                      const std::vector<PixelRect>& keepClear);

struct BannerOnScreen {
    std::shared_ptr<BannerView> banner;
    PixelRect rect;
};
// Every visible banner with its rectangle this frame, in the order they were created; each
// placed banner is kept clear of by the next. Main loop (drawing, presses, the driver).
std::vector<BannerOnScreen> layoutBanners(float screenWidth, float screenHeight, const std::vector<PixelRect>& keepClear);

// Text for the overlay, drawn by the front-end's renderer: `text` inside `box`, `px` pixels
// high, colour 0xRRGGBBAA, align 0 left, 1 centre, 2 right (vertically centred).
using OverlayText = std::function<void(const std::string& text, PixelRect box, float px, std::uint32_t rgba, int align)>;

// Draws what the simulated ads show, for the renderer's overlay list (pixels, origin top-left):
// visible banners in their banner space as labelled test ads, a shown full-screen ad as a
// framed test ad (label, advertiser line, close button with its countdown) and a shown consent
// form with its two answers.
// A filled rectangle in the renderer's current draw colour, drawn by the front-end's renderer
// (so it knows what the overlay covered); empty: straight through SDL.
using OverlayFill = std::function<void(PixelRect box)>;
void drawOverlay(SDL_Renderer* r, float screenWidth, float screenHeight, const std::vector<PixelRect>& keepClear,
                 const OverlayText& text, const OverlayFill& fill = {});

// A press on the game area (pixels, origin top-left). A full-screen ad or consent form on
// screen takes every press (its close button closes the ad, its buttons answer the form); a
// visible banner takes the presses on it (a tap opens the advertiser). Returns true when the
// ads took the press (the game does not see it or its release), false when it goes to the game.
bool pressOverlay(float x, float y, float screenWidth, float screenHeight, const std::vector<PixelRect>& keepClear = {});

// The consent form's two answers and the close button as drawn (for the driver and tests).
PixelRect consentButton(bool agree, float screenWidth, float screenHeight);
PixelRect closeButton(float screenWidth, float screenHeight);

}  // namespace spa::ads
