// See pixel_runs.hpp.
#include "platform/pixel_runs.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace spa {

std::shared_ptr<const PixelRuns> PixelRuns::of(const SDL_Surface* s) {
    if (!s || !s->format || s->format->format != SDL_PIXELFORMAT_ARGB8888 || s->w <= 0 || s->h <= 0 || s->w > 65535 ||
        SDL_MUSTLOCK(s))
        return nullptr;
    auto r = std::make_shared<PixelRuns>();
    r->w_ = s->w;
    r->h_ = s->h;
    r->px_.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    r->rowStart_.reserve(static_cast<std::size_t>(s->h) + 1);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        std::memcpy(r->px_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->w), row,
                    static_cast<std::size_t>(s->w) * 4);
        r->rowStart_.push_back(static_cast<std::uint32_t>(r->runs_.size()));
        int x = 0;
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
                if (b == 0 || (b == 255) != opaque) break;
                ++e;
            }
            r->runs_.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(e - x), opaque});
            x = e;
        }
    }
    r->rowStart_.push_back(static_cast<std::uint32_t>(r->runs_.size()));
    r->runs_.shrink_to_fit();
    return r;
}

namespace {

inline std::uint32_t blendPixel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24, na = 255 - a;
    auto ch = [&](int shift, std::uint32_t sc) { return ((sc * a) >> 8) + ((((d >> shift) & 255) * na) >> 8); };
    const std::uint32_t outA = ((255 * a) >> 8) + (((d >> 24) * na) >> 8);
    return (outA << 24) | (ch(16, (s >> 16) & 255) << 16) | (ch(8, (s >> 8) & 255) << 8) | ch(0, s & 255);
}

// Translucent pixels (alpha 1..254) over d.
void blendSpan(const std::uint32_t* s, std::uint32_t* d, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i ff = _mm_set1_epi16(255);
    // The alpha lane's own factor is 255: 16-bit lanes A R G B per pixel (A highest).
    const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i out[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i s16 = h == 0 ? _mm_unpacklo_epi8(sv, zero) : _mm_unpackhi_epi8(sv, zero);
            const __m128i d16 = h == 0 ? _mm_unpacklo_epi8(dv, zero) : _mm_unpackhi_epi8(dv, zero);
            // Each pixel's alpha into its four lanes.
            __m128i a = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
            a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128i na = _mm_sub_epi16(ff, a);
            const __m128i sa = _mm_or_si128(_mm_andnot_si128(alphaLane, a), _mm_and_si128(alphaLane, ff));
            const __m128i sp = _mm_srli_epi16(_mm_mullo_epi16(s16, sa), 8);
            const __m128i dp = _mm_srli_epi16(_mm_mullo_epi16(d16, na), 8);
            out[h] = _mm_add_epi16(sp, dp);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(out[0], out[1]));
    }
#endif
    for (; i < n; ++i) d[i] = blendPixel(s[i], d[i]);
}

// SDL's general blend of a modulated source over d, for any alpha.
struct Modulated {
    std::uint32_t r, g, b, a;
    void span(const std::uint32_t* s, std::uint32_t* d, int n) const {
        int i = 0;
#if defined(__SSE2__)
        // x / 255 exactly for x up to 255 * 255: (x + 1 + (x >> 8)) >> 8.
        const __m128i one = _mm_set1_epi16(1), ff = _mm_set1_epi16(255), zero = _mm_setzero_si128();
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
            const std::uint32_t sa = (p >> 24) * a / 255;
            std::uint32_t sr = ((p >> 16) & 255) * r / 255, sg = ((p >> 8) & 255) * g / 255, sb = (p & 255) * b / 255;
            if (sa < 255) sr = sr * sa / 255, sg = sg * sa / 255, sb = sb * sa / 255;
            const std::uint32_t na = 255 - sa;
            d[i] = ((sa + na * (q >> 24) / 255) << 24) | ((sr + na * ((q >> 16) & 255) / 255) << 16) |
                   ((sg + na * ((q >> 8) & 255) / 255) << 8) | (sb + na * (q & 255) / 255);
        }
    }
};

}  // namespace

void PixelRuns::blendOnto(SDL_Surface* dst, const SDL_Rect& src, int x, int y, const SDL_Rect& clip,
                          std::uint32_t mod) const {
    if (!dst || !dst->format || dst->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(dst)) return;
    // The source rectangle within the picture, and where it lands, clipped.
    const int sx0 = std::max(0, src.x), sy0 = std::max(0, src.y);
    const int sx1 = std::min(w_, src.x + src.w), sy1 = std::min(h_, src.y + src.h);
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
                if (r->x >= tx1) break;
                continue;
            }
            if (!plain) m.span(srow + a, drow + (a - ox), b - a);
            else if (r->opaque) std::memcpy(drow + (a - ox), srow + a, static_cast<std::size_t>(b - a) * 4);
            else blendSpan(srow + a, drow + (a - ox), b - a);
        }
    }
}

}  // namespace spa
