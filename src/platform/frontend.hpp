// The front-end: where the game's frames go and where its input comes from. One interface,
// two implementations:
//
//   window    an SDL2 window, resizable; the game area keeps the content's reference shape
//             (content/game.json "screen") and is letter-boxed inside the window. Mouse and
//             touch become the engine's one pointer (press, drag, release), in engine screen
//             pixels (origin bottom-left of the game area, y up); the escape key (and a
//             device's back key) is held as key 27; F3 shows or hides the debug overlay.
//             Frames are paced to at most 60 per second (vsync where the driver has it).
//             Two ways to draw (WindowDrawing, chosen once and logged):
//             software  the default: SDL's software renderer draws straight into the window's
//                       own surface (on X11 shared memory), which keeps its pixels, so a frame
//                       draws again and hands to the display only the rectangles that changed,
//                       as the headless surface does; the same pixels as headless. No GL
//                       library is loaded, which matters where GL is itself software (a
//                       virtual display's driver maps tens of MB of compiler and keeps every
//                       texture in main memory) and opens the window far sooner.
//             gpu       SDL's accelerated renderer (OpenGL ...), for a machine with a real GPU
//                       and a large window; the frame is drawn whole every time.
//   headless  SDL's software renderer on a surface the size of the engine's screen: no video
//             or audio device, a fixed frame time, the same pixels on every machine.
//
// The caller runs the loop (src/app): pumpEvents, engine frame of nextFrameSeconds, draw,
// (saveScreenshot), present. Drawing does not change the game, so a headless run may draw
// only the frames it photographs.
#pragma once

#include <functional>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/math.hpp"
#include "platform/renderer.hpp"

struct SDL_Surface;

namespace spa {

class Engine;

enum class WindowDrawing { Software, Gpu };
// "software" / "gpu"; false for anything else.
bool parseWindowDrawing(std::string_view text, WindowDrawing& out);
const char* windowDrawingName(WindowDrawing d);

struct FrontendOptions {
    std::filesystem::path contentDir;  // sprites and pictures come from here
    Vec2 referenceSize{1280, 720};     // the game area's shape, and the window's first size
    std::string title = "Spa Day";
    bool debugOverlay = false;
    double frameTime = 1.0 / 60;       // headless: game time per frame; window: the shortest frame
    bool vsync = true;
    // The window's way to draw; unset: SPA_RENDERER from the environment (software or gpu),
    // else software.
    std::optional<WindowDrawing> drawing;
    RendererOptions renderer;          // its contentDir is taken from above when empty
    // Window: called with the renderer (not drawing anywhere yet) and the game area's size
    // before the window and its drawing device are made, which takes a while (a GL context):
    // the first scene's pictures can be got ready meanwhile (Renderer::prewarm).
    std::function<void(Renderer&, Vec2 gameArea)> beforeWindow;
};

class Frontend {
public:
    virtual ~Frontend();
    Frontend(const Frontend&) = delete;
    Frontend& operator=(const Frontend&) = delete;

    // The most recently made front-end that is still alive, or nullptr.
    static Frontend* current();

    virtual bool isWindow() const = 0;
    // Window: hands pending input to the engine and sizes the engine's screen to the game
    // area; false once the player has closed the window. Headless: nothing to do, true.
    virtual bool pumpEvents(Engine& e) = 0;
    // The real time the next frame stands for: measured (window; at most 0.1 s, so a stall
    // does not make the game jump) or the fixed frame time (headless).
    virtual double nextFrameSeconds() = 0;
    // Draws the engine's current state (not shown yet).
    virtual void draw(Engine& e) = 0;
    // Writes what the last draw produced (the game area only) as a PNG. False with a reason;
    // a file is either written whole or not at all.
    virtual bool saveScreenshot(const std::filesystem::path& file, std::string& error) = 0;
    // Shows the drawn frame and waits for the next frame's turn (window); nothing headless.
    virtual void present() = 0;
    // Frames per second over the last second (window), or 1 / frame time (headless).
    virtual double framesPerSecond() const = 0;

    Renderer& renderer() { return *renderer_; }

    // Asked before a press reaches the game, with the game-area pixel it landed on (origin
    // top-left, as overlays draw) and the area's size; true keeps the press (and its release)
    // from the game. A full-screen ad on top takes presses this way.
    using PressFilter = std::function<bool(Vec2 pixel, Vec2 area)>;
    void setPressFilter(PressFilter filter) { pressFilter_ = std::move(filter); }
    // A press at an engine screen point, through the press filter: the window's clicks and
    // touches and the driver's scripted presses all come this way. True when it reached the
    // game (its release then goes to the game too); false when the filter took it.
    bool press(Engine& e, Vec2 screen);

protected:
    Frontend();
    // Engine screen point (origin bottom-left) through the press filter.
    bool pressTaken(Vec2 screen, Vec2 area) const {
        return pressFilter_ && pressFilter_({screen.x, area.y - screen.y}, area);
    }
    std::unique_ptr<Renderer> renderer_;
    PressFilter pressFilter_;
};

// Null (with the reason in error) when no window can be opened, e.g. without a display.
std::unique_ptr<Frontend> createWindowFrontend(const FrontendOptions& options, std::string& error);
// Null (with the reason) only when the system is out of memory.
std::unique_ptr<Frontend> createHeadlessFrontend(const FrontendOptions& options, std::string& error);

// The size of the game area on a screen of this size: the whole screen from 4:3 to 21:9, else
// the nearest shape in that range, centred, with bars around it (a portrait screen). The
// headless front-end draws a picture of the whole screen with the game in this area when the
// engine's screen size is this area.
Vec2 gameAreaSize(Vec2 screen);

// Writes a surface as a PNG (through a temporary file renamed into place). False with a reason.
bool writePng(SDL_Surface* surface, const std::filesystem::path& file, std::string& error);

}  // namespace spa
