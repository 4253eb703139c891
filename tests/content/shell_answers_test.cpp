// Every tap answered, played through the real game binary and the driver: a locked mode card
// shakes, sounds "not yet" and says how it opens; continue with nothing stored says what to do
// first; the row of cards settles on a card; the picked friend is kept under "PickedFriend"
// and shown picked on the next visit (also after a restart); the back key tapped within one
// frame quits; the row of cards works on every screen shape from 4:3 to 21:9.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/run_game.hpp"

namespace spa {
namespace {

using nlohmann::json;
using test::runScript;
using test::TempDir;

std::vector<json> run(const std::string& script, const TempDir& data) {
    const auto r = runScript(script, data.path(), {"--ads", "off"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return r.lines();
}

const json& component(const json& got, const char* type) { return got["components"][type]; }

TEST(ShellAnswers, LockedCardShakesSoundsAndSaysHowItOpens) {
    TempDir data;
    const auto out = run("load MainMenu\nwait 0.5\n"
                         "tap Canvas/Modes/Viewport/Content/ASMR\n"
                         "get Menu\nget Canvas/Modes/Viewport/Content/ASMR\nget SoundManager\n"
                         "get Canvas/buttons/Characters\nscene\n"
                         "wait 3\nget Menu\n",
                         data);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(component(out[0], "MenuHint")["hint"], "Pick your friend to open the makeover!");
    EXPECT_EQ(component(out[1], "Animator")["clip"], "Shake");
    EXPECT_EQ(component(out[1], "Button")["enabled"], false) << "still locked: the tap only answers";
    EXPECT_EQ(component(out[2], "AudioSource")["playing"], true) << "the soft 'not yet'";
    EXPECT_EQ(component(out[3], "Animator")["clip"], "Shake") << "the first mode opens from character select";
    EXPECT_EQ(out[4]["scene"], "MainMenu") << "a locked card goes nowhere";
    EXPECT_EQ(component(out[5], "MenuHint")["hint"], "") << "the bubble goes again";
}

TEST(ShellAnswers, UnlockedCardAndStoredContinueGiveNoHintAndGoOn) {
    // Each tap on a fresh menu: an unlocked, playable card and continue with a stored scene both
    // lead on through the loading scene at once (no hint bubble, no shake).
    for (const char* button : {"Canvas/Modes/Viewport/Content/ASMR", "Canvas/buttons/Continue"}) {
        TempDir data;
        const auto out = run(std::string("setpref ASMR int 5\nsetpref NextScene string ASMRGame\nload MainMenu\nwait 0.5\n"
                                         "get Canvas/Modes/Viewport/Content/ASMR\ntap ") +
                                 button + "\nwait 0.5\nscene\n",
                             data);
        ASSERT_EQ(out.size(), 2u) << button;
        EXPECT_NE(component(out[0], "Animator")["clip"], "Shake") << button;
        EXPECT_EQ(out[1]["scene"], "FakeLoading") << button << ": no hint, no shake, the game goes on";
    }
}

TEST(ShellAnswers, ContinueWithNothingStoredSaysPickAFriend) {
    TempDir data;
    const auto out = run("load MainMenu\nwait 0.5\ntap Canvas/buttons/Continue\nget Menu\n"
                         "get Canvas/buttons/Characters\nframes 2\nscene\n",
                         data);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(component(out[0], "MenuHint")["hint"], "Pick your friend first!");
    EXPECT_EQ(component(out[1], "Animator")["clip"], "Shake");
    EXPECT_EQ(out[2]["scene"], "MainMenu");
}

TEST(ShellAnswers, RowSettlesWithACardUnderTheSelector) {
    TempDir data;
    // Cards are 420 canvas units apart; the row starts with the first card under the selector.
    const auto out = run("load MainMenu\nwait 0.5\nget Canvas/Modes/Viewport/Content\n"
                         "press 0 0\ndrag -2.9 0 0.3\nrelease\nget Canvas/Modes/Viewport/Content\n"
                         "wait 0.5\nget Canvas/Modes/Viewport/Content\nget Canvas/Selector MainSelection.highlighted\n",
                         data);
    ASSERT_EQ(out.size(), 4u);
    const double start = out[0]["localPosition"][0], released = out[1]["localPosition"][0];
    const double settled = out[2]["localPosition"][0];
    const double steps = (start - released) / 420.0;
    EXPECT_GT(std::fabs(steps - std::round(steps)), 0.05) << "released between two cards";
    EXPECT_NEAR(std::fmod(std::fabs(start - settled), 420.0), 0.0, 0.5) << "settled on a card";
    EXPECT_NEAR(start - settled, 420.0, 0.5) << "the nearest card: the second";
    EXPECT_EQ(out[3]["value"], 1);
}

TEST(ShellAnswers, EveryScreenShapeReachesTheFirstAndTheLastCard) {
    for (const char* screen : {"1024x768", "1280x720", "2340x1080", "2520x1080"}) {
        TempDir data;
        const auto r = runScript("load MainMenu\nwait 0.5\nget Canvas/Selector MainSelection.highlighted\n"
                                 "press 0 0\ndrag -40 0 1\nrelease\nwait 0.5\nget Canvas/Selector MainSelection.highlighted\n",
                                 data.path(), {"--ads", "off", "--screen", screen});
        ASSERT_EQ(r.exitCode, 0) << screen << r.out << r.err;
        const auto out = r.lines();
        ASSERT_EQ(out.size(), 2u) << screen;
        EXPECT_EQ(out[0]["value"], 0) << screen << ": the first card under the selector";
        EXPECT_EQ(out[1]["value"], 5) << screen << ": the last card under the selector";
    }
}

// The settings fan, open, stays clear of the title (8 % of the screen's height between
// them) and of the cards below it, from 4:3 to 21:9.
TEST(ShellAnswers, TheOpenSettingsFanClearsTheTitleAndTheCards) {
    for (const char* screen : {"1024x768", "1440x1080", "1280x720", "2520x1080"}) {
        SCOPED_TRACE(screen);
        TempDir data;
        const auto r = runScript("load MainMenu\nwait 0.5\ntap Canvas/buttons/Settings/Toggle\nwait 1\nads layout\n",
                                 data.path(), {"--ads", "off", "--screen", screen});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        const auto out = r.lines();
        ASSERT_EQ(out.size(), 1u) << r.out;
        const double height = out[0]["layout"]["screen"][1].get<double>();
        json title, fan = json::array(), cards = json::array();
        for (const json& u : out[0]["layout"]["ui"]) {
            const std::string path = u["path"];
            if (path == "Canvas/Title") title = u["rect"];
            if (path.starts_with("Canvas/buttons/Settings/Fan/") && path.find("/Icon") == std::string::npos)
                fan.push_back(u["rect"]);
            if (path.starts_with("Canvas/Modes/") && path.ends_with("/Panel")) cards.push_back(u["rect"]);
        }
        ASSERT_TRUE(title.is_array());
        ASSERT_EQ(fan.size(), 3u);
        ASSERT_FALSE(cards.empty());
        for (const json& b : fan) {
            // Rects are [x, y, w, h] in screen pixels, y down.
            EXPECT_GE(b[0].get<double>() - (title[0].get<double>() + title[2].get<double>()), height * 0.08) << b;
            for (const json& c : cards) EXPECT_LE(b[1].get<double>() + b[3].get<double>(), c[1].get<double>()) << b << c;
        }
    }
}

// A portrait phone: the picture is the whole screen, the game sits in a 4:3 area with the "turn
// your device" bar above it, and taps still reach the game.
TEST(ShellAnswers, PortraitScreenShowsTheGameInItsAreaAndTakesTaps) {
    TempDir data;
    const auto picture = data.path() / "portrait.png";
    const auto r = runScript("load MainMenu\nwait 0.5\ntap Canvas/Modes/Viewport/Content/ASMR\nget Menu\nshot " +
                                 picture.string() + "\n",
                             data.path(), {"--ads", "off", "--screen", "1080x2340"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto out = r.lines();
    ASSERT_EQ(out.size(), 1u) << r.out;
    EXPECT_EQ(component(out[0], "MenuHint")["hint"], "Pick your friend to open the makeover!");
    std::ifstream png(picture, std::ios::binary);
    unsigned char head[24] = {};
    png.read(reinterpret_cast<char*>(head), sizeof head);
    ASSERT_TRUE(png) << "no picture";
    auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    EXPECT_EQ(be32(16), 1080);
    EXPECT_EQ(be32(20), 2340);
}

TEST(ShellAnswers, PickedFriendIsStoredAndShownAgain) {
    TempDir data;
    auto out = run("load CharacterSelect\nwait 0.5\npref PickedFriend\ntap Canvas/Characters/Girl2\nwait 0.5\n"
                   "pref PickedFriend\nget Canvas/Characters/Glow2\n"
                   "load CharacterSelect\nwait 0.5\nget Picker characterselect.previous\n"
                   "get Canvas/Characters/Glow0\nget Canvas/Characters/Glow2\nget Canvas/Forward\n",
                   data);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_TRUE(out[0]["value"].is_null()) << "nobody picked on a fresh install";
    EXPECT_EQ(out[1]["value"], 2);
    EXPECT_EQ(out[2]["active"], true) << "her glow";
    EXPECT_EQ(out[3]["value"], 2) << "the next visit opens with her picked";
    EXPECT_EQ(out[4]["active"], false);
    EXPECT_EQ(out[5]["active"], true);
    EXPECT_EQ(out[6]["active"], true) << "forward is offered at once";

    // A restart of the game keeps her.
    out = run("load CharacterSelect\nwait 0.5\nget Picker characterselect.previous\nget Canvas/Characters/Glow2\n", data);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["value"], 2);
    EXPECT_EQ(out[1]["active"], true);
}

// Pixels of a screenshot in one colour (exactly, alpha ignored).
int pixelsOf(const std::filesystem::path& png, std::uint32_t rgb) {
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    if (!loaded) return -1;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return -1;
    int n = 0;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) n += (row[x] & 0xffffff) == rgb;
    }
    SDL_FreeSurface(s);
    return n;
}

// A later scene draws the friend picked: the kit demo's body is the one character picture in
// her colours, also when the same game already drew it for nobody (no stale picture).
TEST(ShellAnswers, TheNextSceneDrawsThePickedFriend) {
    TempDir data;
    const auto before = data.path() / "before.png", after = data.path() / "after.png";
    const auto r = runScript("load KitDemo\nframes 2\nshot " + before.string() +
                                 "\nload CharacterSelect\nwait 0.5\ntap Canvas/Characters/Girl2\nwait 0.5\n"
                                 "load KitDemo\nframes 2\nshot " + after.string() + "\n",
                             data.path(), {"--ads", "off"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    constexpr std::uint32_t kLightSkin = 0xFDE1CF, kDarkSkin = 0x8F5B3E;
    const int lightBefore = pixelsOf(before, kLightSkin), darkBefore = pixelsOf(before, kDarkSkin);
    const int lightAfter = pixelsOf(after, kLightSkin), darkAfter = pixelsOf(after, kDarkSkin);
    EXPECT_GT(lightBefore, 2000) << "nobody picked: the picture's own colours, friend 1's";
    EXPECT_LT(darkBefore, 50);
    EXPECT_GT(darkAfter, 2000) << "friend 3 picked: her skin";
    EXPECT_LT(lightAfter, lightBefore / 4);
}

TEST(ShellAnswers, StoredFriendOutOfRangeMeansNobody) {
    for (const char* stored : {"3", "-1", "1000000"}) {
        TempDir data;
        const auto out = run(std::string("setpref PickedFriend int ") + stored +
                                 "\nload CharacterSelect\nwait 0.5\nget Picker characterselect.previous\n"
                                 "get Canvas/Characters/Glow0\nget Canvas/Forward\n",
                             data);
        ASSERT_EQ(out.size(), 3u) << stored;
        EXPECT_EQ(out[0]["value"], -1) << stored;
        EXPECT_EQ(out[1]["active"], false) << stored;
        EXPECT_EQ(out[2]["active"], false) << stored;
    }
}

TEST(ShellAnswers, EscapeTappedWithinOneFrameQuits) {
    TempDir data;
    // From the start-up scene, which holds the back key; the commands after the tap never run.
    const auto r = runScript("frames 2\nkey escape tap\nscene\n", data.path(), {"--ads", "off"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.lines().size(), 0u) << r.out;
}

TEST(ShellAnswers, KitDemoOnItsOwnQuitsOnEscape) {
    TempDir data;
    const auto r = runScript("frames 2\nkey escape tap\nscene\n", data.path(), {"--ads", "off", "--scene", "KitDemo"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.lines().size(), 0u) << r.out;
}

}  // namespace
}  // namespace spa
