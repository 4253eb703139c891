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
// - The worker (prefetch, disk writes) gets jobs that carry everything they need by value:
//   the sprite's bytes, the stylesheet's text, the size. It parses its own handle, so no
//   librsvg object is ever used on two threads. Only the job queue is shared, under one mutex.
//   A job is queued, then running, then done; the main thread takes done jobs into the cache.
#include "platform/sprites.hpp"

#include "platform/file_write.hpp"

#include <SDL.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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


// ---- the disk cache's files --------------------------------------------------------------
//
// A file: the magic, the raster's key (a hash of everything that decides its pixels), width,
// height, the payload's length and a checksum of the payload (64-bit little-endian numbers but
// the sizes, 32-bit), then the payload: tokens of 32-bit words, a count with the top bit set
// followed by one pixel repeated that often, or a count followed by that many pixels.

constexpr char kRasterMagic[8] = {'S', 'P', 'A', 'R', 'A', 'S', 'T', '1'};
constexpr std::size_t kRasterHeader = 8 + 8 + 4 + 4 + 8 + 8;
// Bump when rasterising changes what it draws: old files then stop matching.
constexpr std::uint64_t kRasterVersion = 1;

std::uint64_t hashBytes(const void* data, std::size_t n, std::uint64_t h = 0xcbf29ce484222325ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint64_t get(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Pixels (w x h, rows packed) to the file's bytes.
std::vector<std::uint8_t> encodeRaster(std::uint64_t key, int w, int h, const std::vector<std::uint32_t>& px) {
    std::vector<std::uint32_t> tok;
    tok.reserve(px.size() / 4 + 16);
    const std::size_t n = px.size();
    constexpr std::size_t kMaxCount = 0x7fffffff;
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && px[j] == px[i] && j - i < kMaxCount) ++j;
        if (j - i >= 3) {
            tok.push_back(0x80000000u | static_cast<std::uint32_t>(j - i));
            tok.push_back(px[i]);
            i = j;
            continue;
        }
        std::size_t k = i;
        while (k < n && k - i < kMaxCount && !(k + 2 < n && px[k] == px[k + 1] && px[k] == px[k + 2])) ++k;
        tok.push_back(static_cast<std::uint32_t>(k - i));
        tok.insert(tok.end(), px.begin() + static_cast<std::ptrdiff_t>(i), px.begin() + static_cast<std::ptrdiff_t>(k));
        i = k;
    }
    std::vector<std::uint8_t> out(kRasterMagic, kRasterMagic + sizeof kRasterMagic);
    out.reserve(kRasterHeader + tok.size() * 4);
    const std::size_t payload = tok.size() * 4;
    put64(out, key);
    put32(out, static_cast<std::uint32_t>(w));
    put32(out, static_cast<std::uint32_t>(h));
    put64(out, payload);
    put64(out, hashBytes(tok.data(), payload));
    const std::size_t at = out.size();
    out.resize(at + payload);
    std::memcpy(out.data() + at, tok.data(), payload);
    return out;
}

// The file's pixels into surf (w x h, rows packed), or false when the file is not exactly
// this raster's.
bool decodeRaster(const std::vector<std::uint8_t>& file, std::uint64_t key, SDL_Surface* surf) {
    if (file.size() < kRasterHeader || std::memcmp(file.data(), kRasterMagic, sizeof kRasterMagic) != 0) return false;
    const std::uint8_t* p = file.data() + 8;
    if (get(p, 8) != key || get(p + 8, 4) != static_cast<std::uint64_t>(surf->w) ||
        get(p + 12, 4) != static_cast<std::uint64_t>(surf->h))
        return false;
    const std::uint64_t payload = get(p + 16, 8);
    if (payload % 4 != 0 || payload != file.size() - kRasterHeader) return false;
    if (get(p + 24, 8) != hashBytes(file.data() + kRasterHeader, payload)) return false;
    std::vector<std::uint32_t> tok(payload / 4);
    std::memcpy(tok.data(), file.data() + kRasterHeader, payload);
    auto* px = static_cast<std::uint32_t*>(surf->pixels);
    const std::size_t n = static_cast<std::size_t>(surf->w) * static_cast<std::size_t>(surf->h);
    std::size_t i = 0, t = 0;
    while (t < tok.size()) {
        const std::uint32_t head = tok[t++];
        const std::size_t c = head & 0x7fffffffu;
        if (c == 0 || c > n - i) return false;
        if (head & 0x80000000u) {
            if (t >= tok.size()) return false;
            std::fill_n(px + i, c, tok[t++]);
        } else {
            if (c > tok.size() - t) return false;
            std::memcpy(px + i, tok.data() + t, c * 4);
            t += c;
        }
        i += c;
    }
    return i == n;
}

fs::path rasterFile(const fs::path& dir, std::uint64_t key) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.raster", static_cast<unsigned long long>(key));
    return dir / name;
}

// The raster from the disk cache into a new surface, or null.
SDL_Surface* readRaster(const fs::path& dir, std::uint64_t key, int w, int h) {
    const fs::path file = rasterFile(dir, key);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    // Never larger than the raw pixels and a token per pixel.
    const std::uintmax_t most = kRasterHeader + static_cast<std::uintmax_t>(w) * static_cast<std::uintmax_t>(h) * 8 + 16;
    if (ec || size < kRasterHeader || size > most) return nullptr;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return nullptr;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    const bool read = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    if (!read) return nullptr;
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surf) return nullptr;
    if (surf->pitch != w * 4 || !decodeRaster(bytes, key, surf)) {
        SDL_FreeSurface(surf);
        return nullptr;
    }
    SDL_SetSurfaceBlendMode(surf, SDL_BLENDMODE_BLEND);
    return surf;
}

// The pixels of a surface, rows packed (empty when it is not a plain 32-bit surface).
std::vector<std::uint32_t> packedPixels(const SDL_Surface* s) {
    std::vector<std::uint32_t> px;
    if (!s || s->format->BytesPerPixel != 4) return px;
    px.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    for (int y = 0; y < s->h; ++y)
        std::memcpy(px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->w),
                    static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch, static_cast<std::size_t>(s->w) * 4);
    return px;
}

// Removes the oldest files while the folder holds more than `cap` bytes of rasters.
void trimRasterFolder(const fs::path& dir, std::uintmax_t cap) {
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, std::pair<fs::path, std::uintmax_t>>> files;
    std::uintmax_t total = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (it->path().extension() != ".raster" || !it->is_regular_file(fe)) continue;
        const std::uintmax_t size = it->file_size(fe);
        const auto when = it->last_write_time(fe);
        if (fe) continue;
        total += size;
        files.push_back({when, {it->path(), size}});
    }
    if (total <= cap) return;
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [when, f] : files) {
        if (total <= cap / 4 * 3) break;
        std::error_code re;
        if (fs::remove(f.first, re)) total -= f.second;
    }
}

// A part in shares to 1/4096, each at least one step wide and inside the document.
std::array<int, 4> quantisePart(const std::array<float, 4>& part) {
    auto q = [](float v) { return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 4096)) : 0; };
    std::array<int, 4> p{std::min(q(part[0]), 4095), std::min(q(part[1]), 4095), q(part[2]), q(part[3])};
    p[2] = std::clamp(p[2], 1, 4096 - p[0]);
    p[3] = std::clamp(p[3], 1, 4096 - p[1]);
    return p;
}

// The worker's own parse: nothing logged (the main thread reports what goes wrong when it
// draws the same raster itself).
HandlePtr parseQuiet(const std::string& bytes, const std::string& css) {
    GError* err = nullptr;
    HandlePtr handle(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &err));
    if (err) g_clear_error(&err);
    if (!handle) return nullptr;
    rsvg_handle_set_dpi(handle.get(), kSvgDpi);
    if (!css.empty() &&
        !rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(css.data()), css.size(), &err)) {
        if (err) g_clear_error(&err);
        return nullptr;
    }
    if (err) g_clear_error(&err);
    return handle;
}

}  // namespace

fs::path spriteCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/') return fs::path(xdg) / "spagame" / "sprites";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".cache" / "spagame" / "sprites";
    return {};
}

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
        std::uint64_t bytesHash = 0;  // of the file, for the disk cache's keys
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

    // ---- the worker: prefetched rasters and disk writes ----
    struct Job {
        enum Kind { Raster, Write, Trim } kind = Raster;
        Key key{};
        std::string bytes, css;
        std::optional<Vec2> native;
        bool placeholder = false;
        int w = 0, h = 0;
        std::array<int, 4> part{};
        fs::path dir;              // the disk cache (empty: none)
        std::uint64_t diskKey = 0;
        std::vector<std::uint32_t> pixels;  // what a Write job writes
        // Results, read by the main thread once the job is done.
        SDL_Surface* surface = nullptr;
        bool fromDisk = false, wrote = false, writeFailed = false;
        std::string writeError;
        int state = 0;  // 0 queued, 1 running, 2 done (under the worker's mutex)
    };
    struct Worker {
        std::mutex m;
        std::condition_variable wake, doneCv;
        std::deque<std::shared_ptr<Job>> queue;
        std::vector<std::shared_ptr<Job>> done;
        std::atomic<std::size_t> doneCount{0};
        bool running = false, stop = false;
        std::thread thread;

        void loop() {
            for (;;) {
                std::shared_ptr<Job> j;
                {
                    std::unique_lock lock(m);
                    wake.wait(lock, [&] { return stop || !queue.empty(); });
                    if (stop) return;
                    j = queue.front();
                    queue.pop_front();
                    j->state = 1;
                    running = true;
                }
                run(*j);
                {
                    std::lock_guard lock(m);
                    if (j->kind == Job::Raster) writeAfter(*j);
                    j->state = 2;
                    running = false;
                    done.push_back(j);
                    doneCount.store(done.size(), std::memory_order_release);
                }
                doneCv.notify_all();
            }
        }
        ~Worker() {
            {
                std::lock_guard lock(m);
                stop = true;
            }
            wake.notify_all();
            if (thread.joinable()) thread.join();
            for (auto& j : done) SDL_FreeSurface(j->surface);
        }

        static void write(Job& j, const std::vector<std::uint32_t>& px) {
            std::error_code ec;
            fs::create_directories(j.dir, ec);
            const std::vector<std::uint8_t> bytes = encodeRaster(j.diskKey, j.w, j.h, px);
            j.wrote = replaceFile(
                rasterFile(j.dir, j.diskKey),
                [&](std::FILE* f, std::string& why) {
                    if (std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size()) return true;
                    why = "short write";
                    return false;
                },
                j.writeError);
            j.writeFailed = !j.wrote;
        }

        static void run(Job& j) {
            if (j.kind == Job::Trim) return trimRasterFolder(j.dir, kSpriteDiskCacheBytes);
            if (j.kind == Job::Write) {
                write(j, j.pixels);
                j.pixels = {};
                return;
            }
            if (j.diskKey) {
                j.surface = readRaster(j.dir, j.diskKey, j.w, j.h);
                if ((j.fromDisk = j.surface != nullptr)) return;
            }
            SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, j.w, j.h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!surf) return;
            SDL_SetSurfaceBlendMode(surf, SDL_BLENDMODE_BLEND);
            if (j.placeholder) {
                drawPlaceholder(surf);
            } else {
                std::string why;
                HandlePtr h = parseQuiet(j.bytes, j.css);
                if (!h || !drawDocument(h.get(), j.native, j.part, surf, why)) {
                    SDL_FreeSurface(surf);
                    return;  // the main thread draws it itself and says what is wrong
                }
                unpremultiply(surf);
            }
            j.surface = surf;
        }

        // A raster the worker made goes to disk after every raster asked for is made: the
        // scene waiting for them comes first.
        void writeAfter(const Job& j) {
            if (!j.diskKey || j.fromDisk || !j.surface) return;
            auto w = std::make_shared<Job>();
            w->kind = Job::Write;
            w->dir = j.dir;
            w->diskKey = j.diskKey;
            w->w = j.w;
            w->h = j.h;
            w->pixels = packedPixels(j.surface);
            if (!w->pixels.empty()) queue.push_back(std::move(w));
        }
    };
    std::unique_ptr<Worker> worker;
    std::unordered_map<Key, std::shared_ptr<Job>, KeyHash> inFlight;  // prefetched, not yet taken
    fs::path disk;
    bool diskWritable = true;

    Worker& workerNow() {
        if (!worker) {
            worker = std::make_unique<Worker>();
            Worker* w = worker.get();
            worker->thread = std::thread([w] { w->loop(); });
        }
        return *worker;
    }

    void enqueue(std::vector<std::shared_ptr<Job>> jobs) {
        if (jobs.empty()) return;
        Worker& w = workerNow();
        {
            std::lock_guard lock(w.m);
            for (auto& j : jobs) w.queue.push_back(std::move(j));
        }
        w.wake.notify_one();
    }

    std::uint64_t diskKeyOf(const Sprite& s, int css, int w, int h, const std::array<int, 4>& part) const {
        if (disk.empty() || s.info.placeholder) return 0;
        const std::string& text = *cssTexts[static_cast<std::size_t>(css)];
        std::uint64_t k = hashBytes(text.data(), text.size(), kRasterVersion * 0x9e3779b97f4a7c15ull);
        const std::uint64_t fields[] = {s.bytesHash, static_cast<std::uint64_t>(s.bytes.size()),
                                        static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h),
                                        static_cast<std::uint64_t>(part[0]), static_cast<std::uint64_t>(part[1]),
                                        static_cast<std::uint64_t>(part[2]), static_cast<std::uint64_t>(part[3])};
        k = hashBytes(fields, sizeof fields, k);
        return k == 0 ? 1 : k;
    }

    void reportWrite(const Job& j) {
        if (j.wrote) ++stats.diskWrites;
        if (!j.writeFailed || !diskWritable) return;
        diskWritable = false;
        spdlog::warn("sprite cache: {} cannot be written ({}); pictures are drawn afresh instead", printable(disk.string()),
                     printable(j.writeError));
    }

    void insert(const Key& k, SDL_Surface* surf) {
        const std::size_t bytes = static_cast<std::size_t>(surf->pitch) * static_cast<std::size_t>(surf->h);
        lru.push_front(Raster{const_cast<Sprite*>(k.sprite), k.css, k.w, k.h, k.part, surf, bytes});
        index.emplace(k, lru.begin());
        stats.bytes += bytes;
        evictTo(cap, 1);
    }

    // Takes what the worker finished into the cache.
    void collect() {
        if (!worker || worker->doneCount.load(std::memory_order_acquire) == 0) return;
        std::vector<std::shared_ptr<Job>> got;
        {
            std::lock_guard lock(worker->m);
            got.swap(worker->done);
            worker->doneCount.store(0, std::memory_order_release);
        }
        for (auto& j : got) {
            reportWrite(*j);
            if (j->kind != Job::Raster) continue;
            inFlight.erase(j->key);
            SDL_Surface* surf = std::exchange(j->surface, nullptr);
            if (!surf) continue;
            // Not wanted any more: made meanwhile, or the sprite turned out broken since.
            if (index.contains(j->key) || j->key.sprite->info.placeholder != j->placeholder) {
                SDL_FreeSurface(surf);
                continue;
            }
            ++stats.prefetched;
            if (j->fromDisk) ++stats.diskReads;
            insert(j->key, surf);
        }
    }

    // Waits until the worker has nothing left to do, then takes its results.
    void waitIdle() {
        if (!worker) return;
        {
            std::unique_lock lock(worker->m);
            worker->doneCv.wait(lock, [&] { return worker->queue.empty() && !worker->running; });
        }
        collect();
    }

    // A raster the worker was asked for: made here when it has not started (true: the caller
    // makes it), waited for when it is being made (false; it is then in the cache, or failed).
    bool claim(const Key& k) {
        const auto f = inFlight.find(k);
        if (f == inFlight.end()) return true;
        std::shared_ptr<Job> job = f->second;
        {
            std::unique_lock lock(worker->m);
            if (job->state == 0) {
                std::erase(worker->queue, job);
                lock.unlock();
                inFlight.erase(f);
                return true;
            }
            worker->doneCv.wait(lock, [&] { return job->state == 2; });
        }
        collect();
        return true;
    }

    void prefetch(const std::vector<SpriteRequest>& requests) {
        collect();
        std::vector<std::shared_ptr<Job>> jobs;
        for (const SpriteRequest& r : requests) {
            Sprite& s = get(r.name);
            std::array<int, 4> part = r.part ? quantisePart(*r.part) : kWhole;
            if (s.info.placeholder) part = kWhole;
            const int cw = clampSide(r.w), ch = clampSide(r.h);
            const int css = s.info.placeholder ? 0 : cssFor(s);
            const Key k{&s, css, cw, ch, part};
            if (index.contains(k) || inFlight.contains(k)) continue;
            auto j = std::make_shared<Job>();
            j->key = k;
            j->placeholder = s.info.placeholder;
            if (!j->placeholder) {
                j->bytes = s.bytes;
                j->css = *cssTexts[static_cast<std::size_t>(css)];
                j->native = s.info.nativeSize;
            }
            j->w = cw;
            j->h = ch;
            j->part = part;
            j->dir = disk;
            j->diskKey = diskWritable ? diskKeyOf(s, css, cw, ch, part) : 0;
            inFlight.emplace(k, j);
            jobs.push_back(std::move(j));
        }
        enqueue(std::move(jobs));
    }

    void setDisk(fs::path dir) {
        if (dir == disk) return;
        disk = std::move(dir);
        diskWritable = true;
        if (disk.empty()) return;
        auto trim = std::make_shared<Job>();
        trim->kind = Job::Trim;
        trim->dir = disk;
        enqueue({trim});
    }

    // A raster from the disk cache on the main thread (a scene nobody prefetched), or null.
    SDL_Surface* fromDisk(std::uint64_t diskKey, int w, int h) {
        if (!diskKey) return nullptr;
        SDL_Surface* surf = readRaster(disk, diskKey, w, h);
        if (surf) ++stats.diskReads;
        return surf;
    }

    void writeLater(std::uint64_t diskKey, SDL_Surface* surf) {
        if (!diskKey || !diskWritable) return;
        auto j = std::make_shared<Job>();
        j->kind = Job::Write;
        j->dir = disk;
        j->diskKey = diskKey;
        j->w = surf->w;
        j->h = surf->h;
        j->pixels = packedPixels(surf);
        if (j->pixels.empty()) return;
        enqueue({j});
    }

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
        worker.reset();  // joins the thread and frees what it made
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
        s.bytesHash = hashBytes(s.bytes.data(), s.bytes.size());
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

    // The cache key of a request, as surface() and ready() file it.
    Key keyOf(const SpriteRequest& r) {
        Sprite& s = get(r.name);
        std::array<int, 4> part = r.part ? quantisePart(*r.part) : kWhole;
        if (s.info.placeholder) part = kWhole;
        return Key{&s, s.info.placeholder ? 0 : cssFor(s), clampSide(r.w), clampSide(r.h), part};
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
        const Key want{&s, css, cw, ch, part};
        collect();
        for (int pass = 0; pass < 2; ++pass) {
            if (const auto found = index.find(want); found != index.end()) {
                ++stats.hits;
                lru.splice(lru.begin(), lru, found->second);
                return found->second->surface;
            }
            if (pass == 0 && !inFlight.contains(want)) break;
            if (pass == 0) claim(want);  // waited for the worker, or took the job back
        }
        ++stats.misses;
        const std::uint64_t diskKey = diskKeyOf(s, css, cw, ch, part);
        SDL_Surface* surf = fromDisk(diskKey, cw, ch);
        if (!surf) {
            surf = rasterise(s, css, cw, ch, part);
            if (!surf) return nullptr;
            if (!s.info.placeholder) writeLater(diskKey, surf);
        }
        // A sprite that turned out broken while drawing is kept as a placeholder under id 0.
        const int key = s.info.placeholder ? 0 : css;
        if (s.info.placeholder) part = kWhole;
        insert(Key{&s, key, cw, ch, part}, surf);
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
    return impl_->surface(name, w, h, quantisePart(part));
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
    impl_->stats.prefetched = impl_->stats.diskReads = impl_->stats.diskWrites = 0;
    impl_->stats.released = 0;
}

void SpriteLibrary::prefetch(const std::vector<SpriteRequest>& requests) { impl_->prefetch(requests); }

std::size_t SpriteLibrary::prefetchPending() const {
    impl_->collect();
    return impl_->inFlight.size();
}

void SpriteLibrary::finishPrefetch() { impl_->waitIdle(); }

SDL_Surface* SpriteLibrary::ready(const SpriteRequest& r, bool* pending) {
    Impl& m = *impl_;
    m.collect();
    const Impl::Key k = m.keyOf(r);
    if (pending) *pending = m.inFlight.contains(k);
    const auto found = m.index.find(k);
    if (found == m.index.end()) return nullptr;
    m.lru.splice(m.lru.begin(), m.lru, found->second);
    return found->second->surface;
}

bool SpriteLibrary::release(const SpriteRequest& r) {
    Impl& m = *impl_;
    m.collect();
    const auto found = m.index.find(m.keyOf(r));
    if (found == m.index.end()) return false;
    m.drop(found->second);
    ++m.stats.released;
    return true;
}

void SpriteLibrary::setDiskCache(fs::path folder) { impl_->setDisk(std::move(folder)); }
const fs::path& SpriteLibrary::diskCache() const { return impl_->disk; }
void SpriteLibrary::flushDiskCache() { impl_->waitIdle(); }

}  // namespace spa
