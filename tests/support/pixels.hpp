// Reading one pixel of an SDL_PIXELFORMAT_ARGB8888 surface (what the sprite library makes) as
// straight red, green, blue and alpha, for tests that check what was drawn.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <ostream>

namespace spa::test {

struct Rgba {
    int r, g, b, a;
    friend bool operator==(Rgba, Rgba) = default;
    friend std::ostream& operator<<(std::ostream& os, Rgba c) {
        return os << "rgba(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
    }
};

inline Rgba pixel(const SDL_Surface* s, int x, int y) {
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
    return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff),
            static_cast<int>(v >> 24)};
}

}  // namespace spa::test
