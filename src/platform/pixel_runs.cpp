// See pixel_runs.hpp.
#include "platform/pixel_runs.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace spa {

// Builds the picture that the drawing methods below read from, as a private pixel copy plus a list
// of non-transparent runs for each row. Null comes back for a missing or empty surface, another
// pixel format, one that needs locking (the pixels are read without a lock), or a width above
// 65535, because a run keeps its start and length in 16 bits.
std::shared_ptr<const PixelRuns> PixelRuns::of(const SDL_Surface* s) {
    if (!s || !s->format || s->format->format != SDL_PIXELFORMAT_ARGB8888 || s->w <= 0 || s->h <= 0 || s->w > 65535 ||
        SDL_MUSTLOCK(s))
        return nullptr;
    auto r = std::make_shared<PixelRuns>();
    r->w_ = s->w;
    r->h_ = s->h;
    // The copy is packed, so row y starts at y * w_. The surface's own rows may be padded (pitch
    // counts bytes, not pixels), which is why they are copied one at a time and not as one block.
    r->px_.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    r->rowStart_.reserve(static_cast<std::size_t>(s->h) + 1);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        std::memcpy(r->px_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->w), row,
                    static_cast<std::size_t>(s->w) * 4);
        // Row y owns the runs from rowStart_[y] up to, not including, rowStart_[y + 1]. A fully
        // transparent row adds no run and so leaves two equal starts.
        r->rowStart_.push_back(static_cast<std::uint32_t>(r->runs_.size()));
        int x = 0;
        // Alphas 0, 255, 255, 128, 0 give two runs: {1, 2, opaque} and {3, 1, translucent}.
        // Transparent pixels belong to no run, and runs come out in rising x, which the early exit
        // in blendOnto and the merge in stretchPart depend on.
        while (x < s->w) {
            const std::uint32_t a = row[x] >> 24;
            if (a == 0) {
                ++x;
                continue;
            }
            const bool opaque = a == 255;
            int e = x + 1;
            while (e < s->w) {
                const std::uint32_t b = row[e] >> 24;
                // A run is either all alpha 255 or all alpha 1 to 254. Mixing the two would break
                // blendOnto, which copies an opaque run whole and blends the other kind without
                // testing each pixel.
                if (b == 0 || (b == 255) != opaque) break;
                ++e;
            }
            r->runs_.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(e - x), opaque});
            x = e;
        }
    }
    // One extra entry closes the last row, so that reading rowStart_[y + 1] is valid for it too.
    r->rowStart_.push_back(static_cast<std::uint32_t>(r->runs_.size()));
    r->runs_.shrink_to_fit();
    return r;
}

namespace {

// Each product is shifted down by 8 instead of divided by 255: 200 at alpha 128 over 100 gives
// 25600 >> 8 = 100 plus 12700 >> 8 = 49, so 149. The shift loses one at the ends (255 at alpha 255
// gives 254), so callers keep alpha 0 and 255 away from it. The two weights total 255, so a
// channel cannot carry into its neighbour.
inline std::uint32_t blendPixel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24, na = 255 - a;
    auto ch = [&](int shift, std::uint32_t sc) { return ((sc * a) >> 8) + ((((d >> shift) & 255) * na) >> 8); };
    const std::uint32_t outA = ((255 * a) >> 8) + (((d >> 24) * na) >> 8);
    return (outA << 24) | (ch(16, (s >> 16) & 255) << 16) | (ch(8, (s >> 8) & 255) << 8) | ch(0, s & 255);
}

#if defined(__SSE2__)
// blendPixel on four pixels at once.
__m128i blend4(__m128i sv, __m128i dv) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ff = _mm_set1_epi16(255);
    // The alpha lane's own factor is 255: 16-bit lanes A R G B per pixel (A highest).
    const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    // Bytes are widened to 16 bits, two pixels per half. The largest product, 255 * 255 = 65025,
    // still fits an unsigned lane, and the logical shift reads it as unsigned.
    __m128i out[2];
    for (int h = 0; h < 2; ++h) {
        const __m128i s16 = h == 0 ? _mm_unpacklo_epi8(sv, zero) : _mm_unpackhi_epi8(sv, zero);
        const __m128i d16 = h == 0 ? _mm_unpacklo_epi8(dv, zero) : _mm_unpackhi_epi8(dv, zero);
        // Each pixel's alpha into its four lanes.
        __m128i a = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i na = _mm_sub_epi16(ff, a);
        // Colour lanes are multiplied by the pixel's alpha, but the alpha lane by 255, which
        // matches the (255 * a) >> 8 of blendPixel. Using a there would square the alpha.
        const __m128i sa = _mm_or_si128(_mm_andnot_si128(alphaLane, a), _mm_and_si128(alphaLane, ff));
        const __m128i sp = _mm_srli_epi16(_mm_mullo_epi16(s16, sa), 8);
        const __m128i dp = _mm_srli_epi16(_mm_mullo_epi16(d16, na), 8);
        out[h] = _mm_add_epi16(sp, dp);
    }
    // Sums stay at or below 255, so the saturating pack changes no value.
    return _mm_packus_epi16(out[0], out[1]);
}
#endif

// Translucent pixels (alpha 1..254) over d.
void blendSpan(const std::uint32_t* s, std::uint32_t* d, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), blend4(sv, dv));
    }
#endif
    // The last one to three pixels, or the whole span without SSE2, use the same arithmetic, so a
    // pixel's result does not depend on where its span starts or ends.
    for (; i < n; ++i) d[i] = blendPixel(s[i], d[i]);
}

// SDL's general blend of a modulated source over d, for any alpha.
struct Modulated {
    // Factors from 0 to 255 that multiply the source's channels; 255 leaves a channel as it is.
    std::uint32_t r, g, b, a;
    void span(const std::uint32_t* s, std::uint32_t* d, int n) const {
        int i = 0;
#if defined(__SSE2__)
        // x / 255 exactly for x up to 255 * 255: (x + 1 + (x >> 8)) >> 8.
        const __m128i one = _mm_set1_epi16(1), ff = _mm_set1_epi16(255), zero = _mm_setzero_si128();
        // At the top of the range, 65025 + 1 + 254 = 65280, which still fits 16 bits and shifts
        // down to 255.
        auto div255 = [&](__m128i x) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8); };
        const __m128i modv = _mm_set_epi16(static_cast<short>(a), static_cast<short>(r), static_cast<short>(g),
                                           static_cast<short>(b), static_cast<short>(a), static_cast<short>(r),
                                           static_cast<short>(g), static_cast<short>(b));
        const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        for (; i + 4 <= n; i += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            __m128i out[2];
            for (int h = 0; h < 2; ++h) {
                const __m128i s16 = h == 0 ? _mm_unpacklo_epi8(sv, zero) : _mm_unpackhi_epi8(sv, zero);
                const __m128i d16 = h == 0 ? _mm_unpacklo_epi8(dv, zero) : _mm_unpackhi_epi8(dv, zero);
                // The order matters: the source alpha is modulated first, and that result, not the
                // picture's own alpha, then weights both the colour and what remains of the
                // destination.
                const __m128i t = div255(_mm_mullo_epi16(s16, modv));  // modulated; alpha lanes: sa
                __m128i sa = _mm_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 3, 3));
                sa = _mm_shufflehi_epi16(sa, _MM_SHUFFLE(3, 3, 3, 3));
                // Premultiplied colour (c * 255 / 255 = c, so opaque needs no case), alpha kept.
                const __m128i p = _mm_or_si128(_mm_andnot_si128(alphaLane, div255(_mm_mullo_epi16(t, sa))),
                                               _mm_and_si128(alphaLane, t));
                out[h] = _mm_add_epi16(p, div255(_mm_mullo_epi16(d16, _mm_sub_epi16(ff, sa))));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(out[0], out[1]));
        }
#endif
        for (; i < n; ++i) {
            const std::uint32_t p = s[i], q = d[i];
            // Each product is divided by 255 and cut down separately, in step with the vector
            // path. Alpha 128 with factor 128 gives sa = 64; a red of 255 with factor 255 then
            // adds 64, and a destination red of 100 keeps 191 * 100 / 255 = 74, for 138 in all. At
            // sa = 0 the destination comes back unchanged, so transparent pixels need no test
            // here.
            const std::uint32_t sa = (p >> 24) * a / 255;
            std::uint32_t sr = ((p >> 16) & 255) * r / 255, sg = ((p >> 8) & 255) * g / 255, sb = (p & 255) * b / 255;
            if (sa < 255) sr = sr * sa / 255, sg = sg * sa / 255, sb = sb * sa / 255;
            const std::uint32_t na = 255 - sa;
            d[i] = ((sa + na * (q >> 24) / 255) << 24) | ((sr + na * ((q >> 16) & 255) / 255) << 16) |
                   ((sg + na * ((q >> 8) & 255) / 255) << 8) | (sb + na * (q & 255) / 255);
        }
    }
};

// Any alpha over d, as SDL blends a plain copy: nothing at 0, copied at 255, else blendPixel.
void blendAny(const std::uint32_t* s, std::uint32_t* d, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i a32 = _mm_srli_epi32(sv, 24);
        const __m128i none = _mm_cmpeq_epi32(a32, zero), all = _mm_cmpeq_epi32(a32, full);
        // Four transparent pixels leave the destination as it is, so both the blend and the store
        // are skipped.
        if (_mm_movemask_epi8(none) == 0xFFFF) continue;
        __m128i v = blend4(sv, dv);
        // blend4 has run on all four pixels, including those with alpha 0 or 255, where its shift
        // would darken nonzero channels by one. The masks put the exact source back where alpha is
        // 255, and the next line the exact destination where it is 0.
        v = _mm_or_si128(_mm_and_si128(all, sv), _mm_andnot_si128(all, v));
        v = _mm_or_si128(_mm_and_si128(none, dv), _mm_andnot_si128(none, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
    }
#endif
    for (; i < n; ++i) {
        const std::uint32_t a = s[i] >> 24;
        if (a == 255) d[i] = s[i];
        else if (a != 0) d[i] = blendPixel(s[i], d[i]);
    }
}

// SDL's linear stretch along one axis (SDL_SoftStretchLinear): output pixel i samples the
// source at (i + 0.5) * src / dst - 0.5 in 16.16 fixed point, between pixels lo and hi = lo + 1
// with a 7-bit weight f of hi; before the first pixel's centre and past the last one's the
// edge pixel is held.
struct Tap {
    // Both indices count from the start of the stretched source rectangle, not of the picture. The
    // weight f runs from 0 to 127, and lo gets 128 - f.
    int lo, hi, f;
};
// For 2 source pixels onto 4, step is 32768 (half a pixel) and start is -16384 (a quarter before
// the first centre). The four outputs then sample pixel 0, 0 and 1 with f = 32, 0 and 1 with f =
// 96, and pixel 1. dst must be above zero, as it divides.
struct Axis {
    long long start, step;
    int n;
    Axis(int src, int dst)
        : step(static_cast<long long>((static_cast<std::uint32_t>(src) << 16) / static_cast<std::uint32_t>(dst))), n(src) {
        start = ((step * 0x8000 + 0x8000) >> 16) - 0x8000;
    }
    Tap at(int i) const {
        const long long fp = start + static_cast<long long>(i) * step;
        // Positions before the first centre hold pixel 0. Without this the shift below would give
        // index -1.
        if (fp < 0) return {0, 0, 0};
        const int idx = static_cast<int>(fp >> 16);
        // Keeps hi at n - 1 or less. A source one pixel long ends up here for every position that
        // is not negative, so both taps are pixel 0.
        if (idx > n - 2) return {n - 1, n - 1, 0};
        return {idx, idx + 1, static_cast<int>((fp >> 9) & 127)};
    }
};

// Scratch rows for the stretch (the renderer draws on one thread; tests may use others).
struct StretchScratch {
    // The buffers keep their capacity from one call to the next, so a stretch allocates only when
    // it needs more room than earlier ones on the same thread. Their contents are overwritten by
    // the next stretch on that thread.
    std::vector<Tap> cols;
    std::vector<std::int16_t> mid;    // a row blended between two source rows: 4 lanes a pixel
    std::vector<std::uint32_t> out;   // a span of stretched pixels
};
StretchScratch& scratch() {
    thread_local StretchScratch s;
    return s;
}

// Rows a (weight 128 - f) and b (weight f), pixels [c0, c1], as 15-bit lanes.
void blendRows(const std::uint32_t* a, const std::uint32_t* b, int f, int c0, int c1, std::int16_t* out) {
    // The weights total 128, so a lane reaches at most 255 * 128 = 32640 and stays positive as a
    // signed 16-bit number, which the signed multiply in blendColumns needs. No rounding happens
    // yet: 100 and 200 with f = 32 are kept as 96 * 100 + 32 * 200 = 16000. c1 is included, and
    // out starts at pixel c0.
    int c = c0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16(static_cast<short>(128 - f)), wb = _mm_set1_epi16(static_cast<short>(f));
    for (; c + 4 <= c1 + 1; c += 4) {
        const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + c));
        const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + c));
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(av, zero), wa),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(bv, zero), wb));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(av, zero), wa),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(bv, zero), wb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * (c - c0)), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * (c - c0) + 8), hi);
    }
#endif
    for (; c <= c1; ++c)
        for (int k = 0; k < 4; ++k)
            out[4 * (c - c0) + k] = static_cast<std::int16_t>((128 - f) * static_cast<int>((a[c] >> (8 * k)) & 255) +
                                                              f * static_cast<int>((b[c] >> (8 * k)) & 255));
}

// Output pixels from the blended row: between its pixels lo and hi (offsets from c0), then
// the one rounding down of both weights together.
void blendColumns(const std::int16_t* mid, const Tap* taps, int c0, int n, std::uint32_t* out) {
    int i = 0;
#if defined(__SSE2__)
    // Pairs each channel of lo with the same channel of hi, so that one multiply-add gives lo *
    // (128 - f) + hi * f in 32 bits. The shift by 14 takes off the 7 weight bits of the rows and
    // the 7 of the columns: 16000 on both sides gives 16000 * 128 >> 14 = 125.
    auto one = [&](const Tap& t) {
        const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mid + 4 * (t.lo - c0)));
        const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mid + 4 * (t.hi - c0)));
        const __m128i w = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(t.f) << 16 | static_cast<std::uint32_t>(128 - t.f)));
        return _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(lo, hi), w), 14);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i p01 = _mm_packs_epi32(one(taps[i]), one(taps[i + 1]));
        const __m128i p23 = _mm_packs_epi32(one(taps[i + 2]), one(taps[i + 3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(p01, p23));
    }
#endif
    for (; i < n; ++i) {
        const Tap& t = taps[i];
        std::uint32_t p = 0;
        for (int k = 0; k < 4; ++k) {
            const int v = ((128 - t.f) * mid[4 * (t.lo - c0) + k] + t.f * mid[4 * (t.hi - c0) + k]) >> 14;
            p |= static_cast<std::uint32_t>(v) << (8 * k);
        }
        out[i] = p;
    }
}

}  // namespace

// Draws part of the picture unscaled, with its src corner at (x, y), touching only pixels inside
// both clip and the target. A target of another format, or one that needs locking, is left as it
// is with no report to the caller.
void PixelRuns::blendOnto(SDL_Surface* dst, const SDL_Rect& src, int x, int y, const SDL_Rect& clip,
                          std::uint32_t mod) const {
    if (!dst || !dst->format || dst->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(dst)) return;
    // The source rectangle within the picture, and where it lands, clipped.
    const int sx0 = std::max(0, src.x), sy0 = std::max(0, src.y);
    const int sx1 = std::min(w_, src.x + src.w), sy1 = std::min(h_, src.y + src.h);
    // A source rectangle that starts outside the picture moves its landing point along: src.x = -3
    // drawn at x = 10 begins with picture column 0 at target column 13.
    const int cx0 = std::max({clip.x, 0, x + (sx0 - src.x)}), cy0 = std::max({clip.y, 0, y + (sy0 - src.y)});
    const int cx1 = std::min({clip.x + clip.w, dst->w, x + (sx1 - src.x)});
    const int cy1 = std::min({clip.y + clip.h, dst->h, y + (sy1 - src.y)});
    if (cx1 <= cx0 || cy1 <= cy0) return;
    const int ox = src.x - x, oy = src.y - y;  // picture = target + offset
    const int tx0 = cx0 + ox, tx1 = cx1 + ox;
    const bool plain = mod == 0xFFFFFFFFu;
    const Modulated m{(mod >> 16) & 255, (mod >> 8) & 255, mod & 255, mod >> 24};
    for (int ty = cy0 + oy; ty < cy1 + oy; ++ty) {
        auto* drow = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(dst->pixels) + (ty - oy) * dst->pitch);
        const std::uint32_t* srow = px_.data() + static_cast<std::size_t>(ty) * static_cast<std::size_t>(w_);
        const Run* r = runs_.data() + rowStart_[static_cast<std::size_t>(ty)];
        const Run* end = runs_.data() + rowStart_[static_cast<std::size_t>(ty) + 1];
        for (; r != end; ++r) {
            const int a = std::max<int>(r->x, tx0), b = std::min<int>(r->x + r->n, tx1);
            if (b <= a) {
                // Runs rise in x, so the first one starting at or past the right edge ends the
                // row. One that lies left of the visible part is just passed over.
                if (r->x >= tx1) break;
                continue;
            }
            // With a modulation even an opaque run may turn translucent or change colour, so the
            // plain copy below is allowed only without one.
            if (!plain) m.span(srow + a, drow + (a - ox), b - a);
            else if (r->opaque) std::memcpy(drow + (a - ox), srow + a, static_cast<std::size_t>(b - a) * 4);
            else blendSpan(srow + a, drow + (a - ox), b - a);
        }
    }
}

// Stretches src to w by h with its corner at (x, y), but draws only output columns ox0 to ox1 and
// rows oy0 to oy1, ends excluded. Nothing is clipped here: the caller must pass a src inside the
// picture and a part that lands inside the target.
void PixelRuns::stretchPart(SDL_Surface* dst, const SDL_Rect& src, int w, int h, int x, int y, int ox0, int oy0,
                            int ox1, int oy1, std::uint32_t mod, bool blend) const {
    if (ox1 <= ox0 || oy1 <= oy0) return;
    // The axes use the full output size even when a part is drawn, so a pixel gets the same value
    // whichever part it is drawn with.
    const Axis ax(src.w, w), ay(src.h, h);
    StretchScratch& sc = scratch();
    sc.cols.resize(static_cast<std::size_t>(ox1 - ox0));
    // Columns sample alike in every row, so their taps are worked out once. lo and hi never fall
    // from left to right, which the two binary searches below rely on.
    for (int i = ox0; i < ox1; ++i) sc.cols[static_cast<std::size_t>(i - ox0)] = ax.at(i);
    const Tap* cols = sc.cols.data();
    const int ncols = ox1 - ox0;
    const bool plain = mod == 0xFFFFFFFFu;
    const Modulated m{(mod >> 16) & 255, (mod >> 8) & 255, mod & 255, mod >> 24};
    struct Span {
        int a, b;
    };
    Span spans[64];
    for (int oy = oy0; oy < oy1; ++oy) {
        const Tap row = ay.at(oy);
        const int r0 = src.y + row.lo, r1 = src.y + row.hi;
        // Blended: only where either source row is not transparent, within the src rectangle
        // (columns relative to it): a stretched pixel elsewhere has alpha 0, which changes nothing.
        const Run* ra = runs_.data() + rowStart_[static_cast<std::size_t>(r0)];
        const Run* ea = runs_.data() + rowStart_[static_cast<std::size_t>(r0) + 1];
        const Run* rb = runs_.data() + rowStart_[static_cast<std::size_t>(r1)];
        const Run* eb = runs_.data() + rowStart_[static_cast<std::size_t>(r1) + 1];
        // At the held top and bottom edges both taps are the same row, so its runs are read once.
        if (r1 == r0) rb = eb;
        int nspans = 0;
        if (!blend) spans[nspans++] = {0, src.w};  // copied: transparent pixels too
        while (blend && (ra != ea || rb != eb)) {
            // Merges the two rows' runs in order of their start, so that each new span can only
            // touch or follow the last one.
            const Run* r = (rb == eb || (ra != ea && ra->x <= rb->x)) ? ra++ : rb++;
            const int a = std::max(0, r->x - src.x), b = std::min(src.w, r->x + r->n - src.x);
            if (b <= a) continue;
            // Spans one pixel apart share output pixels: one span.
            if (nspans > 0 && a <= spans[nspans - 1].b + 1) spans[nspans - 1].b = std::max(spans[nspans - 1].b, b);
            else if (nspans < 64) spans[nspans++] = {a, b};
            else spans[nspans - 1].b = std::max(spans[nspans - 1].b, b);
        }
        if (nspans == 0) continue;
        const std::uint32_t* s0 = px_.data() + static_cast<std::size_t>(r0) * static_cast<std::size_t>(w_) + src.x;
        const std::uint32_t* s1 = px_.data() + static_cast<std::size_t>(r1) * static_cast<std::size_t>(w_) + src.x;
        auto* drow = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(dst->pixels) + (y + oy) * dst->pitch);
        // Separate spans lie at least two source pixels apart, and an output pixel reads at most
        // two neighbours, so no output pixel falls in two spans and gets blended twice.
        for (int k = 0; k < nspans; ++k) {
            // The output columns whose two source pixels touch the span.
            const Tap* first = std::lower_bound(cols, cols + ncols, spans[k].a, [](const Tap& t, int v) { return t.hi < v; });
            // Together with the search above this keeps columns with hi >= a and lo <= b - 1: for
            // the span 4 to 6 (6 excluded), taps from {3, 4} to {5, 6}. When shrinking, the taps
            // can step right over a narrow span, and then nothing is left to draw.
            const Tap* last = std::upper_bound(cols, cols + ncols, spans[k].b - 1, [](int v, const Tap& t) { return v < t.lo; });
            if (last <= first) continue;
            const int n = static_cast<int>(last - first);
            // The outermost taps bound the source pixels this span reads, so only those columns
            // are blended between the rows. blendColumns gets the same c0, as its input starts
            // there.
            const int c0 = first->lo, c1 = (last - 1)->hi;
            sc.mid.resize(static_cast<std::size_t>(c1 - c0 + 1) * 4 + 8);
            sc.out.resize(static_cast<std::size_t>(n));
            blendRows(s0, s1, row.f, c0, c1, sc.mid.data());
            blendColumns(sc.mid.data(), first, c0, n, sc.out.data());
            std::uint32_t* d = drow + (x + ox0 + (first - cols));
            if (!blend) std::memcpy(d, sc.out.data(), static_cast<std::size_t>(n) * 4);
            else if (plain) blendAny(sc.out.data(), d, n);
            else m.span(sc.out.data(), d, n);
        }
    }
}

// Blends one colour over a rectangle. False means nothing was drawn because the target or the
// numbers cannot be handled here; true also covers a rectangle that is clipped away entirely.
bool PixelRuns::fillOnto(SDL_Surface* dst, const FRect& to, const SDL_Rect& clip, std::uint32_t argb) {
    if (!dst || !dst->format || dst->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(dst)) return false;
    constexpr float kFar = 1 << 24;
    // Written as a negated comparison so that NaN is refused too. The bound keeps the casts to int
    // and the sums of position and size within range.
    for (float v : {to.x, to.y, to.w, to.h})
        if (!(std::fabs(v) < kFar)) return false;
    // The software renderer's whole pixels for a float rectangle: cut towards zero, at least one.
    const int x = static_cast<int>(to.x), y = static_cast<int>(to.y);
    // A width of 0.4 becomes 1, and so does zero or a negative one.
    const int w = std::max(static_cast<int>(to.w), 1), h = std::max(static_cast<int>(to.h), 1);
    const int x0 = std::max({x, clip.x, 0}), y0 = std::max({y, clip.y, 0});
    const int x1 = std::min({x + w, clip.x + clip.w, dst->w}), y1 = std::min({y + h, clip.y + clip.h, dst->h});
    if (clip.w <= 0 || clip.h <= 0 || x1 <= x0 || y1 <= y0) return true;
    // The colour is multiplied by its alpha once, ahead of the loops. Red 200 at alpha 128 becomes
    // 100; over a red of 50 each pixel then gets 100 + 127 * 50 / 255 = 124.
    const std::uint32_t a = argb >> 24, na = 255 - a;
    const std::uint32_t r = ((argb >> 16) & 255) * a / 255, g = ((argb >> 8) & 255) * a / 255, b = (argb & 255) * a / 255;
    for (int yy = y0; yy < y1; ++yy) {
        auto* d = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(dst->pixels) + yy * dst->pitch);
        int i = x0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
        const __m128i inv = _mm_set1_epi16(static_cast<short>(na));
        const __m128i add = _mm_set_epi16(static_cast<short>(a), static_cast<short>(r), static_cast<short>(g), static_cast<short>(b),
                                          static_cast<short>(a), static_cast<short>(r), static_cast<short>(g), static_cast<short>(b));
        auto div255 = [&](__m128i v) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8); };
        for (; i + 4 <= x1; i += 4) {
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i lo = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), inv)), add);
            const __m128i hi = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), inv)), add);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
        }
#endif
        // Divides by 255 like the vector loop, so the right edge of a row matches the rest.
        for (; i < x1; ++i) {
            const std::uint32_t q = d[i];
            d[i] = ((a + na * (q >> 24) / 255) << 24) | ((r + na * ((q >> 16) & 255) / 255) << 16) |
                   ((g + na * ((q >> 8) & 255) / 255) << 8) | (b + na * (q & 255) / 255);
        }
    }
    return true;
}

// Draws src scaled to a float rectangle. False comes back before any pixel is touched and means
// the request cannot be handled here; true means it is done, even when nothing was visible. With
// blend off the stretched pixels, alpha included, replace the target's.
bool PixelRuns::stretchOnto(SDL_Surface* dst, const SDL_Rect& src, const FRect& to, const SDL_Rect& clip,
                            std::uint32_t mod, bool blend) const {
    if (!dst || !dst->format || dst->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(dst)) return false;
    // The unblended path copies the stretched pixels as they are and has no place to apply a
    // modulation.
    if (!blend && mod != 0xFFFFFFFFu) return false;
    // stretchPart indexes rows and columns from src without checks, so a rectangle reaching
    // outside the picture must stop here.
    if (src.w <= 0 || src.h <= 0 || src.x < 0 || src.y < 0 || src.x + src.w > w_ || src.y + src.h > h_) return false;
    constexpr float kFar = 1 << 24;
    for (float v : {to.x, to.y, to.w, to.h})
        if (!(std::fabs(v) < kFar)) return false;
    // SDL_RenderCopyF draws nothing for a rectangle that misses the target.
    if (!(to.w > 0) || !(to.h > 0) || !(to.x < static_cast<float>(dst->w)) || !(to.x + to.w > 0) ||
        !(to.y < static_cast<float>(dst->h)) || !(to.y + to.h > 0))
        return true;
    // The software renderer puts it on whole pixels, cut towards zero, and clips to the target.
    const SDL_Rect px{static_cast<int>(to.x), static_cast<int>(to.y), static_cast<int>(to.w), static_cast<int>(to.h)};
    const int kx0 = std::max(clip.x, 0), ky0 = std::max(clip.y, 0);
    const int kx1 = std::min(clip.x + clip.w, dst->w), ky1 = std::min(clip.y + clip.h, dst->h);
    if (clip.w <= 0 || clip.h <= 0 || kx1 <= kx0 || ky1 <= ky0) return true;
    // A size below one pixel is cut to zero and draws nothing, unlike fillOnto, which keeps at
    // least one pixel.
    if (px.w <= 0 || px.h <= 0) return true;
    if ((px.w == src.w && px.h == src.h) || px.x < 0 || px.y < 0 || px.x + px.w > dst->w || px.y + px.h > dst->h) {
        // Not scaled after all, or poking out of the target: stretched whole into a picture of
        // its own (at its own size: the same pixels), then copied onto the target through the clip.
        if (px.w == src.w && px.h == src.h && blend) {
            blendOnto(dst, src, px.x, px.y, clip, mod);
            return true;
        }
        // The visible part in target coordinates; stretchPart takes it relative to the stretched
        // picture's corner, hence the subtractions in its call.
        const int x0 = std::max(kx0, px.x), y0 = std::max(ky0, px.y);
        const int x1 = std::min(kx1, px.x + px.w), y1 = std::min(ky1, px.y + px.h);
        stretchPart(dst, src, px.w, px.h, px.x, px.y, x0 - px.x, y0 - px.y, x1 - px.x, y1 - px.y, mod, blend);
        return true;
    }
    // Inside the target: SDL cuts the copy to the clip first and stretches only the part of
    // the picture that shows (in doubles, rounded to whole pixels) onto the part that shows.
    const double kw = static_cast<double>(px.w) / src.w, kh = static_cast<double>(px.h) / src.h;
    // Target edges are measured from the clip's corner here, so being cut on the left or top shows
    // as a negative number. The corner is added back once the cuts are made.
    double dx0 = px.x - kx0, dy0 = px.y - ky0, dx1 = dx0 + px.w, dy1 = dy0 + px.h;
    double sx0 = src.x, sy0 = src.y, sx1 = sx0 + src.w, sy1 = sy0 + src.h;
    const double cw = kx1 - kx0, ch = ky1 - ky0;
    // What is cut from the target is taken from the source at the inverse scale: 10 pixels
    // stretched to 20 and starting 5 left of the clip lose 5 / 2 = 2.5 source pixels.
    if (dx0 < 0) {
        sx0 -= dx0 / kw;
        dx0 = 0;
    }
    if (dx1 > cw) {
        sx1 -= (dx1 - cw) / kw;
        dx1 = cw;
    }
    if (dy0 < 0) {
        sy0 -= dy0 / kh;
        dy0 = 0;
    }
    if (dy1 > ch) {
        sy1 -= (dy1 - ch) / kh;
        dy1 = ch;
    }
    dx0 += kx0, dx1 += kx0, dy0 += ky0, dy1 += ky0;
    auto round = [](double v) { return static_cast<int>(std::round(v)); };
    SDL_Rect fs{round(sx0), round(sy0), round(sx1 - sx0), round(sy1 - sy0)};
    SDL_Rect fd{round(dx0), round(dy0), round(dx1 - dx0), round(dy1 - dy0)};
    // Position and size are rounded separately, so the rectangle can end past the picture. Source
    // 2.5 to 10 rounds to x = 3 and width 8, ending at 11; in a picture 10 wide the width is cut
    // to 7.
    fs = {std::max(fs.x, 0), std::max(fs.y, 0), std::min(fs.x + fs.w, w_) - std::max(fs.x, 0),
          std::min(fs.y + fs.h, h_) - std::max(fs.y, 0)};
    // The target rectangle can gain a pixel from rounding in the same way and is held to the clip.
    const int fx1 = std::min(fd.x + fd.w, kx1), fy1 = std::min(fd.y + fd.h, ky1);
    fd.x = std::max(fd.x, kx0), fd.y = std::max(fd.y, ky0), fd.w = fx1 - fd.x, fd.h = fy1 - fd.y;
    if (fd.w <= 0 || fd.h <= 0 || fs.w <= 0 || fs.h <= 0) return true;
    // The cut rectangles are stretched as a whole, so the sampling step comes from their rounded
    // sizes. Moving the clip can therefore slightly change the pixels that stay visible.
    stretchPart(dst, fs, fd.w, fd.h, fd.x, fd.y, 0, 0, fd.w, fd.h, mod, blend);
    return true;
}

}  // namespace spa
