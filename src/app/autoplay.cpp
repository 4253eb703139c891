/*
 * Plays the game without a person: a Player reads the running scene, picks something to press or
 * drag and feeds the pointer, one step before each game frame. The small functions in the autoplay
 * namespace hold the rules: how a button is ranked, how long the scene must be quiet first, how
 * often a thing may be tried and which way a drag goes. Every few frames a fingerprint of the
 * scene tells the watchdog and the try counts whether anything changed. Each scene entered becomes
 * a visit, and the visits are written out as JSON at the end. The first scene offering unplayed
 * scenes becomes the hub, and the run succeeds once the player is back there with none left, or on
 * leaving the scene named as the limit.
 */
#include "app/autoplay.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <nlohmann/json.hpp>
#include <set>
#include <spdlog/spdlog.h>
#include <unordered_map>

#include "ads/ad_facade.hpp"
#include "app/game_app.hpp"
#include "kit/stages.hpp"
#include "kit/treatment_tool.hpp"
#include "platform/ads_sdk.hpp"
#include "platform/analytics.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/event_system.hpp"
#include "platform/frontend.hpp"
#include "platform/physics.hpp"
#include "platform/settings_store.hpp"
#include "platform/sprite_renderer.hpp"
#include "platform/ui.hpp"

namespace spa {

namespace autoplay {

// ---- the rules ----------------------------------------------------------------------------

std::vector<std::string> nameWords(const std::string& name) {
    // Splits at every character that is not a letter or digit and at changes of case or kind, and
    // returns the words in small letters. "ADMobID" gives ad, mob, id: the M starts a word because
    // a small letter follows it, while the final D has none after it and stays with the I.
    // "Btn2Play" gives btn, 2, play.
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) out.push_back(std::move(cur));
        // A moved-from string has an unspecified value, so it is cleared before the next word is
        // collected.
        cur.clear();
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        // The character tests take an unsigned char value; a negative char from a non-ASCII name
        // would be undefined behaviour.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c)) {
            flush();
            continue;
        }
        const bool upper = std::isupper(c) != 0, digit = std::isdigit(c) != 0;
        if (!cur.empty()) {
            // A non-empty cur means the character before was appended to it, so i is at least 1
            // here.
            const unsigned char prev = static_cast<unsigned char>(name[i - 1]);
            const bool prevLower = std::islower(prev) != 0, prevDigit = std::isdigit(prev) != 0;
            // a capital after a small letter, or a change between letters and digits, starts a word
            const bool nextLower = i + 1 < name.size() && std::islower(static_cast<unsigned char>(name[i + 1]));
            if ((upper && (prevLower || prevDigit)) || (digit != prevDigit) ||
                (upper && std::isupper(prev) && nextLower))
                flush();
        }
        cur += static_cast<char>(std::tolower(c));
    }
    flush();
    return out;
}

namespace {
// Whole words are compared, so "ad" in a list matches "ShowAd" but not "Loading".
bool anyWord(const std::vector<std::string>& words, std::initializer_list<std::string_view> set) {
    for (const auto& w : words)
        for (std::string_view s : set)
            if (w == s) return true;
    return false;
}
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// Finds a part anywhere in the text. Only the text is put in small letters, so the parts must be
// given that way.
bool containsAny(const std::string& text, std::initializer_list<std::string_view> parts) {
    const std::string l = lower(text);
    for (std::string_view p : parts)
        if (l.find(p) != std::string::npos) return true;
    return false;
}
}  // namespace

// The order of the tests decides. The refusals come first, so a "Next" button that runs a video
// operation is still Never. Then the target scene counts before the words: a "PlayBtn" is NewScene
// for an unvisited scene, LeaveForward for a visited one and LeadOn when it names no scene.
Tier buttonTier(const ButtonFacts& b) {
    if (b.locked) return Tier::Never;
    const auto words = nameWords(b.name);
    // Settings, sounds, the camera, promotions and anything that asks for a video or coins.
    if (anyWord(words, {"setting", "settings", "sound", "sounds", "music", "haptic", "haptics", "vibrate", "camera",
                        "capture", "screenshot", "promo", "privacy", "rate", "share", "toggle", "fan", "lock",
                        "locked", "ads", "ad", "video", "coin", "coins", "buy", "shop", "gate"}))
        return Tier::Never;
    // An operation arrives as "component.operation", so a part found in the component's name
    // refuses the button too. "showAd.removeAd" is refused through "removead".
    for (const auto& op : b.operations)
        if (containsAny(op, {"capture", "soundonoff", "sounds", "viberate", "setting", "removead", "video", "reward",
                             "unlock", "coin", "loadcp", "link", "url", "openpromo", "gate"}))
            return Tier::Never;
    const bool leadsOn = anyWord(words, {"forward", "next", "continue", "play", "ok", "done", "start", "go", "yes",
                                         "finish", "ready"});
    // This comes before the test for home and back, so a "Home" button whose binding names an
    // unvisited scene is still taken as a new scene.
    if (!b.scene.empty()) {
        if (!b.sceneVisited) return Tier::NewScene;
        return leadsOn ? Tier::LeaveForward : Tier::Leave;
    }
    if (anyWord(words, {"home", "back", "exit", "quit", "menu"})) return Tier::Leave;
    return leadsOn ? Tier::LeadOn : Tier::Button;
}

// Seconds without a change in the scene before a candidate of this tier may start. The further a
// tier leads away from the current scene's work, the longer it waits, so a Leave button is pressed
// only after 8 s in which nothing happened. A sweep needs no quiet at all.
double quietNeeded(Tier t) {
    switch (t) {
        case Tier::NewScene: return 0.3;
        case Tier::Sweep: return 0;
        case Tier::LeadOn:
        case Tier::Press:
        case Tier::Button: return 0.6;
        case Tier::TapTool: return 1.0;
        case Tier::LeaveForward: return 2.5;
        case Tier::Leave: return 8;
        case Tier::Never: break;
    }
    // Longer than a run can stay quiet, so a Never candidate would not be chosen even if it got
    // into the list.
    return 1e9;
}

// Tries counts the starts in this visit; fruitless counts those since the last success that
// changed nothing. Sweeps get many tries because one tool often needs several passes, but two
// passes without effect stop them until judge() clears the count. The scene-changing tiers ignore
// fruitless, since their success ends the visit before it could be judged.
bool mayTry(Tier t, const Tries& r) {
    switch (t) {
        case Tier::NewScene: return r.tries < 3;
        case Tier::Sweep: return r.fruitless < 2 && r.tries < 60;
        case Tier::Press: return r.tries < 3 && r.fruitless < 1;
        case Tier::LeadOn:
        case Tier::Button:
        case Tier::TapTool: return r.tries < 2 && r.fruitless < 1;
        case Tier::LeaveForward:
        case Tier::Leave: return r.tries < 4;
        case Tier::Never: break;
    }
    return false;
}

// Orders the targets by going to the nearest one each time, then converts each into the pointer
// position that puts the tool's working part on it. Pressed at (100,100) with the working part at
// (100,150), the grip is (0,50); targets (100,400) and (100,200) become the goals (100,150) and
// then (100,350).
std::vector<Vec2> sweepGoals(Vec2 press, Vec2 working, std::vector<Vec2> targets, Vec2 screen) {
    const Vec2 grip = working - press;  // where the working part sits from the pointer
    std::vector<Vec2> out;
    out.reserve(targets.size());
    Vec2 at = working;
    while (!targets.empty()) {
        std::size_t best = 0;
        float bestD = 1e30f;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const Vec2 d = targets[i] - at;
            const float dd = d.x * d.x + d.y * d.y;
            if (dd < bestD) bestD = dd, best = i;
        }
        // The walk goes on from the target itself, not from the clamped goal, so the screen edge
        // does not disturb the order.
        at = targets[best];
        targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(best));
        Vec2 goal = at - grip;
        // Goals stay one pixel inside the screen. The inner max keeps the upper bound from falling
        // below the lower one, which std::clamp does not allow.
        goal.x = std::clamp(goal.x, 1.0f, std::max(1.0f, screen.x - 1));
        goal.y = std::clamp(goal.y, 1.0f, std::max(1.0f, screen.y - 1));
        out.push_back(goal);
    }
    return out;
}

// Each goal is followed by the given number of trips away and back, so it yields 1 + 2 * times
// points and the tool ends on the goal. With times 2 that is g, g+away, g, g+away, g.
std::vector<Vec2> scrubGoals(const std::vector<Vec2>& goals, Vec2 away, int times) {
    std::vector<Vec2> out;
    for (const Vec2 g : goals) {
        out.push_back(g);
        for (int i = 0; i < times; ++i) {
            out.push_back(g + away);
            out.push_back(g);
        }
    }
    return out;
}

// One point per frame: equal steps no longer than maxStep, then the goal repeated dwell times. The
// starting point is left out because the pointer is already there. A goal 30 pixels away with
// maxStep 14 and dwell 2 gives 3 steps of 10 and 2 repeats, 5 points in all.
std::vector<Vec2> pointerPath(Vec2 from, const std::vector<Vec2>& goals, float maxStep, int dwell) {
    std::vector<Vec2> out;
    Vec2 at = from;
    for (const Vec2 g : goals) {
        const Vec2 d = g - at;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // A goal at the current position still gets one step, so each goal adds at least one
        // point; start() relies on that when it marks the last point.
        const int steps = std::max(1, static_cast<int>(std::ceil(len / std::max(1.0f, maxStep))));
        for (int i = 1; i <= steps; ++i) out.push_back(at + d * (static_cast<float>(i) / static_cast<float>(steps)));
        for (int i = 0; i < dwell; ++i) out.push_back(g);
        at = g;
    }
    return out;
}

// The quiet limit is tested first, so it gives the reason when both limits are passed. The times
// are game time, which makes the result independent of how fast the machine plays.
std::optional<std::string> Watchdog::check(double now) const {
    if (now - lastChange_ > quietLimit_)
        return fmt::format("nothing changed for {:.0f} s of game time", now - lastChange_);
    if (now - sceneStart_ > sceneLimit_) return fmt::format("still in the scene after {:.0f} s of game time", now - sceneStart_);
    return std::nullopt;
}

}  // namespace autoplay

namespace {

using namespace autoplay;
using WallClock = std::chrono::steady_clock;

const char* tierName(Tier t) {
    switch (t) {
        case Tier::NewScene: return "new scene";
        case Tier::Sweep: return "sweep";
        case Tier::LeadOn: return "lead on";
        case Tier::Press: return "press";
        case Tier::Button: return "button";
        case Tier::TapTool: return "tap tool";
        case Tier::LeaveForward: return "leave forward";
        case Tier::Leave: return "leave";
        case Tier::Never: break;
    }
    return "never";
}

// The root counts as part of its own subtree, and a null object gives false.
bool inSubtree(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// Half the height of a trigger area, in world units.
float halfHeight(const TriggerShape& s) {
    switch (s.kind) {
        // For a turned box this is an upper bound, because the height is not reduced by the
        // cosine: half sizes 2 by 1 turned by 90 degrees give 1 + 2 = 3 where the true value is 2.
        // The scrub distance may be too long but must not be too short.
        case TriggerShape::Kind::Box: return std::fabs(s.halfSize.y) + std::fabs(s.halfSize.x) * std::fabs(std::sin(s.degrees * 0.0174533f));
        case TriggerShape::Kind::Circle: return std::fabs(s.radius);
        case TriggerShape::Kind::Polygon: {
            if (s.points.empty()) return 0;
            float lo = s.points[0].y, hi = lo;
            for (Vec2 p : s.points) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
            return (hi - lo) / 2;
        }
    }
    return 0;
}

// Half the size of a box inside a trigger area, around its middle, in world units.
Vec2 halfExtents(const TriggerShape& s) {
    switch (s.kind) {
        case TriggerShape::Kind::Box: return {std::fabs(s.halfSize.x), std::fabs(s.halfSize.y)};
        // The corners of this square lie at 0.7 * 1.414, about 0.99 of the radius, so it just fits
        // inside the circle.
        case TriggerShape::Kind::Circle: return {std::fabs(s.radius) * 0.7f, std::fabs(s.radius) * 0.7f};
        case TriggerShape::Kind::Polygon: {
            if (s.points.empty()) return {};
            Vec2 lo = s.points[0], hi = lo;
            for (Vec2 p : s.points) lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)}, hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            // A quarter of the full extent is half of the half size. An irregular outline often
            // leaves the corners of its bounding box empty, so the points tried are kept nearer
            // the middle.
            return {(hi.x - lo.x) / 4, (hi.y - lo.y) / 4};
        }
    }
    return {};
}

// A UI graphic is asked before a sprite; an object with neither counts as fully opaque.
float alphaOf(const GameObject& o) {
    if (auto* g = o.getComponent<Graphic>()) return g->color.a;
    if (auto* s = o.getComponent<SpriteRenderer>()) return s->color.a;
    return 1;
}

// Something the player could do now. It holds only values and no scene pointers, and gather()
// builds the list anew for each look. The key must stay the same from look to look, because the
// tries are counted under it, while the label may change, for example with the number of targets
// left.
struct Candidate {
    Tier tier = Tier::Never;
    std::string key;    // what its tries are counted under
    std::string label;  // for the progress lines and the watchdog
    int order = 0;      // tie-break: scene index, then hierarchy order
    // True for a drag along goals, false for a tap at press. Tools and scroll views both use
    // drags, so this does not follow from the tier.
    bool sweep = false;
    Vec2 press{};
    std::vector<Vec2> goals;
};

// One visit of a scene, for the summary.
struct Visit {
    std::string scene;
    double gameStart = 0, gameEnd = 0;
    double wallStart = 0, wallEnd = 0;
    long frames = 0;
    std::vector<int> stages;
    std::map<std::string, int> events;
    int adsClosed = 0;
    std::map<std::string, Json> keys;  // settings written during the visit (their new values)
};

// One run. The caller asks beforeFrame() before each game frame, stops when it returns false,
// reports a quit or a closed window, and takes summary() at the end. At most one gesture is under
// way; after it the player waits until settleUntil_, judges the result and only then chooses
// again. The engine and front-end are held by reference and must outlive the player.
class Player {
public:
    // Both watchdog limits grow with the share of mischief: at 0.5 only half of the gestures are
    // the player's own, so the limits double. The share is capped at 0.95, which makes them 20
    // times as long at most.
    Player(GameApp& app, GameFrontend& fe, const AutoplayOptions& o)
        : e_(app.engine()), fe_(fe), o_(o), watchdog_(o.sceneLimit * playShare(o), o.quietLimit * playShare(o)),
          wallStart_(WallClock::now()), rng_(o.mischiefSeed) {}

    // Before each game frame: the pointer for this frame. False once the run is over.
    bool beforeFrame() {
        if (over_) return false;
        const double now = gameNow();
        // The scene change is handled before anything else, so that a gesture or try count from
        // the old scene is not applied to the new one. It can also end the run, hence the second
        // test of over_.
        if (e_.activeSceneName() != scene_) enterScene(now);
        if (over_) return false;
        // Sampling comes before the watchdog, so a change found in this frame still resets the
        // quiet time before the limit is tested.
        if (frames_ % kSampleEvery == 0) sample(now);
        if (auto why = watchdog_.check(now)) return fail(*why + whatWasTried());
        ++frames_;
        ++visitFrames_;
        // A running gesture moves on every frame, and choosing waits until it is over. A pending
        // judgement does not wait for the sixth frame, only for the settling time.
        if (gesture_) {
            stepGesture(now);
        } else if (now >= settleUntil_ && (judging_ || frames_ % kDecideEvery == 0)) {
            // The last try must be booked before the next choice: decide() reads the counts that
            // judge() updates, and a new start overwrites judgeKey_.
            if (judging_) judge();
            decide(now);
        }
        return !over_;
    }

    // A quit by the game counts as a failure whatever its code, unless the run was already over;
    // then fail() keeps the first result.
    void quitRequested(int code) { fail(fmt::format("the game quit (code {}) in {}", code, scene_)); }
    void windowClosed() { fail("the window was closed"); }
    bool ok() const { return ok_; }

    Json summary() {
        // The last visit is still open when the run ends. Closing it here fills in its end times,
        // events and settings, and a second call changes nothing.
        closeVisit();
        Json scenes = Json::array();
        std::map<std::string, int> total;
        int requested = 0, shown = 0, closed = 0;
        for (const Visit& v : visits_) {
            int req = 0, sh = 0;
            for (auto& [name, n] : v.events) {
                total[name] += n;
                // Requested and shown ads are counted by parts of the analytics event names, so
                // renaming those events would silently turn these numbers to 0. Closed ads are the
                // player's own presses on the close button.
                if (name.find("_LoadRequest_") != std::string::npos) req += n;
                if (name.find("_Displayed_") != std::string::npos) sh += n;
            }
            requested += req, shown += sh, closed += v.adsClosed;
            Json keys = Json::object();
            for (auto& [k, val] : v.keys) keys[k] = val;
            scenes.push_back({{"scene", v.scene},
                              {"gameTime", round3(v.gameEnd - v.gameStart)},
                              {"wallTime", round3(v.wallEnd - v.wallStart)},
                              {"frames", v.frames},
                              {"stages", v.stages},
                              {"adsRequested", req},
                              {"adsShown", sh},
                              {"adsClosed", v.adsClosed},
                              {"events", v.events},
                              {"keys", keys}});
        }
        const double game = gameNow(), wall = wallNow();
        // Speed is game seconds per real second to one decimal: 120 s played in 7 s gives 17.1.
        return {{"ok", ok_},
                {"reason", reason_},
                {"gameTime", round3(game)},
                {"wallTime", round3(wall)},
                {"frames", frames_},
                {"speed", wall > 0 ? std::round(game / wall * 10) / 10 : 0.0},
                {"adsRequested", requested},
                {"adsShown", shown},
                {"adsClosed", closed},
                {"mischief", mischiefDone_},
                {"events", total},
                {"scenes", scenes}};
    }

private:
    // Reading the scene costs far more than a frame: the fingerprint and the search for
    // something to do run every few frames (a tenth of a second at 60 frames a second).
    static constexpr int kSampleEvery = 6;  // frames between two fingerprints
    static constexpr int kDecideEvery = 6;  // frames between two looks for something to do

    static double round3(double v) { return std::round(v * 1000) / 1000; }
    double gameNow() const { return ticksToSeconds(e_.clock().gameTime); }
    double wallNow() const { return std::chrono::duration<double>(WallClock::now() - wallStart_).count(); }

    void progress(double now, const std::string& what) const {
        // Progress goes to the error stream because the summary may be printed on standard output,
        // which must then hold nothing but JSON.
        std::cerr << fmt::format("autoplay: {:8.2f} s  {}\n", now, what);
    }

    // The first ending wins. The result is always false, so beforeFrame() can return it directly
    // as "the run is over".
    bool fail(const std::string& why) {
        if (over_) return false;
        over_ = true;
        ok_ = false;
        reason_ = fmt::format("{}: {}", scene_.empty() ? std::string("start-up") : scene_, why);
        progress(gameNow(), "stopped: " + reason_);
        return false;
    }
    void finish(std::string why = "the chain is played through") {
        over_ = true;
        ok_ = true;
        reason_ = std::move(why);
        progress(gameNow(), "done: " + reason_);
    }

    // ---- scenes ----

    std::map<std::string, Json> settingsNow() const {
        std::map<std::string, Json> out;
        for (auto& en : e_.settings().entries()) out[en.key] = en.isInt ? Json(en.intValue) : Json(en.stringValue);
        return out;
    }

    void closeVisit() {
        // visitClosed_ makes this safe to call twice, from enterScene() and then from summary().
        if (visits_.empty() || visitClosed_) return;
        visitClosed_ = true;
        Visit& v = visits_.back();
        v.gameEnd = gameNow();
        v.wallEnd = wallNow();
        v.frames = visitFrames_;
        const auto names = e_.analytics().events();
        // eventsSeen_ marks how far the analytics list had been read, so an event is counted in
        // the visit during which it was logged. This needs a list that only grows at its end.
        for (std::size_t i = eventsSeen_; i < names.size(); ++i) ++v.events[names[i]];
        eventsSeen_ = names.size();
        std::string wrote;
        for (auto& [k, val] : settingsNow()) {
            auto it = keysAtStart_.find(k);
            // New keys and changed values are listed. A key written again with the value it had at
            // the start of the visit does not show up.
            if (it == keysAtStart_.end() || it->second != val) {
                v.keys[k] = val;
                wrote += " " + k + "=" + (val.is_string() ? val.get<std::string>() : val.dump());
            }
        }
        if (!wrote.empty()) progress(v.gameEnd, v.scene + " wrote" + wrote);
    }

    void enterScene(double now) {
        // A scene can change in the middle of a drag. The pointer is let go first, or the new
        // scene would begin with it still down.
        if (gesture_ && gesture_->held) e_.pointerUp(gesture_->path.empty() ? gesture_->press : gesture_->path.back());
        gesture_.reset();
        // A try that led to the scene change is dropped without judgement, since its counts belong
        // to the old scene and are cleared below.
        judging_ = false;
        closeVisit();
        // scene_ still holds the scene being left, so the run ends on leaving the named scene, not
        // on reaching it.
        if (!o_.until.empty() && scene_ == o_.until) {
            finish("played up to the end of " + scene_);
            return;
        }
        scene_ = e_.activeSceneName();
        visited_.insert(scene_);
        actedHere_ = false;
        // start() counts a visit once the player has acted in it, so scenes merely passed through
        // do not add up. With four such visits on record, the fifth entry stops the run. The hub
        // is exempt because the player returns there between scenes.
        if (visitCount_[scene_] >= kMaxVisits && scene_ != hub_) {
            fail(fmt::format("played {} times without the chain going on{}", kMaxVisits, coveredNote_));
            return;
        }
        coveredNote_.clear();
        visits_.push_back({});
        visitClosed_ = false;
        Visit& v = visits_.back();
        v.scene = scene_;
        v.gameStart = now;
        v.wallStart = wallNow();
        visitFrames_ = 0;
        // closeVisit() compares with this copy to find the settings written during the visit.
        keysAtStart_ = settingsNow();
        tries_.clear();
        unreachable_.clear();
        looks_ = 0;
        // sample() reports -1 for a scene without an open stage, so -2 makes the first sample of a
        // visit differ in either case.
        stage_ = -2;
        watchdog_.enterScene(now);
        lastTried_.clear();
        progress(now, scene_);
    }

    // ---- what changed ----

    std::uint64_t fingerprint() {
        // Hashes what counts as progress: which trigger areas exist and how opaque they are, which
        // buttons can be pressed, texts, sliders, treatment counters and stages. Positions are
        // left out on purpose, so merely carrying a tool about is not a change and the watchdog
        // still sees a sweep without effect as quiet.
        std::uint64_t h = 1469598103934665603ull;
        const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        for (GameObject* o : e_.allObjects(false)) {
            if (!o->activeInHierarchy()) continue;
            for (const auto& c : o->components()) {
                if (!c->enabled()) continue;
                if (dynamic_cast<Collider*>(c.get())) {
                    mix(o->id());
                    // The rounding sets how fine a change must be to count: opacity goes in steps
                    // of 0.05, so 0.50 and 0.52 are the same while 0.53 is new.
                    mix(static_cast<std::uint64_t>(std::lround(alphaOf(*o) * 20)));
                } else if (auto* b = dynamic_cast<Button*>(c.get())) {
                    if (b->isInteractable()) mix(o->id() * 31 + 7);
                } else if (auto* tx = dynamic_cast<Text*>(c.get())) {
                    // The kinds below add different offsets so that equal small numbers from, say,
                    // a slider and a counter do not hash alike.
                    mix(std::hash<std::string>{}(tx->text));  // a clock that counts down
                } else if (auto* s = dynamic_cast<Slider*>(c.get())) {
                    mix(static_cast<std::uint64_t>(std::lround(s->value() * 50)) + 1000);
                } else if (auto* t = dynamic_cast<Treatment*>(c.get())) {
                    mix(static_cast<std::uint64_t>(t->counter) + 5000);
                    mix(static_cast<std::uint64_t>(std::lround(t->slideval * 50)) + 9000);
                } else if (auto* sc = dynamic_cast<StageController*>(c.get())) {
                    mix(static_cast<std::uint64_t>(sc->openedStage()) + 20000);
                }
            }
        }
        return h;
    }

    void sample(double now) {
        const std::uint64_t f = fingerprint();
        // changes_ counts the differing samples and not the single changes; a try is judged by
        // whether this number grew while it ran.
        if (f != lastPrint_) {
            lastPrint_ = f;
            ++changes_;
            watchdog_.changed(now);
        }
        int stage = -1;
        // With several controllers the highest opened stage counts. A scene without one stays at
        // -1, which is remembered but not listed as a stage.
        for (StageController* sc : e_.findObjectsOfType<StageController>()) stage = std::max(stage, sc->openedStage());
        if (stage != stage_) {
            stage_ = stage;
            if (stage >= 0) {
                visits_.back().stages.push_back(stage);
                progress(now, fmt::format("{} stage {}", scene_, stage));
            }
        }
    }

    // ---- where things are on the screen ----

    std::optional<Vec2> screenOfWorld(const GameObject& o, Vec2 world) const {
        // An object under a canvas is mapped by that canvas, everything else by the main camera.
        // Without either there is no screen position, and the callers skip the object.
        if (Canvas* canvas = Canvas::of(o)) return canvas->worldToScreen({world.x, world.y, 0});
        if (Camera* cam = e_.mainCamera()) return cam->worldToScreen({world.x, world.y, 0});
        return std::nullopt;
    }
    std::optional<Vec2> screenOfRect(const GameObject& o) const {
        auto* rt = o.getComponent<RectTransform>();
        Canvas* canvas = Canvas::of(o);
        if (!rt || !canvas) return std::nullopt;
        const Vec2 c = rt->rect().center();
        return canvas->worldToScreen(rt->transform().transformPoint({c.x, c.y, 0}));
    }
    bool onScreen(Vec2 p) const {
        // The far edges are outside: on a screen 1920 wide, x = 1919.5 is on it and 1920 is not.
        const Vec2 s = e_.screenSize();
        return p.x >= 0 && p.y >= 0 && p.x < s.x && p.y < s.y;
    }
    // Under a banner, a press would open the advertiser instead.
    bool underBanner(Vec2 p) const {
        const Vec2 s = e_.screenSize();
        for (const auto& b : banners_)
            if (b.rect.contains(p.x, s.y - p.y)) return true;
        return false;
    }
    bool uiReaches(Vec2 p, const GameObject& o) const {
        GameObject* hit = e_.eventSystem().raycast(p);
        // The hit may be a child, such as the label on a button, so anything inside the object
        // counts.
        return hit && inSubtree(hit, &o);
    }
    Vec2 worldOf(Vec2 screen) const {
        if (Camera* cam = e_.mainCamera()) return cam->screenToWorld({screen.x, screen.y, 0}).xy();
        return screen;
    }
    bool worldReaches(Vec2 p, const GameObject& o) const {
        Collider* hit = e_.physics().pick(worldOf(p));
        // Unlike in the UI, the picked area must sit on the object itself; one of its children on
        // top counts as covering it.
        return hit && &hit->gameObject() == &o;
    }

    // Where to press a thing: its middle, else a point nearer its edges, so that a banner over
    // part of it (or something on top) does not hide it all. Fractions of its width and height.
    static constexpr Vec2 kSpots[] = {{0.5f, 0.5f}, {0.5f, 0.8f}, {0.5f, 0.2f}, {0.2f, 0.5f}, {0.8f, 0.5f},
                                      {0.2f, 0.2f}, {0.8f, 0.8f}, {0.2f, 0.8f}, {0.8f, 0.2f}};
    std::optional<Vec2> uiPressPoint(const GameObject& o) const {
        auto* rt = o.getComponent<RectTransform>();
        Canvas* canvas = Canvas::of(o);
        if (!rt || !canvas) return std::nullopt;
        const Rect r = rt->rect();
        // The spots are tried in order and the first one on the screen, clear of banners and not
        // covered wins. For a rectangle 200 by 100, the second spot is 100 across and 80 up from
        // its corner.
        for (const Vec2 f : kSpots) {
            const Vec2 p = canvas->worldToScreen(rt->transform().transformPoint({r.x + r.width * f.x, r.y + r.height * f.y, 0}));
            if (onScreen(p) && !underBanner(p) && uiReaches(p, o)) return p;
        }
        return std::nullopt;
    }
    std::optional<Vec2> worldPressPoint(const GameObject& o, const Collider& area) const {
        const Vec2 c = area.worldCentre();
        const Vec2 half = halfExtents(area.worldShape());
        for (const Vec2 f : kSpots) {
            // Turns the fraction into an offset from the centre: 0.8 with a half width of 2 gives
            // 0.3 * 2 * 2 = 1.2.
            const Vec2 w{c.x + (f.x - 0.5f) * 2 * half.x, c.y + (f.y - 0.5f) * 2 * half.y};
            auto p = screenOfWorld(o, w);
            if (p && onScreen(*p) && !underBanner(*p) && worldReaches(*p, o)) return p;
        }
        return std::nullopt;
    }

    // ---- what the scene offers ----

    std::string sceneOfBindings(const Bindings& list) const {
        // A button leads to a scene when one of its string arguments is the name of a scene in the
        // list. The current scene does not count, so a replay button is not taken for a way out.
        const auto& scenes = e_.sceneList();
        for (const Binding& b : list)
            if (b.arg.is_string()) {
                const std::string s = b.arg.get<std::string>();
                if (s != scene_ && std::find(scenes.begin(), scenes.end(), s) != scenes.end()) return s;
            }
        return {};
    }
    int sceneIndex(const std::string& s) const {
        const auto& scenes = e_.sceneList();
        return static_cast<int>(std::find(scenes.begin(), scenes.end(), s) - scenes.begin());
    }
    static bool showsLock(const GameObject& o) {
        // Only direct children that are switched on count, so a hidden lock icon leaves the button
        // usable. "LockIcon" splits into lock and icon and matches.
        for (const auto& child : o.children())
            if (child->activeSelf() && anyWord(nameWords(child->name()), {"lock", "locked", "padlock"})) return true;
        return false;
    }

    // A wanted button hidden in a scroll view: drag the view so that it comes to the middle.
    void scrollTowards(const GameObject& button, Vec2 at, int order, std::vector<Candidate>& out) const {
        // Looks upwards for the nearest scroll view; a button without one is simply out of reach
        // and adds no candidate.
        const GameObject* view = button.parent();
        while (view && !view->getComponent<ScrollRect>()) view = view->parent();
        if (!view) return;
        auto centre = screenOfRect(*view);
        auto* rt = view->getComponent<RectTransform>();
        if (!centre || !rt || !onScreen(*centre)) return;
        const Vec2 s = e_.screenSize();
        const float reach = std::min(s.x, s.y) * 0.3f;
        // The drag goes from the button towards the middle of the view, at most 0.3 of the shorter
        // screen side each way. On 1920 by 1080 that is 324 pixels, so a button 1040 too far right
        // moves 324 to the left, and the next look measures again for another try.
        Vec2 d = *centre - at;
        d.x = std::clamp(d.x, -reach, reach);
        d.y = std::clamp(d.y, -reach, reach);
        Candidate c;
        // It ranks as a new scene because it is the first step to one. Its key differs from the
        // button's, so scrolling does not use up the tries of the tap.
        c.tier = Tier::NewScene;
        c.key = "scroll to " + button.path();
        c.label = "scroll to " + button.path();
        c.order = order;
        c.sweep = true;
        c.press = *centre;
        c.goals.assign(12, *centre + d);  // and rest there, so the view stops
        out.push_back(std::move(c));
    }

    // Working data of one gather() call. The pointers refer to live scene objects and must not be
    // kept beyond it.
    struct Tool {
        GameObject* root = nullptr;
        Collider* working = nullptr;
        std::vector<treatment::Key> accepts;  // empty: no rules to read
        Vec2 press{};
    };

    std::vector<Candidate> gather() {
        // Works in two passes. The first walks the objects, adds buttons and pressable things at
        // once and collects the tools; the second pairs each tool with its targets, which needs
        // the full list of carried things. The result is unsorted, since decide() does the
        // ranking.
        std::vector<Candidate> out;
        // Where the banners are: placed around the scene's UI, which costs more than the rest of
        // a look, so they are placed again only every few looks (they move when the UI does).
        if (looks_++ % 4 == 0) {
            // looks_ restarts with each scene, so the first look there always places the banners
            // anew.
            banners_.clear();
            if (!ads::Simulation::instance().visibleBanners().empty()) banners_ = fe_.banners();
        }
        const auto objects = e_.allObjects(false);
        std::vector<Tool> tools;
        std::vector<GameObject*> carried;  // everything that can be carried, in reach or not
        int order = 0;
        for (GameObject* o : objects) {
            ++order;
            if (!o->activeInHierarchy()) continue;
            bool dragsWorld = false, pressesWorld = false, dragsUi = false;
            for (const auto& c : o->components()) {
                if (!c->enabled()) continue;
                if (auto* b = dynamic_cast<Button*>(c.get())) {
                    if (!b->isInteractable()) continue;
                    ButtonFacts f;
                    f.name = o->name();
                    for (const Binding& bd : b->onClick) f.operations.push_back(bd.component + "." + bd.operation);
                    f.scene = sceneOfBindings(b->onClick);
                    f.sceneVisited = !f.scene.empty() && visited_.count(f.scene) > 0;
                    f.locked = showsLock(*o);
                    const Tier t = buttonTier(f);
                    // This continue, like the ones around it, skips just the component; the
                    // object's other components are still looked at.
                    if (t == Tier::Never) continue;
                    auto p = uiPressPoint(*o);
                    if (!p) {
                        // Only buttons to new scenes are worth scrolling for; others that cannot
                        // be reached are left out of this look.
                        if (auto mid = screenOfRect(*o); mid && t == Tier::NewScene)
                            scrollTowards(*o, *mid, sceneIndex(f.scene) * 100000 + order, out);
                        continue;
                    }
                    Candidate cand;
                    cand.tier = t;
                    cand.key = "tap " + o->path();
                    cand.label = fmt::format("{} {}", tierName(t), o->path());
                    // New scenes are taken in the order of the scene list, then by place in the
                    // hierarchy: scene 3 with object 250 gets 300250. This holds as long as a
                    // scene has fewer than 100000 objects.
                    cand.order = t == Tier::NewScene ? sceneIndex(f.scene) * 100000 + order : order;
                    cand.press = *p;
                    out.push_back(std::move(cand));
                    continue;
                }
                const std::uint8_t hooks = c->pointerHooks();
                if (hooks & Component::kDragHook) dragsWorld = true;
                else if (hooks & Component::kPressHook) pressesWorld = true;
                // Scroll views and track controls handle drags too but are not tools to carry, so
                // they must not be swept over targets.
                if (dynamic_cast<IDragHandler*>(c.get()) && !dynamic_cast<ScrollRect*>(c.get()) &&
                    !dynamic_cast<TrackControl*>(c.get()))
                    dragsUi = true;
            }
            Collider* own = nullptr;
            for (const auto& c : o->components())
                if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->enabled()) {
                    own = col;
                    break;
                }
            // Out-of-reach things are recorded as well, so that the second pass does not mistake a
            // tool it cannot grab for a target.
            if ((dragsWorld && own && own->receivesPointer) || dragsUi) carried.push_back(o);
            if ((dragsWorld || pressesWorld) && own && own->receivesPointer) {
                auto p = worldPressPoint(*o, *own);
                if (!p) {
                    // If the area has no screen position, a point off the screen stands in for it.
                    if (underBanner(screenOfWorld(*o, own->worldCentre()).value_or(Vec2{-1, -1})))
                        coveredNote_ = "; " + o->path() + " is under a banner";
                    // The insert reports each path only once per visit, and being the second
                    // operand it does not run unless verbose is on.
                    if (o_.verbose && unreachable_.insert(o->path()).second) {
                        p = screenOfWorld(*o, own->worldCentre());
                        Collider* hit = p ? e_.physics().pick(worldOf(*p)) : nullptr;
                        std::string units;
                        for (const auto& b : banners_)
                            units += fmt::format(" {} at {:.0f},{:.0f} {:.0f}x{:.0f}", b.banner->unit(), b.rect.x, b.rect.y, b.rect.w, b.rect.h);
                        progress(gameNow(), fmt::format("  out of reach: {} (on screen {}, under a banner {}, on top {}; banners{})",
                                                        o->path(), p && onScreen(*p), p && underBanner(*p),
                                                        hit ? hit->gameObject().path() : std::string("nothing"), units));
                    }
                    continue;
                }
                // An object that answers both presses and drags is treated as a tool; its tap then
                // comes as a TapTool candidate instead of a Press.
                if (dragsWorld) {
                    tools.push_back({o, nullptr, {}, *p});
                } else {
                    Candidate cand;
                    cand.tier = Tier::Press;
                    cand.key = "press " + o->path();
                    cand.label = "press " + o->path();
                    cand.order = order;
                    cand.press = *p;
                    out.push_back(std::move(cand));
                }
            } else if (dragsUi) {
                auto p = uiPressPoint(*o);
                if (!p) continue;
                tools.push_back({o, nullptr, {}, *p});
            }
        }
        if (tools.empty()) return out;

        // Each tool's working part and the rules it works by.
        // A tool's working part may be switched on only while it is carried, so the parts of
        // the tools are looked for among the disabled areas too.
        std::vector<Collider*> areas, allAreas;
        for (GameObject* o : objects) {
            if (!o->activeInHierarchy()) continue;
            for (const auto& c : o->components())
                if (auto* col = dynamic_cast<Collider*>(c.get())) {
                    allAreas.push_back(col);
                    if (col->enabled()) areas.push_back(col);
                }
        }
        for (Tool& t : tools) {
            Collider* byRule = nullptr;
            Collider* child = nullptr;
            Collider* self = nullptr;
            for (Collider* col : allAreas) {
                GameObject& g = col->gameObject();
                if (!inSubtree(&g, t.root)) continue;
                // A rule belongs to the tool when its own key matches the object it sits on. The
                // first such area becomes the working part, but the targets of all matching rules
                // are collected.
                for (const auto& c : g.components())
                    if (auto* tr = dynamic_cast<Treatment*>(c.get()); tr && tr->enabled() && tr->values().own.matches(g)) {
                        if (!byRule) byRule = col;
                        t.accepts.push_back(tr->values().target);
                    }
                if (&g == t.root) {
                    if (!self) self = col;
                } else if (!child) {
                    child = col;
                }
            }
            // In order of certainty: the area named by a rule, then an area on a child (a tool's
            // tip), then the tool's own area.
            t.working = byRule ? byRule : child ? child : self;
        }
        for (std::size_t k = 0; k < tools.size(); ++k) {
            Tool& t = tools[k];
            Candidate tap;
            tap.tier = Tier::TapTool;
            tap.key = "taptool " + t.root->path();
            tap.label = "tap tool " + t.root->path();
            tap.order = static_cast<int>(k);
            tap.press = t.press;
            out.push_back(tap);
            // A tool without any area can still be tapped, but there is nothing to line up with a
            // target.
            if (!t.working) continue;
            std::vector<Vec2> targets;
            float targetHalf = 0;
            for (Collider* col : areas) {
                GameObject& g = col->gameObject();
                bool ofTool = false;
                // Areas on carried things, this tool included, are not targets; otherwise the
                // tools would be swept over each other.
                for (const GameObject* other : carried) ofTool = ofTool || inSubtree(&g, other);
                if (ofTool) continue;
                // With rules, only the areas they name remain. Without rules, every other area on
                // the screen is a target.
                if (!t.accepts.empty() &&
                    std::none_of(t.accepts.begin(), t.accepts.end(), [&g](const treatment::Key& key) { return key.matches(g); }))
                    continue;
                auto p = screenOfWorld(g, col->worldCentre());
                if (p && onScreen(*p)) {
                    targets.push_back(*p);
                    targetHalf = std::max(targetHalf, halfHeight(col->worldShape()));
                }
            }
            if (targets.empty()) continue;
            auto w = screenOfWorld(t.working->gameObject(), t.working->worldCentre());
            if (!w) continue;
            Candidate sweep;
            sweep.tier = Tier::Sweep;
            sweep.sweep = true;
            // The key names the tool and not its targets, so the tries go on counting while the
            // targets grow fewer.
            sweep.key = "sweep " + t.root->path();
            sweep.label = fmt::format("sweep {} over {} targets", t.root->path(), targets.size());
            sweep.order = static_cast<int>(k);
            sweep.press = t.press;
            // Taken before the list is moved from in the next line.
            const std::size_t n = targets.size();
            sweep.goals = sweepGoals(t.press, *w, std::move(targets), e_.screenSize());
            if (n <= kScrubBelow) {
                // Off the target by both areas' heights (and a little), downwards: a capped
                // tool cannot rise above its line.
                const Vec2 c = t.working->worldCentre();
                // With half heights of 1 for the tool and 0.5 for the tallest target, off is 1.5
                // and the tool moves 1.95 down, which takes it clear so that it enters the target
                // anew on each trip.
                const float off = halfHeight(t.working->worldShape()) + targetHalf;
                const auto a = screenOfWorld(t.working->gameObject(), c);
                const auto b = screenOfWorld(t.working->gameObject(), {c.x, c.y - off * 1.3f});
                // The difference of the two screen points is the distance in pixels. Six trips
                // turn one target into 13 goals, more than kRestBelow, so a scrubbed sweep is not
                // also rested; resting applies to sweeps with 4 to 12 targets.
                if (a && b) sweep.goals = scrubGoals(sweep.goals, *b - *a, 6);
            }
            out.push_back(std::move(sweep));
        }
        return out;
    }

    // ---- choosing ----

    void decide(double now) {
        // Consent forms and full-screen ads lie over the scene and must go first. Both are tapped
        // directly, without try counts, and the next look checks whether they are gone.
        auto& sim = ads::Simulation::instance();
        const Vec2 s = e_.screenSize();
        if (sim.consentFormShowing()) {
            const ads::PixelRect b = ads::consentButton(true, s.x, s.y);
            // The button's rectangle counts y from the other edge, as banners do: a centre at 900
            // on a screen 1080 high is pressed at 180.
            tapAt({b.x + b.w / 2, s.y - (b.y + b.h / 2)});
            return;
        }
        if (sim.fullScreenOpen()) {
            const ads::PixelRect b = ads::closeButton(s.x, s.y);
            tapAt({b.x + b.w / 2, s.y - (b.y + b.h / 2)});
            ++visits_.back().adsClosed;
            return;
        }
        if (Ads::panelUp()) return;  // the ad loading panel takes every press for its seconds

        std::vector<Candidate> cands = gather();
        const double quiet = watchdog_.quietFor(now);
        // The hub: the first scene with buttons to scenes not played yet; its buttons name the
        // chain, and the run is over when all of them are played and the player is back here.
        bool offersNew = false;
        for (const Candidate& c : cands) offersNew = offersNew || c.tier == Tier::NewScene;
        if (hub_.empty() && offersNew) hub_ = scene_;
        if (scene_ == hub_) {
            // All buttons are read here, including locked ones that gather() refuses, so the chain
            // knows of scenes that are not open yet. The set only grows, which keeps buttons that
            // vanish later.
            for (Button* b : e_.findObjectsOfType<Button>())
                if (std::string sc = sceneOfBindings(b->onClick); !sc.empty()) chain_.insert(sc);
            std::vector<std::string> left;
            for (const auto& sc : chain_)
                if (!visited_.count(sc)) left.push_back(sc);
            if (left.empty() && quiet >= 0.5) return finish();
            // Scenes are left but none is offered, not even by scrolling. The 3 s of quiet give an
            // unlock animation time to finish before this counts as a dead end.
            if (!left.empty() && !offersNew && quiet >= 3) {
                std::string names;
                for (const auto& n : left) names += (names.empty() ? "" : ", ") + n;
                fail("the chain stops here: " + names + " not open");
                return;
            }
        }
        const Candidate* best = nullptr;
        for (const Candidate& c : cands) {
            // The lookup creates an entry with zero counts for a new key. References into an
            // unordered_map survive later insertions, so a and b below stay valid.
            if (quiet < quietNeeded(c.tier) || !mayTry(c.tier, tries_[c.key])) continue;
            if (!best) {
                best = &c;
                continue;
            }
            const Tries& a = tries_[c.key];
            // Compared by tier, then tries, then order, so Tier's values must run from most to
            // least wanted. Of two plain buttons, one with 0 tries and order 9 beats one with 1
            // try and order 3, which makes the player go round them.
            const Tries& b = tries_[best->key];
            if (std::tuple(static_cast<int>(c.tier), a.tries, c.order) <
                std::tuple(static_cast<int>(best->tier), b.tries, best->order))
                best = &c;
        }
        if (!best) return;
        // Mischief takes the place of a real step that was due, and that step stays in line for a
        // later look. With mischief 0 no random number is drawn.
        if (o_.mischief > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < o_.mischief &&
            startMischief(cands, now))
            return;
        if (o_.verbose && best->tier >= Tier::Leave) {
            std::string all;
            for (const Candidate& c : cands) all += fmt::format("\n      {} (tries {})", c.label, tries_[c.key].tries);
            progress(now, "  nothing else to do; the scene offers:" + all);
        }
        start(*best, now);
    }

    // ---- gestures ----

    struct Gesture {
        std::string key;
        bool sweep = false;
        Vec2 press{};
        // path and restsHere always have the same length. at is the next point to send, so the
        // pointer currently stands on at - 1.
        std::vector<Vec2> path;
        std::vector<char> restsHere;  // the pointer reached a goal: it may rest while the scene works
        std::size_t at = 0;
        double restingSince = -1;
        bool held = false;
        bool mischief = false;  // not the next step: nothing to judge
        double lastMove = 0;
        double holdUntil = 0;
        // The value of changes_ before the press, so an effect of the press itself counts for the
        // gesture.
        long changesAtStart = 0;
    };

    void tapAt(Vec2 p) {
        // The press goes through the front-end, where an ad on top may take it. The engine has
        // then seen no press and must get no release.
        if (fe_.get().press(e_, p)) e_.pointerUp(p);
        settleUntil_ = gameNow() + 0.1;
    }

    // ---- a child's play ----

    // The player's own gestures are this share of all: its time limits stretch by its inverse.
    static double playShare(const AutoplayOptions& o) { return 1 / (1 - std::clamp(o.mischief, 0.0, 0.95)); }
    Vec2 anywhere() {
        const Vec2 s = e_.screenSize();
        std::uniform_real_distribution<float> x(0, s.x), y(0, s.y);
        // The braces fix the order, x before y, so the same seed gives the same points.
        return {x(rng_), y(rng_)};
    }
    // Gives 0 to n - 1. n must be at least 1, as the distribution needs a valid range; the callers
    // test for empty lists first.
    int below(std::size_t n) { return std::uniform_int_distribution<int>(0, static_cast<int>(n) - 1)(rng_); }

    // One gesture that is not the next step: a scribble from anywhere to anywhere, a tool
    // carried to a few places and dropped, a sweep let go of half-way, or a tap on something
    // that answers taps. Leaving the scene (or opening another) is left to the player's own
    // choices, so the chain's order holds. False when the scene offers nothing to play with.
    bool startMischief(const std::vector<Candidate>& cands, double now) {
        std::vector<const Candidate*> tools, taps;
        for (const Candidate& c : cands) {
            if (c.sweep) tools.push_back(&c);
            else if (c.tier == Tier::TapTool || c.tier == Tier::Press || c.tier == Tier::Button || c.tier == Tier::LeadOn)
                taps.push_back(&c);
        }
        // 0 is a scribble, 1 a carry, 2 a sweep broken off and 3 a tap. When the scene has no tool
        // or tap for the drawn kind, a scribble takes its place.
        const int kind = below(4);
        if (kind == 3 && !taps.empty()) {
            const Candidate& tap = *taps[static_cast<std::size_t>(below(taps.size()))];
            ++mischiefDone_;
            if (o_.verbose) progress(now, "mischief: tap " + tap.label);
            tapAt(tap.press);
            settleUntil_ = now + 0.2;
            return true;
        }
        Gesture g;
        g.mischief = true;
        std::vector<Vec2> goals;
        if ((kind == 1 || kind == 2) && !tools.empty()) {
            const Candidate& tool = *tools[static_cast<std::size_t>(below(tools.size()))];
            g.press = tool.press;
            if (kind == 2 && !tool.goals.empty()) {  // let go half-way through its sweep
                // Keeps the first 1 to n goals, so the sweep at least reaches its first target and
                // sometimes runs to the end.
                goals.assign(tool.goals.begin(), tool.goals.begin() + 1 + below(tool.goals.size()));
            } else {
                for (int i = 0, n = 1 + below(3); i < n; ++i) goals.push_back(anywhere());
            }
        } else {
            g.press = anywhere();
            for (int i = 0, n = 1 + below(4); i < n; ++i) goals.push_back(anywhere());
        }
        // Still returns true: the ad has used up this look, and a real step now would meet the
        // same ad.
        if (!fe_.get().press(e_, g.press)) {  // an ad took it
            settleUntil_ = now + 0.1;
            return true;
        }
        ++mischiefDone_;
        if (o_.verbose)
            progress(now, fmt::format("mischief: {} from {:.0f},{:.0f} through {} points", kind == 0 ? "scribble" : "carry",
                                      g.press.x, g.press.y, goals.size()));
        g.held = true;
        // Three times the sweeping speed, 42 pixels per frame, with a single repeat at each goal.
        g.path = pointerPath(g.press, goals, 3 * kStepPixels, 1);
        g.restsHere.assign(g.path.size(), 0);
        g.lastMove = now;
        g.holdUntil = now;
        gesture_ = std::move(g);
        return true;
    }

    void start(const Candidate& c, double now) {
        Tries& r = tries_[c.key];
        ++r.tries;
        // True only for the first try of a visit, so visitCount_ grows by one per visit however
        // much is tried.
        if (!std::exchange(actedHere_, true)) ++visitCount_[scene_];  // a visit in which the player played
        lastTried_ = c.label;
        if (o_.verbose) progress(now, "try " + c.label);
        Gesture g;
        g.key = c.key;
        g.sweep = c.sweep;
        g.press = c.press;
        g.changesAtStart = changes_;
        if (!fe_.get().press(e_, c.press)) {  // an ad took it: not the candidate's fault
            // The try is given back; otherwise a few ads in a row would use up a button that was
            // never pressed.
            --r.tries;
            settleUntil_ = now + 0.1;
            return;
        }
        if (!c.sweep) {
            // A tap is pressed and released within one frame. Its result is judged after 0.4 s, so
            // that a slow reaction still shows.
            e_.pointerUp(c.press);
            gesture_.reset();
            judgeKey_ = c.key;
            judgeChanges_ = changes_;
            judging_ = true;
            settleUntil_ = now + 0.4;
            return;
        }
        g.held = true;
        // Few targets are worked by holding the tool on them (a polish remover's pad): the
        // pointer rests on each goal while the scene keeps changing.
        const bool rests = c.goals.size() <= kRestBelow;
        Vec2 from = c.press;
        for (const Vec2 goal : c.goals) {
            // One path per goal, so that its last point can be marked as a resting place. Each leg
            // starts where the one before it ended.
            for (const Vec2 p : pointerPath(from, {goal}, kStepPixels, 2)) {
                g.path.push_back(p);
                g.restsHere.push_back(0);
            }
            if (rests) g.restsHere.back() = 1;
            from = goal;
        }
        g.lastMove = now;
        gesture_ = std::move(g);
    }

    void stepGesture(double now) {
        // Sends at most one pointer move per frame. The phases are resting on a reached goal,
        // moving on, holding at the end, then release.
        Gesture& g = *gesture_;
        if (g.at > 0 && g.at <= g.path.size() && g.restsHere[g.at - 1]) {
            if (g.restingSince < 0) g.restingSince = now;
            const double rested = now - g.restingSince;
            // Rests at least 0.25 s, then for as long as the last change is under 0.25 s old, and
            // no longer than kRestMax. Samples are taken every 6 frames, 0.1 s at 60 frames a
            // second, so steady work does not look like a pause.
            if (rested < kRestMax && (rested < 0.25 || watchdog_.quietFor(now) < 0.25)) return;
            g.restingSince = -1;
            // Clears the mark so that the goal is rested on once. On the last point at no longer
            // advances, and the rest would begin again.
            g.restsHere[g.at - 1] = 0;
        }
        if (g.at < g.path.size()) {
            e_.pointerMove(g.path[g.at++]);
            g.lastMove = now;
            // Renewed with each move, so the hold at the end lasts at most 3 s after the last one.
            g.holdUntil = now + 3;
            return;
        }
        // At the end of the path the tool stays held while the scene still moves (a tube
        // that finishes by itself), up to a few seconds.
        const bool stillChanging = watchdog_.quietFor(now) < 0.35;
        if (stillChanging && now < g.holdUntil) return;
        e_.pointerUp(g.path.empty() ? g.press : g.path.back());
        if (g.mischief) {
            settleUntil_ = now + 0.2;
            gesture_.reset();
            return;
        }
        judgeKey_ = g.key;
        judgeChanges_ = g.changesAtStart;
        judging_ = true;
        settleUntil_ = now + 0.3;
        gesture_.reset();
    }

    void judge() {
        judging_ = false;
        // The regular sample may be several frames old, so a fresh one is taken to catch a change
        // that has just happened.
        sample(gameNow());
        Tries& r = tries_[judgeKey_];
        if (o_.verbose) progress(gameNow(), changes_ > judgeChanges_ ? "  it changed the scene" : "  nothing changed");
        // Whatever changed during the try counts in its favour, even a running clock; the scene is
        // not asked who caused it.
        if (changes_ <= judgeChanges_) {
            ++r.fruitless;
            return;
        }
        r.fruitless = 0;
        // The scene is not what it was: a tool that did nothing before may work now (a
        // massager once its switch is on).
        for (auto& [key, t] : tries_)
            if (key.rfind("sweep ", 0) == 0) t.fruitless = 0;
    }

    std::string whatWasTried() const {
        // Both beginnings leave the bracket open, so that the note about a covered tool falls
        // inside it.
        return (lastTried_.empty() ? std::string(" (nothing to try") : " (last tried: " + lastTried_) + coveredNote_ + ")";
    }

    static constexpr int kMaxVisits = 4;  // visits of one scene in which the player played (the hub aside)
    static constexpr float kStepPixels = 14;  // pointer travel per frame while sweeping
    static constexpr std::size_t kScrubBelow = 3;  // this many targets or fewer are scrubbed
    static constexpr std::size_t kRestBelow = 12;  // this many goals or fewer are rested on ...
    static constexpr double kRestMax = 8;          // ... for at most these seconds each

    Engine& e_;
    GameFrontend& fe_;
    AutoplayOptions o_;
    Watchdog watchdog_;
    WallClock::time_point wallStart_;
    bool over_ = false, ok_ = false;
    std::string reason_;
    long frames_ = 0, visitFrames_ = 0;
    std::string scene_;
    std::set<std::string> visited_;
    std::map<std::string, int> visitCount_;
    bool actedHere_ = false;
    std::string hub_;
    std::set<std::string> chain_;
    std::vector<Visit> visits_;
    // Starts closed, because no visit exists before the first scene is entered.
    bool visitClosed_ = true;
    std::size_t eventsSeen_ = 0;
    std::map<std::string, Json> keysAtStart_;
    std::unordered_map<std::string, Tries> tries_;
    std::uint64_t lastPrint_ = 0;
    long changes_ = 0;
    int stage_ = -2;
    std::optional<Gesture> gesture_;
    double settleUntil_ = 0;
    bool judging_ = false;
    std::string judgeKey_;
    long judgeChanges_ = 0;
    std::string lastTried_;
    std::vector<ads::BannerOnScreen> banners_;
    std::set<std::string> unreachable_;  // reported once (verbose)
    long looks_ = 0;
    std::string coveredNote_;            // the last tool found under a banner, for the reason
    std::mt19937_64 rng_;                // the mischief's choices
    long mischiefDone_ = 0;
};

bool writeSummary(const Json& j, const std::string& file) {
    const std::string text = j.dump(2) + "\n";
    if (file.empty()) {
        std::cout << text;
        std::cout.flush();
        return true;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // A file that could not be opened ends up here too, since the stream keeps its failed state
    // through the write.
    if (!out) {
        std::cerr << "spagame: cannot write the summary to " << file << "\n";
        return false;
    }
    return true;
}

}  // namespace

// Returns 0 for a run played through with its summary written, 1 for a failed run or an unwritten
// summary, and 2 when the front-end or the first scene could not be opened; in that last case
// there is no summary.
int runAutoplay(GameApp& app, const AutoplayOptions& o) {
    std::string error;
    auto fe = GameFrontend::open(app, o.window ? GameFrontend::Kind::Window : GameFrontend::Kind::Headless, error);
    if (!fe) {
        std::cerr << "spagame: " << error << "\n";
        return 2;
    }
    if (!app.loadFirstScene()) return 2;
    Engine& e = app.engine();
    Player player(app, *fe, o);
    if (o.window) {
        Frontend& f = fe->get();
        // The speed becomes a whole number of game frames per drawn frame, at least one: 2.6 plays
        // 3 frames for each one shown.
        const int perShown = std::max(1, static_cast<int>(std::lround(o.speed)));
        bool running = true;
        while (running) {
            if (!f.pumpEvents(e)) {
                player.windowClosed();
                break;
            }
            // A slow machine (or a sanitizer build) plays slower than real time rather than in
            // coarse steps: the player's gestures are timed in game frames.
            const double dt = std::min(f.nextFrameSeconds(), static_cast<double>(app.options().frameTime));
            for (int k = 0; k < perShown && running; ++k) {
                running = player.beforeFrame();
                if (!running) break;
                e.runFrameSeconds(dt);
                // Asked after every game frame and not once per drawn frame, so that the game does
                // not run on after it has quit.
                if (auto q = e.quitRequested()) {
                    player.quitRequested(*q);
                    running = false;
                }
            }
            f.draw(e);
            f.present();
        }
    } else {
        Frontend& f = fe->get();
        // Without a window nothing here waits for real time, so the game runs as fast as the
        // machine allows, and drawing is optional.
        while (player.beforeFrame()) {
            app.frame();
            if (auto q = e.quitRequested()) {
                player.quitRequested(*q);
                break;
            }
            if (o.draw) f.draw(e);
        }
    }
    // Taken after a failed run as well, because the visits up to the stop show where it went
    // wrong.
    const Json summary = player.summary();
    const bool written = writeSummary(summary, o.summaryFile);
    return player.ok() && written ? 0 : 1;
}

}  // namespace spa
