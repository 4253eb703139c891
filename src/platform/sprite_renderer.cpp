/*
 * Binds the sprite and mask components' fields and operations to string names, and works out their
 * size in world units. Both worldSize methods go through one helper, so a mask and a sprite given
 * equal sizes cover equal rectangles. The caller supplies the native pixel size; no art is read
 * here.
 */
#include "platform/sprite_renderer.hpp"

#include <cmath>
#include <optional>

namespace spa {

void SpriteRenderer::bind(ClassBuilder<SpriteRenderer>& b) {
    b.field("sprite", &SpriteRenderer::sprite).naming(Names::Sprite)
        .field("color", &SpriteRenderer::color)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .field("sortingOrder", &SpriteRenderer::sortingOrder)
        .field("size", &SpriteRenderer::size)
        .field("drawMode", &SpriteRenderer::drawMode, {{"Simple", 0}, {"Tiled", 1}})
        .field("maskInteraction", &SpriteRenderer::maskInteraction, {{"None", 0}, {"VisibleOutsideMask", 1}});
    // Size, draw mode and mask interaction are bound as fields only, with no operation.
    b.op("setSprite", &SpriteRenderer::setSprite)
        .op("setAlpha", &SpriteRenderer::setAlpha)
        .op("setFlipX", &SpriteRenderer::setFlipX)
        .op("setFlipY", &SpriteRenderer::setFlipY)
        .op("setSortingOrder", &SpriteRenderer::setSortingOrder);
}

namespace {
Vec2 spriteWorldSize(Vec2 size, const std::optional<Vec2>& nativePixels) {
    // NaN, infinity and negatives become 0, which below means "side not given".
    auto usable = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
    const Vec2 s{usable(size.x), usable(size.y)};
    if (s.x > 0 && s.y > 0) return s;
    Vec2 n{1, 1};
    // One unusable native side discards both, leaving the 1 x 1 square and its even proportions.
    if (nativePixels && usable(nativePixels->x) > 0 && usable(nativePixels->y) > 0)
        n = {nativePixels->x / kPixelsPerUnit, nativePixels->y / kPixelsPerUnit};
    // One side given: keep the sprite's proportions.
    if (s.x > 0) return {s.x, s.x * n.y / n.x};
    // Size {0, 2} with 256 x 128 native pixels: n is {2.56, 1.28}, giving {4, 2}.
    if (s.y > 0) return {s.y * n.x / n.y, s.y};
    return n;
}
}  // namespace

Vec2 SpriteRenderer::worldSize(const std::optional<Vec2>& nativePixels) const { return spriteWorldSize(size, nativePixels); }

void SpriteMask::bind(ClassBuilder<SpriteMask>& b) {
    b.field("sprite", &SpriteMask::sprite).naming(Names::Sprite).field("size", &SpriteMask::size);
}

Vec2 SpriteMask::worldSize(const std::optional<Vec2>& nativePixels) const { return spriteWorldSize(size, nativePixels); }

void registerRenderComponents() {
    Registry::instance().add<SpriteRenderer>();
    Registry::instance().add<SpriteMask>();
}

}  // namespace spa
