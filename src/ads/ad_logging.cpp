// Event names are built from their enumeration position by the naming rule the analytics
// dashboards were set up with ("Admob_" format "_" step "_" tier "_Ecpm"); the misspelt steps
// ("NoInventery") are the names those dashboards know, so they stay.
#include "ads/ad_logging.hpp"

#include <spdlog/spdlog.h>

#include <array>

#include "ads/admob_ads_manager.hpp"
#include "platform/analytics.hpp"
#include "platform/engine.hpp"

namespace spa {

namespace {

// An ad step comes in as an enumeration value and leaves as an analytics event: admobEventName
// splits the value into format, step and tier, and the loggers write a debug line before sending
// the name through the current engine. The debug line can be muted while the event still goes out.
// With no current engine the event is dropped, not queued.
constexpr std::array<const char*, 3> kTiers{"H", "M", "L"};
// Indexed by a value's distance from its group's first position, divided by three, so the order
// must match the enumerators.
constexpr std::array<const char*, 7> kFullScreenSteps{"LoadRequest", "ShowCall", "WillDisplay", "Displayed", "NoInventery", "Closed", "Loaded"};
constexpr std::array<const char*, 5> kBannerSteps{"LoadRequest", "ShowCall", "Loaded", "Displayed", "NoInventory"};
constexpr std::array<const char*, 3> kRiSteps{"LoadRequest", "ShowCall", "NoInventery"};

std::string name(const char* format, const char* step, int tier) {
    return std::string("Admob_") + format + "_" + step + "_" + kTiers[static_cast<std::size_t>(tier)] + "_Ecpm";
}

void analytics(std::string_view n) {
    if (Engine* e = Engine::currentOrNull()) e->analytics().logEvent(n);
}

}  // namespace

std::string admobEventName(AdmobEvents e) {
    const int v = static_cast<int>(e);
    if (v == 0) return "AdmobInitializing";
    if (v == 1) return "AdmobInitialized";
    auto step = [](int i) { return static_cast<std::size_t>(i); };
    // Rows of three tiers: 12 gives step (12 - 2) / 3 = 3 and tier 10 % 3 = 1, so
    // Admob_iAd_Displayed_M_Ecpm.
    if (v >= 2 && v <= 22) return name("iAd", kFullScreenSteps[step((v - 2) / 3)], (v - 2) % 3);
    if (v >= 23 && v <= 37) return name("AB", kBannerSteps[step((v - 23) / 3)], (v - 23) % 3);
    if (v >= 38 && v <= 52) return name("MB", kBannerSteps[step((v - 38) / 3)], (v - 38) % 3);
    if (v >= 53 && v <= 73) return name("rAd", kFullScreenSteps[step((v - 53) / 3)], (v - 53) % 3);
    if (v >= 77 && v <= 85) return name("riAd", kRiSteps[step((v - 77) / 3)], (v - 77) % 3);
    // Here the tier is the quotient and the step the remainder: 90 gives i = 1 and tier 4 / 3 = 1,
    // so Admob_riAd_Closed_M_Ecpm.
    if (v >= 86 && v <= 94) {
        const int i = (v - 86) % 3;
        if (i == 2) return {};
        return name("riAd", i == 0 ? "Displayed" : "Closed", (v - 86) / 3);
    }
    return {};
}

void Logging::Log(std::string_view message) {
    // True in Logs means silence. The text is passed as an argument, so braces in it are not read
    // as a format.
    if (!AdmobAdsManager::Logs.load()) spdlog::debug("{}", message);
}

void Admob_LogHelper::LogGAEvent(std::string_view log) {
    Logging::Log("QX >> " + std::string(log));
    analytics(log);
}

void Admob_LogHelper::LogSender(AdmobEvents Log) {
    const std::string n = admobEventName(Log);
    if (!n.empty()) LogGAEvent(n);
}

void Admob_LogHelper::MissionOrLevelStartedEventLog(std::string_view GameMode, int LevelNumber) {
    const std::string n = "LevelStarted_" + std::string(GameMode) + "_Level_" + std::to_string(LevelNumber);
    Logging::Log("QX >> " + n);
    analytics(n);
}

void Admob_LogHelper::MissionOrLevelFailEventLog(std::string_view GameMode, int LevelNumber) {
    // The debug line carries an extra "_Number" that the event name lacks, so the two are built
    // separately.
    Logging::Log("QX >> LevelFail_" + std::string(GameMode) + "_Level_Number_" + std::to_string(LevelNumber));
    analytics("LevelFail_" + std::string(GameMode) + "_Level_" + std::to_string(LevelNumber));
}

void Admob_LogHelper::MissionOrLevelCompletedEventLog(std::string_view GameMode, int LevelNumber) {
    const std::string n = "LevelComplete_" + std::string(GameMode) + "_Level_" + std::to_string(LevelNumber);
    Logging::Log("QX >> " + n);
    analytics(n);
}

}  // namespace spa
