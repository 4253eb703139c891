// The hand spa played through the built game by the automation driver, with the pointer only:
// the seven wash stages in order, the wax clock, the nail care's side bar and its four items in
// order, the interstitial requests, the slider's end values and the forward button. The script
// (hand_spa.script) samples some moments frame by frame; the checks count those frames.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/driver_answers.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kFramesPerSecond = 60;

using test::active;
using test::Answers;

// n frame-by-frame samples of one query.
std::vector<json> samples(Answers& a, int n, const std::string& path, const std::string& field = {}) {
    std::vector<json> out;
    for (int k = 0; k < n; ++k) out.push_back(a.next(path, field));
    return out;
}

double scaleX(const json& o) { return o["scale"][0].get<double>(); }

// The index of the first sample that satisfies pred, or -1.
template <class Pred> int firstWhere(const std::vector<json>& v, Pred pred) {
    for (std::size_t k = 0; k < v.size(); ++k)
        if (pred(v[k])) return static_cast<int>(k);
    return -1;
}

TEST(HandSpaScene, PlaysFromTheSoapToTheForwardButton) {
    const fs::path script = fs::path(SPA_SOURCE_CONTENT) / ".." / "tests" / "spa" / "hand" / "hand_spa.script";
    ASSERT_TRUE(fs::exists(script)) << script;
    test::TempDir data;
    const auto run = test::runGame({"--headless", "--data-dir", data.path().string(), "--content", SPA_SOURCE_CONTENT,
                                    "--scene", "HandSPA", "--script", script.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const auto lines = run.lines();
    for (const json& l : lines) {
        ASSERT_TRUE(l.is_object()) << l;
        ASSERT_FALSE(l.contains("error")) << l.dump();
    }
    Answers a(lines);
    EXPECT_EQ(a.nextScene(), "HandSPA");

    // Stage 0 open; the scene's start asked for the first interstitial.
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 1);
    EXPECT_EQ(a.next("Canvas/Dock/ToolBar/Content/Soap", "Button.enabled"), true);
    EXPECT_EQ(a.next("Canvas/Dock/ToolBar/Content/Shower", "Button.enabled"), false);
    EXPECT_FALSE(active(a.next("Tools/Shower"))) << "a later stage's button brings nothing out";

    // Soap: a hundred bubbles, the slider full, the shower's stage open.
    EXPECT_TRUE(active(a.next("Tools/ChildSoap")));
    EXPECT_EQ(a.next("Tools/ChildSoap", "HandSoap.bubblecount"), 0);
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 1.0, 1e-4);
    EXPECT_FALSE(active(a.next("Tools/ChildSoap")));
    EXPECT_EQ(a.next("Canvas/Dock/ToolBar/Content/Shower", "Button.enabled"), true);
    EXPECT_NEAR(a.next("Canvas/Dock/ToolBar/Content/Soap", "Image.color")[3].get<double>(), 0.7, 1e-6);

    // Shower: kept at y = -1 however high the pointer goes; a hundred contacts.
    const json shower = a.next("Tools/Shower");
    EXPECT_NEAR(shower["position"][1].get<double>(), -1.0, 1e-5);
    EXPECT_NEAR(shower["position"][0].get<double>(), 6.0, 1e-5) << "x follows the pointer";
    EXPECT_EQ(a.next("Tools/Shower/ShampooWaterPart", "HandShower.bublesoap"), 0);
    EXPECT_NEAR(a.next("Tools/Shower/ShampooWaterPart", "HandShower.slideval").get<double>(), 1.0, 1e-4);
    EXPECT_FALSE(active(a.next("Tools/Shower")));
    EXPECT_TRUE(active(a.next("Wash/Hands/Drops")));
    EXPECT_EQ(a.next("Canvas/Dock/ToolBar/Content/Towel", "Button.enabled"), true);

    // Towel: ten drops; opening the wax's stage asked for an interstitial.
    EXPECT_EQ(a.next("Tools/Towel/Towel1collission", "HandTowel.i"), 0);
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 1.0, 1e-5);
    EXPECT_EQ(a.next("Canvas/Dock/ToolBar/Content/Wax", "Button.enabled"), true);
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 2);

    // Wax: only a patch the spatula's tip starts to touch counts (0.6 x the 0.02 s step each).
    // Bringing it to the hand spreads nothing, holding it still adds nothing, every stroke
    // across a hand touches ten patches or more, five strokes leave the slider short and the
    // sixth fills it.
    const double touch = 0.6 * 0.02;
    auto slider = [&] { return a.next("Canvas/Progress", "Slider.value").get<double>(); };
    EXPECT_NEAR(slider(), 0.0, 1e-6) << "nothing spread on the way to the hand";
    std::vector<double> strokes{slider()};
    EXPECT_NEAR(slider(), strokes[0], 1e-6) << "holding the spatula on the wax adds nothing";
    for (int k = 0; k < 4; ++k) strokes.push_back(slider());
    double before = 0;
    for (double v : strokes) {
        EXPECT_GE(v - before, 10 * touch - 1e-4) << "a stroke across a hand touches many patches";
        EXPECT_NEAR(std::fmod(v + 1e-4, touch), 0.0, 1e-3) << "whole touches only";
        before = v;
    }
    EXPECT_LT(strokes.back(), 1.0) << "five strokes are not enough";
    // The frame the slider fills, then the clock; "00" and, 0.1 s later, stage 4.
    const auto fill = samples(a, 14, "Canvas/Progress", "Slider.value");
    const int filled = firstWhere(fill, [](const json& v) { return v.get<double>() >= 1.0; });
    ASSERT_GT(filled, 0) << "the slider fills within the sampled frames, not before";
    EXPECT_EQ(a.next("Tools/WaxTool/ChildWax2", "BoxCollider2D.enabled"), false) << "the tool stops sensing";
    EXPECT_EQ(a.next("Canvas/ClockDock/Clock/Time", "Text.text"), "10") << "nothing shown yet 1.1 s in";
    std::vector<json> texts, shower2;
    for (int k = 0; k < 40; ++k) {
        texts.push_back(a.next("Canvas/ClockDock/Clock/Time", "Text.text"));
        shower2.push_back(a.next("Canvas/Dock/ToolBar/Content/WaxShower", "Button.enabled"));
    }
    const int framesBefore = (13 - filled) + 1 + 65 + 534 + 1;  // from the filling frame to sample 0
    const int zero = firstWhere(texts, [](const json& v) { return v == "00"; });
    const int opened = firstWhere(shower2, [](const json& v) { return v == true; });
    ASSERT_GE(zero, 1);
    EXPECT_EQ(texts[static_cast<std::size_t>(zero - 1)], "01");
    EXPECT_NEAR(framesBefore + zero, 10.3 * kFramesPerSecond, 2) << "one number a second, the first 1.3 s in";
    EXPECT_NEAR(opened - zero, 0.1 * kFramesPerSecond, 1) << "stage 4 opens 0.1 s after \"00\"";
    EXPECT_EQ(texts.back(), "00");
    EXPECT_FALSE(active(a.next("Tools/WaxTool")));

    // Wax shower: the slider full; the hand's hairs went, and with them the wax patches not yet
    // melted (they lie in the hair).
    EXPECT_GE(a.next("Tools/WaxShower/WaxWaterPart", "HandWaxShower.slideval").get<double>(), 1.0);
    EXPECT_EQ(a.next("Canvas/Dock/ToolBar/Content/Towel2", "Button.enabled"), true);
    EXPECT_FALSE(active(a.next("Wash/Hands/HandHair")));
    EXPECT_FALSE(a.next("Wash/Hands/HandHair/Wax")["activeInHierarchy"].get<bool>()) << "no wax is left on the hands";

    // Second towel, then the cream and the remover.
    EXPECT_EQ(a.next("Tools/Towel2/Towel2Collossion", "Towel2Collisssion.i"), 0);
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 1.0, 1e-5);
    EXPECT_EQ(a.next("Canvas/Dock/ToolBar/Content/Cream", "Button.enabled"), true);
    EXPECT_EQ(a.next("Tools/Cream/MoistureChild2", "MoistureCollissionHand.i"), 0);
    EXPECT_TRUE(active(a.next("Tools/Hand1Button"))) << "the cream brings the remover, not a new stage";
    EXPECT_EQ(a.next("Tools/Hand1Button", "HandMoistureRemove.i"), 1);
    EXPECT_FALSE(active(a.next("AfterWash")));
    const auto woke = samples(a, 7, "AfterWash");
    const int washEnd = firstWhere(woke, active);
    ASSERT_GE(washEnd, 0) << "the fourth wipe ends the wash";
    EXPECT_EQ(a.next("Canvas/Dock/ToolBar/Content/Cream", "Button.enabled"), false);
    EXPECT_FALSE(active(a.next("Wash")));
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 3) << "the nail care's first run; no stage 7";

    // The side bar starts in 4.2 s after the wash ends.
    const auto bar = samples(a, 40, "Canvas/SideDock/SideBar", "RectTransform.anchoredPosition");
    const int moved = firstWhere(bar, [](const json& v) { return v[0].get<double>() > -299.9; });
    ASSERT_GT(moved, 0);
    EXPECT_NEAR((6 - washEnd) + 1 + 234 + moved, 4.2 * kFramesPerSecond, 2);
    EXPECT_NEAR(bar.back()[0].get<double>(), 0, 1e-3) << "in place";
    EXPECT_EQ(a.next("Canvas/SideDock/SideBar/Remover", "Button.enabled"), true);
    EXPECT_EQ(a.next("Canvas/SideDock/SideBar/Cutter", "Button.enabled"), false);

    // Polish remover: its "Flip" plays when the third nail is clear, not the second.
    auto nails = [&] {
        std::vector<std::pair<int, double>> out;
        for (int k = 0; k < 40; ++k) {
            const int count = a.next("AfterWash", "AfterHandWashContoller.imgcolor").get<int>();
            out.emplace_back(count, scaleX(a.next("AfterWash/PolishRemover")));
        }
        return out;
    };
    for (const auto& [count, scale] : nails()) {
        EXPECT_LE(count, 2);
        EXPECT_DOUBLE_EQ(scale, 1.0) << "no flip before the third nail";
    }
    bool flipped = false;
    int third = 0;
    for (const auto& [count, scale] : nails()) {
        third = std::max(third, count);
        if (count == 3 && std::abs(scale - 1.0) > 0.05) flipped = true;
        if (count < 3) {
            EXPECT_DOUBLE_EQ(scale, 1.0);
        }
    }
    EXPECT_EQ(third, 3);
    EXPECT_TRUE(flipped);
    EXPECT_EQ(a.next("AfterWash", "AfterHandWashContoller.imgcolor"), 5);
    EXPECT_FALSE(active(a.next("AfterWash/PolishRemover")));
    EXPECT_EQ(a.next("Canvas/SideDock/SideBar/Cutter", "Button.enabled"), true);

    // Nail cutter: the spray's button only after the fifth nail's cut has ended.
    EXPECT_EQ(a.next("AfterWash", "AfterHandWashContoller.nailimg"), 5);
    EXPECT_EQ(a.next("Canvas/SideDock/SideBar/Spray", "Button.enabled"), false);
    EXPECT_EQ(a.next("Canvas/SideDock/SideBar/Spray", "Button.enabled"), false) << "0.5 s after the touch";
    EXPECT_EQ(a.next("Canvas/SideDock/SideBar/Spray", "Button.enabled"), true) << "0.9 s after";
    EXPECT_FALSE(active(a.next("AfterWash/LongNails/SmallNail5")));
    EXPECT_FALSE(active(a.next("AfterWash/NailCutter")));

    // Spray: an interstitial at each press of its button; the last drop turns every drop's area on.
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 3);
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 5);
    EXPECT_EQ(a.next("AfterWash/Drops/SpraywaterDrop1", "CircleCollider2D.enabled"), true);
    EXPECT_EQ(a.next("AfterWash/Drops/SpraywaterDrop4", "CircleCollider2D.enabled"), true);
    EXPECT_FALSE(active(a.next("AfterWash/Spray")));
    EXPECT_EQ(a.next("Canvas/SideDock/SideBar/SpotRemover", "Button.enabled"), true);

    // Spot remover, then the forward button; the side bar stays away.
    EXPECT_FALSE(active(a.next("AfterWash/Spots/SmallSpot4")));
    EXPECT_FALSE(active(a.next("AfterWash/SpotRemover")));
    EXPECT_TRUE(active(a.next("Canvas/Forward")));
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 6);
    EXPECT_NEAR(a.next("Canvas/SideDock/SideBar", "RectTransform.anchoredPosition")[0].get<double>(), -300, 1e-3);
    EXPECT_EQ(a.nextPref("Hands"), nullptr);
    EXPECT_EQ(a.nextPref("NextScene"), nullptr);
    EXPECT_EQ(a.nextScene(), "FakeLoading") << "the forward button goes back through the loading scene";
}

}  // namespace
}  // namespace spa
