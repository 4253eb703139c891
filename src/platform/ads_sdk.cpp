// The simulated mobile ads SDK. One process-wide Simulation owns the clock, the random
// source and the queue of pending deliveries; the ad objects only ask it when to answer.
//
// Locking: the Simulation's mutex guards its queue, settings and screen state; each ad object
// has its own mutex for its handlers and flags. Handlers are always copied out and called with
// no lock held, so a handler may call back into the SDK (a close that starts the next load).
#include "platform/ads_sdk.hpp"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace spa::ads {

// ---- settings -------------------------------------------------------------------------------

namespace {

bool parseNumber(std::string_view v, double& out) {
    const std::string s(v);
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size()) return false;
    out = d;
    return true;
}

bool parseChance(std::string_view v, double& out) { return parseNumber(v, out) && out >= 0.0 && out <= 1.0; }

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= s.size()) {
        const auto at = s.find(sep, start);
        const auto end = at == std::string_view::npos ? s.size() : at;
        out.push_back(s.substr(start, end - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

}  // namespace

bool parseAdSimSettings(std::string_view text, AdSimSettings& out, std::string& error) {
    AdSimSettings s = out;
    if (text == "off") {
        s.off = true;
        out = s;
        return true;
    }
    s.off = false;
    if (text.empty() || text == "on") {
        out = s;
        return true;
    }
    for (std::string_view item : split(text, ',')) {
        const auto eq = item.find('=');
        if (eq == std::string_view::npos) {
            error = "ads settings: '" + std::string(item) + "' is not key=value";
            return false;
        }
        const auto key = item.substr(0, eq);
        const auto val = item.substr(eq + 1);
        double d = 0;
        auto bad = [&](const char* what) {
            error = "ads settings: " + std::string(key) + "=" + std::string(val) + ": " + what;
            return false;
        };
        if (key == "fill") {
            if (!parseChance(val, s.fill)) return bad("expected a chance from 0 to 1");
        } else if (key == "loaderror") {
            if (!parseChance(val, s.loadError)) return bad("expected a chance from 0 to 1");
        } else if (key == "showfail") {
            if (!parseChance(val, s.showFail)) return bad("expected a chance from 0 to 1");
        } else if (key == "latency" || key == "jitter" || key == "autoclose") {
            if (!parseNumber(val, d) || d < 0 || d > 3600) return bad("expected seconds from 0 to 3600");
            (key == "latency" ? s.latency : key == "jitter" ? s.jitter : s.autoclose) = d;
        } else if (key == "offline" || key == "form") {
            if (val != "0" && val != "1") return bad("expected 0 or 1");
            (key == "offline" ? s.offline : s.formAvailable) = val == "1";
        } else if (key == "seed") {
            std::uint64_t seed = 0;
            auto [p, ec] = std::from_chars(val.data(), val.data() + val.size(), seed);
            if (ec != std::errc() || p != val.data() + val.size()) return bad("expected a whole number");
            s.seed = seed;
        } else if (key == "consent") {
            static const std::pair<const char*, int> names[] = {
                {"unknown", 0}, {"notrequired", 1}, {"required", 2}, {"obtained", 3}};
            const auto it = std::find_if(std::begin(names), std::end(names), [&](auto& n) { return val == n.first; });
            if (it == std::end(names)) return bad("expected unknown, notrequired, required or obtained");
            s.consent = it->second;
        } else if (key == "adapters") {
            s.adapters.clear();
            for (std::string_view a : split(val, '|')) {
                const auto colon = a.rfind(':');
                const auto name = colon == std::string_view::npos ? a : a.substr(0, colon);
                const auto state = colon == std::string_view::npos ? std::string_view("1") : a.substr(colon + 1);
                if (name.empty() || (state != "0" && state != "1")) return bad("expected Name:1|Name:0");
                s.adapters.emplace_back(std::string(name), state == "1");
            }
        } else {
            error = "ads settings: unknown key '" + std::string(key) + "'";
            return false;
        }
    }
    out = s;
    return true;
}

// ---- executor -------------------------------------------------------------------------------

MainLoopExecutor& MainLoopExecutor::instance() {
    static MainLoopExecutor e;
    return e;
}

void MainLoopExecutor::post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
}

std::size_t MainLoopExecutor::drain() {
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(mutex_);
        work.swap(queue_);
    }
    for (auto& fn : work) fn();
    return work.size();
}

std::size_t MainLoopExecutor::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void MainLoopExecutor::clear() {
    std::deque<std::function<void()>> old;
    std::lock_guard lock(mutex_);
    old.swap(queue_);
}

// ---- simulation -----------------------------------------------------------------------------

Simulation& Simulation::instance() {
    static Simulation s;
    return s;
}

Simulation::~Simulation() { stopWorker(); }

void Simulation::configure(const AdSimSettings& s) {
    std::lock_guard lock(mutex_);
    settings_ = s;
    rng_.seed(s.seed);
    consent_ = static_cast<ConsentStatus>(std::clamp(s.consent, 0, 3));
    cv_.notify_all();
}

AdSimSettings Simulation::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void Simulation::setManual(bool manual) {
    {
        std::lock_guard lock(mutex_);
        if (manual_ == manual) return;
    }
    if (manual) stopWorker();
    std::lock_guard lock(mutex_);
    manual_ = manual;
    if (!manual) frameClocked_ = false;
    queue_.clear();
    if (!manual) {
        stop_ = false;
        epoch_ = std::chrono::steady_clock::now();
        worker_ = std::thread([this] { workerLoop(); });
    }
}

bool Simulation::manual() const {
    std::lock_guard lock(mutex_);
    return manual_;
}

void Simulation::stopWorker() {
    std::thread t;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        cv_.notify_all();
        t = std::move(worker_);
    }
    if (t.joinable()) t.join();
}

double Simulation::nowLocked() const {
    if (manual_) return manualNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

std::vector<Simulation::Item> Simulation::takeDue(double now) {
    std::vector<Item> due;
    auto it = std::stable_partition(queue_.begin(), queue_.end(), [&](const Item& i) { return i.due > now; });
    due.assign(std::make_move_iterator(it), std::make_move_iterator(queue_.end()));
    queue_.erase(it, queue_.end());
    std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    return due;
}

void Simulation::workerLoop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (queue_.empty()) {
            cv_.wait(lock);
            continue;
        }
        double next = queue_.front().due;
        for (auto& i : queue_) next = std::min(next, i.due);
        const double now = nowLocked();
        if (next > now) {
            cv_.wait_for(lock, std::chrono::duration<double>(next - now));
            continue;
        }
        auto due = takeDue(now);
        const std::size_t batch = due.size();
        running_ += batch;
        lock.unlock();
        for (auto& i : due) i.fn();
        due.clear();
        lock.lock();
        running_ -= batch;
        stats_.delivered += batch;
    }
}

void Simulation::advance(double seconds) {
    std::unique_lock lock(mutex_);
    if (!manual_) return;
    const double target = manualNow_ + std::max(0.0, seconds);
    // Deliveries queued by a delivery run in the same call when they fall due before target.
    for (;;) {
        double next = target + 1;
        for (auto& i : queue_) next = std::min(next, i.due);
        if (next > target) break;
        manualNow_ = std::max(manualNow_, next);
        auto due = takeDue(manualNow_);
        lock.unlock();
        for (auto& i : due) i.fn();
        lock.lock();
        stats_.delivered += due.size();
    }
    manualNow_ = target;
}

void Simulation::setFrameClocked(bool on) {
    if (on) setManual(true);
    std::lock_guard lock(mutex_);
    frameClocked_ = on;
    lastFrame_ = -1;
}

void Simulation::frameTick(std::int64_t frame, double seconds) {
    {
        std::lock_guard lock(mutex_);
        if (!frameClocked_ || !manual_ || frame == lastFrame_) return;
        lastFrame_ = frame;
    }
    advance(seconds);
}

void Simulation::reset() {
    std::vector<Item> old;
    {
        std::lock_guard lock(mutex_);
        old.swap(queue_);
        onScreen_.reset();
        banners_.clear();
        consent_ = static_cast<ConsentStatus>(std::clamp(settings_.consent, 0, 3));
        stats_ = {};
        manualNow_ = 0;
    }
}

void Simulation::after(double delay, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    queue_.push_back({nowLocked() + std::max(0.0, delay), order_++, std::move(fn)});
    cv_.notify_all();
}

double Simulation::loadLatency() {
    std::lock_guard lock(mutex_);
    double extra = 0;
    if (settings_.jitter > 0) extra = std::uniform_real_distribution<double>(0, settings_.jitter)(rng_);
    return settings_.latency + extra;
}

double Simulation::eventLatency() {
    std::lock_guard lock(mutex_);
    return settings_.latency / 10;
}

std::optional<AdError> Simulation::rollLoad() {
    std::lock_guard lock(mutex_);
    ++stats_.loads;
    std::uniform_real_distribution<double> u(0, 1);
    if (settings_.offline) return AdError{2, "Network error."};
    if (u(rng_) < settings_.loadError) return AdError{0, "Internal error."};
    if (u(rng_) >= settings_.fill) return AdError{3, "No fill."};
    ++stats_.fills;
    return std::nullopt;
}

bool Simulation::rollShowFail() {
    std::lock_guard lock(mutex_);
    return std::uniform_real_distribution<double>(0, 1)(rng_) < settings_.showFail;
}

ResponseInfo Simulation::nextResponse(std::string_view adapter) {
    std::lock_guard lock(mutex_);
    return {"sim-" + std::to_string(++responses_), std::string(adapter)};
}

std::size_t Simulation::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + running_;
}

std::shared_ptr<FullScreenAd> Simulation::fullScreenShowing() const {
    std::lock_guard lock(mutex_);
    return onScreen_.lock();
}

void Simulation::closeFullScreen() {
    if (auto ad = fullScreenShowing()) ad->closed(true);
}

void Simulation::showing(const std::shared_ptr<FullScreenAd>& ad) {
    std::lock_guard lock(mutex_);
    onScreen_ = ad;
    shownAt_ = nowLocked();
}

double Simulation::fullScreenProgress() const {
    std::lock_guard lock(mutex_);
    if (onScreen_.expired() || settings_.autoclose <= 0) return 0;
    return std::clamp((nowLocked() - shownAt_) / settings_.autoclose, 0.0, 1.0);
}

void Simulation::notShowing(const FullScreenAd* ad) {
    std::lock_guard lock(mutex_);
    if (onScreen_.lock().get() == ad) onScreen_.reset();
}

std::vector<std::shared_ptr<BannerView>> Simulation::visibleBanners() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<BannerView>> out;
    for (auto& w : banners_)
        if (auto b = w.lock(); b && b->visible()) out.push_back(b);
    return out;
}

void Simulation::trackBanner(const std::shared_ptr<BannerView>& b) {
    std::lock_guard lock(mutex_);
    std::erase_if(banners_, [](auto& w) { return w.expired(); });
    banners_.push_back(b);
}

ConsentStatus Simulation::consent() const {
    std::lock_guard lock(mutex_);
    return consent_;
}

void Simulation::setConsent(ConsentStatus s) {
    std::lock_guard lock(mutex_);
    consent_ = s;
}

SimStats Simulation::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

void Simulation::countShow(bool failed) {
    std::lock_guard lock(mutex_);
    ++stats_.shows;
    stats_.showFailures += failed;
}

// ---- full-screen ads ------------------------------------------------------------------------

namespace {

const char* adapterFor(AdFormat f) {
    switch (f) {
    case AdFormat::Interstitial: return "SimInterstitialAdapter";
    case AdFormat::Rewarded: return "SimRewardedAdapter";
    case AdFormat::RewardedInterstitial: return "SimRewardedInterstitialAdapter";
    case AdFormat::AppOpen: return "SimAppOpenAdapter";
    case AdFormat::Banner: return "SimBannerAdapter";
    case AdFormat::Fallback: return "SimFallbackNetwork";
    }
    return "Sim";
}

template <class Ad>
void loadFullScreen(AdFormat f, const std::string& unit, std::function<void(std::shared_ptr<Ad>, std::optional<AdError>)> cb) {
    auto& sim = Simulation::instance();
    auto error = sim.rollLoad();
    if (unit.empty()) error = AdError{1, "Invalid request: empty ad unit id."};
    auto ad = error ? nullptr : std::make_shared<Ad>(f, unit, sim.nextResponse(adapterFor(f)));
    sim.after(sim.loadLatency(), [cb = std::move(cb), ad, error] {
        if (cb) cb(ad, error);
    });
}

}  // namespace

void FullScreenAd::setEvents(FullScreenEvents e) {
    std::lock_guard lock(mutex_);
    events_ = std::move(e);
}

FullScreenEvents FullScreenAd::eventsCopy() const {
    std::lock_guard lock(mutex_);
    return events_;
}

bool FullScreenAd::CanShowAd() const {
    std::lock_guard lock(mutex_);
    return !used_ && !destroyed_;
}

void FullScreenAd::Show(std::function<void(Reward)> earned) {
    auto& sim = Simulation::instance();
    auto self = shared_from_this();
    bool usable = false;
    {
        std::lock_guard lock(mutex_);
        usable = !used_ && !destroyed_;
        used_ = true;
        earned_ = std::move(earned);
    }
    const bool busy = sim.fullScreenOpen();
    const bool fail = !usable || busy || sim.rollShowFail();
    sim.countShow(fail);
    const double dt = sim.eventLatency();
    if (fail) {
        AdError err = !usable ? AdError{4, "The ad has already been shown or was destroyed."}
                      : busy  ? AdError{5, "Another full-screen ad is showing."}
                              : AdError{6, "The ad failed to show."};
        sim.after(dt, [self, err] {
            if (auto h = self->eventsCopy().OnAdFullScreenContentFailed) h(err);
        });
        return;
    }
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    sim.showing(self);
    sim.after(dt, [self] {
        const auto ev = self->eventsCopy();
        if (ev.OnAdFullScreenContentOpened) ev.OnAdFullScreenContentOpened();
        if (ev.OnAdImpressionRecorded) ev.OnAdImpressionRecorded();
        if (ev.OnAdPaid) ev.OnAdPaid({12500, "USD"});
    });
    sim.after(sim.settings().autoclose, [self] { self->closed(); });
}

void FullScreenAd::closed(bool early) {
    std::function<void(Reward)> earned;
    {
        std::lock_guard lock(mutex_);
        if (!open_) return;
        open_ = false;
        early_ = early;
        earned = std::move(earned_);
    }
    auto& sim = Simulation::instance();
    sim.notShowing(this);
    if (earned && !early) earned({10, "coins"});
    if (auto h = eventsCopy().OnAdFullScreenContentClosed) h();
}

bool FullScreenAd::closedEarly() const {
    std::lock_guard lock(mutex_);
    return early_;
}

void FullScreenAd::clicked() {
    if (auto h = eventsCopy().OnAdClicked) h();
}

void FullScreenAd::Destroy() {
    std::lock_guard lock(mutex_);
    destroyed_ = true;
}

void InterstitialAd::Load(const std::string& unit, AdRequest,
                          std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)> cb) {
    loadFullScreen<InterstitialAd>(AdFormat::Interstitial, unit, std::move(cb));
}
void RewardedAd::Load(const std::string& unit, AdRequest,
                      std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)> cb) {
    loadFullScreen<RewardedAd>(AdFormat::Rewarded, unit, std::move(cb));
}
void RewardedInterstitialAd::Load(const std::string& unit, AdRequest,
                                  std::function<void(std::shared_ptr<RewardedInterstitialAd>, std::optional<AdError>)> cb) {
    loadFullScreen<RewardedInterstitialAd>(AdFormat::RewardedInterstitial, unit, std::move(cb));
}
void AppOpenAd::Load(const std::string& unit, AdRequest,
                     std::function<void(std::shared_ptr<AppOpenAd>, std::optional<AdError>)> cb) {
    loadFullScreen<AppOpenAd>(AdFormat::AppOpen, unit, std::move(cb));
}

// ---- banners --------------------------------------------------------------------------------

std::shared_ptr<BannerView> BannerView::Create(std::string unit, AdSize size, AdPos pos) {
    auto b = std::make_shared<BannerView>(std::move(unit), size, pos);
    Simulation::instance().trackBanner(b);
    return b;
}

void BannerView::setEvents(BannerEvents e) {
    std::lock_guard lock(mutex_);
    events_ = std::move(e);
}

BannerEvents BannerView::eventsCopy() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void BannerView::LoadAd(AdRequest) {
    auto& sim = Simulation::instance();
    auto error = sim.rollLoad();
    if (unit_.empty()) error = AdError{1, "Invalid request: empty ad unit id."};
    const auto info = sim.nextResponse(adapterFor(AdFormat::Banner));
    auto self = shared_from_this();
    sim.after(sim.loadLatency(), [self, error, info] {
        {
            std::lock_guard lock(self->mutex_);
            if (self->destroyed_) return;
            self->filled_ = !error;
            if (!error) self->info_ = info;
        }
        const auto ev = self->eventsCopy();
        if (error) {
            if (ev.OnBannerAdLoadFailed) ev.OnBannerAdLoadFailed(*error);
            return;
        }
        if (ev.OnBannerAdLoaded) ev.OnBannerAdLoaded();
        if (self->visible()) {
            if (ev.OnAdImpressionRecorded) ev.OnAdImpressionRecorded();
            if (ev.OnAdPaid) ev.OnAdPaid({800, "USD"});
        }
    });
}

void BannerView::Show() {
    std::lock_guard lock(mutex_);
    if (!destroyed_) visible_ = true;
}
void BannerView::Hide() {
    std::lock_guard lock(mutex_);
    visible_ = false;
}
void BannerView::SetPosition(AdPos p) {
    std::lock_guard lock(mutex_);
    pos_ = p;
}
void BannerView::Destroy() {
    std::lock_guard lock(mutex_);
    destroyed_ = true;
    visible_ = false;
}
ResponseInfo BannerView::GetResponseInfo() const {
    std::lock_guard lock(mutex_);
    return info_;
}
bool BannerView::visible() const {
    std::lock_guard lock(mutex_);
    return visible_;
}
bool BannerView::filled() const {
    std::lock_guard lock(mutex_);
    return filled_;
}
AdPos BannerView::position() const {
    std::lock_guard lock(mutex_);
    return pos_;
}

// ---- initialisation and consent -------------------------------------------------------------

void MobileAds::Initialize(std::function<void(std::vector<AdapterStatus>)> cb) {
    auto& sim = Simulation::instance();
    const auto s = sim.settings();
    std::vector<AdapterStatus> statuses;
    for (auto& [name, ready] : s.adapters) statuses.push_back({name, ready});
    sim.after(sim.loadLatency(), [cb = std::move(cb), statuses] {
        if (cb) cb(statuses);
    });
}

void ConsentInformation::Update(ConsentRequestParameters, std::function<void(std::optional<FormError>)> cb) {
    auto& sim = Simulation::instance();
    const bool offline = sim.settings().offline;
    sim.after(sim.loadLatency(), [cb = std::move(cb), offline] {
        if (!cb) return;
        if (offline) cb(FormError{2, "Error making request: network unreachable."});
        else cb(std::nullopt);
    });
}

bool ConsentInformation::IsConsentFormAvailable() { return Simulation::instance().settings().formAvailable; }

ConsentStatus ConsentInformation::consentStatus() { return Simulation::instance().consent(); }

void ConsentForm::Load(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> cb) {
    auto& sim = Simulation::instance();
    const bool ok = sim.settings().formAvailable && !sim.settings().offline;
    sim.after(sim.loadLatency(), [cb = std::move(cb), ok] {
        if (!cb) return;
        if (ok) cb(std::make_shared<ConsentForm>(), std::nullopt);
        else cb(nullptr, FormError{1, "No consent form is available."});
    });
}

void ConsentForm::Show(std::function<void(std::optional<FormError>)> cb) {
    auto& sim = Simulation::instance();
    sim.after(sim.loadLatency(), [cb = std::move(cb)] {
        Simulation::instance().setConsent(ConsentStatus::Obtained);
        if (cb) cb(std::nullopt);
    });
}

// ---- drawing ----------------------------------------------------------------------------------

namespace {

void fill(SDL_Renderer* r, float x, float y, float w, float h, Uint8 cr, Uint8 cg, Uint8 cb, Uint8 ca) {
    SDL_SetRenderDrawColor(r, cr, cg, cb, ca);
    const SDL_FRect rect{x, y, w, h};
    SDL_RenderFillRectF(r, &rect);
}

}  // namespace

namespace {
// The full-screen ad's close button, top right, in points of a 360-point-high screen.
SDL_FRect closeButton(float W, float H) {
    const float pt = H / 360.0f;
    const float c = 28 * pt;
    return {W - c - 8 * pt, 8 * pt, c, c};
}
}  // namespace

bool pressOverlay(float x, float y, float W, float H) {
    auto& sim = Simulation::instance();
    if (!sim.fullScreenOpen()) return false;
    const SDL_FRect b = closeButton(W, H);
    // A finger is not a mouse: accept presses a little outside the drawn square.
    const float slack = b.w * 0.35f;
    if (x >= b.x - slack && x <= b.x + b.w + slack && y >= b.y - slack && y <= b.y + b.h + slack) sim.closeFullScreen();
    return true;
}

void drawOverlay(SDL_Renderer* r, float W, float H) {
    auto& sim = Simulation::instance();
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    const float pt = H / 360.0f;
    for (const auto& b : sim.visibleBanners()) {
        const bool medium = b->size() == AdSize::MediumRectangle;
        const float w = (medium ? 300.0f : 320.0f) * pt, h = (medium ? 250.0f : 50.0f) * pt;
        float x = (W - w) / 2, y = (H - h) / 2;
        switch (b->position()) {
        case AdPos::Top: y = 0; break;
        case AdPos::Bottom: y = H - h; break;
        case AdPos::TopLeft: x = 0, y = 0; break;
        case AdPos::TopRight: x = W - w, y = 0; break;
        case AdPos::BottomLeft: x = 0, y = H - h; break;
        case AdPos::BottomRight: x = W - w, y = H - h; break;
        case AdPos::Center: break;
        }
        if (b->filled()) fill(r, x, y, w, h, 70, 130, 200, 235);
        else fill(r, x, y, w, h, 160, 160, 160, 160);  // still loading: an empty slot
        fill(r, x + 4 * pt, y + 4 * pt, 40 * pt, 12 * pt, 250, 210, 60, 255);  // the "Ad" badge
    }
    if (!sim.fullScreenOpen()) return;
    fill(r, 0, 0, W, H, 10, 10, 20, 235);
    fill(r, W * 0.15f, H * 0.15f, W * 0.7f, H * 0.6f, 90, 60, 170, 255);
    fill(r, W * 0.15f, H * 0.8f, W * 0.7f * static_cast<float>(1.0 - sim.fullScreenProgress()), 6 * pt, 250, 210, 60, 255);
    const SDL_FRect close = closeButton(W, H);
    const float c = close.w, cx = close.x, cy = close.y;
    fill(r, cx, cy, c, c, 240, 240, 240, 255);
    SDL_SetRenderDrawColor(r, 30, 30, 30, 255);
    SDL_RenderDrawLineF(r, cx + c * 0.25f, cy + c * 0.25f, cx + c * 0.75f, cy + c * 0.75f);
    SDL_RenderDrawLineF(r, cx + c * 0.75f, cy + c * 0.25f, cx + c * 0.25f, cy + c * 0.75f);
}

}  // namespace spa::ads
