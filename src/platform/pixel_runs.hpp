// A picture's pixels as runs, for blending it onto a software surface fast.
//
// The software renderer blends a copy pixel by pixel, also where the picture is fully
// transparent (most of a sprite's rectangle: the space around a head, between bubbles) and
// where it is fully opaque (its inside), at about 1.3 ns a pixel. A picture kept as runs of
// each row (transparent parts left out, opaque runs copied whole, only the soft edges and
// translucent parts blended) costs a fraction of that and gives the same pixels: the blend is
// SDL's own for 32-bit ARGB with straight alpha, (s * a >> 8) + (d * (255 - a) >> 8) per
// colour channel and (255 * a >> 8) + (d * (255 - a) >> 8) for alpha, a copy at alpha 255
// and nothing at 0. With a colour or alpha modulation (white text drawn in its colour) it is
// SDL's general blend instead: the source modulated and premultiplied, each step divided by
// 255, then s + d * (255 - a) / 255 (tests/platform/pixel_runs_test.cpp holds both against SDL).
//
// Only unscaled copies, not turned, ARGB8888 both ways.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Surface;
struct SDL_Rect;

namespace spa {

class PixelRuns {
public:
    // Null when the surface is not ARGB8888 (or too large for runs).
    static std::shared_ptr<const PixelRuns> of(const SDL_Surface* s);

    // Blends the src rectangle (in the picture) onto `dst` with its top-left at (x, y),
    // clipped to `clip` and to the surface, modulated by `mod` (0xAARRGGBB; all ones: none).
    void blendOnto(SDL_Surface* dst, const SDL_Rect& src, int x, int y, const SDL_Rect& clip,
                   std::uint32_t mod = 0xFFFFFFFFu) const;

    int width() const { return w_; }
    int height() const { return h_; }
    std::size_t bytes() const { return px_.size() * 4 + runs_.size() * sizeof(Run) + rowStart_.size() * 4; }

private:
    struct Run {
        std::uint16_t x, n;  // first pixel, length
        bool opaque;         // all 255 (copied), else all translucent (blended)
    };
    int w_ = 0, h_ = 0;
    std::vector<std::uint32_t> px_;
    std::vector<Run> runs_;
    std::vector<std::uint32_t> rowStart_;  // row y's runs: [rowStart_[y], rowStart_[y + 1])
};

}  // namespace spa
