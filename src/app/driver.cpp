#include "app/driver.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/driver_dump.hpp"
#include "app/game_app.hpp"
#include "app/logging.hpp"
#include "platform/ads_sdk.hpp"
#include "platform/analytics.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/frontend.hpp"
#include "platform/physics.hpp"
#include "platform/reflection.hpp"
#include "platform/settings_store.hpp"
#include "platform/ui.hpp"

namespace spa {

namespace {

// Floats print as their shortest readable form (0.3, not 0.30000001192092896).
Json tidy(const Json& j) {
    if (j.is_number_float()) {
        const double v = j.get<double>();
        if (!std::isfinite(v)) return nullptr;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", v);
        const double r = std::strtod(buf, nullptr);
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

bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool parseInt(const std::string& s, long long& out) {
    const auto* b = s.data();
    const auto* e = s.data() + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// An operation argument as written in a script: a JSON literal (5, 2.5, true, "two words")
// or a bare word, taken as a string.
Json parseArg(const std::string& s) {
    long long i = 0;
    double d = 0;
    if (parseInt(s, i)) return i;
    if (parseNumber(s, d)) return d;
    if (s == "true") return true;
    if (s == "false") return false;
    if (s == "null") return nullptr;
    return s;
}

constexpr int kMaxFramesPerCommand = 1'000'000;

}  // namespace

Driver::Driver(GameApp& app, std::ostream& out) : app_(app), out_(out) {}

bool Driver::tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
    out.clear();
    std::string cur;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                cur += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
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

int Driver::run(std::istream& in, const std::string& label) {
    std::string line;
    int lineNo = 0;
    while (!quit_ && std::getline(in, line)) {
        ++lineNo;
        runLine(line, lineNo);
    }
    spdlog::debug("script {} ended after {} lines", label, lineNo);
    out_.flush();
    return failed_ ? 1 : 0;
}

bool Driver::runLine(const std::string& line, int lineNo) {
    std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') return true;
    std::vector<std::string> args;
    std::string error;
    if (tokenize(line, args, error) && !args.empty() && exec(args, error)) return true;
    if (error.empty()) error = "command failed";
    print({{"error", error}, {"line", lineNo}});
    failed_ = true;
    return false;
}

void Driver::print(const Json& j) {
    out_ << tidy(j).dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    out_.flush();
}

void Driver::frames(int n) {
    for (int i = 0; i < n && !quit_; ++i) {
        if (held_) app_.engine().pointerMove(pointer_);
        app_.frame();
        if (app_.engine().quitRequested()) quit_ = true;
    }
}

std::optional<Vec2> Driver::worldToScreen(Vec2 world, std::string& error) {
    Camera* cam = app_.engine().mainCamera();
    if (!cam) {
        error = "the scene has no active camera";
        return std::nullopt;
    }
    return cam->worldToScreen({world.x, world.y, 0});
}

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
        c->describeState(cj);
        std::string key = c->className();
        for (int k = 1; comps.contains(key); ++k) key = c->className() + "[" + std::to_string(k) + "]";
        comps[key] = std::move(cj);
    }
    j["components"] = std::move(comps);
    return j;
}

bool Driver::exec(const std::vector<std::string>& a, std::string& error) {
    Engine& e = app_.engine();
    const std::string& cmd = a[0];
    const std::size_t n = a.size();
    auto need = [&](std::size_t lo, std::size_t hi, const char* usage) {
        if (n < lo || n > hi) {
            error = std::string("usage: ") + usage;
            return false;
        }
        return true;
    };
    auto object = [&](const std::string& path) -> GameObject* {
        GameObject* o = e.findByPath(path);
        if (!o) error = "no object at path \"" + path + "\"";
        return o;
    };

    if (cmd == "load") {
        if (!need(2, 2, "load SCENE")) return false;
        std::string err;
        if (!e.loadSceneNow(a[1], &err)) {
            error = err;
            return false;
        }
        return true;
    }
    if (cmd == "frames") {
        long long k = 0;
        if (!need(2, 2, "frames N")) return false;
        if (!parseInt(a[1], k) || k < 0 || k > kMaxFramesPerCommand) {
            error = "frames: N must be a whole number from 0 to 1000000";
            return false;
        }
        frames(static_cast<int>(k));
        return true;
    }
    if (cmd == "wait") {
        double s = 0;
        if (!need(2, 2, "wait SECONDS")) return false;
        if (!parseNumber(a[1], s) || s < 0 || s > 86400) {
            error = "wait: SECONDS must be a number from 0 to 86400";
            return false;
        }
        if (s > 0 && e.clock().timeScale <= 0) {
            error = "wait: game time is frozen (time scale 0); use frames";
            return false;
        }
        const Ticks target = e.clock().gameTime + secondsToTicks(s);
        int guard = 0;
        while (e.clock().gameTime < target && !quit_ && guard++ < kMaxFramesPerCommand) frames(1);
        return true;
    }
    if (cmd == "timescale") {
        double s = 0;
        if (!need(2, 2, "timescale X")) return false;
        if (!parseNumber(a[1], s) || s < 0 || s > 100) {
            error = "timescale: X must be a number from 0 to 100";
            return false;
        }
        Time::setTimeScale(static_cast<float>(s));
        return true;
    }
    if (cmd == "press") {
        if (!need(2, 3, "press PATH | press X Y")) return false;
        if (held_) {
            error = "press: the pointer is already down (release first)";
            return false;
        }
        std::optional<Vec2> p;
        double x = 0, y = 0;
        if (n == 3) {
            if (!parseNumber(a[1], x) || !parseNumber(a[2], y)) {
                error = "press: X and Y must be numbers (world units)";
                return false;
            }
            p = worldToScreen({static_cast<float>(x), static_cast<float>(y)}, error);
        } else if (GameObject* o = object(a[1])) {
            p = screenPointOf(*o, error);
        }
        if (!p) return false;
        pointer_ = *p;
        held_ = true;
        e.pointerDown(pointer_);
        frames(1);
        return true;
    }
    if (cmd == "drag") {
        if (!need(2, 4, "drag X Y [SECONDS] | drag PATH [SECONDS]")) return false;
        if (!held_) {
            error = "drag: the pointer is not down (press first)";
            return false;
        }
        std::optional<Vec2> target;
        double seconds = 0, x = 0, y = 0;
        std::size_t secondsArg = 0;
        if (n >= 3 && parseNumber(a[1], x) && parseNumber(a[2], y)) {
            target = worldToScreen({static_cast<float>(x), static_cast<float>(y)}, error);
            secondsArg = n == 4 ? 3 : 0;
        } else if (n <= 3) {
            if (GameObject* o = object(a[1])) target = screenPointOf(*o, error);
            secondsArg = n == 3 ? 2 : 0;
        } else {
            error = "usage: drag X Y [SECONDS] | drag PATH [SECONDS]";
        }
        if (!target) return false;
        if (secondsArg && (!parseNumber(a[secondsArg], seconds) || seconds < 0 || seconds > 3600)) {
            error = "drag: SECONDS must be a number from 0 to 3600";
            return false;
        }
        const Vec2 from = pointer_;
        const int steps = std::max(1, static_cast<int>(std::lround(seconds / app_.options().frameTime)));
        for (int i = 1; i <= steps && !quit_; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            pointer_ = from + (*target - from) * t;
            frames(1);
        }
        return true;
    }
    if (cmd == "release") {
        if (!need(1, 1, "release")) return false;
        if (!held_) {
            error = "release: the pointer is not down";
            return false;
        }
        held_ = false;
        e.pointerUp(pointer_);
        frames(1);
        return true;
    }
    if (cmd == "tap") {
        if (!need(2, 2, "tap PATH")) return false;
        if (held_) {
            error = "tap: the pointer is already down (release first)";
            return false;
        }
        GameObject* o = object(a[1]);
        if (!o) return false;
        auto p = screenPointOf(*o, error);
        if (!p) return false;
        pointer_ = *p;
        e.pointerDown(*p);
        e.pointerUp(*p);
        frames(1);
        return true;
    }
    if (cmd == "call") {
        if (!need(3, 4, "call PATH COMPONENT.OPERATION [ARG]")) return false;
        GameObject* o = object(a[1]);
        if (!o) return false;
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
        error = callOperation(*c, op, n == 4 ? parseArg(a[3]) : Json());
        return error.empty();
    }
    if (cmd == "get") {
        if (!need(2, 3, "get PATH [COMPONENT.FIELD]")) return false;
        GameObject* o = object(a[1]);
        if (!o) return false;
        if (n == 2) {
            print(describe(*o));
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
        print({{"path", o->path()}, {"field", a[2]}, {"value", value}});
        return true;
    }
    if (cmd == "find") {
        if (!need(2, 2, "find NAME | find tag:TAG | find type:COMPONENT")) return false;
        Json paths = Json::array();
        const std::string& q = a[1];
        for (GameObject* o : e.allObjects(true)) {
            bool hit;
            if (q.rfind("tag:", 0) == 0) hit = o->tag() == q.substr(4);
            else if (q.rfind("type:", 0) == 0) hit = o->getComponent(q.substr(5)) != nullptr;
            else hit = o->name() == q;
            if (hit) paths.push_back(o->path());
        }
        print({{"find", q}, {"paths", paths}});
        return true;
    }
    if (cmd == "pref") {
        if (!need(2, 2, "pref KEY")) return false;
        Json value = nullptr;
        for (auto& entry : e.settings().entries())
            if (entry.key == a[1]) value = entry.isInt ? Json(entry.intValue) : Json(entry.stringValue);
        print({{"pref", a[1]}, {"value", value}});
        return true;
    }
    if (cmd == "setpref") {
        if (!need(4, 4, "setpref KEY int N | setpref KEY string TEXT")) return false;
        if (a[2] == "int") {
            long long v = 0;
            if (!parseInt(a[3], v) || v < INT32_MIN || v > INT32_MAX) {
                error = "setpref: N must be a 32-bit whole number";
                return false;
            }
            e.settings().setInt(a[1], static_cast<int>(v));
        } else if (a[2] == "string") {
            e.settings().setString(a[1], a[3]);
        } else {
            error = "setpref: the kind is int or string";
            return false;
        }
        return true;
    }
    if (cmd == "scene") {
        if (!need(1, 1, "scene")) return false;
        print({{"scene", e.activeSceneName()}});
        return true;
    }
    if (cmd == "events") {
        if (!need(1, 1, "events")) return false;
        print({{"events", e.analytics().events()}});
        return true;
    }
    if (cmd == "ads") {
        // ads: what the simulated ads show; ads close: the full-screen ad's close button;
        // ads SETTINGS: change the simulation's settings from now on (docs/ads.md).
        if (!need(1, 2, "ads [close|SETTINGS]")) return false;
        auto& sim = ads::Simulation::instance();
        if (n == 1) {
            Json banners = Json::array();
            for (const auto& b : sim.visibleBanners())
                banners.push_back({{"unit", b->unit()}, {"position", static_cast<int>(b->position())}, {"filled", b->filled()}});
            const auto fs = sim.fullScreenShowing();
            print({{"ads", {{"fullScreen", fs ? Json(fs->unit()) : Json(nullptr)}, {"banners", banners}, {"queued", sim.queued()}}}});
            return true;
        }
        if (a[1] == "close") {
            sim.closeFullScreen();
            return true;
        }
        ads::AdSimSettings s = sim.settings();
        const bool wasOff = s.off;
        if (!ads::parseAdSimSettings(a[1], s, error)) return false;
        if (s.off != wasOff) {
            error = "ads: ads are switched off or on only at start (--ads off)";
            return false;
        }
        sim.configure(s);
        e.app().internetReachable = !s.offline && !s.off;
        return true;
    }
    if (cmd == "log") {
        if (!need(1, 1, "log")) return false;
        Json lines = Json::array();
        for (std::string l : recentLogLines()) {
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            lines.push_back(l);
        }
        print({{"log", lines}});
        return true;
    }
    if (cmd == "shot") {
        if (!need(2, 2, "shot FILE")) return false;
        // The game's own front-end (window or headless) when it has one; otherwise a headless
        // one just for this picture.
        Frontend* fe = Frontend::current();
        std::unique_ptr<Frontend> own;
        if (!fe) {
            FrontendOptions fo;
            fo.contentDir = app_.loader().contentDir();
            fo.referenceSize = app_.manifest().screen;
            fo.debugOverlay = app_.options().debugOverlay;
            fo.frameTime = app_.options().frameTime;
            own = createHeadlessFrontend(fo, error);
            if (!own) return false;
            fe = own.get();
        }
        fe->draw(e);
        if (!fe->saveScreenshot(a[1], error)) {
            error = "shot: " + error;
            return false;
        }
        return true;
    }
    if (cmd == "dump") {
        if (!need(2, 2, "dump FILE")) return false;
        return dumpScene(app_, a[1], error);
    }
    if (cmd == "quit") {
        if (!need(1, 1, "quit")) return false;
        quit_ = true;
        return true;
    }
    error = "unknown command \"" + cmd + "\"";
    return false;
}

}  // namespace spa
