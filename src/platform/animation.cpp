// The animator: clip playback in ticks, keyed tracks read from their text and written to the
// objects they name, event delivery through the class registry, the parameter rules, and the
// shared clip library. The rules are written down once, in animation.hpp.
#include "platform/animation.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <spdlog/spdlog.h>

#include "platform/engine.hpp"
#include "platform/sprite_renderer.hpp"
#include "platform/ui.hpp"

namespace spa {

namespace {

// Strips spaces and tabs only; a line break counts as content and stays.
std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// Reads an event's text argument as the operation's argument type.
std::string readArgument(ArgKind kind, const std::string& text, Json& out) {
    // first and last point into this trimmed copy, so it has to live as long as the parsing below.
    const std::string t = trim(text);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    switch (kind) {
        case ArgKind::None:
            out = nullptr;
            return {};
        case ArgKind::String:
            // A string argument is passed on untrimmed, so spaces the clip's writer put around it
            // reach the operation.
            out = text;
            return {};
        case ArgKind::Bool:
            // Blank text reads as false, so an event without an argument can still call an
            // operation that takes a bool.
            if (t.empty() || t == "false" || t == "0") out = false;
            else if (t == "true" || t == "1") out = true;
            else return "'" + text + "' is not true or false";
            return {};
        case ArgKind::Int: {
            int v = 0;
            // Blank text leaves v at 0. Comparing p with last refuses trailing characters: "12px"
            // parses as 12 but stops at the p, so it is an error and not 12. from_chars takes no
            // leading '+', so "+5" is refused here, while readFloat accepts it for track keys.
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

std::string fmtSeconds(double s) { return fmt::format("{:g} s", s); }

// Strict number reading for track keys: the whole word has to be one finite number, with an
// optional '+' in front. out is written only on success, so a caller's old value survives a
// failure.
bool readFloat(std::string_view t, float& out) {
    if (t.empty()) return false;
    if (t.front() == '+') t.remove_prefix(1);
    double v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v)) return false;
    out = static_cast<float>(v);
    return true;
}

// Keeps empty pieces: "a,,b" gives three and an empty text gives one empty piece. parseTrack
// relies on this to report two commas in a row. The pieces are views into s, so the text must
// outlive them.
std::vector<std::string_view> splitOn(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    for (;;) {
        const auto n = s.find(sep, at);
        out.push_back(s.substr(at, n == std::string_view::npos ? std::string_view::npos : n - at));
        if (n == std::string_view::npos) return out;
        at = n + 1;
    }
}

// Unlike splitOn, runs of spaces and tabs count as one gap and no empty words come out. The words
// are views into s.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const std::size_t b = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > b) out.push_back(s.substr(b, i - b));
    }
    return out;
}

bool readHexColour(std::string_view t, float v[4]) {
    if (t.size() != 7 && t.size() != 9) return false;
    if (t[0] != '#') return false;
    // Alpha starts at 255, so the six-digit form is opaque. "#ff8000" fills 255, 128 and 0 and
    // gives 1, about 0.502, 0 and 1. v is written only after every pair has parsed.
    unsigned parts[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i * 2 + 1 < t.size(); ++i) {
        const std::string_view h = t.substr(1 + i * 2, 2);
        auto [p, ec] = std::from_chars(h.data(), h.data() + 2, parts[i], 16);
        if (ec != std::errc() || p != h.data() + 2) return false;
    }
    for (int i = 0; i < 4; ++i) v[i] = static_cast<float>(parts[i]) / 255.0f;
    return true;
}

// A built-in property and how many numbers one of its keys may hold. A colour written as '#...'
// doesn't go through these counts.
struct PropertyName {
    std::string_view name;
    TrackProperty property;
    int minCount, maxCount;
};
// Names match exactly, case included. parseTrack takes a name that isn't in this table as
// Component.field, so a new built-in property needs an entry here as well as its cases in
// readBound, writeBound and writeTrack.
constexpr PropertyName kProperties[] = {
    {"position", TrackProperty::Position, 2, 3}, {"rotation", TrackProperty::Rotation, 1, 1},
    {"scale", TrackProperty::Scale, 1, 3},       {"color", TrackProperty::Color, 3, 4},
    {"alpha", TrackProperty::Alpha, 1, 1},       {"sprite", TrackProperty::Sprite, 1, 1},
    {"active", TrackProperty::Active, 1, 1},
};
constexpr const char* kPropertyList = "position, rotation, scale, color, alpha, sprite, active or Component.field";

std::string countText(int lo, int hi) {
    if (lo == hi) return lo == 1 ? "1 number" : std::to_string(lo) + " numbers";
    return std::to_string(lo) + " to " + std::to_string(hi) + " numbers";
}

// "step" is put in by hand because parseTrack handles that word itself, before it asks
// easeFromName.
std::string easeList() {
    std::string s = "step";
    for (const auto& [n, v] : easeNames()) s += ", " + n;
    return s;
}

// Where a track's property lives on its object.
Component* colourHolder(const GameObject& o, bool& isSprite) {
    // A SpriteRenderer wins when the object has both. isSprite records which type was found,
    // because the callers later static_cast the plain Component pointer and have to pick the right
    // class. Returns null when there is neither.
    if (auto* sr = o.getComponent<SpriteRenderer>()) {
        isSprite = true;
        return sr;
    }
    isSprite = false;
    return o.getComponent<Graphic>();
}
// The same choice as colourHolder, but on the UI side it has to be an Image, the class whose
// sprite field gets written.
Component* spriteHolder(const GameObject& o, bool& isSprite) {
    if (auto* sr = o.getComponent<SpriteRenderer>()) {
        isSprite = true;
        return sr;
    }
    isSprite = false;
    return o.getComponent<Image>();
}

}  // namespace

// ---- tracks -------------------------------------------------------------------------------

std::string parseTrack(std::string_view text, double length, Track& out) {
    // Reads "path/property absolute: time values curve, ..." by splitting at the first colon: the
    // head says what is moved, the rest is the list of keys. Returns an empty string on success
    // and otherwise a message. After a failure out is only partly filled, so callers may use its
    // text for a message but must not play it.
    out = Track{};
    const auto colon = text.find(':');
    const std::string head = trim(text.substr(0, colon));
    // Set before the first failure return, so parsedTracks can name the track in its message.
    out.text = head;
    if (colon == std::string_view::npos)
        return "no ':' between the property and its keys (it reads like \"rotation: 0 0, 0.5 10\")";
    std::string prop = head;
    // A space counts as the start of a flag only after the last slash, so child names may contain
    // spaces. "Left Arm/rotation" has no flag, while "Left Arm/rotation absolute" is cut at its
    // second space.
    if (const auto sp = prop.rfind(' '); sp != std::string::npos && (prop.rfind('/') == std::string::npos || prop.rfind('/') < sp)) {
        const std::string flag = trim(std::string_view(prop).substr(sp + 1));
        if (flag != "absolute") return "unknown word '" + flag + "' after the property (the only one is 'absolute')";
        out.absolute = true;
        prop = trim(std::string_view(prop).substr(0, sp));
    }
    // The last slash divides path from property: "Body/Arm/rotation" gives the path "Body/Arm" and
    // the property "rotation".
    if (const auto slash = prop.rfind('/'); slash != std::string::npos) {
        out.path = prop.substr(0, slash);
        prop = prop.substr(slash + 1);
        if (out.path.empty() || out.path.front() == '/' || out.path.back() == '/' || out.path.find("//") != std::string::npos)
            return "bad path '" + out.path + "' (child names joined by '/')";
        for (std::string_view seg : splitOn(out.path, '/'))
            if (seg == "." || seg == "..") return "the path '" + out.path + "' must name a child (no '.' or '..')";
    }
    int lo = 1, hi = 1;
    bool known = false;
    for (const PropertyName& n : kProperties)
        if (prop == n.name) {
            out.property = n.property;
            lo = n.minCount;
            hi = n.maxCount;
            known = true;
        }
    if (!known) {
        // The first dot divides class from field, and both sides must have text. The class is
        // looked up in the registry while reading, so component classes have to be registered
        // before clips that name them are read.
        const auto dot = prop.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == prop.size())
            return "unknown property '" + prop + "' (" + kPropertyList + ")";
        out.property = TrackProperty::Field;
        out.component = prop.substr(0, dot);
        out.field = prop.substr(dot + 1);
        const ClassInfo* info = Registry::instance().find(out.component);
        if (!info) return "unknown property '" + prop + "': there is no component class '" + out.component + "'";
        const FieldInfo* f = info->field(out.field);
        // Only float fields can be animated, because samples are floats that get blended and added
        // to a rest value. Other kinds are refused, with the usable fields listed as a help.
        if (!f || f->kind != FieldKind::Float) {
            std::string floats;
            for (const FieldInfo* fi : info->allFields())
                if (fi->kind == FieldKind::Float) floats += (floats.empty() ? "" : ", ") + fi->name;
            return "unknown property '" + prop + "': " + out.component + " has no float field '" + out.field + "'" +
                   (floats.empty() ? std::string(" (it has none)") : " (it has " + floats + ")");
        }
    }
    if (!out.numeric() && out.absolute) out.absolute = false;  // they always are
    const std::string_view keysText = text.substr(colon + 1);
    if (trim(keysText).empty()) return "no keys after ':'";
    // The clip's end in ticks, the unit playback counts in. A key exactly on the end is accepted,
    // one past it is refused.
    const Ticks end = secondsToTicks(length);
    int k = 0;
    for (std::string_view keyText : splitOn(keysText, ',')) {
        const std::string where = "key " + std::to_string(k) + " ('" + trim(keyText) + "')";
        ++k;
        std::vector<std::string_view> w = words(keyText);
        if (w.empty()) return where + ": empty (two commas in a row?)";
        TrackKey key;
        // (A cap far past any clip keeps the tick count of a hostile time in range.)
        if (!readFloat(w[0], key.seconds) || key.seconds < 0 || key.seconds > 1e6f)
            return where + ": '" + std::string(w[0]) + "' is not a time in seconds";
        key.time = secondsToTicks(key.seconds);
        // With the time gone, w holds only the values and perhaps a curve word.
        w.erase(w.begin());
        // A last word that is not a value is the curve into this key.
        auto isValueWord = [&](std::string_view x) {
            float f;
            if (out.property == TrackProperty::Sprite) return false;
            if (out.property == TrackProperty::Active) return x == "true" || x == "false";
            if (out.property == TrackProperty::Color && !x.empty() && x[0] == '#') return true;
            return readFloat(x, f);
        };
        // A sprite name can't be told from a curve word by its looks, so the count decides. In
        // "0.5 walk1" the single word is the name; in "0.5 walk1 step" the second word is tested
        // as a curve. For numeric properties the last word is a curve when it isn't a number, so a
        // typing slip such as "0.5 1x" is reported as the unknown curve '1x'.
        const std::size_t valueWords = out.property == TrackProperty::Sprite ? 1 : 0;
        if (w.size() > valueWords && !isValueWord(w.back()) && !(out.property == TrackProperty::Sprite && w.size() == 1)) {
            const std::string curve(w.back());
            w.pop_back();
            if (curve == "step" || curve == "Step") {
                // A step key governs the stretch that ends at it: sample() holds the previous
                // key's value until this key's time and then jumps.
                key.step = true;
            } else if (auto e = easeFromName(curve)) {
                if (!out.numeric())
                    return where + ": " + (out.property == TrackProperty::Sprite ? "sprite" : "active") +
                           " keys jump from one value to the next; '" + curve + "' means nothing here (leave it out)";
                key.ease = *e;
            } else {
                return where + ": unknown curve '" + curve + "' (" + easeList() + ")";
            }
        }
        // Names and on/off states can't be blended, so these keys always jump, whether or not
        // "step" was written.
        if (!out.numeric()) key.step = true;
        if (out.property == TrackProperty::Sprite) {
            if (w.size() != 1) return where + ": a sprite key is a time and one sprite name";
            // value[0] holds an index into out.sprites, and writeTrack casts it back. Each key
            // adds its own name, repeated or not, so the index equals the key's position in the
            // track.
            key.value[0] = static_cast<float>(out.sprites.size());
            out.sprites.emplace_back(w[0]);
        } else if (out.property == TrackProperty::Active) {
            if (w.size() != 1 || (w[0] != "true" && w[0] != "false")) return where + ": an active key is a time and true or false";
            key.value[0] = w[0] == "true" ? 1.0f : 0.0f;
        } else if (out.property == TrackProperty::Color && w.size() == 1 && !w[0].empty() && w[0][0] == '#') {
            if (!readHexColour(w[0], key.value)) return where + ": '" + std::string(w[0]) + "' is not a colour (#rrggbb or #rrggbbaa)";
            // k has already been counted up, so 1 means the first key. Hex colours always count as
            // four values, and so do three-number colours, which get alpha 1 below; "#ff0000" and
            // "1 0 0" may therefore be mixed in one track.
            if (k == 1) out.count = 4;
            else if (out.count != 4) return where + ": every key of a track has the same number of values";
        } else {
            const int n = static_cast<int>(w.size());
            if (n < lo || n > hi)
                return where + ": " + prop + " takes " + countText(lo, hi) + (out.property == TrackProperty::Color ? " or #rrggbb" : "") +
                       ", got " + std::to_string(n);
            for (int i = 0; i < n; ++i)
                if (!readFloat(w[static_cast<std::size_t>(i)], key.value[i]))
                    return where + ": '" + std::string(w[static_cast<std::size_t>(i)]) + "' is not a number";
            if (out.property == TrackProperty::Color && n == 3) key.value[3] = 1;
            // The first key fixes the count for the whole track. writeTrack relies on that: a
            // position track with count 2 leaves z alone, one with count 3 moves it.
            if (k == 1) out.count = out.property == TrackProperty::Color ? 4 : n;
            else if ((out.property == TrackProperty::Color ? 4 : n) != out.count)
                return where + ": every key of a track has the same number of values (the first has " + std::to_string(out.count) + ")";
        }
        // Equal times are allowed and make a jump: from that tick on, the later of the two keys
        // holds. The searches in keyAt and sample need the keys in this ascending order.
        if (!out.keys.empty() && key.time < out.keys.back().time)
            return where + ": key times out of order (" + fmtSeconds(key.seconds) + " comes after " +
                   fmtSeconds(out.keys.back().seconds) + ")";
        if (key.time > end)
            return where + ": the key at " + fmtSeconds(key.seconds) + " lies past the clip's end (" + fmtSeconds(length) + ")";
        out.keys.push_back(std::move(key));
    }
    return {};
}

// Before the first key the first one holds. Needs at least one key, which parseTrack guarantees
// for a track it accepts. With keys at ticks 0, 10, 10 and 20, tick 10 gives the third.
const TrackKey& Track::keyAt(Ticks t) const {
    // The last key at or before t (keys at one time: the later one).
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](Ticks x, const TrackKey& k) { return x < k.time; });
    return it == keys.begin() ? keys.front() : *(it - 1);
}

// Holds the first value before the first key and the last value after the last key, and blends in
// between. With value 0 at tick 100 and 10 at tick 300, tick 150 gives u = 50 / 200 = 0.25, so a
// linear curve yields 2.5. All four slots of out are filled whatever the track's count.
void Track::sample(Ticks t, float out[4]) const {
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](Ticks x, const TrackKey& k) { return x < k.time; });
    const TrackKey* v;
    if (next == keys.begin() || next == keys.end()) {
        v = next == keys.begin() ? &keys.front() : &keys.back();
        for (int i = 0; i < 4; ++i) out[i] = v->value[i];
        return;
    }
    const TrackKey& b = *next;
    const TrackKey& a = *(next - 1);
    // The search gives a.time <= t < b.time, so u stays at or above 0 and below 1. The time test
    // keeps the division below from ever meeting a zero span.
    if (b.step || b.time <= a.time) {
        for (int i = 0; i < 4; ++i) out[i] = a.value[i];
        return;
    }
    const float u = static_cast<float>(static_cast<double>(t - a.time) / static_cast<double>(b.time - a.time));
    // The curve is taken from b, the key being approached, not from a.
    const float e = b.ease == Ease::Linear ? u : ease(b.ease, u);
    for (int i = 0; i < 4; ++i) out[i] = a.value[i] + (b.value[i] - a.value[i]) * e;
}

// Finds out whether a track that reads well can also work on this owner, and returns the first
// reason why not. The content checks use it before play, and bindTracks reuses it to word its
// warning. It changes nothing on the objects.
std::string checkTrackTarget(const Track& t, const GameObject& owner) {
    const GameObject* target = &owner;
    if (!t.path.empty()) {
        const Transform* found = owner.transform().find(t.path);
        if (!found) return "the path '" + t.path + "' names no child of '" + owner.name() + "'";
        target = &found->gameObject();
    }
    bool isSprite = false;
    switch (t.property) {
        case TrackProperty::Color:
        case TrackProperty::Alpha:
            if (!colourHolder(*target, isSprite))
                return std::string(t.property == TrackProperty::Color ? "a color" : "an alpha") + " track needs a SpriteRenderer or a UI graphic on '" +
                       target->name() + "'";
            break;
        case TrackProperty::Sprite:
            if (!spriteHolder(*target, isSprite)) return "a sprite track needs a SpriteRenderer or an Image on '" + target->name() + "'";
            break;
        case TrackProperty::Active:
            if (target == &owner)
                return "an active track must name a child: the animator would switch its own object off and stop with it";
            break;
        case TrackProperty::Field:
            // Only the component's presence is tested here, since parseTrack has already looked up
            // the field in the class.
            if (!target->getComponent(t.component)) return "'" + target->name() + "' has no " + t.component + " for the track";
            break;
        default: break;
    }
    return {};
}

// ---- clips ---------------------------------------------------------------------------------

void AnimationClip::bind(ClassBuilder<AnimationClip>& b) {
    // These strings are also the keys a clip may have in the library files, because appendText
    // looks them up through the class info. Renaming one breaks the files that use it. eventTimes,
    // eventCalls and eventArgs are parallel lists: entry i of each describes event i.
    b.field("clipName", &AnimationClip::clipName)
        .field("length", &AnimationClip::length)
        .field("loop", &AnimationClip::loop)
        .field("tracks", &AnimationClip::tracks)
        .field("eventTimes", &AnimationClip::eventTimes)
        .field("eventCalls", &AnimationClip::eventCalls)
        .field("eventArgs", &AnimationClip::eventArgs);
}

namespace {
// Clips with the same tracks (every instance of a prefab, a repeat of targets, a clip copied
// from one object to the next) share one reading, so their animators walk the same keys.
std::map<std::string, std::weak_ptr<const std::vector<Track>>>& sharedTracks() {
    // The map holds weak pointers, so it never keeps a reading alive after the last clip or
    // animator lets go of it. There is no lock, so clips have to be read on one thread.
    static std::map<std::string, std::weak_ptr<const std::vector<Track>>> m;
    return m;
}
}  // namespace

// Reads the track texts again only when they or the length have changed since the last call; the
// length counts because keys are checked against it. Tracks that fail are left out of the result
// and the first failure goes to problem. An animator holding the returned pointer keeps its list
// even if the clip is edited and read anew.
std::shared_ptr<const std::vector<Track>> AnimationClip::parsedTracks(std::string* problem) const {
    if (!parsed_ || parsedFrom_ != tracks || parsedLength_ != length) {
        // The key is the length and then each track text on a new line: a clip of length 1 with
        // one track gives "1\nrotation: 0 0, 1 90".
        std::string key = fmt::format("{}", length);
        for (const std::string& t : tracks) key += "\n" + t;
        auto& cache = sharedTracks();
        if (auto it = cache.find(key); it != cache.end()) {
            // The size test tells apart texts that join to the same key: one track containing a
            // line break and two separate tracks can look alike. Cached lists have no tracks left
            // out, so a true match has exactly as many entries as the clip has texts.
            if (auto hit = it->second.lock(); hit && hit->size() == tracks.size()) {
                // Only clips whose every track read are shared, so there is no problem to repeat.
                parsed_ = std::move(hit);
                parsedFrom_ = tracks;
                parsedLength_ = length;
                parsedProblem_.clear();
                if (problem) problem->clear();
                return parsed_;
            }
        }
        auto list = std::make_shared<std::vector<Track>>();
        parsedProblem_.clear();
        // A length that is negative or not finite is read as 0, and a huge one is cut to the same
        // million seconds parseTrack allows for a key, which keeps the tick counts in range.
        const double len = std::isfinite(length) && length >= 0 ? std::min(static_cast<double>(length), 1e6) : 0;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            Track t;
            const std::string e = parseTrack(tracks[i], len, t);
            if (!e.empty()) {
                if (parsedProblem_.empty())
                    parsedProblem_ = "track " + std::to_string(i) + (t.text.empty() ? "" : " ('" + t.text + "')") + ": " + e;
                // The rest of the tracks are still read, so one bad text doesn't stop the others
                // from playing. From here on, positions in list may differ from positions in
                // tracks.
                continue;
            }
            list->push_back(std::move(t));
        }
        // A reading with a problem is not cached, because a hit clears the problem and a second
        // clip with the same bad text would then go unreported.
        if (parsedProblem_.empty()) {
            if (cache.size() > 4096)  // forget readings no clip holds any more
                std::erase_if(cache, [](const auto& e) { return e.second.expired(); });
            cache[key] = list;
        }
        parsed_ = std::move(list);
        parsedFrom_ = tracks;
        parsedLength_ = length;
    }
    if (problem) *problem = parsedProblem_;
    return parsed_;
}

// Checks a clip that sits on a game object: first that its tracks read, then that each finds its
// target there. field names the field at fault and is empty on success. Library clips have no
// object, so appendText calls only parsedTracks for them.
std::string AnimationClip::checkContent(std::string& field) const {
    std::string problem;
    const auto list = parsedTracks(&problem);
    field = "tracks";
    if (!problem.empty()) return "clip '" + clipName + "' " + problem;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string e = checkTrackTarget((*list)[i], gameObject());
        if (!e.empty()) return "clip '" + clipName + "' track '" + (*list)[i].text + "': " + e;
    }
    field.clear();
    return {};
}

// ---- the library ---------------------------------------------------------------------------

ClipLibrary& ClipLibrary::shared() {
    static ClipLibrary lib;
    return lib;
}

std::filesystem::path ClipLibrary::fileIn(const std::filesystem::path& contentDir) {
    return contentDir / "animations" / "clips.json";
}

std::vector<std::filesystem::path> ClipLibrary::filesIn(const std::filesystem::path& contentDir) {
    namespace fs = std::filesystem;
    // clips.json comes first and the others follow sorted by path. Directory order is unspecified,
    // so without the sort the clip order, and which file gets blamed for a duplicate name, could
    // differ between machines. A missing folder sets ec, skips the loop and gives an empty list.
    std::vector<fs::path> files, others;
    std::error_code ec;
    const fs::path main = fileIn(contentDir);
    if (fs::is_regular_file(main, ec)) files.push_back(main);
    for (fs::directory_iterator it(contentDir / "animations", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json" && it->path() != main) others.push_back(it->path());
    std::sort(others.begin(), others.end());
    files.insert(files.end(), others.begin(), others.end());
    return files;
}

void ClipLibrary::clear() {
    clips_.clear();
    clipFile_.clear();
    // Makes the next useFolder read the files again even if none has changed.
    loaded_ = false;
    folder_.clear();
    stamps_.clear();
    error_.clear();
    errorFile_.clear();
}

bool ClipLibrary::useFolder(const std::filesystem::path& contentDir, std::string& error, int* line, int* column,
                            std::filesystem::path* badFile) {
    namespace fs = std::filesystem;
    // Each file's path, size and write time are compared with those of the last read. If they and
    // the folder match, the earlier result is returned without opening a file.
    std::vector<Stamp> stamps;
    for (const fs::path& file : filesIn(contentDir)) {
        std::error_code ec;
        Stamp st{file, fs::file_size(file, ec), {}};
        st.time = fs::last_write_time(file, ec);
        stamps.push_back(std::move(st));
    }
    if (!(loaded_ && contentDir == folder_ && stamps == stamps_)) {
        clips_.clear();
        clipFile_.clear();
        error_.clear();
        errorFile_.clear();
        line_ = column_ = 0;
        folder_ = contentDir;
        stamps_ = stamps;
        // Set before reading, so a failed read is remembered too: the same error is given again
        // until a file changes, not on the strength of a fresh read.
        loaded_ = true;
        constexpr std::uintmax_t kMaxBytes = 4u * 1024u * 1024u;
        std::uintmax_t total = 0;
        for (const Stamp& st : stamps) {
            errorFile_ = st.file;
            total += st.size;
            std::string text;
            // The sizes come from the stamps, so an oversized library is refused before the file
            // that exceeds the limit is opened.
            if (st.size > kMaxBytes || total > kMaxBytes) {
                error_ = "the clip library is too big (at most 4 MiB in all)";
            } else {
                std::ifstream in(st.file, std::ios::binary);
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                if (!in && !in.eof()) error_ = "cannot read the clip library";
            }
            if (error_.empty()) {
                std::string e;
                if (!appendText(text, st.file.string(), e, &line_, &column_)) error_ = e;
            }
            // Stops at the first bad file, leaving errorFile_, set at the top of the loop,
            // pointing at it.
            if (!error_.empty()) break;
        }
        if (error_.empty()) errorFile_.clear();
        else {
            // All or nothing across the folder: an error in the second file also drops the clips
            // of the first, so callers never play from half a library.
            clips_.clear();
            clipFile_.clear();
        }
    }
    error = error_;
    if (line) *line = line_;
    if (column) *column = column_;
    if (badFile) *badFile = errorFile_.empty() ? fileIn(contentDir) : errorFile_;
    return error_.empty();
}

// Replaces the clips with those of one text. Since the old ones go first, a failure leaves the
// library empty.
bool ClipLibrary::loadText(std::string_view text, const std::string& label, std::string& error, int* line, int* column) {
    clips_.clear();
    clipFile_.clear();
    return appendText(text, label, error, line, column);
}

// Adds all clips of the text or none: they are built and checked in a local list and moved over at
// the end. label is remembered per clip so a later duplicate can name where the first one came
// from. line and column stay 0 when no place is known.
bool ClipLibrary::appendText(std::string_view text, const std::string& label, std::string& error, int* line, int* column) {
    if (line) *line = 0;
    if (column) *column = 0;
    auto lineOf = [&](std::size_t offset, int& l, int& c) {
        l = 1;
        c = 1;
        for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++l;
                c = 1;
            } else {
                ++c;
            }
        }
    };
    // The n-th clip's line: where its n-th "clipName" key is (each clip has exactly one).
    auto clipAt = [&](std::size_t n) {
        // The parsed document carries no positions, so the raw text is searched instead. If there
        // are too few matches, line and column keep their 0.
        std::size_t at = 0;
        for (std::size_t i = 0; i <= n; ++i) {
            at = text.find("\"clipName\"", i == 0 ? 0 : at + 1);
            if (at == std::string_view::npos) return;
        }
        int l, c;
        lineOf(at, l, c);
        if (line) *line = l;
        if (column) *column = c;
    };
    Json doc;
    try {
        // The last two arguments turn on exceptions and allow comments in the file.
        doc = Json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const Json::parse_error& e) {
        int l, c;
        // The parser counts bytes from 1 while lineOf takes an offset from 0; a count of 0 is kept
        // from wrapping round.
        lineOf(e.byte > 0 ? e.byte - 1 : 0, l, c);
        if (line) *line = l;
        if (column) *column = c;
        std::string what = e.what();
        // Cuts the library's own prefix, which repeats the position already handed back in line
        // and column.
        if (const auto at = what.find("syntax error"); at != std::string::npos) what = what.substr(at);
        error = "malformed JSON: " + what;
        return false;
    }
    if (!doc.is_object() || !doc.contains("clips") || !doc["clips"].is_array()) {
        error = "the clip library is an object {\"clips\": [ {clip}, ... ]}";
        return false;
    }
    // Extra top-level keys are refused, so a misspelt or misplaced entry is reported and not
    // silently dropped.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "clips") {
            error = "unknown key '" + it.key() + "' at the top level (the only one is \"clips\")";
            return false;
        }
    const ClassInfo& info = AnimationClip::staticClassInfo();
    std::vector<std::unique_ptr<AnimationClip>> made;
    std::size_t n = 0;
    for (const Json& entry : doc["clips"]) {
        const std::string which = "clip " + std::to_string(n);
        if (!entry.is_object()) {
            error = which + ": a clip is an object of AnimationClip fields";
            return false;
        }
        auto clip = std::make_unique<AnimationClip>();
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            const FieldInfo* f = info.field(it.key());
            if (!f) {
                std::string names;
                for (const FieldInfo* fi : info.allFields()) names += (names.empty() ? "" : ", ") + fi->name;
                clipAt(n);
                error = which + ": unknown field '" + it.key() + "' (a clip has " + names + ")";
                return false;
            }
            // Fields are set through the class info bound above. No clip field refers to an
            // object, so an empty resolver is enough.
            const std::string e = f->set(*clip, it.value(), RefResolver{});
            if (!e.empty()) {
                clipAt(n);
                error = which + ", field \"" + it.key() + "\": " + e;
                return false;
            }
        }
        if (clip->clipName.empty()) {
            error = which + ": no clipName";
            return false;
        }
        for (const auto& m : made)
            if (m->clipName == clip->clipName) {
                clipAt(n);
                error = "clip '" + clip->clipName + "' twice in the library";
                return false;
            }
        // clipFile_ runs parallel to clips_, so index k gives the file that already holds this
        // name. Names have to be unique because find() returns the first match and a second clip
        // would never be reached.
        for (std::size_t k = 0; k < clips_.size(); ++k)
            if (clips_[k]->clipName == clip->clipName) {
                clipAt(n);
                error = "clip '" + clip->clipName + "' is already in " + clipFile_[k];
                return false;
            }
        // Tested before the tracks are read: parsedTracks takes a bad length as 0 and would put
        // the blame on the keys for lying past the end.
        if (!std::isfinite(clip->length) || clip->length < 0) {
            clipAt(n);
            error = "clip '" + clip->clipName + "': the length must be 0 seconds or more";
            return false;
        }
        std::string problem;
        // The reading stays in the clip, so playing it later needs no parsing.
        clip->parsedTracks(&problem);
        if (!problem.empty()) {
            clipAt(n);
            error = "clip '" + clip->clipName + "' " + problem;
            return false;
        }
        made.push_back(std::move(clip));
        ++n;
    }
    // Reached only when every clip has passed, which is what makes the call add all or none.
    for (auto& m : made) {
        clips_.push_back(std::move(m));
        clipFile_.push_back(label);
    }
    return true;
}

// The library keeps ownership. The pointer ends with the next clear() or reload, so it is meant
// for immediate use; the animator takes a snapshot instead of storing it.
const AnimationClip* ClipLibrary::find(std::string_view name) const {
    for (const auto& c : clips_)
        if (c->clipName == name) return c.get();
    return nullptr;
}

std::vector<std::string> ClipLibrary::names() const {
    std::vector<std::string> out;
    for (const auto& c : clips_) out.push_back(c->clipName);
    return out;
}

// ---- the animator --------------------------------------------------------------------------

void Animator::bind(ClassBuilder<Animator>& b) {
    // Operations can be called by name, from clip events for example, with at most one argument.
    // setBool needs two, hence the True and False forms that take only the parameter's name.
    b.field("defaultClip", &Animator::defaultClip)
        .field("parameters", &Animator::parameters)
        .field("transitions", &Animator::transitions)
        .field("updateMode", &Animator::updateMode, {{"Normal", 0}, {"UnscaledTime", 1}})
        .field("restartOnEnable", &Animator::restartOnEnable)
        .op("play", &Animator::play)
        .op("setTrigger", &Animator::setTrigger)
        .op("resetTrigger", &Animator::resetTrigger)
        .op("setBoolTrue", &Animator::setBoolTrue)
        .op("setBoolFalse", &Animator::setBoolFalse);
}

void Animator::warn(const std::string& key, const std::string& message) {
    warned_(key, "animator on '{}': {}", gameObject().path(), message);
}

// ---- clips -------------------------------------------------------------------------------

const AnimationClip* Animator::findClip(const std::string& name) const {
    // The object's own clips come first, so one of them hides a library clip of the same name.
    for (const AnimationClip* c : gameObject().getComponents<AnimationClip>())
        if (c->clipName == name) return c;
    return ClipLibrary::shared().find(name);
}

// Copies the length, loop flag and events out of a clip and shares its parsed tracks. Playback
// runs on this copy, so editing or removing the clip has no effect until it is played again.
Animator::Playing Animator::snapshot(const AnimationClip& c) {
    Playing p;
    p.clip = c.clipName;
    const bool lengthOk = std::isfinite(c.length) && c.length >= 0;
    if (!lengthOk) warn("length:" + c.clipName, fmt::format("clip '{}' has no usable length ({}); it plays as 0 s", c.clipName, c.length));
    p.length = lengthOk ? secondsToTicks(c.length) : 0;
    // A looping clip of no length would loop forever within one frame.
    p.loop = c.loop && p.length > 0;
    // The lists pair up as far as times and calls both go: three times and two calls give two
    // events. A missing argument becomes an empty string.
    const std::size_t n = std::min(c.eventTimes.size(), c.eventCalls.size());
    if (c.eventTimes.size() != c.eventCalls.size() || c.eventArgs.size() > n)
        warn("lists:" + c.clipName,
                 fmt::format("clip '{}' has {} event times, {} calls and {} arguments; only {} events are used",
                             c.clipName, c.eventTimes.size(), c.eventCalls.size(), c.eventArgs.size(), n));
    for (std::size_t i = 0; i < n; ++i) {
        const float t = c.eventTimes[i];
        const std::string key = "time:" + c.clipName + ":" + std::to_string(i);
        if (!std::isfinite(t) || t < 0) {
            warn(key, fmt::format("clip '{}' event {} ('{}') has no usable time ({}); it never fires", c.clipName, i, c.eventCalls[i], t));
            continue;
        }
        Event e;
        e.time = secondsToTicks(t);
        e.seconds = t;
        // The position in the clip's own list, kept because the sort below reorders the events;
        // fire() uses it to give each event its own warning key.
        e.index = i;
        e.call = trim(c.eventCalls[i]);
        e.arg = i < c.eventArgs.size() ? c.eventArgs[i] : std::string();
        // Such an event stays in the list but is never reached, since advance() fires events only
        // up to the clip's length.
        if (e.time > p.length)
            warn(key, fmt::format("clip '{}' event '{}' at {} lies past the clip's end ({}); it never fires",
                                      c.clipName, e.call, fmtSeconds(t), fmtSeconds(static_cast<float>(ticksToSeconds(p.length)))));
        p.events.push_back(std::move(e));
    }
    // Stable, so events on the same tick fire in the order the clip lists them.
    std::stable_sort(p.events.begin(), p.events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
    std::string problem;
    p.tracks = c.parsedTracks(&problem);
    if (!problem.empty()) warn("tracks:" + c.clipName, fmt::format("clip '{}' {}; that track is left out", c.clipName, problem));
    return p;
}

// ---- tracks on objects ---------------------------------------------------------------------

int Animator::bindingFor(GameObject& target, const Track& t) {
    // Looks for an existing entry for this object and property before adding one. Sharing matters
    // because the entry holds the rest value: when one clip follows another on the same property,
    // the second works from the original rest and not from the pose the first left. Entries are
    // referred to by index, so they must not be reordered or removed while a clip uses them.
    for (std::size_t i = 0; i < bound_.size(); ++i) {
        const Bound& b = bound_[i];
        if (b.object.get() != &target || b.property != t.property) continue;
        if (t.property == TrackProperty::Field && (!b.component || b.component->className() != t.component ||
                                                   !b.field || b.field->name != t.field))
            continue;
        // An entry whose component has been destroyed is passed over; a new one is made for
        // whatever the object holds now.
        if (b.component || b.property == TrackProperty::Position || b.property == TrackProperty::Rotation ||
            b.property == TrackProperty::Scale || b.property == TrackProperty::Active)
            return static_cast<int>(i);
    }
    Bound b;
    b.object = &target;
    b.property = t.property;
    switch (t.property) {
        case TrackProperty::Color:
        case TrackProperty::Alpha: b.component = colourHolder(target, b.sprite); break;
        case TrackProperty::Sprite: b.component = spriteHolder(target, b.sprite); break;
        case TrackProperty::Field:
            b.component = target.getComponent(t.component);
            if (b.component) b.field = b.component->classInfo().field(t.field);
            // The field is tested again on the component actually found. If it doesn't fit, the
            // component is dropped as well, which leads to the -1 below.
            if (b.field && b.field->kind != FieldKind::Float) b.field = nullptr;
            if (!b.field) b.component = nullptr;
            break;
        default: break;
    }
    const bool needsComponent = t.property == TrackProperty::Color || t.property == TrackProperty::Alpha ||
                                t.property == TrackProperty::Sprite || t.property == TrackProperty::Field;
    if (needsComponent && !b.component) return -1;
    bound_.push_back(std::move(b));
    return static_cast<int>(bound_.size() - 1);
}

void Animator::bindTracks(Playing& p) {
    // Resolves paths and components once, when a clip is played, so a child added or renamed later
    // is not picked up until the next play. live holds plain pointers into *p.tracks; they stay
    // valid when p is moved because p.tracks owns the list.
    p.live.clear();
    if (!p.tracks) return;
    for (const Track& t : *p.tracks) {
        LiveTrack lt;
        lt.track = &t;
        GameObject* target = &gameObject();
        if (!t.path.empty()) {
            Transform* found = gameObject().transform().find(t.path);
            target = found ? &found->gameObject() : nullptr;
        }
        if (target) lt.bound = bindingFor(*target, t);
        if (lt.bound < 0)
            warn("bind:" + p.clip + ":" + t.text,
                 fmt::format("clip '{}' track '{}': {}; the track is skipped", p.clip, t.text,
                             target ? checkTrackTarget(t, gameObject()) : "the path '" + t.path + "' names no child"));
        // Added even without a binding; writePose skips entries with a negative index.
        p.live.push_back(lt);
    }
}

namespace {

// The value of a bound property as four numbers (what the animator compares and writes).
void readBound(GameObject& o, Component* c, bool sprite, TrackProperty prop, const FieldInfo* field, float v[4]) {
    // Unused slots are set to 0, so same() can compare all four numbers for any property.
    Transform& tr = o.transform();
    switch (prop) {
        case TrackProperty::Position: {
            const Vec3 p = tr.localPosition();
            v[0] = p.x, v[1] = p.y, v[2] = p.z, v[3] = 0;
            return;
        }
        case TrackProperty::Rotation:
            // Only the turn around z is animated, the one that matters in a 2D scene.
            v[0] = tr.localEulerAngles().z, v[1] = v[2] = v[3] = 0;
            return;
        case TrackProperty::Scale: {
            const Vec3 s = tr.localScale();
            v[0] = s.x, v[1] = s.y, v[2] = s.z, v[3] = 0;
            return;
        }
        case TrackProperty::Color:
        case TrackProperty::Alpha: {
            const Color col = sprite ? static_cast<SpriteRenderer*>(c)->color : static_cast<Graphic*>(c)->color;
            if (prop == TrackProperty::Alpha) v[0] = col.a, v[1] = v[2] = v[3] = 0;
            else v[0] = col.r, v[1] = col.g, v[2] = col.b, v[3] = col.a;
            return;
        }
        case TrackProperty::Field: {
            const Json j = field->get(*c);
            // A field that doesn't come back as a number counts as 0.
            v[0] = j.is_number() ? j.get<float>() : 0.0f, v[1] = v[2] = v[3] = 0;
            return;
        }
        default: v[0] = v[1] = v[2] = v[3] = 0;
    }
}

void writeBound(GameObject& o, Component* c, bool sprite, TrackProperty prop, const FieldInfo* field, const float v[4]) {
    Transform& tr = o.transform();
    switch (prop) {
        case TrackProperty::Position: tr.setLocalPosition({v[0], v[1], v[2]}); return;
        case TrackProperty::Rotation: {
            // Reads all three angles and replaces z, so x and y keep their values.
            Vec3 e = tr.localEulerAngles();
            e.z = v[0];
            tr.setLocalEulerAngles(e);
            return;
        }
        case TrackProperty::Scale: tr.setLocalScale({v[0], v[1], v[2]}); return;
        case TrackProperty::Color:
        case TrackProperty::Alpha: {
            Color& col = sprite ? static_cast<SpriteRenderer*>(c)->color : static_cast<Graphic*>(c)->color;
            if (prop == TrackProperty::Alpha) col.a = v[0];
            else col = {v[0], v[1], v[2], v[3]};
            return;
        }
        case TrackProperty::Field: field->set(*c, Json(v[0]), RefResolver{}); return;
        default: return;
    }
}

// Exact comparison on purpose: it detects whether someone else has changed a property, and a
// tolerance would take a small outside change for the animator's own write.
bool same(const float a[4], const float b[4]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3]; }

}  // namespace

// Brings one property to its value at tick `at`. Absolute tracks set the key's value; relative
// ones combine it with a rest value kept in b. Does nothing once the object or the component it
// needs has been destroyed.
void Animator::writeTrack(const Track& t, Bound& b, Ticks at) {
    GameObject* o = b.object.get();
    if (!o) return;
    Component* c = b.component.get();
    if (t.property == TrackProperty::Active) {
        const bool on = t.keyAt(at).value[0] != 0;
        // setActive is called only on a change, not on every update.
        if (o->activeSelf() != on) o->setActive(on);
        return;
    }
    if (t.property == TrackProperty::Sprite) {
        if (!c) return;
        const std::string& want = t.sprites[static_cast<std::size_t>(t.keyAt(at).value[0])];
        std::string& have = b.sprite ? static_cast<SpriteRenderer*>(c)->sprite : static_cast<Image*>(c)->sprite;
        if (have != want) have = want;
        return;
    }
    const bool needsComponent = t.property == TrackProperty::Color || t.property == TrackProperty::Alpha ||
                                t.property == TrackProperty::Field;
    if (needsComponent && !c) return;
    float cur[4], key[4], out[4];
    readBound(*o, c, b.sprite, t.property, b.field, cur);
    t.sample(at, key);
    // Example: x rests at 10 and the key says 2, so 12 is written. Next time x reads 12, equal to
    // the last write, so the base stays 10 and a key of 3 gives 13. Had the game moved x to 50 in
    // between, the base would become 50 and the result 53. Without the test the offsets would pile
    // up frame after frame.
    if (!t.absolute) {
        // Someone else wrote the property since our last write: that is the new rest pose.
        if (!b.hasBase || !b.hasWritten || !same(cur, b.written)) {
            std::copy(cur, cur + 4, b.base);
            b.hasBase = true;
        }
    }
    const float* base = t.absolute ? cur : b.base;
    std::copy(base, base + 4, out);
    switch (t.property) {
        case TrackProperty::Position:
            // A two-number track leaves z as it is, in both modes.
            if (t.absolute) out[0] = key[0], out[1] = key[1], out[2] = t.count == 3 ? key[2] : cur[2];
            else out[0] += key[0], out[1] += key[1], out[2] += t.count == 3 ? key[2] : 0.0f;
            break;
        case TrackProperty::Rotation:
        case TrackProperty::Alpha:
        case TrackProperty::Field:
            // Rotation and fields add to the rest value, alpha scales it: a rest alpha of 0.8 with
            // a key of 0.5 shows 0.4.
            if (t.absolute) out[0] = key[0];
            else if (t.property == TrackProperty::Alpha) out[0] *= key[0];
            else out[0] += key[0];
            break;
        case TrackProperty::Scale: {
            // A single number scales x and y alike and leaves z alone; z changes only with three
            // numbers.
            const float sx = key[0], sy = t.count == 1 ? key[0] : key[1];
            if (t.absolute) out[0] = sx, out[1] = sy, out[2] = t.count == 3 ? key[2] : cur[2];
            else out[0] *= sx, out[1] *= sy, out[2] *= t.count == 3 ? key[2] : 1.0f;
            break;
        }
        case TrackProperty::Color:
            for (int i = 0; i < 4; ++i) out[i] = t.absolute ? key[i] : out[i] * key[i];
            break;
        default: break;
    }
    // Skips the write when the value is already there. For a field, the value is read back
    // afterwards: if 1.2 is written to a field clamped at 1, remembering 1.2 would make the stored
    // 1 look like someone else's change next time and shift the rest value.
    if (!same(out, cur)) writeBound(*o, c, b.sprite, t.property, b.field, out);
    // What the property now holds (a clamped field reads back as its clamped value).
    if (t.property == TrackProperty::Field) readBound(*o, c, b.sprite, t.property, b.field, b.written);
    else std::copy(out, out + 4, b.written);
    b.hasWritten = true;
    // Tells play() whether there is a rest value to go back to.
    b.relative = !t.absolute;
    // After an absolute write the old rest is void, so a relative track that follows takes the
    // current value as its base.
    if (t.absolute) b.hasBase = false;
}

// t is a time within the clip, already wrapped or held by the caller. Tracks are written in list
// order. Two relative tracks on one property share a base, so the later one wins and they don't
// add up: base 10 with offsets 2 and 3 ends at 13.
void Animator::writePose(Ticks t) {
    if (!current_) return;
    for (const LiveTrack& lt : current_->live)
        if (lt.bound >= 0) writeTrack(*lt.track, bound_[static_cast<std::size_t>(lt.bound)], t);
}

// Starts a clip from 0, also when it is the one already playing. An unknown name only warns and
// leaves the current clip running. Events at time 0 are not fired here but by the next advance().
void Animator::play(const std::string& clipName) {
    const AnimationClip* c = findClip(clipName);
    if (!c) {
        warn("clip:" + clipName, fmt::format("there is no clip '{}'", clipName));
        return;
    }
    Playing next = snapshot(*c);
    // Has to come before keeps is sized, since binding may add entries to bound_.
    bindTracks(next);
    // Relative properties the old clip moved and the new one leaves alone go back to rest,
    // unless someone else has taken them over since.
    std::vector<char> keeps(bound_.size(), 0);
    for (const LiveTrack& lt : next.live)
        if (lt.bound >= 0) keeps[static_cast<std::size_t>(lt.bound)] = 1;
    if (current_)
        for (const LiveTrack& lt : current_->live) {
            if (lt.bound < 0 || keeps[static_cast<std::size_t>(lt.bound)]) continue;
            Bound& b = bound_[static_cast<std::size_t>(lt.bound)];
            GameObject* o = b.object.get();
            // Only relative, numeric properties that were really written have a rest value worth
            // restoring.
            if (!o || !b.relative || !b.hasBase || !b.hasWritten || !lt.track->numeric()) continue;
            if ((lt.track->property == TrackProperty::Color || lt.track->property == TrackProperty::Alpha ||
                 lt.track->property == TrackProperty::Field) && !b.component)
                continue;
            float cur[4];
            readBound(*o, b.component.get(), b.sprite, b.property, b.field, cur);
            // Restored only if the property still holds the last written value. With base 10 and
            // last write 13, a reading of 13 goes back to 10, while a reading of 40 belongs to
            // someone else and stays.
            if (same(cur, b.written)) writeBound(*o, b.component.get(), b.sprite, b.property, b.field, b.base);
            // Makes the next relative write take a fresh base.
            b.hasWritten = false;
            b.relative = false;
        }
    // clipName may refer to current_->clip, as it does when onEnable calls, so it must not be
    // relied on after this move.
    current_ = std::move(next);
    time_ = 0;
    nextEvent_ = 0;
    passes_ = 0;
    // Lets advance() notice that a clip was started in the middle of its work, even when it is the
    // same clip again.
    ++serial_;
    // The first pose shows in the frame the clip is played.
    if (isActiveAndEnabled()) writePose(0);
}

// False once a clip that doesn't loop has reached its end, although currentClip() still names it.
bool Animator::isPlaying(const std::string& clipName) const {
    return current_ && current_->clip == clipName && !current_->finished;
}

const std::string& Animator::currentClip() const {
    // Static, so the returned reference stays valid when no clip has been played.
    static const std::string kNone;
    return current_ ? current_->clip : kNone;
}

double Animator::clipTime() const { return current_ ? ticksToSeconds(time_) : 0.0; }
double Animator::clipLength() const { return current_ ? ticksToSeconds(current_->length) : 0.0; }

// For a looping clip the whole part counts finished passes: halfway through the third pass gives
// 2.5. Other clips stop at 1. A clip of no length has no fraction, so it gives 0 until it has
// finished and 1 afterwards.
float Animator::normalizedTime() const {
    if (!current_) return 0;
    if (current_->length <= 0) return current_->finished ? 1.0f : 0.0f;
    const double frac = static_cast<double>(time_) / static_cast<double>(current_->length);
    if (!current_->loop) return static_cast<float>(std::min(1.0, frac));
    return static_cast<float>(static_cast<double>(passes_) + frac);
}

// ---- parameters --------------------------------------------------------------------------

void Animator::setBool(const std::string& name, bool value) { bools_[name] = value; }

// Looks the name up without creating it; an unknown parameter is false.
bool Animator::getBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

// A trigger stays set until a transition uses it or resetTrigger clears it. Setting it twice
// before then counts once.
void Animator::setTrigger(const std::string& name) { triggers_.insert(name); }
void Animator::resetTrigger(const std::string& name) { triggers_.erase(name); }
bool Animator::isTriggerSet(const std::string& name) const { return triggers_.count(name) > 0; }

void Animator::parseTransitions() {
    // Reads the rules again only when the list of texts has changed.
    if (rulesParsed_ && parsedFrom_ == transitions) return;
    rulesParsed_ = true;
    parsedFrom_ = transitions;
    rules_.clear();
    for (const std::string& text : transitions) {
        const auto arrow = text.find("->");
        Rule r;
        // Without an arrow the condition is left empty, so the text fails the test below and gets
        // the common warning.
        std::string cond = trim(std::string_view(text).substr(0, arrow == std::string::npos ? 0 : arrow));
        r.clip = arrow == std::string::npos ? std::string() : trim(std::string_view(text).substr(arrow + 2));
        // "Open=true -> DoorOpen" becomes a bool rule for Open with value true. "Hit -> Flash" has
        // no '=' and becomes a trigger rule.
        if (const auto eq = cond.find('='); eq != std::string::npos) {
            const std::string v = trim(std::string_view(cond).substr(eq + 1));
            r.param = trim(std::string_view(cond).substr(0, eq));
            // A value other than true or false empties the name, which sends the rule to the same
            // warning.
            if (v != "true" && v != "false") r.param.clear();
            r.value = v == "true";
        } else {
            r.param = cond;
            r.trigger = true;
        }
        if (r.param.empty() || r.clip.empty()) {
            warn("rule:" + text, fmt::format("transition '{}' does not read as 'Param=true -> Clip', "
                                                 "'Param=false -> Clip' or 'Trigger -> Clip'; it is ignored", text));
            continue;
        }
        rules_.push_back(std::move(r));
    }
}

void Animator::applyTransitions() {
    // Leaves early in the usual frame where nothing has changed. rules_ is tested as well because
    // a list emptied at run time still has to go through parseTransitions to drop its old rules.
    if (transitions.empty() && rules_.empty() && triggers_.empty() && bools_ == seenBools_) return;
    parseTransitions();
    // At most one rule is applied per update, the first that matches in list order.
    for (const Rule& r : rules_) {
        if (r.trigger) {
            if (!triggers_.count(r.param)) continue;
            // Used up before the clip starts, so one trigger starts one clip. Triggers of other
            // rules stay set for later updates.
            triggers_.erase(r.param);
            play(r.clip);
            break;
        }
        // Bool rules react to a change, not to a state: the value must differ from the last update
        // and equal the one in the rule. A name not seen before counts as false.
        auto seen = seenBools_.find(r.param);
        const bool before = seen != seenBools_.end() && seen->second;
        const bool now = getBool(r.param);
        if (now == before || now != r.value) continue;
        // A bool rule doesn't restart a clip that is already current, whereas a trigger rule does.
        if (currentClip() != r.clip) play(r.clip);
        break;
    }
    // Taken after the loop and for all bools at once. If A and B turn true in the same update and
    // A's rule comes first, B's change counts as seen and doesn't fire later.
    seenBools_ = bools_;
}

// ---- playback ----------------------------------------------------------------------------

void Animator::awake() {
    for (const std::string& p : parameters) {
        const auto eq = p.find('=');
        const std::string name = trim(std::string_view(p).substr(0, eq));
        const std::string v = eq == std::string::npos ? "false" : trim(std::string_view(p).substr(eq + 1));
        if (name.empty() || (v != "true" && v != "false")) {
            warn("param:" + p, fmt::format("parameter '{}' does not read as 'Name' or 'Name=true'; it is ignored", p));
            continue;
        }
        bools_[name] = v == "true";
    }
    // The starting values count as already seen, so a parameter that begins as true starts no
    // transition by itself.
    seenBools_ = bools_;
}

void Animator::onEnable() {
    // The first enabling comes before start(), which plays the default clip itself; only later
    // ones restart here.
    if (!restartOnEnable || !started()) return;
    if (!defaultClip.empty()) play(defaultClip);
    else if (current_) play(current_->clip);
}

void Animator::start() {
    // A clip that was played before start() ran is kept and not replaced by the default.
    if (!current_ && !defaultClip.empty()) play(defaultClip);
}

void Animator::update() {
    // Transitions come first, so a clip started by a rule already moves on by this frame's time.
    applyTransitions();
    const Clock& c = engine().clock();
    advance(updateMode == AnimatorUpdateMode::UnscaledTime ? c.realDelta : c.gameDelta);
}

// Moves the playhead by delta, writes the pose there and then fires the events passed on the way.
// It also handles updates that span several passes of a loop. A finished clip returns at once,
// leaving its last pose in place.
void Animator::advance(Ticks delta) {
    if (!current_ || current_->finished) return;
    // Compared after every step that may run other code: a new number means play() was called and
    // the state read so far belongs to the old clip.
    const std::uint64_t serial = serial_;
    time_ += std::max<Ticks>(0, delta);
    // The pose at the playhead this update reaches (wrapped on a loop, held at the end), then
    // the events up to it.
    {
        const Playing& p = *current_;
        // With length 100 and time 250, a loop shows tick 50 and a clip without a loop shows 100.
        // snapshot() clears the loop flag for a length of 0, so the remainder never divides by
        // zero.
        const Ticks at = p.loop ? time_ % p.length : std::min(time_, p.length);
        writePose(at);
        if (serial_ != serial || !current_ || !isActiveAndEnabled()) return;
    }
    int passes = 0;
    for (;;) {
        const Playing& p = *current_;
        // One round per pass. For length 100 and time 250, events up to 100 fire twice, passes_
        // goes up by two, and the last round fires those up to 50.
        const Ticks reach = std::min(time_, p.length);
        while (nextEvent_ < p.events.size() && p.events[nextEvent_].time <= reach) {
            // Copied: the call may play another clip, which replaces the list.
            const Event e = p.events[nextEvent_++];
            // nextEvent_ has already moved on, so an event that interrupts the pass is not fired
            // again when a later update resumes it.
            fire(p.clip, e);
            // An event that played a clip, disabled the animator or hid its object ends this
            // pass here; what is left of it comes in a later update.
            if (serial_ != serial || !isActiveAndEnabled()) return;
        }
        if (time_ < p.length) return;
        if (!p.loop) {
            time_ = p.length;
            // Set after the events at the very end have fired; from then on advance() does nothing
            // until the next play().
            current_->finished = true;
            return;
        }
        // The time beyond the end is carried over, so a loop keeps its rhythm whatever the frame
        // length. On an exact hit the remainder is 0, and events at time 0 fire in this same
        // update, after those at the end.
        time_ -= p.length;
        nextEvent_ = 0;
        ++passes_;
        // A very long frame over a very short clip would fire events for a huge number of passes.
        // Beyond the limit the whole passes left are counted without events: with length 100 and
        // 1250 left, passes_ goes up by 12 and time_ becomes 50, whose events still fire.
        if (++passes >= kMaxPassesPerFrame && time_ >= p.length) {
            passes_ += time_ / p.length;
            time_ %= p.length;
        }
    }
}

// "Class.operation" calls that one component; a bare operation name calls every component of the
// object that has it. Problems are reported as warnings and never stop the clip.
void Animator::fire(const std::string& clip, const Event& e) {
    // Both texts are built before any call, because clip refers into the current clip and an
    // operation may replace that by playing another.
    const std::string where = fmt::format("clip '{}' event '{}' at {}", clip, e.call, fmtSeconds(e.seconds));
    const std::string key = "call:" + clip + ":" + std::to_string(e.index);
    std::string opName = e.call;
    std::vector<Ref<Component>> targets;
    if (const auto dot = e.call.find('.'); dot != std::string::npos) {
        const std::string cls = e.call.substr(0, dot);
        opName = e.call.substr(dot + 1);
        Component* c = gameObject().getComponent(cls);
        if (!c) {
            warn(key, where + ": the object has no " + cls + "; skipped");
            return;
        }
        if (!c->classInfo().operation(opName)) {
            warn(key, where + ": " + cls + " has no operation '" + opName + "'; skipped");
            return;
        }
        targets.emplace_back(c);
    } else {
        // The targets are gathered before the first call, so an operation that adds or removes
        // components doesn't disturb this walk.
        for (const auto& c : gameObject().components())
            if (c->classInfo().operation(opName)) targets.emplace_back(c.get());
        if (targets.empty()) {
            warn(key, where + ": no component of the object has that operation; skipped");
            return;
        }
    }
    for (const Ref<Component>& t : targets) {
        Component* c = t.get();
        // An earlier target's operation may have destroyed this component, in which case the Ref
        // is empty.
        if (!c) continue;
        const OperationInfo* op = c->classInfo().operation(opName);
        if (!op) continue;
        Json arg;
        // Read separately for each target, since two classes may have an operation of the same
        // name with different argument types.
        std::string err = readArgument(op->arg, e.arg, arg);
        if (err.empty()) err = callOperation(*c, opName, arg);
        if (!err.empty()) warn(key + ":" + c->className(), where + " on " + c->className() + ": " + err + "; skipped");
    }
}

void Animator::describeState(Json& out) const {
    out["clip"] = currentClip();
    out["playing"] = current_ && !current_->finished;
    out["normalizedTime"] = normalizedTime();
    out["time"] = clipTime();
}

std::string Animator::checkContent(std::string& field) const {
    // Checks that a named clip exists on the object or in the library, setting field for the
    // message. An empty name is fine and means no clip.
    auto check = [&](const std::string& name, const char* which) -> std::string {
        if (name.empty()) return {};
        const AnimationClip* c = findClip(name);
        if (!c) {
            std::string lib;
            for (const std::string& n : ClipLibrary::shared().names()) lib += (lib.empty() ? "" : ", ") + n;
            field = which;
            return "there is no clip '" + name + "' on the object or in the clip library" +
                   (lib.empty() ? std::string() : " (the library has " + lib + ")");
        }
        return {};
    };
    if (std::string e = check(defaultClip, "defaultClip"); !e.empty()) return e;
    for (const std::string& rule : transitions) {
        const auto arrow = rule.find("->");
        // A rule without an arrow names no clip to look up; parseTransitions warns about it when
        // rules are applied.
        if (arrow == std::string::npos) continue;
        if (std::string e = check(trim(std::string_view(rule).substr(arrow + 2)), "transitions"); !e.empty()) return e;
    }
    // Library clips were checked when the library was read, but their paths mean something
    // only here.
    auto checkLibrary = [&](const std::string& name) -> std::string {
        bool own = false;
        for (const AnimationClip* c : gameObject().getComponents<AnimationClip>()) own = own || c->clipName == name;
        // The object's own clip hides the library one, and its tracks are checked by the clip's
        // own checkContent.
        if (own || name.empty()) return {};
        const AnimationClip* c = ClipLibrary::shared().find(name);
        if (!c) return {};
        // The pointer returned here is a temporary; the clip's own copy keeps the list alive
        // during the loop.
        for (const Track& t : *c->parsedTracks())
            if (std::string e = checkTrackTarget(t, gameObject()); !e.empty()) {
                field = "defaultClip";
                return "library clip '" + name + "' track '" + t.text + "': " + e;
            }
        return {};
    };
    // Only the default clip's tracks are tried against this object. Clips named in transitions are
    // checked for existence, and a track of theirs that finds no target is warned about when it is
    // played.
    if (std::string e = checkLibrary(defaultClip); !e.empty()) return e;
    return {};
}

}  // namespace spa
