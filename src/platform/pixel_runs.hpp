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
// Scaled copies too (stretchOnto): the software renderer stretches a scaled copy into a new
// picture of the size it is shown at (SDL_SoftStretchLinear: bilinear, 7-bit weights, one
// rounding at the end) and blends that. The same stretch is worked out here only where it
// shows and only where the picture is not transparent (the rows' runs say where), straight
// into the target, with the renderer's own rules for where a float rectangle lands and how
// a clip cuts it; tests/platform/pixel_runs_test.cpp holds it against SDL_RenderCopyF.
// And blended fills (fillOnto), which need no picture, the same way against SDL_RenderFillRectF.
//
// Not turned, ARGB8888 both ways.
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

    // What SDL's software renderer draws for SDL_RenderCopyF of the src rectangle onto `to`
    // (target pixels) with `clip` set, the picture's scale mode linear: stretched to the
    // whole pixels the rectangle lands on, blended (or with `blend` false copied, which SDL
    // does only without a modulation: then `mod` must be all ones). The clip matters as it
    // does to SDL: a copy inside the target that the clip cuts is stretched from the part of
    // the picture that shows. False (nothing drawn) when this cannot stand in for SDL: the
    // src rectangle outside the picture, a copy not scaled, a modulated copy without blending.
    struct FRect {
        float x, y, w, h;
    };
    bool stretchOnto(SDL_Surface* dst, const SDL_Rect& src, const FRect& to, const SDL_Rect& clip,
                     std::uint32_t mod = 0xFFFFFFFFu, bool blend = true) const;

    // What SDL's software renderer draws for SDL_RenderFillRectF of `to` with a blended
    // colour (0xAARRGGBB) and `clip` set: the colour premultiplied, then c + d * (255 - a) / 255
    // per channel (SDL's own formula), on the whole pixels the rectangle lands on. About seven
    // times faster than SDL's fill (1.0 against 7.3 ms for the whole of a 2340 x 1080 screen),
    // which a translucent panel over the whole screen (a popup's dimming) showed: 14 ms a frame
    // for two. False when the rectangle is not
    // finite (then SDL draws it).
    static bool fillOnto(SDL_Surface* dst, const FRect& to, const SDL_Rect& clip, std::uint32_t argb);

    int width() const { return w_; }
    int height() const { return h_; }
    std::size_t bytes() const { return px_.size() * 4 + runs_.size() * sizeof(Run) + rowStart_.size() * 4; }

private:
    // The src rectangle stretched to w x h, the part at [ox0, ox1) x [oy0, oy1) of that
    // picture put with the picture's top-left at (x, y).
    void stretchPart(SDL_Surface* dst, const SDL_Rect& src, int w, int h, int x, int y, int ox0, int oy0, int ox1,
                     int oy1, std::uint32_t mod, bool blend) const;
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
