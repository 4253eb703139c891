// The automation driver end to end: its command forms, its JSON, its exit codes, and a real
// scene played through it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/driver.hpp"
#include "app/game_app.hpp"
#include "platform/ads_sdk.hpp"
#include "platform/camera.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

using test::runGame;
using test::runScript;
using test::TempDir;

// The flag tells a bad line from an empty one: an unclosed quote fails, while a lone tab succeeds
// with no words. Quotes with nothing between them still make a word, which is how a script can
// store an empty string.
TEST(DriverTokenizeTest, QuotesGroupWordsAndEscape) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"get Canvas/Button", {"get", "Canvas/Button"}, true},
        {"  call  A  B.c   \"two words\" ", {"call", "A", "B.c", "two words"}, true},
        {"setpref k string \"say \\\"hi\\\"\"", {"setpref", "k", "string", "say \"hi\""}, true},
        {"find \"Main Camera\"", {"find", "Main Camera"}, true},
        {"setpref k string \"\"", {"setpref", "k", "string", ""}, true},
        {"get \"open", {}, false},
        {"\t", {}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out;
        std::string err;
        EXPECT_EQ(Driver::tokenize(c.line, out, err), c.ok) << c.line;
        // The words are compared only on success, so the table makes no promise about what a
        // failed call leaves in the output.
        if (c.ok) {
            EXPECT_EQ(out, c.words) << c.line;
        }
    }
}

// Runs the driver inside the test process, on a headless game with its own data folder. The scene,
// the pointer and the preferences carry over from one run() to the next within a test, so the
// order of the lines matters; a new test starts again from SetUp.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameOptions o;
        o.contentDir = SPA_SOURCE_CONTENT;
        o.dataDir = dir.path();
        o.headless = true;
        o.scene = "Demo";
        std::string err;
        // A fatal failure here keeps the test body from running, so no test meets a null driver.
        // The driver is made last, once a scene is loaded for its commands to act on.
        ASSERT_TRUE(app.init(o, err)) << err;
        ASSERT_TRUE(app.loadFirstScene());
        driver = std::make_unique<Driver>(app, out);
    }
    // Runs one line and returns what it printed (parsed), or null when it printed nothing.
    nlohmann::json run(const std::string& line) {
        // The stream is emptied first, so what is read below comes from this line alone. The
        // counter goes up before the call, making the first line of a test number 1, the number an
        // error is expected to report.
        out.str("");
        driver->runLine(line, ++lineNo);
        const std::string s = out.str();
        if (s.empty()) return nullptr;
        EXPECT_EQ(s.back(), '\n');
        // The first newline must also be the last character, which rules out a second line of
        // output as well as a missing line end.
        EXPECT_EQ(s.find('\n'), s.size() - 1) << "one line per query: " << s;
        return nlohmann::json::parse(s);
    }
    // The driver works on the app and writes to the stream, so it is declared after both: members
    // are destroyed in reverse order and the driver goes first.
    TempDir dir;
    GameApp app;
    std::ostringstream out;
    std::unique_ptr<Driver> driver;
    int lineNo = 0;
};

TEST_F(DriverTest, PlaysTheDemoSceneThrough) {
    const auto spots = run("find tag:Dirt")["paths"];
    ASSERT_EQ(spots.size(), 12u);
    // The pointer holds the sponge, but it is the tip that has to reach the dirt. The offset
    // between them is taken at rest and subtracted from each spot: with the tip 0.5 right of and
    // 0.25 below the sponge, a spot at (3, 2) needs a drag to (2.5, 2.25).
    const auto tip = run("get Sponge/Tip");
    const auto sponge = run("get Sponge");
    const float tipDx = tip["position"][0].get<float>() - sponge["position"][0].get<float>();
    const float tipDy = tip["position"][1].get<float>() - sponge["position"][1].get<float>();
    EXPECT_TRUE(run("press Sponge").is_null());
    for (auto& path : spots) {
        const auto spot = run("get " + path.get<std::string>());
        const float x = spot["position"][0].get<float>() - tipDx, y = spot["position"][1].get<float>() - tipDy;
        EXPECT_TRUE(run("drag " + std::to_string(x) + " " + std::to_string(y) + " 0.1").is_null());
    }
    EXPECT_EQ(run("get Score DemoScore.remaining")["value"], 0);
    // Nothing remains at this point, yet the sparkle must still be off; it is expected on only
    // after the release and the one second wait below.
    EXPECT_EQ(run("get Sparkle")["active"], false);
    run("release");
    const auto back = run("get Sponge");
    EXPECT_EQ(back["position"], sponge["position"]);  // snapped back to where it was picked up
    run("wait 1");
    EXPECT_EQ(run("get Sparkle")["active"], true);
    EXPECT_EQ(run("scene")["scene"], "Demo");
}

TEST_F(DriverTest, QueriesHaveTheirDocumentedShapes) {
    const auto g = run("get Sponge");
    for (const char* key : {"path", "name", "tag", "active", "activeInHierarchy", "position", "localPosition", "scale",
                            "components"})
        EXPECT_TRUE(g.contains(key)) << key;
    EXPECT_EQ(g["components"]["DemoSponge"]["enabled"], true);
    EXPECT_EQ(run("get Score DemoScore.sparkle")["value"], "Sparkle");  // references print as paths
    // A preference that was never set reads as null and is not an error.
    EXPECT_EQ(run("pref Nothing")["value"], nullptr);
    run("setpref Foot int 5");
    run("setpref NextScene string \"Foot SPA\"");
    EXPECT_EQ(run("pref Foot")["value"], 5);
    EXPECT_EQ(run("pref NextScene")["value"], "Foot SPA");
    EXPECT_TRUE(run("events")["events"].is_array());
    EXPECT_TRUE(run("log")["log"].is_array());
    const auto f = run("find type:CircleCollider2D");
    EXPECT_EQ(f["find"], "type:CircleCollider2D");
    // This count, like the 12 dirt spots in the other tests, describes the Demo scene's content,
    // so adding or removing such an object there means changing the number here.
    EXPECT_EQ(f["paths"].size(), 13u);
    run("call Score DemoScore.reset");
    EXPECT_EQ(run("get Score DemoScore.done")["value"], false);
}

TEST_F(DriverTest, BadCommandsReportTheirLineAndTheScriptGoesOn) {
    struct Case {
        std::string line;
        std::string fragment;
    };
    // The rows share one game and run in order. The drag and release rows expect a pointer that is
    // up, so a row that leaves it pressed must not be put before them.
    const std::vector<Case> cases = {
        {"jump", "unknown command"},
        {"get Nowhere", "no object at path"},
        {"get Sponge Nope.x", "has no Nope"},
        {"get Score DemoScore.nothing", "has no field"},
        {"call Score DemoScore.nothing", "unknown operation"},
        {"call Score DemoScore.reset 5", "takes no argument"},
        {"frames -1", "frames"},
        {"frames many", "frames"},
        {"wait 1e9", "wait"},
        {"timescale -2", "timescale"},
        {"drag 1 1", "not down"},
        {"release", "not down"},
        {"setpref k float 1", "int or string"},
        {"setpref k int 99999999999", "32-bit"},
        {"load ../../etc/passwd", ""},
        {"load NoSuchScene", ""},
        {"get \"unterminated", "quote"},
        {"press 1", ""},
    };
    for (const Case& c : cases) {
        const auto j = run(c.line);
        ASSERT_TRUE(j.is_object()) << c.line;
        ASSERT_TRUE(j.contains("error")) << c.line;
        EXPECT_EQ(j["line"], lineNo) << c.line;
        EXPECT_NE(j["error"].get<std::string>().find(c.fragment), std::string::npos) << c.line << ": " << j["error"];
    }
    EXPECT_EQ(run("scene")["scene"], "Demo");  // still playing the same scene
}

// Starts the game as its own process to see its exit codes: 0 for a script without errors, 1 when
// a line was refused even though later lines still ran, and 2 when the options or the content
// folder keep the game from starting.
TEST(DriverProcessTest, ExitCodesAndCleanStandardOutput) {
    TempDir data;
    auto ok = runScript("# comment\n\nframes 2\nscene\nquit\nscene\n", data.path(), {"--scene", "Demo"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    auto lines = ok.lines();
    ASSERT_EQ(lines.size(), 1u) << ok.out;  // nothing after quit
    EXPECT_EQ(lines[0]["scene"], "Demo");

    auto failing = runScript("frames 1\nbogus\nscene\n", data.path(), {"--scene", "Demo"});
    EXPECT_EQ(failing.exitCode, 1);
    lines = failing.lines();
    ASSERT_EQ(lines.size(), 2u) << failing.out;
    EXPECT_EQ(lines[0]["line"], 2);
    EXPECT_EQ(lines[1]["scene"], "Demo");

    EXPECT_EQ(runGame({"--headless", "--frame-time", "abc"}).exitCode, 2);
    EXPECT_EQ(runGame({"--no-such-option"}).exitCode, 2);
    EXPECT_EQ(runGame({"--headless", "--data-dir", data.path().string(), "--content", "/nonexistent", "--frames", "1"})
                  .exitCode,
              2);
    EXPECT_EQ(runGame({"--version"}).exitCode, 0);
}

TEST(DriverProcessTest, CheckContentPassesOnOurContentAndNamesTheFirstBadFile) {
    TempDir data;
    auto good = runGame({"--check-content", "--content", SPA_SOURCE_CONTENT, "--data-dir", data.path().string()});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_TRUE(good.out.empty());

    TempDir content;
    std::filesystem::create_directories(content.path() / "scenes");
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before the game reads them.
    std::ofstream(content.path() / "game.json") << R"({"startScene": "A", "scenes": ["A"]})";
    std::ofstream(content.path() / "scenes" / "A.json") << "{ \"objects\": [ { \"name\": \"x\", } ] }";
    auto bad = runGame({"--check-content", "--content", content.path().string(), "--data-dir", data.path().string()});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("A.json:1:"), std::string::npos) << bad.err;
}

TEST_F(DriverTest, AdsCommandReportsAndChangesTheSimulation) {
    const auto state = run("ads");
    ASSERT_TRUE(state.contains("ads")) << state;
    EXPECT_TRUE(state["ads"]["banners"].is_array());
    EXPECT_TRUE(run("ads fill=0.5,latency=0.2").is_null());
    EXPECT_TRUE(run("ads close").is_null());
    // Each of these is wrong in its own way: a value out of range, an unknown setting, a bare word
    // that is no command, and one word too many.
    for (const char* bad : {"ads fill=2", "ads nonsense=1", "ads off", "ads a b"}) {
        const auto j = run(bad);
        ASSERT_TRUE(j.is_object()) << bad;
        EXPECT_TRUE(j.contains("error")) << bad;
    }
}

// A full-screen ad on top takes the script's presses as it takes a finger's: the sponge under
// it is not picked up, and a press on the ad's close button closes it. Then the game has them.
TEST_F(DriverTest, APressUnderAFullScreenAdGoesToTheAd) {
    // The simulation is a single object shared by the whole process, so the ad shown here is the
    // one the driver reports. It is reset at the start and at the end to keep one test's ads out
    // of another.
    auto& sim = ads::Simulation::instance();
    sim.setManual(true);  // nothing closes the ad by itself while the test runs
    sim.configure({});
    sim.reset();
    auto ad = std::make_shared<ads::InterstitialAd>(ads::AdFormat::Interstitial, "unit-on-top", ads::ResponseInfo{});
    ad->Show();
    ASSERT_EQ(run("ads")["ads"]["fullScreen"], "unit-on-top");

    // Both positions are read before any press, and the same drag line is used again once the ad
    // is gone.
    const auto start = run("get Sponge")["position"];
    const auto spot = run("get " + run("find tag:Dirt")["paths"][0].get<std::string>())["position"];
    const std::string toSpot = "drag " + std::to_string(spot[0].get<float>()) + " " + std::to_string(spot[1].get<float>()) + " 0.1";
    for (const std::string& line : {std::string("press Sponge"), toSpot, std::string("release")}) {
        EXPECT_TRUE(run(line).is_null()) << line;
        EXPECT_EQ(run("get Sponge")["position"], start) << "under the ad, after " << line;
    }
    EXPECT_EQ(run("get Score DemoScore.remaining")["value"], 12) << "nothing cleaned under the ad";
    EXPECT_TRUE(run("tap Sponge").is_null());
    EXPECT_EQ(run("ads")["ads"]["fullScreen"], "unit-on-top") << "a press off its close button leaves it up";

    // Its close button: 28 points square, 8 points from the top right corner (720 px = 360 pt).
    Camera* cam = app.engine().mainCamera();
    ASSERT_NE(cam, nullptr);
    // At 2 px to a point the margin is 16 px and half the button 28 px, so its centre is (1236,
    // 676) with y counted up from the bottom. The press command takes world coordinates, hence the
    // conversion through the camera.
    const Vec3 close = cam->screenToWorld({1280 - 16 - 28, 720 - 16 - 28, 0});
    EXPECT_TRUE(run("press " + std::to_string(close.x) + " " + std::to_string(close.y)).is_null());
    EXPECT_TRUE(run("release").is_null());
    EXPECT_EQ(run("ads")["ads"]["fullScreen"], nullptr);

    // The same press and drag now move the sponge, which proves that it was the ad that stopped
    // them before and not a badly aimed pointer.
    run("press Sponge");
    run(toSpot);
    EXPECT_NE(run("get Sponge")["position"], start) << "with the ad gone the sponge follows the pointer";
    run("release");
    sim.reset();
}

// The two scripts run in separate processes that share only the data folder, so the second can
// read the value only if the first wrote it to disk before it exited.
TEST(DriverProcessTest, SettingsPersistAcrossRunsInTheDataFolder) {
    TempDir data;
    EXPECT_EQ(runScript("setpref Sound int 1\n", data.path(), {"--scene", "Demo"}).exitCode, 0);
    auto second = runScript("pref Sound\n", data.path(), {"--scene", "Demo"});
    ASSERT_EQ(second.lines().size(), 1u);
    EXPECT_EQ(second.lines()[0]["value"], 1);
    EXPECT_TRUE(std::filesystem::exists(data.path() / "game.log"));
}

}  // namespace
}  // namespace spa
