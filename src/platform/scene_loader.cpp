// Scene files into detached object trees: parse, check, build, resolve, hand over.
//
// Why it is shaped so:
// - The text is parsed through a small SAX handler of our own rather than Json::parse, so a
//   JSON nesting cap is enforced while parsing (a file of a million '[' never becomes a
//   million-level tree) and every parse error, number overflow included, comes with a byte
//   position.
// - The JSON library keeps no positions. Instead of paying for a position table on every load,
//   an error remembers the JSON node it is about; only then is the node's path in the document
//   found and the text re-scanned to that path for a line and column. Success costs nothing.
// - Prefab instances are built by applying the prefab's description and then the instance's own
//   keys to the same object, so every value is applied from the node it was written in and an
//   error points into the prefab or into the instance, whichever holds the bad value.
// - References are left for a second pass over a list of (component, field, value, holder):
//   they can point anywhere in the scene, forwards too, and component references and bindings
//   need the target's components to exist. An override of a reference replaces the pending
//   entry, so a prefab's reference that only makes sense after the override is never resolved.
// - Every expansion is counted (objects, components, applied values) against SceneLimits:
//   prefabs inside repeats inside prefabs can multiply a small file into an enormous scene.
// - Shared prefabs (content/prefabs/<name>.json) are read when a scene first names one and
//   kept for the build, so their nodes can be pointed at like the scene's own; an error in
//   one names that file. Inside a shared prefab only shared prefabs are seen, so it means the
//   same in every scene, and a scene may not have a prefab of the same name as a shared one.
// - Slots ("this object is entry 24 of Mainscene.Workingitems") are collected while building
//   and turned into one ordinary pending reference list per field at the end, once gaps and
//   double claims have been checked: the reference pass then treats them like written lists.
#include "platform/scene_loader.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <map>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/animation.hpp"
#include "platform/file_write.hpp"
#include "platform/reflection.hpp"
#include "platform/sound_synth.hpp"
#include "platform/sprites.hpp"

namespace spa {

namespace fs = std::filesystem;

namespace {

// ---- small text helpers -------------------------------------------------------------------

// Cuts at most n bytes without splitting a UTF-8 character.
std::string_view cutUtf8(std::string_view s, std::size_t n) {
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// Quotes a name that came from outside, keeping log lines printable and short.
std::string quoteName(std::string_view s, std::size_t maxLen = 80) {
    std::string out = "\"";
    for (const char c : cutUtf8(s, maxLen)) {
        const unsigned char ch = static_cast<unsigned char>(c);
        out += (ch < 0x20 || ch == 0x7f) ? '?' : c;
    }
    if (s.size() > maxLen) out += "...";
    return out + "\"";
}

std::string describeValue(const Json& j) {
    const std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (s.size() <= 60) return s;
    return std::string(cutUtf8(s, 57)) + "...";
}

const char* kindOfJson(const Json& j) {
    switch (j.type()) {
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "a list";
        case Json::value_t::string: return "a string";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::null: return "null";
        default: return "a number";
    }
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// " (did you mean "x"?)" for a near miss among the allowed names, else "".
template <class Names> std::string suggestion(std::string_view given, const Names& names) {
    if (given.size() > 64) return {};
    std::string best;
    std::size_t bestD = std::max<std::size_t>(2, given.size() / 3) + 1;
    for (const auto& n : names) {
        const std::string_view nv(n);
        if (nv.size() > 64) continue;
        const std::size_t d = editDistance(given, nv);
        if (d < bestD) {
            bestD = d;
            best = std::string(nv);
        }
    }
    return best.empty() ? std::string() : " (did you mean \"" + best + "\"?)";
}

const Json* member(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

bool readInt(const Json& j, std::int64_t& out) {
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        out = u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                  ? std::numeric_limits<std::int64_t>::max()
                  : static_cast<std::int64_t>(u);
        return true;
    }
    if (j.is_number_integer()) {
        out = j.get<std::int64_t>();
        return true;
    }
    return false;
}

bool validObjectName(std::string_view n) {
    return !n.empty() && n.size() <= 200 && n.find('/') == std::string_view::npos && n != "." && n != "..";
}

constexpr const char* kNameRule = "names are 1 to 200 characters, without '/', and not \".\" or \"..\"";

// ---- parsing --------------------------------------------------------------------------------

// Builds the document from SAX events, refusing to nest deeper than the cap.
class DomBuilder {
public:
    DomBuilder(Json& root, std::size_t maxDepth) : root_(root), maxDepth_(maxDepth) {}

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(Json::number_integer_t v) { return put(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
    bool number_float(Json::number_float_t v, const std::string&) { return put(v); }
    bool string(std::string& v) { return put(std::move(v)); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool key(std::string& k) {
        // JSON itself lets a key appear twice and keeps the last; in hand-written content that is
        // always a mistake (two "position"s, one silently lost), so it stops the parse.
        if (!stack_.empty() && stack_.back()->is_object() && stack_.back()->contains(k)) {
            duplicateKey = std::move(k);
            duplicateIn = stack_.back();
            return false;
        }
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string&, const Json::exception& ex) {
        errorPosition = position;
        errorText = ex.what();
        return false;
    }

    bool tooDeep = false;
    std::string duplicateKey;           // a key given twice in one object ...
    const Json* duplicateIn = nullptr;  // ... and that object
    std::size_t errorPosition = 0;  // 1-based index of the last byte read
    std::string errorText;

private:
    template <class V> Json* place(V&& v) {
        if (stack_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(Json(std::forward<V>(v)));
            return &top.back();
        }
        Json& slot = top[key_];
        slot = Json(std::forward<V>(v));
        return &slot;
    }
    template <class V> bool put(V&& v) {
        place(std::forward<V>(v));
        return true;
    }
    bool open(Json::value_t t) {
        if (stack_.size() >= maxDepth_) {
            tooDeep = true;
            return false;
        }
        stack_.push_back(place(t));
        return true;
    }
    bool close() {
        if (!stack_.empty()) stack_.pop_back();
        return true;
    }

    Json& root_;
    std::size_t maxDepth_;
    std::vector<Json*> stack_;
    std::string key_;
};

// Walks JSON-with-comments text without building anything: finds where a value (or a key)
// sits, and where nesting first passes a depth. Only used once something has gone wrong.
class TextScanner {
public:
    struct Step {
        bool isKey = false;
        std::string key;
        std::size_t index = 0;
    };

    explicit TextScanner(std::string_view t) : t_(t) {}

    // Byte offset of the value at path, or of the key `key` of the object there.
    std::size_t locate(const std::vector<Step>& path, const std::string* key) {
        p_ = 0;
        skipBom();
        ws();
        for (const Step& s : path) {
            if (s.isKey) {
                std::size_t keyAt = 0, valueAt = npos;
                if (!findMember(s.key, keyAt, valueAt)) return npos;
                p_ = valueAt;
            } else {
                if (!at('[')) return npos;
                ++p_;
                for (std::size_t i = 0;; ++i) {
                    ws();
                    if (p_ >= t_.size() || t_[p_] == ']') return npos;
                    if (i == s.index) break;
                    if (!skipValue(0)) return npos;
                    ws();
                    if (!at(',')) return npos;
                    ++p_;
                }
            }
        }
        if (!key) return p_;
        std::size_t keyAt = 0, valueAt = npos;
        const std::size_t start = p_;
        if (findMember(*key, keyAt, valueAt)) return keyAt;
        return start;
    }

    // Offset of the bracket that first nests deeper than maxDepth, npos if none.
    std::size_t depthExceededAt(std::size_t maxDepth) {
        p_ = 0;
        std::size_t depth = 0;
        while (p_ < t_.size()) {
            const char ch = t_[p_];
            if (ch == '"') {
                if (!skipString()) return npos;
                continue;
            }
            if (ch == '/' && p_ + 1 < t_.size() && (t_[p_ + 1] == '/' || t_[p_ + 1] == '*')) {
                ws();
                continue;
            }
            if (ch == '[' || ch == '{') {
                if (++depth > maxDepth) return p_;
            } else if ((ch == ']' || ch == '}') && depth > 0) {
                --depth;
            }
            ++p_;
        }
        return npos;
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    bool at(char c) const { return p_ < t_.size() && t_[p_] == c; }
    void skipBom() {
        if (t_.size() >= 3 && t_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
    }
    void ws() {
        while (p_ < t_.size()) {
            const char ch = t_[p_];
            if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
                ++p_;
            } else if (ch == '/' && p_ + 1 < t_.size() && t_[p_ + 1] == '/') {
                while (p_ < t_.size() && t_[p_] != '\n') ++p_;
            } else if (ch == '/' && p_ + 1 < t_.size() && t_[p_ + 1] == '*') {
                const auto end = t_.find("*/", p_ + 2);
                p_ = end == std::string_view::npos ? t_.size() : end + 2;
            } else {
                return;
            }
        }
    }
    bool skipString() {
        ++p_;  // opening quote
        while (p_ < t_.size()) {
            if (t_[p_] == '\\') p_ += 2;
            else if (t_[p_++] == '"') return true;
        }
        return false;
    }
    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool readHex4(unsigned& out) {
        if (p_ + 4 > t_.size()) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(t_[p_++]);
            if (h < 0) return false;
            out = out * 16 + static_cast<unsigned>(h);
        }
        return true;
    }
    static void appendUtf8(std::string& s, unsigned cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool readString(std::string& out) {
        out.clear();
        if (!at('"')) return false;
        ++p_;
        while (p_ < t_.size()) {
            const char ch = t_[p_++];
            if (ch == '"') return true;
            if (ch != '\\') {
                out += ch;
                continue;
            }
            if (p_ >= t_.size()) return false;
            const char e = t_[p_++];
            switch (e) {
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = 0;
                    if (!readHex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF && p_ + 1 < t_.size() && t_[p_] == '\\' && t_[p_ + 1] == 'u') {
                        p_ += 2;
                        unsigned lo = 0;
                        if (!readHex4(lo)) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default: out += e; break;
            }
        }
        return false;
    }
    bool skipValue(int depth) {
        if (depth > 4096) return false;
        ws();
        if (p_ >= t_.size()) return false;
        const char ch = t_[p_];
        if (ch == '"') return skipString();
        if (ch == '{' || ch == '[') {
            const char close = ch == '{' ? '}' : ']';
            ++p_;
            ws();
            if (at(close)) {
                ++p_;
                return true;
            }
            for (;;) {
                if (ch == '{') {
                    ws();
                    if (!at('"') || !skipString()) return false;
                    ws();
                    if (!at(':')) return false;
                    ++p_;
                }
                if (!skipValue(depth + 1)) return false;
                ws();
                if (at(',')) {
                    ++p_;
                    continue;
                }
                if (at(close)) {
                    ++p_;
                    return true;
                }
                return false;
            }
        }
        while (p_ < t_.size()) {
            const char c = t_[p_];
            if (c == ',' || c == ']' || c == '}' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/') break;
            ++p_;
        }
        return true;
    }
    // At an object: finds the last member named `key` (the parser keeps the last of duplicates).
    bool findMember(const std::string& key, std::size_t& keyAt, std::size_t& valueAt) {
        if (!at('{')) return false;
        ++p_;
        bool found = false;
        std::string k;
        for (;;) {
            ws();
            if (p_ >= t_.size() || t_[p_] == '}') break;
            const std::size_t kAt = p_;
            if (!readString(k)) return found;
            ws();
            if (!at(':')) return found;
            ++p_;
            ws();
            if (k == key) {
                found = true;
                keyAt = kAt;
                valueAt = p_;
            }
            if (!skipValue(0)) return found;
            ws();
            if (!at(',')) break;
            ++p_;
        }
        return found;
    }

    std::string_view t_;
    std::size_t p_ = 0;
};

// Path of keys and indices from root to target, by identity.
bool findPath(const Json& cur, const Json* target, std::vector<TextScanner::Step>& path) {
    if (&cur == target) return true;
    if (cur.is_object()) {
        for (auto it = cur.begin(); it != cur.end(); ++it) {
            path.push_back({true, it.key(), 0});
            if (findPath(it.value(), target, path)) return true;
            path.pop_back();
        }
    } else if (cur.is_array()) {
        for (std::size_t i = 0; i < cur.size(); ++i) {
            path.push_back({false, {}, i});
            if (findPath(cur[i], target, path)) return true;
            path.pop_back();
        }
    }
    return false;
}

void lineColumn(std::string_view text, std::size_t offset, int& line, int& column) {
    offset = std::min(offset, text.size());
    line = 1;
    column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\n') {
            ++line;
            column = 1;
        } else if ((ch & 0xC0) != 0x80) {  // count characters, not UTF-8 continuation bytes
            ++column;
        }
    }
}

// "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error ..." ->
// "syntax error ..." (we give the position ourselves).
std::string parseErrorText(const std::string& what) {
    std::string s = what;
    if (!s.empty() && s[0] == '[') {
        const auto close = s.find("] ");
        if (close != std::string::npos) s = s.substr(close + 2);
    }
    if (s.rfind("parse error", 0) == 0) {
        const auto col = s.find("column ");
        const auto colon = col == std::string::npos ? s.find(": ") : s.find(": ", col);
        if (colon != std::string::npos) s = s.substr(colon + 2);
    }
    // The library quotes the input it read; keep raw bytes of a broken file out of the log.
    for (char& c : s) {
        const unsigned char ch = static_cast<unsigned char>(c);
        if (ch < 0x20 || ch >= 0x7f) c = '?';
    }
    return s;
}

std::string sizeText(std::uintmax_t bytes) {
    if (bytes >= 1024 * 1024) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes >= 1024) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string tooBigText(std::uintmax_t size, std::uintmax_t cap) {
    return "the file is too big (" + sizeText(size) + "; scene files are at most " + sizeText(cap) + ")";
}

// Empty when `file` (after following links) lies inside `root`; else why not. A scene or prefab
// that is a link out of the content folder would let content read any file on the machine.
std::string outsideProblem(const fs::path& file, const fs::path& root) {
    if (root.empty()) return {};
    std::error_code ec, rec;
    const fs::path real = fs::canonical(file, ec);
    const fs::path base = fs::canonical(root, rec);
    if (ec || rec) return {};
    const fs::path rel = real.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") return "it leads outside the content folder (to " + real.string() + ")";
    return {};
}

// Reads a whole content file (a scene or a shared prefab) of at most maxBytes, which must lie
// inside the content folder `root`. On failure returns false with what went wrong.
bool readContentFile(const fs::path& file, const fs::path& root, std::uintmax_t maxBytes, std::string& text,
                     std::string& why) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (ec || !fs::exists(st)) {
        why = "the file does not exist";
        return false;
    }
    if (!fs::is_regular_file(st)) {
        why = "not a regular file (" + fileKindText(st) + ")";
        return false;
    }
    if (std::string outside = outsideProblem(file, root); !outside.empty()) {
        why = "refused: " + outside;
        return false;
    }
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) {
        why = "cannot read the file: " + ec.message();
        return false;
    }
    if (size > maxBytes) {
        why = tooBigText(size, maxBytes);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot open the file";
        return false;
    }
    // One byte more than its size: a file that grew past the cap meanwhile is still refused.
    text.assign(static_cast<std::size_t>(size) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        why = "cannot read the file";
        return false;
    }
    if (text.size() > maxBytes) {
        why = tooBigText(text.size(), maxBytes);
        return false;
    }
    return true;
}

// Parses JSON-with-comments under the nesting cap. On failure fills err's message, line and
// column (not its file).
bool parseDocument(std::string_view text, const SceneLimits& limits, Json& doc, ContentError& err) {
    DomBuilder dom(doc, static_cast<std::size_t>(std::max(1, limits.maxJsonDepth)));
    if (Json::sax_parse(text.data(), text.data() + text.size(), &dom, Json::input_format_t::json, true, true))
        return true;
    std::size_t offset = 0;
    if (dom.duplicateIn) {
        std::vector<TextScanner::Step> path;
        offset = TextScanner::npos;
        if (findPath(doc, dom.duplicateIn, path)) offset = TextScanner(text).locate(path, &dom.duplicateKey);
        err.message = "the key " + quoteName(dom.duplicateKey) +
                      " is given twice in one object (only the last would count; keep one)";
    } else if (dom.tooDeep) {
        TextScanner scan(text);
        offset = scan.depthExceededAt(static_cast<std::size_t>(limits.maxJsonDepth));
        err.message =
            "the JSON is nested too deeply (more than " + std::to_string(limits.maxJsonDepth) + " levels of [ and {)";
    } else {
        offset = dom.errorPosition > 0 ? dom.errorPosition - 1 : 0;
        err.message = "malformed JSON: " + parseErrorText(dom.errorText);
    }
    if (offset != TextScanner::npos) lineColumn(text, offset, err.line, err.column);
    return false;
}

// ---- the builder ----------------------------------------------------------------------------

bool isRefField(const FieldInfo& f) {
    auto refKind = [](FieldKind k) {
        return k == FieldKind::ObjectRef || k == FieldKind::ComponentRef || k == FieldKind::Bindings;
    };
    if (refKind(f.kind)) return true;
    return f.kind == FieldKind::List && (refKind(f.elementKind) || f.elementKind == FieldKind::List);
}

constexpr std::string_view kTopKeys[] = {"name", "prefabs", "objects"};
constexpr std::string_view kObjectKeys[] = {"name",     "tag",    "active",   "position", "rotation", "scale",
                                            "components", "children", "prefab", "override", "repeat", "slot"};
constexpr std::string_view kRepeatKeys[] = {"count", "columns", "origin", "step", "points"};
constexpr std::string_view kGridKeys[] = {"count", "columns", "origin", "step"};

template <std::size_t N> bool oneOf(std::string_view k, const std::string_view (&set)[N]) {
    return std::find(std::begin(set), std::end(set), k) != std::end(set);
}

class Builder {
public:
    // contentDir holds prefabs/ (the shared prefabs); text and file are the scene's (empty
    // when only a shared prefab is checked).
    Builder(Engine& engine, const SceneLimits& limits, const fs::path& contentDir, std::string_view text,
            std::string file, const NameCheck* names = nullptr)
        : engine_(engine), lim_(limits), text_(text), sceneFile_(file), names_(names) {
        if (!contentDir.empty()) prefabDir_ = contentDir / "prefabs";
        err_.file = std::move(file);
        resolver_.object = [this](std::string_view path) { return resolve(path, holder_); };
    }

    bool run(const Json& doc, const std::string& expectedName, std::vector<std::unique_ptr<GameObject>>& out,
             ContentError& err) {
        doc_ = &doc;
        roots_ = &sceneRoots_;
        const bool ok = build(doc, expectedName);
        if (!ok) {
            finishError(err);
            return false;
        }
        out = std::move(sceneRoots_);
        return true;
    }

    // Checks content/prefabs/<name>.json on its own, as an unused prefab of a scene is checked:
    // built once into a throw-away tree, its references left out.
    bool checkShared(const std::string& name, ContentError& err) {
        roots_ = &sceneRoots_;
        const bool ok = [&] {
            const Json* def = sharedPrefab(name, nullptr);
            if (failed_) return false;
            if (!def) return fail(nullptr, {}, nullptr, {}, "no shared prefab " + quoteName(name));
            if (!visitPrefab(keyOf(name), *def, true)) return false;
            prefabStack_.push_back(keyOf(name));
            const bool built = checkAside(nullptr, [&] {
                GameObject* o = newObject(nameOfPrefab(name, true), nullptr, def);
                return o && applyBody(*def, *o, 1, true, nullptr);
            });
            prefabStack_.pop_back();
            return built;
        }();
        if (!ok) finishError(err);
        return ok;
    }

private:
    struct Pending {
        Component* comp;
        const FieldInfo* field;
        const Json* value;
        GameObject* holder;
        std::string_view prefab;
    };
    struct Repeat {
        int count = 0, columns = 1;
        Vec3 origin{};
        Vec2 step{1, -1};  // reading order: columns to the right, rows downwards
        bool atPoints = false;
        std::vector<Vec3> points;  // the places of a repeat at points, in order
    };
    struct RepeatIndex {
        int i, row, col;
        bool grid;
    };
    // A file of content/prefabs/, kept for the whole build: nodes of its document are what
    // errors and pending references point at.
    struct SharedPrefab {
        std::string label;
        std::string text;
        Json doc;
    };
    // "this object is entry `index` of the list field `field` of a `cls` component".
    struct SlotClaim {
        GameObject* holder;
        const Json* node;
        std::string path;  // the list's object, or empty: the scene's only `cls` component
        std::string cls, field;
        std::size_t index;
        std::string_view prefab;
        bool dropped = false;  // replaced by an instance's own "slot"
    };

    // ---- errors ----

    bool fail(const Json* node, std::string_view atKey, const GameObject* obj, std::string field, std::string message) {
        if (failed_) return false;
        failed_ = true;
        locNode_ = node;
        locKey_ = std::string(atKey);
        hasLocKey_ = !atKey.empty();
        err_.objectPath = obj ? pathOf(obj) : std::string();
        err_.field = std::move(field);
        errPrefab_ = contextPrefab_;
        if (errPrefab_.empty() && !prefabStack_.empty()) errPrefab_ = prefabStack_.back();
        err_.message = std::move(message);
        return false;
    }

    // Finds the line and column of the node the error is about, in the scene or in the shared
    // prefab file that holds it (which then is the error's file), and names the prefab.
    void finishError(ContentError& err) {
        bool inShared = false;
        if (locNode_) {
            std::vector<TextScanner::Step> path;
            auto at = [&](const Json& doc, std::string_view text) {
                path.clear();
                if (!findPath(doc, locNode_, path)) return false;
                TextScanner scan(text);
                const std::size_t off = scan.locate(path, hasLocKey_ ? &locKey_ : nullptr);
                if (off != TextScanner::npos) lineColumn(text, off, err_.line, err_.column);
                return true;
            };
            if (!doc_ || !at(*doc_, text_))
                for (auto& [name, sp] : shared_)
                    if (sp && at(sp->doc, sp->text)) {
                        err_.file = sp->label;
                        inShared = true;
                        break;
                    }
        }
        if (!errPrefab_.empty()) {
            err_.message += " (in prefab \"" + std::string(errPrefab_) + "\"";
            if (inShared && !sceneFile_.empty()) err_.message += ", placed by " + sceneFile_;
            err_.message += ")";
        }
        err = std::move(err_);
    }

    // An error in a file read on the way (a shared prefab), at a place found by the parser.
    bool failInFile(std::string file, int line, int column, const GameObject* obj, std::string message) {
        if (failed_) return false;
        fail(nullptr, {}, obj, "prefab", std::move(message));
        err_.file = std::move(file);
        err_.line = line;
        err_.column = column;
        errPrefab_ = {};
        return false;
    }

    // "Canvas/Row/Slot[2]": the path as the scene will know it (roots of this build).
    std::string pathOf(const GameObject* o) const {
        if (o->persistent()) return o->path();
        std::vector<const GameObject*> chain;
        for (const GameObject* g = o; g; g = g->parent()) chain.push_back(g);
        std::string out = roots_ != &sceneRoots_ ? asidePrefix_ : std::string();
        if (!out.empty()) out.pop_back();  // the '/' comes with the next name
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const GameObject* g = *it;
            if (!out.empty()) out += '/';
            out += g->name();
            const auto& sibs = g->parent() ? g->parent()->children() : *roots_;
            int same = 0, index = 0;
            for (auto& s : sibs) {
                if (s->name() != g->name()) continue;
                if (s.get() == g) index = same;
                ++same;
            }
            if (same > 1) {
                // Appended piece by piece: gcc 12 at -O3 reports a false -Wrestrict on "[" + s + "]".
                out += '[';
                out += std::to_string(index);
                out += ']';
            }
        }
        return out;
    }

    bool spend(std::int64_t units, const Json* node, const GameObject* obj) {
        values_ += units;
        if (values_ > lim_.maxValues)
            return fail(node, {}, obj, {},
                        "the scene expands to more than " + std::to_string(lim_.maxValues) +
                            " content values (prefabs and repeats included)");
        return true;
    }

    // Nodes in a value (long strings count more), counted only up to what is left to spend.
    std::int64_t cost(const Json& v, std::int64_t cap) const {
        std::int64_t n = 1;
        if (v.is_string()) {
            n += static_cast<std::int64_t>(v.get_ref<const std::string&>().size() / 64);
        } else if (v.is_structured()) {
            for (auto& e : v) {
                if (n > cap) break;
                n += cost(e, cap - n);
            }
        }
        return n;
    }

    // ---- the document ----

    bool build(const Json& doc, const std::string& expectedName) {
        if (!doc.is_object())
            return fail(&doc, {}, nullptr, {},
                        std::string("the top level must be an object {\"objects\": [...]}, got ") + kindOfJson(doc));
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (!oneOf(it.key(), kTopKeys))
                return fail(&doc, it.key(), nullptr, {},
                            "unknown key " + quoteName(it.key()) + " at the top level" + suggestion(it.key(), kTopKeys));
        if (const Json* n = member(doc, "name")) {
            if (!n->is_string()) return fail(n, {}, nullptr, "name", "the scene name must be a string, got " + describeValue(*n));
            if (!expectedName.empty() && n->get_ref<const std::string&>() != expectedName)
                return fail(n, {}, nullptr, "name",
                            "scene name " + quoteName(n->get_ref<const std::string&>()) +
                                " does not match the file name " + quoteName(expectedName));
        }
        const Json* objects = member(doc, "objects");
        if (!objects)
            return fail(&doc, {}, nullptr, {}, "no \"objects\" list at the top level (an empty scene has \"objects\": [])");
        if (!objects->is_array())
            return fail(objects, {}, nullptr, "objects",
                        std::string("\"objects\" must be a list, got ") + kindOfJson(*objects));
        prefabs_ = member(doc, "prefabs");
        if (!checkPrefabs()) return false;

        for (const Json& e : *objects)
            if (!buildEntry(e, nullptr, 1)) return false;
        if (!checkUnusedPrefabs()) return false;
        if (!resolveSlots()) return false;
        return resolvePending() && checkBuilt();
    }

    // The components' own last checks, once the whole tree is there (Component::checkContent).
    bool checkBuilt(std::size_t from = 0) {
        for (std::size_t i = from; i < built_.size(); ++i) {
            const Built& b = built_[i];
            std::string field;
            std::string e = b.comp->checkContent(field);
            if (e.empty() && names_) e = checkNames(*b.comp, field);
            if (e.empty()) continue;
            const Json* node = b.entry;
            if (!field.empty()) {
                if (const Json* v = member(*b.entry, field)) node = v;
                else if (const Json* f = member(*b.entry, "fields"); f && f->is_object())
                    if (const Json* v2 = member(*f, field)) node = v2;
            }
            contextPrefab_ = b.prefab;
            return fail(node, {}, &b.comp->gameObject(), b.comp->className() + (field.empty() ? "" : "." + field), e);
        }
        return true;
    }

    // What a component's fields and its bindings' arguments name, looked up; empty when all
    // of it is there, else the problem and (in `field`) the field that holds it.
    std::string checkNames(const Component& comp, std::string& field) const {
        const auto look = [&](Names what, const Json& v) -> std::string {
            if (!v.is_string() || v.get_ref<const std::string&>().empty()) return {};
            return (*names_)(what, v.get<std::string>());
        };
        for (const FieldInfo* f : comp.classInfo().allFields()) {
            if (f->names == Names::Nothing && f->kind != FieldKind::Bindings) continue;
            const Json v = f->get(comp);
            std::string e;
            if (f->kind == FieldKind::Bindings) {
                for (std::size_t i = 0; e.empty() && v.is_array() && i < v.size(); ++i) {
                    const Json& b = v[i];
                    const std::string call = b.value("call", std::string());
                    const auto dot = call.find('.');
                    const ClassInfo* cls = dot == std::string::npos ? nullptr : Registry::instance().find(call.substr(0, dot));
                    const OperationInfo* op = cls ? cls->operation(call.substr(dot + 1)) : nullptr;
                    if (op && op->argNames != Names::Nothing && b.contains("arg")) {
                        e = look(op->argNames, b["arg"]);
                        if (!e.empty()) e = "call " + std::to_string(i) + " (" + call + "): " + e;
                    }
                }
            } else if (v.is_array()) {
                for (std::size_t i = 0; e.empty() && i < v.size(); ++i)
                    if (e = look(f->names, v[i]); !e.empty()) e = "element " + std::to_string(i) + ": " + e;
            } else {
                e = look(f->names, v);
            }
            if (!e.empty()) {
                field = f->name;
                return e;
            }
        }
        return {};
    }

    // ---- prefabs: shape, unknown names and cycles, before anything is built ----

    bool inFilePrefab(std::string_view name) const { return prefabs_ && prefabs_->is_object() && member(*prefabs_, name); }

    // The key a prefab name is known by for the whole build: a view into the document that
    // names it (a "prefabs" key, or the name of a loaded shared file), which outlives the build.
    std::string_view keyOf(std::string_view name) const {
        if (prefabs_ && prefabs_->is_object()) {
            auto it = prefabs_->find(name);
            if (it != prefabs_->end()) return it.key();
        }
        auto sh = shared_.find(name);
        return sh != shared_.end() ? std::string_view(sh->first) : name;
    }

    // Inside a shared prefab only shared prefabs are seen: it means the same in every scene.
    bool inSharedPrefab() const { return !prefabStack_.empty() && !inFilePrefab(prefabStack_.back()); }

    // content/prefabs/<name>.json, read and parsed on first use. nullptr when there is none,
    // and also (with the error set) when the file is broken.
    const Json* sharedPrefab(std::string_view name, const GameObject* obj) {
        if (prefabDir_.empty() || !SceneLoader::validSceneName(name)) return nullptr;
        if (auto it = shared_.find(name); it != shared_.end()) return it->second ? &it->second->doc : nullptr;
        const fs::path file = prefabDir_ / (std::string(name) + ".json");
        std::error_code ec;
        if (!fs::exists(file, ec)) {
            shared_.emplace(std::string(name), nullptr);
            return nullptr;
        }
        auto sp = std::make_unique<SharedPrefab>();
        sp->label = file.string();
        const std::string usedBy = " (shared prefab " + quoteName(name) +
                                   (sceneFile_.empty() ? std::string(")") : ", placed by " + sceneFile_ + ")");
        std::string why;
        if (!readContentFile(file, prefabDir_.parent_path(), lim_.maxFileBytes, sp->text, why)) {
            failInFile(sp->label, 0, 0, obj, why + usedBy);
            return nullptr;
        }
        sharedBytes_ += sp->text.size();
        if (sharedBytes_ > lim_.maxFileBytes) {
            failInFile(sp->label, 0, 0, obj,
                       "the shared prefabs of this scene are more than " + sizeText(lim_.maxFileBytes) + " together" +
                           usedBy);
            return nullptr;
        }
        ContentError perr;
        if (!parseDocument(sp->text, lim_, sp->doc, perr)) {
            failInFile(sp->label, perr.line, perr.column, obj, perr.message + usedBy);
            return nullptr;
        }
        const Json* def = &sp->doc;
        const std::string key(name);
        shared_[key] = std::move(sp);
        if (!def->is_object()) {
            fail(def, {}, obj, {},
                 "a shared prefab file holds one object description {\"name\": ...}, got " + std::string(kindOfJson(*def)) +
                     usedBy);
            errPrefab_ = {};
            return nullptr;
        }
        return def;
    }

    // The description `name` stands for where it is used: the scene file's own prefabs
    // (unless used inside a shared prefab), then content/prefabs/. nullptr when unknown or
    // broken (failed_ tells which).
    const Json* findPrefab(std::string_view name, bool fromShared, const GameObject* obj) {
        if (!fromShared && inFilePrefab(name)) return member(*prefabs_, name);
        return sharedPrefab(name, obj);
    }

    std::string unknownPrefab(const std::string& name, bool fromShared) const {
        std::vector<std::string> names = fromShared ? std::vector<std::string>() : prefabNames();
        for (std::string& n : sharedPrefabNames()) names.push_back(std::move(n));
        std::string s = "unknown prefab " + quoteName(name) + suggestion(name, names);
        if (fromShared && inFilePrefab(name))
            s += " (a shared prefab uses only shared prefabs, not those of the scene that places it)";
        else if (!SceneLoader::validSceneName(name))
            s += " (a shared prefab's name is its file name: letters, digits, '_', '-' and spaces)";
        return s;
    }

    std::vector<std::string> sharedPrefabNames() const {
        std::vector<std::string> out;
        std::error_code ec;
        if (prefabDir_.empty() || !fs::is_directory(prefabDir_, ec)) return out;
        fs::directory_iterator it(prefabDir_, ec), end;
        for (int n = 0; !ec && it != end && n < 1000; it.increment(ec), ++n)
            if (it->path().extension() == ".json") out.push_back(it->path().stem().string());
        return out;
    }

    bool checkPrefabs() {
        if (!prefabs_) return true;
        if (!prefabs_->is_object())
            return fail(prefabs_, {}, nullptr, "prefabs",
                        std::string("\"prefabs\" must be an object {\"Name\": {...}}, got ") + kindOfJson(*prefabs_));
        for (auto it = prefabs_->begin(); it != prefabs_->end(); ++it) {
            if (!validObjectName(it.key()))
                return fail(prefabs_, it.key(), nullptr, {}, "bad prefab name " + quoteName(it.key()) + ": " + kNameRule);
            if (!it.value().is_object())
                return fail(&it.value(), {}, nullptr, {},
                            "prefab " + quoteName(it.key()) + " must be an object, got " + kindOfJson(it.value()));
            // One name, one prefab: which of the two a scene meant cannot be guessed.
            std::error_code ec;
            if (!prefabDir_.empty() && SceneLoader::validSceneName(it.key()) &&
                fs::exists(prefabDir_ / (it.key() + ".json"), ec))
                return fail(prefabs_, it.key(), nullptr, {},
                            "prefab " + quoteName(it.key()) + " is also a shared prefab (" +
                                (prefabDir_ / (it.key() + ".json")).string() + "); rename one of them");
        }
        for (auto it = prefabs_->begin(); it != prefabs_->end(); ++it)
            if (!visitPrefab(it.key(), it.value(), false)) return false;
        return true;
    }

    bool collectEdges(const Json& def, std::vector<std::pair<std::string_view, const Json*>>& out, int depth) {
        if (!def.is_object() || depth > lim_.maxDepth) return true;  // shape errors are reported when built
        if (const Json* p = member(def, "prefab"); p && p->is_string())
            out.emplace_back(p->get_ref<const std::string&>(), p);
        if (const Json* ch = member(def, "children"); ch && ch->is_array())
            for (const Json& c : *ch)
                if (!collectEdges(c, out, depth + 1)) return false;
        return true;
    }

    // Depth first over the prefabs a description places (itself or in its children), once
    // per prefab: unknown names, cycles and nesting depth, reading the shared files reached.
    bool visitPrefab(std::string_view name, const Json& def, bool shared) {
        if (color_[name] == 2) return true;
        if (prefabPath_.size() > static_cast<std::size_t>(lim_.maxDepth))
            return fail(&def, {}, nullptr, {}, "prefabs are nested deeper than " + std::to_string(lim_.maxDepth) + " levels");
        color_[name] = 1;
        prefabPath_.push_back(name);
        std::vector<std::pair<std::string_view, const Json*>> edges;
        collectEdges(def, edges, 0);
        for (auto& [target, node] : edges) {
            const Json* tdef = findPrefab(target, shared, nullptr);
            if (failed_) return false;
            if (!tdef) {
                contextPrefab_ = name;
                return fail(node, {}, nullptr, "prefab", unknownPrefab(std::string(target), shared));
            }
            const std::string_view tkey = keyOf(target);
            const int tc = color_[tkey];
            if (tc == 1) {
                std::string cycle;
                auto from = std::find(prefabPath_.begin(), prefabPath_.end(), tkey);
                for (auto s = from; s != prefabPath_.end(); ++s) cycle += std::string(*s) + " -> ";
                cycle += std::string(tkey);
                contextPrefab_ = name;
                return fail(node, {}, nullptr, "prefab", "prefab cycle: " + cycle);
            }
            if (tc == 0 && !visitPrefab(tkey, *tdef, shared || !inFilePrefab(tkey))) return false;
        }
        prefabPath_.pop_back();
        color_[name] = 2;
        return true;
    }

    std::vector<std::string> prefabNames() const {
        std::vector<std::string> out;
        if (prefabs_ && prefabs_->is_object())
            for (auto it = prefabs_->begin(); it != prefabs_->end(); ++it) out.push_back(it.key());
        return out;
    }

    // The name an instance takes when it gives none: the prefab's "name", else its key.
    // (A broken shared file is reported at `at`, where the instance would be placed.)
    std::string nameOfPrefab(const std::string& key, bool fromShared, const GameObject* at = nullptr) {
        const Json* def = findPrefab(key, fromShared, at);
        const Json* n = def ? member(*def, "name") : nullptr;
        return n && n->is_string() ? n->get<std::string>() : key;
    }

    // A prefab no object uses is still built once (into a throw-away tree), so a mistake in
    // it shows now and not on the day someone first places it. Its references are left out:
    // they only mean something where the prefab is placed.
    bool checkUnusedPrefabs() {
        if (!prefabs_) return true;
        for (auto it = prefabs_->begin(); it != prefabs_->end(); ++it) {
            if (used_.count(it.key())) continue;
            used_.insert(it.key());
            prefabStack_.push_back(it.key());
            const bool ok = checkAside(nullptr, [&] {
                GameObject* o = newObject(nameOfPrefab(it.key(), false), nullptr, &it.value());
                return o && applyBody(it.value(), *o, 1, true, nullptr);
            });
            prefabStack_.pop_back();
            if (!ok) return false;
        }
        return true;
    }

    // Builds something into a throw-away tree only to check it (its references are dropped:
    // they mean something only where the thing is placed). Errors name the object as if it
    // were under `parent`.
    template <class Fn> bool checkAside(const GameObject* parent, Fn&& buildIt) {
        std::vector<std::unique_ptr<GameObject>> scratch;
        auto* const savedRoots = roots_;
        const std::size_t mark = pending_.size();
        const std::size_t slotMark = slots_.size();
        const std::size_t builtMark = built_.size();
        asidePrefix_ = parent ? pathOf(parent) + "/" : std::string();
        roots_ = &scratch;
        // The components' own checks look only inside the tree (a clip's child), so they hold here.
        const bool ok = buildIt() && checkBuilt(builtMark);
        built_.resize(builtMark);  // the scratch tree goes
        pending_.resize(mark);
        slots_.resize(slotMark, SlotClaim{});
        asidePrefix_.clear();
        roots_ = savedRoots;  // an error has taken its object path already
        return ok;
    }

    // ---- objects ----

    GameObject* newObject(std::string name, GameObject* parent, const Json* at) {
        if (++objects_ > lim_.maxObjects) {
            fail(at, {}, parent, {},
                 "the scene has more than " + std::to_string(lim_.maxObjects) + " objects (prefabs and repeats included)");
            return nullptr;
        }
        auto u = engine_.createDetached(std::move(name));
        GameObject* o = u.get();
        if (parent) engine_.adopt(std::move(u), parent);  // a detached parent: nothing goes live
        else roots_->push_back(std::move(u));
        return o;
    }

    bool buildEntry(const Json& entry, GameObject* parent, int level) {
        if (!entry.is_object())
            return fail(&entry, {}, parent, {},
                        std::string("expected an object {\"name\": ...}, got ") + kindOfJson(entry));
        if (level > lim_.maxDepth)
            return fail(&entry, {}, parent, {},
                        "objects are nested deeper than " + std::to_string(lim_.maxDepth) + " levels");
        const Json* rep = member(entry, "repeat");
        if (!rep) return buildOne(entry, parent, level, nullptr) != nullptr;
        Repeat r;
        if (!readRepeat(entry, *rep, parent, r)) return false;
        if (r.count == 0) {
            // Nothing is placed, but the entry is still checked.
            const RepeatIndex first{0, 0, 0, !r.atPoints};
            return checkAside(parent, [&] { return buildOne(entry, nullptr, level, &first) != nullptr; });
        }
        for (int i = 0; i < r.count; ++i) {
            const RepeatIndex ri{i, r.atPoints ? 0 : i / r.columns, r.atPoints ? i : i % r.columns, !r.atPoints};
            GameObject* o = buildOne(entry, parent, level, &ri);
            if (!o) return false;
            if (r.atPoints) o->transform().setLocalPosition(r.points[static_cast<std::size_t>(i)]);
            else
                o->transform().setLocalPosition({r.origin.x + static_cast<float>(ri.col) * r.step.x,
                                                 r.origin.y + static_cast<float>(ri.row) * r.step.y, r.origin.z});
        }
        return true;
    }

    // "repeat": {"points": [[x, y], [x, y, z], ...]}: one object at each point, in order.
    bool readPoints(const Json& r, const Json& pts, GameObject* parent, Repeat& out) {
        for (const std::string_view k : kGridKeys)
            if (member(r, k))
                return fail(&r, k, parent, "repeat." + std::string(k),
                            "a repeat at \"points\" is placed by its points alone; remove " + quoteName(k));
        if (!pts.is_array())
            return fail(&pts, {}, parent, "repeat.points",
                        std::string("expected a list of points [[x, y], ...], got ") + kindOfJson(pts));
        if (pts.size() > static_cast<std::size_t>(lim_.maxRepeat))
            return fail(&pts, {}, parent, "repeat.points",
                        std::to_string(pts.size()) + " points are more than the limit of " +
                            std::to_string(lim_.maxRepeat) + " objects per repeat");
        out.atPoints = true;
        out.points.resize(pts.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const std::string e = detail::fromJson(pts[i], out.points[i]);
            if (!e.empty()) return fail(&pts[i], {}, parent, "repeat.points", "point " + std::to_string(i) + ": " + e);
        }
        out.count = static_cast<int>(pts.size());
        return true;
    }

    bool readRepeat(const Json& entry, const Json& r, GameObject* parent, Repeat& out) {
        if (!r.is_object())
            return fail(&r, {}, parent, "repeat",
                        std::string("\"repeat\" must be an object {\"count\": N, \"columns\": C, \"origin\": [x, y], "
                                    "\"step\": [dx, dy]} or {\"points\": [[x, y], ...]}, got ") +
                            kindOfJson(r));
        for (auto it = r.begin(); it != r.end(); ++it)
            if (!oneOf(it.key(), kRepeatKeys))
                return fail(&r, it.key(), parent, "repeat." + it.key(),
                            "unknown key " + quoteName(it.key()) + " in \"repeat\"" + suggestion(it.key(), kRepeatKeys));
        const Json* pts = member(r, "points");
        if (member(entry, "position"))
            return fail(&entry, "position", parent, "position",
                        pts ? "a repeated entry takes its positions from repeat.points; remove \"position\""
                            : "a repeated entry takes its positions from repeat.origin and repeat.step; remove \"position\"");
        if (pts) return readPoints(r, *pts, parent, out);
        const Json* count = member(r, "count");
        if (!count) return fail(&r, {}, parent, "repeat.count", "\"repeat\" needs a \"count\" (a grid) or \"points\"");
        std::int64_t n = 0;
        if (!readInt(*count, n)) return fail(count, {}, parent, "repeat.count", "expected a whole number, got " + describeValue(*count));
        if (n < 0) return fail(count, {}, parent, "repeat.count", "the repeat count must be 0 or more, got " + std::to_string(n));
        if (n > lim_.maxRepeat)
            return fail(count, {}, parent, "repeat.count",
                        "repeat count " + std::to_string(n) + " is more than the limit of " +
                            std::to_string(lim_.maxRepeat) + " objects per repeat");
        out.count = static_cast<int>(n);
        out.columns = std::max(out.count, 1);
        if (const Json* c = member(r, "columns")) {
            std::int64_t cols = 0;
            if (!readInt(*c, cols) || cols < 1)
                return fail(c, {}, parent, "repeat.columns", "expected a whole number of 1 or more, got " + describeValue(*c));
            out.columns = static_cast<int>(std::min<std::int64_t>(cols, std::numeric_limits<int>::max()));
        }
        if (const Json* o = member(r, "origin")) {
            const std::string e = detail::fromJson(*o, out.origin);
            if (!e.empty()) return fail(o, {}, parent, "repeat.origin", e);
        }
        if (const Json* s = member(r, "step")) {
            const std::string e = detail::fromJson(*s, out.step);
            if (!e.empty()) return fail(s, {}, parent, "repeat.step", e);
        }
        return true;
    }

    // {i}, {row} and {col} in a repeated name or slot ({row} and {col} on a grid only); any other
    // {word} is a typo.
    bool substitute(const std::string& raw, const RepeatIndex& ri, std::string& out, std::string& bad) const {
        out.clear();
        for (std::size_t p = 0; p < raw.size();) {
            if (raw[p] == '{') {
                const auto close = raw.find('}', p);
                if (close != std::string::npos) {
                    const std::string_view tok = std::string_view(raw).substr(p + 1, close - p - 1);
                    if (tok == "i") out += std::to_string(ri.i);
                    else if (tok == "row" && ri.grid) out += std::to_string(ri.row);
                    else if (tok == "col" && ri.grid) out += std::to_string(ri.col);
                    else {
                        bad = std::string(raw.substr(p, close - p + 1));
                        return false;
                    }
                    p = close + 1;
                    continue;
                }
            }
            out += raw[p++];
        }
        return true;
    }

    static const char* placeholders(const RepeatIndex& ri) {
        return ri.grid ? " (use {i}, {row} or {col})" : " (a repeat at points has {i} only)";
    }

    GameObject* buildOne(const Json& entry, GameObject* parent, int level, const RepeatIndex* ri) {
        std::string name;
        const Json* n = member(entry, "name");
        const Json* p = member(entry, "prefab");
        if (n && n->is_string()) {
            name = n->get<std::string>();
            if (ri) {
                std::string sub, bad;
                if (!substitute(n->get_ref<const std::string&>(), *ri, sub, bad)) {
                    fail(n, {}, parent, "name", "unknown placeholder " + quoteName(bad) + " in a repeated name" + placeholders(*ri));
                    return nullptr;
                }
                name = std::move(sub);
            }
        } else if (p && p->is_string()) {
            name = nameOfPrefab(p->get<std::string>(), inSharedPrefab(), parent);
            if (failed_) return nullptr;
        } else if (!n) {
            fail(&entry, {}, parent, {}, "an object needs a \"name\" (or a \"prefab\" to take it from)");
            return nullptr;
        }
        GameObject* o = newObject(std::move(name), parent, &entry);
        if (!o) return nullptr;
        if (!applyBody(entry, *o, level, false, ri)) return nullptr;
        return o;
    }

    // Applies one description (a scene entry or a prefab) to obj; a prefab it names is applied
    // first, so the description's own keys win.
    // ri is the repeat index of a repeated entry (for {i} in its slot), else nullptr.
    bool applyBody(const Json& def, GameObject& obj, int level, bool inPrefabDef, const RepeatIndex* ri) {
        if (!spend(1, &def, &obj)) return false;
        for (auto it = def.begin(); it != def.end(); ++it)
            if (!oneOf(it.key(), kObjectKeys))
                return fail(&def, it.key(), &obj, it.key(),
                            "unknown key " + quoteName(it.key()) + " on an object" + suggestion(it.key(), kObjectKeys));
        if (inPrefabDef && member(def, "repeat"))
            return fail(&def, "repeat", &obj, "repeat", "a prefab cannot repeat itself; repeat its instances instead");
        const Json* prefab = member(def, "prefab");
        const Json* over = member(def, "override");
        if (over && !prefab)
            return fail(&def, "override", &obj, "override", "\"override\" is only for prefab instances (add \"prefab\")");
        const std::size_t pendingMark = pending_.size();
        const std::size_t slotMark = slots_.size();

        if (prefab) {
            if (!prefab->is_string())
                return fail(prefab, {}, &obj, "prefab", "\"prefab\" must be a prefab name, got " + describeValue(*prefab));
            const std::string& pname = prefab->get_ref<const std::string&>();
            const bool fromShared = inSharedPrefab();
            const Json* pdef = findPrefab(pname, fromShared, &obj);
            if (failed_) return false;
            if (!pdef) return fail(prefab, {}, &obj, "prefab", unknownPrefab(pname, fromShared));
            const std::string_view key = keyOf(pname);
            // A shared prefab's own graph is checked where a scene first uses it.
            if (!visitPrefab(key, *pdef, fromShared || !inFilePrefab(key))) return false;
            if (std::find(prefabStack_.begin(), prefabStack_.end(), key) != prefabStack_.end())
                return fail(prefab, {}, &obj, "prefab", "prefab cycle: " + quoteName(pname) + " contains itself");
            if (prefabStack_.size() >= static_cast<std::size_t>(lim_.maxDepth))
                return fail(prefab, {}, &obj, "prefab",
                            "prefabs are nested deeper than " + std::to_string(lim_.maxDepth) + " levels");
            used_.insert(std::string(key));
            prefabStack_.push_back(key);
            const bool ok = applyBody(*pdef, obj, level, true, nullptr);
            prefabStack_.pop_back();
            if (!ok) return false;
        }

        if (const Json* n = member(def, "name")) {
            if (!n->is_string()) return fail(n, {}, &obj, "name", "expected a name string, got " + describeValue(*n));
            if (!validObjectName(n->get_ref<const std::string&>()))
                return fail(n, {}, &obj, "name", "bad object name " + quoteName(n->get_ref<const std::string&>()) + ": " + kNameRule);
        }
        if (const Json* t = member(def, "tag")) {
            if (!t->is_string()) return fail(t, {}, &obj, "tag", "expected a tag string, got " + describeValue(*t));
            if (t->get_ref<const std::string&>().size() > 200) return fail(t, {}, &obj, "tag", "tag longer than 200 characters");
            obj.setTag(t->get<std::string>());
        }
        if (const Json* a = member(def, "active")) {
            if (!a->is_boolean()) return fail(a, {}, &obj, "active", "expected true or false, got " + describeValue(*a));
            obj.setActive(a->get<bool>());  // detached: only the flag changes
        }
        if (const Json* pos = member(def, "position")) {
            Vec3 v;
            const std::string e = detail::fromJson(*pos, v);
            if (!e.empty()) return fail(pos, {}, &obj, "position", e);
            obj.transform().setLocalPosition(v);
        }
        if (const Json* rot = member(def, "rotation")) {
            Vec3 euler;
            if (rot->is_number()) {
                float z = 0;
                const std::string e = detail::fromJson(*rot, z);
                if (!e.empty()) return fail(rot, {}, &obj, "rotation", e);
                euler = {0, 0, z};
            } else if (!rot->is_array() || rot->size() != 3 || !detail::fromJson(*rot, euler).empty()) {
                return fail(rot, {}, &obj, "rotation", "expected degrees about z, or [x, y, z] degrees, got " + describeValue(*rot));
            }
            obj.transform().setLocalEulerAngles(euler);
        }
        if (const Json* sc = member(def, "scale")) {
            Vec3 s{1, 1, 1};
            if (sc->is_number()) {
                float u = 1;
                const std::string e = detail::fromJson(*sc, u);
                if (!e.empty()) return fail(sc, {}, &obj, "scale", e);
                s = {u, u, u};
            } else {
                const std::string e = detail::fromJson(*sc, s);
                if (!e.empty()) return fail(sc, {}, &obj, "scale", e + " (or one number for all axes)");
                if (sc->size() == 2) s.z = 1;
            }
            obj.transform().setLocalScale(s);
        }
        if (const Json* sl = member(def, "slot")) {
            // An instance's slot replaces the one its prefab gave the same object.
            for (std::size_t i = slotMark; i < slots_.size(); ++i)
                if (slots_[i].holder == &obj) slots_[i].dropped = true;
            if (!addSlots(*sl, obj, ri)) return false;
        }
        if (over && !applyOverride(*over, obj, pendingMark)) return false;
        if (const Json* comps = member(def, "components")) {
            if (!comps->is_array())
                return fail(comps, {}, &obj, "components",
                            std::string("\"components\" must be a list, got ") + kindOfJson(*comps));
            for (const Json& c : *comps)
                if (!addComponent(c, obj)) return false;
        }
        if (const Json* kids = member(def, "children")) {
            if (!kids->is_array())
                return fail(kids, {}, &obj, "children", std::string("\"children\" must be a list, got ") + kindOfJson(*kids));
            for (const Json& k : *kids)
                if (!buildEntry(k, &obj, level + 1)) return false;
        }
        return true;
    }

    // ---- components ----

    bool addComponent(const Json& entry, GameObject& obj) {
        if (!entry.is_object())
            return fail(&entry, {}, &obj, {},
                        std::string("expected a component {\"type\": \"ClassName\", ...}, got ") + kindOfJson(entry));
        const Json* type = member(entry, "type");
        if (!type) return fail(&entry, {}, &obj, {}, "a component needs a \"type\"");
        if (!type->is_string()) return fail(type, {}, &obj, "type", "expected a component class name, got " + describeValue(*type));
        const std::string& tname = type->get_ref<const std::string&>();
        const ClassInfo* info = Registry::instance().find(tname);
        if (!info) {
            std::vector<std::string> names;
            for (const ClassInfo* c : Registry::instance().all()) names.push_back(c->name);
            return fail(type, {}, &obj, {}, "unknown component type " + quoteName(tname) + suggestion(tname, names));
        }
        if (!info->create)
            return fail(type, {}, &obj, {}, "component type " + quoteName(tname) + " cannot be placed (it is abstract)");
        bool duplicateOk = false;
        if (const Json* d = member(entry, "allowDuplicate")) {
            if (!d->is_boolean())
                return fail(d, {}, &obj, tname + ".allowDuplicate", "expected true or false, got " + describeValue(*d));
            duplicateOk = d->get<bool>();
        }
        if (!duplicateOk)
            for (auto& c : obj.components())
                if (c->classInfo().name == info->name)
                    return fail(type, {}, &obj, {},
                                "duplicate " + tname +
                                    " component on one object (give the second \"allowDuplicate\": true if it is meant)");
        if (++components_ > lim_.maxComponents)
            return fail(&entry, {}, &obj, {},
                        "the scene has more than " + std::to_string(lim_.maxComponents) +
                            " components (prefabs and repeats included)");
        std::unique_ptr<Component> made = info->create();
        if (!made) return fail(type, {}, &obj, {}, "component type " + quoteName(tname) + " could not be created");
        Component& c = obj.addComponent(std::move(made));  // detached object: no lifecycle hook runs
        built_.push_back({&c, &entry, prefabStack_.empty() ? std::string_view() : prefabStack_.back()});
        return applyFields(entry, c, obj, false, pending_.size());
    }

    bool applyFields(const Json& entry, Component& c, GameObject& holder, bool isOverride, std::size_t pendingMark,
                     bool inFieldsBlock = false) {
        const ClassInfo& info = c.classInfo();
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            const std::string& k = it.key();
            const Json& v = it.value();
            // "fields": {...} holds fields by name only, so a class's own field called "type"
            // or "enabled" can be set too (the entry's keys of those names mean the class and
            // the enabled flag).
            if (!inFieldsBlock && k == "fields") {
                if (!v.is_object())
                    return fail(&v, {}, &holder, info.name + ".fields",
                                std::string("\"fields\" must be an object {\"field\": value}, got ") + kindOfJson(v));
                if (!applyFields(v, c, holder, isOverride, pendingMark, true)) return false;
                continue;
            }
            if (!inFieldsBlock && (k == "type" || k == "allowDuplicate")) {
                if (isOverride)
                    return fail(&entry, k, &holder, info.name + "." + k, quoteName(k) + " cannot be overridden");
                continue;
            }
            if (!inFieldsBlock && k == "enabled") {
                if (!v.is_boolean()) return fail(&v, {}, &holder, info.name + ".enabled", "expected true or false, got " + describeValue(v));
                c.setEnabled(v.get<bool>());  // detached: only the flag changes
                continue;
            }
            const FieldInfo* f = info.field(k);
            if (!f) {
                std::vector<std::string> names{"enabled"};
                for (const FieldInfo* fi : info.allFields()) names.push_back(fi->name);
                return fail(&entry, k, &holder, info.name + "." + k,
                            "unknown field " + quoteName(k) + " on " + info.name + suggestion(k, names));
            }
            if (!spend(cost(v, lim_.maxValues - values_ + 1), &v, &holder)) return false;
            const std::string_view prefab = prefabStack_.empty() ? std::string_view() : prefabStack_.back();
            if (isRefField(*f)) {
                Pending p{&c, f, &v, &holder, prefab};
                bool replaced = false;
                if (isOverride)
                    for (std::size_t i = pending_.size(); i-- > pendingMark;)
                        if (pending_[i].comp == &c && pending_[i].field == f) {
                            pending_[i] = p;
                            replaced = true;
                            break;
                        }
                if (!replaced) pending_.push_back(p);
                continue;
            }
            const std::string e = f->set(c, v, noResolver_);
            if (!e.empty()) return fail(&v, {}, &holder, info.name + "." + k, e);
        }
        return true;
    }

    // "override": {"Type": {...}, "Child/Path/Type": {...}} on a prefab instance.
    bool applyOverride(const Json& over, GameObject& inst, std::size_t pendingMark) {
        if (!over.is_object())
            return fail(&over, {}, &inst, "override",
                        std::string("\"override\" must be an object {\"ComponentType\": {\"field\": value}}, got ") +
                            kindOfJson(over));
        for (auto it = over.begin(); it != over.end(); ++it) {
            const std::string& k = it.key();
            const auto slash = k.rfind('/');
            const std::string type = slash == std::string::npos ? k : k.substr(slash + 1);
            GameObject* target = &inst;
            if (slash != std::string::npos) {
                const std::string_view childPath = std::string_view(k).substr(0, slash);
                const std::vector<std::string_view> segs = splitPath(childPath);
                if (std::any_of(segs.begin(), segs.end(), [](std::string_view s) { return s == "." || s == ".."; }))
                    return fail(&over, k, &inst, "override",
                                "override " + quoteName(k) + ": the path must name a child of the instance (no \".\" or \"..\")");
                problem_.clear();
                ambiguous_ = false;
                problemPath_ = std::string(childPath);
                target = walk(*roots_, &inst, segs, 0, false);
                if (!target) return fail(&over, k, &inst, "override", "override " + quoteName(k) + ": " + problem_);
            }
            Component* found = nullptr;
            int count = 0;
            for (auto& c : target->components())
                if (c->classInfo().name == type) {
                    if (!found) found = c.get();
                    ++count;
                }
            if (!found)
                return fail(&over, k, target, "override",
                            "override " + quoteName(k) + ": the prefab gives this object no " + type + " component");
            if (count > 1)
                return fail(&over, k, target, "override",
                            "override " + quoteName(k) + " is ambiguous: the object has " + std::to_string(count) + " " + type +
                                " components");
            if (!it.value().is_object())
                return fail(&it.value(), {}, target, "override",
                            "override " + quoteName(k) + " must be an object {\"field\": value}, got " + kindOfJson(it.value()));
            if (!applyFields(it.value(), *found, *target, true, pendingMark)) return false;
        }
        return true;
    }

    // ---- named list slots ----

    // "slot": "Mainscene.Workingitems[24]" (or a list of such, or "Path/To/Object/Class.field[k]"
    // when the scene has more than one component of that class).
    bool addSlots(const Json& v, GameObject& obj, const RepeatIndex* ri) {
        if (v.is_array()) {
            if (v.empty()) return fail(&v, {}, &obj, "slot", "an empty \"slot\" list; give one or more slots, or none");
            for (const Json& e : v)
                if (!addSlot(e, obj, ri)) return false;
            return true;
        }
        return addSlot(v, obj, ri);
    }

    bool addSlot(const Json& v, GameObject& obj, const RepeatIndex* ri) {
        static constexpr const char* kForm =
            "write CLASS.FIELD[INDEX], e.g. \"Mainscene.Workingitems[24]\", or PATH/CLASS.FIELD[INDEX]";
        if (!v.is_string()) return fail(&v, {}, &obj, "slot", std::string("expected a slot string (") + kForm + "), got " + describeValue(v));
        std::string text = v.get<std::string>();
        if (ri) {
            std::string sub, bad;
            if (!substitute(text, *ri, sub, bad))
                return fail(&v, {}, &obj, "slot", "unknown placeholder " + quoteName(bad) + " in a repeated slot" + placeholders(*ri));
            text = std::move(sub);
        } else if (text.find('{') != std::string::npos) {
            return fail(&v, {}, &obj, "slot", "bad slot " + quoteName(text) + ": placeholders like {i} work in a repeated entry only");
        }
        SlotClaim c{&obj, &v, {}, {}, {}, 0, prefabStack_.empty() ? std::string_view() : prefabStack_.back()};
        const auto open = text.rfind('[');
        if (text.empty() || text.back() != ']' || open == std::string::npos)
            return fail(&v, {}, &obj, "slot", "bad slot " + quoteName(text) + ": " + kForm);
        // The index: a whole number, or a sum such as 72+3 (what "72+{i}" becomes).
        std::size_t index = 0;
        const std::string_view num = std::string_view(text).substr(open + 1, text.size() - open - 2);
        std::size_t term = 0;
        int digits = 0;
        bool ok = !num.empty();
        for (std::size_t k = 0; k <= num.size() && ok; ++k) {
            if (k == num.size() || num[k] == '+') {
                ok = digits > 0;
                index += term;
                term = 0;
                digits = 0;
            } else if (num[k] >= '0' && num[k] <= '9' && digits < 7) {
                term = term * 10 + static_cast<std::size_t>(num[k] - '0');
                ++digits;
            } else {
                ok = false;
            }
        }
        if (!ok) return fail(&v, {}, &obj, "slot", "bad slot " + quoteName(text) + ": the index is a whole number (" + kForm + ")");
        if (index >= static_cast<std::size_t>(lim_.maxObjects))
            return fail(&v, {}, &obj, "slot",
                        "slot index " + std::to_string(index) + " is more than a scene can have (" +
                            std::to_string(lim_.maxObjects) + " objects)");
        c.index = index;
        const std::string head = text.substr(0, open);
        const auto slash = head.rfind('/');
        const std::string spec = slash == std::string::npos ? head : head.substr(slash + 1);
        if (slash != std::string::npos) c.path = head.substr(0, slash);
        const auto dot = spec.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == spec.size() || spec.find('.', dot + 1) != std::string::npos ||
            (slash != std::string::npos && c.path.empty()))
            return fail(&v, {}, &obj, "slot", "bad slot " + quoteName(text) + ": " + kForm);
        c.cls = spec.substr(0, dot);
        c.field = spec.substr(dot + 1);
        slots_.push_back(std::move(c));
        return true;
    }

    // "entries 3, 7 to 9" from the missing ranges [first, last].
    static std::string rangesText(const std::vector<std::pair<std::size_t, std::size_t>>& missing) {
        const bool one = missing.size() == 1 && missing[0].first == missing[0].second;
        std::string s = one ? "entry " : "entries ";
        for (std::size_t i = 0; i < missing.size(); ++i) {
            if (i > 0) s += ", ";
            if (s.size() > 200) return s + "...";
            const auto [a, b] = missing[i];
            s += std::to_string(a);
            if (b > a) s += (b == a + 1 ? ", " : " to ") + std::to_string(b);
        }
        return s;
    }

    void componentsOf(const GameObject& o, std::string_view cls, std::vector<Component*>& out) const {
        for (auto& c : o.components())
            if (c->classInfo().isA(cls)) out.push_back(c.get());
        for (auto& ch : o.children()) componentsOf(*ch, cls, out);
    }

    // Once the tree is complete: every list named by slots becomes a pending reference list, in
    // index order, after the checks for gaps and for two objects in one entry.
    bool resolveSlots() {
        struct List {
            Component* comp;
            const FieldInfo* field;
            std::vector<const SlotClaim*> claims;  // in the order of the file
        };
        std::vector<List> lists;
        std::map<std::pair<const Component*, const FieldInfo*>, std::size_t> listOf;
        std::unordered_map<std::string, std::vector<Component*>> byClass;
        for (const SlotClaim& c : slots_) {
            if (c.dropped) continue;
            contextPrefab_ = c.prefab;
            const std::string what = "slot " + quoteName((c.path.empty() ? std::string() : c.path + "/") + c.cls + "." + c.field +
                                                         "[" + std::to_string(c.index) + "]");
            Component* comp = nullptr;
            if (!c.path.empty()) {
                GameObject* o = resolve(c.path, c.holder);
                if (!o) return fail(c.node, {}, c.holder, "slot", what + ": " + problem_);
                std::vector<Component*> found;
                for (auto& k : o->components())
                    if (k->classInfo().isA(c.cls)) found.push_back(k.get());
                if (found.size() != 1)
                    return fail(c.node, {}, c.holder, "slot",
                                what + ": object " + quoteName(pathOf(o), 200) + " has " +
                                    (found.empty() ? std::string("no ") : std::to_string(found.size()) + " ") + c.cls +
                                    (found.size() > 1 ? " components" : " component"));
                comp = found[0];
            } else {
                auto [it, fresh] = byClass.try_emplace(c.cls);
                if (fresh)
                    for (auto& r : sceneRoots_) componentsOf(*r, c.cls, it->second);
                const std::vector<Component*>& found = it->second;
                if (found.empty())
                    return fail(c.node, {}, c.holder, "slot",
                                what + ": the scene has no " + c.cls + " component" +
                                    suggestion(c.cls, [] {
                                        std::vector<std::string> names;
                                        for (const ClassInfo* ci : Registry::instance().all()) names.push_back(ci->name);
                                        return names;
                                    }()));
                if (found.size() > 1)
                    return fail(c.node, {}, c.holder, "slot",
                                what + ": the scene has " + std::to_string(found.size()) + " " + c.cls + " components (on " +
                                    quoteName(pathOf(&found[0]->gameObject()), 200) + " and " +
                                    quoteName(pathOf(&found[1]->gameObject()), 200) + "); name the one meant: \"" +
                                    pathOf(&found[0]->gameObject()) + "/" + c.cls + "." + c.field + "[" +
                                    std::to_string(c.index) + "]\"");
                comp = found[0];
            }
            const FieldInfo* f = comp->classInfo().field(c.field);
            if (!f) {
                std::vector<std::string> names;
                for (const FieldInfo* fi : comp->classInfo().allFields()) names.push_back(fi->name);
                return fail(c.node, {}, c.holder, "slot",
                            what + ": unknown field " + quoteName(c.field) + " on " + comp->className() + suggestion(c.field, names));
            }
            if (f->kind != FieldKind::List || (f->elementKind != FieldKind::ObjectRef && f->elementKind != FieldKind::ComponentRef))
                return fail(c.node, {}, c.holder, "slot",
                            what + ": " + comp->className() + "." + f->name + " is a field of type " + f->typeName() +
                                ", not a list of objects or components");
            const auto [at, fresh] = listOf.try_emplace({comp, f}, lists.size());
            if (fresh) lists.push_back({comp, f, {}});
            lists[at->second].claims.push_back(&c);
        }
        // A list written in the file as well: the first such entry per list.
        std::map<std::size_t, const Pending*> written;
        for (const Pending& p : pending_)
            if (auto it = listOf.find({p.comp, p.field}); it != listOf.end()) written.try_emplace(it->second, &p);
        for (std::size_t li = 0; li < lists.size(); ++li) {
            List& l = lists[li];
            GameObject& owner = l.comp->gameObject();
            const std::string listName = l.comp->className() + "." + l.field->name;
            contextPrefab_ = {};
            if (auto w = written.find(li); w != written.end())
                return fail(w->second->value, {}, &owner, listName,
                            listName + " is filled by slots (the first on " + quoteName(pathOf(l.claims.front()->holder), 200) +
                                "); remove the list written here or those slots");
            // In index order; of two claims of one entry the later in the file is the mistake.
            std::stable_sort(l.claims.begin(), l.claims.end(),
                             [](const SlotClaim* a, const SlotClaim* b) { return a->index < b->index; });
            std::vector<std::pair<std::size_t, std::size_t>> missing;
            const SlotClaim* afterGap = nullptr;
            std::size_t next = 0;
            for (std::size_t k = 0; k < l.claims.size(); ++k) {
                const SlotClaim& c = *l.claims[k];
                if (k > 0 && l.claims[k - 1]->index == c.index) {
                    contextPrefab_ = c.prefab;
                    return fail(c.node, {}, c.holder, "slot",
                                "entry " + std::to_string(c.index) + " of " + listName + " is claimed twice: by " +
                                    quoteName(pathOf(l.claims[k - 1]->holder), 200) + " and by " +
                                    quoteName(pathOf(c.holder), 200));
                }
                if (c.index > next) {
                    missing.emplace_back(next, c.index - 1);
                    if (!afterGap) afterGap = &c;
                }
                next = c.index + 1;
            }
            if (!missing.empty())
                return fail(afterGap->node, {}, &owner, listName,
                            listName + " has slots up to entry " + std::to_string(next - 1) + " but none for " +
                                rangesText(missing) + " (every entry from 0 needs one object)");
            Json paths = Json::array();
            for (const SlotClaim* c : l.claims) paths.push_back(pathOf(c->holder));
            slotLists_.push_back(std::move(paths));
            slotClaimsOf_[&slotLists_.back()] = l.claims;
            pending_.push_back({l.comp, l.field, &slotLists_.back(), &owner, {}});
        }
        contextPrefab_ = {};
        return true;
    }

    // ---- references ----

    static std::vector<std::string_view> splitPath(std::string_view path) {
        std::vector<std::string_view> segs;
        std::size_t start = 0;
        for (;;) {
            const auto slash = path.find('/', start);
            segs.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
            if (slash == std::string_view::npos) break;
            start = slash + 1;
        }
        return segs;
    }

    // Same-named siblings, in order. Indexed once the tree is complete (the reference pass);
    // scanned while it is still growing (overrides).
    const std::vector<GameObject*>& named(const std::vector<std::unique_ptr<GameObject>>& sibs, std::string_view name) {
        if (!indexReady_) {
            scanTmp_.clear();
            for (auto& s : sibs)
                if (s->name() == name && !s->destroyPending()) scanTmp_.push_back(s.get());
            return scanTmp_;
        }
        auto [it, fresh] = index_.try_emplace(&sibs);
        if (fresh)
            for (auto& s : sibs)
                if (!s->destroyPending()) it->second[s->name()].push_back(s.get());
        auto found = it->second.find(name);
        static const std::vector<GameObject*> none;
        return found == it->second.end() ? none : found->second;
    }

    // "\"Row\" has 3 children" / "the scene has 3 roots" / "there are 3 persistent objects".
    std::string counted(const GameObject* parent, bool persistentRoots, std::size_t n, std::string_view seg) const {
        const std::string count = n == 0 ? "no" : std::to_string(n);
        const bool one = n <= 1;
        std::string s;
        if (parent) s = quoteName(pathOf(parent), 200) + " has " + count + (one ? " child" : " children");
        else if (persistentRoots) s = std::string(one ? "there is " : "there are ") + count + (one ? " persistent object" : " persistent objects");
        else s = "the scene has " + count + (one ? " root" : " roots");
        return s + " named " + quoteName(seg, 200);
    }

    // One segment among siblings: NAME (must be unique) or NAME[k] (k-th of that name).
    GameObject* pick(const std::vector<std::unique_ptr<GameObject>>& sibs, const GameObject* parent, std::string_view seg,
                     bool persistentRoots) {
        std::string_view name = seg;
        std::size_t index = 0;
        bool indexed = false;
        if (!seg.empty() && seg.back() == ']') {
            const auto open = seg.rfind('[');
            const std::string_view num =
                open == std::string_view::npos ? std::string_view() : seg.substr(open + 1, seg.size() - open - 2);
            if (!num.empty() && num.size() <= 6 &&
                std::all_of(num.begin(), num.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
                indexed = true;
                name = seg.substr(0, open);
                for (char ch : num) index = index * 10 + static_cast<std::size_t>(ch - '0');
            }
        }
        const std::vector<GameObject*>& same = named(sibs, name);
        if (indexed && index < same.size()) return same[index];
        if (indexed) {
            // A name that itself ends in "[k]" is matched literally, as the engine does.
            const std::size_t known = same.size();
            const std::vector<GameObject*>& literal = named(sibs, seg);
            if (literal.size() == 1) return literal[0];
            problem_ = counted(parent, persistentRoots, known, name);
            if (known > 0) problem_ += " (k counts from 0)";
            return nullptr;
        }
        if (same.size() == 1) return same[0];
        if (same.empty()) {
            problem_ = counted(parent, persistentRoots, 0, seg);
            return nullptr;
        }
        ambiguous_ = true;
        problem_ = "ambiguous path " + quoteName(problemPath_, 200) + ": " + counted(parent, persistentRoots, same.size(), seg) +
                   "; use " + std::string(seg) + "[0] to " + std::string(seg) + "[" + std::to_string(same.size() - 1) + "]";
        return nullptr;
    }

    // Follows segments from `from` (nullptr = the level of the roots in `roots`).
    GameObject* walk(const std::vector<std::unique_ptr<GameObject>>& roots, GameObject* from,
                     const std::vector<std::string_view>& segs, std::size_t first, bool persistentRoots) {
        GameObject* cur = from;
        bool atRoots = from == nullptr;
        for (std::size_t i = first; i < segs.size(); ++i) {
            const std::string_view seg = segs[i];
            if (seg.empty()) {
                problem_ = "empty name between '/'";
                return nullptr;
            }
            if (seg == ".") continue;
            if (seg == "..") {
                if (atRoots) {
                    problem_ = "\"..\" goes above the scene's roots";
                    return nullptr;
                }
                cur = cur->parent();
                atRoots = cur == nullptr;
                continue;
            }
            const bool fromRoots = atRoots;
            cur = atRoots ? pick(roots, nullptr, seg, persistentRoots) : pick(cur->children(), cur, seg, false);
            if (!cur) {
                failedAtRoot_ = fromRoots;
                return nullptr;
            }
            atRoots = false;
        }
        if (atRoots) {
            problem_ = "the path names the scene itself, not an object";
            return nullptr;
        }
        return cur;
    }

    // The reference resolver: relative ("./", "../", "." or "..") from the holder, else
    // absolute from this scene's roots, then from the persistent objects.
    GameObject* resolve(std::string_view path, GameObject* holder) {
        problem_.clear();
        ambiguous_ = false;
        problemPath_ = std::string(path);
        if (path.empty()) {
            problem_ = "empty object path";
            return nullptr;
        }
        const std::vector<std::string_view> segs = splitPath(path);
        if (segs[0] == "." || segs[0] == "..") {
            GameObject* o = holder ? walk(*roots_, holder, segs, 0, false) : nullptr;
            if (o) return o;
            if (!ambiguous_) problem_ = "no object at path " + quoteName(path, 200) + ": " + problem_;
            return nullptr;
        }
        failedAtRoot_ = false;
        if (GameObject* o = walk(*roots_, nullptr, segs, 0, false)) return o;
        if (ambiguous_) return nullptr;
        const std::string inScene = problem_;
        const bool sceneMissedRoot = failedAtRoot_;
        problem_.clear();
        failedAtRoot_ = false;
        if (GameObject* o = walk(engine_.persistentRoots(), nullptr, segs, 0, true)) return o;
        if (ambiguous_) return nullptr;
        // Name the miss that got furthest: the scene's root that lacks the child, or the
        // persistent root that does, says more than "no such root".
        std::string why;
        if (!sceneMissedRoot) why = inScene;
        else if (!failedAtRoot_) why = problem_;
        else why = inScene + ", and no persistent object matches";
        problem_ = "no object at path " + quoteName(path, 200) + ": " + why;
        return nullptr;
    }

    bool resolvePending() {
        indexReady_ = true;
        for (const Pending& p : pending_) {
            holder_ = p.holder;
            problem_.clear();
            problemPath_.clear();
            std::string e = p.field->set(*p.comp, *p.value, resolver_);
            if (e.empty()) continue;
            if (!problem_.empty()) {
                // Say why instead of only "no object at path": the library phrase is replaced.
                const std::string plain = "no object at path \"" + problemPath_ + "\"";
                const auto at = e.find(plain);
                if (at != std::string::npos) e.replace(at, plain.size(), problem_);
                else e += " (" + problem_ + ")";
            }
            contextPrefab_ = p.prefab;
            const Json* at = p.value;
            // A list made from slots is not in any file: point at the slot of the entry that failed.
            if (auto sl = slotClaimsOf_.find(p.value); sl != slotClaimsOf_.end() && !sl->second.empty()) {
                std::size_t k = 0;
                if (e.rfind("element ", 0) == 0) k = static_cast<std::size_t>(std::strtoul(e.c_str() + 8, nullptr, 10));
                const SlotClaim* c = sl->second[std::min(k, sl->second.size() - 1)];
                at = c->node;
                contextPrefab_ = c->prefab;
            }
            return fail(at, {}, p.holder, p.comp->className() + "." + p.field->name, e);
        }
        return true;
    }

    Engine& engine_;
    const SceneLimits& lim_;
    std::string_view text_;
    const Json* doc_ = nullptr;
    const Json* prefabs_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> sceneRoots_;
    std::vector<std::unique_ptr<GameObject>>* roots_ = &sceneRoots_;
    std::string asidePrefix_;  // where a tree built aside would be (for error paths)
    std::unordered_set<std::string> used_;
    // prefab graph check: 0 new, 1 on the current path, 2 done; keys are keyOf() views
    std::unordered_map<std::string_view, int> color_;
    std::vector<std::string_view> prefabPath_;
    fs::path prefabDir_;
    std::string sceneFile_;
    const NameCheck* names_ = nullptr;  // the content check's lookups; null in a game load
    std::map<std::string, std::unique_ptr<SharedPrefab>, std::less<>> shared_;  // nullptr: no such file
    std::uintmax_t sharedBytes_ = 0;
    std::vector<SlotClaim> slots_;
    std::deque<Json> slotLists_;  // the lists slots make (pending references point at them)
    std::unordered_map<const Json*, std::vector<const SlotClaim*>> slotClaimsOf_;
    // Prefabs being applied, innermost last. The views point into the document (prefab keys
    // and "prefab" values), which outlives the build, so pending references may keep them.
    std::vector<std::string_view> prefabStack_;
    std::vector<Pending> pending_;
    struct Built {
        Component* comp;
        const Json* entry;
        std::string_view prefab;
    };
    std::vector<Built> built_;
    int objects_ = 0;
    int components_ = 0;
    std::int64_t values_ = 0;

    // references
    RefResolver resolver_;
    RefResolver noResolver_;
    GameObject* holder_ = nullptr;
    std::string problem_;
    std::string problemPath_;
    bool ambiguous_ = false;
    bool failedAtRoot_ = false;
    bool indexReady_ = false;
    std::unordered_map<const void*, std::unordered_map<std::string_view, std::vector<GameObject*>>> index_;
    std::vector<GameObject*> scanTmp_;

    // the error
    ContentError err_;
    bool failed_ = false;
    const Json* locNode_ = nullptr;
    std::string locKey_;
    bool hasLocKey_ = false;
    std::string_view contextPrefab_;
    std::string_view errPrefab_;
};

bool buildText(Engine& engine, const SceneLimits& limits, const fs::path& contentDir, std::string_view text,
               std::string label, const std::string& expectedName, SceneBuild& out, ContentError& err,
               const NameCheck* names = nullptr) {
    err = ContentError{};
    err.file = label;
    if (text.size() > limits.maxFileBytes) {
        err.message = tooBigText(text.size(), limits.maxFileBytes);
        return false;
    }
    try {
        Json doc;
        if (!parseDocument(text, limits, doc, err)) return false;
        Builder b(engine, limits, contentDir, text, label, names);
        std::vector<std::unique_ptr<GameObject>> roots;
        if (!b.run(doc, expectedName, roots, err)) return false;
        out.roots = std::move(roots);
        return true;
    } catch (const std::exception& e) {
        // Nothing above should throw on any input; if something does, the scene is refused,
        // not the game.
        err = ContentError{};
        err.file = label;
        err.message = std::string("the scene could not be read: ") + e.what();
        return false;
    }
}

}  // namespace

// ---- ContentError ----------------------------------------------------------------------------

std::string ContentError::text() const {
    std::string s;
    if (!file.empty()) {
        s += file;
        if (line > 0) {
            s += ":" + std::to_string(line);
            if (column > 0) s += ":" + std::to_string(column);
        }
        s += ": ";
    }
    std::string where;
    if (!objectPath.empty()) where = "object \"" + objectPath + "\"";
    if (!field.empty()) where += (where.empty() ? "" : ", ") + std::string("field \"") + field + "\"";
    if (!where.empty()) s += where + ": ";
    return s + message;
}

// ---- SceneLoader ----------------------------------------------------------------------------

SceneLoader::SceneLoader(fs::path contentDir, SceneLimits limits)
    : contentDir_(std::move(contentDir)), limits_(limits) {}

bool SceneLoader::validSceneName(std::string_view name) {
    if (name.empty() || name.size() > 100) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' ||
               ch == '-' || ch == ' ';
    });
}

bool SceneLoader::build(Engine& engine, const std::string& sceneName, SceneBuild& out, ContentError& err) const {
    static const NameCheck none;
    return build(engine, sceneName, out, err, none);
}

bool SceneLoader::build(Engine& engine, const std::string& sceneName, SceneBuild& out, ContentError& err,
                        const NameCheck& names) const {
    err = ContentError{};
    if (!validSceneName(sceneName)) {
        err.message = "not a valid scene name: " + quoteName(sceneName) +
                      " (scene names are letters, digits, '_', '-' and spaces, at most 100)";
        return false;
    }
    const fs::path file = contentDir_ / "scenes" / (sceneName + ".json");
    const std::string label = file.string();
    err.file = label;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        err.message = "no scene " + quoteName(sceneName) + " (the file does not exist)";
        return false;
    }
    std::string text;
    if (!readContentFile(file, contentDir_, limits_.maxFileBytes, text, err.message)) return false;
    if (!useClipLibrary(err)) return false;
    return buildText(engine, limits_, contentDir_, text, label, sceneName, out, err, names ? &names : nullptr);
}

NameCheck SceneLoader::contentNames() const {
    // The sound library's names, read once for the whole check (lengths only, nothing rendered).
    auto clips = std::make_shared<std::set<std::string, std::less<>>>();
    {
        const SoundLibrary lib = readSoundLibrary(contentDir_, false);
        for (const SoundClip& c : lib.clips) clips->insert(c.name);
    }
    const fs::path dir = contentDir_;
    return [dir, clips, listed = sceneList_](Names what, const std::string& value) -> std::string {
        std::error_code ec;
        switch (what) {
            case Names::Sprite:
                if (auto bad = spriteNameProblem(value)) return "sprite " + quoteName(value) + ": " + *bad;
                if (const std::string file(splitSpriteName(value).file);
                    !fs::is_regular_file(dir / "sprites" / (file + ".svg"), ec))
                    return "there is no sprite " + quoteName(value) + " (no " + file + ".svg in " +
                           (dir / "sprites").string() + ")";
                return {};
            case Names::SoundClip:
                if (!clips->count(value))
                    return "there is no sound clip " + quoteName(value) + " in " + (dir / "sounds").string() + " (no recipe file there makes it)";
                return {};
            case Names::Scene:
                if (std::find(listed.begin(), listed.end(), value) != listed.end()) return {};
                if (!validSceneName(value) || !fs::is_regular_file(dir / "scenes" / (value + ".json"), ec))
                    return "there is no scene " + quoteName(value) + " (no file in " + (dir / "scenes").string() +
                           ", and the game's scene list does not name it)";
                return {};
            case Names::Nothing: return {};
        }
        return {};
    };
}

// The shared animation clips of this content folder, read before a scene that may play them.
bool SceneLoader::useClipLibrary(ContentError& err) const {
    std::string e;
    int line = 0, column = 0;
    fs::path bad;
    if (ClipLibrary::shared().useFolder(contentDir_, e, &line, &column, &bad)) return true;
    err = ContentError{};
    err.file = bad.string();
    err.line = line;
    err.column = column;
    err.message = e;
    return false;
}

bool SceneLoader::buildFromText(Engine& engine, std::string_view text, const std::string& fileLabel, SceneBuild& out,
                                ContentError& err) const {
    const fs::path label(fileLabel);
    const std::string expected = label.extension() == ".json" ? label.stem().string() : std::string();
    if (!useClipLibrary(err)) return false;
    return buildText(engine, limits_, contentDir_, text, fileLabel, expected, out, err);
}

namespace {
thread_local int quietBuilds = 0;
}  // namespace

SceneLoader::QuietBuilds::QuietBuilds() { ++quietBuilds; }
SceneLoader::QuietBuilds::~QuietBuilds() { --quietBuilds; }

SceneProvider SceneLoader::provider() const {
    return [loader = *this](Engine& engine, const std::string& name, SceneBuild& out, std::string& error) {
        ContentError ce;
        if (loader.build(engine, name, out, ce)) return true;
        error = ce.text();
        if (quietBuilds == 0) spdlog::error("{}", error);
        return false;
    };
}

namespace {
std::vector<fs::path> jsonFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (it->path().extension() == ".json" && it->is_regular_file(fec)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

std::vector<std::string> SceneLoader::sceneNames() const {
    std::vector<std::string> names;
    for (const fs::path& p : jsonFiles(contentDir_ / "scenes")) {
        std::string stem = p.stem().string();
        if (validSceneName(stem)) names.push_back(std::move(stem));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> SceneLoader::prefabNames() const {
    std::vector<std::string> names;
    for (const fs::path& p : jsonFiles(contentDir_ / "prefabs")) {
        std::string stem = p.stem().string();
        if (validSceneName(stem)) names.push_back(std::move(stem));
    }
    return names;
}

bool SceneLoader::checkPrefab(Engine& engine, const std::string& name, ContentError& err) const {
    err = ContentError{};
    if (!validSceneName(name)) {
        err.message = "not a valid prefab name: " + quoteName(name) + " (letters, digits, '_', '-' and spaces, at most 100)";
        return false;
    }
    try {
        Builder b(engine, limits_, contentDir_, {}, {});
        return b.checkShared(name, err);
    } catch (const std::exception& e) {
        err = ContentError{};
        err.file = (contentDir_ / "prefabs" / (name + ".json")).string();
        err.message = std::string("the prefab could not be read: ") + e.what();
        return false;
    }
}

namespace {
// A ".json" entry of a content folder that the game would skip (a FIFO, a folder, a device):
// the check says so instead of passing it by.
bool skippedEntry(const fs::path& dir, ContentError& err) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    std::vector<fs::path> odd;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (it->path().extension() == ".json" && !it->is_regular_file(fec)) odd.push_back(it->path());
    }
    if (odd.empty()) return false;
    std::sort(odd.begin(), odd.end());
    std::error_code sec;
    err.file = odd.front().string();
    err.message = "not a regular file (" + fileKindText(fs::status(odd.front(), sec)) + "), so the game cannot read it";
    return true;
}
}  // namespace

bool SceneLoader::checkAll(Engine& engine, ContentError& firstError, int* checked, int* prefabsChecked) const {
    firstError = ContentError{};
    if (checked) *checked = 0;
    if (prefabsChecked) *prefabsChecked = 0;
    const fs::path dir = contentDir_ / "scenes";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        firstError.file = dir.string();
        firstError.message = "no scenes folder";
        return false;
    }
    if (skippedEntry(dir, firstError) || skippedEntry(contentDir_ / "prefabs", firstError)) return false;
    const NameCheck names = contentNames();
    for (const fs::path& p : jsonFiles(dir)) {
        const std::string stem = p.stem().string();
        if (!validSceneName(stem)) {
            firstError.file = p.string();
            firstError.message = "the file name " + quoteName(stem) +
                                 " is not a valid scene name (letters, digits, '_', '-' and spaces), so the game "
                                 "cannot load it";
            return false;
        }
        SceneBuild scratch;
        if (!build(engine, stem, scratch, firstError, names)) return false;
        if (checked) ++*checked;
    }
    // Every shared prefab, used or not: a mistake in one shows now, not in the first scene
    // that places it.
    for (const fs::path& p : jsonFiles(contentDir_ / "prefabs")) {
        const std::string stem = p.stem().string();
        if (!validSceneName(stem)) {
            firstError.file = p.string();
            firstError.message = "the file name " + quoteName(stem) +
                                 " is not a valid prefab name (letters, digits, '_', '-' and spaces), so no scene "
                                 "can place it";
            return false;
        }
        if (!checkPrefab(engine, stem, firstError)) return false;
        if (prefabsChecked) ++*prefabsChecked;
    }
    return true;
}

fs::path findContentDir(const fs::path& executable) {
    auto hasScenes = [](const fs::path& p) {
        std::error_code ec;
        return !p.empty() && fs::is_directory(p / "scenes", ec);
    };
    if (const char* env = std::getenv("SPA_CONTENT_DIR"); env && *env) {
        const fs::path p(env);
        if (hasScenes(p)) return p;
        spdlog::warn("SPA_CONTENT_DIR={} has no scenes/ folder; looking for the content elsewhere", env);
    }
    if (executable.empty()) return {};
    std::error_code ec;
    fs::path exe = fs::weakly_canonical(executable, ec);
    if (ec) exe = executable;
#ifdef SPA_CONTENT_FROM_BIN
    const fs::path fromBin(SPA_CONTENT_FROM_BIN);
#else
    const fs::path fromBin("../share/spagame/content");
#endif
    const fs::path installed = (exe.parent_path() / fromBin).lexically_normal();
    if (hasScenes(installed)) return installed;
    // A build tree: the build leaves a "content" link to the source tree's content next to the
    // game (an unpacked copy of the game may carry a real folder there).
    if (const fs::path beside = exe.parent_path() / "content"; hasScenes(beside)) return beside;
    return {};
}

}  // namespace spa
