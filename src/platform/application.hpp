// Game-facing facades over the running engine's services, shaped the way the game's code
// asks for them: the settings store by key, the application (quit, data folder, version,
// reachability, screen sleep), a uniform random integer.
#pragma once

#include <string>
#include <string_view>

#include "platform/analytics.hpp"
#include "platform/engine.hpp"
#include "platform/settings_store.hpp"

namespace spa {

namespace Prefs {
inline int getInt(std::string_view key, int def = 0) { return engine().settings().getInt(key, def); }
inline std::string getString(std::string_view key, std::string_view def = {}) {
    return engine().settings().getString(key, def);
}
inline void setInt(std::string_view key, int v) { engine().settings().setInt(key, v); }
inline void setString(std::string_view key, std::string_view v) { engine().settings().setString(key, v); }
inline bool hasKey(std::string_view key) { return engine().settings().hasKey(key); }
inline void save() { engine().settings().save(); }
}  // namespace Prefs

namespace Application {
inline void quit(int code = 0) { engine().quit(code); }
inline const std::string& persistentDataPath() { return engine().app().dataDir; }
inline const std::string& version() { return engine().app().version; }
inline bool internetReachable() { return engine().app().internetReachable; }
inline void setSleepTimeout(int t) { engine().app().sleepTimeout = t; }
}  // namespace Application

namespace Random {
// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
inline int range(int minInclusive, int maxExclusive) { return engine().randomRange(minInclusive, maxExclusive); }
inline float range(float minInclusive, float maxInclusive) { return engine().randomRange(minInclusive, maxInclusive); }
}  // namespace Random

}  // namespace spa
