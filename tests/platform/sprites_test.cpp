// Tests of the vector sprite library: the pixels a known file turns into, the native size a
// file declares, what the raster cache keeps and drops, what bad content and bad names get
// (a placeholder and exactly one warning, however often they are drawn), and a check that
// every sprite shipped in content/sprites draws as real art.
//
// Each test works on its own temporary copy of tests/data/sprites, with a recording default
// logger in place so "exactly one warning" is checked, not assumed.
#include "platform/sprites.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/pixels.hpp"
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace spa {
namespace {

namespace fs = std::filesystem;

// ---- helpers --------------------------------------------------------------------------------

using test::LogCapture;

// Writes by length in binary mode, so that empty files and bytes such as NUL arrive unchanged. The
// stream closes on return, and the file is complete before a library opens it.
void writeSpriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using test::pixel;
using test::Rgba;

constexpr Rgba kRed{255, 0, 0, 255};
// Where nothing is drawn the colour channels must be zero as well, not just the alpha.
constexpr Rgba kClear{0, 0, 0, 0};
// The colour that marks a placeholder; the tests of bad input look for it.
constexpr Rgba kMagenta{255, 0, 255, 255};

// Share of pixels matching `pred`, 0..1.
template <class Pred>
double share(const SDL_Surface* s, Pred pred) {
    // Visits every pixel and divides by the area, so the surface must have at least one pixel.
    // Callers check the pointer first.
    std::size_t n = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (pred(pixel(s, x, y))) ++n;
    return static_cast<double>(n) / (static_cast<double>(s->w) * s->h);
}

// Puts `attrs` on the root element, where the size of a picture is declared, and `body` inside it.
// An empty body still gives a well-formed file.
std::string svg(const std::string& attrs, const std::string& body = "") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attrs + ">" + body + "</svg>";
}

// A fresh temporary folder holding `sprites/` (a copy of tests/data/sprites) and room beside
// it for files a sprite name must not reach.
class SpriteTest : public ::testing::Test {
protected:
    SpriteTest() {
        static std::atomic<int> counter{0};
        // Process id and counter together make the path unique among running tests, in this
        // process and in others.
        root_ = fs::temp_directory_path() /
                ("spa-sprites-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        // Process ids come round again, so a folder left by a run that was cut short may have this
        // name. It is cleared to start from a known state.
        fs::remove_all(root_);
        fs::create_directories(sprites());
        // The copy takes subfolders along. Tests may add, delete or break files in it without
        // touching the source data.
        fs::copy(fs::path(SPA_TEST_DATA) / "sprites", sprites(), fs::copy_options::recursive);
    }
    ~SpriteTest() override {
        // The error code form does not throw on a failed removal, which must not happen in a
        // destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path root() const { return root_; }
    // One level below root(), so that a test can put a usable file outside the sprites folder and
    // still have it removed with the rest.
    fs::path sprites() const { return root_ / "sprites"; }
    void addSprite(const std::string& name, const std::string& bytes) { writeSpriteFile(sprites() / (name + ".svg"), bytes); }

    // A member of the fixture, so it records from before the test builds its library; warnings
    // from the library's constructor are caught too.
    LogCapture log_;

private:
    fs::path root_;
};

// ---- pixels -----------------------------------------------------------------------------------

TEST_F(SpriteTest, KnownSvgRastersToItsPixelsInSdlFormat) {
    SpriteLibrary lib(sprites());
    SDL_Surface* s = lib.surface("red_half", 20, 10);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 20);
    EXPECT_EQ(s->h, 10);
    EXPECT_EQ(s->format->format, SDL_PIXELFORMAT_ARGB8888);
    SDL_BlendMode mode{};
    SDL_GetSurfaceBlendMode(s, &mode);
    // Without blend mode the transparent half would be copied over what lies beneath it instead of
    // letting it show.
    EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);

    EXPECT_EQ(pixel(s, 5, 5), kRed);
    EXPECT_EQ(pixel(s, 15, 5), kClear);
    // The raster has the file's own 20 x 10, so the red ends exactly after column 9 and no pixel
    // may be a mix of red and clear.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(pixel(s, x, y), x < 10 ? kRed : kClear) << x << "," << y;
    EXPECT_FALSE(lib.isPlaceholder("red_half"));
    EXPECT_TRUE(log_.warnings().empty());
}

// Sprites are stretched over the rectangle asked for, like a sprite quad; a renderer relies on
// the art filling the texture edge to edge.
TEST_F(SpriteTest, OtherAspectRatiosStretchInsteadOfLetterboxing) {
    SpriteLibrary lib(sprites());
    // Twice the native width doubles the red to columns 0 to 19. A picture that kept its 2:1 shape
    // would sit centred in columns 10 to 29, and column 1 would be clear.
    SDL_Surface* wide = lib.surface("red_half", 40, 10);
    EXPECT_EQ(pixel(wide, 1, 5), kRed);
    EXPECT_EQ(pixel(wide, 18, 5), kRed);
    EXPECT_EQ(pixel(wide, 22, 5), kClear);
    // The same check for the height: kept in shape, the art would fill rows 5 to 14 only, leaving
    // rows 1 and 18 clear.
    SDL_Surface* tall = lib.surface("red_half", 20, 20);
    EXPECT_EQ(pixel(tall, 5, 1), kRed);
    EXPECT_EQ(pixel(tall, 5, 18), kRed);
    EXPECT_EQ(pixel(tall, 15, 10), kClear);
}

TEST_F(SpriteTest, PartlyTransparentColourComesOutAsStraightAlpha) {
    addSprite("glass", svg("width=\"4\" height=\"4\"",
                           "<rect width=\"4\" height=\"4\" fill=\"#ff8000\" fill-opacity=\"0.5\"/>"));
    SpriteLibrary lib(sprites());
    const Rgba p = pixel(lib.surface("glass", 4, 4), 2, 2);
    // Half of 255 is 127.5, and dividing the colour by a rounded alpha can move it by a step,
    // hence the tolerance of 2.
    EXPECT_NEAR(p.a, 128, 2);
    EXPECT_NEAR(p.r, 255, 2);  // premultiplied would be about 128
    EXPECT_NEAR(p.g, 128, 2);  // premultiplied would be about 64
    EXPECT_EQ(p.b, 0);
}

// ---- native size ------------------------------------------------------------------------------

struct SizeCase {
    const char* label;
    std::string attrs;
    // The size the file declares, before any rounding; nullopt when it declares none that can be
    // used.
    std::optional<Vec2> native;
    int drawnW, drawnH;  // what surface(name) rasterises
};

TEST_F(SpriteTest, NativeSizeComesFromWidthHeightElseViewBox) {
    // Of the fractions it is 7.25 that tells rounding up from rounding to the nearest: it must
    // give 8, while 10.5 gives 11 either way. In the percent case the viewBox supplies the size,
    // since a percentage has nothing to refer to. An inch is 96 pixels, so half an inch is 48.
    const std::vector<SizeCase> cases = {
        {"pixels", "width=\"20\" height=\"10\"", Vec2{20, 10}, 20, 10},
        {"pixels win over the viewBox", "width=\"64\" height=\"32\" viewBox=\"0 0 8 4\"", Vec2{64, 32}, 64, 32},
        {"viewBox only", "viewBox=\"0 0 30 40\"", Vec2{30, 40}, 30, 40},
        {"percent with viewBox", "width=\"100%\" height=\"100%\" viewBox=\"0 0 12 34\"", Vec2{12, 34}, 12, 34},
        {"inches at 96 dpi", "width=\"1in\" height=\"0.5in\"", Vec2{96, 48}, 96, 48},
        {"fractions round up", "width=\"10.5\" height=\"7.25\"", Vec2{10.5f, 7.25f}, 11, 8},
        {"no size at all", "width=\"100%\" height=\"100%\"", std::nullopt, kFallbackSpriteSide, kFallbackSpriteSide},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SizeCase& c = cases[i];
        SCOPED_TRACE(c.label);
        // Each case gets a file and a library of its own, so nothing kept from one case can answer
        // for the next.
        const std::string name = "size_" + std::to_string(i);
        addSprite(name, svg(c.attrs, "<rect width=\"100%\" height=\"100%\" fill=\"red\"/>"));
        SpriteLibrary lib(sprites());
        const std::optional<Vec2> got = lib.nativeSize(name);
        // Both sides must agree on whether there is a size before either value is read below.
        ASSERT_EQ(got.has_value(), c.native.has_value());
        if (got) {
            EXPECT_FLOAT_EQ(got->x, c.native->x);
            EXPECT_FLOAT_EQ(got->y, c.native->y);
        }
        SDL_Surface* s = lib.surface(name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, c.drawnW);
        EXPECT_EQ(s->h, c.drawnH);
        // A file without a size is still good art: it is drawn at the fallback side, not replaced
        // by a placeholder.
        EXPECT_FALSE(lib.isPlaceholder(name));
    }
    EXPECT_TRUE(log_.warnings().empty());
}

// ---- cache ----------------------------------------------------------------------------------

TEST_F(SpriteTest, SameSizeIsAHitAndAnotherSizeIsAMiss) {
    SpriteLibrary lib(sprites());
    SDL_Surface* first = lib.surface("red_half", 20, 10);
    EXPECT_EQ(lib.stats().misses, 1u);
    EXPECT_EQ(lib.stats().hits, 0u);

    // Equal pointers show that the kept surface is handed out again and not a second one with the
    // same pixels.
    EXPECT_EQ(lib.surface("red_half", 20, 10), first);
    // 20.4 becomes 20 and 9.6 becomes 10. Rounding comes before the lookup, so sizes that differ
    // by a fraction share one raster.
    EXPECT_EQ(lib.surface("red_half", Vec2{20.4f, 9.6f}), first);  // rounds to the same pixels
    EXPECT_EQ(lib.stats().hits, 2u);
    EXPECT_EQ(lib.stats().misses, 1u);

    SDL_Surface* other = lib.surface("red_half", 10, 20);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->w, 10);
    SDL_Surface* taller = lib.surface("red_half", 20, 11);  // only the height differs
    EXPECT_NE(taller, first);
    EXPECT_EQ(taller->h, 11);
    EXPECT_EQ(lib.stats().misses, 3u);
    EXPECT_EQ(lib.stats().surfaces, 3u);
    // Two rasters of 200 pixels and one of 220, at 4 bytes each: 2480 bytes.
    EXPECT_EQ(lib.stats().bytes, (2u * 20 * 10 + 20 * 11) * 4);

    // Resetting clears the counters of hits and misses but not the cache: the three surfaces stay,
    // and the first is served again as a hit.
    lib.resetStats();
    EXPECT_EQ(lib.stats().hits + lib.stats().misses, 0u);
    EXPECT_EQ(lib.stats().surfaces, 3u);
    EXPECT_EQ(lib.surface("red_half", 20, 10), first);
    EXPECT_EQ(lib.stats().hits, 1u);
}

// The document is read once per name: after that the file may even vanish.
TEST_F(SpriteTest, FileIsReadOncePerName) {
    SpriteLibrary lib(sprites());
    // This question already makes the library read the file, which is why the file can be removed
    // on the next line.
    ASSERT_FALSE(lib.isPlaceholder("red_half"));
    fs::remove(sprites() / "red_half.svg");
    // A size that has not been drawn before, so the picture has to come from the document in
    // memory and not from a kept raster.
    SDL_Surface* s = lib.surface("red_half", 40, 20);
    EXPECT_FALSE(lib.isPlaceholder("red_half"));
    EXPECT_EQ(pixel(s, 10, 10), kRed);
    EXPECT_EQ(pixel(s, 30, 10), kClear);
}

class SpriteCacheTest : public SpriteTest {
protected:
    // 1024 bytes. The caps in these tests are given in this unit, so they say how many rasters
    // fit.
    static constexpr std::size_t kOne = 16 * 16 * 4;  // bytes of one 16x16 raster
    SpriteCacheTest() {
        // Three names for the same art: each has its own place in the cache, and one pixel check
        // fits them all.
        for (const char* n : {"a", "b", "c"}) fs::copy_file(sprites() / "red_half.svg", sprites() / (std::string(n) + ".svg"));
    }
    // True when drawing `name` at 16x16 now is served from the cache.
    static bool cached(SpriteLibrary& lib, const char* name) {
        // Asking is not free of effects: it draws the sprite if needed, makes it the most recently
        // used and may evict another. The order of the calls in a test is therefore part of the
        // test. The pixel checks show that a raster drawn again after eviction is still right.
        const auto before = lib.stats().hits;
        SDL_Surface* s = lib.surface(name, 16, 16);
        EXPECT_EQ(pixel(s, 4, 8), kRed);
        EXPECT_EQ(pixel(s, 12, 8), kClear);
        return lib.stats().hits == before + 1;
    }
};

TEST_F(SpriteCacheTest, LeastRecentlyUsedRasterIsEvictedFirst) {
    // Room for exactly two rasters, so every third one has to push one out.
    SpriteLibrary lib(sprites(), 2 * kOne);
    EXPECT_FALSE(cached(lib, "a"));
    EXPECT_FALSE(cached(lib, "b"));
    EXPECT_TRUE(cached(lib, "a"));   // a is now more recent than b
    EXPECT_FALSE(cached(lib, "c"));  // evicts b
    EXPECT_EQ(lib.stats().evictions, 1u);
    EXPECT_EQ(lib.stats().bytes, 2 * kOne);
    EXPECT_EQ(lib.stats().surfaces, 2u);
    EXPECT_TRUE(cached(lib, "a"));
    EXPECT_TRUE(cached(lib, "c"));
    // The last two calls touched a and then c, so a is the older one and goes. The next check
    // finds c still there, and asking for a after that evicts b.
    EXPECT_FALSE(cached(lib, "b"));  // redrawn correctly, evicting a
    EXPECT_TRUE(cached(lib, "c"));
    EXPECT_FALSE(cached(lib, "a"));
    EXPECT_LE(lib.stats().bytes, lib.cacheLimit());
    EXPECT_TRUE(log_.warnings().empty());
}

TEST_F(SpriteCacheTest, RasterLargerThanTheCapIsStillServed) {
    // The cap is 512 bytes and one raster takes 1024, so not even one fits.
    SpriteLibrary lib(sprites(), kOne / 2);
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(cached(lib, "a"));
        EXPECT_FALSE(cached(lib, "b"));
        EXPECT_EQ(lib.stats().surfaces, 1u);
    }
    // Six draws, each a miss. A raster over the cap is kept until the next one arrives, so each
    // draw but the first evicts its predecessor, and the last is still there.
    EXPECT_EQ(lib.stats().evictions, 5u);
}

TEST_F(SpriteCacheTest, LoweringTheCapAndClearingDropRasters) {
    SpriteLibrary lib(sprites());
    for (const char* n : {"a", "b", "c"}) cached(lib, n);
    EXPECT_EQ(lib.stats().surfaces, 3u);

    // The new cap takes effect at once, without waiting for the next draw: two of the three
    // rasters are gone when the call returns.
    lib.setCacheLimit(kOne);
    EXPECT_EQ(lib.cacheLimit(), kOne);
    EXPECT_EQ(lib.stats().surfaces, 1u);
    // c has to be asked for first. Asking for a draws it again and, with room for one, would push
    // c out.
    EXPECT_TRUE(cached(lib, "c"));  // the most recent one stayed
    EXPECT_FALSE(cached(lib, "a"));

    lib.clearCache();
    EXPECT_EQ(lib.stats().surfaces, 0u);
    EXPECT_EQ(lib.stats().bytes, 0u);
    EXPECT_FALSE(cached(lib, "c"));
    // Clearing drops pictures, not what is known about the sprite: c is still good art.
    EXPECT_FALSE(lib.isPlaceholder("c"));
}

// ---- sizes ----------------------------------------------------------------------------------

struct SideCase {
    const char* label;
    // Makes the request itself, so that a case can use either the form with whole numbers or the
    // one with floats.
    std::function<SDL_Surface*(SpriteLibrary&)> ask;
    int w, h;
    // True when the size had to be clamped; rounding alone is no reason to warn.
    bool warns;
};

TEST_F(SpriteTest, SidesAreRoundedAndClampedAndReportedOncePerSprite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 6.4 goes to 6 and the half in 2.5 goes up to 3, both silently. 0.2 would round to 0, so it
    // is raised to 1 and reported, as are zero, negative numbers and NaN. The huge float has to be
    // limited before it is turned into an int, which cannot hold it.
    const std::vector<SideCase> cases = {
        {"in range", [](SpriteLibrary& l) { return l.surface("red_half", 7, 3); }, 7, 3, false},
        {"zero width", [](SpriteLibrary& l) { return l.surface("red_half", 0, 5); }, 1, 5, true},
        {"negative", [](SpriteLibrary& l) { return l.surface("red_half", -3, -3); }, 1, 1, true},
        {"too wide", [](SpriteLibrary& l) { return l.surface("red_half", 5000, 2); }, kMaxSpriteSide, 2, true},
        {"float rounds", [](SpriteLibrary& l) { return l.surface("red_half", Vec2{6.4f, 2.5f}); }, 6, 3, false},
        {"float below half", [](SpriteLibrary& l) { return l.surface("red_half", Vec2{0.2f, 4}); }, 1, 4, true},
        {"NaN", [nan](SpriteLibrary& l) { return l.surface("red_half", Vec2{nan, 4}); }, 1, 4, true},
        {"float huge", [](SpriteLibrary& l) { return l.surface("red_half", Vec2{3, 1e30f}); }, 3, kMaxSpriteSide, true},
    };
    for (const SideCase& c : cases) {
        SCOPED_TRACE(c.label);
        log_.clear();
        // The report is made once per sprite and library, so a new library lets every case earn
        // its own warning for the same "red_half".
        SpriteLibrary lib(sprites());
        for (int i = 0; i < 50; ++i) {
            SDL_Surface* s = c.ask(lib);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->w, c.w);
            EXPECT_EQ(s->h, c.h);
        }
        EXPECT_EQ(log_.warnings().size(), c.warns ? 1u : 0u);
        EXPECT_FALSE(lib.isPlaceholder("red_half"));  // a bad size is not bad art
        // The size is clamped before the lookup, so the 49 later requests find the first raster.
        EXPECT_EQ(lib.stats().misses, 1u);
    }
}

// ---- bad content and bad names ---------------------------------------------------------------

struct BadSpriteCase {
    // Also becomes the end of the test's name, where GoogleTest accepts letters, digits and
    // underscores only. Labels have to differ from one another.
    const char* label;
    // Prepares the case in the test's folder and returns the sprite name to ask for.
    std::function<std::string(const fs::path& root)> setup;
    // Looked for both in the log and in the problem text that lookup() returns, so the two have to
    // carry the same words.
    const char* reason;  // part of the one warning
};

// GoogleTest finds this by its name and argument type and uses it to show a failed parameter;
// otherwise it would print the bytes of the struct.
void PrintTo(const BadSpriteCase& c, std::ostream* os) { *os << c.label; }

// Joins the temporary folder and log capture of SpriteTest with a parameter, so each bad input is
// a test of its own with fresh files.
class SpriteBadInputTest : public SpriteTest, public ::testing::WithParamInterface<BadSpriteCase> {};

std::string named(const char* n) { return n; }

const std::vector<BadSpriteCase>& badSpriteCases() {
    // Built at the first call and kept from then on, so the reference stays valid and nothing
    // depends on the order in which globals are set up.
    static const std::vector<BadSpriteCase> cases = {
        {"missing", [](const fs::path&) { return named("no_such_sprite"); }, "no such file"},
        {"missing_in_subfolder", [](const fs::path&) { return named("facial/no_such"); }, "no such file"},
        {"truncated", [](const fs::path&) { return named("truncated"); }, "not a usable SVG"},
        {"not_xml",
         [](const fs::path& root) {
             writeSpriteFile(root / "sprites/garbage.svg", "this is not a drawing");
             return named("garbage");
         },
         "not a usable SVG"},
        {"empty_file",
         [](const fs::path& root) {
             writeSpriteFile(root / "sprites/empty.svg", "");
             return named("empty");
         },
         "not a usable SVG"},
        {"not_svg_root",
         [](const fs::path& root) {
             // Well-formed markup whose root is not an svg element: parsing alone is not enough to
             // accept a file.
             writeSpriteFile(root / "sprites/page.svg", "<html><body/></html>");
             return named("page");
         },
         "not a usable SVG"},
        {"random_bytes",
         [](const fs::path& root) {
             std::string bytes;
             // Looks random but is the same in every run: the bytes start 13, 252 and, as the
             // factor is odd, go through all 256 values before they repeat.
             for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919 + 13) & 0xff);
             writeSpriteFile(root / "sprites/noise.svg", bytes);
             return named("noise");
         },
         "not a usable SVG"},
        {"folder_not_file",
         [](const fs::path& root) {
             // The name leads to something that exists and has the right ending, but it is a
             // folder and cannot be read as a file.
             fs::create_directories(root / "sprites/folder.svg");
             return named("folder");
         },
         "is a folder"},
        {"too_large",
         [](const fs::path& root) {
             // The padding alone is as long as the limit, so the tags take the file over it. The
             // markup is otherwise well formed, which leaves the size as the reason for refusal.
             writeSpriteFile(root / "sprites/huge.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\">" +
                                                      std::string(kMaxSpriteFileBytes, ' ') + "</svg>");
             return named("huge");
         },
         "larger than"},
        {"link_out_of_folder",
         [](const fs::path& root) {
             fs::copy_file(root / "sprites/red_half.svg", root / "outside.svg");
             // The link lies inside the folder and points to a good SVG beside it, so the refusal
             // must come from where the link leads and not from the name or the content.
             fs::create_symlink(root / "outside.svg", root / "sprites/escape.svg");
             return named("escape");
         },
         "outside the sprites folder"},
        {"dot_dot",
         [](const fs::path& root) {
             fs::copy_file(root / "sprites/red_half.svg", root / "outside.svg");  // exists, still refused
             return named("../outside");
         },
         "'..'"},
        {"dot_dot_inside",
         [](const fs::path&) { return named("shared/../red_half"); }, "'..'"},
        {"absolute_path",
         [](const fs::path& root) {
             // The file is there and usable. The name leaves off ".svg", as every sprite name
             // does, so the absolute path is the one thing wrong with it.
             fs::copy_file(root / "sprites/red_half.svg", root / "outside.svg");
             return (root / "outside").string();
         },
         "absolute path"},
        {"with_extension", [](const fs::path&) { return named("red_half.svg"); }, "no extension"},
        {"empty_segment", [](const fs::path&) { return named("shared//red_half"); }, "empty segment"},
        {"trailing_slash", [](const fs::path&) { return named("shared/"); }, "empty segment"},
        {"empty_name", [](const fs::path&) { return named(""); }, "empty"},
        {"space", [](const fs::path&) { return named("red half"); }, "a space"},
        {"backslash", [](const fs::path&) { return named("shared\\red_half"); }, "'\\'"},
        {"control_byte", [](const fs::path&) { return std::string("red\x01half"); }, "byte 0x01"},
    };
    return cases;
}

TEST_P(SpriteBadInputTest, DrawsAPlaceholderAndWarnsOnce) {
    const std::string name = GetParam().setup(root());
    SpriteLibrary lib(sprites());
    // Stands for a sprite drawn frame after frame: each request must give a surface of the size
    // and format asked for, while the log stays at one warning.
    for (int i = 0; i < 100; ++i) {
        SDL_Surface* s = lib.surface(name, 32, 24);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->w, 32);
        ASSERT_EQ(s->h, 24);
        ASSERT_EQ(s->format->format, SDL_PIXELFORMAT_ARGB8888);
    }
    SDL_Surface* s = lib.surface(name, 32, 24);
    // A placeholder has to be seen: no pixel may be transparent, and more than a fifth must be
    // plain magenta.
    EXPECT_EQ(share(s, [](Rgba p) { return p.a == 255; }), 1.0);
    EXPECT_GT(share(s, [](Rgba p) { return p == kMagenta; }), 0.2);
    EXPECT_TRUE(lib.isPlaceholder(name));
    EXPECT_FALSE(lib.nativeSize(name).has_value());
    EXPECT_NE(lib.lookup(name).problem.find(GetParam().reason), std::string::npos) << lib.lookup(name).problem;

    // Another size of the same broken sprite is a placeholder too, and still no new warning.
    SDL_Surface* big = lib.surface(name);
    // A request without a size falls back to this side, because a broken file has no native size
    // to offer.
    EXPECT_EQ(big->w, kFallbackSpriteSide);

    const auto warnings = log_.warnings();
    // Counted after 102 draws in two sizes and the questions in between, so a warning for each
    // size or each question would show here.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(GetParam().reason), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("placeholder"), std::string::npos) << warnings[0];
    EXPECT_EQ(warnings[0].find('\x01'), std::string::npos) << "control bytes must not reach the log";
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteBadInputTest, ::testing::ValuesIn(badSpriteCases()),
                         [](const ::testing::TestParamInfo<BadSpriteCase>& p) { return std::string(p.param.label); });

// A broken sprite must not spoil its neighbours or the cache.
TEST_F(SpriteTest, GoodSpritesStayGoodNextToBrokenOnes) {
    SpriteLibrary lib(sprites());
    // Loads the broken file and logs its one warning, but draws nothing, so it does not add to the
    // misses counted below.
    EXPECT_TRUE(lib.isPlaceholder("truncated"));
    EXPECT_EQ(pixel(lib.surface("red_half", 20, 10), 5, 5), kRed);
    // Placeholders are cached like any other raster: one of these two calls draws it, the other
    // gets the same surface. With "red_half" that makes two misses.
    EXPECT_EQ(lib.surface("truncated", 20, 10), lib.surface("truncated", 20, 10));
    EXPECT_EQ(lib.stats().misses, 2u);
    EXPECT_EQ(log_.warnings().size(), 1u);
}

TEST_F(SpriteTest, MissingFolderIsReportedOnceAndEverySpriteIsAPlaceholder) {
    SpriteLibrary lib(root() / "no_sprites_here");
    // The folder is checked on construction, so the first warning is there before any sprite is
    // asked for.
    EXPECT_EQ(log_.warnings().size(), 1u);
    for (int i = 0; i < 10; ++i) ASSERT_NE(lib.surface("red_half", 8, 8), nullptr);
    EXPECT_TRUE(lib.isPlaceholder("red_half"));
    EXPECT_EQ(log_.warnings().size(), 2u);  // the folder, then the one sprite asked for
}

TEST(SpriteName, AcceptsPlainRelativeNames) {
    for (const char* ok : {"sponge", "shared/sponge", "facial/mask_2", "A-b_C9", "a/b/c/d"})
        EXPECT_EQ(spriteNameProblem(ok), std::nullopt) << ok;
}

// ---- the shipped art ---------------------------------------------------------------------------

bool isLowerSnake(const std::string& segment) {
    // The test for an empty string has to come first, since front() and back() need at least one
    // character. Double underscores inside a segment pass.
    if (segment.empty() || segment.front() == '_' || segment.back() == '_') return false;
    for (const char c : segment)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Every sprite in the game's content draws as real art, follows the naming rule and has a size
// of its own, with nothing logged. The shared kit the demo scene and every spa scene use is
// all there.
TEST(SpriteContent, EverySpriteDrawsAsRealArt) {
    // There is no fixture here, so the test holds its own capture, and it has to exist before the
    // library does.
    LogCapture log;
    const fs::path folder = fs::path(SPA_SOURCE_CONTENT) / "sprites";
    // Stops here if the folder is missing; the iterator below would throw instead of giving a
    // readable failure.
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    SpriteLibrary lib(folder);
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".svg") continue;
        // Turns a path back into the name a scene would use: the file lock.svg in the folder
        // "shared" becomes "shared/lock", with forward slashes on every platform.
        std::string name = entry.path().lexically_relative(folder).replace_extension().generic_string();
        SCOPED_TRACE(name);
        names.insert(name);
        // Going through an fs::path gives one segment at a time, so the slashes never reach
        // isLowerSnake(), which would refuse them.
        for (const auto& seg : fs::path(name)) EXPECT_TRUE(isLowerSnake(seg.string())) << "not lower_snake_case";

        const SpriteInfo& info = lib.lookup(name);
        ASSERT_FALSE(info.placeholder) << info.problem;
        ASSERT_TRUE(info.nativeSize.has_value()) << "give the file a width and height";
        // Drawn smaller than native (at most 512 px a side) to keep the suite quick.
        const float scale = std::min(1.0f, 512.0f / std::max(info.nativeSize->x, info.nativeSize->y));
        // Both sides are multiplied by the same factor, which keeps the shape: 1024 x 768 is
        // scaled by 0.5 to 512 x 384. The factor is at most 1, so small art keeps its own size.
        SDL_Surface* s = lib.surface(name, *info.nativeSize * scale);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(lib.isPlaceholder(name));
        // A file can load without a problem and still paint next to nothing, for instance with its
        // shapes outside the view; the share of visible pixels catches that.
        EXPECT_GT(share(s, [](Rgba p) { return p.a > 0; }), 0.02) << "draws (almost) nothing";
        // Each sprite is looked at once, so its raster is dropped at once and memory does not grow
        // with the number of files.
        lib.clearCache();
    }
    for (const char* kit : {"shared/sponge", "shared/dirt_spot", "shared/soap_bubble", "shared/water_drop",
                            "shared/sparkle", "shared/hint_hand", "shared/background_bathroom", "shared/button_round",
                            "shared/panel", "shared/progress_bar_back", "shared/progress_bar_fill", "shared/lock",
                            "shared/star"})
        EXPECT_TRUE(names.contains(kit)) << kit << " is missing";
    EXPECT_TRUE(log.warnings().empty());
}

}  // namespace
}  // namespace spa
