// The first-start flow played through the real game binary and the automation driver:
// start-up bar, locked menu, character select unlocking the first mode, the interstitial on
// arrival, and the mute switches kept across a restart. Run with the shipped content (no ad
// objects) and with the stand-in ad objects placed in the start-up scene, as the ad manager
// will be: the flow must be the same, minus the ads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/run_game.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::GameRun;
using test::runGame;
using test::TempDir;

// parent_path drops the last part of the content path to reach the folder holding both content and
// tests. That needs a path with no trailing slash, since the parent of "a/content/" is
// "a/content".
const fs::path kScript = fs::path(SPA_SOURCE_CONTENT).parent_path() / "tests" / "content" / "first_start.script";

GameRun play(const fs::path& content, const fs::path& data, const fs::path& script) {
    return runGame({"--headless", "--data-dir", data.string(), "--content", content.string(), "--script", script.string()});
}

// Runs a script given as text. The stream is a temporary that closes at the end of its statement,
// so the script is fully on disk before the game starts, and the folder lives until the run has
// returned.
GameRun playText(const fs::path& content, const fs::path& data, const std::string& text) {
    TempDir scripts;
    const fs::path file = scripts.path() / "script.txt";
    std::ofstream(file) << text;
    return play(content, data, file);
}

// The shipped content with the stand-in adsManager and appOpenManager in the start-up scene.
fs::path contentWithAdObjects(const TempDir& dir) {
    // The edit is made in a copy, so the source content stays as it is for the other tests. The
    // caller's TempDir has to outlive the run that uses the returned path.
    const fs::path content = dir.path() / "content";
    fs::copy(SPA_SOURCE_CONTENT, content, fs::copy_options::recursive);
    const fs::path splash = content / "scenes" / "Splash.json";
    std::ifstream in(splash);
    // The last argument lets the parser skip comments in the scene file. They are not kept, so the
    // rewritten copy has none.
    json scene = json::parse(in, nullptr, true, true);
    // json::array keeps the component list an array. A bare brace list of pairs that start with a
    // string would be turned into an object instead.
    scene["objects"].push_back({{"name", "AdsManager"}, {"components", json::array({{{"type", "adsManager"}}})}});
    scene["objects"].push_back({{"name", "AppOpen"}, {"components", json::array({{{"type", "appOpenManager"}}})}});
    std::ofstream(splash) << scene.dump(2);
    return content;
}

// Counts log lines holding the piece, not occurrences: each comparison adds 0 or 1, so a line with
// the piece twice still counts once.
int countLog(const json& log, const std::string& piece) {
    int n = 0;
    for (const auto& line : log) n += line.get<std::string>().find(piece) != std::string::npos;
    return n;
}

// Reads the script's answers strictly in order through one cursor, i. Each next, value or scene
// call uses up one line, so adding or removing a printing command in the script needs the matching
// change here.
void checkFirstStart(const GameRun& run, bool withAds) {
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto out = run.lines();
    std::size_t i = 0;
    auto next = [&]() -> const json& {
        static const json none;
        if (i >= out.size()) {
            ADD_FAILURE() << "the script printed only " << out.size() << " lines";
            return none;
        }
        return out[i++];
    };
    auto value = [&]() { return next()["value"]; };
    auto scene = [&]() { return next()["scene"]; };

    // start-up
    EXPECT_EQ(scene(), "Splash");
    EXPECT_EQ(value(), 0);
    EXPECT_EQ(value(), false) << "no app-open request before 0.8";
    EXPECT_EQ(value(), true) << "the request at 0.8";
    EXPECT_EQ(value(), 1) << "full at 5 s";
    EXPECT_EQ(scene(), "Splash");
    EXPECT_EQ(scene(), "MainMenu") << "the frame after the bar is full";
    // fresh main menu
    for (int k = 0; k < 6; ++k) EXPECT_EQ(value(), false) << "mode " << k << " locked";
    EXPECT_EQ(value(), 0) << "the first mode sits under the selector";
    EXPECT_EQ(scene(), "MainMenu") << "continue does nothing on a fresh install";
    // JSON null, which is different from 0 or an empty string.
    EXPECT_EQ(value(), nullptr);
    // character select
    EXPECT_EQ(scene(), "FakeLoading");
    EXPECT_EQ(value(), "CharacterSelect");
    EXPECT_EQ(scene(), "CharacterSelect");
    EXPECT_EQ(value(), 5);
    EXPECT_EQ(value(), "ASMRGame");
    EXPECT_EQ(next()["active"], true) << "forward shows once a character is picked";
    EXPECT_EQ(value(), 5) << "showAd";
    // back at the menu
    EXPECT_EQ(scene(), "MainMenu");
    EXPECT_EQ(value(), true) << "mode 0 open";
    EXPECT_EQ(value(), false) << "mode 1 still locked";
    EXPECT_EQ(value(), 1) << "the interstitial was asked for";
    // the next arrivals
    EXPECT_EQ(scene(), "CharacterSelect");
    EXPECT_EQ(value(), 1);
    EXPECT_EQ(scene(), "MainMenu");
    // continue
    const bool asmrBuilt = fs::exists(fs::path(SPA_SOURCE_CONTENT) / "scenes" / "ASMRGame.json");
    EXPECT_EQ(scene(), asmrBuilt ? "FakeLoading" : "MainMenu");
    EXPECT_EQ(value(), asmrBuilt ? "ASMRGame" : "MainMenu");
    const json log = next()["log"];
    // The log is read once at the end, so a count of 1 means one request over the whole flow,
    // later menu arrivals included.
    EXPECT_EQ(countLog(log, "pause-panel interstitial requested"), withAds ? 1 : 0) << log.dump(1);
    EXPECT_EQ(countLog(log, "app-open ad requested"), withAds ? 1 : 0);
    // Running short is reported by next, and this catches lines left over, so together they pin
    // the exact number of answers.
    EXPECT_EQ(i, out.size()) << "unexpected output";
    EXPECT_EQ(run.out.find("\"error\""), std::string::npos);
}

TEST(ShellFirstStart, PlaysThroughWithNoAdObjectsAtAll) {
    // Calls runGame directly because play has no way to pass the switch that turns the ads off.
    TempDir data;
    // The shipped start-up scene places the ad objects; with the ads off there are none.
    checkFirstStart(runGame({"--headless", "--ads", "off", "--data-dir", data.path().string(), "--content", SPA_SOURCE_CONTENT,
                             "--script", kScript.string()}),
                    false);
}

TEST(ShellFirstStart, PlaysTheSameWithTheAdObjectsAskingOnceEach) {
    TempDir data, content;
    checkFirstStart(play(contentWithAdObjects(content), data.path(), kScript), true);
}

TEST(ShellFirstStart, MusicMutedOnTheMenuStaysMutedAfterARestart) {
    TempDir data;
    // The bar is full at 5 s and the menu comes the frame after, so 5.1 s and two more frames are
    // enough to be there.
    const std::string toMenu = "wait 5.1\nframes 2\nads close\n";  // the app-open ad is still up: close it
    auto first = playText(SPA_SOURCE_CONTENT, data.path(),
                          toMenu +
                              "get SoundManager/Music AudioSource.mute\n"
                              "tap Canvas/buttons/Settings/Toggle\n"
                              "frames 5\n"
                              "tap Canvas/buttons/Settings/Fan/Sound\n"
                              "get SoundManager/Music AudioSource.mute\n"
                              "get Canvas/buttons/Settings/Fan/Sound/Icon Image.sprite\n");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    auto a = first.lines();
    // Only the three get commands print; taps and frames give no line.
    ASSERT_EQ(a.size(), 3u) << first.out;
    EXPECT_EQ(a[0]["value"], false);
    EXPECT_EQ(a[1]["value"], true);
    EXPECT_EQ(a[2]["value"], "shell/icon_sound_off");

    // A new process on the same data folder is the restart: only what the first run stored can
    // carry over.
    auto second = playText(SPA_SOURCE_CONTENT, data.path(),
                           toMenu +
                               "pref Music\n"
                               "get SoundManager/Music AudioSource.mute\n"
                               "get Canvas/buttons/Settings/Fan/Sound/Icon Image.sprite\n");
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    auto b = second.lines();
    ASSERT_EQ(b.size(), 3u) << second.out;
    EXPECT_EQ(b[0]["value"], 1);
    EXPECT_EQ(b[1]["value"], true) << "still muted after the restart";
    EXPECT_EQ(b[2]["value"], "shell/icon_sound_off");
}

TEST(ShellFirstStart, AllSoundOffKeepsTheMenuMusicMutedUntilTheSoundButtonSwitchesItOn) {
    TempDir data;
    // Stored by a run of its own, so both values are already there when the next game starts.
    // Music alone is not marked as muted here; Sound = 1 is what must silence it.
    ASSERT_EQ(playText(SPA_SOURCE_CONTENT, data.path(), "setpref Sound int 1\nsetpref Music int 0\n").exitCode, 0);
    auto run = playText(SPA_SOURCE_CONTENT, data.path(),
                        "wait 5.1\nframes 2\nads close\n"
                        "get SoundManager/Music AudioSource.mute\n"
                        "get Canvas/buttons/Settings/Fan/Sound/Icon Image.sprite\n"
                        "tap Canvas/buttons/Settings/Toggle\n"
                        "frames 5\n"
                        "tap Canvas/buttons/Settings/Fan/Sound\n"
                        "get SoundManager/Music AudioSource.mute\n"
                        "get SoundManager AudioSource.mute\n"
                        "pref Sound\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    auto a = run.lines();
    ASSERT_EQ(a.size(), 5u) << run.out;
    EXPECT_EQ(a[0]["value"], true) << "the menu's sound button must not unmute the music under \"Sound\" = 1";
    EXPECT_EQ(a[1]["value"], "shell/icon_sound_off");
    EXPECT_EQ(a[2]["value"], false) << "the press switches the music on";
    EXPECT_EQ(a[3]["value"], false) << "and the sound with it";
    // The press also writes Sound back to 0, so the change is stored and not just applied to the
    // playing sources.
    EXPECT_EQ(a[4]["value"], 0);
}

TEST(ShellFirstStart, HapticsSwitchedOffOnTheMenuStayOff) {
    TempDir data;
    // Unlike the menu path in the music test, this one also opens the settings fan, since both
    // runs go on to use the haptic button in it.
    const std::string toMenu = "wait 5.1\nframes 2\nads close\ntap Canvas/buttons/Settings/Toggle\nframes 5\n";
    auto first = playText(SPA_SOURCE_CONTENT, data.path(), toMenu + "tap Canvas/buttons/Settings/Fan/Haptic\npref viberate\n");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    // 1 stands for switched off here. at(0) throws when the script printed nothing, where plain
    // indexing would read past the end.
    EXPECT_EQ(first.lines().at(0)["value"], 1);
    // The icon shows that the stored switch was read back. The direct call then asks for a pulse
    // without any button, and the accepted count must stay at 0.
    auto second = playText(SPA_SOURCE_CONTENT, data.path(),
                           toMenu + "get Canvas/buttons/Settings/Fan/Haptic/Icon Image.sprite\n"
                                    "call Viberations Viberations.ViberateOB\n"
                                    "get Viberations Viberations.accepted\n");
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    auto b = second.lines();
    ASSERT_EQ(b.size(), 2u) << second.out;
    EXPECT_EQ(b[0]["value"], "shell/icon_haptic_off");
    EXPECT_EQ(b[1]["value"], 0) << "no haptic pulse while off";
}

}  // namespace
}  // namespace spa
