// The stored keys the shell reads and writes, and the one table of the six modes.
//
// The key texts are the game's saved state on the player's device: a typo here silently
// loses a child's progress, so every shell file takes them from this one place. The modes
// are listed once, in menu order (0 ASMR ... 5 hand spa), with the three names each mode
// goes by: its unlock key, the name of its trigger on the main menu's mode row, and its
// scene. The main menu, the continue button and the tests all read the same rows.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace spa {

namespace Keys {
inline constexpr std::string_view NextScene = "NextScene";  // scene the continue button opens
inline constexpr std::string_view SceneName = "sceneName";  // scene the loading screen opens next
inline constexpr std::string_view ShowMyAd = "showMyAd";    // 5: an interstitial waits for the next menu
inline constexpr std::string_view Sound = "Sound";          // 1: effects and music muted
inline constexpr std::string_view Music = "Music";          // 1: music muted
inline constexpr std::string_view Viberate = "viberate";    // 1: haptics off
inline constexpr std::string_view CoinCounter = "CoinCounter";
inline constexpr std::string_view UnlockItemPrefix = "Unlock_Item";
// 0, 1, 2: the friend picked in character select (her place from the left); absent or any
// other value: nobody picked yet. Written on every pick; read by character select and by
// any scene that draws the player's friend.
inline constexpr std::string_view PickedFriend = "PickedFriend";

inline constexpr int Unlocked = 5;    // a mode key's "open" value
inline constexpr int AdPending = 5;   // "showMyAd": ask on arrival
inline constexpr int AdAsked = 1;     // "showMyAd": nothing pending
}  // namespace Keys

inline constexpr int kFriendCount = 3;

// The friend the player picked (0..2), or -1 when none is stored (or the stored value is not
// a friend: the store is outside input).
inline int pickedFriend(int stored) { return stored >= 0 && stored < kFriendCount ? stored : -1; }

// The scene every button-made scene change passes through.
inline constexpr std::string_view kLoadingSceneName = "FakeLoading";

struct Mode {
    std::string_view key;      // settings key; 5 = unlocked
    std::string_view trigger;  // object name of the mode on the main menu's row
    std::string_view scene;    // scene name (also the value written under "NextScene")
};

inline constexpr int kModeCount = 6;
inline constexpr std::array<Mode, kModeCount> kModes{{
    {"ASMR", "ASMR", "ASMRGame"},
    {"Facial", "FacialSPA", "FacialSPA"},
    {"BackSpa", "BackSPA", "BackSPA"},
    {"Foot", "FOotSPA", "FootSPA"},
    {"Hair", "HairSPA", "HairSPA"},
    {"Hands", "HandSPA", "HandSPA"},
}};

// The mode whose menu trigger has this name ("FOotSPA", not "FootSPA").
inline std::optional<int> modeByTrigger(std::string_view name) {
    for (int k = 0; k < kModeCount; ++k)
        if (kModes[k].trigger == name) return k;
    return std::nullopt;
}

// The mode whose scene has this name.
inline std::optional<int> modeByScene(std::string_view name) {
    for (int k = 0; k < kModeCount; ++k)
        if (kModes[k].scene == name) return k;
    return std::nullopt;
}

}  // namespace spa
