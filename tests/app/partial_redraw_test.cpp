// The headless game drawn only where frames change, checked against whole frames: the start-up,
// the main menu (with the app-open ad over it), the loading scene and character select, every
// frame drawn both ways (SPA_REDRAW=check); any pixel that differs is an error line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_game.hpp"

namespace spa {
namespace {

TEST(PartialRedrawRun, EveryFrameOfTheStartMatchesItsWholeFrame) {
    test::TempDir data;
    const char* before = std::getenv("SPA_REDRAW");
    const std::string saved = before ? before : "";
    ::setenv("SPA_REDRAW", "check", 1);
    // A small screen: the same scenes, gestures and redraw decisions as at 1280x720 with a
    // seventh of the pixels (the sanitizer build plays it in seconds, not a minute); the whole
    // chain at full size is checked the same way by hand.
    const auto run = test::runGame({"--headless", "--autoplay", "--autoplay-draw", "--autoplay-until", "CharacterSelect",
                                    "--screen", "480x270", "--data-dir", data.path().string(), "--content",
                                    SPA_SOURCE_CONTENT, "--log-level", "error"});
    if (before) ::setenv("SPA_REDRAW", saved.c_str(), 1);
    else ::unsetenv("SPA_REDRAW");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("differs from the whole frame"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("CharacterSelect wrote ASMR=5"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace spa
