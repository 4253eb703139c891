// Runs the built game binary as a child process with fixed arguments (no shell), feeding a
// script on standard input and collecting standard output, standard error and the exit code.
// Whole-game tests use it to drive real content through the automation driver.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace spa::test {

struct GameRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    // Standard output parsed as one JSON object per line (a line that is not JSON fails the
    // caller's expectations: it appears as a string).
    std::vector<nlohmann::json> lines() const;
};

// A fresh, empty folder under the system temp folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs SPA_GAME_EXE with args; `input` goes to its standard input.
GameRun runGame(const std::vector<std::string>& args, const std::string& input = {});

// Runs a driver script headless against the source tree's content in a fresh data folder
// (or the one given), with any extra arguments.
GameRun runScript(const std::string& script, const std::filesystem::path& dataDir,
                  const std::vector<std::string>& extra = {});

}  // namespace spa::test
