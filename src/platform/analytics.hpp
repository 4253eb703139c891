// The analytics service: named events appended, one JSON object per line, to
// <data-dir>/analytics.jsonl. Ad callbacks log from the ad SDK's own thread, so logging is
// thread-safe; the file is opened in append mode for each run and flushed per event, so a
// crash loses nothing that was logged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace spa {

class Analytics {
public:
    Analytics() = default;                             // keeps events in memory only
    explicit Analytics(std::filesystem::path file);    // and appends them to this file
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    void logEvent(std::string_view name);
    void logEvent(std::string_view name, std::string_view param, std::string_view value);
    // Names of the events logged in this run, in order.
    std::vector<std::string> events() const;
    const std::filesystem::path& file() const { return file_; }

private:
    void write(const std::string& line);
    mutable std::mutex mutex_;
    std::filesystem::path file_;
    std::FILE* out_ = nullptr;
    bool failed_ = false;
    std::vector<std::string> names_;
};

}  // namespace spa
