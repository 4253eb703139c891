#include "platform/diagnostics.hpp"

#include <cstdio>
#include <cstdlib>

namespace spa::detail {

void assertionFailed(const char* condition, const char* file, int line, std::string_view whatToDo) {
    // Both to the log (game.log keeps it) and straight to stderr, in case the log is the fault.
    spdlog::critical("assertion failed: {} at {}:{}: {}", condition, file, line, whatToDo);
    spdlog::default_logger()->flush();
    std::fprintf(stderr, "assertion failed: %s at %s:%d: %.*s\n", condition, file, line,
                 static_cast<int>(whatToDo.size()), whatToDo.data());
    std::abort();
}

}  // namespace spa::detail
