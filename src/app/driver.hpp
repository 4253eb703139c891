// The automation driver: runs a scene script line by line against a headless game and prints
// one JSON object per query on standard output. It is the project's end-to-end test interface
// and QA tool; its commands and output shapes are kept stable (README lists them).
//
// The commands are one table in driver.cpp (name, usage, handler). The driver draws and takes
// its presses through a headless front-end set up like the game's own (GameFrontend), so a
// scripted press meets what a finger would: a full-screen ad on top takes it.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/json_fwd.hpp"
#include "platform/math.hpp"

namespace spa {

class GameApp;
class GameFrontend;
class GameObject;

class Driver {
public:
    Driver(GameApp& app, std::ostream& out);
    ~Driver();
    // A script is outside input: no line may be longer, and no script larger, than these.
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;
    static constexpr std::size_t kMaxScriptBytes = 16 * 1024 * 1024;

    // Runs every line; returns the exit code (0, 1 when a command failed, 2 when the script
    // itself is refused: a line or the whole script over its cap).
    int run(std::istream& in, const std::string& label);
    // Runs one line (1-based line number for messages); false when it failed.
    bool runLine(const std::string& line, int lineNo);
    bool quitRequested() const { return quit_; }

    // Splits a script line into words; double quotes group words, \" and \\ escape.
    static bool tokenize(const std::string& line, std::vector<std::string>& out, std::string& error);

private:
    friend struct DriverCommands;
    bool exec(const std::vector<std::string>& args, std::string& error);
    void print(const Json& j);
    void frames(int n);
    std::optional<Vec2> screenPointOf(GameObject& o, std::string& error);
    std::optional<Vec2> worldToScreen(Vec2 world, std::string& error);
    Json describe(GameObject& o);

    GameApp& app_;
    std::ostream& out_;
    bool quit_ = false;
    bool failed_ = false;
    Vec2 pointer_{};
    bool held_ = false;             // the script's pointer is down
    bool pressReachedGame_ = false;  // ... and the game saw the press (no ad took it)
    std::string frontendError_;  // why there is no front-end (before frontend_: filled making it)
    std::unique_ptr<GameFrontend> frontend_;
};

}  // namespace spa
