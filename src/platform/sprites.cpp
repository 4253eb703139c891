// Vector sprites: reading and parsing SVG files (librsvg), rasterising them with cairo straight
// into SDL surfaces, the per-size LRU cache and the placeholder for art that cannot be drawn.
//
// Notes on the shape:
// - Cairo's ARGB32 and SDL's ARGB8888 are the same native-endian 32-bit layout, so cairo draws
//   directly into the SDL surface's pixels and only the alpha convention is fixed afterwards
//   (cairo premultiplies, SDL textures blend straight alpha). No intermediate copy.
// - A cache hit is two hash lookups (the name, then the sprite and size) and an LRU splice.
//   Sizes are keyed by the sprite's record, not its name, so the second lookup hashes three
//   words; a sprite asked at hundreds of sizes (an animated scale) costs no more per hit.
// - A problem is decided once per name, when the name is first seen, and logged right there;
//   later draws of that name only get the placeholder, silently. A document that parses but
//   fails to draw later is turned into a placeholder the same way, once.
// - Stylesheets are interned: the raster key holds a small id per stylesheet text (0: none),
//   so a key stays three words and one. A sprite keeps its file's bytes and parses them again
//   (a few KiB, well under a millisecond) when it is drawn under a stylesheet its current
//   document was not made for.
#include "platform/sprites.hpp"

#include <SDL.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace spa {

namespace fs = std::filesystem;

namespace {

// CSS pixels: 96 per inch, so "1in" or "25.4mm" in an exported file mean 96 px.
constexpr double kSvgDpi = 96.0;
constexpr std::size_t kMaxNameLength = 200;

// Names and paths go into log lines; control bytes and endless names must not.
std::string printable(std::string_view s) {
    constexpr std::size_t kMax = 120;
    std::string out;
    for (const char c : s.substr(0, kMax)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7f) ? c : '?';
    }
    if (s.size() > kMax) out += "...";
    return out;
}

std::string describeChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u > 0x20 && u < 0x7f) return std::string("'") + c + "'";
    if (c == ' ') return "a space";
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02x", u);
    return buf;
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// GLib error messages often end in a newline; a log line should not.
std::string takeError(GError*& err, std::string_view fallback) {
    std::string text = err && err->message ? err->message : std::string(fallback);
    if (err) g_clear_error(&err);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

struct HandleUnref {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
using HandlePtr = std::unique_ptr<RsvgHandle, HandleUnref>;

// Reads a sprite file whole. False with a reason for the player's log when it cannot.
bool readSpriteFile(const fs::path& file, const fs::path& canonicalFolder, std::string& bytes, std::string& why) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (!fs::exists(st)) {
        why = ec && ec != std::errc::no_such_file_or_directory ? ec.message() : "no such file";
        return false;
    }
    if (fs::is_directory(st)) {
        why = "is a folder, not a file";
        return false;
    }
    if (!fs::is_regular_file(st)) {
        why = "is not a regular file";
        return false;
    }
    // Names cannot spell their way out of the folder; a link inside it must not either.
    if (!canonicalFolder.empty()) {
        const fs::path real = fs::canonical(file, ec);
        const fs::path rel = ec ? fs::path() : real.lexically_relative(canonicalFolder);
        if (rel.empty() || *rel.begin() == "..") {
            why = "resolves outside the sprites folder (a link?)";
            return false;
        }
    }
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        why = std::generic_category().message(errno);
        return false;
    }
    bytes.clear();
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        bytes.append(buf, n);
        if (bytes.size() > kMaxSpriteFileBytes) {
            why = "is larger than " + std::to_string(kMaxSpriteFileBytes >> 20) + " MiB";
            ok = false;
            break;
        }
        if (n < sizeof buf) {
            if (std::ferror(f)) {
                why = std::string("read error: ") + std::generic_category().message(errno);
                ok = false;
            }
            break;
        }
    }
    std::fclose(f);
    return ok;
}

std::optional<Vec2> documentSize(RsvgHandle* h) {
    double w = 0, hh = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hh) && std::isfinite(w) && std::isfinite(hh) && w > 0 &&
        hh > 0)
        return Vec2{static_cast<float>(w), static_cast<float>(hh)};
    gboolean hasViewBox = FALSE;
    RsvgRectangle vb{};
    rsvg_handle_get_intrinsic_dimensions(h, nullptr, nullptr, nullptr, nullptr, &hasViewBox, &vb);
    if (hasViewBox && std::isfinite(vb.width) && std::isfinite(vb.height) && vb.width > 0 && vb.height > 0)
        return Vec2{static_cast<float>(vb.width), static_cast<float>(vb.height)};
    return std::nullopt;
}

std::uint32_t* row(SDL_Surface* s, int y) {
    return static_cast<std::uint32_t*>(static_cast<void*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch));
}

// Cairo leaves colour multiplied by alpha; SDL blends straight colour.
void unpremultiply(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        std::uint32_t* p = row(s, y);
        for (int x = 0; x < s->w; ++x) {
            const std::uint32_t v = p[x];
            const std::uint32_t a = v >> 24;
            if (a == 255) continue;
            if (a == 0) {
                p[x] = 0;
                continue;
            }
            auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
            p[x] = (a << 24) | (un((v >> 16) & 0xff) << 16) | (un((v >> 8) & 0xff) << 8) | un(v & 0xff);
        }
    }
}

// Renders the document stretched over the whole surface. False with cairo's or librsvg's reason.
// The whole document, in 1/4096 shares (x, y, width, height).
constexpr std::array<int, 4> kWhole{0, 0, 4096, 4096};

bool drawDocument(RsvgHandle* h, std::optional<Vec2> native, const std::array<int, 4>& part, SDL_Surface* s,
                  std::string& why) {
    cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(s->pixels),
                                                                  CAIRO_FORMAT_ARGB32, s->w, s->h, s->pitch);
    if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
        why = cairo_status_to_string(cairo_surface_status(target));
        cairo_surface_destroy(target);
        return false;
    }
    cairo_t* cr = cairo_create(target);
    RsvgRectangle viewport{0, 0, static_cast<double>(s->w), static_cast<double>(s->h)};
    const double px = part[0] / 4096.0, py = part[1] / 4096.0, pw = part[2] / 4096.0, ph = part[3] / 4096.0;
    if (native) {
        // Lay the document out at its own size, then stretch: render_document alone would
        // keep the aspect ratio and letterbox. A part is the same, moved and stretched more.
        cairo_scale(cr, s->w / (native->x * pw), s->h / (native->y * ph));
        cairo_translate(cr, -px * native->x, -py * native->y);
        viewport.width = native->x;
        viewport.height = native->y;
    } else if (part != kWhole) {
        cairo_scale(cr, 1 / pw, 1 / ph);
        cairo_translate(cr, -px * s->w, -py * s->h);
    }
    GError* err = nullptr;
    bool ok = rsvg_handle_render_document(h, cr, &viewport, &err) != FALSE;
    if (!ok) why = takeError(err, "librsvg gave no reason");
    if (err) g_clear_error(&err);
    if (ok && cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        ok = false;
        why = cairo_status_to_string(cairo_status(cr));
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    return ok;
}

// The "this art is missing" look: a magenta/white checker crossed corner to corner in the
// outline plum with a white edge. Loud on purpose, and the same size as the art it replaces.
void drawPlaceholder(SDL_Surface* s) {
    constexpr std::uint32_t kMagenta = 0xffff00ff, kWhite = 0xffffffff, kInk = 0xff5b3a55;
    const int w = s->w, h = s->h, small = std::min(w, h);
    const int cell = std::max(1, small / 6);
    const double len = std::sqrt(double(w) * w + double(h) * h);
    const double ink = std::max(1.0, small / 10.0) / 2, edge = ink + std::max(1.0, small / 40.0);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* p = row(s, y);
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double d1 = std::abs(h * px - w * py) / len;
            const double d2 = std::abs(h * px + w * py - double(w) * h) / len;
            const double d = std::min(d1, d2);
            if (d < ink)
                p[x] = kInk;
            else if (d < edge)
                p[x] = kWhite;
            else
                p[x] = ((x / cell + y / cell) % 2 == 0) ? kMagenta : kWhite;
        }
    }
}

int clampSide(int v) { return std::clamp(v, 1, kMaxSpriteSide); }

// Float sizes: NaN and negatives become 0 and huge ones kMaxSpriteSide + 1, so the clamp
// that follows notices and reports them.
int roundSide(float v) {
    if (!(v >= 0.0f)) return 0;
    if (v >= static_cast<float>(kMaxSpriteSide) + 1.0f) return kMaxSpriteSide + 1;
    return static_cast<int>(std::lround(v));
}

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

}  // namespace

SpriteNameParts splitSpriteName(std::string_view name) {
    const std::size_t at = name.find('@');
    if (at == std::string_view::npos) return {name, {}};
    return {name.substr(0, at), name.substr(at + 1)};
}

std::optional<std::string> spriteNameProblem(std::string_view fullName) {
    if (fullName.empty()) return "the name is empty";
    if (fullName.size() > kMaxNameLength)
        return "the name is longer than " + std::to_string(kMaxNameLength) + " characters";
    const auto [name, style] = splitSpriteName(fullName);
    if (name.size() != fullName.size()) {
        if (name.empty()) return "the name has no file before '@'";
        if (style.empty()) return "the style after '@' is empty";
        for (const char c : style)
            if (!isNameChar(c))
                return describeChar(c) + " is not allowed in a style name (letters, digits, '_', '-')";
    }
    if (name.empty()) return "the name is empty";
    if (name.size() > kMaxNameLength)
        return "the name is longer than " + std::to_string(kMaxNameLength) + " characters";
    if (name.front() == '/' || name.front() == '\\') return "an absolute path is not a sprite name";
    for (std::size_t start = 0;;) {
        const std::size_t end = name.find('/', start);
        const std::string_view seg = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (seg == "..") return "'..' would leave the sprites folder";
        if (seg.empty()) return "the name has an empty segment ('//' or a '/' at the end)";
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    for (const char c : name) {
        if (c == '/' || isNameChar(c)) continue;
        if (c == '.')
            return name.ends_with(".svg") ? "sprite names have no extension, drop the \".svg\""
                                          : "'.' is not allowed in sprite names";
        if (c == '\\') return "'\\' is not allowed in sprite names (subfolders use '/')";
        return describeChar(c) + " is not allowed in sprite names (letters, digits, '_', '-', '/')";
    }
    return std::nullopt;
}

std::optional<std::string> spriteStylesheetProblem(std::string_view css) {
    if (css.empty()) return std::nullopt;
    if (css.size() > kMaxStylesheetBytes)
        return "the stylesheet is longer than " + std::to_string(kMaxStylesheetBytes >> 10) + " KiB";
    if (!g_utf8_validate(css.data(), static_cast<gssize>(css.size()), nullptr))
        return "the stylesheet is not UTF-8 text (or holds a NUL byte)";
    // librsvg drops what it cannot parse without a word, so a stray brace would silently
    // cost every rule after it: braces must pair up (outside comments and strings).
    int depth = 0;
    for (std::size_t i = 0; i < css.size(); ++i) {
        const char c = css[i];
        if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const std::size_t end = css.find("*/", i + 2);
            if (end == std::string_view::npos) return "a comment in the stylesheet is never closed";
            i = end + 1;
        } else if (c == '"' || c == '\'') {
            const std::size_t end = css.find(c, i + 1);
            if (end == std::string_view::npos) return "a quoted string in the stylesheet is never closed";
            i = end;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth < 0) {
            return "a '}' in the stylesheet closes nothing (at byte " + std::to_string(i) + ")";
        }
    }
    if (depth != 0) return "a '{' in the stylesheet is never closed";
    static constexpr char kTiny[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>";
    GError* err = nullptr;
    HandlePtr probe(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(kTiny), sizeof kTiny - 1, &err));
    if (err) g_clear_error(&err);
    if (probe && !rsvg_handle_set_stylesheet(probe.get(), reinterpret_cast<const guint8*>(css.data()), css.size(), &err))
        return "librsvg refused the stylesheet: " + takeError(err, "no reason given");
    if (err) g_clear_error(&err);
    return std::nullopt;
}

namespace {
SpriteStyles& publishedStyles() {
    static SpriteStyles styles;
    return styles;
}
std::uint64_t& publishedVersion() {
    static std::uint64_t version = 0;
    return version;
}
}  // namespace

void publishSpriteStyles(SpriteStyles styles) {
    if (styles == publishedStyles()) return;
    publishedStyles() = std::move(styles);
    ++publishedVersion();
}
const SpriteStyles& publishedSpriteStyles() { return publishedStyles(); }
std::uint64_t publishedSpriteStylesVersion() { return publishedVersion(); }

struct SpriteLibrary::Impl {
    struct Sprite;
    struct Raster {
        Sprite* owner;
        int css;  // the stylesheet's id
        int w, h;
        std::array<int, 4> part;
        SDL_Surface* surface;
        std::size_t bytes;
    };
    using Lru = std::list<Raster>;  // front: most recently used
    struct Sprite {
        SpriteInfo info;
        std::string style;   // after '@' in the name; empty: the default stylesheet
        std::string bytes;   // the file, to parse again under another stylesheet
        HandlePtr handle;
        int handleCss = 0;   // the stylesheet the handle was made with
        bool sizeReported = false;
        bool memoryReported = false;
        bool styleReported = false;
    };
    struct Key {
        const Sprite* sprite;
        int css;
        int w, h;
        std::array<int, 4> part;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            const std::size_t p = std::hash<const void*>{}(k.sprite);
            const auto wh = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.w)) << 32) |
                            static_cast<std::uint32_t>(k.h);
            std::uint64_t extra = static_cast<std::uint64_t>(k.css) * 0x9e3779b97f4a7c15ull;
            for (const int v : k.part) extra = (extra ^ static_cast<std::uint32_t>(v)) * 0x100000001b3ull;
            const std::size_t q = std::hash<std::uint64_t>{}(wh ^ extra);
            return p ^ (q + 0x9e3779b97f4a7c15ull + (p << 6) + (p >> 2));
        }
    };

    fs::path folder;
    fs::path canonicalFolder;  // empty when the folder does not exist
    std::size_t cap;
    std::unordered_map<std::string, std::unique_ptr<Sprite>, StringHash, std::equal_to<>> sprites;
    Lru lru;
    std::unordered_map<Key, Lru::iterator, KeyHash> index;
    SpriteCacheStats stats;
    SpriteStyles styles;
    std::unordered_map<std::string, int, StringHash, std::equal_to<>> cssIds{{std::string(), 0}};
    std::vector<const std::string*> cssTexts{&cssIds.begin()->first};  // by id
    std::set<std::string, std::less<>> refusedReported;  // "<style>\n<css>" already logged

    Impl(fs::path f, std::size_t bytes) : folder(std::move(f)), cap(bytes) {
        std::error_code ec;
        if (fs::is_directory(folder, ec)) {
            canonicalFolder = fs::canonical(folder, ec);
            if (ec) canonicalFolder.clear();
        } else {
            spdlog::warn("sprites folder {} is missing or not a folder; every sprite will be drawn as a placeholder",
                         printable(folder.string()));
        }
    }

    ~Impl() {
        for (Raster& r : lru) SDL_FreeSurface(r.surface);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    Sprite& get(std::string_view name) {
        if (auto it = sprites.find(name); it != sprites.end()) return *it->second;
        auto sprite = std::make_unique<Sprite>();
        sprite->style = std::string(splitSpriteName(name).style);
        load(*sprite, name);
        return *sprites.emplace(std::string(name), std::move(sprite)).first->second;
    }

    void refuse(Sprite& s, std::string reason) {
        s.info.placeholder = true;
        s.info.nativeSize.reset();
        s.handle.reset();
        s.bytes.clear();
        if (s.info.file.empty())
            spdlog::warn("sprite '{}' refused: {}; drawing a placeholder (names are relative to {})",
                         printable(s.info.name), reason, printable(folder.string()));
        else
            spdlog::warn("sprite '{}': {}: {}; drawing a placeholder", printable(s.info.name),
                         printable(s.info.file.string()), reason);
        s.info.problem = std::move(reason);
    }

    void load(Sprite& s, std::string_view name) {
        s.info.name = std::string(name);
        if (auto problem = spriteNameProblem(name)) return refuse(s, std::move(*problem));
        s.info.file = folder / (std::string(splitSpriteName(name).file) + ".svg");
        std::string why;
        if (!readSpriteFile(s.info.file, canonicalFolder, s.bytes, why)) return refuse(s, std::move(why));
        HandlePtr handle = parse(s.bytes, {}, why);
        if (!handle) return refuse(s, std::move(why));
        s.info.nativeSize = documentSize(handle.get());
        s.info.styled = s.bytes.find("class=") != std::string::npos;
        s.handle = std::move(handle);
        s.handleCss = 0;
    }

    static HandlePtr parse(const std::string& bytes, std::string_view css, std::string& why) {
        GError* err = nullptr;
        HandlePtr handle(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &err));
        if (!handle) {
            why = "not a usable SVG: " + takeError(err, "librsvg gave no reason");
            return nullptr;
        }
        if (err) g_clear_error(&err);
        rsvg_handle_set_dpi(handle.get(), kSvgDpi);
        if (!css.empty() &&
            !rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(css.data()), css.size(), &err)) {
            // Checked when it was set, so this is not expected; the file's own colours then.
            spdlog::warn("sprite stylesheet not applied: {}", takeError(err, "librsvg gave no reason"));
            return parse(bytes, {}, why);
        }
        if (err) g_clear_error(&err);
        return handle;
    }

    int cssId(const std::string& css) {
        if (const auto it = cssIds.find(css); it != cssIds.end()) return it->second;
        const int id = static_cast<int>(cssTexts.size());
        cssTexts.push_back(&cssIds.emplace(css, id).first->first);
        return id;
    }

    // The stylesheet this sprite is drawn with now.
    int cssFor(Sprite& s) {
        if (!s.info.styled) return 0;
        if (s.style.empty()) return cssId(styles.stylesheet);
        if (const auto it = styles.named.find(s.style); it != styles.named.end()) return cssId(it->second);
        if (!s.styleReported)
            spdlog::warn("sprite '{}': no style '{}' is defined; drawing the file's own colours", printable(s.info.name),
                         printable(s.style));
        s.styleReported = true;
        return 0;
    }

    std::string accepted(std::string_view label, const std::string& css) {
        const auto problem = spriteStylesheetProblem(css);
        if (!problem) return css;
        std::string key = std::string(label) + "\n" + css;
        if (!refusedReported.contains(key)) {
            spdlog::warn("sprite stylesheet {}: {}; drawing those sprites in their files' own colours", label, *problem);
            refusedReported.insert(std::move(key));
        }
        return {};
    }

    void setStyles(const SpriteStyles& in) {
        SpriteStyles out;
        out.stylesheet = accepted("(default)", in.stylesheet);
        for (const auto& [name, css] : in.named) {
            if (name.empty() || !std::all_of(name.begin(), name.end(), isNameChar)) {
                spdlog::warn("sprite style name '{}' is not letters, digits, '_' and '-'; ignored", printable(name));
                continue;
            }
            out.named.emplace(name, accepted("'" + printable(name) + "'", css));
        }
        styles = std::move(out);
    }

    void drop(Lru::iterator it) {
        index.erase(Key{it->owner, it->css, it->w, it->h, it->part});
        SDL_FreeSurface(it->surface);
        stats.bytes -= it->bytes;
        lru.erase(it);
    }

    void evictTo(std::size_t limit, std::size_t keep) {
        while (stats.bytes > limit && lru.size() > keep) {
            drop(std::prev(lru.end()));
            ++stats.evictions;
        }
    }

    SDL_Surface* rasterise(Sprite& s, int css, int w, int h, const std::array<int, 4>& part) {
        SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surf) {
            if (!s.memoryReported)
                spdlog::error("sprite '{}': cannot make a {}x{} surface: {}", printable(s.info.name), w, h,
                              SDL_GetError());
            s.memoryReported = true;
            return nullptr;
        }
        SDL_SetSurfaceBlendMode(surf, SDL_BLENDMODE_BLEND);
        if (!s.info.placeholder && s.handleCss != css) {
            std::string why;
            if (HandlePtr h2 = parse(s.bytes, *cssTexts[static_cast<std::size_t>(css)], why)) {
                s.handle = std::move(h2);
                s.handleCss = css;
            }
        }
        if (!s.info.placeholder) {
            std::string why;
            if (drawDocument(s.handle.get(), s.info.nativeSize, part, surf, why)) {
                unpremultiply(surf);
                return surf;
            }
            // Drawn once, broken for good: the sizes already cached go too, so the sprite
            // looks the same at every size.
            for (auto it = lru.begin(); it != lru.end();) {
                const auto next = std::next(it);
                if (it->owner == &s) drop(it);
                it = next;
            }
            refuse(s, "cannot be drawn: " + why);
        }
        drawPlaceholder(surf);
        return surf;
    }

    SDL_Surface* surface(std::string_view name, int w, int h, std::array<int, 4> part = kWhole) {
        Sprite& s = get(name);
        if (s.info.placeholder) part = kWhole;
        const int cw = clampSide(w), ch = clampSide(h);
        if ((cw != w || ch != h) && !s.sizeReported) {
            s.sizeReported = true;
            spdlog::warn("sprite '{}': asked for {}x{} pixels, drawing {}x{} (each side is 1..{})",
                         printable(s.info.name), w, h, cw, ch, kMaxSpriteSide);
        }
        const int css = s.info.placeholder ? 0 : cssFor(s);
        if (const auto found = index.find(Key{&s, css, cw, ch, part}); found != index.end()) {
            ++stats.hits;
            lru.splice(lru.begin(), lru, found->second);
            return found->second->surface;
        }
        ++stats.misses;
        SDL_Surface* surf = rasterise(s, css, cw, ch, part);
        if (!surf) return nullptr;
        // A sprite that turned out broken while drawing is kept as a placeholder under id 0.
        const int key = s.info.placeholder ? 0 : css;
        if (s.info.placeholder) part = kWhole;
        const std::size_t bytes = static_cast<std::size_t>(surf->pitch) * static_cast<std::size_t>(surf->h);
        lru.push_front(Raster{&s, key, cw, ch, part, surf, bytes});
        index.emplace(Key{&s, key, cw, ch, part}, lru.begin());
        stats.bytes += bytes;
        evictTo(cap, 1);
        return surf;
    }
};

SpriteLibrary::SpriteLibrary(fs::path folder, std::size_t cacheBytes)
    : impl_(std::make_unique<Impl>(std::move(folder), cacheBytes)) {}
SpriteLibrary::~SpriteLibrary() = default;
SpriteLibrary::SpriteLibrary(SpriteLibrary&&) noexcept = default;
SpriteLibrary& SpriteLibrary::operator=(SpriteLibrary&&) noexcept = default;

const fs::path& SpriteLibrary::folder() const { return impl_->folder; }

const SpriteInfo& SpriteLibrary::lookup(std::string_view name) { return impl_->get(name).info; }

SDL_Surface* SpriteLibrary::surface(std::string_view name, int w, int h) { return impl_->surface(name, w, h); }

SDL_Surface* SpriteLibrary::surface(std::string_view name, int w, int h, const std::array<float, 4>& part) {
    // Shares to 1/4096, each at least one step wide and inside the document.
    auto q = [](float v) { return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 4096)) : 0; };
    std::array<int, 4> p{std::min(q(part[0]), 4095), std::min(q(part[1]), 4095), q(part[2]), q(part[3])};
    p[2] = std::clamp(p[2], 1, 4096 - p[0]);
    p[3] = std::clamp(p[3], 1, 4096 - p[1]);
    return impl_->surface(name, w, h, p);
}

SDL_Surface* SpriteLibrary::surface(std::string_view name, Vec2 size) {
    return impl_->surface(name, roundSide(size.x), roundSide(size.y));
}

SDL_Surface* SpriteLibrary::surface(std::string_view name) {
    const std::optional<Vec2> native = lookup(name).nativeSize;
    if (!native) return impl_->surface(name, kFallbackSpriteSide, kFallbackSpriteSide);
    auto up = [](float v) { return clampSide(static_cast<int>(std::ceil(std::min(v, float(kMaxSpriteSide))))); };
    return impl_->surface(name, up(native->x), up(native->y));
}

void SpriteLibrary::setStyles(const SpriteStyles& styles) { impl_->setStyles(styles); }
const SpriteStyles& SpriteLibrary::styles() const { return impl_->styles; }

void SpriteLibrary::setCacheLimit(std::size_t bytes) {
    impl_->cap = bytes;
    impl_->evictTo(bytes, 0);
}

std::size_t SpriteLibrary::cacheLimit() const { return impl_->cap; }

void SpriteLibrary::clearCache() {
    while (!impl_->lru.empty()) impl_->drop(impl_->lru.begin());
}

SpriteCacheStats SpriteLibrary::stats() const {
    SpriteCacheStats s = impl_->stats;
    s.surfaces = impl_->lru.size();
    return s;
}

void SpriteLibrary::resetStats() {
    impl_->stats.hits = impl_->stats.misses = impl_->stats.evictions = 0;
}

}  // namespace spa
