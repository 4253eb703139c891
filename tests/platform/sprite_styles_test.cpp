// Stylesheets in the sprite library: one SVG drawn in several colour sets. A class rule
// recolours exactly the shapes of its class and nothing else; the stylesheet is part of the
// raster key (a picture made under one stylesheet is never handed out for another, also not
// by the renderer's textures); a file without classes is one raster under every stylesheet;
// a bad stylesheet or an unknown style is one message and the file's own colours.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/sprites.hpp"
#include "support/log_capture.hpp"
#include "support/pixels.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;

using test::pixel;
using test::Rgba;

// A 40x20 picture: the left half a "skin" square, the right half a plain square.
constexpr const char* kTwoHalves =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\" viewBox=\"0 0 40 20\">"
    "<rect class=\"skin\" x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#FDE1CF\"/>"
    "<rect x=\"20\" y=\"0\" width=\"20\" height=\"20\" fill=\"#B5EAD7\"/></svg>";
// No shape here carries a class, so a `.skin` rule has nothing to recolour.
constexpr const char* kNoClasses =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\"><rect width=\"20\" height=\"20\" "
    "fill=\"#B5EAD7\"/></svg>";
constexpr const char* kDarkSkin = ".skin{fill:#8F5B3E}";
constexpr const char* kMediumSkin = ".skin{fill:#E0A47C}";
// The expected pixels repeat the colours in the texts above: kLight and kMint are the file's two
// fills, kDark and kMedium the fills of the two stylesheets. Change one and the other has to
// follow.
constexpr Rgba kLight{0xFD, 0xE1, 0xCF, 255}, kDark{0x8F, 0x5B, 0x3E, 255}, kMedium{0xE0, 0xA4, 0x7C, 255},
    kMint{0xB5, 0xEA, 0xD7, 255};

// Gives each test its own sprite folder with two small files, reached as "s/halves" and "s/plain".
// The log capture is a member, so it is recording before a test builds its library.
class SpriteStyleTest : public ::testing::Test {
protected:
    SpriteStyleTest() {
        static std::atomic<int> counter{0};
        // The process id keeps test processes that run side by side apart, the counter keeps the
        // fixtures within one process apart.
        root_ = fs::temp_directory_path() /
                ("spa-sprite-styles-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root_ / "s");
        write("s/halves", kTwoHalves);
        write("s/plain", kNoClasses);
    }
    ~SpriteStyleTest() override {
        // With an error code a failed removal is ignored; the throwing form would end the program
        // if it threw from a destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the whole text is in
        // the file before a library can read it.
        std::ofstream(root_ / (name + ".svg"), std::ios::binary) << text;
    }
    fs::path folder() const { return root_; }
    // Builds the styles for one setStyles() call: `styles` holds the sheets picked by "@name",
    // `fallback` the default sheet for names without "@".
    static SpriteStyles named(std::initializer_list<std::pair<const std::string, std::string>> styles,
                              std::string fallback = {}) {
        SpriteStyles s;
        s.stylesheet = std::move(fallback);
        s.named = decltype(s.named)(styles);
        return s;
    }
    LogCapture log_;

private:
    fs::path root_;
};

TEST_F(SpriteStyleTest, AClassRuleRecoloursItsShapesAndNothingElse) {
    SpriteLibrary lib(folder());
    lib.setStyles(named({{"light", ""}, {"dark", kDarkSkin}}));
    // Copies: the library may evict a surface at the next call.
    SDL_Surface* light = SDL_DuplicateSurface(lib.surface("s/halves@light", 40, 20));
    SDL_Surface* dark = SDL_DuplicateSurface(lib.surface("s/halves@dark", 40, 20));
    ASSERT_TRUE(light && dark);
    int changed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // Column 20 of the 40 is where the skin rectangle ends. The raster has the file's own
            // size, so the border falls between two pixels and exact colours can be expected on
            // both sides.
            const bool skin = x < 20;
            ASSERT_EQ(pixel(light, x, y), skin ? kLight : kMint) << x << "," << y;
            ASSERT_EQ(pixel(dark, x, y), skin ? kDark : kMint) << x << "," << y;
            changed += pixel(light, x, y) != pixel(dark, x, y);
        }
    // The skin square is 400 of the picture's 800 pixels. Fewer would mean that the rule missed
    // some, more that it leaked into the plain half.
    EXPECT_EQ(changed, 20 * 20) << "every skin pixel, and only those";
    SDL_FreeSurface(light);
    SDL_FreeSurface(dark);
    EXPECT_TRUE(log_.warnings().empty());
}

TEST_F(SpriteStyleTest, TheStylesheetIsPartOfTheRasterKey) {
    SpriteLibrary lib(folder());
    lib.setStyles(named({{"friend1", ""}, {"friend3", kDarkSkin}}));
    // The three draws share file and size and differ in the style alone. The last one returns to
    // the first style after the other has been drawn, so a mix-up in either direction shows.
    EXPECT_EQ(pixel(lib.surface("s/halves@friend1", 40, 20), 5, 5), kLight);
    EXPECT_EQ(pixel(lib.surface("s/halves@friend3", 40, 20), 5, 5), kDark) << "friend 1's raster handed to friend 3";
    EXPECT_EQ(pixel(lib.surface("s/halves@friend1", 40, 20), 5, 5), kLight);

    // The default stylesheet: a change draws anew, going back finds the first raster again.
    lib.resetStats();
    EXPECT_EQ(pixel(lib.surface("s/halves", 40, 20), 5, 5), kLight);
    lib.setStyles(named({}, kDarkSkin));
    EXPECT_EQ(pixel(lib.surface("s/halves", 40, 20), 5, 5), kDark);
    lib.setStyles(named({}, kMediumSkin));
    EXPECT_EQ(pixel(lib.surface("s/halves", 40, 20), 5, 5), kMedium) << "a second stylesheet on the same file";
    lib.setStyles(named({}, kDarkSkin));
    EXPECT_EQ(pixel(lib.surface("s/halves", 40, 20), 5, 5), kDark);
    lib.setStyles(named({}));
    EXPECT_EQ(pixel(lib.surface("s/halves", 40, 20), 5, 5), kLight) << "no stylesheet: the file's own colours";
    // Of the five draws since the reset, the first under no sheet, dark and medium are the misses;
    // the returns to dark and to no sheet are the hits. The first counts as a miss although
    // "s/halves@friend1" had the same pixels, because the name differs.
    EXPECT_EQ(lib.stats().misses, 3u);
    EXPECT_EQ(lib.stats().hits, 2u);
}

TEST_F(SpriteStyleTest, AFileWithoutClassesIsOneRasterUnderEveryStylesheet) {
    SpriteLibrary lib(folder());
    SDL_Surface* first = lib.surface("s/plain", 20, 20);
    lib.setStyles(named({{"dark", kDarkSkin}}, kDarkSkin));
    // The same pointer means that the kept raster itself was handed out, not an equal one drawn
    // again, although the default stylesheet changed in between.
    EXPECT_EQ(lib.surface("s/plain", 20, 20), first);
    EXPECT_EQ(lib.surface("s/plain@dark", 20, 20) != nullptr, true);
    EXPECT_FALSE(lib.lookup("s/plain").styled);
    EXPECT_TRUE(lib.lookup("s/halves").styled);
    EXPECT_EQ(lib.stats().misses, 2u) << "the plain name and the one with a style are two names";
}

TEST_F(SpriteStyleTest, BadStylesheetsAreOneMessageAndTheFilesOwnColours) {
    struct Case {
        const char* what;
        std::string css;
        const char* says;
    };
    // The NUL case gives its length, 19 characters of rule and the NUL, because a string built
    // from the bare literal would stop before that byte. The last case is a single byte over the
    // limit and otherwise only spaces, so nothing but its length can be at fault.
    const Case cases[] = {
        {"a stray closing brace", "}.skin{fill:#8F5B3E}", "closes nothing"},
        {"a brace never closed", ".skin{fill:#8F5B3E", "never closed"},
        {"a comment never closed", "/* .skin{fill:#8F5B3E}", "comment"},
        {"a NUL byte", std::string(".skin{fill:#8F5B3E}\0", 20), "UTF-8"},
        {"not UTF-8", ".skin{fill:#8F5B3E}\xff\xfe", "UTF-8"},
        {"too long", std::string(kMaxStylesheetBytes + 1, ' '), "longer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases write to the same capture, so it is emptied to make the counts below those of
        // one case.
        log_.clear();
        EXPECT_TRUE(spriteStylesheetProblem(c.css).has_value());
        SpriteLibrary lib(folder());
        // The same bad sheet is given as default and as "dark", to check that each place is
        // reported under its own name.
        lib.setStyles(named({{"dark", c.css}}, c.css));
        lib.setStyles(named({{"dark", c.css}}, c.css));  // set again: no second message
        // A refused sheet is stored as an empty one, which is why both draws below show the file's
        // own fill. The name "dark" stays known, so asking for it adds no unknown-style message.
        EXPECT_EQ(lib.styles().stylesheet, "");
        EXPECT_EQ(lib.styles().named.at("dark"), "");
        EXPECT_EQ(pixel(lib.surface("s/halves", 40, 20), 5, 5), kLight);
        EXPECT_EQ(pixel(lib.surface("s/halves@dark", 40, 20), 5, 5), kLight);
        EXPECT_EQ(log_.count({"stylesheet (default)", c.says}), 1) << log_.text();
        EXPECT_EQ(log_.count({"stylesheet 'dark'", c.says}), 1) << log_.text();
        // One message for the default and one for "dark", although setStyles() was called twice
        // and two pictures were drawn.
        EXPECT_EQ(log_.total(), 2u) << log_.text();
    }
    // Braces inside comments and strings do not count.
    EXPECT_FALSE(spriteStylesheetProblem("/* } */ .skin{fill:#8F5B3E} .a::after{content:\"}\"}").has_value());
}

TEST_F(SpriteStyleTest, AnUnknownStyleIsOneMessageAndTheFilesOwnColours) {
    SpriteLibrary lib(folder());
    lib.setStyles(named({{"dark", kDarkSkin}}));
    // The draws repeat the same request, so a message written per draw would be counted three
    // times below.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pixel(lib.surface("s/halves@nobody", 40, 20), 5, 5), kLight);
    EXPECT_EQ(log_.count({"s/halves@nobody", "no style 'nobody'"}), 1) << log_.text();
    EXPECT_EQ(log_.total(), 1u);
    // An unknown style is no fault of the file: the picture is real art and not the placeholder.
    EXPECT_FALSE(lib.isPlaceholder("s/halves@nobody"));
    EXPECT_EQ(lib.nativeSize("s/halves@dark"), lib.nativeSize("s/halves"));
}

// A part of a picture is rasterised at the size asked, and kept apart from the whole and from
// other parts (a covering backdrop asks for the part the screen shows).
TEST_F(SpriteStyleTest, APartIsRasterisedOnItsOwn) {
    SpriteLibrary lib(folder());
    lib.setStyles(named({{"dark", kDarkSkin}}));
    // The part is x, y, width and height as shares of the picture: this one starts halfway across
    // and takes the right half at full height. Its 20 x 20 units fill the 10 x 10 raster.
    SDL_Surface* right = SDL_DuplicateSurface(lib.surface("s/halves", 10, 10, {0.5f, 0, 0.5f, 1}));
    SDL_Surface* left = SDL_DuplicateSurface(lib.surface("s/halves@dark", 10, 10, {0, 0, 0.5f, 1}));
    SDL_Surface* whole = SDL_DuplicateSurface(lib.surface("s/halves", 10, 10));
    ASSERT_TRUE(right && left && whole);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Every pixel has to match, the columns at the cut included, so a part that took in a
            // strip of the other half would fail.
            ASSERT_EQ(pixel(right, x, y), kMint) << x << "," << y;
            ASSERT_EQ(pixel(left, x, y), kDark) << x << "," << y;
        }
    // Squeezed to 10 columns, each pixel covers 4 units of the 40: column 2 is units 8 to 12, in
    // the skin, and column 7 is units 28 to 32, in the mint.
    EXPECT_EQ(pixel(whole, 2, 5), kLight);
    EXPECT_EQ(pixel(whole, 7, 5), kMint);
    // The right half and the whole have the same name and size, so it is the part alone that keeps
    // them from sharing a raster.
    EXPECT_EQ(lib.stats().misses, 3u);
    // Out-of-range and non-finite shares are kept inside the picture.
    EXPECT_NE(lib.surface("s/halves", 10, 10, {-1, 2, NAN, 5}), nullptr);
    for (SDL_Surface* s : {right, left, whole}) SDL_FreeSurface(s);
    EXPECT_TRUE(log_.warnings().empty()) << log_.text();
}

TEST(SpriteStyleNames, StyleNamesAfterTheAt) {
    EXPECT_EQ(splitSpriteName("shell/character@friend2").file, "shell/character");
    EXPECT_EQ(splitSpriteName("shell/character@friend2").style, "friend2");
    EXPECT_EQ(splitSpriteName("shell/character").style, "");
    EXPECT_FALSE(spriteNameProblem("shell/character@friend-2_b").has_value());
    struct Case {
        const char* name;
        const char* says;
    };
    // What follows the first '@' is the style, so a second '@' is reported as a bad character in
    // it. The last case shows that a style does not excuse the file part from the path rules.
    for (const Case c : {Case{"shell/character@", "empty"}, Case{"@friend2", "no file"},
                         Case{"a@b@c", "'@' is not allowed in a style"}, Case{"a@b c", "a space"},
                         Case{"../x@b", "leave"}}) {
        const auto problem = spriteNameProblem(c.name);
        ASSERT_TRUE(problem.has_value()) << c.name;
        EXPECT_NE(problem->find(c.says), std::string::npos) << c.name << ": " << *problem;
    }
}

TEST(SpriteStylePublishing, OnlyAChangeMovesTheVersion) {
    // The published styles are shared by the whole process, so the earlier ones are kept here and
    // put back at the end for the tests that follow.
    const SpriteStyles before = publishedSpriteStyles();
    SpriteStyles s;
    s.stylesheet = ".skin{fill:#8F5B3E}";
    const auto v0 = publishedSpriteStylesVersion();
    publishSpriteStyles(s);
    const auto v1 = publishedSpriteStylesVersion();
    publishSpriteStyles(s);
    EXPECT_EQ(publishedSpriteStylesVersion(), v1);
    // If an earlier test had left this very stylesheet published, the first publish is no change
    // and the version stays at v0; otherwise it goes up by one.
    EXPECT_EQ(v1, before == s ? v0 : v0 + 1) << "a change moves it";
    EXPECT_EQ(publishedSpriteStyles(), s);
    publishSpriteStyles(before);
}

}  // namespace
}  // namespace spa
