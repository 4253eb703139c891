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
#include <array>
#include <charconv>
#include <cmath>
#include <sstream>

namespace spa::ads {

// ---- settings -------------------------------------------------------------------------------

namespace {

// Plays the part of an ad network and draws its ads over the game with SDL. A load rolls its
// outcome at once, but the answer waits in the queue and runs later, on the worker thread or
// inside advance() in manual mode. A full-screen ad goes from load through Show() to closed(),
// which pays the reward only if the ad was not closed early. Banners are placed by
// layoutBanners(), which serves both drawing and the press test. MainLoopExecutor is a separate
// queue whose functions run on the thread that calls drain().
bool parseNumber(std::string_view v, double& out) {
    // strtod reads up to a terminating null, which a string_view need not have, hence the copy.
    const std::string s(v);
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // The parse must use up the whole text, so "0.5x" fails. The empty text needs its own test,
    // since there the end pointer already equals the end of the string.
    if (s.empty() || end != s.c_str() + s.size()) return false;
    out = d;
    return true;
}

// out is written before the range is checked: "1.5" returns false with out already 1.5. The caller
// parses into a copy of the settings, so that value goes no further.
bool parseChance(std::string_view v, double& out) { return parseNumber(v, out) && out >= 0.0 && out <= 1.0; }

// Empty pieces are kept: "a,,b" gives "a", "" and "b". The pieces are views into s, so the text
// behind it must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // start equals s.size() after a trailing separator, and <= lets that last empty piece through:
    // "a," gives "a" and "".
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
    // Works on a copy of the current settings: keys that are not named keep their values, and an
    // error in the third item leaves out untouched although the first two were good.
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
        // Returns false so that a branch can set the message and leave in one statement.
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
            // The nested conditional yields the member itself, not its value, so the assignment
            // writes to the one field the key names.
            if (!parseNumber(val, d) || d < 0 || d > 3600) return bad("expected seconds from 0 to 3600");
            (key == "latency" ? s.latency : key == "jitter" ? s.jitter : s.autoclose) = d;
        } else if (key == "offline" || key == "form" || key == "layout") {
            if (val != "0" && val != "1") return bad("expected 0 or 1");
            (key == "offline" ? s.offline : key == "form" ? s.formAvailable : s.layout) = val == "1";
        } else if (key == "seed") {
            std::uint64_t seed = 0;
            // Reading into an unsigned type accepts no minus sign, and p must reach the end of the
            // value, so "-1" and "12a" are refused, as is a number too large for 64 bits.
            auto [p, ec] = std::from_chars(val.data(), val.data() + val.size(), seed);
            if (ec != std::errc() || p != val.data() + val.size()) return bad("expected a whole number");
            s.seed = seed;
        } else if (key == "consent") {
            // These numbers are cast to ConsentStatus in configure() and reset(), so they must
            // stay in step with that enumeration.
            static const std::pair<const char*, int> names[] = {
                {"unknown", 0}, {"notrequired", 1}, {"required", 2}, {"obtained", 3}};
            const auto it = std::find_if(std::begin(names), std::end(names), [&](auto& n) { return val == n.first; });
            if (it == std::end(names)) return bad("expected unknown, notrequired, required or obtained");
            s.consent = it->second;
        } else if (key == "adapters") {
            // A given list replaces the earlier one instead of adding to it.
            s.adapters.clear();
            for (std::string_view a : split(val, '|')) {
                // The last colon separates the state, so "a:b:0" is the adapter "a:b", not ready.
                // A piece without a colon is all name and counts as ready.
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
    // Called every frame and nearly always empty: an empty queue costs no deque (which
    // allocates as it is made).
    std::unique_lock lock(mutex_);
    if (queue_.empty()) return 0;
    std::deque<std::function<void()>> work;
    // The whole queue is taken over and run with the mutex free. A function that posts another
    // does not block on the lock, and the new one waits for the next drain().
    work.swap(queue_);
    lock.unlock();
    for (auto& fn : work) fn();
    return work.size();
}

std::size_t MainLoopExecutor::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void MainLoopExecutor::clear() {
    // Declared before the lock so that it is destroyed after the unlock: destroying a dropped
    // function can run destructors of captured objects, and those may want to post.
    std::deque<std::function<void()>> old;
    std::lock_guard lock(mutex_);
    old.swap(queue_);
}

// ---- simulation -----------------------------------------------------------------------------

Simulation& Simulation::instance() {
    static Simulation s;
    return s;
}

// The worker uses the members, so it has to be joined before they go; destroying a std::thread
// that is still joinable would also end the program.
Simulation::~Simulation() { stopWorker(); }

void Simulation::configure(const AdSimSettings& s) {
    std::lock_guard lock(mutex_);
    settings_ = s;
    // Restarts the random sequence: the same seed, settings and order of calls give the same fills
    // and failures again.
    rng_.seed(s.seed);
    // Settings filled in by code may hold any int; 7 becomes 3 here, so the cast stays within the
    // four statuses.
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
    // Done with the mutex free, because workerLoop() needs it to see stop_ and leave. For the same
    // reason this must not be called from a delivery on the worker, which would be joining itself.
    if (manual) stopWorker();
    std::lock_guard lock(mutex_);
    manual_ = manual;
    if (!manual) frameClocked_ = false;
    // The two modes count time from different zero points, so due times stamped by one clock mean
    // nothing to the other and the pending deliveries are dropped.
    queue_.clear();
    if (!manual) {
        // stopWorker() leaves stop_ set; unless it is lowered before the thread starts,
        // workerLoop() would return at once.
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
        // Moving the handle out under the lock lets the join happen without it, and a second call
        // finds nothing joinable and simply returns.
        t = std::move(worker_);
    }
    if (t.joinable()) t.join();
}

// The caller holds mutex_. The result is seconds on the current mode's clock: the manual time, or
// the time since the worker was started.
double Simulation::nowLocked() const {
    if (manual_) return manualNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

// Moves out the items due at or before now and leaves the rest queued. The caller holds mutex_ and
// runs the returned functions after releasing it.
std::vector<Simulation::Item> Simulation::takeDue(double now) {
    std::vector<Item> due;
    auto it = std::stable_partition(queue_.begin(), queue_.end(), [&](const Item& i) { return i.due > now; });
    due.assign(std::make_move_iterator(it), std::make_move_iterator(queue_.end()));
    queue_.erase(it, queue_.end());
    // Equal due times fall back on the running order number, so two deliveries for the same moment
    // run in the order they were queued.
    std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    return due;
}

void Simulation::workerLoop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (queue_.empty()) {
            // Woken by after(), configure() or stopWorker(); the loop then tests stop_ and the
            // queue afresh, which also covers a wake-up without cause.
            cv_.wait(lock);
            continue;
        }
        double next = queue_.front().due;
        for (auto& i : queue_) next = std::min(next, i.due);
        const double now = nowLocked();
        if (next > now) {
            // The wait may end early because after() queued something sooner or a stop was asked
            // for, so the earliest due time is worked out again instead of assuming that next has
            // come.
            cv_.wait_for(lock, std::chrono::duration<double>(next - now));
            continue;
        }
        auto due = takeDue(now);
        const std::size_t batch = due.size();
        // These items have left the queue but are not finished; counting them keeps queued() from
        // reporting 0 while their callbacks still run.
        running_ += batch;
        lock.unlock();
        for (auto& i : due) i.fn();
        // Destroys the functions and what they captured before the mutex is taken again, so a
        // destructor that calls the Simulation does not block.
        due.clear();
        lock.lock();
        running_ -= batch;
        stats_.delivered += batch;
    }
}

void Simulation::advance(double seconds) {
    std::unique_lock lock(mutex_);
    if (!manual_) return;
    // A negative step counts as zero, so the manual clock does not run backwards.
    const double target = manualNow_ + std::max(0.0, seconds);
    // Deliveries queued by a delivery run in the same call when they fall due before target.
    for (;;) {
        // Lies past target, so it stands for "nothing due" unless some item lowers it to target or
        // below.
        double next = target + 1;
        for (auto& i : queue_) next = std::min(next, i.due);
        if (next > target) break;
        // The clock stands at the item's own time while it runs. In advance(1) from 0, an item due
        // at 0.3 that queues another with a delay of 0.2 gets that one run at 0.5, in the same
        // call. The max keeps an overdue item from turning the clock back.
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
    // setManual() takes the mutex itself, so it has to finish before the lock below. Switching the
    // frame clock off leaves manual mode on.
    if (on) setManual(true);
    std::lock_guard lock(mutex_);
    frameClocked_ = on;
    // Forgets the last frame, so the next frameTick() counts even if its frame number was seen
    // before the switch.
    lastFrame_ = -1;
}

void Simulation::frameTick(std::int64_t frame, double seconds) {
    {
        std::lock_guard lock(mutex_);
        // A repeated frame number is ignored: several callers may tick in one frame and the clock
        // still moves only once.
        if (!frameClocked_ || !manual_ || frame == lastFrame_) return;
        lastFrame_ = frame;
    }
    advance(seconds);
}

void Simulation::reset() {
    // Takes over the dropped deliveries so that they are destroyed after the lock's scope ends.
    // Settings, clock mode, the random source and the response counter are left as they are.
    std::vector<Item> old;
    {
        std::lock_guard lock(mutex_);
        old.swap(queue_);
        onScreen_.reset();
        banners_.clear();
        consent_ = static_cast<ConsentStatus>(std::clamp(settings_.consent, 0, 3));
        consentAnswered_ = nullptr;
        consentFormUp_ = false;
        consentAnswer_.reset();
        bannerTaps_ = 0;
        placed.clear();
        stats_ = {};
        manualNow_ = 0;
    }
}

// Does not call fn itself, even for a delay of 0: the worker or advance() does. The caller must
// not hold mutex_.
void Simulation::after(double delay, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    queue_.push_back({nowLocked() + std::max(0.0, delay), order_++, std::move(fn)});
    // The worker may be asleep until a later item falls due; it has to wake to see that this one
    // may come first.
    cv_.notify_all();
}

// With latency 0.5 and jitter 0.2 the answer takes between 0.5 and 0.7 seconds. Without jitter no
// random number is drawn, so turning it on also changes the rolls that follow.
double Simulation::loadLatency() {
    std::lock_guard lock(mutex_);
    double extra = 0;
    if (settings_.jitter > 0) extra = std::uniform_real_distribution<double>(0, settings_.jitter)(rng_);
    return settings_.latency + extra;
}

// Show events and the consent form come after a tenth of the load latency: 0.05 seconds for a
// latency of 0.5.
double Simulation::eventLatency() {
    std::lock_guard lock(mutex_);
    return settings_.latency / 10;
}

// The checks build on each other: a fill is rolled only for a load that had no error. With
// loadError 0.1 and fill 0.5, a load succeeds in 0.9 * 0.5 = 45 of 100 cases. Offline fails before
// any random number is drawn.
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
    // The shared pointer keeps the ad alive through its own handlers, and the mutex is free again
    // by now, which closed() needs for its call to notShowing().
    if (auto ad = fullScreenShowing()) ad->closed(true);
}

void Simulation::showing(const std::shared_ptr<FullScreenAd>& ad) {
    std::lock_guard lock(mutex_);
    onScreen_ = ad;
    shownAt_ = nowLocked();
}

double Simulation::fullScreenProgress() const {
    std::lock_guard lock(mutex_);
    // Besides having no ad to measure, an autoclose of 0 would mean a division by zero below. For
    // an ad shown at 10 with autoclose 5, the time 12 gives 0.4.
    if (onScreen_.expired() || settings_.autoclose <= 0) return 0;
    return std::clamp((nowLocked() - shownAt_) / settings_.autoclose, 0.0, 1.0);
}

double Simulation::fullScreenSecondsLeft() const {
    std::lock_guard lock(mutex_);
    if (onScreen_.expired()) return 0;
    return std::max(0.0, shownAt_ + settings_.autoclose - nowLocked());
}

void Simulation::notShowing(const FullScreenAd* ad) {
    std::lock_guard lock(mutex_);
    // Compared first, so that closing one ad leaves the record of another in place.
    if (onScreen_.lock().get() == ad) onScreen_.reset();
}

std::vector<std::shared_ptr<BannerView>> Simulation::visibleBanners() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<BannerView>> out;
    // visible() takes the banner's mutex while this one is held. Code that holds a banner's mutex
    // must therefore not call the Simulation, or two threads could wait for each other.
    for (auto& w : banners_)
        if (auto b = w.lock(); b && b->visible()) out.push_back(b);
    return out;
}

void Simulation::trackBanner(const std::shared_ptr<BannerView>& b) {
    std::lock_guard lock(mutex_);
    // Banners are held weakly, and entries whose banner is gone are cleared out here, when the
    // next one is added.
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

void Simulation::showConsentForm(std::function<void(std::optional<FormError>)> answered) {
    std::lock_guard lock(mutex_);
    // The form only comes up here; the callback waits until answerConsent() takes it.
    consentAnswered_ = std::move(answered);
    consentFormUp_ = true;
}

bool Simulation::consentFormShowing() const {
    std::lock_guard lock(mutex_);
    return consentFormUp_;
}

bool Simulation::answerConsent(bool agree) {
    std::function<void(std::optional<FormError>)> cb;
    double dt = 0;
    {
        std::lock_guard lock(mutex_);
        // A second press after the answer finds the form down and stops here, so one showing of
        // the form queues its callback once.
        if (!consentFormUp_) return false;
        consentFormUp_ = false;
        // Set for either button: the status records that the question was answered, while
        // consentAnswer_ keeps what the answer was.
        consent_ = ConsentStatus::Obtained;
        consentAnswer_ = agree;
        cb = std::move(consentAnswered_);
        consentAnswered_ = nullptr;
        // Worked out from settings_ directly, since eventLatency() would lock the mutex that is
        // already held. after() locks it too and is called once this scope has ended.
        dt = settings_.latency / 10;
    }
    // The form's callback comes from the SDK's side, like every other answer.
    after(dt, [cb = std::move(cb)] {
        if (cb) cb(std::nullopt);
    });
    return true;
}

std::optional<bool> Simulation::consentAnswer() const {
    std::lock_guard lock(mutex_);
    return consentAnswer_;
}

std::uint64_t Simulation::bannerTaps() const {
    std::lock_guard lock(mutex_);
    return bannerTaps_;
}

void Simulation::countBannerTap() {
    std::lock_guard lock(mutex_);
    ++bannerTaps_;
}

SimStats Simulation::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

void Simulation::countShow(bool failed) {
    std::lock_guard lock(mutex_);
    ++stats_.shows;
    // Adds 1 for true and 0 for false; a failed show is counted among the shows as well.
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
    // Replaces whatever was rolled, but only after the roll, so an empty unit still counts as a
    // load and uses up random numbers like any other.
    if (unit.empty()) error = AdError{1, "Invalid request: empty ad unit id."};
    // The outcome is fixed now and handed over after the latency. The callback gets either an ad
    // or an error, not both, and the queued function keeps the ad alive until then.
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

// Speaks for this ad alone: Show() can still fail when another ad covers the screen or the failure
// roll hits.
bool FullScreenAd::CanShowAd() const {
    std::lock_guard lock(mutex_);
    return !used_ && !destroyed_;
}

void FullScreenAd::Show(std::function<void(Reward)> earned) {
    auto& sim = Simulation::instance();
    // Held by the queued functions so the ad outlives its caller's pointer until they have run.
    // The ad must already be owned by a shared_ptr, as loadFullScreen() makes it.
    auto self = shared_from_this();
    bool usable = false;
    {
        std::lock_guard lock(mutex_);
        // Tested and marked under one lock, so two calls cannot both find the ad fresh. The
        // attempt uses the ad up even if it fails below; trying again gives error 4.
        usable = !used_ && !destroyed_;
        used_ = true;
        earned_ = std::move(earned);
    }
    const bool busy = sim.screenCovered();
    // The failure roll comes last, so an ad that is used up or finds the screen covered draws no
    // random number.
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
        // Set before the close is queued, because closed() ignores an ad that is not open.
        open_ = true;
    }
    // The ad covers the screen from this moment, while its opened event follows one event latency
    // later.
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
        // Both the timer queued by Show() and the close button end up here; the first to arrive
        // clears open_, and the other then does nothing.
        if (!open_) return;
        open_ = false;
        early_ = early;
        earned = std::move(earned_);
    }
    auto& sim = Simulation::instance();
    // Comes before the handlers, so one that shows the next ad no longer finds this one recorded
    // as being on screen.
    sim.notShowing(this);
    // The reward is paid before the closed event, so a closed handler can already see its effect.
    // Closing early gives up the reward, but the closed event still comes.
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

// Bars a later Show() and nothing else: an ad that is already open stays up until closed().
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
    // Tracking holds no ownership: the caller must keep the returned pointer, or the banner
    // disappears from the screen.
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
            // A banner destroyed while its load was under way gets no event, neither loaded nor
            // failed.
            if (self->destroyed_) return;
            // A failed reload empties the slot again, so drawBanner() goes back to the loading
            // picture, while info_ keeps the last successful response.
            self->filled_ = !error;
            if (!error) self->info_ = info;
        }
        const auto ev = self->eventsCopy();
        if (error) {
            if (ev.OnBannerAdLoadFailed) ev.OnBannerAdLoadFailed(*error);
            return;
        }
        if (ev.OnBannerAdLoaded) ev.OnBannerAdLoaded();
        // Impression and payment are reported only if the banner is on screen when its load
        // arrives; a hidden one gets the loaded event alone.
        if (self->visible()) {
            if (ev.OnAdImpressionRecorded) ev.OnAdImpressionRecorded();
            if (ev.OnAdPaid) ev.OnAdPaid({800, "USD"});
        }
    });
}

void BannerView::Show() {
    std::lock_guard lock(mutex_);
    // Together with Destroy(), which clears visible_, this keeps a destroyed banner out of
    // visibleBanners() for good.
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
void BannerView::clicked() {
    const auto ev = eventsCopy();
    if (ev.OnAdClicked) ev.OnAdClicked();
}

// ---- initialisation and consent -------------------------------------------------------------

void MobileAds::Initialize(std::function<void(std::vector<AdapterStatus>)> cb) {
    auto& sim = Simulation::instance();
    // A copy taken at the call: settings changed before the answer arrives do not alter the
    // reported adapters.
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
    // Decided when the load is asked for, not when it is answered. The callback gets either a form
    // or an error.
    const bool ok = sim.settings().formAvailable && !sim.settings().offline;
    sim.after(sim.loadLatency(), [cb = std::move(cb), ok] {
        if (!cb) return;
        if (ok) cb(std::make_shared<ConsentForm>(), std::nullopt);
        else cb(nullptr, FormError{1, "No consent form is available."});
    });
}

void ConsentForm::Show(std::function<void(std::optional<FormError>)> cb) {
    auto& sim = Simulation::instance();
    // The form comes up a moment later and waits for the player's answer.
    sim.after(sim.eventLatency(), [cb = std::move(cb)]() mutable { Simulation::instance().showConsentForm(std::move(cb)); });
}

// ---- banner space -----------------------------------------------------------------------------

float pointSize(float W, float H) { return std::max(0.0f, std::min(W, H)) / 360.0f; }

// Gives a size only; x and y stay 0. On a 720 by 1280 screen a point is 2 pixels, so a standard
// banner is 640 by 100 and a medium rectangle 600 by 500.
PixelRect bannerSize(AdSize size, float W, float H) {
    const float pt = pointSize(W, H);
    const bool medium = size == AdSize::MediumRectangle;
    return {0, 0, (medium ? 300.0f : 320.0f) * pt, (medium ? 250.0f : 50.0f) * pt};
}

PixelRect namedPlace(AdPos pos, float w, float h, float W, float H) {
    // Starts centred on both axes, and each case moves only the axis it names. A 640 by 100 banner
    // at Bottom of a 720 by 1280 screen lands at x = 40, y = 1180.
    float x = (W - w) / 2, y = (H - h) / 2;
    switch (pos) {
    case AdPos::Top: y = 0; break;
    case AdPos::Bottom: y = H - h; break;
    case AdPos::TopLeft: x = 0, y = 0; break;
    case AdPos::TopRight: x = W - w, y = 0; break;
    case AdPos::BottomLeft: x = 0, y = H - h; break;
    case AdPos::BottomRight: x = W - w, y = H - h; break;
    case AdPos::Center: break;
    }
    return {x, y, w, h};
}

namespace {

// The top-left corners a banner may take at its named place: ranges of x and of y. Top and
// bottom slide along their edge; a corner slides along either of its two edges, staying in its
// quarter; the centre may move anywhere in the middle of the screen.
struct Region {
    float x0, x1, y0, y1;
};

std::vector<Region> regionsFor(AdPos pos, float w, float h, float W, float H) {
    const float right = std::max(0.0f, W - w), bottom = std::max(0.0f, H - h);
    // How far a corner banner can slide before it crosses the middle: 160 for a width of 200 on a
    // screen 720 wide. A banner wider than half the screen gets 0 and stays in its corner.
    const float halfX = std::max(0.0f, W / 2 - w), halfY = std::max(0.0f, H / 2 - h);
    switch (pos) {
    case AdPos::Top: return {{0, right, 0, 0}};
    case AdPos::Bottom: return {{0, right, bottom, bottom}};
    case AdPos::TopLeft: return {{0, halfX, 0, 0}, {0, 0, 0, halfY}};
    // On the right the slide is measured back from the corner: with W = 720 and w = 200, x runs
    // from 720 - 200 - 160 = 360, the middle of the screen, to 520.
    case AdPos::TopRight: return {{W - w - halfX, right, 0, 0}, {right, right, 0, halfY}};
    case AdPos::BottomLeft: return {{0, halfX, bottom, bottom}, {0, 0, H - h - halfY, bottom}};
    case AdPos::BottomRight: return {{W - w - halfX, right, bottom, bottom}, {right, right, H - h - halfY, bottom}};
    case AdPos::Center: {
        // Keeps the banner within the middle half where it fits: with W = 720 and w = 200, x runs
        // from 180 to 340, so it covers at most 180 to 540. A 640 wide banner does not fit there,
        // and both ends become 40, its centred place.
        const float lo = std::min(W / 4, right / 2);
        return {{lo, std::max(right / 2, std::min(right, 3 * W / 4 - w)), 0, bottom}};
    }
    }
    // Reached only for a value that is none of the named positions; the banner may then go
    // anywhere.
    return {{0, right, 0, bottom}};
}

bool isFree(const PixelRect& r, const std::vector<PixelRect>& keepClear, float gap) {
    // Growing the banner by gap on all sides and testing for overlap is the same as asking for
    // that much room around it.
    const PixelRect g{r.x - gap, r.y - gap, r.w + 2 * gap, r.h + 2 * gap};
    for (const auto& k : keepClear)
        if (g.overlaps(k)) return false;
    return true;
}

// The free spot of region nearest to `want`, trying the region's ends, the anchor and the edges
// of every rectangle in the way (a free spot, if there is one, touches one of those).
std::optional<PixelRect> freeSpot(const Region& reg, float w, float h, const PixelRect& want,
                                  const std::vector<PixelRect>& keepClear, float gap) {
    auto candidates = [&](float lo, float hi, float anchor, bool horizontal) {
        // clamp needs lo <= hi. That holds because placeRanked() cuts the banner to the screen
        // size before it asks for regions.
        std::vector<float> c{lo, hi, std::clamp(anchor, lo, hi)};
        for (const auto& k : keepClear) {
            // The two spots that just clear an obstacle along this axis. For one from 300 to 400,
            // a gap of 8 and a banner 200 wide, they are 300 - 8 - 200 = 92 and 400 + 8 = 408.
            // Spots outside the region are dropped.
            const float before = (horizontal ? k.x : k.y) - gap - (horizontal ? w : h);
            const float after = (horizontal ? k.x + k.w : k.y + k.h) + gap;
            for (float v : {before, after})
                if (v >= lo && v <= hi) c.push_back(v);
        }
        return c;
    };
    const auto xs = candidates(reg.x0, reg.x1, want.x, true);
    const auto ys = candidates(reg.y0, reg.y1, want.y, false);
    std::optional<PixelRect> best;
    float bestDistance = 0;
    for (float x : xs)
        for (float y : ys) {
            const PixelRect r{x, y, w, h};
            if (!isFree(r, keepClear, gap)) continue;
            // Distance from the centre of this spot to the centre of the wanted one.
            const float d = std::hypot(x + w / 2 - (want.x + want.w / 2), y + h / 2 - (want.y + want.h / 2));
            // Only a strictly nearer spot replaces the best, so of two equally near ones the first
            // tried wins and the same input gives the same place.
            if (!best || d < bestDistance) best = r, bestDistance = d;
        }
    return best;
}

constexpr float kSmallest = 0.5f;  // a banner is never drawn under half its standard size

}  // namespace

namespace {

// A place and how good it is: the pass of the rule that found it (its named place's regions
// first, then the screen's edges; the bare place last).
struct Ranked {
    PixelRect rect;
    std::size_t pass;
};

Ranked placeRanked(AdSize size, AdPos pos, float W, float H, const std::vector<PixelRect>& keepClear) {
    const PixelRect full = bannerSize(size, W, H);
    // Four points, which is 8 pixels on a screen 720 wide.
    const float gap = 4 * pointSize(W, H);
    // Only what is on the screen matters.
    std::vector<PixelRect> inside;
    for (const auto& k : keepClear)
        if (k.overlaps({0, 0, W, H}) && k.w > 0 && k.h > 0) inside.push_back(k);
    // Along its named edge first, then along the corner's other edge, then along any edge of
    // the screen; at each, the largest size that fits, nearest its named place. An edge banner
    // never moves into the middle of the screen: that is where the scene is played (the world's
    // tools and targets are not in the UI's rectangles), and a banner there would take the
    // presses meant for them.
    const std::size_t named = regionsFor(pos, full.w, full.h, W, H).size();
    // A corner has two named regions, the other places one. For a corner, passes 0 and 1 are its
    // own edges, 2 to 5 the four screen edges, and 6 marks the bare place.
    const std::size_t passes = pos == AdPos::Center ? named : named + 4;
    // Passes are the outer loop, so a half-size banner on its own edge beats a full-size one
    // elsewhere. The small allowance under kSmallest keeps rounding in the repeated 0.05 steps
    // from skipping the last size.
    for (std::size_t pass = 0; pass < passes; ++pass)
        for (float scale = 1.0f; scale >= kSmallest - 1e-3f; scale -= 0.05f) {
            const float w = std::min(full.w * scale, W), h = std::min(full.h * scale, H);
            const float right = std::max(0.0f, W - w), bottom = std::max(0.0f, H - h);
            // Worked out anew for each size, so a shrunken banner still aims for its edge or
            // corner instead of floating where the full-size one would have begun.
            const PixelRect want = namedPlace(pos, w, h, W, H);
            const std::array<Region, 4> screenEdges{
                Region{0, right, 0, 0}, Region{0, right, bottom, bottom}, Region{0, 0, 0, bottom}, Region{right, right, 0, bottom}};
            // The number of regions depends on pos alone, not on the size, so pass stays a valid
            // index although the regions are made again for the smaller banner.
            const Region reg = pass < named ? regionsFor(pos, w, h, W, H)[pass] : screenEdges[pass - named];
            if (auto r = freeSpot(reg, w, h, want, inside, gap)) return {*r, pass};
        }
    // This rank is higher than that of any spot found above, so layoutBanners() leaves the bare
    // place as soon as something is free.
    return {namedPlace(pos, std::min(full.w, W), std::min(full.h, H), W, H), passes};  // nothing is free: the bare place
}

}  // namespace

PixelRect placeBanner(AdSize size, AdPos pos, float W, float H, const std::vector<PixelRect>& keepClear) {
    return placeRanked(size, pos, W, H, keepClear).rect;
}

std::vector<BannerOnScreen> layoutBanners(float W, float H, const std::vector<PixelRect>& keepClear) {
    auto& sim = Simulation::instance();
    const bool rule = sim.settings().layout;
    auto visible = sim.visibleBanners();
    std::vector<Simulation::Placed> kept;
    std::vector<BannerOnScreen> out;
    // Grows with each banner placed, so with the rule on a later banner keeps clear of the earlier
    // ones as well as of the UI.
    std::vector<PixelRect> clear = keepClear;
    for (const auto& b : visible) {
        const PixelRect full = bannerSize(b->size(), W, H);
        PixelRect rect;
        std::size_t pass = 0;
        if (!rule) {
            rect = namedPlace(b->position(), full.w, full.h, W, H);
        } else {
            // A banner keeps its spot while it is still free, nothing about it changed and the
            // rule finds nothing better: it does not grow back and forth as the UI under it
            // animates, but one pushed off its named edge (by a scene before, a bar passing)
            // goes back when that edge is free again.
            const auto prev = std::find_if(sim.placed.begin(), sim.placed.end(), [&](const Simulation::Placed& p) {
                // A changed screen size or position makes the remembered spot useless, and the
                // banner is then placed as if new.
                return p.banner.lock() == b && p.w == W && p.h == H && p.pos == b->position();
            });
            const Ranked fresh = placeRanked(b->size(), b->position(), W, H, clear);
            // A lower pass is a better place. The old spot is tested with no gap, while a fresh
            // one must keep four points clear, so something that merely comes close does not push
            // the banner away.
            if (prev != sim.placed.end() && prev->pass <= fresh.pass && isFree(prev->rect, clear, 0)) {
                rect = prev->rect;
                pass = prev->pass;
            } else {
                rect = fresh.rect;
                pass = fresh.pass;
            }
        }
        // Only banners visible in this call are remembered; one that was hidden for a while is
        // placed afresh when it returns.
        kept.push_back({b, rect, W, H, b->position(), pass});
        out.push_back({b, rect});
        clear.push_back(rect);
    }
    sim.placed = std::move(kept);
    return out;
}

// ---- drawing ----------------------------------------------------------------------------------

namespace {

// The renderer's way of filling while drawOverlay runs (it notes where the overlay drew).
const OverlayFill* overlayFill = nullptr;

void fill(SDL_Renderer* r, const PixelRect& b, std::uint32_t rgba) {
    // Colours are packed with red in the top byte and alpha in the lowest: 0xF5C542FF is red F5,
    // green C5, blue 42, fully opaque.
    SDL_SetRenderDrawColor(r, static_cast<Uint8>(rgba >> 24), static_cast<Uint8>(rgba >> 16), static_cast<Uint8>(rgba >> 8),
                           static_cast<Uint8>(rgba));
    const SDL_FRect rect{b.x, b.y, b.w, b.h};
    // The colour is already set on the renderer, so the caller's function needs only the
    // rectangle; without one SDL fills it directly.
    if (overlayFill && *overlayFill) (*overlayFill)(b);
    else SDL_RenderFillRectF(r, &rect);
}

// A filled box with a border of `line` pixels.
void framed(SDL_Renderer* r, const PixelRect& b, float line, std::uint32_t border, std::uint32_t inside) {
    // The border is a full box with the inside painted over it, so an inside colour that is not
    // opaque lets the border colour shine through.
    fill(r, b, border);
    fill(r, {b.x + line, b.y + line, b.w - 2 * line, b.h - 2 * line}, inside);
}

void label(const OverlayText& text, const std::string& s, PixelRect box, float px, std::uint32_t rgba, int align = 0) {
    // Boxes computed from a narrow banner can come out empty or negative, and text under 4 pixels
    // is left out.
    if (text && box.w > 0 && box.h > 0 && px >= 4) text(s, box, px, rgba, align);
}

// The yellow "Ad" badge real test ads carry in a corner.
void adBadge(SDL_Renderer* r, const OverlayText& text, float x, float y, float h) {
    const PixelRect b{x, y, h * 1.7f, h};
    fill(r, b, 0xF5C542FF);
    label(text, "Ad", b, h * 0.75f, 0x3A2A00FF, 1);
}

const char* formatName(AdFormat f) {
    switch (f) {
    case AdFormat::Interstitial: return "Interstitial";
    case AdFormat::Rewarded: return "Rewarded video";
    case AdFormat::RewardedInterstitial: return "Rewarded interstitial";
    case AdFormat::AppOpen: return "App open";
    case AdFormat::Banner: return "Banner";
    case AdFormat::Fallback: return "Video (fallback network)";
    }
    return "Ad";
}

void drawBanner(SDL_Renderer* r, const OverlayText& text, const BannerView& b, const PixelRect& at) {
    const bool medium = b.size() == AdSize::MediumRectangle;
    // The two shapes differ widely in height, hence two factors: a 100 pixel high standard banner
    // gets a 3 pixel line, a 500 pixel high medium rectangle 4.
    const float line = std::max(1.0f, at.h * (medium ? 0.008f : 0.03f));
    if (!b.filled()) {
        framed(r, at, line, 0x9A93A0FF, 0xE4E0E8F0);  // still loading: an empty slot
        label(text, "Test ad loading...", at, std::min(at.h * 0.3f, at.w * 0.06f), 0x6A6370FF, 1);
        return;
    }
    framed(r, at, line, 0x3E6FB5FF, 0xFFFFFFFF);
    const float badge = medium ? at.h * 0.08f : at.h * 0.34f;
    adBadge(r, text, at.x + line * 2, at.y + line * 2, badge);
    if (medium) {
        const PixelRect art{at.x + at.w * 0.08f, at.y + at.h * 0.2f, at.w * 0.84f, at.h * 0.42f};
        fill(r, art, 0xCFE0F7FF);
        label(text, "Test ad", art, art.h * 0.28f, 0x3E6FB5FF, 1);
        label(text, "Medium rectangle 300x250", {at.x, at.y + at.h * 0.66f, at.w, at.h * 0.1f}, at.h * 0.065f, 0x2B2B33FF, 1);
        label(text, "Sim Ads: a pretend advertiser", {at.x, at.y + at.h * 0.78f, at.w, at.h * 0.1f}, at.h * 0.055f, 0x6A6370FF, 1);
        return;
    }
    // The 1.7 repeats the badge's width from adBadge() and must change with it, or the text runs
    // into the badge. For a 100 pixel high banner the text starts at 9 + 57.8 + 6 = 72.8 pixels
    // from its left.
    const float left = at.x + line * 3 + badge * 1.7f + line * 2;
    label(text, "Test ad  \xC2\xB7  Banner 320x50", {left, at.y + at.h * 0.08f, at.x + at.w - left - line, at.h * 0.46f},
          at.h * 0.3f, 0x2B2B33FF);
    label(text, "Sim Ads: a pretend advertiser", {left, at.y + at.h * 0.52f, at.x + at.w - left - line, at.h * 0.4f},
          at.h * 0.24f, 0x6A6370FF);
}

}  // namespace

// Shared by drawing and pressing, so both agree on the place. On a screen 720 wide the square is
// 56 pixels, at x = 648 and y = 16.
PixelRect closeButton(float W, float H) {
    const float pt = pointSize(W, H);
    const float c = 28 * pt;
    return {W - c - 8 * pt, 8 * pt, c, c};
}

namespace {
// The consent form's card, centred.
PixelRect consentCard(float W, float H) {
    const float pt = pointSize(W, H);
    const float w = std::min(W - 16 * pt, 320 * pt), h = std::min(H - 16 * pt, 220 * pt);
    return {(W - w) / 2, (H - h) / 2, w, h};
}
}  // namespace

PixelRect consentButton(bool agree, float W, float H) {
    const PixelRect card = consentCard(W, H);
    const float pt = pointSize(W, H);
    // Takes off three margins of 12 points: left, right and between the buttons. On a 640 pixel
    // card at 2 pixels a point, that gives (640 - 72) / 2 = 284 for each.
    const float bw = (card.w - 36 * pt) / 2, bh = 40 * pt;
    return {agree ? card.x + card.w - 12 * pt - bw : card.x + 12 * pt, card.y + card.h - 12 * pt - bh, bw, bh};
}

bool pressOverlay(float x, float y, float W, float H, const std::vector<PixelRect>& keepClear) {
    auto& sim = Simulation::instance();
    // Layers are asked from the top down, the reverse of the order in which drawOverlay() paints
    // them, so a press goes to what the player sees.
    if (sim.consentFormShowing()) {
        for (bool agree : {true, false})
            if (consentButton(agree, W, H).contains(x, y)) sim.answerConsent(agree);
        return true;
    }
    if (sim.fullScreenOpen()) {
        const PixelRect b = closeButton(W, H);
        // A finger is not a mouse: accept presses a little outside the drawn square.
        const float slack = b.w * 0.35f;
        // A 56 pixel button gets 19.6 pixels more on each side, so it takes presses in a square of
        // about 95.
        if (PixelRect{b.x - slack, b.y - slack, b.w + 2 * slack, b.h + 2 * slack}.contains(x, y)) sim.closeFullScreen();
        // The ad covers the whole screen, so a press beside the button is taken as well and does
        // not reach the banners below.
        return true;
    }
    // Needs the same screen size and keepClear as the drawing, or the rectangles tested here could
    // differ from those on screen.
    for (const auto& on : layoutBanners(W, H, keepClear))
        if (on.rect.contains(x, y)) {
            sim.countBannerTap();
            on.banner->clicked();
            return true;
        }
    return false;
}

void drawOverlay(SDL_Renderer* r, float W, float H, const std::vector<PixelRect>& keepClear, const OverlayText& text,
                 const OverlayFill& fillRect) {
    // Its destructor clears the pointer however the function is left, so fill() is not left with a
    // reference to the caller's function after this call.
    struct Using {
        explicit Using(const OverlayFill& f) { overlayFill = &f; }
        ~Using() { overlayFill = nullptr; }
    } using_(fillRect);
    auto& sim = Simulation::instance();
    // The dimming layers and the bar's track have an alpha below FF and need blending to let the
    // picture beneath show.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    const float pt = pointSize(W, H);
    // Painted first, so a full-screen ad and then the consent form lie over the banners.
    for (const auto& on : layoutBanners(W, H, keepClear)) drawBanner(r, text, *on.banner, on.rect);

    if (const auto ad = sim.fullScreenShowing()) {
        fill(r, {0, 0, W, H}, 0x14121CF0);
        // The ad's card: a frame, the "Ad" badge and "Test ad" label, the advertiser line.
        const float cw = std::min(W - 80 * pt, 520 * pt), ch = std::min(H - 90 * pt, 260 * pt);
        // On a 720 by 1280 screen the card is 560 by 520 pixels, with its corner at 80, 380.
        const PixelRect card{(W - cw) / 2, (H - ch) / 2, cw, ch};
        framed(r, card, 3 * pt, 0xF5C542FF, 0xFFFFFFFF);
        adBadge(r, text, card.x + 8 * pt, card.y + 8 * pt, 16 * pt);
        label(text, "Test ad", {card.x + 40 * pt, card.y + 6 * pt, card.w - 48 * pt, 20 * pt}, 13 * pt, 0x6A6370FF);
        const PixelRect art{card.x + 16 * pt, card.y + 36 * pt, card.w - 32 * pt, card.h * 0.5f};
        fill(r, art, 0xD9CCF2FF);
        label(text, std::string("Test ad: ") + formatName(ad->format()), art, 22 * pt, 0x4A2F86FF, 1);
        label(text, "Sim Ads: a pretend advertiser  \xC2\xB7  " + ad->unit(),
              {card.x + 16 * pt, art.y + art.h + 8 * pt, card.w - 32 * pt, 18 * pt}, 11 * pt, 0x2B2B33FF, 1);
        label(text, "This is a simulated ad; nothing is bought or opened.",
              {card.x + 16 * pt, art.y + art.h + 28 * pt, card.w - 32 * pt, 16 * pt}, 9 * pt, 0x6A6370FF, 1);
        // The bar runs down to the moment the ad closes itself, under the card.
        const float left = static_cast<float>(1.0 - sim.fullScreenProgress());
        fill(r, {card.x, card.y + card.h + 6 * pt, card.w, 5 * pt}, 0xFFFFFF40);
        // Drawn over the faint full-width track; after a quarter of the time left is 0.75 and the
        // bar covers three quarters of it.
        fill(r, {card.x, card.y + card.h + 6 * pt, card.w * left, 5 * pt}, 0xF5C542FF);
        // The close button with its countdown.
        const PixelRect close = closeButton(W, H);
        framed(r, close, 2 * pt, 0x2B2B33FF, 0xF0F0F0FF);
        label(text, "X", close, close.h * 0.6f, 0x2B2B33FF, 1);
        // Rounded up, so 2.1 seconds shows as 3 and 0 appears only when the time has run out.
        const int secs = static_cast<int>(std::ceil(sim.fullScreenSecondsLeft()));
        label(text, "Closes in " + std::to_string(secs) + " s", {close.x - 140 * pt, close.y, 134 * pt, close.h}, 11 * pt,
              0xFFFFFFFF, 2);
    }

    if (sim.consentFormShowing()) {
        fill(r, {0, 0, W, H}, 0x14121CD8);
        const PixelRect card = consentCard(W, H);
        framed(r, card, 3 * pt, 0x3E6FB5FF, 0xFFFFFFFF);
        label(text, "Test consent form", {card.x + 12 * pt, card.y + 10 * pt, card.w - 24 * pt, 22 * pt}, 15 * pt,
              0x2B2B33FF, 1);
        label(text, "Spa Day asks to use your data for ads.", {card.x + 12 * pt, card.y + 44 * pt, card.w - 24 * pt, 16 * pt},
              10 * pt, 0x2B2B33FF, 1);
        label(text, "A grown-up should answer this.", {card.x + 12 * pt, card.y + 64 * pt, card.w - 24 * pt, 16 * pt}, 10 * pt,
              0x6A6370FF, 1);
        label(text, "Sim Ads consent (simulated, nothing is sent)",
              {card.x + 12 * pt, card.y + 86 * pt, card.w - 24 * pt, 14 * pt}, 8 * pt, 0x6A6370FF, 1);
        // The same rectangles that pressOverlay() tests, so a changed button layout moves the
        // picture and the press area together.
        const PixelRect no = consentButton(false, W, H), yes = consentButton(true, W, H);
        framed(r, no, 2 * pt, 0x3E6FB5FF, 0xFFFFFFFF);
        label(text, "Do not consent", no, 11 * pt, 0x3E6FB5FF, 1);
        framed(r, yes, 2 * pt, 0x3E6FB5FF, 0x3E6FB5FF);
        label(text, "Consent", yes, 11 * pt, 0xFFFFFFFF, 1);
    }
}

}  // namespace spa::ads
