/*
 * Turns each event into one JSON line stamped with wall-clock milliseconds, keeps its name in
 * memory and appends the line to a file if there is one. Both logging calls end in the same
 * mutex-guarded step, so the names and the file share one order. When the file can't be opened or
 * written, only the file half stops and names are still collected.
 */
#include "platform/analytics.hpp"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace spa {

Analytics::Analytics(std::filesystem::path file) : file_(std::move(file)) {
    out_ = std::fopen(file_.c_str(), "a");
    if (!out_) {
        spdlog::warn("analytics: cannot open {} for appending; events are kept in memory only", file_.string());
        failed_ = true;
    }
}

Analytics::~Analytics() {
    if (out_) std::fclose(out_);
}

void Analytics::logEvent(std::string_view name) { logEvent(name, {}, {}); }

void Analytics::logEvent(std::string_view name, std::string_view param, std::string_view value) {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    nlohmann::json j;
    j["t"] = ms;
    j["event"] = std::string(name);
    if (!param.empty()) j["params"] = {{std::string(param), std::string(value)}};
    // Names come from game code and ad callbacks; dump() escapes whatever they hold.
    const std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Locked only once the line is built, so two threads may append in the opposite order to their
    // time stamps.
    std::lock_guard lock(mutex_);
    names_.emplace_back(name);
    write(line);
}

void Analytics::write(const std::string& line) {
    if (!out_) return;
    if (std::fputs(line.c_str(), out_) < 0 || std::fputc('\n', out_) == EOF || std::fflush(out_) != 0) {
        if (!failed_) spdlog::warn("analytics: writing {} failed; further events are kept in memory only", file_.string());
        failed_ = true;
        // Clearing out_ makes later writes return early and keeps the destructor from closing the
        // file twice.
        std::fclose(out_);
        out_ = nullptr;
    }
}

std::vector<std::string> Analytics::events() const {
    std::lock_guard lock(mutex_);
    return names_;
}

}  // namespace spa
