// A picture in the game world: the component that puts a sprite (content/sprites/*.svg) on an
// object, drawn by platform/renderer.hpp through the main camera.
//
// Size. A sprite's world size is `size` (world units) when content gives one, and otherwise
// its native pixel size at kPixelsPerUnit pixels per world unit (a 256 px tool is 2.56 units
// wide). The object's transform then moves, turns and scales that rectangle about its centre;
// a negative scale mirrors it, as flipX / flipY do (both together turn it half around).
// Keeping the size in world units, not pixels, means a scene looks the same on every screen:
// the renderer rasterises each sprite at the pixel size it is shown at.
//
// Masks. A SpriteMask is an invisible shape (its sprite's alpha) that hides, where it lies,
// every sprite whose maskInteraction is VisibleOutsideMask: a bite taken out of food shows
// what lies behind the food. Other sprites ignore masks. The renderer cuts the shapes out of
// the sprite's pixels once per change of the masks over it (see renderer.cpp).
//
// Order. World sprites are drawn back to front by sortingOrder (lower first), then by
// hierarchy order (a later object, or a child, above what comes before it); z is ignored.
#pragma once

#include <optional>
#include <string>

#include "platform/math.hpp"
#include "platform/reflection.hpp"

namespace spa {

// Native sprite pixels per world unit, for sprites without a size of their own.
inline constexpr float kPixelsPerUnit = 100;

enum class SpriteDrawMode {
    Simple = 0,  // the whole sprite stretched over its size
    Tiled = 1,   // repeated at its native size over its size (floors, tiles)
};

enum class SpriteMaskInteraction {
    None = 0,                // masks do not touch this sprite
    VisibleOutsideMask = 1,  // hidden wherever a mask lies over it
};

class SpriteRenderer : public Component {
    SPA_COMPONENT(SpriteRenderer, Component)
public:
    std::string sprite;  // sprite name, e.g. "shared/sponge"
    Color color{1, 1, 1, 1};
    bool flipX = false;
    bool flipY = false;
    int sortingOrder = 0;
    Vec2 size{0, 0};  // world units; [0, 0] = native size at kPixelsPerUnit
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    SpriteMaskInteraction maskInteraction = SpriteMaskInteraction::None;

    static void bind(ClassBuilder<SpriteRenderer>& b);

    void setSprite(const std::string& name) { sprite = name; }
    void setAlpha(float a) { color.a = a; }
    void setFlipX(bool v) { flipX = v; }
    void setFlipY(bool v) { flipY = v; }
    void setSortingOrder(int v) { sortingOrder = v; }

    // The rectangle's size in world units before the transform, given the sprite's native
    // pixel size (nothing when unknown: then a 1 x 1 unit square). Negative or non-finite
    // content sizes count as zero.
    Vec2 worldSize(const std::optional<Vec2>& nativePixels) const;
};

// A shape that hides masked sprites under it (its sprite's alpha: opaque hides fully). Sized
// like a SpriteRenderer: `size` in world units, or the sprite's native size.
class SpriteMask : public Component {
    SPA_COMPONENT(SpriteMask, Component)
public:
    std::string sprite;
    Vec2 size{0, 0};
    static void bind(ClassBuilder<SpriteMask>& b);
    Vec2 worldSize(const std::optional<Vec2>& nativePixels) const;
};

// Registers SpriteRenderer (safe to call more than once).
void registerRenderComponents();

}  // namespace spa
