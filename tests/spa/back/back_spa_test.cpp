// The back spa played through the built game by the automation driver with real pointer input
// (back_spa.script): the stage order, the interstitial requests, the slider's value at the end
// of each tool, the wax clock's numbers and when the next stage follows them, the unlock keys,
// and the foot spa's card open on the main menu afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_game.hpp"

namespace spa {
namespace {

using nlohmann::json;

// The driver's answers in order: each query's answer is the next line about that path (and
// field), so the checks read like the script.
class Answers {
public:
    explicit Answers(std::vector<json> lines) : lines_(std::move(lines)) {}
    json next(const std::string& path, const std::string& field = {}) {
        for (; at_ < lines_.size(); ++at_) {
            const json& l = lines_[at_];
            if (!l.is_object() || l.value("path", "") != path) continue;
            if (field.empty() != !l.contains("field")) continue;
            if (!field.empty() && l["field"] != field) continue;
            ++at_;
            return field.empty() ? l : l["value"];
        }
        ADD_FAILURE() << "no answer for " << path << " " << field;
        return nullptr;
    }
    json nextKey(const std::string& kind, const std::string& name, const std::string& member) {
        for (; at_ < lines_.size(); ++at_)
            if (lines_[at_].is_object() && lines_[at_].value(kind, "") == name) return lines_[at_++][member];
        ADD_FAILURE() << "no answer for " << kind << " " << name;
        return nullptr;
    }
    json nextPref(const std::string& key) { return nextKey("pref", key, "value"); }
    json nextFind(const std::string& name) { return nextKey("find", name, "paths"); }
    json nextScene() {
        for (; at_ < lines_.size(); ++at_)
            if (lines_[at_].is_object() && lines_[at_].contains("scene")) return lines_[at_++]["scene"];
        ADD_FAILURE() << "no scene answer";
        return nullptr;
    }

private:
    std::vector<json> lines_;
    std::size_t at_ = 0;
};

bool active(const json& object) { return object.is_object() && object["activeInHierarchy"] == true; }
std::string icon(int k) { return "Canvas/ToolBar/Content/Icon" + std::to_string(k); }

TEST(BackSpaScene, PlaysFromTheSoapToTheForwardButtonAndOpensTheFootSpa) {
    const std::filesystem::path script =
        std::filesystem::path(SPA_SOURCE_CONTENT) / ".." / "tests" / "spa" / "back" / "back_spa.script";
    ASSERT_TRUE(std::filesystem::exists(script)) << script;
    test::TempDir data;
    const auto run = test::runGame({"--headless", "--data-dir", data.path().string(), "--content", SPA_SOURCE_CONTENT,
                                    "--scene", "BackSPA", "--script", script.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const auto lines = run.lines();
    for (const json& l : lines) {
        ASSERT_TRUE(l.is_object()) << l;
        EXPECT_FALSE(l.contains("error")) << l.dump();
    }
    Answers a(lines);
    EXPECT_EQ(a.nextScene(), "BackSPA");

    // Stage 0: the soap's button alone; the scene's start asked for an interstitial. The
    // shower's button does nothing yet, so its head stays off screen.
    EXPECT_EQ(a.next(icon(0), "Button.enabled"), true);
    EXPECT_EQ(a.next(icon(1), "Button.enabled"), false);
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 1);
    EXPECT_GT(a.next("Tools/Shower1")["position"][0].get<double>(), 10) << "a disabled button brings no tool";

    // Soap, shower, towel: 40 x 0.025, 40 x 0.025, 10 x 0.1, each a full slider.
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 1, 1e-4);
    EXPECT_EQ(a.next(icon(1), "Button.enabled"), true);
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 1, 1e-4);
    EXPECT_EQ(a.next(icon(2), "Button.enabled"), true);
    EXPECT_TRUE(a.nextFind("Dirt1").empty()) << "the first rinse takes the dirt";
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 1, 1e-4);
    EXPECT_EQ(a.next(icon(3), "Button.enabled"), true);
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 2) << "stage 3 asks for one";

    // The wax: spread in full, the slider hidden while the clock runs.
    EXPECT_FALSE(active(a.next("Canvas/Progress")));
    // The clock, sampled every 0.05 s: nothing at first, then "09" ... "00" a second apart, and
    // stage 4 opens 0.1 s after "00".
    constexpr double kSample = 0.05;
    std::vector<std::string> texts;
    std::vector<bool> stage4;
    for (int k = 0; k < 240; ++k) {
        texts.push_back(a.next("Canvas/Clock/Time", "Text.text").get<std::string>());
        stage4.push_back(a.next(icon(4), "Button.enabled").get<bool>());
    }
    std::vector<std::pair<std::string, int>> shown;  // each new text and the sample it came at
    for (int k = 0; k < static_cast<int>(texts.size()); ++k)
        if (shown.empty() ? !texts[k].empty() : texts[k] != shown.back().first) shown.emplace_back(texts[k], k);
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_TRUE(texts.front().empty()) << "the first number comes 1.3 s after the wax is spread";
    for (int t = 0; t < 10; ++t) {
        EXPECT_EQ(shown[t].first, "0" + std::to_string(9 - t));
        if (t > 0) {
            EXPECT_NEAR((shown[t].second - shown[t - 1].second) * kSample, 1.0, 0.051) << shown[t].first;
        }
    }
    int opened = -1;
    for (int k = 0; k < static_cast<int>(stage4.size()); ++k)
        if (stage4[k]) {
            opened = k;
            break;
        }
    ASSERT_GE(opened, 0) << "stage 4 opens after the clock";
    for (int k = 0; k < opened; ++k) ASSERT_FALSE(stage4[k]);
    EXPECT_NEAR((opened - shown.back().second) * kSample, 0.1, 0.051) << "0.1 s after \"00\"";
    EXPECT_NEAR(a.next("Canvas/ToolBar/Content")["position"][1].get<double>(), -10 + 1.7777778, 1e-3)
        << "stage 4 is the first to scroll the icons one step";
    EXPECT_TRUE(a.nextFind("WaxBrush").empty()) << "the brush goes with the clock";

    // Wax shower: the slider shows 1 - i from before the step, so it stops one step short.
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 0.96, 1e-4);
    EXPECT_EQ(a.next(icon(5), "Button.enabled"), true);
    EXPECT_FALSE(active(a.next("Body/Hair"))) << "the hair goes with the wax";
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 1, 1e-4);
    EXPECT_EQ(a.next(icon(6), "Button.enabled"), true);
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 3) << "stage 6 asks for one";

    // Pimples: touching the second before the first does nothing; in order, seven x 0.14.
    EXPECT_TRUE(active(a.next("Body/Pimples/Pimple1")));
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 0.98, 1e-4);
    EXPECT_EQ(a.next(icon(7), "Button.enabled"), true);
    // Cream, cream shower, third towel.
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 1, 1e-4);
    EXPECT_EQ(a.next(icon(8), "Button.enabled"), true);
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 0.96, 1e-4);
    EXPECT_EQ(a.next(icon(9), "Button.enabled"), true);
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 1, 1e-4);
    // Stage 10: the interstitial and the foot spa's keys.
    EXPECT_EQ(a.next(icon(10), "Button.enabled"), true);
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 4) << "stage 10 asks for one";
    EXPECT_EQ(a.nextPref("Foot"), 5);
    EXPECT_EQ(a.nextPref("NextScene"), "FootSPA");

    // The massager does nothing until its switch is on; then five seconds of massage.
    EXPECT_FALSE(active(a.next("Canvas/Progress")));
    EXPECT_EQ(a.next("Body/SoreSpots/MasajObj[0]", "SpriteRenderer.color"), (json{1, 1, 1, 1}));
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 1, 1e-4);
    EXPECT_TRUE(active(a.next("Canvas/Forward")));
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 5) << "the end of the massage asks for one";

    // Forward: the main menu, the foot spa's card open.
    EXPECT_EQ(a.nextScene(), "MainMenu");
    EXPECT_EQ(a.next("Canvas/Modes/Viewport/Content/FOotSPA", "Button.enabled"), true);
    EXPECT_EQ(a.nextPref("Foot"), 5);
}

}  // namespace
}  // namespace spa
