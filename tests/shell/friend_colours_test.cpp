// The friends' colours: content/friends.json turned into sprite stylesheets. The shipped file
// draws the one character picture as each friend (friend 1 exactly as the file's own
// colours, the others differing only where skin, hair, dress and blush are); each bad entry is
// one message with its path and value and leaves only that colour to the file; a missing or
// broken file is one message and the files' own colours for everyone; nothing but a colour
// reaches a stylesheet.
#include "shell/friend_colours.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/sprites.hpp"
#include "support/log_capture.hpp"
#include "support/pixels.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;

const fs::path kContent = SPA_SOURCE_CONTENT;

std::uint32_t at(const SDL_Surface* s, int x, int y) {
    const test::Rgba p = test::pixel(s, x, y);
    return static_cast<std::uint32_t>(p.a) << 24 | static_cast<std::uint32_t>(p.r) << 16 |
           static_cast<std::uint32_t>(p.g) << 8 | static_cast<std::uint32_t>(p.b);
}

// The character picture, 192x256 (a quarter of its canvas), under a stylesheet.
SDL_Surface* character(SpriteLibrary& lib, const std::string& style) {
    return SDL_DuplicateSurface(lib.surface("shell/character@" + style, 192, 256));
}

TEST(FriendColours, TheShippedFileDrawsEachFriend) {
    LogCapture log;
    const FriendColours colours = FriendColours::read(kContent);
    EXPECT_TRUE(log.warnings().empty()) << log.text();
    for (const std::string& css : colours.stylesheets) EXPECT_FALSE(css.empty());

    SpriteLibrary lib(kContent / "sprites");
    SpriteStyles styles = colours.styles(-1);
    styles.named.emplace("own", "");
    styles.named.emplace("skinonly", ".skin{fill:#8F5B3E}.skin-shade{fill:#6F432C}");
    lib.setStyles(styles);
    SDL_Surface* own = character(lib, "own");
    SDL_Surface* f1 = character(lib, "friend1");
    SDL_Surface* f3 = character(lib, "friend3");
    SDL_Surface* skin = character(lib, "skinonly");
    ASSERT_TRUE(own && f1 && f3 && skin);
    // Where the skin is: the pixels a skin-only stylesheet changes. Friend 3 differs there and
    // where hair, dress and blush are, never at the outline, the eyes or the background.
    int skinPixels = 0, elsewhere = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 192; ++x) {
            ASSERT_EQ(at(f1, x, y), at(own, x, y)) << "friend 1 is the file's own colours, at " << x << "," << y;
            const bool isSkin = at(skin, x, y) != at(own, x, y);
            skinPixels += isSkin;
            if (isSkin) {
                EXPECT_NE(at(f3, x, y), at(own, x, y)) << x << "," << y;
            }
            elsewhere += !isSkin && at(f3, x, y) != at(own, x, y);
        }
    EXPECT_GT(skinPixels, 192 * 256 / 8) << "face and neck";
    EXPECT_GT(elsewhere, 0) << "hair and dress change too";
    // The outline plum and the eye glint at the left eye's centre (300, 430 of 768x1024) stay.
    EXPECT_EQ(at(f3, 75, 107), at(own, 75, 107));
    // Between her eyes she is skin dark.
    EXPECT_EQ(at(f3, 96, 100) & 0xffffff, 0x8F5B3Eu);
    for (SDL_Surface* s : {own, f1, f3, skin}) SDL_FreeSurface(s);
}

TEST(FriendColours, StylesFollowThePick) {
    FriendColours c;
    c.stylesheets = {".skin{fill:#FDE1CF}", ".skin{fill:#E0A47C}", ".skin{fill:#8F5B3E}"};
    EXPECT_EQ(c.styles(2).stylesheet, c.stylesheets[2]);
    EXPECT_EQ(c.styles(0).stylesheet, c.stylesheets[0]);
    for (int nobody : {-1, 3, 1000}) EXPECT_EQ(c.styles(nobody).stylesheet, "") << "the files' own colours";
    const SpriteStyles s = c.styles(1);
    ASSERT_EQ(s.named.size(), 3u);
    EXPECT_EQ(s.named.at("friend1"), c.stylesheets[0]);
    EXPECT_EQ(s.named.at("friend3"), c.stylesheets[2]);
}

TEST(FriendColours, ReadsEveryClassFromItsKey) {
    LogCapture log;
    const FriendColours c = FriendColours::parse(
        R"({"friends": [{"skin": "#111111", "skin-shade": "#222222", "hair": "#333333", "hair-shade": "#444444",
                         "dress": "#555555", "dress-shade": "#666666", "cheek": 0.5}, {}, {}]})",
        "f.json");
    EXPECT_EQ(c.stylesheets[0], ".skin{fill:#111111}.skin-shade{fill:#222222}.hair{fill:#333333}"
                                ".hair-shade{fill:#444444}.hair-line{stroke:#444444}.dress{fill:#555555}"
                                ".dress-shade{fill:#666666}.cheek{opacity:0.5}");
    EXPECT_EQ(c.stylesheets[1], "");
    EXPECT_TRUE(log.warnings().empty()) << log.text();
}

TEST(FriendColours, BadEntriesAreOneMessageEachAndKeepTheRest) {
    struct Case {
        const char* what;
        const char* text;
        const char* says;      // in the one message
        const char* keptCss;   // friend 1's stylesheet after it
    };
    const Case cases[] = {
        {"a colour that is not #RRGGBB", R"({"friends":[{"skin":"pink","hair":"#333333"},{},{}]})",
         "friends[0].skin: \"pink\" is not a colour", ".hair{fill:#333333}"},
        {"a stylesheet smuggled in a colour", R"({"friends":[{"skin":"#FFF;}*{fill:red","hair":"#333333"},{},{}]})",
         "friends[0].skin", ".hair{fill:#333333}"},
        {"a short colour", R"({"friends":[{"hair-shade":"#444"},{},{}]})", "friends[0].hair-shade: \"#444\"", ""},
        {"a blush out of range", R"({"friends":[{"cheek":1.5,"skin":"#111111"},{},{}]})",
         "friends[0].cheek: 1.5 is not an opacity", ".skin{fill:#111111}"},
        {"a friend that is not an object", R"({"friends":[7,{},{}]})", "friends[0]: 7 is not an object", ""},
        {"two friends", R"({"friends":[{"skin":"#111111"},{}]})", "lists 2 friends, the game has 3",
         ".skin{fill:#111111}"},
        {"no list", R"({"friend":[]})", "not a JSON object with a \"friends\" list", ""},
        {"not JSON", "{\"friends\": [", "not a JSON object", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const FriendColours got = FriendColours::parse(c.text, "content/friends.json");
        EXPECT_EQ(got.stylesheets[0], c.keptCss);
        EXPECT_EQ(log.total(), 1u) << log.text();
        EXPECT_EQ(log.count({"content/friends.json", c.says}), 1) << log.text();
        for (const std::string& css : got.stylesheets) EXPECT_FALSE(spriteStylesheetProblem(css).has_value()) << css;
    }
}

TEST(FriendColours, AMissingFileIsOneMessageAndTheFilesOwnColours) {
    LogCapture log;
    const FriendColours c = FriendColours::read("/nonexistent-content-folder");
    for (const std::string& css : c.stylesheets) EXPECT_EQ(css, "");
    EXPECT_EQ(log.count({"/nonexistent-content-folder/friends.json", "cannot read", "own colours"}), 1) << log.text();
    EXPECT_EQ(log.total(), 1u);
}

}  // namespace
}  // namespace spa
