// Drawing a frame of the game into an SDL_Renderer: the one place that knows what the world
// and the UI look like in pixels. The front-ends (platform/frontend.hpp) own the window or
// the off-screen surface; this draws into whatever target they hand over.
//
// A frame, back to front:
//   1. the letter-box bars, then the main camera's background colour over the game area;
//   2. the world through the main camera: sprites (platform/sprite_renderer.hpp) and particle
//      systems, by sortingOrder and then hierarchy order (a particle system sorts as a sprite
//      on its object would, just after it; its order is its object's SpriteRenderer's, else 0);
//   3. the UI over the world, in UiDrawList order (platform/ui.hpp: camera canvases, then
//      overlay canvases, each by sortingOrder and hierarchy), clipped by its masks;
//   4. the debug overlay (trigger areas, the object under the pointer, frames per second);
//   5. the full-screen overlays (simulated ads), last.
//
// Coordinates. The engine's screen (engine.screenSize(), pixels, origin bottom-left, y up)
// is mapped onto the game area (pixels of the target, origin top-left, y down). The
// front-ends keep the two the same size, so one screen pixel is one target pixel.
//
// Pixels are never rasterised per frame. Textures are made from the SpriteLibrary's rasters
// and kept per (sprite, pixel size); a sprite shown within 10 % of a size already made
// (a tween's punch, a slider's fill growing) reuses that texture, scaled, so an animation
// costs a few rasters once instead of one per frame. Textures not used for a while are freed.
// Sprites are drawn with the stylesheets game code published (platform/sprites.hpp): before a
// frame the renderer hands a changed set to its library and frees the textures of the sprites
// whose stylesheet changed.
// Text is rendered once per (string, size, wrap width, alignment) the same way.
//
// Getting a scene's pictures ready (prewarm). Before a scene starts, its file is built aside
// (not live: nothing of it runs), its canvases are laid out for the current screen, and the
// same walk that draws a frame lists each sprite at the pixel size (and part) it will be drawn
// at; the sprite library's worker makes those rasters while the current scene goes on. Game
// code asks for it with prewarmScene(name) (the loading screen, for the scene it leads to); the
// renderer that draws next takes the request. A scene that cannot be built prewarms nothing
// and says nothing (its real load says why). What the scene changes when it starts (a picture
// swapped, an object shown) is drawn at its first frame as before.
//
// Bad content draws something visible and says so once: a missing sprite or picture is the
// magenta checker, a missing font means no text (one log line), never a crash.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Rect;

namespace spa {

class Engine;
class SpriteLibrary;

// The font the UI text is drawn in: the first of these that is on the machine. Andika (Debian
// package fonts-sil-andika) is a font made for children learning to read: round, open letters
// with a single-storey a and g. DejaVu Sans Bold (fonts-dejavu-core) is always there.
inline constexpr const char* kTextFontCandidates[] = {
    "/usr/share/fonts/truetype/andika/Andika-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};
std::filesystem::path defaultTextFont();

// Asks the renderer that draws the next frame to get this scene's pictures ready (see above);
// an empty name takes back a request not yet taken.
void prewarmScene(std::string name);

struct RendererOptions {
    // <contentDir>/sprites holds the sprites; raw images name picture files relative to it.
    std::filesystem::path contentDir;
    // UI text (bold reads best at phone size) and the debug overlay's text.
    std::filesystem::path textFont = defaultTextFont();
    std::filesystem::path debugFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    Color letterbox{0.18f, 0.12f, 0.17f, 1};  // around the game area when the window's shape differs
    // Written in the bar above the game area when the window is taller than wide (empty: none).
    std::string portraitHint;
    // The target keeps its pixels from one frame to the next (an off-screen surface): only
    // what changed is drawn again. A window's back buffer is not kept, so it draws every frame
    // whole. SPA_REDRAW=full|partial|check in the environment overrides this; check draws
    // each partial frame whole as well and counts the frames whose pixels differ.
    bool partialRedraw = false;
    bool checkPartialRedraw = false;
    // The surface a software renderer draws into (the one given to SDL_CreateSoftwareRenderer),
    // when the front-end made it: plain copies of sprites are then blended straight into its
    // pixels, skipping their transparent parts (the same pixels SDL's blitter gives, faster).
    SDL_Surface* surface = nullptr;
};

struct RenderStats {
    std::uint64_t textureHits = 0;    // sprite draws served by a texture already made
    std::uint64_t textureMisses = 0;  // sprite draws that had to make a texture
    std::uint64_t textHits = 0, textMisses = 0;
    std::size_t textures = 0;         // sprite and text textures held now
    int sprites = 0;                  // world sprites drawn in the last frame
    int uiElements = 0;               // UI graphics drawn in the last frame
    int particles = 0;                // particles drawn in the last frame
    std::uint64_t partialFrames = 0;  // frames drawn only where they changed
    std::uint64_t wholeFrames = 0;    // frames drawn whole
    long long redrawnPixels = 0;      // pixels the last frame drew again
    int redrawnRects = 0;             // in so many rectangles
    std::uint64_t redrawMismatches = 0;  // check mode: partial frames unlike the whole frame
    double hitRate() const {
        const auto total = textureHits + textureMisses;
        return total == 0 ? 0.0 : static_cast<double>(textureHits) / static_cast<double>(total);
    }
};

class Renderer {
public:
    // The renderer must outlive this object. While it lives, Image::setNativeSize learns
    // sprite sizes from its sprite library.
    Renderer(SDL_Renderer* target, RendererOptions options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the engine's current state into `area` of the target (pixels, y down).
    void draw(Engine& e, const SDL_Rect& area);

    // Full-screen overlays, drawn last with the game area as the viewport (pixels, origin
    // top-left, y down; `screen` is its size). Returns an id for removeOverlay.
    using Overlay = std::function<void(SDL_Renderer*, Vec2 screen)>;
    int addOverlay(Overlay overlay);
    void removeOverlay(int id);

    // Game-font text for an overlay, inside the box (target pixels, y down, in the overlay's
    // viewport): `px` pixels high, shrunk to fit the box's width, vertically centred;
    // align 0 left, 1 centre, 2 right. Only during an overlay callback.
    void overlayText(const std::string& text, float x, float y, float w, float h, float px, Color color, int align);
    // An overlay's filled rectangle in the current draw colour and blend mode (as
    // SDL_RenderFillRectF). Overlays draw through this and overlayText, so that partial
    // redraws know where they drew. Only during an overlay callback.
    void overlayFill(float x, float y, float w, float h);
    // The pixel size UI text takes in the game font at `px` pixels, wrapped at `wrap` (0: no
    // wrap), as drawn; nullopt when there is no font. Needs no drawing target.
    std::optional<Vec2> measureText(const std::string& text, int px, int wrap, int align);

    void setDebugOverlay(bool on) { debug_ = on; }
    bool debugOverlay() const { return debug_; }
    // What the debug overlay shows as the frame rate (the front-end measures it).
    void setFramesPerSecond(double fps) { fps_ = fps; }

    // Builds the scene aside and has its rasters made for a game area of `screen` pixels (the
    // engine's screen size, which is what the scene will be drawn at); returns what it asked
    // for (empty when the scene cannot be built).
    struct Prewarm {
        bool built = false;
        std::size_t rasters = 0;  // distinct (sprite, size, part) the scene draws first
    };
    Prewarm prewarm(Engine& e, const std::string& scene);

    SpriteLibrary& sprites();
    RenderStats stats() const;
    void resetStats();
    // Frees every texture (a lost render device; the next frame makes them again).
    void dropTextures();
    // Draws into another SDL renderer from now on (the textures of the old one are freed first,
    // while it still lives); `surface` is the new one's, as RendererOptions::surface.
    void retarget(SDL_Renderer* target, SDL_Surface* surface = nullptr);
    // The target rectangles (pixels, y down) the last draw changed: all of the target after a
    // frame drawn whole, none after a partial frame in which nothing moved. A front-end whose
    // target keeps its pixels (a window surface) shows only these again.
    const std::vector<SDL_Rect>& changedRects() const;
    // Whether the target keeps its pixels from frame to frame (RendererOptions::partialRedraw),
    // for a front-end that learns it only once its target is made; SPA_REDRAW still overrides.
    void setPartialRedraw(bool on);

    // A picture for raw images by name, e.g. a screenshot the game took (the surface is copied).
    void setPicture(const std::string& name, SDL_Surface* surface);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool debug_ = false;
    bool sizeProviderOwner_ = false;
    double fps_ = 0;
};

}  // namespace spa
