// The simulated ads as a child meets them in the real game, through the driver: banners sit in
// the space the scene's UI leaves at every screen shape, a press on a banner or on an ad panel
// never reaches the game, the game's sound is ducked under a full-screen ad, and the consent
// form waits for an answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_game.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::runScript;
using test::TempDir;

const fs::path kLayoutScript = fs::path(SPA_SOURCE_CONTENT).parent_path() / "tests" / "content" / "ad_layout.script";

struct Box {
    float x, y, w, h;
    explicit Box(const json& r) : x(r[0]), y(r[1]), w(r[2]), h(r[3]) {}
    bool overlaps(const Box& o) const {
        return x < o.x + o.w - 0.5f && o.x < x + w - 0.5f && y < o.y + o.h - 0.5f && o.y < y + h - 0.5f;
    }
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The ads of the loading scene, character select and the main menu at 1280x720, 2340x1080
// and 1080x2340 (the same states scripts/ad-shots photographs for docs/ads/).
TEST(AdScreen, BannersCoverNoTitleButtonOrBarAtEveryShape) {
    TempDir data;
    const auto run = runScript(readFile(kLayoutScript), data.path());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    std::vector<json> layouts;
    for (const auto& l : run.lines())
        if (l.contains("layout")) layouts.push_back(l["layout"]);
    ASSERT_EQ(layouts.size(), 9u) << run.out;
    struct Expect {
        const char* scene;
        std::size_t banners;
        std::vector<std::string> mustSee;  // UI the rule must know about there
    };
    const Expect scenes[] = {{"loading", 1, {"Canvas/Title", "Canvas/Bar"}},
                             {"character select", 2, {"Canvas/Title", "Canvas/Characters/Girl1", "Canvas/Back"}},
                             {"main menu", 2, {"Canvas/Title", "Canvas/buttons/Settings/Toggle", "Canvas/buttons/Continue"}}};
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const json& L = layouts[i];
        const Expect& e = scenes[i / 3];
        const float W = L["screen"][0], H = L["screen"][1];
        SCOPED_TRACE(std::string(e.scene) + " at " + std::to_string(static_cast<int>(W)) + "x" + std::to_string(static_cast<int>(H)));
        std::vector<std::pair<std::string, Box>> ui;
        for (const auto& u : L["ui"]) ui.emplace_back(u["path"], Box(u["rect"]));
        for (const auto& want : e.mustSee) {
            bool seen = false;
            for (const auto& [path, box] : ui) seen = seen || path.rfind(want, 0) == 0;
            EXPECT_TRUE(seen) << want << " is not among the scene's UI rectangles";
        }
        ASSERT_EQ(L["banners"].size(), e.banners) << L.dump();
        std::vector<Box> placed;
        for (const auto& b : L["banners"]) {
            const Box r(b["rect"]);
            EXPECT_GE(r.x, -0.5f);
            EXPECT_GE(r.y, -0.5f);
            EXPECT_LE(r.x + r.w, W + 0.5f);
            EXPECT_LE(r.y + r.h, H + 0.5f);
            // Never under half the standard size (320x50 or 300x250 points, 360 points across the short side).
            const float pt = std::min(W, H) / 360, standard = (b["unit"].get<std::string>().find("Medium") != std::string::npos &&
                                                                b["position"] == 6) ? 300 * pt : 320 * pt;
            EXPECT_GE(r.w, standard * 0.5f - 1) << b.dump();
            for (const auto& [path, box] : ui) EXPECT_FALSE(r.overlaps(box)) << b["unit"] << " covers " << path;
            for (const auto& other : placed) EXPECT_FALSE(r.overlaps(other)) << "two banners overlap";
            placed.push_back(r);
        }
    }
}

const char* kToCharacters =
    "wait 4.5\n"
    "ads close\n"
    "wait 1.5\n"
    "tap Canvas/buttons/Characters\n"
    "wait 6\n";

TEST(AdScreen, APressOnABannerNeverReachesTheGameUnderIt) {
    TempDir data;
    // The bare SDK place (layout=0) puts the medium banner over the middle friend: tapping
    // her there taps the ad, not her; once it is hidden the same tap picks her.
    const auto run = runScript(std::string(kToCharacters) +
                                   "ads layout=0\n"
                                   "call AdmobAdsManager AdmobAdsManager.ShowMediumBanner 6\n"
                                   "frames 1\n"
                                   "tap Canvas/Characters/Girl1\n"
                                   "frames 5\n"
                                   "get Canvas/Forward\n"
                                   "ads\n"
                                   "call AdmobAdsManager AdmobAdsManager.HideMediumBannerEvent\n"
                                   "tap Canvas/Characters/Girl1\n"
                                   "frames 5\n"
                                   "get Canvas/Forward\n"
                                   "ads\n",
                               data.path());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_FALSE(lines[0]["active"]) << "the friend under the banner was not picked";
    EXPECT_EQ(lines[1]["ads"]["bannerTaps"], 1) << "the banner took the tap";
    EXPECT_TRUE(lines[2]["active"]) << "with the banner gone the same tap picks her";
    EXPECT_EQ(lines[3]["ads"]["bannerTaps"], 1);
}

TEST(AdScreen, ThePausePanelTakesPressesAndTheSoundIsDuckedUnderTheAd) {
    TempDir data;
    // The case: the menu's button tapped under the "Ad loading..." panel started a scene
    // change under it.
    const auto run = runScript(
        "wait 4.5\n"
        "ads close\n"
        "wait 1.5\n"
        "call adsManager adsManager.showInterstitial_Pause true\n"
        "frames 2\n"
        "tap Canvas/buttons/Characters\n"
        "frames 2\n"
        "scene\n"
        "pref sceneName\n"
        "frames 200\n"  // the panel's three seconds are over: the interstitial is on screen
        "ads\n"
        "tap Canvas/buttons/Characters\n"
        "scene\n"
        "ads close\n"
        "frames 2\n"
        "ads\n"
        "tap Canvas/buttons/Characters\n"
        "scene\n",
        data.path());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0]["scene"], "MainMenu") << "no scene change under the panel";
    EXPECT_TRUE(lines[1]["value"].is_null());
    EXPECT_EQ(lines[2]["ads"]["fullScreen"], "sim-live-Intersitial");
    EXPECT_TRUE(lines[2]["ads"]["audioDucked"]) << "the game's sound is ducked under the ad";
    EXPECT_EQ(lines[3]["scene"], "MainMenu") << "the ad took the tap";
    EXPECT_TRUE(lines[4]["ads"]["fullScreen"].is_null());
    EXPECT_FALSE(lines[4]["ads"]["audioDucked"]) << "the sound comes back when the ad closes";
    EXPECT_EQ(lines[5]["scene"], "FakeLoading");
}

TEST(AdScreen, TheConsentFormWaitsForAnAnswer) {
    for (const char* answer : {"agree", "decline"}) {
        SCOPED_TRACE(answer);
        TempDir data;
        const auto run = runScript(std::string("frames 90\n"
                                               "ads\n"
                                               "ads consent ") + answer + "\n"
                                       "frames 120\n"  // the next form is loaded and not shown
                                       "ads\n"
                                       "ads consent agree\n",  // nothing on screen: refused
                                   data.path(), {"--ads", "consent=required"});
        EXPECT_EQ(run.exitCode, 1) << "the last line is refused";
        const auto lines = run.lines();
        ASSERT_EQ(lines.size(), 3u) << run.out;
        EXPECT_TRUE(lines[0]["ads"]["consent"]["form"]);
        EXPECT_EQ(lines[0]["ads"]["consent"]["status"], "required");
        EXPECT_TRUE(lines[0]["ads"]["audioDucked"]) << "the game's sound is ducked under the form";
        EXPECT_FALSE(lines[1]["ads"]["consent"]["form"]);
        EXPECT_FALSE(lines[1]["ads"]["audioDucked"]) << "and comes back once it is answered";
        EXPECT_EQ(lines[1]["ads"]["consent"]["status"], "obtained") << "either answer is a choice made";
        EXPECT_EQ(lines[1]["ads"]["consent"]["answer"], answer);
        EXPECT_NE(lines[2].dump().find("no consent form is on screen"), std::string::npos) << lines[2].dump();
    }
}

TEST(AdScreen, BadFormsOfTheAdAndScreenCommandsAreOneClearError) {
    TempDir data;
    const auto run = runScript("screen 0 0\nscreen 2340 x\nads consent maybe\nads layout now\nads close now\nscreen 2340 1080\nscene\n",
                               data.path());
    EXPECT_EQ(run.exitCode, 1);
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), 6u) << run.out;
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(lines[i].contains("error")) << lines[i].dump();
    EXPECT_NE(lines[2]["error"].get<std::string>().find("agree|decline"), std::string::npos);
    EXPECT_EQ(lines[5]["scene"], "Splash") << "the script goes on";
}

}  // namespace
}  // namespace spa
