// Puts a recording logger in place of spdlog's default one for the life of the object, so a
// test can check what the code under test said (and keep expected warnings off the console).
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace spa::test {

class LogCapture {
public:
    LogCapture() : previous_(spdlog::default_logger()), sink_(std::make_shared<Sink>()) {
        auto logger = std::make_shared<spdlog::logger>("test-capture", sink_);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Messages at warning level or above, oldest first.
    std::vector<std::string> warnings() const { return sink_->atLeast(spdlog::level::warn); }
    std::size_t total() const { return warnings().size(); }
    // Warnings that contain every one of the given pieces.
    int count(std::initializer_list<std::string_view> pieces) const {
        int n = 0;
        for (const std::string& w : warnings())
            n += std::all_of(pieces.begin(), pieces.end(), [&](std::string_view p) { return w.find(p) != std::string::npos; });
        return n;
    }
    // Every message as "level message" lines.
    std::string text() const { return sink_->text(); }
    void clear() { sink_->clear(); }

private:
    class Sink final : public spdlog::sinks::base_sink<std::mutex> {
    public:
        std::vector<std::string> atLeast(spdlog::level::level_enum level) {
            std::lock_guard lock(mutex_);
            std::vector<std::string> out;
            for (const auto& [lvl, msg] : records_)
                if (lvl >= level) out.push_back(msg);
            return out;
        }
        std::string text() {
            std::lock_guard lock(mutex_);
            std::string out;
            for (const auto& [lvl, msg] : records_) {
                const auto name = spdlog::level::to_string_view(lvl);
                out.append(name.data(), name.size()).append(" ").append(msg).append("\n");
            }
            return out;
        }
        void clear() {
            std::lock_guard lock(mutex_);
            records_.clear();
        }

    protected:
        void sink_it_(const spdlog::details::log_msg& msg) override {
            records_.emplace_back(msg.level, std::string(msg.payload.data(), msg.payload.size()));
        }
        void flush_() override {}

    private:
        std::vector<std::pair<spdlog::level::level_enum, std::string>> records_;
    };

    std::shared_ptr<spdlog::logger> previous_;
    std::shared_ptr<Sink> sink_;
};

}  // namespace spa::test
