// Object trees to scene-file text.
//
// Why it is shaped so:
// - Field values come from the reflection (FieldInfo::get), the same JSON the loader reads, so
//   whatever the registry can set it can also write; only values that differ from a new
//   component of the class (on a detached object of its own) are written, which keeps the
//   file about as short as a hand-written one. The one field computed from the object's
//   place (RectTransform.anchoredPosition) is always written: there "not given" is a value.
// - Floats leave the reflection as doubles (0.1f is 0.10000000149011612); each is written as
//   the shortest decimal that reads back as the same float, and whole numbers without ".0".
// - Paths come from GameObject::path(), which cannot number roots that are not live; where two
//   roots of the written trees share a name, the root is found again by following the rest of
//   the path, and a path that fits more than one of them is refused rather than guessed.
// - Output is ordered (name, tag, active, transform, components, children; type first in a
//   component) and a list or object stays on one line when it fits in 110 columns.
#include "platform/scene_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/engine.hpp"
#include "platform/object.hpp"
#include "platform/reflection.hpp"

namespace spa {

namespace {

using OJson = nlohmann::ordered_json;

constexpr std::size_t kWidth = 110;

// The shortest decimal that reads back as the same float (doubles that are not floats stay).
OJson number(double v) {
    if (!std::isfinite(v)) return nullptr;
    if (v == std::floor(v) && std::fabs(v) < 1e9) return static_cast<std::int64_t>(v);
    const float f = static_cast<float>(v);
    if (static_cast<double>(f) != v) return v;
    char buf[40];
    for (int prec = 1; prec <= 9; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, v);
        if (std::strtof(buf, nullptr) == f) return std::strtod(buf, nullptr);
    }
    return v;
}

OJson ordered(const Json& j) {
    switch (j.type()) {
        case Json::value_t::object: {
            OJson o = OJson::object();
            for (auto it = j.begin(); it != j.end(); ++it) o[it.key()] = ordered(it.value());
            return o;
        }
        case Json::value_t::array: {
            OJson a = OJson::array();
            for (const Json& e : j) a.push_back(ordered(e));
            return a;
        }
        case Json::value_t::number_float: return number(j.get<double>());
        case Json::value_t::number_integer: return j.get<std::int64_t>();
        case Json::value_t::number_unsigned: return j.get<std::uint64_t>();
        case Json::value_t::boolean: return j.get<bool>();
        case Json::value_t::string: return j.get<std::string>();
        default: return nullptr;
    }
}

OJson vec(Vec3 v, bool dropZ) {
    OJson a = OJson::array({number(v.x), number(v.y)});
    if (!dropZ) a.push_back(number(v.z));
    return a;
}

std::string scalar(const OJson& j) { return j.dump(-1, ' ', false, OJson::error_handler_t::replace); }

// nlohmann writes {"a":1,"b":[1,2]}; give it the spaces a person types.
std::string spaced(const std::string& flat) {
    std::string out;
    bool inString = false, escaped = false;
    for (const char c : flat) {
        out += c;
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',' || c == ':') {
            out += ' ';
        }
    }
    return out;
}

// One line when it fits in the columns left (`used` is what the line already holds after the
// indent), else one member or element per line.
void format(const OJson& j, std::size_t indent, std::string& out, std::size_t used = 0) {
    if (!j.is_structured()) {
        out += scalar(j);
        return;
    }
    const std::string flat = spaced(scalar(j));
    if (j.empty() || indent + used + flat.size() <= kWidth) {
        out += flat;
        return;
    }
    const std::string pad(indent + 2, ' ');
    // A long list of plain values (clip names, numbers) fills its lines.
    if (j.is_array() && std::none_of(j.begin(), j.end(), [](const OJson& e) { return e.is_structured(); })) {
        out += "[\n" + pad;
        std::size_t col = pad.size();
        for (std::size_t k = 0; k < j.size(); ++k) {
            const std::string e = scalar(j[k]) + (k + 1 < j.size() ? "," : "");
            if (col > pad.size() && col + 1 + e.size() > kWidth) {
                out += "\n" + pad;
                col = pad.size();
            } else if (col > pad.size()) {
                out += ' ';
                ++col;
            }
            out += e;
            col += e.size();
        }
        out += "\n" + std::string(indent, ' ') + "]";
        return;
    }
    out += j.is_object() ? "{\n" : "[\n";
    std::size_t n = 0;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string key = scalar(OJson(it.key())) + ": ";
            out += pad + key;
            format(it.value(), indent + 2, out, key.size());
            out += ++n < j.size() ? ",\n" : "\n";
        }
    } else {
        for (const OJson& e : j) {
            out += pad;
            format(e, indent + 2, out);
            out += ++n < j.size() ? ",\n" : "\n";
        }
    }
    out += std::string(indent, ' ') + (j.is_object() ? "}" : "]");
}

// [r, g, b, a] as "#rrggbb" or "#rrggbbaa" when every channel is a whole step of 1/255, as
// colours picked by hand are; plain 0s and 1s stay a list, which reads as well.
OJson colour(const Json& c) {
    if (!c.is_array() || c.size() != 4) return ordered(c);
    bool plain = true;
    int bytes[4];
    for (std::size_t k = 0; k < 4; ++k) {
        if (!c[k].is_number()) return ordered(c);
        const float v = c[k].get<float>();
        const long n = std::lround(v * 255.0f);
        if (n < 0 || n > 255 || static_cast<float>(n) / 255.0f != v) return ordered(c);
        bytes[k] = static_cast<int>(n);
        plain = plain && (n == 0 || n == 255);
    }
    if (plain) return ordered(c);
    char buf[16];
    if (bytes[3] == 255) std::snprintf(buf, sizeof buf, "#%02X%02X%02X", bytes[0], bytes[1], bytes[2]);
    else std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2], bytes[3]);
    return std::string(buf);
}

OJson value(const FieldInfo& f, const Json& v) {
    if (f.kind == FieldKind::Color) return colour(v);
    if (f.kind == FieldKind::List && f.elementKind == FieldKind::Color && v.is_array()) {
        OJson a = OJson::array();
        for (const Json& e : v) a.push_back(colour(e));
        return a;
    }
    if (f.kind == FieldKind::Bindings && v.is_array()) {
        OJson a = OJson::array();
        for (const Json& b : v) {
            OJson o = OJson::object();
            for (const char* k : {"target", "call", "arg"})
                if (b.contains(k)) o[k] = ordered(b[k]);
            a.push_back(std::move(o));
        }
        return a;
    }
    return ordered(v);
}

bool isRef(FieldKind k) { return k == FieldKind::ObjectRef || k == FieldKind::ComponentRef; }

class Writer {
public:
    explicit Writer(const std::vector<const GameObject*>& roots) : roots_(roots) {
        std::map<std::string, int> count;
        for (const GameObject* r : roots) ++count[r->name()];
        for (auto& [name, n] : count)
            if (n > 1) sharedRootNames_.insert(name);
    }

    bool object(const GameObject& o, OJson& out) {
        out = OJson::object();
        out["name"] = o.name();
        if (o.tag() != "Untagged") out["tag"] = o.tag();
        if (!o.activeSelf()) out["active"] = false;
        const Transform& t = o.transform();
        const Vec3 p = t.localPosition(), r = t.localEulerAngles(), s = t.localScale();
        if (p.x != 0 || p.y != 0 || p.z != 0) out["position"] = vec(p, p.z == 0);
        if (r.x != 0 || r.y != 0) out["rotation"] = vec(r, false);
        else if (r.z != 0) out["rotation"] = number(r.z);
        if (s.x != 1 || s.y != 1 || s.z != 1) out["scale"] = vec(s, s.z == 1);
        OJson comps = OJson::array();
        std::set<std::string> seen;
        for (auto& c : o.components()) {
            OJson cj;
            if (!component(*c, !seen.insert(c->classInfo().name).second, cj)) return false;
            comps.push_back(std::move(cj));
        }
        if (!comps.empty()) out["components"] = std::move(comps);
        OJson kids = OJson::array();
        for (auto& ch : o.children()) {
            if (ch->destroyPending()) continue;
            OJson cj;
            if (!object(*ch, cj)) return false;
            kids.push_back(std::move(cj));
        }
        if (!kids.empty()) out["children"] = std::move(kids);
        return true;
    }

    std::string error;

private:
    bool component(const Component& c, bool duplicate, OJson& out) {
        const ClassInfo& info = c.classInfo();
        if (!info.create) {
            error = "object \"" + c.gameObject().path() + "\": a " + info.name +
                    " component cannot be written, since content cannot place that class";
            return false;
        }
        const Component& fresh = defaults(info, c.gameObject().engine());
        out = OJson::object();
        out["type"] = info.name;
        if (!c.enabled()) out["enabled"] = false;
        if (duplicate) out["allowDuplicate"] = true;
        OJson byName = OJson::object();  // fields named like the entry's own keys
        for (const FieldInfo* f : info.allFields()) {
            Json v = f->get(c);
            if (v == f->get(fresh) && !placed(info, *f)) continue;
            if (!fixPaths(*f, v)) {
                error = "object \"" + c.gameObject().path() + "\", field \"" + info.name + "." + f->name + "\": " + error;
                return false;
            }
            const bool reserved = f->name == "type" || f->name == "enabled" || f->name == "allowDuplicate" || f->name == "fields";
            (reserved ? byName : out)[f->name] = value(*f, v);
        }
        if (!byName.empty()) out["fields"] = std::move(byName);
        return true;
    }

    // A field read off the object's place rather than stored: leaving it out of the file and
    // writing the value a new component shows are not the same (a RectTransform given no
    // anchoredPosition keeps its position; one given [0, 0] is moved to its anchors).
    static bool placed(const ClassInfo& info, const FieldInfo& f) {
        return info.isA("RectTransform") && f.name == "anchoredPosition";
    }

    // A new component of the class, on an object of its own that is not part of the game
    // (some getters look at their object, as RectTransform's anchoredPosition does).
    const Component& defaults(const ClassInfo& info, Engine& engine) {
        auto& holder = defaults_[info.name];
        if (!holder) {
            holder = engine.createDetached(info.name);
            holder->addComponent(info.create());  // detached: no lifecycle hook runs
        }
        return *holder->components().front();
    }

    // Reference paths that start at a root whose name other written roots share get that
    // root's index.
    bool fixPaths(const FieldInfo& f, Json& v) {
        if (sharedRootNames_.empty()) return true;
        auto fix = [&](Json& path) {
            if (!path.is_string()) return true;
            std::string s = path.get<std::string>();
            return fixPath(s) && (path = s, true);
        };
        if (isRef(f.kind)) return fix(v);
        if (f.kind == FieldKind::List && isRef(f.elementKind)) {
            for (Json& e : v)
                if (!fix(e)) return false;
            return true;
        }
        if (f.kind == FieldKind::Bindings) {
            for (Json& b : v)
                if (b.is_object() && b.contains("target") && !fix(b["target"])) return false;
        }
        return true;
    }

    bool fixPath(std::string& path) {
        const auto slash = path.find('/');
        const std::string root = path.substr(0, slash);
        if (!sharedRootNames_.count(root)) return true;
        const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
        int k = 0, hits = 0, hit = 0;
        for (const GameObject* r : roots_) {
            if (r->name() != root) continue;
            if (!rest.empty() && findUnder(*r, rest)) {
                ++hits;
                hit = k;
            }
            ++k;
        }
        if (hits != 1) {
            error = "the path \"" + path + "\" starts at a root whose name " + std::to_string(k) +
                    " roots share, and which one it means cannot be told";
            return false;
        }
        path = root + "[" + std::to_string(hit) + "]/" + rest;
        return true;
    }

    // Follows "A/B[1]/C" below o, as GameObject::path() writes it.
    static bool findUnder(const GameObject& o, const std::string& rest) {
        const GameObject* cur = &o;
        std::size_t start = 0;
        while (start <= rest.size()) {
            const auto slash = rest.find('/', start);
            std::string seg = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            std::size_t index = 0;
            if (!seg.empty() && seg.back() == ']') {
                const auto open = seg.rfind('[');
                if (open != std::string::npos) {
                    index = static_cast<std::size_t>(std::strtoul(seg.c_str() + open + 1, nullptr, 10));
                    seg.resize(open);
                }
            }
            const GameObject* next = nullptr;
            for (auto& ch : cur->children())
                if (ch->name() == seg && index-- == 0) {
                    next = ch.get();
                    break;
                }
            if (!next) return false;
            cur = next;
            if (slash == std::string::npos) return true;
            start = slash + 1;
        }
        return false;
    }

    const std::vector<const GameObject*>& roots_;
    std::set<std::string> sharedRootNames_;
    std::map<std::string, std::unique_ptr<GameObject>> defaults_;
};

}  // namespace

bool writeSceneText(const std::vector<const GameObject*>& roots, const std::string& comment, std::string& out,
                    std::string& error) {
    Writer w(roots);
    OJson objects = OJson::array();
    for (const GameObject* r : roots) {
        if (r->destroyPending()) continue;
        OJson o;
        if (!w.object(*r, o)) {
            error = w.error;
            return false;
        }
        objects.push_back(std::move(o));
    }
    out.clear();
    std::size_t start = 0;
    while (!comment.empty() && start <= comment.size()) {
        const auto nl = comment.find('\n', start);
        out += "// " + comment.substr(start, nl == std::string::npos ? std::string::npos : nl - start) + "\n";
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    OJson doc = OJson::object();
    doc["objects"] = std::move(objects);
    format(doc, 0, out);
    out += "\n";
    return true;
}

}  // namespace spa
