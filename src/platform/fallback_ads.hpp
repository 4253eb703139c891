// The fallback ad network, simulated: the second network the ad manager turns to when an
// interstitial or rewarded video of the mobile ads SDK fails to show. Same shape as such a
// network's SDK: initialise with a game id, test mode and an initialisation listener; load a
// placement (optionally with a load listener); show it with a show listener, which hears
// start, click and completion (skipped / completed / unknown).
//
// It runs on the mobile ads simulation's clock, queue and settings (fill, latency, show
// failures, offline), so both networks answer on the same SDK thread. Listeners are held by
// shared_ptr: a listener outlives the request it was given to, never the other way round.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace spa::ads {

enum class ZantherInitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class ZantherLoadError { Unknown, Initialize_Failed, Internal_Error, Invalid_Argument, No_Fill, Timeout };
enum class ZantherShowError { Unknown, Not_Initialized, Not_Ready, Video_Player_Error, Invalid_Argument, No_Connection, Already_Showing, Internal_Error };
enum class ZantherShowCompletionState { SKIPPED, COMPLETED, UNKNOWN };

const char* errorName(ZantherInitializationError e);
const char* errorName(ZantherLoadError e);
const char* errorName(ZantherShowError e);

class IZantherInitializationListener {
public:
    virtual ~IZantherInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(ZantherInitializationError error, const std::string& message) = 0;
};
class IZantherLoadListener {
public:
    virtual ~IZantherLoadListener() = default;
    virtual void OnZantherAdsAdLoaded(const std::string& placementId) = 0;
    virtual void OnZantherAdsFailedToLoad(const std::string& placementId, ZantherLoadError error, const std::string& message) = 0;
};
class IZantherShowListener {
public:
    virtual ~IZantherShowListener() = default;
    virtual void OnZantherAdsShowFailure(const std::string& placementId, ZantherShowError error, const std::string& message) = 0;
    virtual void OnZantherAdsShowStart(const std::string& placementId) = 0;
    virtual void OnZantherAdsShowClick(const std::string& placementId) = 0;
    virtual void OnZantherAdsShowComplete(const std::string& placementId, ZantherShowCompletionState state) = 0;
};

namespace Zanther {
void Initialize(const std::string& gameId, bool testMode, std::shared_ptr<IZantherInitializationListener> listener);
bool isInitialized();
bool testMode();
void Load(const std::string& placementId, std::shared_ptr<IZantherLoadListener> listener = nullptr);
void Show(const std::string& placementId, std::shared_ptr<IZantherShowListener> listener);
// Forgets initialisation and loaded placements (tests).
void reset();
}  // namespace Zanther

}  // namespace spa::ads
