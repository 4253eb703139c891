// The autoplay's rules (which button it takes, the path its tool follows, when it gives up)
// and one short run of the real game: start-up, the main menu and the character select scene.
#include "app/autoplay.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/run_game.hpp"

namespace spa::autoplay {
namespace {

TEST(AutoplayRules, NameWords) {
    const struct {
        const char* name;
        std::vector<std::string> words;
    } cases[] = {
        {"SwitchOff", {"switch", "off"}},
        {"Hair_bar2", {"hair", "bar", "2"}},
        {"BackSPA", {"back", "spa"}},
        {"FOotSPA", {"f", "oot", "spa"}},
        {"ForwardBT", {"forward", "bt"}},
        {"Variant4", {"variant", "4"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(nameWords(c.name), c.words) << c.name;
}

TEST(AutoplayRules, ButtonTier) {
    const struct {
        ButtonFacts facts;
        Tier tier;
    } cases[] = {
        // a way to a scene not played yet comes first; played already, it is a way out
        {{"CharacterSelect", {"ChangeScen.loadsceneDirect"}, "CharacterSelect", false, false}, Tier::NewScene},
        {{"BackSPA", {"ChangeScen.loadsceneDirect"}, "BackSPA", true, false}, Tier::Leave},
        {{"Forward", {"ChangeScen.loadscene"}, "MainMenu", true, false}, Tier::LeaveForward},
        // in the scene: leading on before any other button, home and back last
        {{"Next", {"StepSwitch.Next"}, "", false, false}, Tier::LeadOn},
        {{"ForwardBT", {}, "", false, false}, Tier::LeadOn},
        {{"Variant1", {"Popupcleaning.showPopup"}, "", false, false}, Tier::Button},
        {{"Home", {"ChangeScen.loadsceneDirect"}, "", false, false}, Tier::Leave},
        {{"Back", {}, "", false, false}, Tier::Leave},
        // never: settings, sounds, the camera, locks and anything paid for with a video
        {{"Settings", {}, "", false, false}, Tier::Never},
        {{"Sound", {"SoundOnOff.Sounds"}, "", false, false}, Tier::Never},
        {{"Camera", {"CaptureScrn.CaptureButtonUp"}, "", false, false}, Tier::Never},
        {{"Variant3", {"RoolerPopUp.unlockOnWatchVideo"}, "", false, false}, Tier::Never},
        {{"Variant0", {}, "", false, true}, Tier::Never},
        {{"Promo0", {}, "", false, false}, Tier::Never},
    };
    for (const auto& c : cases) EXPECT_EQ(static_cast<int>(buttonTier(c.facts)), static_cast<int>(c.tier)) << c.facts.name;
}

TEST(AutoplayRules, TriesPerTier) {
    // A button that did nothing is not pressed again; a sweep gets a second chance and may be
    // repeated for as long as it changes the scene; the ways out wait and are tried a few times.
    EXPECT_TRUE(mayTry(Tier::Button, {0, 0}));
    EXPECT_TRUE(mayTry(Tier::Button, {1, 0}));
    EXPECT_FALSE(mayTry(Tier::Button, {1, 1}));
    EXPECT_FALSE(mayTry(Tier::Button, {2, 0}));
    EXPECT_TRUE(mayTry(Tier::Sweep, {30, 1}));
    EXPECT_FALSE(mayTry(Tier::Sweep, {3, 2}));
    EXPECT_FALSE(mayTry(Tier::Sweep, {60, 0}));
    EXPECT_TRUE(mayTry(Tier::Leave, {3, 3}));
    EXPECT_FALSE(mayTry(Tier::Never, {}));
    EXPECT_LT(quietNeeded(Tier::Sweep), quietNeeded(Tier::Button));
    EXPECT_LT(quietNeeded(Tier::LeaveForward), quietNeeded(Tier::Leave));
}

TEST(AutoplayRules, SweepGoesNearestFirstWithTheGrip) {
    // The working part sits 10 px right of and 50 px below the pointer's grip: the pointer goes
    // 10 px left of and 50 px above each target, nearest target first.
    const Vec2 press{100, 100}, working{110, 50};
    const auto goals = sweepGoals(press, working, {{400, 50}, {130, 60}, {200, 50}}, {1280, 720});
    ASSERT_EQ(goals.size(), 3u);
    EXPECT_EQ(goals[0], (Vec2{120, 110}));
    EXPECT_EQ(goals[1], (Vec2{190, 100}));
    EXPECT_EQ(goals[2], (Vec2{390, 100}));
}

TEST(AutoplayRules, SweepStaysOnTheScreen) {
    // A target near the bottom with the working part far below the grip: the pointer stops at
    // the screen's edge rather than leaving it.
    const auto goals = sweepGoals({500, 300}, {500, 100}, {{40, 30}}, {640, 360});
    ASSERT_EQ(goals.size(), 1u);
    EXPECT_EQ(goals[0], (Vec2{40, 230}));
    const auto edge = sweepGoals({500, 100}, {500, 300}, {{700, 10}}, {640, 360});
    EXPECT_EQ(edge[0], (Vec2{639, 1}));
    EXPECT_TRUE(sweepGoals({0, 0}, {0, 0}, {}, {640, 360}).empty());
}

TEST(AutoplayRules, PointerPathStepsAndRests) {
    const auto path = pointerPath({0, 0}, {{30, 0}, {30, 0}}, 10, 2);
    // three steps of 10 px, two frames of rest; then the same goal: one step in place, two rests
    const std::vector<Vec2> want{{10, 0}, {20, 0}, {30, 0}, {30, 0}, {30, 0}, {30, 0}, {30, 0}, {30, 0}};
    EXPECT_EQ(path, want);
    for (std::size_t i = 1; i < path.size(); ++i) EXPECT_LE(std::fabs(path[i].x - path[i - 1].x), 10.0f);
    const auto scrub = scrubGoals({{5, 5}}, {0, -20}, 2);
    EXPECT_EQ(scrub, (std::vector<Vec2>{{5, 5}, {5, -15}, {5, 5}, {5, -15}, {5, 5}}));
}

TEST(AutoplayRules, WatchdogSaysWhy) {
    Watchdog w(100, 10);
    w.enterScene(50);
    EXPECT_FALSE(w.check(59));
    w.changed(58);
    EXPECT_FALSE(w.check(67));
    EXPECT_DOUBLE_EQ(w.quietFor(67), 9);
    auto quiet = w.check(69);
    ASSERT_TRUE(quiet);
    EXPECT_NE(quiet->find("nothing changed for 11 s"), std::string::npos) << *quiet;
    for (double t = 60; t < 151; t += 5) w.changed(t);
    auto tooLong = w.check(151);
    ASSERT_TRUE(tooLong);
    EXPECT_NE(tooLong->find("after 101 s"), std::string::npos) << *tooLong;
}

// The real game from a fresh folder: the start-up scene, the menu (the app-open ad closed by
// its button), the character select scene through the loading scene, a friend picked.
TEST(AutoplayRun, StartUpMenuAndCharacterSelect) {
    test::TempDir data;
    const auto summaryFile = data.path() / "summary.json";
    const auto run = test::runGame({"--headless", "--autoplay", "--autoplay-until", "CharacterSelect", "--data-dir",
                                    data.path().string(), "--content", SPA_SOURCE_CONTENT, "--autoplay-summary",
                                    summaryFile.string(), "--log-level", "error"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(summaryFile);
    const auto j = nlohmann::json::parse(in);
    EXPECT_TRUE(j["ok"].get<bool>());
    std::vector<std::string> scenes;
    for (const auto& v : j["scenes"]) scenes.push_back(v["scene"]);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "MainMenu", "FakeLoading", "CharacterSelect"}));
    const auto& pick = j["scenes"][3];
    EXPECT_EQ(pick["keys"]["ASMR"], 5);
    EXPECT_EQ(pick["keys"]["NextScene"], "ASMRGame");
    EXPECT_GT(pick["frames"].get<int>(), 0);
    // the app-open ad came up at the end of the start-up and the player closed it
    EXPECT_GE(j["adsClosed"].get<int>(), 1);
    EXPECT_GE(j["events"]["AdmobInitialized"].get<int>(), 1);
    // one progress line per scene on standard error
    EXPECT_NE(run.err.find("CharacterSelect"), std::string::npos);
    EXPECT_NE(run.err.find("CharacterSelect wrote ASMR=5 NextScene=ASMRGame"), std::string::npos) << run.err;
}

TEST(AutoplayRun, RefusedWithAScript) {
    const auto run = test::runGame({"--headless", "--autoplay", "--script", "-"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--autoplay does not go with --script"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace spa::autoplay
