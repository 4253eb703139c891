// Log set-up for the game and its tools: the debug log goes to standard error and to
// <data-dir>/game.log, and the latest lines are kept in memory for the automation driver's
// `log` command. Standard output is never used for logs: it belongs to the driver's JSON.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace spa {

struct LogOptions {
    std::string consoleLevel = "warn";  // what reaches standard error
    std::filesystem::path file;         // empty: no file
};

void setupLogging(const LogOptions& options);
// Lines logged since set-up (oldest first, at most the last few thousand).
std::vector<std::string> recentLogLines();

}  // namespace spa
