// The ad event logger: Logging writes the ad code's debug lines unless they are switched off
// (AdmobAdsManager::Logs); Admob_LogHelper turns ad steps into analytics events. Both are
// called from the main loop and from the ads SDK's thread, so they keep no state of their own
// and only use the thread-safe analytics service and spdlog.
#pragma once

#include <string>
#include <string_view>

namespace spa {

// Callers hand an ad step to LogSender, which gets its event name from admobEventName and passes
// it to LogGAEvent for a debug line and an analytics event. The name is worked out from the
// enumerator's numeric position by ranges and remainders, so inserting, removing or reordering
// entries can give later ones another step's name. Level events bypass the enumeration and build
// their names from a mode and a number.
enum class AdmobEvents {
    Initializing, Initialized, LoadInterstitial_High_Ecpm, LoadInterstitial_Medium_Ecpm, LoadIntersitiatial_Low_Ecpm,
    ShowInterstitial_High_Ecpm, ShowInterstitial_Medium_Ecpm, ShowIntersititial_Low_Ecpm, Interstitial_WillDisplay_High_Ecpm,
    Interstitial_WillDisplay_Medium_Ecpm, Interstitial_WillDisplay_Low_Ecpm, Interstitial_Displayed_High_Ecpm,
    Interstilial_Displayed_Medium_Ecpm, Interstital_Displayed_Low_Ecpm, Interstitial_NoInventory_High_Ecpm,
    Interstilial_NoInventory_Medium_Ecpm, Interstitial_NoInventory_Low_Ecpm, Interstitial_Closed_High_Ecpm,
    Interstitial_Closed_Medium_Ecpm, Interstitial_Closed_Low_Ecpm, Interstitial_Loaded_High_Ecpm,
    Interstitial_Loaded_Medium_Ecpm, Interstitial_Loaded_Low_Ecpm,
    // Positions 23 to 37. Loaded is the third step here but the last in the full-screen groups, so
    // banners need their own step table.
    SmallBanner_Load_HighEcpm, SmallBanner_Load_MediumEcpm, SmallBanner_Load_LowEcpm, SmallBanner_Show_HighEcpm,
    SmallBanner_Show_MediumEcpm, SmallBanner_Show_LowEcpm, SmallBanner_Loaded_HighEcpm, SmallBannner_Loaded_MediumEcpm,
    SmallBanner_Loaded_LowEcpm, SmallBanner_Displayed_HighEcpm, SmallBanner_Displayed_MediumEcpm,
    SmallBanner_Displayed_LowEcpm, SmallBanner_NoInventory_HighEcpm, SmallBanner_NoInventory_MediumEcpm,
    SmallBanner_NoInventory_LowEcpm,
    MediumBanner_Load_HighEcpm, MediumBanner_Load_MediumEcpm, MediumBanner_Load_LowEcpm, MediumBanner_Show_HighEcpm,
    MediumBanner_Show_MediumEcpm, MediumBanner_Show_LowEcpm, MediumBanner_Loaded_HighEcpm, MediumBanner_Loaded_MediumEcpm,
    MediumBanner_Loaded_LowEcpm, MediumBanner_Displayed_HighEcpm, MediumBanner_Displayed_MediumEcpm,
    MediumBanner_Displayed_LowEcpm, MediumBanner_NoInventory_HighEcpm, MediumBanner_NoInventory_MediumEcpm,
    MediumBanner_NoInventory_LowEcpm,
    // Positions 53 to 73 repeat the step order of the interstitials at 2 to 22, so both groups
    // share one table.
    LoadRewardedVideo_High_Ecpm, LoadRewardedVideo_Medium_Ecpm, LoadRewardedVideo_Low_Ecpm, ShowRewardedVideo_High_Ecpm,
    ShowRewardedVideo_Medium_Ecpm, ShowRewardedVideo_Low_Ecpm, RewardedVideo_WillDisplay_High_Ecpm,
    RewardedVideo_WillDisplay_Medium_Ecpm, RewardedVideo_WillDisplay_Low_Ecpm, RewardedVideo_Displayed_High_Ecpm,
    RewardedVideo_Displayed_Medium_Ecpm, RewardedVideo_Displayed_Low_Ecpm, RewardedVideo_NoInventory_High_Ecpm,
    RewardedVideo_NoInventory_Medium_Ecpm, RewardedVideo_NoInventory_Low_Ecpm, RewardedVideo_Closed_High_Ecpm,
    RewardedVideo_Closed_Medium_Ecpm, RewardedVideo_Closed_Low_Ecpm, RewardedVideo_Loaded_High_Ecpm,
    RewardedVideo_Loaded_Medium_Ecpm, RewardedVideo_Loaded_Low_Ecpm,
    // Positions 74 to 76 have no event name, yet they hold the places that make the next group
    // start at 77.
    RewardedAdReward_H_ECPM, RewardedAdReward_M_ECPM, RewardedAdReward_L_ECPM,
    LoadRewardedInterstitialAd_H_ECPM, LoadRewardedInterstitialAd_M_ECPM, LoadRewardedInterstitialAd_L_ECPM,
    ShowRewardedInterstitialAd_H_ECPM, ShowRewardedInterstitialAd_M_ECPM, ShowRewardedInterstitialAd_L_ECPM,
    RewardedInterstitialNoInventory_H_ECPM, RewardedInterstitialNoInventory_M_ECPM, RewardedInterstitialNoInventory_L_ECPM,
    // Positions 86 to 94 are grouped by tier first, then by step, unlike the groups above. The
    // reward entries, 88, 91 and 94, have no event name.
    RewardedInterstitialAdDisplayed_H_ECPM, RewardedInterstitialAdClosed_H_ECPM, RewardedInterstitialAdReward_H_ECPM,
    RewardedInterstitialAdDisplayed_M_ECPM, RewardedInterstitialAdClosed_M_ECPM, RewardedInterstitialAdReward_M_ECPM,
    RewardedInterstitialAdDisplayed_L_ECPM, RewardedInterstitialAdClosed_L_ECPM, RewardedInterstitialAdReward_L_ECPM,
};

// The analytics name of an event ("" for the values that send nothing, and outside 0..94).
std::string admobEventName(AdmobEvents e);

class Logging {
public:
    static void Log(std::string_view message);
};

class Admob_LogHelper {
public:
    // The name reaches analytics exactly as given; the "QX >> " mark appears only in the debug
    // line.
    static void LogGAEvent(std::string_view log);
    // An enumerator without a name is dropped before LogGAEvent, so it leaves no debug line
    // either.
    static void LogSender(AdmobEvents Log);
    // Mode "Spa" with level 3 sends LevelStarted_Spa_Level_3; the mode text goes in unchanged.
    static void MissionOrLevelStartedEventLog(std::string_view GameMode, int LevelNumber);
    static void MissionOrLevelFailEventLog(std::string_view GameMode, int LevelNumber);
    static void MissionOrLevelCompletedEventLog(std::string_view GameMode, int LevelNumber);
};

}  // namespace spa
