// The renderer: see renderer.hpp for the frame's order and the texture rules.
//
// Every picture, world or UI, ends up as a textured quad: four corners in target pixels.
// A quad that is a rectangle (any rotation, possibly mirrored) goes through
// SDL_RenderCopy(Ex), which the software renderer draws fastest and smoothest; only sheared
// quads, radial fills and particles use SDL_RenderGeometry.
//
// On the software renderer (headless runs, screenshots, tests) two kinds of copy cost far more
// than a plain blended copy: a tinted or translucent one (SDL falls back to its generic
// per-pixel blitter, about five times slower) and a scaled one (SDL stretches into a new
// temporary surface on every draw). So a texture keeps a few ready-made variants: stretched
// to the whole-pixel size it is shown at and/or with its colour already multiplied in, made
// once the sprite has been drawn so a few frames in a row (a fade or a breathing size makes
// none) by the same SDL stretch and modulation the direct draw would use. A stretched variant
// is used only where SDL would stretch the whole picture too (the copy lies inside the clip,
// or pokes out of the target). On the headless surface a scaled copy without a variant (a
// highlight that breathes, a picture cut by a scroll view's mask) is stretched from the
// texture's pixel runs straight into the surface, as SDL would stretch it
// (platform/pixel_runs.hpp), a translucent fill is blended there with SDL's formula, and a
// turned sprite that breathes is its turned copy, scaled.
#include "platform/renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/animation.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/event_system.hpp"
#include "platform/http.hpp"
#include "platform/particles.hpp"
#include "platform/physics.hpp"
#include "platform/pixel_runs.hpp"
#include "platform/scene_loader.hpp"
#include "platform/sprite_renderer.hpp"
#include "platform/sprites.hpp"
#include "platform/ui.hpp"

namespace spa {

std::filesystem::path defaultTextFont() {
    for (const char* candidate : kTextFontCandidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return kTextFontCandidates[std::size(kTextFontCandidates) - 1];  // says itself what is missing
}


namespace {

std::optional<std::string>& prewarmRequest() {
    static std::optional<std::string> name;
    return name;
}

}  // namespace

void prewarmScene(std::string name) { prewarmRequest() = std::move(name); }

namespace {

// A texture within this share of the size asked for is reused, scaled.
constexpr float kSizeTolerance = 0.10f;
// Textures unused for this many frames are freed (checked every kSweepEvery frames).
constexpr std::uint64_t kTextureIdleFrames = 600;
constexpr std::uint64_t kSweepEvery = 60;
// Memory for sprite and text textures; above it the least recently used go first.
constexpr std::size_t kTextureBytesCap = std::size_t{192} << 20;
constexpr std::size_t kSpriteRasterCap = std::size_t{128} << 20;
constexpr int kMaxTiles = 4096;
constexpr int kMinFontPixels = 4, kMaxFontPixels = 400;

float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
Uint8 channel(float v) { return static_cast<Uint8>(std::lround(clamp01(v) * 255.0f)); }
SDL_Color sdlColor(Color c, float alpha = 1) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)}; }
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color rgb(unsigned hex, float a = 1) {
    return {static_cast<float>((hex >> 16) & 0xff) / 255.0f, static_cast<float>((hex >> 8) & 0xff) / 255.0f,
            static_cast<float>(hex & 0xff) / 255.0f, a};
}

SDL_FPoint operator+(SDL_FPoint a, SDL_FPoint b) { return {a.x + b.x, a.y + b.y}; }
SDL_FPoint operator-(SDL_FPoint a, SDL_FPoint b) { return {a.x - b.x, a.y - b.y}; }
SDL_FPoint operator*(SDL_FPoint a, float s) { return {a.x * s, a.y * s}; }
float length(SDL_FPoint v) { return std::sqrt(v.x * v.x + v.y * v.y); }
bool finite(SDL_FPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Four corners in target pixels; bl..br are where the picture's own corners go.
struct Quad {
    SDL_FPoint bl, tl, tr, br;
    bool finiteAll() const { return finite(bl) && finite(tl) && finite(tr) && finite(br); }
    // The point at (u, v) of the picture, (0, 0) its bottom-left, (1, 1) its top-right.
    SDL_FPoint at(float u, float v) const { return bl + (br - bl) * u + (tl - bl) * v; }
    SDL_FRect bounds() const {
        const float x0 = std::min({bl.x, tl.x, tr.x, br.x}), x1 = std::max({bl.x, tl.x, tr.x, br.x});
        const float y0 = std::min({bl.y, tl.y, tr.y, br.y}), y1 = std::max({bl.y, tl.y, tr.y, br.y});
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

bool overlaps(const SDL_FRect& a, const SDL_Rect& b) {
    return a.x < static_cast<float>(b.x + b.w) && a.x + a.w > static_cast<float>(b.x) &&
           a.y < static_cast<float>(b.y + b.h) && a.y + a.h > static_cast<float>(b.y);
}

double snapAngle(double deg) {
    const double q = std::round(deg / 90.0) * 90.0;
    return std::fabs(deg - q) < 1e-3 ? q : deg;
}

// The exit point of a ray from c (inside or on the unit square) in direction deg.
Vec2 exitPoint(Vec2 c, float deg) {
    const float dx = std::cos(deg * kDegToRad), dy = std::sin(deg * kDegToRad);
    constexpr float eps = 1e-6f;
    float t = 1e9f;
    if (dx > eps) t = std::min(t, (1 - c.x) / dx);
    if (dx < -eps) t = std::min(t, -c.x / dx);
    if (dy > eps) t = std::min(t, (1 - c.y) / dy);
    if (dy < -eps) t = std::min(t, -c.y / dy);
    if (t > 1e8f) t = 0;
    return {std::clamp(c.x + dx * t, 0.0f, 1.0f), std::clamp(c.y + dy * t, 0.0f, 1.0f)};
}

// A radial fill in the picture's unit square: the centre, then the boundary points swept
// from the start angle (exact: only the square's corners bend the boundary).
std::vector<Vec2> radialFan(FillMethod method, int origin, bool clockwise, float amount) {
    origin = std::clamp(origin, 0, 3);
    Vec2 c;
    float start = 0, span = 360;
    const float o = static_cast<float>(origin);
    if (method == FillMethod::Radial90) {
        static constexpr Vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        c = corners[origin];
        span = 90;
        start = clockwise ? 90 - 90 * o : -90 * o;
    } else if (method == FillMethod::Radial180) {
        static constexpr Vec2 edges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        c = edges[origin];
        span = 180;
        start = clockwise ? 180 - 90 * o : -90 * o;
    } else {
        c = {0.5f, 0.5f};
        start = -90 + 90 * o;
    }
    const float sign = clockwise ? -1.0f : 1.0f;
    const float total = span * amount;
    std::vector<std::pair<float, Vec2>> pts;
    pts.push_back({0, exitPoint(c, start)});
    for (Vec2 k : {Vec2{0, 0}, Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0}}) {
        const Vec2 d = k - c;
        if (std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f) continue;
        const float a = std::atan2(d.y, d.x) / kDegToRad;
        float off = std::fmod((a - start) * sign, 360.0f);
        if (off < 0) off += 360;
        if (off > 1e-4f && off < total - 1e-4f) pts.push_back({off, k});
    }
    pts.push_back({total, exitPoint(c, start + sign * total)});
    std::sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Vec2> out{c};
    for (auto& p : pts) out.push_back(p.second);
    return out;
}

std::string lowerExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return {};
    std::string ext = name.substr(dot + 1);
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext;
}

bool isPictureName(const std::string& name) {
    const std::string ext = lowerExtension(name);
    return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp";
}

// Why a picture name may not be opened (it comes from content), or empty.
std::string pictureNameProblem(const std::string& name) {
    if (name.empty()) return "empty name";
    if (name.size() > 512) return "name too long";
    if (name.front() == '/' || name.find('\\') != std::string::npos) return "not a relative path";
    std::size_t b = 0;
    while (b <= name.size()) {
        const auto e = std::min(name.find('/', b), name.size());
        const std::string seg = name.substr(b, e - b);
        if (seg.empty() || seg == "." || seg == "..") return "a path segment is empty, '.' or '..'";
        for (char ch : seg)
            if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.'))
                return "only letters, digits, '_', '-', '.' and '/' are allowed";
        b = e + 1;
    }
    return {};
}

}  // namespace

struct Renderer::Impl {
    SDL_Renderer* r;
    RendererOptions opt;
    SpriteLibrary lib;

    // A copy of (part of) a texture stretched to w x h and/or with a colour multiplied in.
    struct Variant {
        SDL_Rect src;
        int w, h;
        Uint32 rgba;
        int seen = 0;
        SDL_Texture* tex = nullptr;
        std::uint64_t used = 0;
    };
    // A texture turned (or mirrored) once and kept: content places many sprites at a fixed
    // angle, and the software renderer turns a picture far slower than it copies one.
    struct Turned {
        SDL_Rect src;
        int w, h, angle, flip;     // size shown, angle in quarter degrees, mirrored
        int seen = 0;              // made on the second request, so a spinning sprite makes none
        SDL_Texture* tex = nullptr;
        int bw = 0, bh = 0;        // its bounding box
        std::uint64_t used = 0;
        std::vector<Variant> variants;  // tinted copies of it
    };
    struct Tex {
        SDL_Texture* tex = nullptr;
        int reqW = 0, reqH = 0;  // the size asked for (what later requests are compared with)
        int w = 0, h = 0;        // the texture's own size
        std::uint64_t used = 0;
        std::size_t bytes = 0;
        bool opaque = false;     // every pixel opaque: copied without blending when drawn opaque
        std::array<int, 4> part{0, 0, 4096, 4096};  // the share of the sprite it shows, in 1/4096
        std::vector<Turned> turned;
        std::vector<std::uint64_t> turnedMade;  // frames in which turned copies were made lately
        std::vector<Variant> variants;
    };
    int turnedThisFrame = 0;
    int variantsThisFrame = 0;
    bool software = false;  // the target is SDL's software renderer
    // Plain copies of sprites are blended straight into the software target's surface
    // (platform/pixel_runs.hpp); each sprite texture then keeps its pixels as runs too.
    SDL_Surface* direct = nullptr;
    int outW = 0, outH = 0;  // the target's size in pixels this frame
    // The camera's background colour is laid over the game area just before the first thing
    // drawn, unless that is an opaque copy covering the whole area (a scene's backdrop).
    bool fillPending = false;
    SDL_Color fillColor{};
    std::unordered_map<std::string, std::vector<Tex>> spriteTex;
    std::unordered_map<std::string, Tex> textTex;
    std::unordered_map<std::string, Vec2> textSizes;  // measureText's answers
    std::size_t texBytes = 0;

    struct Picture {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        SDL_Surface* source = nullptr;  // pictures the game handed over (kept to remake the texture)
    };
    std::unordered_map<std::string, Picture> pictures;  // null texture: could not be loaded
    SDL_Texture* checker = nullptr;

    bool ttf = false;
    std::map<std::pair<int, int>, TTF_Font*> fonts;  // (debug?, pixels)
    bool fontBroken[2] = {false, false};

    std::vector<std::pair<int, Overlay>> overlays;
    int nextOverlay = 1;
    std::uint64_t frame = 0;
    RenderStats st;

    // Per frame.
    Engine* e = nullptr;
    SDL_Rect area{};
    Vec2 screen{};
    float kx = 1, ky = 1;
    Camera* cam = nullptr;
    std::optional<SDL_Rect> clip;

    // While a scene built aside is walked: its roots, and where its rasters are listed (the
    // walk then draws nothing).
    const std::vector<GameObject*>* aside = nullptr;
    std::vector<SpriteRequest>* collecting = nullptr;

    Impl(SDL_Renderer* target, RendererOptions o)
        : r(target), opt(std::move(o)), lib(opt.contentDir / "sprites", kSpriteRasterCap) {
        ttf = TTF_Init() == 0;  // counted: each Init is matched by one Quit
        if (!ttf) spdlog::warn("text: the font library did not start ({}); no text will be drawn", TTF_GetError());
        partialOn = opt.partialRedraw;
        checkOn = opt.checkPartialRedraw;
        if (const char* mode = std::getenv("SPA_REDRAW")) {
            const std::string_view m = mode;
            if (m == "full" || m == "partial" || m == "check") {
                partialOn = m != "full";
                checkOn = m == "check";
                redrawFromEnv = true;
            } else {
                spdlog::warn("SPA_REDRAW={}: not full, partial or check; ignored", m);
            }
        }
        setTarget(target);
    }

    void setTarget(SDL_Renderer* target) {
        r = target;
        SDL_RendererInfo info;
        software = target && SDL_GetRendererInfo(target, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        SDL_Surface* s = opt.surface;
        direct = software && s && s->format && s->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(s) ? s : nullptr;
        wholeNext = true;
        lastOps.clear();
    }

    // ---- the frame's draw list: partial redraws ---------------------------------------------
    //
    // A frame is not drawn as it is walked: every copy, fill and triangle list goes into `ops`
    // with the state it is drawn with (texture and the serial of that texture's pixels, source
    // and destination, colour and alpha, blend mode, clip). Where the target keeps its pixels
    // between frames (the headless front-end's surface), the list is compared with the last
    // frame's and only the screen rectangles that changed are drawn again: each rectangle is
    // set as the clip and the items that touch it are drawn, in order. A pixel outside them is
    // covered by the same items in the same order as last frame, so it is left as it is.
    //
    // Exact, not nearly: SDL's clipped copy of an unscaled picture and its clipped fills give
    // the same pixels as the unclipped ones, but a scaled copy and a triangle list depend on
    // where they are cut (the source is re-sampled from the cut), so a rectangle that touches
    // one of those grows to hold all of it. The whole screen is drawn after a change of target
    // or screen size, of scene, of clear colour or stylesheets, with the debug overlay on, and
    // when the target does not keep its pixels. Overlays (ads) draw straight over the frame
    // through overlayFill/overlayText, which note where they drew: that is redrawn next frame.
    // SPA_REDRAW=full|partial|check in the environment overrides the option; check draws each
    // frame both ways and reports any pixel that differs (RenderStats::redrawMismatches).
    struct Op {
        enum Kind : std::uint8_t { Copy, CopyF, Geometry, Fill, FillF, Lines, Clear } kind = Copy;
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;  // the texture's, or the draw colour's
        Uint8 cr = 255, cg = 255, cb = 255, ca = 255;  // colour and alpha mod, or draw colour
        bool sensitive = false;  // its pixels depend on where it is clipped
        SDL_Texture* tex = nullptr;
        std::uint64_t serial = 0;
        SDL_Rect src{}, dst{}, clip{};
        SDL_FRect dstF{};
        SDL_Rect bounds{};       // the pixels it may change
        std::uint64_t hash = 0;
        std::vector<SDL_Vertex> verts;
        std::vector<int> idx;
        std::vector<SDL_FPoint> pts;
        std::shared_ptr<const PixelRuns> runs;  // a plain copy blended straight into the surface
    };
    std::vector<Op> ops, lastOps;
    std::vector<SDL_Rect> changed;  // what the last draw changed (Renderer::changedRects)
    bool recording = false;
    bool partialOn = false, checkOn = false;
    bool redrawFromEnv = false;            // SPA_REDRAW chose partialOn
    bool wholeNext = true;                 // the next frame is drawn whole
    std::vector<SDL_Rect> overlayDrawn, overlayDrawnLast;  // where overlays drew
    bool inOverlay = false;
    std::vector<SDL_Texture*> retired;     // freed after the frame is drawn
    std::unordered_map<SDL_Texture*, std::uint64_t> serials;
    std::unordered_map<SDL_Texture*, std::shared_ptr<const PixelRuns>> runsOf;
    std::uint64_t nextSerial = 0;
    SDL_Rect lastArea{};
    int lastOutW = -1, lastOutH = -1;
    SDL_Color lastFill{};
    const void* lastScene = nullptr;
    int lastSceneIndex = -2;

    // A texture just made; `pixels` is what it holds, kept as runs when copies go straight to
    // the surface.
    void noteMade(SDL_Texture* t, SDL_Surface* pixels) {
        if (!t) return;
        serials[t] = ++nextSerial;
        if (auto runs = direct && pixels ? PixelRuns::of(pixels) : nullptr) runsOf[t] = std::move(runs);
        else runsOf.erase(t);
    }
    void retire(SDL_Texture* t) {
        if (!t) return;
        serials.erase(t);
        runsOf.erase(t);
        if (recording) retired.push_back(t);
        else SDL_DestroyTexture(t);
    }
    std::uint64_t serialOf(SDL_Texture* t) {
        if (!t) return 0;
        auto [it, fresh] = serials.try_emplace(t, 0);
        if (fresh) it->second = ++nextSerial;  // not seen made: new to the comparison
        return it->second;
    }

    static bool empty(const SDL_Rect& a) { return a.w <= 0 || a.h <= 0; }
    static SDL_Rect cut(const SDL_Rect& a, const SDL_Rect& b) {
        const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
        return x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{0, 0, 0, 0};
    }
    static SDL_Rect join(const SDL_Rect& a, const SDL_Rect& b) {
        if (empty(a)) return b;
        if (empty(b)) return a;
        const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
        return {x0, y0, x1 - x0, y1 - y0};
    }
    static bool contains(const SDL_Rect& outer, const SDL_Rect& in) {
        return in.x >= outer.x && in.y >= outer.y && in.x + in.w <= outer.x + outer.w && in.y + in.h <= outer.y + outer.h;
    }
    static long long areaOf(const SDL_Rect& a) { return empty(a) ? 0 : static_cast<long long>(a.w) * a.h; }
    // Whole pixels a float rectangle may touch, a pixel to spare.
    static SDL_Rect outward(float x0, float y0, float x1, float y1) {
        if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return {-(1 << 20), -(1 << 20), 1 << 21, 1 << 21};
        auto lo = [](float v) { return static_cast<int>(std::clamp(std::floor(v) - 1, -1e6f, 1e6f)); };
        auto hi = [](float v) { return static_cast<int>(std::clamp(std::ceil(v) + 1, -1e6f, 1e6f)); };
        return {lo(x0), lo(y0), hi(x1) - lo(x0), hi(y1) - lo(y0)};
    }
    SDL_Rect targetRect() const { return outW > 0 && outH > 0 ? SDL_Rect{0, 0, outW, outH} : area; }

    // The clip the next draw goes through, and the op's state from the renderer and texture.
    Op& newOp(Op::Kind kind, SDL_Texture* tex) {
        ops.emplace_back();
        Op& op = ops.back();
        op.kind = kind;
        SDL_Rect c{};
        SDL_RenderGetClipRect(r, &c);
        op.clip = SDL_RenderIsClipEnabled(r) && !empty(c) ? cut(c, targetRect()) : targetRect();
        if (SDL_RenderIsClipEnabled(r) && empty(c)) op.clip = {0, 0, 0, 0};
        if (tex) {
            op.tex = tex;
            op.serial = serialOf(tex);
            SDL_GetTextureColorMod(tex, &op.cr, &op.cg, &op.cb);
            SDL_GetTextureAlphaMod(tex, &op.ca);
            SDL_GetTextureBlendMode(tex, &op.blend);
        } else {
            SDL_GetRenderDrawColor(r, &op.cr, &op.cg, &op.cb, &op.ca);
            SDL_GetRenderDrawBlendMode(r, &op.blend);
        }
        return op;
    }
    // Drawn at once (not recording, or an overlay) and noted where it went; else kept for the
    // end of the frame. Empty ops are dropped.
    void finishOp() {
        Op& op = ops.back();
        if (inOverlay) {
            const int ox = area.x, oy = area.y;  // overlays draw in the game area's viewport
            op.bounds = cut({op.bounds.x + ox, op.bounds.y + oy, op.bounds.w, op.bounds.h}, area);
            if (!empty(op.bounds)) overlayDrawn.push_back(op.bounds);
            play(op, nullptr);
            ops.pop_back();
            return;
        }
        op.bounds = cut(op.bounds, op.clip);
        if (empty(op.bounds)) {
            ops.pop_back();
            return;
        }
        op.hash = hashOf(op);
        if (!recording) {
            play(op, nullptr);
            ops.pop_back();
        }
    }

    void emitCopy(SDL_Texture* tex, const SDL_Rect* src, const SDL_Rect& dst) {
        if (collecting || !tex) return;
        Op& op = newOp(Op::Copy, tex);
        int tw = 0, th = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        op.src = src ? *src : SDL_Rect{0, 0, tw, th};
        op.dst = dst;
        op.bounds = dst;
        op.sensitive = dst.w != op.src.w || dst.h != op.src.h;
        // The runs stand in for SDL's blit of an unscaled, blended copy (tinted or not).
        const PixelRuns* runs = nullptr;
        if (direct) {
            auto it = runsOf.find(tex);
            if (it != runsOf.end()) runs = it->second.get();
        }
        if (runs && direct && !inOverlay && !op.sensitive && op.blend == SDL_BLENDMODE_BLEND && runs->width() == tw &&
            runs->height() == th)
            op.runs = runsOf[tex];
        finishOp();
    }
    void emitCopyF(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst) {
        if (collecting || !tex) return;
        Op& op = newOp(Op::CopyF, tex);
        int tw = 0, th = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        op.src = src ? *src : SDL_Rect{0, 0, tw, th};
        op.dstF = dst;
        op.bounds = outward(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
        op.sensitive = dst.w != static_cast<float>(op.src.w) || dst.h != static_cast<float>(op.src.h);
        // The runs stand in for SDL's stretch and blend too (tinted or not), and for its copy of
        // a stretched picture without blending where nothing modulates it.
        if (direct && !inOverlay) {
            auto it = runsOf.find(tex);
            const bool plain = op.cr == 255 && op.cg == 255 && op.cb == 255 && op.ca == 255;
            if (it != runsOf.end() && it->second->width() == tw && it->second->height() == th &&
                (op.blend == SDL_BLENDMODE_BLEND || (op.blend == SDL_BLENDMODE_NONE && plain)))
                op.runs = it->second;
        }
        finishOp();
    }
    void emitGeometry(SDL_Texture* tex, const SDL_Vertex* vs, int n, const int* idx, int ni) {
        if (collecting || n <= 0) return;
        Op& op = newOp(Op::Geometry, tex);
        op.verts.assign(vs, vs + n);
        if (idx) op.idx.assign(idx, idx + ni);
        float x0 = vs[0].position.x, x1 = x0, y0 = vs[0].position.y, y1 = y0;
        for (int i = 1; i < n; ++i) {
            x0 = std::min(x0, vs[i].position.x), x1 = std::max(x1, vs[i].position.x);
            y0 = std::min(y0, vs[i].position.y), y1 = std::max(y1, vs[i].position.y);
        }
        if (!tex) SDL_GetRenderDrawBlendMode(r, &op.blend);
        op.bounds = outward(x0, y0, x1, y1);
        op.sensitive = true;
        finishOp();
    }
    void emitFill(const SDL_Rect& rc) {
        if (collecting) return;
        Op& op = newOp(Op::Fill, nullptr);
        op.dst = rc;
        op.bounds = rc;
        finishOp();
    }
    void emitFillF(const SDL_FRect& rc) {
        if (collecting) return;
        Op& op = newOp(Op::FillF, nullptr);
        op.dstF = rc;
        op.bounds = outward(rc.x, rc.y, rc.x + rc.w, rc.y + rc.h);
        finishOp();
    }
    void emitLines(const SDL_FPoint* p, int n) {
        if (collecting || n <= 0) return;
        Op& op = newOp(Op::Lines, nullptr);
        op.pts.assign(p, p + n);
        float x0 = p[0].x, x1 = x0, y0 = p[0].y, y1 = y0;
        for (int i = 1; i < n; ++i) x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x), y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
        op.bounds = outward(x0, y0, x1, y1);
        op.sensitive = true;
        finishOp();
    }
    void emitClear() {
        if (collecting) return;
        Op& op = newOp(Op::Clear, nullptr);
        op.clip = op.bounds = targetRect();
        finishOp();
    }

    template <class T> static void mix(std::uint64_t& h, const T& v) {
        const auto* b = reinterpret_cast<const unsigned char*>(&v);
        for (std::size_t i = 0; i < sizeof(T); ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    static void mixBytes(std::uint64_t& h, const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    static std::uint64_t hashOf(const Op& op) {
        std::uint64_t h = 1469598103934665603ull;
        mix(h, op.kind), mix(h, op.blend), mix(h, op.cr), mix(h, op.cg), mix(h, op.cb), mix(h, op.ca);
        mix(h, op.serial), mix(h, op.src), mix(h, op.dst), mix(h, op.clip), mix(h, op.dstF);
        if (!op.verts.empty()) mixBytes(h, op.verts.data(), op.verts.size() * sizeof(SDL_Vertex));
        if (!op.idx.empty()) mixBytes(h, op.idx.data(), op.idx.size() * sizeof(int));
        if (!op.pts.empty()) mixBytes(h, op.pts.data(), op.pts.size() * sizeof(SDL_FPoint));
        return h;
    }
    static bool same(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
    static bool sameOp(const Op& a, const Op& b) {
        auto bytes = [](const auto& x, const auto& y) {
            return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
        };
        return a.hash == b.hash && a.kind == b.kind && a.blend == b.blend && a.cr == b.cr && a.cg == b.cg && a.cb == b.cb &&
               a.ca == b.ca && a.serial == b.serial && a.tex == b.tex && same(a.src, b.src) && same(a.dst, b.dst) &&
               same(a.clip, b.clip) && std::memcmp(&a.dstF, &b.dstF, sizeof a.dstF) == 0 && bytes(a.verts, b.verts) &&
               bytes(a.idx, b.idx) && bytes(a.pts, b.pts);
    }

    // Draws one op, clipped also to `within` when given.
    SDL_Rect playedClip{};
    bool playedClipSet = false;
    bool sdlQueued = false;  // SDL may hold draws not yet on the surface
    void play(const Op& op, const SDL_Rect* within) {
        if (!inOverlay) {
            const SDL_Rect c = within ? cut(op.clip, *within) : op.clip;
            if (empty(c)) return;
            if (!playedClipSet || !same(c, playedClip)) {
                SDL_RenderSetClipRect(r, &c);
                playedClip = c;
                playedClipSet = true;
            }
        }
        if (op.runs) {
            if (sdlQueued) SDL_RenderFlush(r);
            sdlQueued = false;
            const SDL_Rect c = within ? cut(op.clip, *within) : op.clip;
            const Uint32 mod = Uint32{op.ca} << 24 | Uint32{op.cr} << 16 | Uint32{op.cg} << 8 | op.cb;
            if (op.kind != Op::CopyF) {
                op.runs->blendOnto(direct, op.src, op.dst.x, op.dst.y, c, mod);
                return;
            }
            if (op.runs->stretchOnto(direct, op.src, {op.dstF.x, op.dstF.y, op.dstF.w, op.dstF.h}, c, mod,
                                     op.blend == SDL_BLENDMODE_BLEND))
                return;
        }
        if ((op.kind == Op::Fill || op.kind == Op::FillF) && op.blend == SDL_BLENDMODE_BLEND && direct && !inOverlay) {
            // A translucent fill straight into the surface, as SDL fills it (a popup's dimming).
            if (sdlQueued) SDL_RenderFlush(r);
            sdlQueued = false;
            const PixelRuns::FRect to = op.kind == Op::Fill
                                            ? PixelRuns::FRect{static_cast<float>(op.dst.x), static_cast<float>(op.dst.y),
                                                               static_cast<float>(op.dst.w), static_cast<float>(op.dst.h)}
                                            : PixelRuns::FRect{op.dstF.x, op.dstF.y, op.dstF.w, op.dstF.h};
            if (PixelRuns::fillOnto(direct, to, within ? cut(op.clip, *within) : op.clip,
                                    Uint32{op.ca} << 24 | Uint32{op.cr} << 16 | Uint32{op.cg} << 8 | op.cb))
                return;
        }
        sdlQueued = true;
        if (op.tex) {
            SDL_SetTextureColorMod(op.tex, op.cr, op.cg, op.cb);
            SDL_SetTextureAlphaMod(op.tex, op.ca);
            SDL_SetTextureBlendMode(op.tex, op.blend);
        }
        if (op.kind == Op::Fill || op.kind == Op::FillF || op.kind == Op::Lines || op.kind == Op::Clear ||
            (op.kind == Op::Geometry && !op.tex)) {
            SDL_SetRenderDrawColor(r, op.cr, op.cg, op.cb, op.ca);
            SDL_SetRenderDrawBlendMode(r, op.blend);
        }
        switch (op.kind) {
            case Op::Copy: SDL_RenderCopy(r, op.tex, &op.src, &op.dst); break;
            case Op::CopyF: SDL_RenderCopyF(r, op.tex, &op.src, &op.dstF); break;
            case Op::Geometry:
                if (op.tex == nullptr) SDL_SetRenderDrawBlendMode(r, op.blend);
                SDL_RenderGeometry(r, op.tex, op.verts.data(), static_cast<int>(op.verts.size()),
                                   op.idx.empty() ? nullptr : op.idx.data(), static_cast<int>(op.idx.size()));
                break;
            case Op::Fill: SDL_RenderFillRect(r, &op.dst); break;
            case Op::FillF: SDL_RenderFillRectF(r, &op.dstF); break;
            case Op::Lines: SDL_RenderDrawLinesF(r, op.pts.data(), static_cast<int>(op.pts.size())); break;
            case Op::Clear: SDL_RenderClear(r); break;
        }
    }

    // The rectangles to draw again: the old and new bounds of every op that is not in both
    // lists in the same order, merged until none overlap; grown over the whole of every
    // clip-sensitive op they touch. Empty: nothing changed. Null: draw everything.
    std::optional<std::vector<SDL_Rect>> changedRects() {
        std::vector<SDL_Rect> rects;
        std::unordered_multimap<std::uint64_t, std::size_t> before;
        before.reserve(lastOps.size());
        for (std::size_t i = 0; i < lastOps.size(); ++i) before.emplace(lastOps[i].hash, i);
        std::vector<char> matched(lastOps.size(), 0);
        std::size_t after = 0;  // matches keep the order: each is later than the one before
        for (const Op& op : ops) {
            std::size_t best = lastOps.size();
            auto [lo, hi] = before.equal_range(op.hash);
            for (auto it = lo; it != hi; ++it)
                if (it->second >= after && it->second < best && !matched[it->second] && sameOp(op, lastOps[it->second]))
                    best = it->second;
            if (best < lastOps.size()) {
                matched[best] = 1;
                after = best + 1;
            } else {
                rects.push_back(op.bounds);
            }
        }
        for (std::size_t i = 0; i < lastOps.size(); ++i)
            if (!matched[i]) rects.push_back(lastOps[i].bounds);
        for (const SDL_Rect& o : overlayDrawnLast) rects.push_back(o);
        const SDL_Rect whole = targetRect();
        for (SDL_Rect& rc : rects) rc = cut(rc, whole);
        std::erase_if(rects, [](const SDL_Rect& rc) { return empty(rc); });
        constexpr std::size_t kMaxRects = 12;
        for (int round = 0; round < 16; ++round) {
            // Merge overlapping ones (and the cheapest pair while there are too many).
            bool merged = true;
            while (merged) {
                merged = false;
                for (std::size_t i = 0; i < rects.size() && !merged; ++i)
                    for (std::size_t j = i + 1; j < rects.size() && !merged; ++j) {
                        const SDL_Rect u = join(rects[i], rects[j]);
                        const bool touch = !empty(cut(rects[i], rects[j]));
                        if (touch || areaOf(u) <= areaOf(rects[i]) + areaOf(rects[j]) + 4096) {
                            rects[i] = u;
                            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                            merged = true;
                        }
                    }
                if (!merged && rects.size() > kMaxRects) {
                    std::size_t bi = 0, bj = 1;
                    long long bestGrow = -1;
                    for (std::size_t i = 0; i < rects.size(); ++i)
                        for (std::size_t j = i + 1; j < rects.size(); ++j) {
                            const long long g = areaOf(join(rects[i], rects[j])) - areaOf(rects[i]) - areaOf(rects[j]);
                            if (bestGrow < 0 || g < bestGrow) bestGrow = g, bi = i, bj = j;
                        }
                    rects[bi] = join(rects[bi], rects[bj]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
                    merged = true;
                }
            }
            bool grown = false;
            for (SDL_Rect& rc : rects)
                for (const Op& op : ops)
                    if (op.sensitive && !empty(cut(op.bounds, rc)) && !contains(rc, op.bounds)) {
                        rc = join(rc, op.bounds);
                        grown = true;
                    }
            if (!grown) {
                long long total = 0;
                for (const SDL_Rect& rc : rects) total += areaOf(rc);
                if (total * 10 >= areaOf(whole) * 7) return std::nullopt;  // most of it: all of it
                return rects;
            }
        }
        return std::nullopt;
    }

    void playAll() {
        playedClipSet = false;
        for (const Op& op : ops) play(op, nullptr);
    }
    void playIn(const std::vector<SDL_Rect>& rects) {
        playedClipSet = false;
        for (const SDL_Rect& rc : rects)
            for (const Op& op : ops)
                if (!empty(cut(op.bounds, rc))) play(op, &rc);
    }

    std::vector<Uint32> readArea() {
        SDL_RenderFlush(r);
        std::vector<Uint32> px(static_cast<std::size_t>(std::max(0, outW)) * static_cast<std::size_t>(std::max(0, outH)));
        if (!px.empty()) SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), outW * 4);
        return px;
    }

    ~Impl() {
        dropTextures();
        for (auto& [n, p] : pictures) SDL_FreeSurface(p.source);
        pictures.clear();
        for (auto& [k, f] : fonts) TTF_CloseFont(f);
        fonts.clear();
        if (ttf) TTF_Quit();
    }

    void destroyTex(Tex& t) {
        retire(t.tex);
        for (Turned& tr : t.turned) dropTurned(tr);
        t.turned.clear();
        for (Variant& v : t.variants) dropVariant(v);
        t.variants.clear();
        texBytes -= std::min(texBytes, t.bytes);
        t.tex = nullptr;
    }

    static bool allOpaque(SDL_Surface* s) {
        if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x)
                if ((row[x] >> 24) < 250) return false;  // a hair of edge softness still copies
        }
        return true;
    }

    // The turned copy of t for this draw, or null (then the caller maps the triangles itself).
    // A copy is made at once while few have been made from this texture lately; past that the
    // sprite is taken to be spinning (a new angle every frame, which copies would not repay)
    // and an angle gets its copy only when it is asked for a second time. A copy at the same
    // angle within kSizeTolerance of the size (w x h, pixels) serves too, drawn scaled, when the
    // sprite grew or shrank alike both ways (a turned highlight that breathes): one copy, not
    // one per size. The caller tells an exact copy from a scaled one by its w and h.
    // Only the software renderer needs them: a GPU turns a picture as fast as it copies one, so
    // there a copy would only hold memory (on a virtual display's GL, main memory).
    Turned* turnedCopy(Tex& t, const SDL_Rect& src, float w, float h, double angle, bool flip) {
        if (!software) return nullptr;
        constexpr std::size_t kRecentCopies = 16, kMaxTurned = 64;
        constexpr std::uint64_t kRecentFrames = 120;
        constexpr int kCopiesPerFrame = 48;
        const int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
        const int aq = static_cast<int>(std::lround(angle * 4));
        std::erase_if(t.turnedMade, [&](std::uint64_t f) { return f + kRecentFrames < frame; });
        auto make = [&](Turned& tr) {
            if (turnedThisFrame >= kCopiesPerFrame) return;
            makeTurned(t, tr);
            ++turnedThisFrame;
            t.turnedMade.push_back(frame);
        };
        Turned* best = nullptr;
        float bestErr = kSizeTolerance;
        for (Turned& tr : t.turned) {
            if (tr.angle != aq || tr.flip != (flip ? 1 : 0) || tr.src.x != src.x || tr.src.y != src.y ||
                tr.src.w != src.w || tr.src.h != src.h)
                continue;
            const bool exact = tr.w == iw && tr.h == ih;
            const float sx = w / static_cast<float>(tr.w), sy = h / static_cast<float>(tr.h);
            const float err = exact ? 0 : std::max(std::fabs(sx - 1), std::fabs(sy - 1));
            // Scaled alike both ways: within a pixel over the picture.
            const bool alike = exact || std::fabs(sx - sy) * (w + h) <= 2;
            if (alike && err <= bestErr && (!best || err < bestErr || (tr.tex && !best->tex))) {
                best = &tr;
                bestErr = err;
            }
        }
        if (best) {
            best->used = frame;
            if (!best->tex && ++best->seen >= 2) make(*best);
            if (best->tex || bestErr == 0) return best->tex ? best : nullptr;
        }
        if (t.turned.size() >= kMaxTurned) {  // drop the least recently used
            auto oldest = std::min_element(t.turned.begin(), t.turned.end(),
                                           [](const Turned& a, const Turned& b) { return a.used < b.used; });
            dropTurned(*oldest);
            t.turned.erase(oldest);
        }
        t.turned.push_back({src, iw, ih, aq, flip ? 1 : 0, 1, nullptr, 0, 0, frame, {}});
        if (t.turnedMade.size() < kRecentCopies) make(t.turned.back());
        return t.turned.back().tex ? &t.turned.back() : nullptr;
    }

    static Uint32 packColor(SDL_Color c) {
        return (Uint32{c.a} << 24) | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
    }

    // The variant of `source` for drawing src at w x h in colour c, or null (then draw directly).
    // It is made once the sprite has been drawn so in kSteadyFrames frames, each within
    // kRecurFrames of the last (a sprite that holds still, or flickers between two whole-pixel
    // sizes): a sprite that breathes (a new size every frame, each size coming back twice a
    // cycle) or fades makes none, where making one on each size's second request made a copy of
    // the whole picture nearly every frame and held up to kMaxVariants of them.
    SDL_Texture* variant(std::vector<Variant>& list, SDL_Texture* source, const SDL_Rect& src, int w, int h,
                         SDL_Color c) {
        constexpr std::size_t kMaxVariants = 24;
        constexpr int kVariantsPerFrame = 32;
        constexpr int kSteadyFrames = 4;
        constexpr std::uint64_t kRecurFrames = 2;  // a size that comes back every other frame holds still too
        constexpr int kMaxVariantSide = 2048;
        if (w <= 0 || h <= 0 || w > kMaxVariantSide || h > kMaxVariantSide) return nullptr;
        const Uint32 rgba = packColor(c);
        for (Variant& v : list)
            if (v.w == w && v.h == h && v.rgba == rgba && v.src.x == src.x && v.src.y == src.y && v.src.w == src.w &&
                v.src.h == src.h) {
                if (v.used != frame) v.seen = v.used + kRecurFrames >= frame ? v.seen + 1 : 1;
                v.used = frame;
                if (!v.tex && v.seen >= kSteadyFrames && variantsThisFrame < kVariantsPerFrame) {
                    makeVariant(source, v, c);
                    ++variantsThisFrame;
                }
                return v.tex;
            }
        if (list.size() >= kMaxVariants) {
            auto oldest = std::min_element(list.begin(), list.end(),
                                           [](const Variant& a, const Variant& b) { return a.used < b.used; });
            dropVariant(*oldest);
            list.erase(oldest);
        }
        list.push_back({src, w, h, rgba, 1, nullptr, frame});
        return nullptr;
    }

    // The pixels of the texture being drawn into, where copies go straight to the surface.
    SDL_Surface* readTarget(int w, int h) {
        if (!direct) return nullptr;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (s && SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
            SDL_FreeSurface(s);
            s = nullptr;
        }
        return s;
    }

    void dropVariant(Variant& v) {
        if (!v.tex) return;
        retire(v.tex);
        texBytes -= std::min(texBytes, static_cast<std::size_t>(v.w) * static_cast<std::size_t>(v.h) * 4);
        v.tex = nullptr;
    }

    void makeVariant(SDL_Texture* source, Variant& v, SDL_Color c) {
        SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, v.w, v.h);
        if (!target) return;
        SDL_Texture* before = SDL_GetRenderTarget(r);
        if (SDL_SetRenderTarget(r, target) != 0) {
            SDL_DestroyTexture(target);
            return;
        }
        // Copied, not blended: the straight colour and alpha as the direct draw would blend them.
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(source, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(source, c.a);
        const SDL_Rect dst{0, 0, v.w, v.h};
        SDL_RenderCopy(r, source, &v.src, &dst);
        SDL_RenderFlush(r);
        SDL_Surface* made = readTarget(v.w, v.h);
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(r, before);
        if (clip) SDL_RenderSetClipRect(r, &*clip);
        SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
        noteMade(target, made);
        SDL_FreeSurface(made);
        v.tex = target;
        texBytes += static_cast<std::size_t>(v.w) * static_cast<std::size_t>(v.h) * 4;
    }

    void dropTurned(Turned& tr) {
        for (Variant& v : tr.variants) dropVariant(v);
        tr.variants.clear();
        if (!tr.tex) return;
        retire(tr.tex);
        texBytes -= std::min(texBytes, static_cast<std::size_t>(tr.bw) * static_cast<std::size_t>(tr.bh) * 4);
        tr.tex = nullptr;
    }

    void makeTurned(Tex& t, Turned& tr) {
        const double rad = static_cast<double>(tr.angle) / 4.0 * static_cast<double>(kDegToRad);
        const double c = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
        tr.bw = static_cast<int>(std::ceil(tr.w * c + tr.h * sn)) + 2;
        tr.bh = static_cast<int>(std::ceil(tr.w * sn + tr.h * c)) + 2;
        SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tr.bw, tr.bh);
        if (!target) return;
        SDL_Texture* before = SDL_GetRenderTarget(r);
        if (SDL_SetRenderTarget(r, target) != 0) {
            SDL_DestroyTexture(target);
            return;
        }
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
        SDL_RenderClear(r);
        SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_NONE);  // straight alpha carried over as it is
        SDL_SetTextureColorMod(t.tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(t.tex, 255);
        const SDL_Rect dst{(tr.bw - tr.w) / 2, (tr.bh - tr.h) / 2, tr.w, tr.h};
        SDL_RenderCopyEx(r, t.tex, &tr.src, &dst, static_cast<double>(tr.angle) / 4.0, nullptr,
                         tr.flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        SDL_RenderFlush(r);
        SDL_Surface* made = readTarget(tr.bw, tr.bh);
        SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(r, before);
        if (clip) SDL_RenderSetClipRect(r, &*clip);
        SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
        noteMade(target, made);
        SDL_FreeSurface(made);
        tr.tex = target;
        texBytes += static_cast<std::size_t>(tr.bw) * static_cast<std::size_t>(tr.bh) * 4;
    }

    void dropTextures() {
        for (auto& [k, m] : maskedCopies) destroyTex(m.tex);
        maskedCopies.clear();
        for (auto& [n, list] : spriteTex)
            for (Tex& t : list) destroyTex(t);
        spriteTex.clear();
        for (auto& [k, t] : textTex) destroyTex(t);
        textTex.clear();
        for (auto& [n, p] : pictures) {
            if (p.tex) SDL_DestroyTexture(p.tex);
            p.tex = nullptr;
        }
        std::erase_if(pictures, [](const auto& kv) { return kv.second.source == nullptr; });
        if (checker) SDL_DestroyTexture(checker);
        checker = nullptr;
        texBytes = 0;
        runsOf.clear();
        wholeNext = true;
        lastOps.clear();
    }

    // Set by prewarm (a scene is coming): textures last drawn before `oldSceneBefore` are freed
    // in the sweep of frame `dropOldAt` (0: none pending).
    std::uint64_t oldSceneBefore = 0, dropOldAt = 0;

    // Frees idle textures, the previous scene's after a scene change, and the least recently
    // used ones while over the memory cap.
    void sweep() {
        const bool periodic = frame % kSweepEvery == 0;
        // A scene change: once the loading screen has been drawn, what was last drawn before
        // it (the previous scene's pictures that the next scene does not draw first) goes.
        const bool sceneChange = dropOldAt != 0 && frame >= dropOldAt;
        const std::uint64_t oldBefore = sceneChange ? oldSceneBefore : 0;
        if (sceneChange) dropOldAt = 0;
        if (!periodic && !sceneChange && texBytes <= kTextureBytesCap) return;
        // The turned and tinted copies of a texture that stays follow the idle rule only.
        auto idleSince = [&](std::uint64_t used) { return used + kTextureIdleFrames < frame; };
        auto idle = [&](const Tex& t) { return idleSince(t.used) || t.used < oldBefore; };
        for (auto it = spriteTex.begin(); it != spriteTex.end();) {
            auto& list = it->second;
            for (Tex& t : list) {
                if (idle(t)) destroyTex(t);
                for (Turned& tr : t.turned) {
                    if (idleSince(tr.used)) dropTurned(tr);
                    for (Variant& v : tr.variants)
                        if (idleSince(v.used)) dropVariant(v);
                    std::erase_if(tr.variants, [&](const Variant& v) { return idleSince(v.used); });
                }
                std::erase_if(t.turned, [&](const Turned& tr) { return idleSince(tr.used); });
                for (Variant& v : t.variants)
                    if (idleSince(v.used)) dropVariant(v);
                std::erase_if(t.variants, [&](const Variant& v) { return idleSince(v.used); });
            }
            std::erase_if(list, [](const Tex& t) { return t.tex == nullptr; });
            it = list.empty() ? spriteTex.erase(it) : std::next(it);
        }
        for (auto it = textTex.begin(); it != textTex.end();) {
            if (idle(it->second)) {
                destroyTex(it->second);
                it = textTex.erase(it);
            } else {
                ++it;
            }
        }
        while (texBytes > kTextureBytesCap) {
            // Oldest first; never what this frame already drew.
            Tex* oldest = nullptr;
            for (auto& [n, list] : spriteTex)
                for (Tex& t : list)
                    if (t.used < frame && (!oldest || t.used < oldest->used)) oldest = &t;
            for (auto& [k, t] : textTex)
                if (t.used < frame && (!oldest || t.used < oldest->used)) oldest = &t;
            if (!oldest) break;
            destroyTex(*oldest);
            for (auto& [n, list] : spriteTex) std::erase_if(list, [](const Tex& t) { return t.tex == nullptr; });
            std::erase_if(textTex, [](const auto& kv) { return kv.second.tex == nullptr; });
        }
        std::erase_if(spriteTex, [](const auto& kv) { return kv.second.empty(); });
    }

    // keepRuns: false for a picture remade often (a bitten masked copy), whose runs would
    // cost more to make than they save.
    SDL_Texture* makeTexture(SDL_Surface* s, bool keepRuns = true) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        if (!t) {
            spdlog::error("renderer: cannot make a texture ({})", SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        noteMade(t, keepRuns ? s : nullptr);
        return t;
    }

    // The sprite's texture for showing it at pw x ph pixels.
    // With `part` ({x, y, w, h} shares of the sprite, y down), a texture of only that part.
    Tex* spriteTexture(const std::string& name, float pw, float ph, const std::array<float, 4>* part = nullptr) {
        if (!(pw >= 0.5f) || !(ph >= 0.5f) || !std::isfinite(pw) || !std::isfinite(ph)) return nullptr;
        std::array<int, 4> share{0, 0, 4096, 4096};
        if (part)
            for (std::size_t i = 0; i < 4; ++i)
                share[i] = static_cast<int>(std::lround(clamp01((*part)[i]) * 4096));
        // Past the raster cap the texture is made smaller at the same aspect and drawn scaled
        // up, so a huge backdrop is soft, never squashed.
        if (const float big = std::max(pw, ph); big > static_cast<float>(kMaxSpriteSide)) {
            const float k = static_cast<float>(kMaxSpriteSide) / big;
            pw = std::max(1.0f, pw * k);
            ph = std::max(1.0f, ph * k);
        }
        if (collecting) {
            const int w = std::max(1, static_cast<int>(std::lround(pw))), h = std::max(1, static_cast<int>(std::lround(ph)));
            collecting->push_back({name, w, h, part ? std::optional<std::array<float, 4>>(*part) : std::nullopt});
            return nullptr;
        }
        auto& list = spriteTex[name];
        if (Tex* best = madeTexture(list, pw, ph, share)) {
            ++st.textureHits;
            best->used = frame;
            return best;
        }
        ++st.textureMisses;
        const int w = std::max(1, static_cast<int>(std::lround(pw))), h = std::max(1, static_cast<int>(std::lround(ph)));
        SDL_Surface* s = part ? lib.surface(name, w, h, *part) : lib.surface(name, w, h);
        if (!s) return nullptr;
        SDL_Texture* tex = makeTexture(s);
        if (!tex) return nullptr;
        Tex t{tex, w, h, s->w, s->h, frame, static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h) * 4,
              allOpaque(s), share, {}, {}, {}};
        texBytes += t.bytes;
        list.push_back(std::move(t));
        lib.release({name, w, h, part ? std::optional<std::array<float, 4>>(*part) : std::nullopt});
        return &list.back();
    }

    // The texture of this sprite (list) that serves a draw at pw x ph of `share`, or null.
    static Tex* madeTexture(std::vector<Tex>& list, float pw, float ph, const std::array<int, 4>& share) {
        Tex* best = nullptr;
        float bestErr = kSizeTolerance;
        for (Tex& t : list) {
            if (t.part != share) continue;
            const float err = std::max(std::fabs(static_cast<float>(t.reqW) - pw) / pw,
                                       std::fabs(static_cast<float>(t.reqH) - ph) / ph);
            if (err <= bestErr) {
                bestErr = err;
                best = &t;
            }
        }
        return best;
    }

    static std::array<int, 4> shareOf(const SpriteRequest& want) {
        std::array<int, 4> share{0, 0, 4096, 4096};
        if (want.part)
            for (std::size_t k = 0; k < 4; ++k) share[k] = static_cast<int>(std::lround(clamp01((*want.part)[k]) * 4096));
        return share;
    }

    SDL_Texture* checkerTexture() {
        if (checker) return checker;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return nullptr;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool magenta = ((x / 2) + (y / 2)) % 2 == 0;
                static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = magenta ? 0xFFFF00FFu : 0xFFFFFFFFu;
            }
        checker = makeTexture(s);
        if (checker) SDL_SetTextureScaleMode(checker, SDL_ScaleModeNearest);
        SDL_FreeSurface(s);
        return checker;
    }

    Picture picture(const std::string& name) {
        if (auto it = pictures.find(name); it != pictures.end()) {
            Picture& known = it->second;
            if (!known.tex && known.source) known.tex = makeTexture(known.source);
            return known;
        }
        Picture p;
        const std::string problem = web::isWebPictureName(name) ? std::string() : pictureNameProblem(name);
        if (web::isWebPictureName(name)) {
            // A downloaded picture: drawn while its owner keeps it (then it is gone for good).
            if (auto pic = web::findPicture(name)) {
                p.tex = makeTexture(pic->surface.get());
                p.w = pic->width;
                p.h = pic->height;
            }
            if (!p.tex) spdlog::warn("picture \"{}\": not downloaded (or no longer kept); drawing a placeholder", name);
        } else if (!problem.empty()) {
            spdlog::warn("picture \"{}\": {}; drawing a placeholder", name, problem);
        } else {
            const auto file = opt.contentDir / name;
            SDL_Surface* s = IMG_Load(file.string().c_str());
            if (!s) {
                spdlog::warn("picture {}: cannot be read ({}); drawing a placeholder", file.string(), IMG_GetError());
            } else {
                p.tex = makeTexture(s);
                p.w = s->w;
                p.h = s->h;
                SDL_FreeSurface(s);
            }
        }
        pictures[name] = p;
        return p;
    }

    // ---- mapping ----------------------------------------------------------------------------

    SDL_FPoint toTarget(Vec2 s) const {
        return {static_cast<float>(area.x) + s.x * kx, static_cast<float>(area.y) + (screen.y - s.y) * ky};
    }
    SDL_FPoint worldToTarget(Vec3 w) const { return toTarget(cam->worldToScreen(w)); }
    SDL_FPoint uiToTarget(Canvas* root, Vec3 w) const {
        Camera* c = root ? root->eventCamera() : nullptr;
        return toTarget(c ? c->worldToScreen(w) : w.xy());
    }
    Quad uiQuad(RectTransform& rt, Canvas* root, const Rect& local) const {
        const Affine m = rt.transform().localToWorld();
        auto p = [&](float x, float y) { return uiToTarget(root, m.apply({x, y, 0})); };
        return {p(local.x, local.y), p(local.x, local.y + local.height), p(local.x + local.width, local.y + local.height),
                p(local.x + local.width, local.y)};
    }

    void flushFill() {
        if (!fillPending) return;
        fillPending = false;
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, fillColor.r, fillColor.g, fillColor.b, 255);
        // The whole game area, whatever mask the first drawing is clipped by.
        const bool masked = clip && (clip->x != area.x || clip->y != area.y || clip->w != area.w || clip->h != area.h);
        if (masked) SDL_RenderSetClipRect(r, &area);
        emitFill(area);
        if (masked) SDL_RenderSetClipRect(r, &*clip);
    }

    void setClip(const std::optional<SDL_Rect>& c) {
        const SDL_Rect want = c ? *c : area;
        if (clip && clip->x == want.x && clip->y == want.y && clip->w == want.w && clip->h == want.h) return;
        clip = want;
        if (!collecting) SDL_RenderSetClipRect(r, &want);
    }

    // ---- primitives -------------------------------------------------------------------------

    // The src rectangle of the texture (pixels, y down) stretched onto the quad.
    void drawQuad(Tex& t, const Quad& q, SDL_Rect src, SDL_Color c) { drawQuad(t.tex, t.w, t.h, q, src, c, &t); }
    void drawQuad(SDL_Texture* tex, int tw, int th, const Quad& q, SDL_Rect src, SDL_Color c, Tex* from = nullptr) {
        if (!tex || c.a == 0 || !q.finiteAll() || src.w <= 0 || src.h <= 0) return;
        if (!overlaps(q.bounds(), clip ? *clip : area)) return;
        const SDL_FPoint u = q.tr - q.tl, v = q.bl - q.tl;
        const float w = length(u), h = length(v);
        if (w < 0.01f || h < 0.01f) return;
        const float det = u.x * v.y - u.y * v.x;
        if (std::fabs(u.x * v.x + u.y * v.y) > 1e-3f * w * h) {
            drawFan(tex, tw, th, q, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, src, c);
            return;
        }
        const bool flip = det < 0;
        const SDL_FPoint axis = flip ? u * -1.0f : u;
        const double angle = snapAngle(std::atan2(axis.y, axis.x) / static_cast<double>(kDegToRad));
        const SDL_FPoint mid = (q.bl + q.tr) * 0.5f;
        const bool copyOpaque = from && from->opaque && c.a == 255;
        const bool unscaled =
            std::fabs(w - static_cast<float>(src.w)) < 1.0f && std::fabs(h - static_cast<float>(src.h)) < 1.0f;
        if (fillPending) {
            // An unscaled copy without blending replaces every pixel it covers.
            const SDL_Rect dst{static_cast<int>(std::lround(mid.x - static_cast<float>(src.w) / 2)),
                               static_cast<int>(std::lround(mid.y - static_cast<float>(src.h) / 2)), src.w, src.h};
            const bool covers = angle == 0 && !flip && unscaled && copyOpaque && dst.x <= area.x && dst.y <= area.y &&
                                dst.x + dst.w >= area.x + area.w && dst.y + dst.h >= area.y + area.h;
            if (covers) fillPending = false;
            else flushFill();
        }
        if (angle != 0 || flip) {
            // Turned or mirrored: a copy kept at this angle when the sprite holds still, else
            // the quad's triangles mapped straight onto the target (the software renderer's own
            // rotation makes three temporary surfaces per draw).
            const int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
            if (Turned* tr = from ? turnedCopy(*from, src, w, h, angle, flip) : nullptr) {
                if (tr->w != iw || tr->h != ih) {
                    // A copy made at a size near this one: its box scaled as the sprite is.
                    const float sx = w / static_cast<float>(tr->w), sy = h / static_cast<float>(tr->h);
                    const float bw = static_cast<float>(tr->bw) * sx, bh = static_cast<float>(tr->bh) * sy;
                    setTextureState(tr->tex, c, false);
                    emitCopyF(tr->tex, nullptr, SDL_FRect{mid.x - bw / 2, mid.y - bh / 2, bw, bh});
                    return;
                }
                const SDL_Rect dst{static_cast<int>(std::lround(mid.x - static_cast<float>(tr->bw) / 2)),
                                   static_cast<int>(std::lround(mid.y - static_cast<float>(tr->bh) / 2)), tr->bw, tr->bh};
                const bool tinted = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
                if (software && tinted) {
                    if (SDL_Texture* made = variant(tr->variants, tr->tex, {0, 0, tr->bw, tr->bh}, tr->bw, tr->bh, c)) {
                        emitCopy(made, nullptr, dst);
                        return;
                    }
                }
                SDL_SetTextureColorMod(tr->tex, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(tr->tex, c.a);
                emitCopy(tr->tex, nullptr, dst);
                return;
            }
            drawFan(tex, tw, th, q, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, src, c);
            return;
        }
        const bool tinted = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
        auto plainCopy = [&](SDL_Texture* made, const SDL_Rect& to) {
            SDL_SetTextureBlendMode(made, copyOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            emitCopy(made, nullptr, to);
        };
        if (unscaled) {
            // Within a pixel of the texture's own size: an unscaled copy on whole pixels (the
            // fast path; a scaled copy would stretch by a fraction of a pixel for nothing).
            const SDL_Rect dst{static_cast<int>(std::lround(mid.x - static_cast<float>(src.w) / 2)),
                               static_cast<int>(std::lround(mid.y - static_cast<float>(src.h) / 2)), src.w, src.h};
            if (software && tinted && from) {
                if (SDL_Texture* made = variant(from->variants, from->tex, src, src.w, src.h, c)) return plainCopy(made, dst);
            }
            setTextureState(tex, c, copyOpaque);
            emitCopy(tex, &src, dst);
            return;
        }
        const SDL_FRect dst{mid.x - w / 2, mid.y - h / 2, w, h};
        if (software && from) {
            // The whole pixels the software renderer puts a float rectangle on.
            const SDL_Rect px{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                              static_cast<int>(dst.h)};
            const SDL_Rect within = clip ? *clip : area;
            const bool insideClip = px.x >= within.x && px.y >= within.y && px.x + px.w <= within.x + within.w &&
                                    px.y + px.h <= within.y + within.h;
            const bool outsideTarget =
                outW > 0 && outH > 0 && (px.x < 0 || px.y < 0 || px.x + px.w > outW || px.y + px.h > outH);
            if ((px.w != src.w || px.h != src.h) && (insideClip || outsideTarget)) {
                if (SDL_Texture* made = variant(from->variants, from->tex, src, px.w, px.h, c)) return plainCopy(made, px);
            }
        }
        setTextureState(tex, c, copyOpaque);
        emitCopyF(tex, &src, dst);
    }

    static void setTextureState(SDL_Texture* tex, SDL_Color c, bool copyOpaque) {
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        SDL_SetTextureBlendMode(tex, copyOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    }

    // A convex polygon given in the quad's unit square, drawn as a fan from its first point
    // (textured with the src rectangle, or a flat colour when tex is null).
    void drawFan(SDL_Texture* tex, int tw, int th, const Quad& q, const std::vector<Vec2>& poly, SDL_Rect src,
                 SDL_Color c) {
        if (poly.size() < 3 || c.a == 0 || !q.finiteAll()) return;
        flushFill();
        std::vector<SDL_Vertex> vs;
        vs.reserve(poly.size());
        for (Vec2 p : poly) {
            SDL_Vertex vx;
            vx.position = q.at(p.x, p.y);
            vx.color = c;
            vx.tex_coord = {tw > 0 ? (static_cast<float>(src.x) + p.x * static_cast<float>(src.w)) / static_cast<float>(tw) : 0,
                            th > 0 ? (static_cast<float>(src.y) + (1 - p.y) * static_cast<float>(src.h)) / static_cast<float>(th) : 0};
            vs.push_back(vx);
        }
        std::vector<int> idx;
        for (std::size_t i = 1; i + 1 < vs.size(); ++i) idx.insert(idx.end(), {0, static_cast<int>(i), static_cast<int>(i + 1)});
        if (tex) {
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        }
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        emitGeometry(tex, vs.data(), static_cast<int>(vs.size()), idx.data(), static_cast<int>(idx.size()));
    }

    void fillQuad(const Quad& q, SDL_Color c) {
        if (c.a == 0 || !q.finiteAll()) return;
        flushFill();
        const SDL_FRect b = q.bounds();
        const bool axisAligned = std::fabs(q.tl.x - q.bl.x) < 1e-3f && std::fabs(q.tl.y - q.tr.y) < 1e-3f;
        if (axisAligned) {
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
            emitFillF(b);
        } else {
            drawFan(nullptr, 0, 0, q, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 0, 1, 1}, c);
        }
    }

    // ---- text -------------------------------------------------------------------------------

    TTF_Font* font(bool debug, int px) {
        if (!ttf || fontBroken[debug ? 1 : 0]) return nullptr;
        px = std::clamp(px, kMinFontPixels, kMaxFontPixels);
        auto key = std::make_pair(debug ? 1 : 0, px);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        const auto& file = debug ? opt.debugFont : opt.textFont;
        TTF_Font* f = TTF_OpenFont(file.string().c_str(), px);
        if (!f) {
            fontBroken[debug ? 1 : 0] = true;
            spdlog::warn("text: font {} cannot be opened ({}); {} text is not drawn", file.string(), TTF_GetError(),
                         debug ? "debug overlay" : "game");
            return nullptr;
        }
        fonts[key] = f;
        return f;
    }

    // White text, colour-modulated when drawn. align: 0 left, 1 centre, 2 right.
    Tex* textTexture(const std::string& text, bool debug, int px, int wrap, int align) {
        if (text.empty()) return nullptr;
        px = std::clamp(px, kMinFontPixels, kMaxFontPixels);
        wrap = std::clamp(wrap, 0, 8192);
        std::string key = text;
        key += '\x1f';
        key += std::to_string(px) + ":" + std::to_string(wrap) + ":" + std::to_string(align) + (debug ? "d" : "g");
        if (auto it = textTex.find(key); it != textTex.end()) {
            ++st.textHits;
            it->second.used = frame;
            return &it->second;
        }
        TTF_Font* f = font(debug, px);
        if (!f) return nullptr;
        ++st.textMisses;
        TTF_SetFontWrappedAlign(f, align == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                   : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                : TTF_WRAPPED_ALIGN_LEFT);
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                        static_cast<Uint32>(wrap));
        if (!s) {
            spdlog::debug("text \"{}\" cannot be rendered: {}", text, TTF_GetError());
            return nullptr;
        }
        SDL_Texture* tex = makeTexture(s);
        Tex t{tex, s->w, s->h, s->w, s->h, frame, static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h) * 4,
              false, {0, 0, 4096, 4096}, {}, {}, {}};
        SDL_FreeSurface(s);
        if (!tex) return nullptr;
        texBytes += t.bytes;
        return &(textTex[key] = t);
    }

    // Debug text at a target point (top-left), on a dark box.
    void debugText(const std::string& text, float x, float y) {
        Tex* t = textTexture(text, true, 14, 0, 0);
        if (!t) return;
        const SDL_FRect box{x - 4, y - 2, static_cast<float>(t->w) + 8, static_cast<float>(t->h) + 4};
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, 30, 20, 30, 170);
        emitFillF(box);
        SDL_SetTextureColorMod(t->tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(t->tex, 255);
        const SDL_FRect dst{x, y, static_cast<float>(t->w), static_cast<float>(t->h)};
        emitCopyF(t->tex, nullptr, dst);
        // Overlay lines change every frame (counts, names): not worth keeping.
        for (auto it = textTex.begin(); it != textTex.end(); ++it)
            if (&it->second == t) {
                destroyTex(it->second);
                textTex.erase(it);
                break;
            }
    }

    // ---- world ------------------------------------------------------------------------------

    void drawSprite(SpriteRenderer& sr) {
        const Vec2 size = sr.worldSize(lib.nativeSize(sr.sprite));
        const Affine m = sr.transform().localToWorld();
        const SDL_Color c = sdlColor(sr.color);
        if (c.a == 0) return;
        float x0 = -size.x / 2, x1 = size.x / 2, y0 = -size.y / 2, y1 = size.y / 2;
        if (sr.flipX) std::swap(x0, x1);
        if (sr.flipY) std::swap(y0, y1);
        auto p = [&](float x, float y) { return worldToTarget(m.apply({x, y, 0})); };
        const Quad q{p(x0, y0), p(x0, y1), p(x1, y1), p(x1, y0)};
        if (!q.finiteAll() || !overlaps(q.bounds(), area)) return;
        static const std::string unnamed = "(none)";
        const std::string& name = sr.sprite.empty() ? unnamed : sr.sprite;
        const auto native = lib.nativeSize(name);
        if (sr.drawMode == SpriteDrawMode::Tiled && native && native->x > 0 && native->y > 0) {
            drawTiled(name, q, size, {native->x / kPixelsPerUnit, native->y / kPixelsPerUnit}, c);
        } else if (Tex* mt = sr.maskInteraction == SpriteMaskInteraction::VisibleOutsideMask ? maskedTexture(sr, name, q) : nullptr) {
            drawQuad(*mt, q, {0, 0, mt->w, mt->h}, c);
        } else if (const auto crop = visiblePart(q)) {
            Tex* t = spriteTexture(name, crop->w, crop->h, &crop->part);
            if (t) drawQuad(*t, crop->quad, {0, 0, t->w, t->h}, c);
        } else {
            Tex* t = spriteTexture(name, length(q.tr - q.tl), length(q.bl - q.tl));
            if (t) drawQuad(*t, q, {0, 0, t->w, t->h}, c);
        }
        ++st.sprites;
    }

    // The raster cap: a world picture too large to rasterise whole (a backdrop on a tall phone
    // screen, where the camera keeps its height) is rasterised only where it shows, at the size
    // it shows, instead of whole (clamped, blurred) and stretched on every frame. The part is
    // rounded out to sixteenths of the picture, so a picture that moves makes a new raster
    // only now and then. Only upright rectangles; a picture within the cap is drawn whole as
    // before (a part is not cut on the whole raster's pixel grid, so its edges could move by
    // a fraction of a pixel).
    struct Crop {
        std::array<float, 4> part;  // x, y, width, height shares of the picture, y down
        Quad quad;                  // where that part goes
        float w, h;                 // its size in pixels
    };
    std::optional<Crop> visiblePart(const Quad& q) const {
        const float qw = length(q.tr - q.tl), qh = length(q.bl - q.tl);
        if (!(std::max(qw, qh) > static_cast<float>(kMaxSpriteSide))) return std::nullopt;
        if (std::fabs(q.tl.x - q.bl.x) > 0.01f || std::fabs(q.tl.y - q.tr.y) > 0.01f) return std::nullopt;
        const SDL_FRect b = q.bounds();
        const float x0 = std::max(b.x, static_cast<float>(area.x)), x1 = std::min(b.x + b.w, static_cast<float>(area.x + area.w));
        const float y0 = std::max(b.y, static_cast<float>(area.y)), y1 = std::min(b.y + b.h, static_cast<float>(area.y + area.h));
        if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        if (!uvOf(q, {x0, y0}, u0, v0) || !uvOf(q, {x1, y1}, u1, v1)) return std::nullopt;
        if (u0 > u1) std::swap(u0, u1);
        if (v0 > v1) std::swap(v0, v1);
        constexpr float g = 1.0f / 16;
        u0 = std::clamp(std::floor(u0 / g) * g, 0.0f, 1.0f);
        v0 = std::clamp(std::floor(v0 / g) * g, 0.0f, 1.0f);
        u1 = std::clamp(std::ceil(u1 / g) * g, 0.0f, 1.0f);
        v1 = std::clamp(std::ceil(v1 / g) * g, 0.0f, 1.0f);
        if (!(u1 > u0) || !(v1 > v0) || (u1 - u0 >= 1 && v1 - v0 >= 1)) return std::nullopt;
        return Crop{{u0, 1 - v1, u1 - u0, v1 - v0}, {q.at(u0, v0), q.at(u0, v1), q.at(u1, v1), q.at(u1, v0)},
                    qw * (u1 - u0), qh * (v1 - v0)};
    }

    // ---- masks ------------------------------------------------------------------------------
    //
    // A masked sprite with masks over it is drawn from a copy of its raster with the masks'
    // shapes cut out of its alpha. The copy is made in the sprite's own picture space (u, v
    // from 0 to 1), so it stays valid while sprite and masks move together or the camera
    // moves; it is remade only when a mask over the sprite appears, goes or moves against it
    // (a bite), or the sprite is shown at another pixel size.

    struct MaskPlace {
        const SpriteMask* mask;
        Quad q;  // in target pixels
    };
    std::vector<MaskPlace> masks;  // this frame's, found by the world pass
    struct Masked {
        std::string key;
        Tex tex;
        std::uint64_t used = 0;
    };
    std::unordered_map<const SpriteRenderer*, Masked> maskedCopies;

    // (u, v) of target point t in quad q (q is a parallelogram: sprites are affine).
    static bool uvOf(const Quad& q, SDL_FPoint t, float& u, float& v) {
        const SDL_FPoint a = q.br - q.bl, b = q.tl - q.bl, d = t - q.bl;
        const float det = a.x * b.y - a.y * b.x;
        if (!(std::fabs(det) > 1e-9f)) return false;
        u = (d.x * b.y - d.y * b.x) / det;
        v = (a.x * d.y - a.y * d.x) / det;
        return std::isfinite(u) && std::isfinite(v);
    }

    Tex* maskedTexture(const SpriteRenderer& sr, const std::string& name, const Quad& q) {
        const SDL_FRect qb = q.bounds();
        const int w = std::max(1, static_cast<int>(std::lround(std::min(length(q.tr - q.tl), static_cast<float>(kMaxSpriteSide)))));
        const int h = std::max(1, static_cast<int>(std::lround(std::min(length(q.bl - q.tl), static_cast<float>(kMaxSpriteSide)))));
        // The masks over the sprite, as parallelograms in its (u, v) space.
        struct Cut {
            const SpriteMask* mask;
            float ou, ov, au, av, bu, bv;  // origin, u edge and v edge of the mask in sprite uv
            int mw, mh;
            float grow;  // the edge: the mask's shape scaled about its centre by this much
        };
        std::vector<Cut> cuts;
        char part[160];
        std::string key = name + "|" + std::to_string(w) + "x" + std::to_string(h);
        for (const MaskPlace& m : masks) {
            const SDL_FRect mb = m.q.bounds();
            if (mb.x >= qb.x + qb.w || mb.x + mb.w <= qb.x || mb.y >= qb.y + qb.h || mb.y + mb.h <= qb.y) continue;
            Cut c{m.mask, 0, 0, 0, 0, 0, 0, 0, 0, 1};
            float u1 = 0, v1 = 0, u2 = 0, v2 = 0;
            if (!uvOf(q, m.q.bl, c.ou, c.ov) || !uvOf(q, m.q.br, u1, v1) || !uvOf(q, m.q.tl, u2, v2)) continue;
            c.au = u1 - c.ou;
            c.av = v1 - c.ov;
            c.bu = u2 - c.ou;
            c.bv = v2 - c.ov;
            c.mw = std::clamp(static_cast<int>(std::lround(length(m.q.br - m.q.bl))), 1, kMaxSpriteSide);
            c.mh = std::clamp(static_cast<int>(std::lround(length(m.q.tl - m.q.bl))), 1, kMaxSpriteSide);
            const Color ec = m.mask->edgeColor;
            const Vec2 ms = m.mask->worldSize(lib.nativeSize(m.mask->sprite));
            const float ew = m.mask->edgeWidth;
            if (ec.a > 0 && std::isfinite(ew) && ew > 0 && ms.x > 0 && ms.y > 0)
                c.grow = std::min(2.0f, 1 + 2 * ew / std::min(ms.x, ms.y));
            std::snprintf(part, sizeof part, "|%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.3f,%.3f%.3f%.3f%.3f,", c.ou, c.ov, c.au,
                          c.av, c.bu, c.bv, c.grow, ec.r, ec.g, ec.b, ec.a);
            key += part + m.mask->sprite;
            cuts.push_back(c);
        }
        if (cuts.empty()) return nullptr;
        Masked& slot = maskedCopies[&sr];
        slot.used = frame;
        if (slot.tex.tex && slot.key == key) return &slot.tex;
        if (slot.tex.tex) destroyTex(slot.tex);
        slot.tex = {};
        slot.key = key;

        SDL_Surface* src = lib.surface(name, w, h);
        if (!src) return nullptr;
        SDL_Surface* out = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!out) return nullptr;
        auto* px = static_cast<Uint32*>(out->pixels);
        const int pitch = out->pitch / 4;
        for (const Cut& c : cuts) {
            // The mask's raster comes from the library too, which may drop `src`: it was copied.
            SDL_Surface* ms = lib.surface(c.mask->sprite, c.mw, c.mh);
            if (!ms || ms->format->format != SDL_PIXELFORMAT_ARGB8888) continue;
            const auto* mp = static_cast<const Uint32*>(ms->pixels);
            const int mpitch = ms->pitch / 4;
            const float det = c.au * c.bv - c.av * c.bu;
            if (!(std::fabs(det) > 1e-12f)) continue;
            // Only the pixels under the (grown) mask's bounding box are looked at.
            const float cu = c.ou + (c.au + c.bu) / 2, cv = c.ov + (c.av + c.bv) / 2, g = c.grow;
            const float us[4] = {cu - g * (c.au + c.bu) / 2, cu + g * (c.au - c.bu) / 2, cu - g * (c.au - c.bu) / 2,
                                 cu + g * (c.au + c.bu) / 2};
            const float vs[4] = {cv - g * (c.av + c.bv) / 2, cv + g * (c.av - c.bv) / 2, cv - g * (c.av - c.bv) / 2,
                                 cv + g * (c.av + c.bv) / 2};
            const Color ec = c.mask->edgeColor;
            const Uint32 er = static_cast<Uint32>(std::lround(std::clamp(ec.r, 0.0f, 1.0f) * 255));
            const Uint32 eg = static_cast<Uint32>(std::lround(std::clamp(ec.g, 0.0f, 1.0f) * 255));
            const Uint32 eb = static_cast<Uint32>(std::lround(std::clamp(ec.b, 0.0f, 1.0f) * 255));
            const Uint32 ea = static_cast<Uint32>(std::lround(std::clamp(ec.a, 0.0f, 1.0f) * 255));
            auto maskAlpha = [&](float mu, float mv) -> Uint32 {
                if (mu < 0 || mu >= 1 || mv < 0 || mv >= 1) return 0;
                const int sx = std::min(ms->w - 1, static_cast<int>(mu * static_cast<float>(ms->w)));
                const int sy = std::min(ms->h - 1, static_cast<int>((1 - mv) * static_cast<float>(ms->h)));
                return mp[sy * mpitch + sx] >> 24;
            };
            const int x0 = std::clamp(static_cast<int>(std::floor(*std::min_element(us, us + 4) * static_cast<float>(w))), 0, w);
            const int x1 = std::clamp(static_cast<int>(std::ceil(*std::max_element(us, us + 4) * static_cast<float>(w))), 0, w);
            const int y0 = std::clamp(static_cast<int>(std::floor((1 - *std::max_element(vs, vs + 4)) * static_cast<float>(h))), 0, h);
            const int y1 = std::clamp(static_cast<int>(std::ceil((1 - *std::min_element(vs, vs + 4)) * static_cast<float>(h))), 0, h);
            for (int y = y0; y < y1; ++y) {
                const float v = 1 - (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
                for (int x = x0; x < x1; ++x) {
                    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
                    const float du = u - c.ou, dv = v - c.ov;
                    const float mu = (du * c.bv - dv * c.bu) / det, mv = (c.au * dv - c.av * du) / det;
                    Uint32& p = px[y * pitch + x];
                    const Uint32 ma = maskAlpha(mu, mv);
                    if (ma > 0) {
                        const Uint32 a = ((p >> 24) * (255 - ma) + 127) / 255;
                        p = (p & 0x00FFFFFFu) | (a << 24);
                    }
                    if (g <= 1 || ma == 255 || (p >> 24) == 0) continue;
                    // The edge: inside the grown shape, outside the cut itself.
                    const Uint32 ga = maskAlpha(0.5f + (mu - 0.5f) / g, 0.5f + (mv - 0.5f) / g);
                    const Uint32 k = ga * (255 - ma) / 255 * ea / 255;
                    if (k == 0) continue;
                    auto mix = [k](Uint32 from, Uint32 to) { return (from * (255 - k) + to * k + 127) / 255; };
                    p = (p & 0xFF000000u) | (mix((p >> 16) & 0xFF, er) << 16) | (mix((p >> 8) & 0xFF, eg) << 8) |
                        mix(p & 0xFF, eb);
                }
            }
        }
        SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_BLEND);
        SDL_Texture* tex = makeTexture(out, false);
        SDL_FreeSurface(out);
        if (!tex) return nullptr;
        slot.tex = Tex{tex, w, h, w, h, frame, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, false, {0, 0, 4096, 4096}, {}, {}, {}};
        texBytes += slot.tex.bytes;
        ++st.textureMisses;
        return &slot.tex;
    }

    // Masked copies of sprites that were not drawn with masks last frame go.
    void dropIdleMasked() {
        for (auto it = maskedCopies.begin(); it != maskedCopies.end();) {
            if (it->second.used != frame) {
                if (it->second.tex.tex) destroyTex(it->second.tex);
                it = maskedCopies.erase(it);
            } else {
                ++it;
            }
        }
    }

    void findMasks() {
        masks.clear();
        for (GameObject* o : e->allObjects(false))
            for (const auto& cp : o->components())
                if (auto* m = as<SpriteMask>(cp.get()); m && m->enabled() && !m->sprite.empty()) {
                    const Vec2 size = m->worldSize(lib.nativeSize(m->sprite));
                    const Affine a = m->transform().localToWorld();
                    auto p = [&](float x, float y) { return worldToTarget(a.apply({x, y, 0})); };
                    const Quad mq{p(-size.x / 2, -size.y / 2), p(-size.x / 2, size.y / 2), p(size.x / 2, size.y / 2),
                                  p(size.x / 2, -size.y / 2)};
                    if (mq.finiteAll()) masks.push_back({m, mq});
                }
    }

    void drawTiled(const std::string& name, const Quad& q, Vec2 size, Vec2 tile, SDL_Color c) {
        const float nx = std::fabs(size.x / tile.x), ny = std::fabs(size.y / tile.y);
        if (!(nx > 0) || !(ny > 0) || std::ceil(nx) * std::ceil(ny) > kMaxTiles) {
            Tex* t = spriteTexture(name, length(q.tr - q.tl), length(q.bl - q.tl));
            if (t) drawQuad(*t, q, {0, 0, t->w, t->h}, c);
            return;
        }
        Tex* t = spriteTexture(name, length(q.tr - q.tl) / nx, length(q.bl - q.tl) / ny);
        if (!t) return;
        for (float j = 0; j < ny; ++j)
            for (float i = 0; i < nx; ++i) {
                const float fu = std::min(1.0f, nx - i), fv = std::min(1.0f, ny - j);  // last tiles are cut
                const float u0 = i / nx, u1 = (i + fu) / nx, v0 = j / ny, v1 = (j + fv) / ny;
                const Quad cell{q.at(u0, v0), q.at(u0, v1), q.at(u1, v1), q.at(u1, v0)};
                const int sw = std::max(1, static_cast<int>(std::lround(fu * static_cast<float>(t->w))));
                const int sh = std::max(1, static_cast<int>(std::lround(fv * static_cast<float>(t->h))));
                drawQuad(*t, cell, {0, t->h - sh, sw, sh}, c);
            }
    }

    // ui: the root canvas of a system that sits in the UI (its particles live in that
    // canvas's space and are drawn over the UI), or nullptr for one in the world.
    void drawParticles(ParticleSystem& ps, Canvas* ui = nullptr) {
        const auto& list = ps.particles();
        if (list.empty()) return;
        Camera* via = ui ? ui->eventCamera() : cam;
        const float unitsPerPixel = via ? via->worldUnitsPerPixel() : 1.0f;
        if (!(unitsPerPixel > 0)) return;
        const float pxPerUnit = ky / unitsPerPixel;
        auto toPixels = [&](Vec3 w) { return ui ? uiToTarget(ui, w) : worldToTarget(w); };
        std::vector<SDL_Vertex> vs;
        std::vector<int> idx;
        vs.reserve(list.size() * 12);
        auto vert = [&](SDL_FPoint p, Color col) {
            vs.push_back({p, sdlColor(col), {0, 0}});
            return static_cast<int>(vs.size() - 1);
        };
        // A fan: centre colour in the middle, rim colour on the outline points.
        auto fan = [&](SDL_FPoint c, const std::vector<SDL_FPoint>& rim, Color mid, Color edge) {
            const int ci = vert(c, mid);
            const int first = static_cast<int>(vs.size());
            for (SDL_FPoint p : rim) vert(p, edge);
            const int n = static_cast<int>(rim.size());
            for (int i = 0; i < n; ++i) idx.insert(idx.end(), {ci, first + i, first + (i + 1) % n});
        };
        auto ring = [&](SDL_FPoint c, float r0, float r1, int n, float turn, Color tint) {
            static const Color rim[3] = {rgb(0xFFB7C9, 0.9f), rgb(0x7FC1E6, 0.9f), rgb(0x86CFB5, 0.9f)};
            const int first = static_cast<int>(vs.size());
            for (int i = 0; i < n; ++i) {
                const float a = static_cast<float>(i) * 2 * kPi / static_cast<float>(n) + turn;
                const float k = std::fmod(static_cast<float>(i) * 3.0f / static_cast<float>(n), 3.0f);
                const int j = static_cast<int>(k);
                const Color ca = rim[j], cb = rim[(j + 1) % 3];
                const float t = k - static_cast<float>(j);
                const Color col = mul({lerp(ca.r, cb.r, t), lerp(ca.g, cb.g, t), lerp(ca.b, cb.b, t), ca.a}, tint);
                vert({c.x + std::cos(a) * r0, c.y + std::sin(a) * r0}, col);
                vert({c.x + std::cos(a) * r1, c.y + std::sin(a) * r1}, col);
            }
            for (int i = 0; i < n; ++i) {
                const int a0 = first + 2 * i, a1 = first + 2 * ((i + 1) % n);
                idx.insert(idx.end(), {a0, a0 + 1, a1 + 1, a0, a1 + 1, a1});
            }
        };
        auto circle = [](SDL_FPoint c, float rad, int n) {
            std::vector<SDL_FPoint> out;
            for (int i = 0; i < n; ++i) {
                const float a = static_cast<float>(i) * 2 * kPi / static_cast<float>(n);
                out.push_back({c.x + std::cos(a) * rad, c.y + std::sin(a) * rad});
            }
            return out;
        };
        for (const Particle& p : list) {
            const SDL_FPoint c = toPixels(p.position);
            const float radius = std::fabs(p.size) * 0.5f * pxPerUnit;
            if (!finite(c) || !(radius > 0.2f) || radius > 4096) continue;
            const float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
            // Fade in over the first tenth of the life, out over the last third.
            const float fade = std::min(1.0f, life / 0.1f) * std::min(1.0f, (1 - life) / 0.33f);
            const float phase = static_cast<float>(static_cast<std::uint64_t>(p.born) % 997) * 0.37f;
            Color tint = p.color;
            tint.a *= fade;
            switch (ps.kind) {
                case ParticleKind::Sparkles: {
                    const float twinkle = 0.55f + 0.45f * std::fabs(std::sin(p.age * 7.0f + phase));
                    const float outer = radius * twinkle, inner = outer * 0.3f;
                    const float spin = p.age * 40.0f + phase * 10.0f;
                    std::vector<SDL_FPoint> rim;
                    for (int i = 0; i < 8; ++i) {
                        const float a = (spin + static_cast<float>(i) * 45.0f) * kDegToRad;
                        const float rr = i % 2 == 0 ? outer : inner;
                        rim.push_back({c.x + std::cos(a) * rr, c.y + std::sin(a) * rr});
                    }
                    fan(c, rim, mul(rgb(0xFFFFFF), tint), mul(rgb(0xFFE8A3), tint));
                    break;
                }
                case ParticleKind::Bubbles: {
                    // A faint body, a rim shimmering pink to sky to mint, and a glint top left.
                    fan(c, circle(c, radius, 20), mul(rgb(0xFFFFFF, 0.10f), tint), mul(rgb(0xDCF1FB, 0.35f), tint));
                    ring(c, radius * 0.84f, radius, 20, phase, tint);
                    const SDL_FPoint h{c.x - radius * 0.38f, c.y - radius * 0.38f};
                    fan(h, circle(h, radius * 0.26f, 10), mul(rgb(0xFFFFFF, 0.95f), tint), mul(rgb(0xFFFFFF, 0.2f), tint));
                    break;
                }
                case ParticleKind::Water: {
                    // A drop with its tail pointing back along its path (screen y is down).
                    float dx = p.velocity.x, dy = -p.velocity.y;
                    const float len = std::sqrt(dx * dx + dy * dy);
                    if (len > 1e-4f) {
                        dx /= len;
                        dy /= len;
                    } else {
                        dx = 0;
                        dy = 1;
                    }
                    const float base = std::atan2(dy, dx);
                    std::vector<SDL_FPoint> rim;
                    for (int i = 0; i <= 8; ++i) {
                        const float a = base - kPi / 2 + static_cast<float>(i) * kPi / 8;
                        rim.push_back({c.x + std::cos(a) * radius, c.y + std::sin(a) * radius});
                    }
                    rim.push_back({c.x - dx * radius * 2.2f, c.y - dy * radius * 2.2f});
                    fan(c, rim, mul(rgb(0xDCF1FB, 0.95f), tint), mul(rgb(0x7FC1E6, 0.9f), tint));
                    const SDL_FPoint h{c.x - radius * 0.3f, c.y - radius * 0.3f};
                    fan(h, circle(h, radius * 0.25f, 8), mul(rgb(0xFFFFFF, 0.9f), tint), mul(rgb(0xFFFFFF, 0.3f), tint));
                    break;
                }
                case ParticleKind::Dust: {
                    const float grown = radius * (1.0f + life);
                    fan(c, circle(c, grown, 16), mul(rgb(0x9C6B4E, 0.45f), tint), mul(rgb(0x9C6B4E, 0.0f), tint));
                    break;
                }
            }
            ++st.particles;
        }
        if (idx.empty()) return;
        flushFill();
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        emitGeometry(nullptr, vs.data(), static_cast<int>(vs.size()), idx.data(), static_cast<int>(idx.size()));
    }

    // What kind a component is, from its class description (a dynamic_cast per component per
    // frame showed up in the frame time).
    template <class T> static T* as(Component* c) { return componentAs<T>(c); }

    struct WorldItem {
        int order;
        std::size_t index;
        SpriteRenderer* sprite;
        ParticleSystem* particles;
    };
    std::vector<WorldItem> items;  // kept between frames for its memory
    // Particle systems on UI objects (a picked friend's sparkles), found by the world pass and
    // drawn over the UI.
    std::vector<std::pair<ParticleSystem*, Canvas*>> uiParticles;

    void drawWorld() {
        using Item = WorldItem;
        items.clear();
        if (!collecting) findMasks();
        std::size_t index = 0;
        for (GameObject* o : aside ? objectsAside() : e->allObjects(false)) {
            int order = 0;
            bool haveOrder = false;
            for (const auto& cp : o->components()) {
                if (auto* sr = as<SpriteRenderer>(cp.get()); sr && sr->enabled()) {
                    items.push_back({sr->sortingOrder, index++, sr, nullptr});
                    if (!haveOrder) order = sr->sortingOrder;
                    haveOrder = true;
                }
            }
            for (const auto& cp : o->components())
                if (auto* ps = as<ParticleSystem>(cp.get()); ps && ps->enabled() && !ps->particles().empty()) {
                    if (collecting) continue;
                    if (Canvas* ui = o->getComponent<RectTransform>() ? Canvas::of(*o) : nullptr) uiParticles.push_back({ps, ui});
                    else items.push_back({order, index++, nullptr, ps});
                }
        }
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.order != b.order ? a.order < b.order : a.index < b.index;
        });
        for (const Item& it : items) {
            if (it.sprite) drawSprite(*it.sprite);
            else drawParticles(*it.particles);
        }
        items.clear();
        if (!collecting) dropIdleMasked();
    }

    // The objects of the scene built aside that a frame would draw (active in its tree).
    std::vector<GameObject*> objectsAside() const {
        std::vector<GameObject*> out;
        std::function<void(GameObject&)> walk = [&](GameObject& o) {
            if (!o.activeSelf()) return;
            out.push_back(&o);
            for (auto& c : o.children()) walk(*c);
        };
        for (GameObject* root : *aside) walk(*root);
        return out;
    }

    // Its camera, chosen as Engine::mainCamera chooses.
    Camera* cameraAside() const {
        Camera* first = nullptr;
        for (GameObject* o : objectsAside())
            if (auto* c = o->getComponent<Camera>(); c && c->enabled()) {
                if (o->tag() == "MainCamera") return c;
                if (!first) first = c;
            }
        return first;
    }

    // The rasters the scene built aside draws first, each once, in drawing order.
    std::vector<SpriteRequest> collectAside(const std::vector<GameObject*>& roots) {
        std::vector<SpriteRequest> out;
        const RenderStats saved = st;
        const auto savedClip = clip;
        Camera* savedCam = cam;
        aside = &roots;
        collecting = &out;
        // What waking does to the layout, parents first as objects wake: a component that fits
        // the scene to the screen does so, a root canvas gets its rectangle and its size for this
        // screen, content positions are placed.
        for (GameObject* o : objectsAside())
            for (const auto& c : o->components())
                if (c->enabled()) c->layoutAside();
        for (GameObject* o : objectsAside()) {
            if (auto* cv = o->getComponent<Canvas>(); cv && cv->isRootCanvas()) {
                if (!o->getComponent<RectTransform>()) o->addComponent<RectTransform>();
                cv->refresh();
            }
            if (const auto* rt = o->getComponent<RectTransform>()) rt->settle();
        }
        cam = cameraAside();
        if (cam && screen.x > 0 && screen.y > 0) drawWorld();
        if (screen.x > 0 && screen.y > 0) drawUi();
        aside = nullptr;
        collecting = nullptr;
        cam = savedCam;
        clip = savedClip;
        st = saved;
        std::vector<SpriteRequest> unique;
        for (SpriteRequest& req : out)
            if (std::find(unique.begin(), unique.end(), req) == unique.end()) unique.push_back(std::move(req));
        return unique;
    }

    // ---- UI ---------------------------------------------------------------------------------

    std::optional<SDL_Rect> clipFor(const UiDrawList::Element& el) {
        if (!el.clip) return std::nullopt;
        float x0 = static_cast<float>(area.x), y0 = static_cast<float>(area.y);
        float x1 = x0 + static_cast<float>(area.w), y1 = y0 + static_cast<float>(area.h);
        for (const UiDrawList::Clip* c = el.clip; c; c = c->outer) {
            const SDL_FRect b = uiQuad(*c->rect, el.canvas, c->rect->rect()).bounds();
            x0 = std::max(x0, b.x);
            y0 = std::max(y0, b.y);
            x1 = std::min(x1, b.x + b.w);
            y1 = std::min(y1, b.y + b.h);
        }
        if (!(x1 > x0) || !(y1 > y0)) return SDL_Rect{area.x, area.y, 0, 0};
        const int ix = static_cast<int>(std::floor(x0)), iy = static_cast<int>(std::floor(y0));
        return SDL_Rect{ix, iy, static_cast<int>(std::ceil(x1)) - ix, static_cast<int>(std::ceil(y1)) - iy};
    }

    void drawImage(const UiDrawList::Element& el, Image& img) {
        Rect rc = el.rect->rect();
        const SDL_Color c = sdlColor(img.color, el.groupAlpha);
        if (c.a == 0 || !(rc.width > 0) || !(rc.height > 0)) return;
        if (!img.sprite.empty() && img.preserveAspect) {
            if (auto n = lib.nativeSize(img.sprite); n && n->x > 0 && n->y > 0) {
                const float k = std::min(rc.width / n->x, rc.height / n->y);
                const Vec2 s{n->x * k, n->y * k};
                rc = {rc.x + (rc.width - s.x) / 2, rc.y + (rc.height - s.y) / 2, s.x, s.y};
            }
        }
        const Quad q = uiQuad(*el.rect, el.canvas, rc);
        if (!q.finiteAll() || !overlaps(q.bounds(), clip ? *clip : area)) return;
        const float fill = img.type == ImageType::Filled ? img.fillAmount() : 1.0f;
        // Covering: the share of the picture the rect shows (1 = all) and where the crop starts.
        float showX = 1, showY = 1, fromX = 0, fromY = 0;
        if (!img.sprite.empty() && img.cover && fill >= 1) {
            if (auto n = lib.nativeSize(img.sprite); n && n->x > 0 && n->y > 0) {
                const float k = std::max(rc.width / n->x, rc.height / n->y);
                showX = std::clamp(rc.width / (n->x * k), 0.0f, 1.0f);
                showY = std::clamp(rc.height / (n->y * k), 0.0f, 1.0f);
                const Vec2 at{clamp01(img.coverAlign.x), clamp01(img.coverAlign.y)};
                fromX = (1 - showX) * at.x;
                fromY = (1 - showY) * (1 - at.y);  // textures run top down
            }
        }
        Tex* t = nullptr;
        if (!img.sprite.empty()) {
            // A covering picture is rasterised only where it shows, at the size it shows.
            const std::array<float, 4> part{fromX, fromY, showX, showY};
            const bool cropped = showX < 1 || showY < 1;
            t = spriteTexture(img.sprite, length(q.tr - q.tl), length(q.bl - q.tl), cropped ? &part : nullptr);
            if (!t) return;
        }
        if (collecting) return;
        ++st.uiElements;
        if (fill <= 0) return;
        const int tw = t ? t->w : 1, th = t ? t->h : 1;
        if (fill >= 1) {
            if (t) drawQuad(*t, q, {0, 0, tw, th}, c);
            else fillQuad(q, c);
            return;
        }
        if (img.fillMethod == FillMethod::Horizontal || img.fillMethod == FillMethod::Vertical) {
            const bool horizontal = img.fillMethod == FillMethod::Horizontal;
            const bool fromFar = img.fillOrigin == 1;  // right, or top
            float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
            if (horizontal) (fromFar ? u0 : u1) = fromFar ? 1 - fill : fill;
            else (fromFar ? v0 : v1) = fromFar ? 1 - fill : fill;
            const Quad part{q.at(u0, v0), q.at(u0, v1), q.at(u1, v1), q.at(u1, v0)};
            if (!t) {
                fillQuad(part, c);
                return;
            }
            const auto px = [](float f, int size) { return static_cast<int>(std::lround(f * static_cast<float>(size))); };
            const SDL_Rect src{px(u0, tw), px(1 - v1, th), std::max(1, px(u1 - u0, tw)), std::max(1, px(v1 - v0, th))};
            drawQuad(*t, part, src, c);
            return;
        }
        drawFan(t ? t->tex : nullptr, tw, th, q, radialFan(img.fillMethod, img.fillOrigin, img.fillClockwise, fill),
                {0, 0, tw, th}, c);
    }

    void drawRawImage(const UiDrawList::Element& el, RawImage& raw) {
        const Rect rc = el.rect->rect();
        const SDL_Color c = sdlColor(raw.color, el.groupAlpha);
        if (c.a == 0 || !(rc.width > 0) || !(rc.height > 0)) return;
        const Quad q = uiQuad(*el.rect, el.canvas, rc);
        if (!q.finiteAll() || !overlaps(q.bounds(), clip ? *clip : area)) return;
        if (collecting) {
            if (!raw.texture.empty() && !isPictureName(raw.texture) && !web::isWebPictureName(raw.texture) &&
                !pictures.count(raw.texture))
                spriteTexture(raw.texture, length(q.tr - q.tl), length(q.bl - q.tl));
            return;
        }
        ++st.uiElements;
        if (raw.texture.empty()) {
            fillQuad(q, c);
            return;
        }
        SDL_Texture* tex = nullptr;
        int tw = 0, th = 0;
        if (isPictureName(raw.texture) || web::isWebPictureName(raw.texture) || pictures.count(raw.texture)) {
            Picture p = picture(raw.texture);
            tex = p.tex;
            tw = p.w;
            th = p.h;
            if (!tex) {
                tex = checkerTexture();
                tw = th = 8;
            }
        } else if (Tex* t = spriteTexture(raw.texture, length(q.tr - q.tl), length(q.bl - q.tl))) {
            tex = t->tex;
            tw = t->w;
            th = t->h;
        }
        if (!tex) return;
        const Rect uv = raw.uvRect();
        auto cl = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
        const float ux0 = cl(uv.x), ux1 = cl(uv.x + uv.width), uy0 = cl(uv.y), uy1 = cl(uv.y + uv.height);
        const SDL_Rect src{static_cast<int>(std::lround(ux0 * static_cast<float>(tw))),
                           static_cast<int>(std::lround((1 - uy1) * static_cast<float>(th))),
                           std::max(1, static_cast<int>(std::lround((ux1 - ux0) * static_cast<float>(tw)))),
                           std::max(1, static_cast<int>(std::lround((uy1 - uy0) * static_cast<float>(th))))};
        drawQuad(tex, tw, th, q, src, c);
    }

    void drawText(const UiDrawList::Element& el, Text& text) {
        if (collecting) return;
        const Rect rc = el.rect->rect();
        const SDL_Color c = sdlColor(text.color, el.groupAlpha);
        if (c.a == 0 || text.text.empty() || !(rc.width > 0) || !(rc.height > 0)) return;
        const Quad full = uiQuad(*el.rect, el.canvas, rc);
        if (!full.finiteAll()) return;
        const float ppuX = length(full.tr - full.tl) / rc.width, ppuY = length(full.bl - full.tl) / rc.height;
        if (!(ppuX > 0) || !(ppuY > 0)) return;
        const int px = static_cast<int>(std::lround(static_cast<float>(std::max(text.fontSize, 1)) * ppuY));
        const int a = static_cast<int>(text.alignment);
        const int hAlign = a % 3, vAlign = a / 3;  // 0 upper/left, 1 middle/centre, 2 lower/right
        Tex* t = textTexture(text.text, false, px, static_cast<int>(std::floor(rc.width * ppuX)), hAlign);
        if (!t) return;
        ++st.uiElements;
        // The text's box in the rect's local units, placed by the alignment.
        const float w = static_cast<float>(t->w) / ppuX, h = static_cast<float>(t->h) / ppuY;
        const float x = hAlign == 0 ? rc.x : hAlign == 1 ? rc.x + (rc.width - w) / 2 : rc.x + rc.width - w;
        const float y = vAlign == 0 ? rc.y + rc.height - h : vAlign == 1 ? rc.y + (rc.height - h) / 2 : rc.y;
        drawQuad(t->tex, t->w, t->h, uiQuad(*el.rect, el.canvas, {x, y, w, h}), {0, 0, t->w, t->h}, c);
    }

    void drawUi() {
        const UiDrawList list = aside ? UiDrawList::build(*aside) : UiDrawList::build(*e);
        list.refreshCanvases();
        if (!list.elements().empty() && !collecting) flushFill();
        for (const auto& el : list.elements()) {
            // Built aside, nothing is live: the walk itself skipped what is inactive.
            if (collecting ? !el.graphic->enabled() : !el.graphic->isActiveAndEnabled()) continue;
            const auto want = clipFor(el);
            setClip(want);
            if (want && (want->w <= 0 || want->h <= 0)) continue;
            if (auto* img = as<Image>(el.graphic)) drawImage(el, *img);
            else if (auto* raw = as<RawImage>(el.graphic)) drawRawImage(el, *raw);
            else if (auto* txt = as<Text>(el.graphic)) drawText(el, *txt);
        }
        setClip(std::nullopt);
        if (collecting) return;
        for (auto [ps, canvas] : uiParticles) drawParticles(*ps, canvas);
        uiParticles.clear();
    }

    // In the bar above a portrait window's game area: the hint to turn the device.
    void drawPortraitHint(int ow, int oh, const SDL_Rect& game) {
        if (opt.portraitHint.empty() || oh <= ow || game.y < 32) return;
        const int px = std::clamp(ow / 16, kMinFontPixels, 96);
        Tex* t = textTexture(opt.portraitHint, false, px, static_cast<int>(ow * 0.9), 1);
        if (!t || !t->tex) return;
        SDL_SetTextureColorMod(t->tex, 0xFF, 0xF6, 0xEC);  // cream on the dark bar
        SDL_SetTextureAlphaMod(t->tex, 255);
        const SDL_Rect dst{(ow - t->w) / 2, std::max(0, (game.y - t->h) / 2), t->w, t->h};
        emitCopy(t->tex, nullptr, dst);
    }

    // ---- debug overlay ------------------------------------------------------------------------

    void drawDebug(double fps) {
        flushFill();
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        if (cam) {
            for (Collider* col : e->findObjectsOfType<Collider>()) {
                if (!col->isActiveAndEnabled()) continue;
                const Affine m = col->transform().localToWorld();
                std::vector<SDL_FPoint> pts;
                for (Vec2 p : col->localOutline()) pts.push_back(worldToTarget(m.apply({p.x, p.y, 0})));
                if (pts.size() < 2) continue;
                pts.push_back(pts.front());
                if (col->receivesPointer) SDL_SetRenderDrawColor(r, 255, 120, 170, 230);
                else SDL_SetRenderDrawColor(r, 60, 190, 150, 230);
                emitLines(pts.data(), static_cast<int>(pts.size()));
            }
        }
        // What the pointer is over: the topmost UI element, else the topmost trigger area.
        const Vec2 ptr = e->pointer().position;
        GameObject* under = e->eventSystem().raycast(ptr);
        if (!under && cam) {
            if (Collider* hit = e->physics().pick(cam->screenToWorld({ptr.x, ptr.y, 0}).xy())) under = &hit->gameObject();
        }
        const SDL_FPoint pt = toTarget(ptr);
        SDL_SetRenderDrawColor(r, 255, 255, 255, 220);
        const SDL_FPoint across[2] = {{pt.x - 6, pt.y}, {pt.x + 6, pt.y}}, down[2] = {{pt.x, pt.y - 6}, {pt.x, pt.y + 6}};
        emitLines(across, 2);
        emitLines(down, 2);
        if (under) debugText(under->path(), pt.x + 10, pt.y + 8);
        if (const Animator* a = animatorUnder(under, pt)) {
            std::string line = "Animator " + a->gameObject().path() + ": ";
            if (a->currentClip().empty()) {
                line += "no clip";
            } else {
                line += fmt::format("{} {:.2f} / {:.2f} s", a->currentClip(), a->clipTime(), a->clipLength());
                if (a->normalizedTime() >= 1 && a->isPlaying(a->currentClip()))
                    line += fmt::format("  pass {}", static_cast<long long>(a->normalizedTime()) + 1);
                if (!a->isPlaying(a->currentClip())) line += "  (ended)";
            }
            if (!a->isActiveAndEnabled()) line += "  (paused)";
            debugText(line, pt.x + 10, pt.y + 26);
        }
        char line[160];
        std::snprintf(line, sizeof line, "%.0f fps   %d sprites   %d ui   %d particles   %zu textures", fps, st.sprites,
                      st.uiElements, st.particles, spriteTexCount() + textTex.size());
        debugText(line, static_cast<float>(area.x) + 8, static_cast<float>(area.y) + 6);
    }

    // The animator under the pointer: on the object the pointer is over or above it, else the
    // one whose sprite or UI rectangle under the pointer is the smallest (highlight rings and
    // glows take no pointer rays, yet they are what one wants to inspect).
    const Animator* animatorUnder(GameObject* under, SDL_FPoint pt) {
        if (under)
            if (const Animator* a = under->getComponentInParent<Animator>()) return a;
        auto inside = [&](const Quad& q, float& size) {
            const SDL_FPoint u = q.br - q.bl, v = q.tl - q.bl, d = pt - q.bl;
            const float det = u.x * v.y - u.y * v.x;
            size = std::fabs(det);
            if (!(size > 0)) return false;
            const float a = (d.x * v.y - d.y * v.x) / det, b = (u.x * d.y - u.y * d.x) / det;
            return a >= 0 && a <= 1 && b >= 0 && b <= 1;
        };
        const Animator* best = nullptr;
        float bestArea = 0;
        for (Animator* a : e->findObjectsOfType<Animator>()) {
            GameObject& o = a->gameObject();
            std::optional<Quad> q;
            if (auto* rt = o.getComponent<RectTransform>()) {
                Canvas* c = o.getComponentInParent<Canvas>();
                q = uiQuad(*rt, c ? c->rootCanvas() : nullptr, rt->rect());
            } else if (auto* sr = o.getComponent<SpriteRenderer>(); sr && cam) {
                const Vec2 size = sr->worldSize(lib.nativeSize(sr->sprite));
                const Affine m = o.transform().localToWorld();
                auto p = [&](float x, float y) { return worldToTarget(m.apply({x, y, 0})); };
                q = Quad{p(-size.x / 2, -size.y / 2), p(-size.x / 2, size.y / 2), p(size.x / 2, size.y / 2),
                         p(size.x / 2, -size.y / 2)};
            }
            float size = 0;
            if (!q || !q->finiteAll() || !inside(*q, size)) continue;
            if (!best || size < bestArea) {
                best = a;
                bestArea = size;
            }
        }
        return best;
    }

    // Takes the stylesheets game code published, when they moved, and frees the textures of
    // the sprites whose stylesheet changed (plain names: the default; "name@s": style s).
    std::uint64_t stylesVersion = 0;
    void syncStyles() {
        const std::uint64_t v = publishedSpriteStylesVersion();
        if (v == stylesVersion) return;
        stylesVersion = v;
        wholeNext = true;
        const SpriteStyles before = lib.styles();
        lib.setStyles(publishedSpriteStyles());
        const SpriteStyles& now = lib.styles();
        if (now == before) return;
        auto css = [](const SpriteStyles& set, std::string_view style) -> const std::string* {
            if (style.empty()) return &set.stylesheet;
            const auto it = set.named.find(style);
            return it == set.named.end() ? nullptr : &it->second;
        };
        for (auto it = spriteTex.begin(); it != spriteTex.end();) {
            const std::string_view style = splitSpriteName(it->first).style;
            if (!lib.lookup(it->first).styled) {
                ++it;
                continue;
            }
            const std::string *a = css(before, style), *b = css(now, style);
            if ((a == nullptr) == (b == nullptr) && (a == nullptr || *a == *b)) {
                ++it;
                continue;
            }
            for (Tex& t : it->second) destroyTex(t);
            it = spriteTex.erase(it);
        }
    }

    // The textures of a scene being prewarmed, made from its rasters as they come in, a few
    // milliseconds' worth after each frame, so its first frame uploads nothing either.
    std::vector<SpriteRequest> texturesAhead;
    void makeTexturesAhead() {
        if (texturesAhead.empty() || !r) return;
        constexpr double kBudgetMs = 3.0;
        const Uint64 start = SDL_GetPerformanceCounter();
        const double perMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
        std::vector<SpriteRequest> later;
        for (std::size_t i = 0; i < texturesAhead.size(); ++i) {
            SpriteRequest& want = texturesAhead[i];
            if (static_cast<double>(SDL_GetPerformanceCounter() - start) / perMs > kBudgetMs) {
                later.insert(later.end(), std::make_move_iterator(texturesAhead.begin() + static_cast<std::ptrdiff_t>(i)),
                             std::make_move_iterator(texturesAhead.end()));
                break;
            }
            const std::array<int, 4> share = shareOf(want);
            auto& list = spriteTex[want.name];
            const bool made = std::any_of(list.begin(), list.end(), [&](const Tex& t) {
                return t.part == share && t.reqW == want.w && t.reqH == want.h;
            });
            if (made) continue;
            bool pending = false;
            SDL_Surface* s = lib.ready(want, &pending);
            if (!s) {
                if (pending) later.push_back(std::move(want));
                continue;
            }
            SDL_Texture* tex = makeTexture(s);
            if (!tex) continue;
            Tex t{tex, want.w, want.h, s->w, s->h, frame, static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h) * 4,
                  allOpaque(s), share, {}, {}, {}};
            texBytes += t.bytes;
            list.push_back(std::move(t));
            lib.release(want);
        }
        texturesAhead = std::move(later);
    }

    // Builds the scene aside (quietly: its real load reports what is wrong with it), lists what
    // its first frame draws at the current screen and hands that to the library's worker.
    Renderer::Prewarm prewarm(Engine& engine, const std::string& scene) {
        Renderer::Prewarm result;
        const SceneProvider& provider = engine.sceneProvider();
        if (!provider) return result;
        SceneBuild build;
        std::string error;
        {
            const SceneLoader::QuietBuilds quiet;
            if (!provider(engine, scene, build, error)) {
                spdlog::debug("pictures of scene '{}' not made ahead: {}", scene, error);
                return result;
            }
        }
        result.built = true;
        std::vector<GameObject*> roots;
        for (auto& root : build.roots) roots.push_back(root.get());
        syncStyles();
        std::vector<SpriteRequest> wanted = collectAside(roots);
        result.rasters = wanted.size();
        // What is already a texture is kept for the scene (marked as drawn now, so it outlives
        // the loading screen) and not drawn again: its raster left the library when it was made.
        std::erase_if(wanted, [&](const SpriteRequest& want) {
            const auto found = spriteTex.find(want.name);
            if (found == spriteTex.end()) return false;
            Tex* t = madeTexture(found->second, static_cast<float>(want.w), static_cast<float>(want.h), shareOf(want));
            if (t) t->used = frame;
            return t != nullptr;
        });
        lib.prefetch(wanted);
        texturesAhead = wanted;
        oldSceneBefore = frame;
        dropOldAt = frame + 2;
        return result;
    }

    void noteChanged(const std::optional<std::vector<SDL_Rect>>& rects) {
        changed.clear();
        if (!r) return;
        if (rects) changed = *rects;
        else changed.push_back(targetRect());
    }

    std::size_t spriteTexCount() const {
        std::size_t n = 0;
        for (auto& [k, list] : spriteTex) n += list.size();
        return n;
    }
};

Renderer::Renderer(SDL_Renderer* target, RendererOptions options)
    : impl_(std::make_unique<Impl>(target, std::move(options))) {

    if (!Image::spriteSizeProvider) {
        SpriteLibrary* lib = &impl_->lib;
        Image::spriteSizeProvider = [lib](const std::string& name) { return lib->nativeSize(name); };
        sizeProviderOwner_ = true;
    }
}

Renderer::~Renderer() {
    if (sizeProviderOwner_) Image::spriteSizeProvider = nullptr;
}

void Renderer::draw(Engine& e, const SDL_Rect& area) {
    Impl& m = *impl_;
    ++m.frame;
    m.syncStyles();
    m.turnedThisFrame = 0;
    m.variantsThisFrame = 0;
    m.st.sprites = m.st.uiElements = m.st.particles = 0;
    m.e = &e;
    m.area = area;
    m.screen = e.screenSize();
    m.kx = m.screen.x > 0 ? static_cast<float>(area.w) / m.screen.x : 1;
    m.ky = m.screen.y > 0 ? static_cast<float>(area.h) / m.screen.y : 1;
    m.cam = e.mainCamera();
    m.clip.reset();
    if (auto& asked = prewarmRequest()) {
        const std::string scene = std::move(*asked);
        asked.reset();
        if (!scene.empty()) m.prewarm(e, scene);
    }
    SDL_RenderSetViewport(m.r, nullptr);
    SDL_RenderSetClipRect(m.r, nullptr);

    SDL_SetRenderDrawBlendMode(m.r, SDL_BLENDMODE_NONE);
    int ow = 0, oh = 0;
    const bool sized = SDL_GetRendererOutputSize(m.r, &ow, &oh) == 0;
    m.outW = sized ? ow : 0;
    m.outH = sized ? oh : 0;
    m.ops.clear();
    m.recording = m.r != nullptr;
    bool whole = !m.partialOn || m.wholeNext || debug_ || !sized;
    if (!sized || area.x != 0 || area.y != 0 || area.w != ow || area.h != oh) {
        whole = true;
        const SDL_Color bars = sdlColor(m.opt.letterbox);
        SDL_SetRenderDrawColor(m.r, bars.r, bars.g, bars.b, 255);
        m.emitClear();
        if (sized) m.drawPortraitHint(ow, oh, area);
    }
    const Color bg = m.cam ? m.cam->backgroundColor : Color{0.98f, 0.92f, 0.95f, 1};
    m.fillColor = sdlColor({bg.r, bg.g, bg.b, 1});
    m.fillPending = true;
    m.setClip(std::nullopt);

    if (m.cam && m.screen.x > 0 && m.screen.y > 0) m.drawWorld();
    if (m.screen.x > 0 && m.screen.y > 0) m.drawUi();
    if (debug_) m.drawDebug(fps_);
    m.flushFill();
    // Overlays that draw through overlayFill/overlayText are part of the list where the game
    // area starts at the target's corner (the headless surface); elsewhere they draw over the
    // frame once it is drawn, and what they covered is drawn again next frame.
    const bool overlaysListed = m.partialOn && area.x == 0 && area.y == 0 && m.r;
    auto overlays = [&] {
        m.overlayDrawn.clear();
        if (m.overlays.empty() || !m.r) return;
        if (overlaysListed) SDL_RenderSetClipRect(m.r, &area);
        else SDL_RenderSetViewport(m.r, &area);
        m.inOverlay = !overlaysListed;
        const auto copy = m.overlays;  // an overlay may remove itself
        for (auto& [id, fn] : copy) {
            SDL_SetRenderDrawBlendMode(m.r, SDL_BLENDMODE_BLEND);
            fn(m.r, {static_cast<float>(area.w), static_cast<float>(area.h)});
        }
        m.inOverlay = false;
        SDL_RenderSetViewport(m.r, nullptr);
    };
    if (overlaysListed) overlays();
    m.recording = false;
    SDL_RenderSetClipRect(m.r, nullptr);
    m.clip.reset();

    // What to draw again (see "the frame's draw list" above).
    const void* scene = e.sceneRoots().empty() ? nullptr : e.sceneRoots().front().get();
    whole = whole || !Impl::same(area, m.lastArea) || ow != m.lastOutW || oh != m.lastOutH || scene != m.lastScene ||
            e.activeSceneIndex() != m.lastSceneIndex || std::memcmp(&m.fillColor, &m.lastFill, sizeof m.fillColor) != 0;
    std::optional<std::vector<SDL_Rect>> rects;
    if (!whole) rects = m.changedRects();
    if (m.r) {
        if (rects) m.playIn(*rects);
        else m.playAll();
        SDL_RenderSetClipRect(m.r, nullptr);
        if (!overlaysListed) overlays();
        if (rects && m.checkOn) {
            const std::vector<Uint32> partial = m.readArea();
            m.playAll();
            SDL_RenderSetClipRect(m.r, nullptr);
            if (!overlaysListed) overlays();
            const std::vector<Uint32> full = m.readArea();
            for (std::size_t i = 0; i < partial.size(); ++i)
                if (partial[i] != full[i]) {
                    ++m.st.redrawMismatches;
                    spdlog::error("renderer: frame {} drawn in part differs from the whole frame at pixel ({}, {}): {:08x}, not {:08x}",
                                  m.frame, static_cast<int>(i) % std::max(1, ow), static_cast<int>(i) / std::max(1, ow), partial[i], full[i]);
                    break;
                }
        }
    }
    long long drawnPixels = 0;
    if (rects) {
        for (const SDL_Rect& rc : *rects) drawnPixels += Impl::areaOf(rc);
        ++m.st.partialFrames;
    } else {
        drawnPixels = Impl::areaOf(m.targetRect());
        ++m.st.wholeFrames;
    }
    m.st.redrawnPixels = drawnPixels;
    m.st.redrawnRects = rects ? static_cast<int>(rects->size()) : 1;
    m.noteChanged(rects);
    m.lastOps.swap(m.ops);
    m.ops.clear();
    m.overlayDrawnLast.swap(m.overlayDrawn);
    m.wholeNext = false;
    m.lastArea = area;
    m.lastOutW = ow;
    m.lastOutH = oh;
    m.lastScene = scene;
    m.lastSceneIndex = e.activeSceneIndex();
    m.lastFill = m.fillColor;
    for (SDL_Texture* t : m.retired) SDL_DestroyTexture(t);
    m.retired.clear();
    if (m.serials.size() > 8192 + 2 * m.lastOps.size()) {
        // Serials of textures long gone; one still alive gets a new serial when next drawn.
        std::unordered_map<SDL_Texture*, std::uint64_t> keep;
        for (const Impl::Op& op : m.lastOps)
            if (op.tex) keep[op.tex] = op.serial;
        m.serials.swap(keep);
    }
    m.makeTexturesAhead();
    m.sweep();
    m.e = nullptr;
    m.cam = nullptr;
}

int Renderer::addOverlay(Overlay overlay) {
    const int id = impl_->nextOverlay++;
    impl_->overlays.emplace_back(id, std::move(overlay));
    return id;
}

void Renderer::removeOverlay(int id) {
    std::erase_if(impl_->overlays, [id](const auto& p) { return p.first == id; });
}

void Renderer::overlayText(const std::string& text, float x, float y, float w, float h, float px, Color color, int align) {
    Impl& m = *impl_;
    if (!m.r || !(w > 0) || !(h > 0) || !(px >= 1)) return;
    Impl::Tex* t = m.textTexture(text, false, static_cast<int>(std::lround(px)), 0, align);
    if (!t || t->w <= 0 || t->h <= 0) return;
    const float k = std::min(1.0f, w / static_cast<float>(t->w));
    const float tw = static_cast<float>(t->w) * k, th = static_cast<float>(t->h) * k;
    const float tx = align == 0 ? x : align == 1 ? x + (w - tw) / 2 : x + w - tw;
    const SDL_Color c = sdlColor(color, 1);
    SDL_SetTextureColorMod(t->tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t->tex, c.a);
    const SDL_FRect dst{tx, y + (h - th) / 2, tw, th};
    m.emitCopyF(t->tex, nullptr, dst);
}

void Renderer::overlayFill(float x, float y, float w, float h) {
    Impl& m = *impl_;
    if (!m.r || !(w > 0) || !(h > 0)) return;
    m.emitFillF(SDL_FRect{x, y, w, h});
}

std::optional<Vec2> Renderer::measureText(const std::string& text, int px, int wrap, int align) {
    Impl& m = *impl_;
    if (text.empty()) return Vec2{0, 0};
    px = std::clamp(px, kMinFontPixels, kMaxFontPixels);
    wrap = std::clamp(wrap, 0, 8192);
    std::string key = text;
    key += '\x1f';
    key += std::to_string(px) + ":" + std::to_string(wrap) + ":" + std::to_string(align);
    if (auto it = m.textSizes.find(key); it != m.textSizes.end()) return it->second;
    TTF_Font* f = m.font(false, px);
    if (!f) return std::nullopt;
    // One line that fits: its own width (a wrapped picture is as wide as its wrap width).
    int lw = 0, lh = 0;
    if (text.find('\n') == std::string::npos && TTF_SizeUTF8(f, text.c_str(), &lw, &lh) == 0 && (wrap == 0 || lw <= wrap))
        return m.textSizes[key] = Vec2{static_cast<float>(lw), static_cast<float>(lh)};
    TTF_SetFontWrappedAlign(f, align == 1 ? TTF_WRAPPED_ALIGN_CENTER : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_LEFT);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap));
    if (!s) return std::nullopt;
    const Vec2 size{static_cast<float>(s->w), static_cast<float>(s->h)};
    SDL_FreeSurface(s);
    if (m.textSizes.size() > 4096) m.textSizes.clear();  // a bound, not a cache policy: sizes are cheap to redo
    return m.textSizes[key] = size;
}

Renderer::Prewarm Renderer::prewarm(Engine& e, const std::string& scene) {
    Impl& m = *impl_;
    // The frame's mapping, for a game area that is the engine's whole screen.
    const Vec2 s = e.screenSize();
    m.e = &e;
    m.screen = s;
    m.area = {0, 0, static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y))};
    m.kx = m.ky = 1;
    m.clip.reset();
    const Prewarm p = m.prewarm(e, scene);
    m.e = nullptr;
    return p;
}

SpriteLibrary& Renderer::sprites() { return impl_->lib; }

RenderStats Renderer::stats() const {
    RenderStats s = impl_->st;
    s.textures = impl_->spriteTexCount() + impl_->textTex.size();
    return s;
}

void Renderer::resetStats() {
    impl_->st.textureHits = impl_->st.textureMisses = impl_->st.textHits = impl_->st.textMisses = 0;
}

void Renderer::dropTextures() { impl_->dropTextures(); }

void Renderer::retarget(SDL_Renderer* target, SDL_Surface* surface) {
    impl_->dropTextures();
    impl_->opt.surface = surface;
    impl_->setTarget(target);
}

const std::vector<SDL_Rect>& Renderer::changedRects() const { return impl_->changed; }

void Renderer::setPartialRedraw(bool on) {
    if (!impl_->redrawFromEnv) impl_->partialOn = on;
    impl_->wholeNext = true;
}

void Renderer::setPicture(const std::string& name, SDL_Surface* surface) {
    Impl& m = *impl_;
    if (auto it = m.pictures.find(name); it != m.pictures.end() && it->second.tex) SDL_DestroyTexture(it->second.tex);
    Impl::Picture p;
    if (auto it = m.pictures.find(name); it != m.pictures.end()) {
        SDL_FreeSurface(it->second.source);
        m.pictures.erase(it);
    }
    if (surface) p.source = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (p.source) {
        SDL_SetSurfaceBlendMode(p.source, SDL_BLENDMODE_BLEND);
        p.w = p.source->w;
        p.h = p.source->h;
    } else if (surface) {
        spdlog::warn("picture \"{}\": cannot be copied ({}); drawing a placeholder", name, SDL_GetError());
    }
    m.pictures[name] = p;
}

}  // namespace spa
