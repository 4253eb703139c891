// PixelRuns against SDL's own blit: the same pixels, exactly, wherever the copy lands.
#include "platform/pixel_runs.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace spa {
namespace {

// Draws the same picture or fill twice, once through PixelRuns and once through SDL, on two
// ARGB8888 surfaces that start with equal backgrounds. The tests then count the pixels whose whole
// 32-bit value differs, alpha included, and expect none. Blends are held against SDL_BlitSurface,
// stretches and fills against SDL's software renderer. Pictures and many backgrounds come from
// seeded generators, the rest from formulas that sweep alphas and colours. The last test covers
// surfaces in another format and a null one.
SDL_Surface* argb(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888); }
// The pitch counts bytes and may exceed four times the width, so the row offset is added to a byte
// pointer before the cast to 32-bit pixels. Nothing checks the range: x and y must lie on the
// surface.
std::uint32_t& at(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}

// A picture as sprites are: runs of transparent, opaque and soft pixels of every alpha.
SDL_Surface* picture(int w, int h, std::mt19937& rng) {
    // The caller owns the returned surface and frees it.
    SDL_Surface* s = argb(w, h);
    std::uniform_int_distribution<int> any(0, 255), len(1, 9), kind(0, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            // One kind is drawn per run: 0 is transparent, 1 is opaque, and 2 takes a fresh alpha
            // for each of its pixels.
            const int k = kind(rng);
            // A run is 1 to 9 pixels long and is cut at the end of the row. This loop moves x on,
            // which is why the loop around it has no step of its own.
            for (int n = len(rng); n > 0 && x < w; --n, ++x) {
                const std::uint32_t a = k == 0 ? 0 : k == 1 ? 255 : static_cast<std::uint32_t>(any(rng));
                // Transparent pixels get a random colour too, so a copy that let colour through at
                // alpha 0 would show up as a difference.
                at(s, x, y) = (a << 24) | static_cast<std::uint32_t>(any(rng) << 16 | any(rng) << 8 | any(rng));
            }
        }
    return s;
}

TEST(PixelRuns, BlendsAsSdlBlitsWhereverTheCopyLandsAndWhateverClipsIt) {
    struct Case {
        const char* what;
        SDL_Rect src;
        int x, y;
        SDL_Rect clip;
    };
    // The picture is 37 by 23 and the surface 64 by 48. At x -11 and y -6, 26 columns and 17 rows
    // remain; at 50, 40 only 14 columns and 8 rows do. In "clipped away" the picture ends before x
    // 40 and y 25, while the clip begins at 45, 30.
    const Case cases[] = {
        {"inside", {0, 0, 37, 23}, 5, 7, {0, 0, 64, 48}},
        {"off the left and top", {0, 0, 37, 23}, -11, -6, {0, 0, 64, 48}},
        {"off the right and bottom", {0, 0, 37, 23}, 50, 40, {0, 0, 64, 48}},
        {"a part of the picture", {9, 4, 17, 11}, 20, 30, {0, 0, 64, 48}},
        {"clipped", {0, 0, 37, 23}, 3, 2, {10, 5, 13, 9}},
        {"clipped away", {0, 0, 37, 23}, 3, 2, {45, 30, 10, 10}},
        {"larger than the surface", {0, 0, 37, 23}, -1, -1, {0, 0, 64, 48}},
    };
    // The fixed seed repeats the same pictures on each run, so a failing case can be run again.
    std::mt19937 rng(7);
    SDL_Surface* pic = picture(37, 23, rng);
    ASSERT_NE(pic, nullptr);
    SDL_SetSurfaceBlendMode(pic, SDL_BLENDMODE_BLEND);
    const auto runs = PixelRuns::of(pic);
    ASSERT_NE(runs, nullptr);
    for (const Case& c : cases) {
        SDL_Surface* ours = picture(64, 48, rng);
        SDL_Surface* sdls = argb(64, 48);
        // A surface with alpha blends by default in SDL. Without this the background would be
        // mixed into the zeroed copy instead of copied bit for bit, and the two would differ
        // before the test began.
        SDL_SetSurfaceBlendMode(ours, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(ours, nullptr, sdls, nullptr);  // the same background
        runs->blendOnto(ours, c.src, c.x, c.y, c.clip);
        // SDL keeps the clip on the target surface, while blendOnto takes it as an argument. It is
        // set after the background copy, which it would otherwise cut.
        SDL_SetClipRect(sdls, &c.clip);
        // SDL writes the clipped rectangle back into dst, so dst has to be a variable. Only its
        // position matters on the way in, as a blit does not scale.
        SDL_Rect src = c.src, dst{c.x, c.y, c.src.w, c.src.h};
        SDL_BlitSurface(pic, &src, sdls, &dst);
        // The whole surface is compared, so a pixel written outside the clip counts as well as a
        // wrong one inside it.
        int differ = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) differ += at(ours, x, y) != at(sdls, x, y) ? 1 : 0;
        EXPECT_EQ(differ, 0) << c.what;
        SDL_FreeSurface(ours);
        SDL_FreeSurface(sdls);
    }
    SDL_FreeSurface(pic);
}

TEST(PixelRuns, EveryAlphaOverEveryBackgroundIsSdlsBlendTintedOrNot) {
    // One row per source alpha, one column per (colour, background) pair of a sample.
    const std::uint32_t tints[] = {0xFFFFFFFFu, 0xFF5B3A55u, 0x80FFFFFFu, 0x4D0AC8FFu, 0x00FFFFFFu};
    // A tint is packed as ARGB: 0x4D0AC8FF is alpha 77, red 10, green 200, blue 255.
    for (const std::uint32_t tint : tints) {
        SDL_Surface* pic = argb(256 * 4, 256);
        SDL_Surface* ours = argb(256 * 4, 256);
        SDL_Surface* sdls = argb(256 * 4, 256);
        for (int a = 0; a < 256; ++a)
            for (int i = 0; i < 256 * 4; ++i) {
                // 37 is odd, so v takes all 256 values as d does, in another order: column 10
                // pairs v 114 (370 % 256) with d 10. Both repeat after 256 columns.
                const std::uint32_t v = static_cast<std::uint32_t>(i * 37 % 256), d = static_cast<std::uint32_t>(i % 256);
                at(pic, i, a) = static_cast<std::uint32_t>(a) << 24 | v << 16 | (255 - v) << 8 | (v ^ 0x5a);
                // The background's alpha varies as well, since the blend's resulting alpha is
                // compared along with its colour.
                at(ours, i, a) = at(sdls, i, a) = (d * 7 % 256) << 24 | d << 16 | (d ^ 0xc3) << 8 | (255 - d);
            }
        SDL_SetSurfaceBlendMode(pic, SDL_BLENDMODE_BLEND);
        // SDL reads the tint from the source surface, as a colour and an alpha factor; blendOnto
        // gets the same value as its last argument.
        SDL_SetSurfaceColorMod(pic, (tint >> 16) & 255, (tint >> 8) & 255, tint & 255);
        SDL_SetSurfaceAlphaMod(pic, tint >> 24);
        PixelRuns::of(pic)->blendOnto(ours, {0, 0, pic->w, pic->h}, 0, 0, {0, 0, pic->w, pic->h}, tint);
        SDL_BlitSurface(pic, nullptr, sdls, nullptr);
        int differ = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < pic->w; ++x) differ += at(ours, x, y) != at(sdls, x, y) ? 1 : 0;
        EXPECT_EQ(differ, 0) << std::hex << tint;
        SDL_FreeSurface(pic);
        SDL_FreeSurface(ours);
        SDL_FreeSurface(sdls);
    }
}

// A scaled copy as SDL's software renderer draws it (SDL_RenderCopyF, linear scaling), against
// the stretch worked out from the runs: the same pixels for copies inside the target, cut by
// a clip, poking out of it, shrunk, enlarged, tinted, translucent and copied without blending.
TEST(PixelRuns, StretchesAsSdlsSoftwareRendererDrawsAScaledCopy) {
    struct Case {
        const char* what;
        SDL_Rect src;
        PixelRuns::FRect to;
        SDL_Rect clip;
        std::uint32_t mod;
        bool blend;
    };
    // The target is 96 by 64. Without their fractions, 37.6 by 23.9 is 37 by 23, the source's own
    // size, and a width of 0.6 is nothing at all.
    const Case cases[] = {
        {"enlarged, inside", {0, 0, 37, 23}, {5.5f, 7.25f, 50.6f, 31.2f}, {0, 0, 96, 64}, 0xFFFFFFFFu, true},
        {"shrunk, inside", {0, 0, 37, 23}, {20, 10, 19.9f, 12.1f}, {0, 0, 96, 64}, 0xFFFFFFFFu, true},
        {"a part of the picture", {9, 4, 17, 11}, {3, 30, 40, 25}, {0, 0, 96, 64}, 0xFFFFFFFFu, true},
        {"cut by the clip on every side", {0, 0, 37, 23}, {10.4f, 6.6f, 70.3f, 50.8f}, {21, 13, 40, 30}, 0xFFFFFFFFu, true},
        {"cut by the clip on the left only", {0, 0, 37, 23}, {10, 6, 41, 27}, {17, 0, 96, 64}, 0xFFFFFFFFu, true},
        {"poking out of the target", {0, 0, 37, 23}, {-9.7f, -4.2f, 60, 40}, {0, 0, 96, 64}, 0xFFFFFFFFu, true},
        {"poking out and clipped", {0, 0, 37, 23}, {60.5f, 40.5f, 50, 33}, {70, 45, 20, 15}, 0xFFFFFFFFu, true},
        {"tinted", {0, 0, 37, 23}, {5, 7, 52, 30}, {0, 0, 96, 64}, 0xFF5B3A55u, true},
        {"translucent and clipped", {0, 0, 37, 23}, {5, 7, 60, 40}, {8, 9, 30, 50}, 0x80FFFFFFu, true},
        {"copied, not blended", {0, 0, 37, 23}, {4.5f, 3.5f, 61, 44}, {10, 10, 60, 40}, 0xFFFFFFFFu, false},
        {"copied, poking out", {0, 0, 37, 23}, {-3, 50, 61, 44}, {0, 0, 96, 64}, 0xFFFFFFFFu, false},
        {"whole pixels of the same size", {0, 0, 37, 23}, {3.7f, 2.2f, 37.6f, 23.9f}, {0, 0, 96, 64}, 0xFFFFFFFFu, true},
        {"a sliver", {0, 0, 37, 23}, {10, 10, 0.6f, 30}, {0, 0, 96, 64}, 0xFFFFFFFFu, true},
        {"one pixel wide, stretched", {5, 3, 1, 9}, {10, 10, 12, 20}, {0, 0, 96, 64}, 0xFFFFFFFFu, true},
        {"off the target", {0, 0, 37, 23}, {100, 10, 30, 30}, {0, 0, 96, 64}, 0xFFFFFFFFu, true},
    };
    std::mt19937 rng(11);
    SDL_Surface* pic = picture(37, 23, rng);
    ASSERT_NE(pic, nullptr);
    const auto runs = PixelRuns::of(pic);
    ASSERT_NE(runs, nullptr);
    // Returns the number of differing pixels, or -1 when stretchOnto returns false, so a refusal
    // fails the comparison with 0 too. Each call draws its background from the shared generator:
    // adding a fixed case changes the random shapes that follow.
    auto check = [&](const Case& c) {
        SDL_Surface* ours = picture(96, 64, rng);
        SDL_Surface* sdls = argb(96, 64);
        SDL_SetSurfaceBlendMode(ours, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(ours, nullptr, sdls, nullptr);
        // The renderer draws straight into sdls, so that surface must outlive it.
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdls);
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, pic);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(t, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(t, (c.mod >> 16) & 255, (c.mod >> 8) & 255, c.mod & 255);
        SDL_SetTextureAlphaMod(t, c.mod >> 24);
        SDL_RenderSetClipRect(r, &c.clip);
        const SDL_FRect to{c.to.x, c.to.y, c.to.w, c.to.h};
        SDL_RenderCopyF(r, t, &c.src, &to);
        // SDL may queue drawing commands; the flush makes sure they have reached the surface
        // before its pixels are read.
        SDL_RenderFlush(r);
        const bool drawn = runs->stretchOnto(ours, c.src, c.to, c.clip, c.mod, c.blend);
        int differ = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) differ += at(ours, x, y) != at(sdls, x, y) ? 1 : 0;
        // The texture goes before its renderer, because destroying a renderer also frees its
        // textures and would leave t dangling.
        SDL_DestroyTexture(t);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(ours);
        SDL_FreeSurface(sdls);
        return drawn ? differ : -1;
    };
    for (const Case& c : cases) EXPECT_EQ(check(c), 0) << c.what;
    // And copies of every shape: wherever they land, however the clip cuts them.
    std::uniform_real_distribution<float> pos(-30, 90), size(0.5f, 120);
    std::uniform_int_distribution<int> cx(0, 90), cw(1, 96);
    const std::uint32_t mods[] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xC0FFD0A0u};
    for (int i = 0; i < 200; ++i) {
        // The source stays inside the picture: with sx at its largest, 29, the width is 1 to 8 and
        // ends at column 37 at most; with sy at 17 the height is 1 to 6.
        const int sx = cx(rng) % 30, sy = cx(rng) % 18;
        // Blending is off for each seventh case unless it is a tinted one: case 7 is copied, case
        // 14 is blended because 14 % 3 is 2. Unblended copies are thus tried only with the plain
        // white mod.
        const Case c{"random", {sx, sy, 1 + cx(rng) % (37 - sx), 1 + cx(rng) % (23 - sy)}, {pos(rng), pos(rng), size(rng), size(rng) * 0.6f},
                     {cx(rng) % 60 - 5, cx(rng) % 40 - 5, cw(rng), cw(rng)}, mods[i % 3], i % 7 != 0 || i % 3 == 2};
        const int differ = check(c);
        EXPECT_EQ(differ, 0) << "case " << i << ": src " << c.src.x << "," << c.src.y << " " << c.src.w << "x" << c.src.h << " to "
                             << c.to.x << "," << c.to.y << " " << c.to.w << "x" << c.to.h << " clip " << c.clip.x << "," << c.clip.y
                             << " " << c.clip.w << "x" << c.clip.h << " blend " << c.blend;
    }
    SDL_FreeSurface(pic);
}

// A blended fill as SDL's software renderer draws it (SDL_RenderFillRectF), every alpha over
// every background, on float rectangles (slivers too) and through a clip.
TEST(PixelRuns, FillsAsSdlsSoftwareRendererFillsABlendedRectangle) {
    struct Case {
        const char* what;
        PixelRuns::FRect to;
        SDL_Rect clip;
    };
    const Case cases[] = {
        {"the whole target", {0, 0, 256 * 4, 256}, {0, 0, 256 * 4, 256}},
        {"on fractions of pixels", {3.7f, -2.5f, 600.2f, 100.9f}, {0, 0, 256 * 4, 256}},
        {"clipped", {-20, 10, 2000, 300}, {33, 40, 500, 90}},
        {"a sliver", {10.5f, 10.5f, 0.4f, 50}, {0, 0, 256 * 4, 256}},
        {"off the target", {2000, 10, 50, 50}, {0, 0, 256 * 4, 256}},
    };
    // The alphas are 128, 0, 255, 1 and 200. The second has no top byte, so its fill must leave
    // the background as it was.
    const std::uint32_t colours[] = {0x80201020u, 0x5B3A55u, 0xFFFFF6ECu, 0x01FFFFFFu, 0xC8000000u};
    for (const Case& c : cases)
        for (const std::uint32_t colour : colours) {
            SDL_Surface* ours = argb(256 * 4, 256);
            SDL_Surface* sdls = argb(256 * 4, 256);
            for (int y = 0; y < 256; ++y)
                for (int i = 0; i < 256 * 4; ++i) {
                    const std::uint32_t d = static_cast<std::uint32_t>(i % 256);
                    // Rows carry the background's alpha and columns its colour, so a full fill
                    // meets every alpha with each of the 256 colours.
                    at(ours, i, y) = at(sdls, i, y) = static_cast<std::uint32_t>(y) << 24 | d << 16 | (d ^ 0xc3) << 8 | (255 - d);
                }
            SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdls);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r, (colour >> 16) & 255, (colour >> 8) & 255, colour & 255, colour >> 24);
            SDL_RenderSetClipRect(r, &c.clip);
            const SDL_FRect to{c.to.x, c.to.y, c.to.w, c.to.h};
            SDL_RenderFillRectF(r, &to);
            SDL_RenderFlush(r);
            // True is expected even for the sliver and the rectangle off the target, so the result
            // does not tell whether any pixel changed.
            ASSERT_TRUE(PixelRuns::fillOnto(ours, c.to, c.clip, colour));
            int differ = 0;
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256 * 4; ++x) differ += at(ours, x, y) != at(sdls, x, y) ? 1 : 0;
            EXPECT_EQ(differ, 0) << c.what << " " << std::hex << colour;
            SDL_DestroyRenderer(r);
            SDL_FreeSurface(ours);
            SDL_FreeSurface(sdls);
        }
}

TEST(PixelRuns, OnlyArgbPicturesAndTargets) {
    SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24);
    EXPECT_EQ(PixelRuns::of(rgb), nullptr);
    EXPECT_EQ(PixelRuns::of(nullptr), nullptr);
    SDL_Surface* pic = argb(4, 4);
    SDL_FillRect(pic, nullptr, 0xff102030u);
    // The target starts at zero and the picture is opaque with red 0x10, so a write to the first
    // pixel would show in the byte checked below.
    SDL_FillRect(rgb, nullptr, 0);
    PixelRuns::of(pic)->blendOnto(rgb, {0, 0, 4, 4}, 0, 0, {0, 0, 4, 4});  // left alone, no crash
    EXPECT_EQ(static_cast<Uint8*>(rgb->pixels)[0], 0);
    SDL_FreeSurface(pic);
    SDL_FreeSurface(rgb);
}

}  // namespace
}  // namespace spa
