// The animator: clip playback in ticks, event delivery through the class registry, and the
// parameter rules. The timing rules are written down once, in animation.hpp.
#include "platform/animation.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <spdlog/spdlog.h>

#include "platform/engine.hpp"

namespace spa {

namespace {

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// Reads an event's text argument as the operation's argument type.
std::string readArgument(ArgKind kind, const std::string& text, Json& out) {
    const std::string t = trim(text);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    switch (kind) {
        case ArgKind::None:
            out = nullptr;
            return {};
        case ArgKind::String:
            out = text;
            return {};
        case ArgKind::Bool:
            if (t.empty() || t == "false" || t == "0") out = false;
            else if (t == "true" || t == "1") out = true;
            else return "'" + text + "' is not true or false";
            return {};
        case ArgKind::Int: {
            int v = 0;
            if (!t.empty()) {
                auto [p, ec] = std::from_chars(first, last, v);
                if (ec != std::errc() || p != last) return "'" + text + "' is not an integer";
            }
            out = v;
            return {};
        }
        case ArgKind::Float: {
            double v = 0;
            if (!t.empty()) {
                auto [p, ec] = std::from_chars(first, last, v);
                if (ec != std::errc() || p != last || !std::isfinite(v)) return "'" + text + "' is not a number";
            }
            out = v;
            return {};
        }
    }
    return "unsupported argument";
}

std::string fmtSeconds(float s) { return fmt::format("{:g} s", s); }

}  // namespace

void AnimationClip::bind(ClassBuilder<AnimationClip>& b) {
    b.field("clipName", &AnimationClip::clipName)
        .field("length", &AnimationClip::length)
        .field("loop", &AnimationClip::loop)
        .field("eventTimes", &AnimationClip::eventTimes)
        .field("eventCalls", &AnimationClip::eventCalls)
        .field("eventArgs", &AnimationClip::eventArgs);
}

void Animator::bind(ClassBuilder<Animator>& b) {
    b.field("defaultClip", &Animator::defaultClip)
        .field("parameters", &Animator::parameters)
        .field("transitions", &Animator::transitions)
        .field("updateMode", &Animator::updateMode, {{"Normal", 0}, {"UnscaledTime", 1}})
        .op("play", &Animator::play)
        .op("setTrigger", &Animator::setTrigger)
        .op("resetTrigger", &Animator::resetTrigger)
        .op("setBoolTrue", &Animator::setBoolTrue)
        .op("setBoolFalse", &Animator::setBoolFalse);
}

void Animator::warnOnce(const std::string& key, const std::string& message) {
    if (warned_.insert(key).second) spdlog::warn("animator on '{}': {}", gameObject().path(), message);
}

// ---- clips -------------------------------------------------------------------------------

const AnimationClip* Animator::findClip(const std::string& name) const {
    for (const AnimationClip* c : gameObject().getComponents<AnimationClip>())
        if (c->clipName == name) return c;
    return nullptr;
}

Animator::Playing Animator::snapshot(const AnimationClip& c) {
    Playing p;
    p.clip = c.clipName;
    const bool lengthOk = std::isfinite(c.length) && c.length >= 0;
    if (!lengthOk) warnOnce("length:" + c.clipName, fmt::format("clip '{}' has no usable length ({}); it plays as 0 s", c.clipName, c.length));
    p.length = lengthOk ? secondsToTicks(c.length) : 0;
    // A looping clip of no length would loop forever within one frame.
    p.loop = c.loop && p.length > 0;
    const std::size_t n = std::min(c.eventTimes.size(), c.eventCalls.size());
    if (c.eventTimes.size() != c.eventCalls.size() || c.eventArgs.size() > n)
        warnOnce("lists:" + c.clipName,
                 fmt::format("clip '{}' has {} event times, {} calls and {} arguments; only {} events are used",
                             c.clipName, c.eventTimes.size(), c.eventCalls.size(), c.eventArgs.size(), n));
    for (std::size_t i = 0; i < n; ++i) {
        const float t = c.eventTimes[i];
        const std::string key = "time:" + c.clipName + ":" + std::to_string(i);
        if (!std::isfinite(t) || t < 0) {
            warnOnce(key, fmt::format("clip '{}' event {} ('{}') has no usable time ({}); it never fires", c.clipName, i, c.eventCalls[i], t));
            continue;
        }
        Event e;
        e.time = secondsToTicks(t);
        e.seconds = t;
        e.index = i;
        e.call = trim(c.eventCalls[i]);
        e.arg = i < c.eventArgs.size() ? c.eventArgs[i] : std::string();
        if (e.time > p.length)
            warnOnce(key, fmt::format("clip '{}' event '{}' at {} lies past the clip's end ({}); it never fires",
                                      c.clipName, e.call, fmtSeconds(t), fmtSeconds(static_cast<float>(ticksToSeconds(p.length)))));
        p.events.push_back(std::move(e));
    }
    std::stable_sort(p.events.begin(), p.events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
    return p;
}

void Animator::play(const std::string& clipName) {
    const AnimationClip* c = findClip(clipName);
    if (!c) {
        warnOnce("clip:" + clipName, fmt::format("there is no clip '{}'", clipName));
        return;
    }
    current_ = snapshot(*c);
    time_ = 0;
    nextEvent_ = 0;
    passes_ = 0;
    ++serial_;
}

bool Animator::isPlaying(const std::string& clipName) const {
    return current_ && current_->clip == clipName && !current_->finished;
}

const std::string& Animator::currentClip() const {
    static const std::string kNone;
    return current_ ? current_->clip : kNone;
}

float Animator::normalizedTime() const {
    if (!current_) return 0;
    if (current_->length <= 0) return current_->finished ? 1.0f : 0.0f;
    const double frac = static_cast<double>(time_) / static_cast<double>(current_->length);
    if (!current_->loop) return static_cast<float>(std::min(1.0, frac));
    return static_cast<float>(static_cast<double>(passes_) + frac);
}

// ---- parameters --------------------------------------------------------------------------

void Animator::setBool(const std::string& name, bool value) { bools_[name] = value; }

bool Animator::getBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::setTrigger(const std::string& name) { triggers_.insert(name); }
void Animator::resetTrigger(const std::string& name) { triggers_.erase(name); }
bool Animator::isTriggerSet(const std::string& name) const { return triggers_.count(name) > 0; }

void Animator::parseTransitions() {
    if (rulesParsed_ && parsedFrom_ == transitions) return;
    rulesParsed_ = true;
    parsedFrom_ = transitions;
    rules_.clear();
    for (const std::string& text : transitions) {
        const auto arrow = text.find("->");
        Rule r;
        std::string cond = trim(std::string_view(text).substr(0, arrow == std::string::npos ? 0 : arrow));
        r.clip = arrow == std::string::npos ? std::string() : trim(std::string_view(text).substr(arrow + 2));
        if (const auto eq = cond.find('='); eq != std::string::npos) {
            const std::string v = trim(std::string_view(cond).substr(eq + 1));
            r.param = trim(std::string_view(cond).substr(0, eq));
            if (v != "true" && v != "false") r.param.clear();
            r.value = v == "true";
        } else {
            r.param = cond;
            r.trigger = true;
        }
        if (r.param.empty() || r.clip.empty()) {
            warnOnce("rule:" + text, fmt::format("transition '{}' does not read as 'Param=true -> Clip', "
                                                 "'Param=false -> Clip' or 'Trigger -> Clip'; it is ignored", text));
            continue;
        }
        rules_.push_back(std::move(r));
    }
}

void Animator::applyTransitions() {
    parseTransitions();
    for (const Rule& r : rules_) {
        if (r.trigger) {
            if (!triggers_.count(r.param)) continue;
            triggers_.erase(r.param);
            play(r.clip);
            break;
        }
        auto seen = seenBools_.find(r.param);
        const bool before = seen != seenBools_.end() && seen->second;
        const bool now = getBool(r.param);
        if (now == before || now != r.value) continue;
        if (currentClip() != r.clip) play(r.clip);
        break;
    }
    seenBools_ = bools_;
}

// ---- playback ----------------------------------------------------------------------------

void Animator::awake() {
    for (const std::string& p : parameters) {
        const auto eq = p.find('=');
        const std::string name = trim(std::string_view(p).substr(0, eq));
        const std::string v = eq == std::string::npos ? "false" : trim(std::string_view(p).substr(eq + 1));
        if (name.empty() || (v != "true" && v != "false")) {
            warnOnce("param:" + p, fmt::format("parameter '{}' does not read as 'Name' or 'Name=true'; it is ignored", p));
            continue;
        }
        bools_[name] = v == "true";
    }
    seenBools_ = bools_;
}

void Animator::start() {
    if (!current_ && !defaultClip.empty()) play(defaultClip);
}

void Animator::update() {
    applyTransitions();
    const Clock& c = engine().clock();
    advance(updateMode == AnimatorUpdateMode::UnscaledTime ? c.realDelta : c.gameDelta);
}

void Animator::advance(Ticks delta) {
    if (!current_ || current_->finished) return;
    const std::uint64_t serial = serial_;
    time_ += std::max<Ticks>(0, delta);
    int passes = 0;
    for (;;) {
        const Playing& p = *current_;
        const Ticks reach = std::min(time_, p.length);
        while (nextEvent_ < p.events.size() && p.events[nextEvent_].time <= reach) {
            // Copied: the call may play another clip, which replaces the list.
            const Event e = p.events[nextEvent_++];
            fire(p.clip, e);
            // An event that played a clip, disabled the animator or hid its object ends this
            // pass here; what is left of it comes in a later update.
            if (serial_ != serial || !isActiveAndEnabled()) return;
        }
        if (time_ < p.length) return;
        if (!p.loop) {
            time_ = p.length;
            current_->finished = true;
            return;
        }
        time_ -= p.length;
        nextEvent_ = 0;
        ++passes_;
        if (++passes >= kMaxPassesPerFrame && time_ >= p.length) {
            passes_ += time_ / p.length;
            time_ %= p.length;
        }
    }
}

void Animator::fire(const std::string& clip, const Event& e) {
    const std::string where = fmt::format("clip '{}' event '{}' at {}", clip, e.call, fmtSeconds(e.seconds));
    const std::string key = "call:" + clip + ":" + std::to_string(e.index);
    std::string opName = e.call;
    std::vector<Ref<Component>> targets;
    if (const auto dot = e.call.find('.'); dot != std::string::npos) {
        const std::string cls = e.call.substr(0, dot);
        opName = e.call.substr(dot + 1);
        Component* c = gameObject().getComponent(cls);
        if (!c) {
            warnOnce(key, where + ": the object has no " + cls + "; skipped");
            return;
        }
        if (!c->classInfo().operation(opName)) {
            warnOnce(key, where + ": " + cls + " has no operation '" + opName + "'; skipped");
            return;
        }
        targets.emplace_back(c);
    } else {
        for (const auto& c : gameObject().components())
            if (c->classInfo().operation(opName)) targets.emplace_back(c.get());
        if (targets.empty()) {
            warnOnce(key, where + ": no component of the object has that operation; skipped");
            return;
        }
    }
    for (const Ref<Component>& t : targets) {
        Component* c = t.get();
        if (!c) continue;
        const OperationInfo* op = c->classInfo().operation(opName);
        if (!op) continue;
        Json arg;
        std::string err = readArgument(op->arg, e.arg, arg);
        if (err.empty()) err = callOperation(*c, opName, arg);
        if (!err.empty()) warnOnce(key + ":" + c->className(), where + " on " + c->className() + ": " + err + "; skipped");
    }
}

void Animator::describeState(Json& out) const {
    out["clip"] = currentClip();
    out["playing"] = current_ && !current_->finished;
    out["normalizedTime"] = normalizedTime();
}

}  // namespace spa
