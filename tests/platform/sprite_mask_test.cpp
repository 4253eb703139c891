// Sprite masks: a mask hides masked sprites where it lies (what is behind shows through),
// leaves other sprites alone, follows its moves and is forgotten when it goes; the cut copy
// is made once per change, not per frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/renderer.hpp"
#include "platform/sprite_renderer.hpp"

namespace spa {
namespace {

// At 10 pixels a world unit this is a view of 16 x 9 units around the origin, so a 12 x 8 block
// fits in it with a margin on every side.
constexpr int kMaskW = 160, kMaskH = 90;

struct MaskRgb {
    int r = 0, g = 0, b = 0;
};
// Compares channel by channel with a tolerance, since a colour given as floats need not come back
// as the exact byte: 0.63 x 255 is 160.65, checked against 160. The colours told apart in these
// tests differ by far more than 16 in some channel.
bool nearMask(MaskRgb a, MaskRgb b, int tol = 16) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class SpriteMaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerRenderComponents();
        engine.setScreenSize({kMaskW, kMaskH});
        GameObject& cam = engine.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setLocalPosition({0, 0, -10});
        camera = &cam.addComponent<Camera>();
        camera->orthographicSize = 4.5f;  // 10 pixels a world unit
        camera->backgroundColor = {1, 1, 1, 1};
        surface = SDL_CreateRGBSurfaceWithFormat(0, kMaskW, kMaskH, 32, SDL_PIXELFORMAT_ARGB8888);
        // The software renderer draws into plain memory, so at() can read the finished pixels
        // straight from `surface` and no window is needed.
        sdl = SDL_CreateSoftwareRenderer(surface);
        RendererOptions o;
        o.contentDir = std::filesystem::path(SPA_TEST_DATA) / "golden";
        renderer = std::make_unique<Renderer>(sdl, o);
    }
    // The reverse of the order in SetUp: the Renderer was built on `sdl`, and `sdl` draws into
    // `surface`, so each goes before what it uses.
    void TearDown() override {
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    // Hands back the component, not the object, so that a test can set its maskInteraction. A
    // higher `order` is drawn over a lower one.
    SpriteRenderer& block(Vec2 pos, Vec2 size, Color c, int order) {
        GameObject& o = engine.createObject("Block");
        o.transform().setLocalPosition({pos.x, pos.y, 0});
        auto& sr = o.addComponent<SpriteRenderer>();
        sr.sprite = "block";
        sr.size = size;
        sr.color = c;
        sr.sortingOrder = order;
        return sr;
    }
    // Hands back the object, so that a test can move it, destroy it or fetch its SpriteMask.
    GameObject& mask(Vec2 pos, float side) {
        GameObject& o = engine.createObject("Bite");
        o.transform().setLocalPosition({pos.x, pos.y, 0});
        auto& m = o.addComponent<SpriteMask>();
        m.sprite = "block";
        m.size = {side, side};
        return o;
    }
    void draw() {
        engine.runFrameSeconds(1.0 / 60);
        renderer->draw(engine, SDL_Rect{0, 0, kMaskW, kMaskH});
        // SDL may queue draw calls; without the flush at() could read the surface before they have
        // reached it.
        SDL_RenderFlush(sdl);
    }
    MaskRgb at(float x, float y) {
        const Vec2 s = camera->worldToScreen({x, y, 0});
        // Screen y counts up from the bottom and surface rows count down from the top, hence the
        // flip. World (1.5, 1.5) is screen (95, 60), which is column 95 of row 90 - 1 - 60 = 29.
        const int px = static_cast<int>(s.x), py = static_cast<int>(kMaskH - 1 - s.y);
        Uint32 v = 0;
        std::memcpy(&v, static_cast<const Uint8*>(surface->pixels) + py * surface->pitch + px * 4, 4);
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(v, surface->format, &r, &g, &b);
        return {r, g, b};
    }

    Engine engine;
    Camera* camera = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;
};

TEST_F(SpriteMaskTest, AMaskShowsWhatIsBehindTheMaskedSprite) {
    const MaskRgb plate{0, 0, 255}, food{255, 0, 0}, sign{0, 160, 0};
    block({0, 0}, {12, 8}, {0, 0, 1, 1}, 0);
    SpriteRenderer& f = block({0, 0}, {6, 6}, {1, 0, 0, 1}, 1);
    f.maskInteraction = SpriteMaskInteraction::VisibleOutsideMask;
    block({5, 3}, {2, 2}, {0, 0.63f, 0, 1}, 2);  // unmasked, over the food's corner
    draw();
    EXPECT_TRUE(nearMask(at(1.5f, 1.5f), food));
    // Side 2 around 1.5 covers 0.5 to 2.5 on both axes, well inside the food's -3 to 3. The point
    // (-1.5, -1.5) is therefore food both before and after this bite.
    GameObject& bite = mask({1.5f, 1.5f}, 2);
    mask({5, 3}, 1);  // over the unmasked sprite: it stays
    draw();
    EXPECT_TRUE(nearMask(at(1.5f, 1.5f), plate)) << "the plate shows through the bite";
    EXPECT_TRUE(nearMask(at(-1.5f, -1.5f), food));
    EXPECT_TRUE(nearMask(at(5, 3), sign));
    EXPECT_TRUE(nearMask(at(5, 0), plate));
    // The mask moves: the bite goes with it.
    bite.transform().setLocalPosition({-1.5f, -1.5f, 0});
    draw();
    EXPECT_TRUE(nearMask(at(1.5f, 1.5f), food));
    EXPECT_TRUE(nearMask(at(-1.5f, -1.5f), plate));
    // Gone: the food is whole again.
    engine.destroy(bite);
    draw();
    EXPECT_TRUE(nearMask(at(-1.5f, -1.5f), food));
}

TEST_F(SpriteMaskTest, AnEdgeIsDrawnOnTheSpriteAlongTheCutOnly) {
    // A white food: the sprite's colour multiplies its pixels, the edge's included.
    const MaskRgb plate{0, 0, 255}, food{255, 255, 255}, edge{0, 255, 0};
    block({0, 0}, {12, 8}, {0, 0, 1, 1}, 0);
    SpriteRenderer& f = block({0, 0}, {6, 6}, {1, 1, 1, 1}, 1);
    f.maskInteraction = SpriteMaskInteraction::VisibleOutsideMask;
    // The mask spans x from 2 to 4 while the food ends at x = 3, so half of the mask lies on the
    // food and half beyond it.
    GameObject& bite = mask({3, 0}, 2);  // over the food's right edge
    auto& m = *bite.getComponent<SpriteMask>();
    m.edgeColor = {0, 1, 0, 1};
    // Outside the cut the edge reaches 0.4 further: from 1.6 to 2 on the left, where 1.8 samples
    // its middle. On the right it would be 4 to 4.4, but there is no food there, so the sample at
    // 4.2 must still be plate.
    m.edgeWidth = 0.4f;
    draw();
    EXPECT_TRUE(nearMask(at(3, 0), plate)) << "cut";
    EXPECT_TRUE(nearMask(at(1.8f, 0), edge)) << "the edge on the food, just outside the cut";
    EXPECT_TRUE(nearMask(at(4.2f, 0), plate)) << "no edge off the food";
    EXPECT_TRUE(nearMask(at(0, 0), food));
}

TEST_F(SpriteMaskTest, TheCutCopyIsMadeOncePerChange) {
    SpriteRenderer& f = block({0, 0}, {6, 6}, {1, 0, 0, 1}, 1);
    f.maskInteraction = SpriteMaskInteraction::VisibleOutsideMask;
    mask({1, 1}, 2);
    draw();
    // The first draw fills the caches and has misses of its own; they are cleared here so that the
    // counts below belong to the later frames.
    renderer->resetStats();
    for (int i = 0; i < 5; ++i) draw();
    EXPECT_EQ(renderer->stats().textureMisses, 0u) << "an unchanged bite is drawn from the kept copy";
    mask({-1, -1}, 2);
    draw();
    // The second mask changes the cut, which costs one new texture in the frame that first shows
    // it.
    EXPECT_EQ(renderer->stats().textureMisses, 1u);
}

}  // namespace
}  // namespace spa
