// The window and headless front-ends (see frontend.hpp).
//
// Input is turned into engine pointer calls here and nowhere else, so the game sees one
// pointer whether a mouse or a finger moves it: SDL's own mouse-from-touch and
// touch-from-mouse copies are switched off, the first finger down owns the pointer until it
// lifts, and a pointer still held when the window loses focus is released where it was (a
// child who switches apps mid-drag does not come back to a tool stuck to nothing).
#include "platform/frontend.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/engine.hpp"
#include "platform/file_write.hpp"
#include "platform/sprites.hpp"

namespace spa {

namespace {

std::vector<Frontend*>& liveFrontends() {
    static std::vector<Frontend*> list;
    return list;
}

RendererOptions rendererOptions(const FrontendOptions& o) {
    RendererOptions r = o.renderer;
    if (r.contentDir.empty()) r.contentDir = o.contentDir;
    return r;
}

Vec2 usableReference(Vec2 ref) {
    if (!(ref.x >= 16 && ref.y >= 16 && ref.x <= 16384 && ref.y <= 16384)) return {1280, 720};
    return ref;
}

// The largest rectangle of the reference's shape inside w x h, centred.
SDL_Rect letterbox(int w, int h, Vec2 ref) {
    if (w <= 0 || h <= 0) return {0, 0, 0, 0};
    const double k = std::min(static_cast<double>(w) / ref.x, static_cast<double>(h) / ref.y);
    const int aw = std::clamp(static_cast<int>(std::lround(ref.x * k)), 1, w);
    const int ah = std::clamp(static_cast<int>(std::lround(ref.y * k)), 1, h);
    return {(w - aw) / 2, (h - ah) / 2, aw, ah};
}

// The game fills the window whatever its shape from 4:3 to 21:9 (cameras keep their height and
// widen, canvases anchor to the edges); only a window beyond that range, such as a portrait
// one, gets bars, around the nearest shape in range.
constexpr double kNarrowestShape = 4.0 / 3.0;
constexpr double kWidestShape = 21.0 / 9.0;
SDL_Rect gameArea(int w, int h) {
    if (w <= 0 || h <= 0) return {0, 0, 0, 0};
    const double shape = std::clamp(static_cast<double>(w) / h, kNarrowestShape, kWidestShape);
    return letterbox(w, h, {static_cast<float>(shape * 1000), 1000});
}

}  // namespace

Vec2 gameAreaSize(Vec2 screen) {
    const SDL_Rect a = gameArea(static_cast<int>(std::lround(screen.x)), static_cast<int>(std::lround(screen.y)));
    if (a.w == static_cast<int>(std::lround(screen.x)) && a.h == static_cast<int>(std::lround(screen.y))) return screen;
    return {static_cast<float>(a.w), static_cast<float>(a.h)};
}

namespace {

// ---- headless ----------------------------------------------------------------------------

class HeadlessFrontend final : public Frontend {
public:
    explicit HeadlessFrontend(const FrontendOptions& o)
        : frameTime_(o.frameTime > 0 && o.frameTime <= 1 ? o.frameTime : 1.0 / 60), ref_(usableReference(o.referenceSize)) {
        RendererOptions ro = rendererOptions(o);
        ro.partialRedraw = true;  // the surface keeps its pixels
        renderer_ = std::make_unique<Renderer>(nullptr, ro);
        renderer_->setDebugOverlay(o.debugOverlay);
        renderer_->setFramesPerSecond(1.0 / frameTime_);
    }
    ~HeadlessFrontend() override {
        if (renderer_) renderer_->retarget(nullptr);
        renderer_.reset();
        release();
    }

    bool isWindow() const override { return false; }
    bool pumpEvents(Engine&) override { return true; }
    double nextFrameSeconds() override { return frameTime_; }
    double framesPerSecond() const override { return 1.0 / frameTime_; }
    void present() override {}

    void draw(Engine& e) override {
        Vec2 s = e.screenSize();
        if (!(s.x >= 1 && s.y >= 1 && s.x <= 16384 && s.y <= 16384)) s = ref_;
        int w = static_cast<int>(std::lround(s.x)), h = static_cast<int>(std::lround(s.y));
        SDL_Rect game{0, 0, w, h};
        // A screen out of the game's range of shapes (portrait): the picture is the whole
        // screen, with the game in its area and the bars around it, as a window shows it.
        if (const SDL_Rect a = gameArea(static_cast<int>(ref_.x), static_cast<int>(ref_.y));
            (a.w != static_cast<int>(ref_.x) || a.h != static_cast<int>(ref_.y)) && a.w == w && a.h == h) {
            game = a;
            w = static_cast<int>(ref_.x);
            h = static_cast<int>(ref_.y);
        }
        if (!surface_ || surface_->w != w || surface_->h != h) {
            if (!resize(w, h)) return;
        }
        renderer_->draw(e, game);
        SDL_RenderFlush(sdl_);
        drawn_ = true;
    }

    bool saveScreenshot(const std::filesystem::path& file, std::string& error) override {
        if (!drawn_ || !surface_) {
            error = "nothing has been drawn yet";
            return false;
        }
        return writePng(surface_, file, error);
    }

private:
    bool resize(int w, int h) {
        renderer_->retarget(nullptr);
        release();
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
        if (!sdl_) {
            spdlog::error("headless drawing: cannot make a {}x{} surface ({})", w, h, SDL_GetError());
            release();
            return false;
        }
        renderer_->retarget(sdl_, surface_);
        return true;
    }
    void release() {
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
        sdl_ = nullptr;
        surface_ = nullptr;
        drawn_ = false;
    }

    double frameTime_;
    Vec2 ref_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    bool drawn_ = false;
};

// ---- window ------------------------------------------------------------------------------

constexpr const char* kWindowIcon = "shell/app_icon";

class WindowFrontend final : public Frontend {
public:
    explicit WindowFrontend(const FrontendOptions& o)
        : ref_(usableReference(o.referenceSize)),
          minFrame_(o.frameTime > 0 && o.frameTime <= 1 ? std::max(o.frameTime, 1.0 / 60) : 1.0 / 60) {}

    bool open(const FrontendOptions& o, std::string& error) {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        const auto t0 = std::chrono::steady_clock::now();
        auto msSince = [&t0] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(); };
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        inited_ = true;
        // Without a display SDL falls back to drivers that draw nowhere; a player would see
        // nothing, so that counts as no window unless someone asked for it by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy") && !(asked && *asked)) {
            error = "cannot open a window: no display found (set DISPLAY or WAYLAND_DISPLAY)";
            return false;
        }
        int w = static_cast<int>(ref_.x), h = static_cast<int>(ref_.y);
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            // The reference's shape at 80 % of what fits on the display: large on a large one,
            // never larger than the screen.
            const double k = std::min(0.8 * usable.w / ref_.x, 0.8 * usable.h / ref_.y);
            w = std::max(1, static_cast<int>(ref_.x * k));
            h = std::max(1, static_cast<int>(ref_.y * k));
        }
        drawing_ = chosenDrawing(o);
        RendererOptions ro = rendererOptions(o);
        ro.partialRedraw = drawing_ == WindowDrawing::Software;  // the window surface keeps its pixels
        renderer_ = std::make_unique<Renderer>(nullptr, ro);
        const double videoUp = msSince();
        if (o.beforeWindow) {
            const SDL_Rect a = gameArea(w, h);
            o.beforeWindow(*renderer_, {static_cast<float>(a.w), static_cast<float>(a.h)});
        }
        const double before = msSince();
        // The window surface as plain memory (X11 shared memory), not a GL texture SDL would
        // otherwise put behind it.
        if (drawing_ == WindowDrawing::Software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        const double made = msSince();
        SDL_SetWindowMinimumSize(window_, 320, 180);
        // The title bar's and task bar's icon is the desktop menu's picture (SDL copies it).
        if (SpriteLibrary icons(o.contentDir / "sprites"); !icons.lookup(kWindowIcon).placeholder)
            if (SDL_Surface* icon = icons.surface(kWindowIcon, 64, 64)) SDL_SetWindowIcon(window_, icon);
        const Uint32 gpuFlags = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        if (drawing_ == WindowDrawing::Gpu) {
            sdl_ = SDL_CreateRenderer(window_, -1, gpuFlags);
            if (!sdl_) {
                spdlog::warn("window: no GPU renderer ({}); drawing with the software renderer", SDL_GetError());
                drawing_ = WindowDrawing::Software;
                drawingAsked_ = false;
                renderer_->setPartialRedraw(true);
            }
        }
        if (drawing_ == WindowDrawing::Software && !attachSurface()) {
            // A video driver without a window surface of its own (Wayland's, in SDL 2): the GPU
            // renderer is the only way to draw there.
            spdlog::warn("window: no window surface to draw into ({}); drawing with the GPU", SDL_GetError());
            drawing_ = WindowDrawing::Gpu;
            drawingAsked_ = false;
            renderer_->setPartialRedraw(false);  // a back buffer is not kept
            sdl_ = SDL_CreateRenderer(window_, -1, gpuFlags);
            if (!sdl_) {
                error = std::string("cannot draw into the window: ") + SDL_GetError();
                return false;
            }
        }
        spdlog::debug("window: opened in {:.0f} ms (video {:.0f}, before the window {:.0f}, window {:.0f}, "
                      "icon and drawing {:.0f})",
                      msSince(), videoUp, before - videoUp, made - before, msSince() - made);
        if (drawing_ == WindowDrawing::Gpu) {
            renderer_->retarget(sdl_);
            SDL_RendererInfo info;
            const char* name = SDL_GetRendererInfo(sdl_, &info) == 0 ? info.name : "?";
            spdlog::info("window: {}x{}, drawing with the GPU ({}), whole frames ({})", w, h, name,
                         drawingAsked_ ? "asked for" : "no window surface here");
        } else {
            spdlog::info("window: {}x{}, drawing with the software renderer into the window surface, only what changed ({})",
                         w, h, drawingAsked_ ? "asked for" : "the default; --renderer gpu or SPA_RENDERER=gpu draws with the GPU");
        }
        renderer_->setDebugOverlay(o.debugOverlay);
        updateArea();
        last_ = SDL_GetPerformanceCounter();
        deadline_ = last_;
        fpsStart_ = last_;
        return true;
    }

    ~WindowFrontend() override {
        logDrawCost();
        if (renderer_) renderer_->retarget(nullptr);
        renderer_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        sdl_ = nullptr;
        if (window_) SDL_DestroyWindow(window_);
        if (inited_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }

    bool isWindow() const override { return true; }
    double framesPerSecond() const override { return fps_; }

    bool pumpEvents(Engine& e) override {
        updateArea();
        e.setScreenSize({static_cast<float>(area_.w), static_cast<float>(area_.h)});
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle(e, ev);
        return !closed_;
    }

    double nextFrameSeconds() override {
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
        last_ = now;
        return std::clamp(dt, 0.0, 0.1);
    }

    void draw(Engine& e) override {
        drawStart_ = SDL_GetPerformanceCounter();
        renderer_->setFramesPerSecond(fps_);
        renderer_->draw(e, area_);
        drawn_ = true;
        // Everything drawn since the last present goes to the display with it: a frame drawn
        // between two presents (the camera button's picture) changed the surface too.
        if (drawing_ == WindowDrawing::Software) {
            const std::vector<SDL_Rect>& rects = renderer_->changedRects();
            shown_.insert(shown_.end(), rects.begin(), rects.end());
            if (shown_.size() > kMaxShownRects) {
                shown_.clear();
                showWhole_ = true;
            }
        }
    }

    bool saveScreenshot(const std::filesystem::path& file, std::string& error) override {
        if (!drawn_ || area_.w <= 0 || area_.h <= 0) {
            error = "nothing has been drawn yet";
            return false;
        }
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, area_.w, area_.h, 24, SDL_PIXELFORMAT_RGB24);
        if (!s) {
            error = std::string("out of memory: ") + SDL_GetError();
            return false;
        }
        bool ok = SDL_RenderReadPixels(sdl_, &area_, SDL_PIXELFORMAT_RGB24, s->pixels, s->pitch) == 0;
        if (!ok) error = std::string("cannot read the window's pixels: ") + SDL_GetError();
        else ok = writePng(s, file, error);
        SDL_FreeSurface(s);
        return ok;
    }

    void present() override {
        if (drawing_ == WindowDrawing::Software) showChanged();
        else SDL_RenderPresent(sdl_);
        if (drawn_ && drawStart_) noteDrawCost(SDL_GetPerformanceCounter() - drawStart_);
        drawn_ = false;
        // At most one frame per minFrame_: vsync may already have waited, a virtual display
        // does not.
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        const auto period = static_cast<Uint64>(minFrame_ * freq);
        deadline_ += period;
        Uint64 now = SDL_GetPerformanceCounter();
        if (now > deadline_ + period) deadline_ = now;  // late: start counting again from now
        while (now < deadline_) {
            const double left = static_cast<double>(deadline_ - now) / freq;
            if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000));
            now = SDL_GetPerformanceCounter();
        }
        ++framesCounted_;
        const double since = static_cast<double>(now - fpsStart_) / freq;
        if (since >= 1.0) {
            fps_ = static_cast<double>(framesCounted_) / since;
            framesCounted_ = 0;
            fpsStart_ = now;
        }
    }

private:
    WindowDrawing chosenDrawing(const FrontendOptions& o) {
        drawingAsked_ = true;
        if (o.drawing) return *o.drawing;
        if (const char* env = std::getenv("SPA_RENDERER"); env && *env) {
            WindowDrawing d;
            if (parseWindowDrawing(env, d)) return d;
            spdlog::warn("SPA_RENDERER={}: not software or gpu; drawing with the software renderer", env);
        }
        drawingAsked_ = false;
        return WindowDrawing::Software;
    }

    // (Again) the software renderer on the window's surface, which SDL makes anew when the
    // window's size changes; the textures of the old renderer go first.
    bool attachSurface() {
        if (renderer_) renderer_->retarget(nullptr);
        if (sdl_) SDL_DestroyRenderer(sdl_);
        sdl_ = nullptr;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface) sdl_ = SDL_CreateSoftwareRenderer(surface);
        if (!sdl_) return false;
        surfaceW_ = surface->w;
        surfaceH_ = surface->h;
        showWhole_ = true;
        renderer_->retarget(sdl_);
        return true;
    }

    // The drawn rectangles to the display (the whole surface after it was made or uncovered).
    void showChanged() {
        SDL_RenderFlush(sdl_);
        if (showWhole_) SDL_UpdateWindowSurface(window_);
        else if (!shown_.empty()) SDL_UpdateWindowSurfaceRects(window_, shown_.data(), static_cast<int>(shown_.size()));
        showWhole_ = false;
        shown_.clear();
    }

    // What drawing a frame and handing it to the display cost (not the wait for the next frame's
    // turn), logged when the window closes: the figure that says whether the window keeps up.
    void noteDrawCost(Uint64 ticks) {
        const double ms = static_cast<double>(ticks) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
        ++framesDrawn_;
        if (ms > 50) spdlog::debug("window: frame {} took {:.0f} ms to draw and show", framesDrawn_, ms);
        if (drawCosts_.size() < kDrawCostsKept) drawCosts_.push_back(static_cast<float>(ms));
        else drawCosts_[drawCostNext_++ % kDrawCostsKept] = static_cast<float>(ms);
    }
    void logDrawCost() {
        if (drawCosts_.empty()) return;
        std::vector<float> v = drawCosts_;
        std::sort(v.begin(), v.end());
        auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))]; };
        spdlog::info("window: drawing and showing a frame took {:.2f} ms median, {:.2f} ms at the 99th percentile, "
                     "{:.2f} ms at most (last {} frames at {}x{})",
                     at(0.5), at(0.99), v.back(), v.size(), area_.w, area_.h);
    }

    // The software target follows the window's size (before a frame is drawn at the new one).
    void followWindowSize() {
        if (drawing_ != WindowDrawing::Software || !window_) return;
        int pw = 0, ph = 0;
        SDL_GetWindowSizeInPixels(window_, &pw, &ph);
        if ((pw == surfaceW_ && ph == surfaceH_) || pw <= 0 || ph <= 0) return;
        if (!attachSurface()) spdlog::error("window: cannot draw into the resized window ({})", SDL_GetError());
    }

    void updateArea() {
        followWindowSize();
        if (!sdl_) return;
        int ow = 0, oh = 0;
        if (SDL_GetRendererOutputSize(sdl_, &ow, &oh) != 0) return;
        area_ = gameArea(ow, oh);
        if (area_.w <= 0 || area_.h <= 0) area_ = {0, 0, 1, 1};  // minimised
    }

    // Window coordinates (points, y down) to engine screen pixels (y up); inside tells whether
    // the point is on the game area rather than a letter-box bar.
    Vec2 toScreen(float wx, float wy, bool* inside = nullptr) const {
        int ww = 1, wh = 1, ow = 1, oh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(sdl_, &ow, &oh);
        const float px = wx * static_cast<float>(ow) / static_cast<float>(std::max(ww, 1));
        const float py = wy * static_cast<float>(oh) / static_cast<float>(std::max(wh, 1));
        float x = px - static_cast<float>(area_.x);
        float y = static_cast<float>(area_.h) - (py - static_cast<float>(area_.y));
        if (inside) *inside = x >= 0 && y >= 0 && x < static_cast<float>(area_.w) && y < static_cast<float>(area_.h);
        x = std::clamp(x, 0.0f, static_cast<float>(area_.w) - 1);
        y = std::clamp(y, 0.0f, static_cast<float>(area_.h) - 1);
        return {x, y};
    }

    Vec2 fingerToScreen(float nx, float ny, bool* inside = nullptr) const {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        return toScreen(nx * static_cast<float>(ww), ny * static_cast<float>(wh), inside);
    }

    void release(Engine& e) {
        if (mouseHeld_ || finger_) e.pointerUp(lastPointer_);
        mouseHeld_ = false;
        finger_.reset();
    }

    void handle(Engine& e, const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                closed_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release(e);
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_RESTORED)
                    showWhole_ = true;  // what the display lost is in the surface still
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    updateArea();
                    e.setScreenSize({static_cast<float>(area_.w), static_cast<float>(area_.h)});
                }
                break;
            case SDL_RENDER_DEVICE_RESET:
            case SDL_RENDER_TARGETS_RESET:
                renderer_->dropTextures();
                break;
            case SDL_MOUSEBUTTONDOWN: {
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                if (mouseHeld_ || finger_) break;
                bool inside = false;
                const Vec2 p = toScreen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y), &inside);
                if (!inside || !press(e, p)) break;
                mouseHeld_ = true;
                lastPointer_ = p;
                break;
            }
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID || finger_) break;
                lastPointer_ = toScreen(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
                e.pointerMove(lastPointer_);
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || !mouseHeld_) break;
                lastPointer_ = toScreen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
                mouseHeld_ = false;
                e.pointerUp(lastPointer_);
                break;
            case SDL_FINGERDOWN: {
                if (finger_ || mouseHeld_) break;  // one pointer: later fingers are ignored
                bool inside = false;
                const Vec2 p = fingerToScreen(ev.tfinger.x, ev.tfinger.y, &inside);
                if (!inside || !press(e, p)) break;
                finger_ = ev.tfinger.fingerId;
                lastPointer_ = p;
                break;
            }
            case SDL_FINGERMOTION:
                if (!finger_ || *finger_ != ev.tfinger.fingerId) break;
                lastPointer_ = fingerToScreen(ev.tfinger.x, ev.tfinger.y);
                e.pointerMove(lastPointer_);
                break;
            case SDL_FINGERUP:
                if (!finger_ || *finger_ != ev.tfinger.fingerId) break;
                lastPointer_ = fingerToScreen(ev.tfinger.x, ev.tfinger.y);
                finger_.reset();
                e.pointerUp(lastPointer_);
                break;
            case SDL_KEYDOWN:
                if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK) e.setKeyHeld(27, true);
                if (ev.key.keysym.sym == SDLK_F3 && !ev.key.repeat) renderer_->setDebugOverlay(!renderer_->debugOverlay());
                break;
            case SDL_KEYUP:
                if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK) e.setKeyHeld(27, false);
                break;
            default:
                break;
        }
    }

    Vec2 ref_;
    double minFrame_;
    WindowDrawing drawing_ = WindowDrawing::Software;
    bool drawingAsked_ = false;  // by the options or the environment, not the default
    int surfaceW_ = 0, surfaceH_ = 0;  // software: the window surface drawn into
    bool showWhole_ = true;
    std::vector<SDL_Rect> shown_;  // drawn since the last present
    static constexpr std::size_t kMaxShownRects = 256;
    static constexpr std::size_t kDrawCostsKept = 1 << 16;
    std::vector<float> drawCosts_;
    std::size_t drawCostNext_ = 0;
    std::uint64_t framesDrawn_ = 0;
    Uint64 drawStart_ = 0;
    bool inited_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    SDL_Rect area_{0, 0, 1, 1};
    bool closed_ = false;
    bool drawn_ = false;
    bool mouseHeld_ = false;
    std::optional<SDL_FingerID> finger_;
    Vec2 lastPointer_{};
    Uint64 last_ = 0, deadline_ = 0, fpsStart_ = 0;
    int framesCounted_ = 0;
    double fps_ = 0;
};

}  // namespace

bool parseWindowDrawing(std::string_view text, WindowDrawing& out) {
    if (text == "software") out = WindowDrawing::Software;
    else if (text == "gpu") out = WindowDrawing::Gpu;
    else return false;
    return true;
}

const char* windowDrawingName(WindowDrawing d) { return d == WindowDrawing::Gpu ? "gpu" : "software"; }

Frontend::Frontend() { liveFrontends().push_back(this); }

Frontend::~Frontend() { std::erase(liveFrontends(), this); }

bool Frontend::press(Engine& e, Vec2 screen) {
    if (pressTaken(screen, e.screenSize())) return false;
    e.pointerDown(screen);
    return true;
}

Frontend* Frontend::current() { return liveFrontends().empty() ? nullptr : liveFrontends().back(); }

std::unique_ptr<Frontend> createWindowFrontend(const FrontendOptions& options, std::string& error) {
    auto fe = std::make_unique<WindowFrontend>(options);
    if (!fe->open(options, error)) return nullptr;
    return fe;
}

std::unique_ptr<Frontend> createHeadlessFrontend(const FrontendOptions& options, std::string& /*error*/) {
    return std::make_unique<HeadlessFrontend>(options);
}

// Pictures go through replaceFile: a regular file or a new name only, written whole or not at all.
bool writePng(SDL_Surface* surface, const std::filesystem::path& file, std::string& error) {
    if (!surface) {
        error = "no picture to write";
        return false;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    if (!rgb) {
        error = std::string("cannot convert the picture: ") + SDL_GetError();
        return false;
    }
    const bool ok = replaceFile(
        file,
        [&](std::FILE* fp, std::string& why) {
            SDL_RWops* rw = SDL_RWFromFP(fp, SDL_FALSE);
            if (!rw || IMG_SavePNG_RW(rgb, rw, 0) != 0) {
                why = IMG_GetError();
                if (rw) SDL_RWclose(rw);
                return false;
            }
            SDL_RWclose(rw);  // leaves the file open: replaceFile closes it
            return true;
        },
        error);
    SDL_FreeSurface(rgb);
    if (!ok && error.rfind("needs a file name", 0) == 0) error = "a screenshot " + error;
    return ok;
}

}  // namespace spa
