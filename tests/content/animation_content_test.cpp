// Motion in the real content, seen the way a player sees it: headless screenshots of the kit
// demo, where the soap wiggles in its tray and holds still while it is carried.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "support/run_game.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;

// Pixels that differ (by more than a little on any channel) between two shots, inside the box
// of half-size (hw, hh) around (cx, cy), in pixels of the 1280 x 720 shot.
int changedAround(const fs::path& a, const fs::path& b, int cx, int cy, int hw, int hh) {
    SDL_Surface* sa = IMG_Load(a.string().c_str());
    SDL_Surface* sb = IMG_Load(b.string().c_str());
    int n = -1;
    if (sa && sb) {
        SDL_Surface* ca = SDL_ConvertSurfaceFormat(sa, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_Surface* cb = SDL_ConvertSurfaceFormat(sb, SDL_PIXELFORMAT_ARGB8888, 0);
        n = 0;
        for (int y = std::max(0, cy - hh); y < std::min(ca->h, cy + hh); ++y)
            for (int x = std::max(0, cx - hw); x < std::min(ca->w, cx + hw); ++x) {
                const auto pa = static_cast<const Uint32*>(ca->pixels)[y * ca->pitch / 4 + x];
                const auto pb = static_cast<const Uint32*>(cb->pixels)[y * cb->pitch / 4 + x];
                for (int s = 0; s < 24; s += 8) {
                    const int d = static_cast<int>((pa >> s) & 0xff) - static_cast<int>((pb >> s) & 0xff);
                    if (d > 8 || d < -8) {
                        ++n;
                        break;
                    }
                }
            }
        SDL_FreeSurface(ca);
        SDL_FreeSurface(cb);
    }
    if (sa) SDL_FreeSurface(sa);
    if (sb) SDL_FreeSurface(sb);
    return n;
}

TEST(KitDemoMotion, TheSoapWigglesInItsTrayAndHoldsStillWhileCarried) {
    test::TempDir data;
    const fs::path shots = data.path() / "shots";
    fs::create_directories(shots);
    auto shot = [&](const char* n) { return (shots / (std::string(n) + ".png")).string(); };
    // The tutorial hand glides over the soap; it is made invisible so only the soap moves there.
    const std::string script = "call TutorialHand SpriteRenderer.setAlpha 0\n"
                               "frames 6\nshot " + shot("tray1") + "\n"
                               "frames 6\nshot " + shot("tray2") + "\n"
                               "press Tools/Soap\ndrag 1 4 0.2\n"
                               "get Tools/Soap Animator.enabled\n"
                               "shot " + shot("carried1") + "\n"
                               "drag 1 4 0.3\nshot " + shot("carried2") + "\n"
                               "release\nframes 12\nshot " + shot("back") + "\n"
                               "get Tools/Soap Animator.enabled\n";
    const auto run = test::runGame({"--headless", "--data-dir", data.path().string(), "--content", SPA_SOURCE_CONTENT,
                                    "--scene", "KitDemo", "--script", "-"},
                                   script);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0]["value"], false) << "carrying pauses the soap's animation";
    EXPECT_EQ(lines[1]["value"], true) << "letting go starts it again";

    // The soap sits at (3.4, 2.3) in the tray and is held at (1, 4): 72 pixels a unit, the
    // middle of the screen at (640, 360).
    const int trayX = 640 + static_cast<int>(3.4 * 72), trayY = 360 - static_cast<int>(2.3 * 72);
    const int heldX = 640 + 72, heldY = 360 - 4 * 72;
    EXPECT_GT(changedAround(shot("tray1"), shot("tray2"), trayX, trayY, 70, 55), 300) << "it wiggles";
    EXPECT_EQ(changedAround(shot("carried1"), shot("carried2"), heldX, heldY, 70, 55), 0) << "it holds still in the hand";
    EXPECT_GT(changedAround(shot("tray2"), shot("back"), trayX, trayY, 70, 55), 300) << "back in the tray it wiggles on";
}

// The menu's highlighted card breathes; a picked character squashes and lands; eyes blink.
TEST(ContentMotion, MenuCardsPulseAndCharactersSquashAndBlink) {
    test::TempDir data;
    const std::string ring = "Canvas/Modes/Viewport/Content/ASMR/Ring";
    const std::string script = "load MainMenu\nframes 30\nget " + ring + "\nframes 30\nget " + ring +
                               "\nload CharacterSelect\nframes 62\nget Canvas/Characters/Girl0/EyesClosed\n"
                               "tap Canvas/Characters/Girl1\nframes 5\nget Canvas/Characters/Girl1\n"
                               "frames 40\nget Canvas/Characters/Girl1\n";
    const auto run = test::runGame({"--headless", "--data-dir", data.path().string(), "--content", SPA_SOURCE_CONTENT,
                                    "--script", "-"},
                                   script);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), 5u) << run.out;
    const double ring1 = lines[0]["scale"][0].get<double>(), ring2 = lines[1]["scale"][0].get<double>();
    EXPECT_GT(std::abs(ring1 - ring2), 0.01) << "the highlighted ring pulses: " << ring1 << " then " << ring2;
    EXPECT_TRUE(lines[2]["activeInHierarchy"].get<bool>()) << "the first blink is on at 1.03 s";
    EXPECT_LT(lines[2]["scale"][1].get<double>(), 0.999) << "its lids are still closing";
    EXPECT_GT(lines[3]["scale"][0].get<double>(), lines[3]["scale"][1].get<double>() + 0.02) << "squashed as it hops";
    EXPECT_NEAR(lines[4]["scale"][0].get<double>(), 1, 1e-5);
    EXPECT_NEAR(lines[4]["scale"][1].get<double>(), 1, 1e-5) << "and back to its shape";
}

}  // namespace
}  // namespace spa
