// The simulated fallback network: placements load and show on the mobile ads simulation's
// queue, so their listener calls come from the same SDK thread, after the same latencies.
// A shown placement is an on-screen full-screen ad like any other; closing it with its close
// button is a skip, letting it run out is a completion.
#include "platform/fallback_ads.hpp"

#include "platform/ads_sdk.hpp"

namespace spa::ads {

namespace {

// Zanther's functions read and write this from the caller's side, and load callbacks do so from
// the simulation's queue, so each access below takes the mutex.
struct State {
    std::mutex mutex;
    bool initialized = false, test = false;
    // Placements ready to show. Being a set, it holds a placement once: loading it twice before a
    // show still allows one show, since Show erases the entry it uses.
    std::set<std::string> loaded;
};

State& state() {
    // Built on the first call, which C++ makes thread-safe, so no start-up order between source
    // files matters.
    static State s;
    return s;
}

}  // namespace

const char* errorName(ZantherInitializationError e) {
    switch (e) {
    case ZantherInitializationError::Unknown: return "UNKNOWN";
    case ZantherInitializationError::InternalError: return "INTERNAL_ERROR";
    case ZantherInitializationError::InvalidArgument: return "INVALID_ARGUMENT";
    case ZantherInitializationError::AdBlockerDetected: return "AD_BLOCKER_DETECTED";
    }
    // Reached only by a value outside the enumerators, so the caller still gets a valid string.
    // The switch has no default, which lets a compiler warn when a new enumerator has no case.
    return "UNKNOWN";
}
const char* errorName(ZantherLoadError e) {
    switch (e) {
    case ZantherLoadError::Unknown: return "UNKNOWN";
    case ZantherLoadError::Initialize_Failed: return "INITIALIZE_FAILED";
    case ZantherLoadError::Internal_Error: return "INTERNAL_ERROR";
    case ZantherLoadError::Invalid_Argument: return "INVALID_ARGUMENT";
    case ZantherLoadError::No_Fill: return "NO_FILL";
    case ZantherLoadError::Timeout: return "TIMEOUT";
    }
    return "UNKNOWN";
}
const char* errorName(ZantherShowError e) {
    switch (e) {
    case ZantherShowError::Unknown: return "UNKNOWN";
    case ZantherShowError::Not_Initialized: return "NOT_INITIALIZED";
    case ZantherShowError::Not_Ready: return "NOT_READY";
    case ZantherShowError::Video_Player_Error: return "VIDEO_PLAYER_ERROR";
    case ZantherShowError::Invalid_Argument: return "INVALID_ARGUMENT";
    case ZantherShowError::No_Connection: return "NO_CONNECTION";
    case ZantherShowError::Already_Showing: return "ALREADY_SHOWING";
    case ZantherShowError::Internal_Error: return "INTERNAL_ERROR";
    }
    return "UNKNOWN";
}

// The outcome is settled and stored during the call; only the listener waits for the latency.
// isInitialized() can therefore be true before OnInitializationComplete arrives. A failed call
// changes nothing stored, so an earlier success stands. Offline is reported ahead of an empty game
// id when both apply.
void Zanther::Initialize(const std::string& gameId, bool testMode, std::shared_ptr<IZantherInitializationListener> listener) {
    auto& sim = Simulation::instance();
    const bool offline = sim.settings().offline;
    const bool ok = !gameId.empty() && !offline;
    if (ok) {
        std::lock_guard lock(state().mutex);
        state().initialized = true;
        state().test = testMode;
    }
    sim.after(sim.loadLatency(), [listener, ok, offline, gameId] {
        if (!listener) return;
        if (ok) listener->OnInitializationComplete();
        else if (offline) listener->OnInitializationFailed(ZantherInitializationError::InternalError, "network unreachable");
        else listener->OnInitializationFailed(ZantherInitializationError::InvalidArgument, "empty game id");
    });
}

bool Zanther::isInitialized() {
    std::lock_guard lock(state().mutex);
    return state().initialized;
}

bool Zanther::testMode() {
    std::lock_guard lock(state().mutex);
    return state().test;
}

// The error roll and the initialised flag are taken at the call, not when the answer is due: a
// Load made before Initialize fails even if Initialize succeeds during the latency. The placement
// becomes ready only when the queued callback runs.
void Zanther::Load(const std::string& placementId, std::shared_ptr<IZantherLoadListener> listener) {
    auto& sim = Simulation::instance();
    auto error = sim.rollLoad();
    const bool init = isInitialized();
    sim.after(sim.loadLatency(), [placementId, listener, error, init] {
        ZantherLoadError kind = ZantherLoadError::Unknown;
        std::string message;
        // The first matching cause wins: not initialised, then empty id, then the rolled error,
        // where code 3 becomes No_Fill and other codes become Internal_Error.
        if (!init) kind = ZantherLoadError::Initialize_Failed, message = "not initialised";
        else if (placementId.empty()) kind = ZantherLoadError::Invalid_Argument, message = "empty placement id";
        else if (error) kind = error->code == 3 ? ZantherLoadError::No_Fill : ZantherLoadError::Internal_Error, message = error->message;
        const bool ok = init && !placementId.empty() && !error;
        {
            // The lock ends before the listener is called. The mutex is not recursive, so a
            // listener calling Show from OnZantherAdsAdLoaded would otherwise lock it twice;
            // inserting first also means that Show finds the placement ready.
            std::lock_guard lock(state().mutex);
            if (ok) state().loaded.insert(placementId);
        }
        if (!listener) return;
        if (ok) listener->OnZantherAdsAdLoaded(placementId);
        else listener->OnZantherAdsFailedToLoad(placementId, kind, message);
    });
}

void Zanther::Show(const std::string& placementId, std::shared_ptr<IZantherShowListener> listener) {
    auto& sim = Simulation::instance();
    bool ready = false;
    {
        std::lock_guard lock(state().mutex);
        // Checking and using up the load are one step under the lock, so two Shows cannot share
        // one Load. The load is spent even if the ad then fails to open.
        ready = state().loaded.erase(placementId) > 0;
    }
    const double dt = sim.eventLatency();
    // Runs only while Show is still on the stack, so it may capture by reference; the queued
    // lambda inside outlives Show and copies what it needs.
    auto fail = [&](ZantherShowError e, std::string message) {
        sim.countShow(true);
        sim.after(dt, [listener, placementId, e, message] {
            if (listener) listener->OnZantherAdsShowFailure(placementId, e, message);
        });
    };
    if (!ready) return fail(ZantherShowError::Not_Ready, "placement " + placementId + " is not ready");
    auto ad = std::make_shared<FullScreenAd>(AdFormat::Fallback, placementId, sim.nextResponse("SimFallbackNetwork"));
    // The closed handler is stored in the ad itself. A shared_ptr captured there would make the ad
    // own itself and never be freed.
    std::weak_ptr<FullScreenAd> weak = ad;
    FullScreenEvents ev;
    ev.OnAdFullScreenContentOpened = [listener, placementId] {
        if (listener) listener->OnZantherAdsShowStart(placementId);
    };
    // Code 5 is passed on as Already_Showing, and other codes as Video_Player_Error.
    ev.OnAdFullScreenContentFailed = [listener, placementId](AdError e) {
        if (listener)
            listener->OnZantherAdsShowFailure(placementId, e.code == 5 ? ZantherShowError::Already_Showing : ZantherShowError::Video_Player_Error,
                                              e.message);
    };
    ev.OnAdClicked = [listener, placementId] {
        if (listener) listener->OnZantherAdsShowClick(placementId);
    };
    ev.OnAdFullScreenContentClosed = [listener, placementId, weak] {
        auto self = weak.lock();
        // An ad that no longer exists counts as COMPLETED, as does one not closed early; UNKNOWN
        // is not reported from here.
        const auto state = self && self->closedEarly() ? ZantherShowCompletionState::SKIPPED : ZantherShowCompletionState::COMPLETED;
        if (listener) listener->OnZantherAdsShowComplete(placementId, state);
    };
    // Handlers go in before Show() so that no event of the ad can come before them.
    ad->setEvents(std::move(ev));
    ad->Show();
}

// Loads already queued on the simulation are not cancelled here: one that was due to succeed still
// adds its placement when its callback runs.
void Zanther::reset() {
    std::lock_guard lock(state().mutex);
    state().initialized = false;
    state().test = false;
    state().loaded.clear();
}

}  // namespace spa::ads
