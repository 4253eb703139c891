/*
 * Runs a text script against the game, one command a line, and prints its answers as one-line
 * JSON. A line is split into words, looked up in a table and handed to a handler that works on the
 * engine, the front-end or the simulated services. A failed command prints an error record and the
 * script goes on, but the exit code remembers it. The pointer state is shared: press sets it,
 * stepping frames repeats it to the game, drag moves it and release clears it. Frames are stepped
 * by the handlers that need them; the rest act between frames.
 */
#include "app/driver.hpp"

#include <charconv>
#include <chrono>
#include <thread>
#include <cmath>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/driver_dump.hpp"
#include "app/game_app.hpp"
#include "app/logging.hpp"
#include "crosspromo/cp_manager.hpp"
#include "crosspromo/load_cp.hpp"
#include "crosspromo/parental_gate.hpp"
#include "platform/ads_sdk.hpp"
#include "platform/analytics.hpp"
#include "platform/audio.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/frontend.hpp"
#include "platform/http.hpp"
#include "platform/physics.hpp"
#include "platform/reflection.hpp"
#include "platform/settings_store.hpp"
#include "platform/ui.hpp"
#include "platform/ui_rects.hpp"

namespace spa {

namespace {

// Floats print as their shortest readable form (0.3, not 0.30000001192092896).
Json tidy(const Json& j) {
    // Only floats are rounded here; integers fall through to the last return unchanged, so a large
    // counter keeps its digits.
    if (j.is_number_float()) {
        const double v = j.get<double>();
        // JSON has no way to write infinity or NaN, so they become null.
        if (!std::isfinite(v)) return nullptr;
        char buf[32];
        // Six significant digits are enough for a float and drop its conversion noise:
        // 0.30000001192092896 becomes the text 0.3, which is read back as the nearest double and
        // dumps as 0.3.
        std::snprintf(buf, sizeof buf, "%.6g", v);
        const double r = std::strtod(buf, nullptr);
        // Whole values turn into integers, so 2.0 prints as 2. The bound keeps the cast well
        // inside the range of a 64-bit integer, where a larger double would be undefined
        // behaviour.
        if (r == std::floor(r) && std::fabs(r) < 1e15) return static_cast<std::int64_t>(r);
        return r;
    }
    if (j.is_array()) {
        Json a = Json::array();
        for (auto& e : j) a.push_back(tidy(e));
        return a;
    }
    if (j.is_object()) {
        Json o = Json::object();
        for (auto it = j.begin(); it != j.end(); ++it) o[it.key()] = tidy(it.value());
        return o;
    }
    return j;
}

Json vec(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

// The whole text must be a finite number: "12abc" fails because parsing stops at the a, and "inf"
// or "nan" parse but are refused. The out value may be overwritten even when the result is false.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// Also fails on overflow and on trailing text: "2.5" stops at the point, so parseArg goes on to
// try it as a float.
bool parseInt(const std::string& s, long long& out) {
    const auto* b = s.data();
    const auto* e = s.data() + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// An operation argument as written in a script: a JSON literal (5, 2.5, true, "two words")
// or a bare word, taken as a string.
Json parseArg(const std::string& s) {
    // Integers are tried before floats so that 5 stays an integer and only 2.5 becomes a double; a
    // whole number too large for long long also ends up a double. The tokenizer has already
    // removed the quotes, so a quoted "5" arrives here as a number too.
    long long i = 0;
    double d = 0;
    if (parseInt(s, i)) return i;
    if (parseNumber(s, d)) return d;
    if (s == "true") return true;
    if (s == "false") return false;
    if (s == "null") return nullptr;
    return s;
}

// Bounds the frames command directly, and is also the limit on the loop in wait, whose frame count
// is not known beforehand.
constexpr int kMaxFramesPerCommand = 1'000'000;

}  // namespace

// The front-end may fail to open, in which case the driver still works: pointer commands go
// straight to the engine and shot reports frontendError_. That string is passed to open, so it
// must be constructed before frontend_, which means declared before it.
Driver::Driver(GameApp& app, std::ostream& out)
    : app_(app), out_(out), frontend_(GameFrontend::open(app, GameFrontend::Kind::Headless, frontendError_)) {}

Driver::~Driver() = default;

// Splits on spaces, tabs and carriage returns. Quotes may open in the middle of a word, so a"b c"d
// is the single word ab cd.
bool Driver::tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
    out.clear();
    std::string cur;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a backslash escapes only a quote or another backslash. Before anything
            // else it is kept, so "a\b" still has its backslash.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                cur += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            // Setting inWord at the opening quote is what lets "" produce an empty word, for
            // example an empty string for setpref.
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // The word is moved out, which leaves cur in an unspecified state; the clear that
            // follows makes it usable again.
            if (inWord) out.push_back(std::move(cur));
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (quoted) {
        error = "unterminated quote";
        return false;
    }
    if (inWord) out.push_back(std::move(cur));
    return true;
}

namespace {
// End means that nothing was left to read, while TooLong leaves the rest of the line unread, so
// the caller must stop instead of reading on.
enum class LineRead { Line, End, TooLong };
// std::getline with a cap: an endless line (a script of /dev/zero) must not eat the memory.
LineRead readLine(std::streambuf& in, std::string& line, std::size_t max, std::size_t& total) {
    line.clear();
    for (;;) {
        const int c = in.sbumpc();
        // A last line without a newline still counts as a line; End is reported only when no byte
        // came before the end of the input.
        if (c == std::char_traits<char>::eof()) return line.empty() ? LineRead::End : LineRead::Line;
        // Counts across calls and includes newlines, so the caller can bound the whole script as
        // well as one line.
        ++total;
        if (c == '\n') return LineRead::Line;
        // Tested after the newline check and before the push, so a line of exactly max bytes
        // passes and one more byte is refused.
        if (line.size() == max) return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
}
}  // namespace

// Returns 2 when a size limit stops the script, 1 when some command failed and 0 otherwise.
// failed_ is not cleared here, so a later run on the same driver still reports an earlier failure.
int Driver::run(std::istream& in, const std::string& label) {
    std::string line;
    int lineNo = 0;
    std::size_t total = 0;
    // Reading goes through the stream's buffer, byte by byte. A stream without a buffer gives null
    // and the loop never starts.
    std::streambuf* buf = in.rdbuf();
    while (!quit_ && buf) {
        const LineRead r = readLine(*buf, line, kMaxLineBytes, total);
        if (r == LineRead::End) break;
        ++lineNo;
        std::string refused;
        if (r == LineRead::TooLong)
            refused = fmt::format("the line is longer than {} bytes; the script stops here", kMaxLineBytes);
        else if (total > kMaxScriptBytes)
            refused = fmt::format("the script is larger than {} MiB; it stops here", kMaxScriptBytes >> 20);
        // Checked before runLine, so the line that crosses a limit is reported but not executed.
        if (!refused.empty()) {
            print({{"error", refused}, {"line", lineNo}});
            spdlog::error("script {}: line {}: {}", label, lineNo, refused);
            out_.flush();
            return 2;
        }
        runLine(line, lineNo);
    }
    spdlog::debug("script {} ended after {} lines", label, lineNo);
    out_.flush();
    return failed_ ? 1 : 0;
}

bool Driver::runLine(const std::string& line, int lineNo) {
    // Blank lines and lines whose first visible character is # succeed without doing anything. A #
    // further along is ordinary text, so object names may contain one.
    std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') return true;
    std::vector<std::string> args;
    std::string error;
    if (tokenize(line, args, error) && !args.empty() && exec(args, error)) return true;
    // A handler may return false without giving a reason, and the error record still needs some
    // text.
    if (error.empty()) error = "command failed";
    print({{"error", error}, {"line", lineNo}});
    failed_ = true;
    return false;
}

void Driver::print(const Json& j) {
    // The replace handler swaps invalid UTF-8 for a substitute character; the default would throw,
    // and words from the script are echoed here unchecked. An indent of -1 keeps each answer on
    // one line.
    out_ << tidy(j).dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    // Flushed at once, so a program reading the output through a pipe can react to an answer
    // before sending its next command.
    out_.flush();
}

void Driver::frames(int n) {
    for (int i = 0; i < n && !quit_; ++i) {
        // A held pointer is sent again before each frame, even when it has not moved. If an ad
        // took the press, the game gets no moves either, as it never saw the pointer go down.
        if (held_ && pressReachedGame_) app_.engine().pointerMove(pointer_);
        app_.frame();
        // A quit asked for by the game ends the script in the same way as the quit command,
        // through the flag that the loops test.
        if (app_.engine().quitRequested()) quit_ = true;
    }
}

std::optional<Vec2> Driver::worldToScreen(Vec2 world, std::string& error) {
    Camera* cam = app_.engine().mainCamera();
    if (!cam) {
        error = "the scene has no active camera";
        return std::nullopt;
    }
    // Script coordinates are two-dimensional, so the point is taken on the plane z = 0.
    return cam->worldToScreen({world.x, world.y, 0});
}

// Finds where a finger would touch the object. A UI element uses the centre of its rectangle,
// another object the centre of its collider, and one with neither its own position. An inactive
// object is an error, not a press on an empty spot.
std::optional<Vec2> Driver::screenPointOf(GameObject& o, std::string& error) {
    if (!o.activeInHierarchy()) {
        error = "object \"" + o.path() + "\" is not active";
        return std::nullopt;
    }
    if (auto* rt = o.getComponent<RectTransform>()) {
        Canvas* canvas = Canvas::of(o);
        if (!canvas) {
            error = "object \"" + o.path() + "\" is not on a canvas";
            return std::nullopt;
        }
        // The rectangle is in the element's local space and its centre need not be the origin: one
        // from (0,0) to (100,40) has its centre at (50,20). The point goes through the transform
        // first and then through the canvas to pixels.
        const Vec2 c = rt->rect().center();
        return canvas->worldToScreen(rt->transform().transformPoint({c.x, c.y, 0}));
    }
    if (auto* col = o.getComponent<Collider>()) return worldToScreen(col->worldCentre(), error);
    return worldToScreen(o.transform().position().xy(), error);
}

Json Driver::describe(GameObject& o) {
    Json j;
    j["path"] = o.path();
    j["name"] = o.name();
    j["tag"] = o.tag();
    j["active"] = o.activeSelf();
    j["activeInHierarchy"] = o.activeInHierarchy();
    j["position"] = vec(o.transform().position());
    j["localPosition"] = vec(o.transform().localPosition());
    j["scale"] = vec(o.transform().localScale());
    Json comps = Json::object();
    for (auto& c : o.components()) {
        Json cj;
        cj["enabled"] = c->enabled();
        for (const FieldInfo* f : c->classInfo().allFields()) cj[f->name] = f->get(*c);
        // Called after the bound fields, on the same object, so a component can add state that has
        // no field, and a key it assigns again replaces the field's value.
        c->describeState(cj);
        std::string key = c->className();
        // Components of the same class would overwrite each other in the object, so the second
        // gets the key Name[1], the third Name[2] and so on.
        for (int k = 1; comps.contains(key); ++k) key = c->className() + "[" + std::to_string(k) + "]";
        comps[key] = std::move(cj);
    }
    j["components"] = std::move(comps);
    return j;
}

// ---- the commands ------------------------------------------------------------------------
//
// One row per command: its name, its usage (printed as "usage: ..." when the number of words
// is wrong), how many words may follow the name, and its handler. A handler sees the whole
// line (a[0] is the name), sets error and returns false when the command fails. Handlers are
// members of DriverCommands, a friend of Driver, so a new command is a handler here and one row
// in the table.

struct DriverCommands {
    using Args = std::vector<std::string>;
    using Handler = bool (*)(Driver& d, const Args& a, std::string& error);
    struct Row {
        std::string_view name;
        std::string_view usage;
        std::size_t minArgs, maxArgs;  // words after the name
        Handler run;
    };
    // Defined after the table, because the rows need the handlers' addresses while drag and ads
    // need their rows for the usage text.
    static const Row* find(std::string_view name);

    static GameObject* object(Driver& d, const std::string& path, std::string& error) {
        GameObject* o = d.app_.engine().findByPath(path);
        // On null the error is already set, so callers can return false straight away.
        if (!o) error = "no object at path \"" + path + "\"";
        return o;
    }
    // Presses at a screen point through the front-end, as a finger on the glass would: a
    // full-screen ad on top takes the press (and its release) from the game.
    static void pressAt(Driver& d, Vec2 p) {
        // The driver counts the pointer as held whoever takes the press, so a script's press, drag
        // and release stay valid in sequence even when an ad is on top.
        d.pointer_ = p;
        d.held_ = true;
        Engine& e = d.app_.engine();
        if (d.frontend_) {
            d.pressReachedGame_ = d.frontend_->get().press(e, p);
        } else {  // no front-end (it could not be made: out of memory): straight to the game
            e.pointerDown(p);
            d.pressReachedGame_ = true;
        }
    }
    static void releaseHeld(Driver& d) {
        d.held_ = false;
        // The up is sent only if the game received the down; otherwise it would see a release
        // without a press. The flag is then cleared for the next press.
        if (d.pressReachedGame_) d.app_.engine().pointerUp(d.pointer_);
        d.pressReachedGame_ = false;
    }

    static bool load(Driver& d, const Args& a, std::string& error) {
        return d.app_.engine().loadSceneNow(a[1], &error);
    }

    static bool frames(Driver& d, const Args& a, std::string& error) {
        long long k = 0;
        if (!parseInt(a[1], k) || k < 0 || k > kMaxFramesPerCommand) {
            error = "frames: N must be a whole number from 0 to 1000000";
            return false;
        }
        d.frames(static_cast<int>(k));
        return true;
    }

    static bool wait(Driver& d, const Args& a, std::string& error) {
        Engine& e = d.app_.engine();
        double s = 0;
        if (!parseNumber(a[1], s) || s < 0 || s > 86400) {
            error = "wait: SECONDS must be a number from 0 to 86400";
            return false;
        }
        // With a time scale of zero the game clock stands still and the target would never be
        // reached.
        if (s > 0 && e.clock().timeScale <= 0) {
            error = "wait: game time is frozen (time scale 0); use frames";
            return false;
        }
        // The target is a point in game time, so the wait ends on the first frame at or past it,
        // and a different time scale changes how many frames that takes.
        const Ticks target = e.clock().gameTime + secondsToTicks(s);
        // The game may freeze its own time during the wait, after the check above; the guard then
        // ends the loop after a million frames.
        int guard = 0;
        while (e.clock().gameTime < target && !d.quit_ && guard++ < kMaxFramesPerCommand) d.frames(1);
        return true;
    }

    static bool timescale(Driver&, const Args& a, std::string& error) {
        double s = 0;
        if (!parseNumber(a[1], s) || s < 0 || s > 100) {
            error = "timescale: X must be a number from 0 to 100";
            return false;
        }
        Time::setTimeScale(static_cast<float>(s));
        return true;
    }

    static bool press(Driver& d, const Args& a, std::string& error) {
        if (d.held_) {
            error = "press: the pointer is already down (release first)";
            return false;
        }
        std::optional<Vec2> p;
        double x = 0, y = 0;
        // The size includes the command's name, so three words mean a pair of world coordinates
        // and two mean an object path.
        if (a.size() == 3) {
            if (!parseNumber(a[1], x) || !parseNumber(a[2], y)) {
                error = "press: X and Y must be numbers (world units)";
                return false;
            }
            p = d.worldToScreen({static_cast<float>(x), static_cast<float>(y)}, error);
        } else if (GameObject* o = object(d, a[1], error)) {
            p = d.screenPointOf(*o, error);
        }
        if (!p) return false;
        pressAt(d, *p);
        // One frame is stepped so that the game handles the press before the next command looks at
        // the result.
        d.frames(1);
        return true;
    }

    static bool drag(Driver& d, const Args& a, std::string& error) {
        const std::size_t n = a.size();
        if (!d.held_) {
            error = "drag: the pointer is not down (press first)";
            return false;
        }
        std::optional<Vec2> target;
        double seconds = 0, x = 0, y = 0;
        std::size_t secondsArg = 0;
        // Two leading numbers mean a point, which is tried first: "drag 3 4" goes to (3,4), "drag
        // 3 4 2" takes two seconds over it, and "drag Tool 2" is an object with a duration. An
        // object whose path is itself a number cannot be followed by a duration.
        if (n >= 3 && parseNumber(a[1], x) && parseNumber(a[2], y)) {
            target = d.worldToScreen({static_cast<float>(x), static_cast<float>(y)}, error);
            // Index 0 is the command's name, so it can stand for "no duration given", which leaves
            // seconds at 0.
            secondsArg = n == 4 ? 3 : 0;
        } else if (n <= 3) {
            if (GameObject* o = object(d, a[1], error)) target = d.screenPointOf(*o, error);
            secondsArg = n == 3 ? 2 : 0;
        } else {
            // Three words that do not start with two numbers match neither form, although their
            // count passed the table's check.
            error = "usage: " + std::string(find("drag")->usage);
        }
        if (!target) return false;
        if (secondsArg && (!parseNumber(a[secondsArg], seconds) || seconds < 0 || seconds > 3600)) {
            error = "drag: SECONDS must be a number from 0 to 3600";
            return false;
        }
        const Vec2 from = d.pointer_;
        // One step per frame, at least one: 0.5 seconds with a frame time of 0.02 gives 25 steps,
        // and no duration gives a single jump.
        const int steps = std::max(1, static_cast<int>(std::lround(seconds / d.app_.options().frameTime)));
        for (int i = 1; i <= steps && !d.quit_; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            // Each position is worked out from the start instead of added to the last, so rounding
            // does not build up. The target was fixed before the first frame; an object that moves
            // meanwhile is not followed.
            d.pointer_ = from + (*target - from) * t;
            d.frames(1);
        }
        return true;
    }

    static bool release(Driver& d, const Args&, std::string& error) {
        if (!d.held_) {
            error = "release: the pointer is not down";
            return false;
        }
        releaseHeld(d);
        d.frames(1);
        return true;
    }

    static bool tap(Driver& d, const Args& a, std::string& error) {
        if (d.held_) {
            error = "tap: the pointer is already down (release first)";
            return false;
        }
        GameObject* o = object(d, a[1], error);
        if (!o) return false;
        auto p = d.screenPointOf(*o, error);
        if (!p) return false;
        // Down and up are both sent before the frame, so no pointer move comes between them.
        pressAt(d, *p);
        releaseHeld(d);
        d.frames(1);
        return true;
    }

    // A key by the name a script gives it; only the back key (escape) means anything to the game.
    static bool key(Driver& d, const Args& a, std::string& error) {
        if (a[1] != "escape") {
            error = "key: the only key is escape";
            return false;
        }
        const std::string how = a.size() > 2 ? a[2] : "tap";
        constexpr int kEscape = 27;
        if (how == "down") {
            // The key stays held over the following commands until a script line sends it up.
            d.app_.engine().setKeyHeld(kEscape, true);
        } else if (how == "up") {
            d.app_.engine().setKeyHeld(kEscape, false);
        } else if (how == "tap") {  // down and up before the next frame
            d.app_.engine().setKeyHeld(kEscape, true);
            d.app_.engine().setKeyHeld(kEscape, false);
        } else {
            error = "key: write down, up or tap";
            return false;
        }
        d.frames(1);
        return true;
    }

    static bool call(Driver& d, const Args& a, std::string& error) {
        GameObject* o = object(d, a[1], error);
        if (!o) return false;
        // Split at the first dot, so anything after it, further dots included, belongs to the
        // operation's name.
        const auto dot = a[2].find('.');
        if (dot == std::string::npos) {
            error = "call: write COMPONENT.OPERATION";
            return false;
        }
        const std::string type = a[2].substr(0, dot), op = a[2].substr(dot + 1);
        Component* c = o->getComponent(type);
        if (!c) {
            error = "object \"" + o->path() + "\" has no " + type;
            return false;
        }
        // callOperation answers with an error text that is empty on success. A missing argument is
        // passed as a JSON null, the same as the word null.
        error = callOperation(*c, op, a.size() == 4 ? parseArg(a[3]) : Json());
        return error.empty();
    }

    static bool get(Driver& d, const Args& a, std::string& error) {
        GameObject* o = object(d, a[1], error);
        if (!o) return false;
        if (a.size() == 2) {
            d.print(d.describe(*o));
            return true;
        }
        const auto dot = a[2].find('.');
        if (dot == std::string::npos) {
            error = "get: write COMPONENT.FIELD";
            return false;
        }
        const std::string type = a[2].substr(0, dot), field = a[2].substr(dot + 1);
        Component* c = o->getComponent(type);
        if (!c) {
            error = "object \"" + o->path() + "\" has no " + type;
            return false;
        }
        Json value;
        // Looked up in a fixed order: a bound field, then the enabled flag, then the state the
        // component describes. A bound field named enabled therefore wins over the flag.
        if (const FieldInfo* f = c->classInfo().field(field)) {
            value = f->get(*c);
        } else if (field == "enabled") {
            value = c->enabled();
        } else {
            Json state;
            c->describeState(state);
            if (!state.is_object() || !state.contains(field)) {
                error = type + " has no field \"" + field + "\"";
                return false;
            }
            value = state[field];
        }
        d.print({{"path", o->path()}, {"field", a[2]}, {"value", value}});
        return true;
    }

    static bool findObjects(Driver& d, const Args& a, std::string&) {
        Json paths = Json::array();
        const std::string& q = a[1];
        for (GameObject* o : d.app_.engine().allObjects(true)) {
            bool hit;
            // A search from position 0 that finds its text at 0 is a prefix test; 4 and 5 are the
            // lengths of the two prefixes. An object whose own name starts with tag: or type:
            // cannot be found by name.
            if (q.rfind("tag:", 0) == 0) hit = o->tag() == q.substr(4);
            else if (q.rfind("type:", 0) == 0) hit = o->getComponent(q.substr(5)) != nullptr;
            else hit = o->name() == q;
            if (hit) paths.push_back(o->path());
        }
        // No match is not a failure: the answer has an empty list, so a script can check that
        // something is gone.
        d.print({{"find", q}, {"paths", paths}});
        return true;
    }

    static bool pref(Driver& d, const Args& a, std::string&) {
        // An unknown key stays null in the answer and does not fail the command.
        Json value = nullptr;
        for (auto& entry : d.app_.engine().settings().entries())
            if (entry.key == a[1]) value = entry.isInt ? Json(entry.intValue) : Json(entry.stringValue);
        Json answer{{"pref", a[1]}, {"value", value}};
        // A store that lost its file says so: the value is real for this run only.
        if (!d.app_.engine().settings().isPersistent()) answer["stored"] = false;
        d.print(answer);
        return true;
    }

    static bool setpref(Driver& d, const Args& a, std::string& error) {
        SettingsStore& settings = d.app_.engine().settings();
        if (a[2] == "int") {
            long long v = 0;
            // Checked before the cast, because parseInt accepts 64-bit values that would not fit
            // the setting.
            if (!parseInt(a[3], v) || v < INT32_MIN || v > INT32_MAX) {
                error = "setpref: N must be a 32-bit whole number";
                return false;
            }
            settings.setInt(a[1], static_cast<int>(v));
        } else if (a[2] == "string") {
            settings.setString(a[1], a[3]);
        } else {
            error = "setpref: the kind is int or string";
            return false;
        }
        return true;
    }

    static bool scene(Driver& d, const Args&, std::string&) {
        d.print({{"scene", d.app_.engine().activeSceneName()}});
        return true;
    }

    static bool events(Driver& d, const Args&, std::string&) {
        d.print({{"events", d.app_.engine().analytics().events()}});
        return true;
    }

    // ads: what the simulated ads show; ads close: the full-screen ad's close button;
    // ads consent agree|decline: answer the consent form on screen; ads layout: the banners'
    // rectangles with the UI rectangles they keep clear of; ads SETTINGS: change the
    // simulation's settings from now on (docs/ads.md).
    static Json pixelRect(float x, float y, float w, float h) { return Json::array({x, y, w, h}); }
    static bool ads(Driver& d, const Args& a, std::string& error) {
        auto& sim = ads::Simulation::instance();
        // Shared by the bare command and layout. Without a front-end it gives an empty list.
        auto banners = [&d] {
            std::vector<ads::BannerOnScreen> on;
            if (d.frontend_) on = d.frontend_->banners();
            Json out = Json::array();
            for (const auto& b : on)
                out.push_back({{"unit", b.banner->unit()}, {"position", static_cast<int>(b.banner->position())},
                               {"filled", b.banner->filled()}, {"rect", pixelRect(b.rect.x, b.rect.y, b.rect.w, b.rect.h)}});
            return out;
        };
        if (a.size() == 1) {
            static const char* const kConsent[] = {"unknown", "notrequired", "required", "obtained"};
            const auto fs = sim.fullScreenShowing();
            const auto answer = sim.consentAnswer();
            // The status is clamped to the table's four entries, so an unexpected value cannot
            // index past its end. The answer has three states: agree, decline, or null when none
            // is recorded.
            Json consent{{"status", kConsent[std::clamp(static_cast<int>(sim.consent()), 0, 3)]},
                         {"form", sim.consentFormShowing()},
                         {"answer", answer ? Json(*answer ? "agree" : "decline") : Json(nullptr)}};
            d.print({{"ads", {{"fullScreen", fs ? Json(fs->unit()) : Json(nullptr)}, {"banners", banners()},
                              {"queued", sim.queued()}, {"consent", consent}, {"bannerTaps", sim.bannerTaps()},
                              {"audioDucked", audioBackend().ducked()}}}});
            return true;
        }
        // The sub-words are tested before the settings text, so a settings string equal to one of
        // them would not reach the parser.
        if (a[1] == "close" && a.size() == 2) {
            sim.closeFullScreen();
            return true;
        }
        if (a[1] == "layout" && a.size() == 2) {
            Json ui = Json::array();
            if (d.frontend_)
                for (const auto& r : d.frontend_->uiRects())
                    ui.push_back({{"path", r.path}, {"kind", r.kind}, {"rect", pixelRect(r.x, r.y, r.w, r.h)}});
            // Pressable things in the world join the same list as the UI elements, so a reader can
            // compare the banners with both.
            for (const auto& r : pressableWorldRects(d.app_.engine()))
                ui.push_back({{"path", r.path}, {"kind", r.kind}, {"rect", pixelRect(r.x, r.y, r.w, r.h)}});
            const Vec2 s = d.app_.engine().screenSize();
            d.print({{"layout", {{"screen", Json::array({s.x, s.y})}, {"banners", banners()}, {"ui", ui}}}});
            return true;
        }
        if (a[1] == "consent") {
            if (a.size() != 3 || (a[2] != "agree" && a[2] != "decline")) {
                error = "usage: ads consent agree|decline";
                return false;
            }
            if (!sim.answerConsent(a[2] == "agree")) {
                error = "ads consent: no consent form is on screen";
                return false;
            }
            return true;
        }
        if (a.size() != 2) {
            error = "usage: " + std::string(find("ads")->usage);
            return false;
        }
        // Parsing works on a copy of the current settings, so a text that is refused leaves the
        // simulation as it was.
        ads::AdSimSettings s = sim.settings();
        const bool wasOff = s.off;
        if (!ads::parseAdSimSettings(a[1], s, error)) return false;
        if (s.off != wasOff) {
            error = "ads: ads are switched off or on only at start (--ads off)";
            return false;
        }
        sim.configure(s);
        // The game reads reachability from its own flag, which must be updated together with the
        // simulation or the two would disagree.
        d.app_.engine().app().internetReachable = !s.offline && !s.off;
        return true;
    }

    // screen W H: the headless screen's size in pixels from now on (a phone's shape, say).
    static bool screen(Driver& d, const Args& a, std::string& error) {
        long long w = 0, h = 0;
        if (!parseInt(a[1], w) || !parseInt(a[2], h) || w < 16 || h < 16 || w > 8192 || h > 8192) {
            error = "screen: W and H must be whole numbers of pixels from 16 to 8192";
            return false;
        }
        d.app_.engine().setScreenSize({static_cast<float>(w), static_cast<float>(h)});
        Canvas::refreshAll(d.app_.engine());  // presses and queries map through the new size at once
        return true;
    }

    static bool log(Driver& d, const Args&, std::string&) {
        Json lines = Json::array();
        // Copied on purpose: the loop trims line ends from its own string, not from the log's.
        for (std::string l : recentLogLines()) {
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            lines.push_back(l);
        }
        d.print({{"log", lines}});
        return true;
    }

    static bool shot(Driver& d, const Args& a, std::string& error) {
        if (!d.frontend_) {
            error = "shot: " + d.frontendError_;
            return false;
        }
        Frontend& fe = d.frontend_->get();
        // Drawn here without stepping a frame, so the picture shows the state the last command
        // left.
        fe.draw(d.app_.engine());
        if (!fe.saveScreenshot(a[1], error)) {
            error = "shot: " + error;
            return false;
        }
        return true;
    }

    static bool dump(Driver& d, const Args& a, std::string& error) { return dumpScene(d.app_, a[1], error); }

    // promo: the promotion records (picture, link), every tile's state and the parental gate.
    static bool promo(Driver& d, const Args&, std::string&) {
        Json out = Json::object();
        const auto state = [](const Component& c) {
            Json j = Json::object();
            // The path and the active flag are written after the component's own state, so they
            // win if it uses the same keys.
            c.describeState(j);
            j["path"] = c.gameObject().path();
            j["active"] = c.gameObject().activeInHierarchy();
            return j;
        };
        out["manager"] = cpManager::get() ? state(*cpManager::get()) : Json(nullptr);
        Json tiles = Json::array();
        for (LoadCp* t : d.app_.engine().findObjectsOfType<LoadCp>(true)) tiles.push_back(state(*t));
        out["tiles"] = tiles;
        out["gate"] = ParentalGate::find() ? state(*ParentalGate::find()) : Json(nullptr);
        d.print({{"promo", out}});
        return true;
    }

    // opened: the links opened so far (recorded, not opened, without a window).
    static bool opened(Driver& d, const Args&, std::string&) {
        d.print({{"opened", web::openedLinks()}});
        return true;
    }

    // webwait [SECONDS]: frames, a few real milliseconds apart, until no web request is in
    // flight and no result waits for the main loop (a few frames in a row), or SECONDS of
    // real time (default 5) have passed. Downloads take real time; headless frames do not.
    static bool webwait(Driver& d, const Args& a, std::string& error) {
        double limit = 5;
        if (a.size() > 1 && (!parseNumber(a[1], limit) || limit < 0 || limit > 600)) {
            error = "webwait: SECONDS must be a number from 0 to 600";
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        // Counts idle frames in a row; a busy one sets it back to 0. One idle frame is not enough,
        // because the code that handles a result may start another request a little later.
        int quiet = 0;
        while (quiet < 4 && !d.quit_ && std::chrono::steady_clock::now() < deadline) {
            d.frames(1);
            const bool still = web::Client::shared().stats().inFlight == 0 && ads::MainLoopExecutor::instance().pending() == 0;
            quiet = still ? quiet + 1 : 0;
            // Sleeping only while something is pending gives the transfer real time without
            // spinning, and lets the final idle frames pass at full speed. Running into the
            // deadline is not an error.
            if (!still) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // web: the last web requests and their outcome; web SETTINGS: new request bounds.
    static bool webRequests(Driver& d, const Args& a, std::string& error) {
        if (a.size() > 1) {
            // Starts from the limits in force and stores them only after the text has parsed, so a
            // bad one changes nothing.
            web::Limits l = web::Client::shared().limits();
            if (!web::parseLimits(a[1], l, error)) return false;
            web::Client::shared().setLimits(l);
            return true;
        }
        Json list = Json::array();
        for (const web::RequestRecord& r : web::Client::shared().history())
            list.push_back({{"url", r.url}, {"kind", r.kind == web::Kind::Picture ? "picture" : "text"}, {"done", r.done},
                            {"ok", r.ok}, {"status", r.status}, {"error", r.error}, {"bytes", r.bytes}});
        d.print({{"web", list}});
        return true;
    }

    static bool quit(Driver& d, const Args&, std::string&) {
        // Only sets the flag: run reads no further line once this one returns.
        d.quit_ = true;
        return true;
    }
};

namespace {

// The README's driver table lists these; keep the two in step.
constexpr DriverCommands::Row kCommands[] = {
    {"load", "load SCENE", 1, 1, &DriverCommands::load},
    {"frames", "frames N", 1, 1, &DriverCommands::frames},
    {"wait", "wait SECONDS", 1, 1, &DriverCommands::wait},
    {"timescale", "timescale X", 1, 1, &DriverCommands::timescale},
    {"press", "press PATH | press X Y", 1, 2, &DriverCommands::press},
    {"drag", "drag X Y [SECONDS] | drag PATH [SECONDS]", 1, 3, &DriverCommands::drag},
    {"release", "release", 0, 0, &DriverCommands::release},
    {"tap", "tap PATH", 1, 1, &DriverCommands::tap},
    {"key", "key escape [down|up|tap]", 1, 2, &DriverCommands::key},
    {"call", "call PATH COMPONENT.OPERATION [ARG]", 2, 3, &DriverCommands::call},
    {"get", "get PATH [COMPONENT.FIELD]", 1, 2, &DriverCommands::get},
    {"find", "find NAME | find tag:TAG | find type:COMPONENT", 1, 1, &DriverCommands::findObjects},
    {"pref", "pref KEY", 1, 1, &DriverCommands::pref},
    {"setpref", "setpref KEY int N | setpref KEY string TEXT", 3, 3, &DriverCommands::setpref},
    {"scene", "scene", 0, 0, &DriverCommands::scene},
    {"events", "events", 0, 0, &DriverCommands::events},
    {"ads", "ads [close|layout|consent agree|consent decline|SETTINGS]", 0, 2, &DriverCommands::ads},
    {"screen", "screen W H", 2, 2, &DriverCommands::screen},
    {"log", "log", 0, 0, &DriverCommands::log},
    {"shot", "shot FILE", 1, 1, &DriverCommands::shot},
    {"dump", "dump FILE", 1, 1, &DriverCommands::dump},
    {"promo", "promo", 0, 0, &DriverCommands::promo},
    {"opened", "opened", 0, 0, &DriverCommands::opened},
    {"web", "web [SETTINGS]", 0, 1, &DriverCommands::webRequests},
    {"webwait", "webwait [SECONDS]", 0, 1, &DriverCommands::webwait},
    {"quit", "quit", 0, 0, &DriverCommands::quit},
};

}  // namespace

const DriverCommands::Row* DriverCommands::find(std::string_view name) {
    // The match is exact and case-sensitive. drag and ads use the result without a null check, so
    // their rows must keep those names.
    for (const Row& row : kCommands)
        if (row.name == name) return &row;
    return nullptr;
}

bool Driver::exec(const std::vector<std::string>& a, std::string& error) {
    // Needs at least one word, which runLine makes sure of before calling.
    const DriverCommands::Row* row = DriverCommands::find(a[0]);
    if (!row) {
        error = "unknown command \"" + a[0] + "\"";
        return false;
    }
    const std::size_t words = a.size() - 1;
    // The handlers rely on this check when they index their words: setpref reads a[3] because its
    // row demands three. Lowering a row's minimum means adding a size check to its handler.
    if (words < row->minArgs || words > row->maxArgs) {
        error = "usage: " + std::string(row->usage);
        return false;
    }
    return row->run(*this, a, error);
}

}  // namespace spa
