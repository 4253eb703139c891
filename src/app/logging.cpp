/*
 * Builds one process-wide spdlog logger that sends lines to standard error, an optional file and
 * an in-memory ring, with each sink filtering by its own level. setupLogging makes it the default
 * logger and keeps the ring in g_ring, which recentLogLines reads back; before set-up that call
 * returns an empty list.
 */
#include "app/logging.hpp"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace spa {

namespace {
std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> g_ring;
}

void setupLogging(const LogOptions& options) {
    std::vector<spdlog::sink_ptr> sinks;
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    console->set_level(spdlog::level::from_str(options.consoleLevel));
    sinks.push_back(console);
    if (!options.file.empty()) {
        try {
            // The false argument appends to an existing file. A failed open throws, and the
            // warning then goes straight to the console sink, since no logger exists yet.
            auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(options.file.string(), false);
            file->set_level(spdlog::level::debug);
            sinks.push_back(file);
        } catch (const spdlog::spdlog_ex& e) {
            console->log(spdlog::details::log_msg("spagame", spdlog::level::warn,
                                                  std::string("cannot write the log file: ") + e.what()));
        }
    }
    g_ring = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096);
    g_ring->set_level(spdlog::level::debug);
    g_ring->set_pattern("%l: %v");
    sinks.push_back(g_ring);
    auto logger = std::make_shared<spdlog::logger>("spagame", sinks.begin(), sinks.end());
    logger->set_level(spdlog::level::debug);
    // Every line reaches game.log as it is written: a crash must not take the lines before it.
    logger->flush_on(spdlog::level::trace);
    spdlog::set_default_logger(logger);
}

std::vector<std::string> recentLogLines() {
    if (!g_ring) return {};
    return g_ring->last_formatted();
}

}  // namespace spa
