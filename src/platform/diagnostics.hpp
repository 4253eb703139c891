// Two small tools for saying what went wrong, shared by every room.
//
// WarnOnce: content and outside input are reported once, not every frame. A component that
// can meet the same bad value on each update keeps one WarnOnce and names each distinct
// problem by a key; the first report of a key is logged, the rest are dropped. Keys are the
// problem's own words (a clip name, a field, an object path), so two different problems are
// both reported while one lasting problem is reported once.
//
// SPA_ASSERT: for programmer errors only (an invariant of our own code, never bad content or
// input, which are reported and survived). Live in the dev and asan builds (SPA_ASSERTS is
// set by their presets), compiled out of a release build. A failed assertion logs where it
// failed and what to do about it, then aborts so the fault is found where it happens.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <spdlog/spdlog.h>

namespace spa {

class WarnOnce {
public:
    // True the first time a key is seen (the caller then reports it itself).
    bool first(std::string_view key) { return seen_.emplace(key).second; }

    // Logs the warning the first time its key is seen.
    template <class... Args>
    void operator()(std::string_view key, spdlog::format_string_t<Args...> format, Args&&... args) {
        if (first(key)) spdlog::warn(format, std::forward<Args>(args)...);
    }

    bool empty() const { return seen_.empty(); }
    // Forgets what was reported (a scene reloaded reports its problems again).
    void reset() { seen_.clear(); }

private:
    std::set<std::string, std::less<>> seen_;
};

namespace detail {
[[noreturn]] void assertionFailed(const char* condition, const char* file, int line, std::string_view whatToDo);
}  // namespace detail

}  // namespace spa

#if defined(SPA_ASSERTS) && SPA_ASSERTS
#define SPA_ASSERT(condition, whatToDo)                                                   \
    do {                                                                                  \
        if (!(condition)) ::spa::detail::assertionFailed(#condition, __FILE__, __LINE__, whatToDo); \
    } while (false)
#else
#define SPA_ASSERT(condition, whatToDo) \
    do {                                \
        (void)sizeof(!(condition));     \
    } while (false)
#endif
