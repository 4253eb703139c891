// The foot spa played through by the built game and the automation driver, with the pointer
// only (presses, drags and releases on the tools, taps on buttons): the seven wash stages in
// order, the interstitial requests, the progress bar's end values, the wax clock's texts, the
// unlock keys, the decoration screen and the hair spa's card open on the main menu afterwards.
// The answers are read in the order the script asks for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_game.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class Replies {
public:
    explicit Replies(std::vector<json> lines) : lines_(std::move(lines)) {}
    const json& next() {
        static const json none;
        if (at_ >= lines_.size()) {
            ADD_FAILURE() << "the script printed only " << lines_.size() << " lines";
            return none;
        }
        return lines_[at_++];
    }
    json value() { return next()["value"]; }
    bool active() { return next().value("activeInHierarchy", false); }
    double number() {
        const json v = value();
        return v.is_number() ? v.get<double>() : -1;
    }

private:
    std::vector<json> lines_;
    std::size_t at_ = 0;
};

TEST(FootSpaScene, PlaysFromTheSoapToTheForwardButtonAndOpensTheHairSpa) {
    const fs::path script = fs::path(SPA_SOURCE_CONTENT).parent_path() / "tests" / "spa" / "foot" / "foot_spa.script";
    test::TempDir data;
    const auto run = test::runGame({"--headless", "--data-dir", data.path().string(), "--content", SPA_SOURCE_CONTENT,
                                    "--scene", "FootSPA", "--script", script.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const auto lines = run.lines();
    for (const json& l : lines) {
        ASSERT_TRUE(l.is_object()) << l;
        EXPECT_FALSE(l.contains("error")) << l.dump();
    }
    Replies r(lines);
    EXPECT_EQ(r.next()["scene"], "FootSPA");

    // Stage 0 is open; the scene start asked for an interstitial; nothing is unlocked yet.
    EXPECT_EQ(r.value(), 1);
    EXPECT_EQ(r.value(), true);
    EXPECT_EQ(r.value(), false);
    EXPECT_TRUE(r.value().is_null()) << "Hair is not written before stage 6";
    EXPECT_FALSE(r.active()) << "a later stage's button brings out no tool";

    // The soap: the bar is full from the 40th spot on; the shower's stage opens after the 54th.
    const double left = r.number();
    EXPECT_LT(left, 54 - 4) << "the soap foams what it passes over";
    EXPECT_NEAR(r.number(), (54 - left) * 0.025, 1e-4);
    EXPECT_TRUE(r.next()["paths"].empty()) << "the finished soap is gone";
    EXPECT_EQ(r.number(), 1);
    EXPECT_EQ(r.value(), true);
    EXPECT_TRUE(r.active()) << "hint hand 1";

    // The shower never rises above its cap; its bar stays just below full (54 x 0.0185).
    const json shower = r.next();
    EXPECT_NEAR(shower["position"][1].get<double>(), -0.5, 1e-4);
    EXPECT_NEAR(r.number(), 54 * 0.0185, 1e-4);
    EXPECT_EQ(r.value(), true);
    EXPECT_TRUE(r.active()) << "the drops for the towel";

    // The towel: 20 drops make exactly a full bar; stage 3 asks for an interstitial.
    EXPECT_NEAR(r.number(), 1, 1e-5);
    EXPECT_EQ(r.value(), true);
    EXPECT_EQ(r.value(), 2);
    EXPECT_TRUE(r.active()) << "the wax drops";

    // The wax clock, read every 1/30 s from just after the bar filled: "09" about 1.3 s after,
    // then one number a second down to "00", and the wax shower's stage 0.1 s after "00".
    std::vector<std::string> shown;
    int first09 = -1, first00 = -1, opened = -1;
    for (int k = 0; k < 330; ++k) {
        const std::string text = r.value().get<std::string>();
        const bool on = r.value() == true;
        if (shown.empty() || shown.back() != text) shown.push_back(text);
        if (text == "09" && first09 < 0) first09 = k;
        if (text == "00" && first00 < 0) first00 = k;
        if (on && opened < 0) opened = k;
    }
    const std::vector<std::string> expected{"", "09", "08", "07", "06", "05", "04", "03", "02", "01", "00"};
    EXPECT_EQ(shown, expected);
    EXPECT_NEAR(first09, 37, 2) << "1.3 s after the bar filled";
    EXPECT_NEAR(first00 - first09, 270, 1) << "nine seconds from 09 to 00";
    EXPECT_NEAR(opened - first00, 3, 1) << "0.1 s after 00";
    const json clock = r.next();
    EXPECT_GT(clock["components"]["RectTransform"]["anchoredPosition"][1].get<double>(), 400) << "the clock went back up";

    // The wax shower takes the wax and the hair; the drops for the second towel come.
    EXPECT_EQ(r.value(), true);
    EXPECT_FALSE(r.active()) << "the hair";
    EXPECT_TRUE(r.active()) << "the second towel's drops";

    // The second towel: 20 drops; stage 6 asks for an interstitial and unlocks the hair spa.
    EXPECT_NEAR(r.number(), 1, 1e-5);
    EXPECT_EQ(r.value(), true);
    EXPECT_EQ(r.value(), 3);
    EXPECT_EQ(r.value(), 5);
    EXPECT_EQ(r.value(), "HairSPA");

    // The foot file's end opens the after-wash panel (its interstitial), which sends the tool
    // bar and the tools away; the decoration screen comes 4 s later under a 2 s curtain.
    EXPECT_EQ(r.value(), 4);
    EXPECT_FALSE(r.active()) << "tool bar";
    EXPECT_FALSE(r.active()) << "tools";
    EXPECT_FALSE(r.active()) << "decoration screen, 2 s after";
    EXPECT_TRUE(r.active()) << "decoration screen, 4.5 s after";
    EXPECT_TRUE(r.active()) << "curtain";
    EXPECT_FALSE(r.active()) << "curtain after 2 s";

    // Decorations: the nail list rose; both feet take each pick; the third cushion shows the
    // forward button and asks for an interstitial.
    const json nails = r.next();
    EXPECT_NEAR(nails["localPosition"][1].get<double>(), 55, 1e-3);
    EXPECT_EQ(r.value(), "foot/nails_mint");
    EXPECT_EQ(r.value(), "foot/nails_butter");
    EXPECT_EQ(r.value(), "foot/anklet_stars");
    EXPECT_FALSE(r.active()) << "forward button after two cushions";
    EXPECT_TRUE(r.active()) << "forward button after three";
    EXPECT_EQ(r.value(), "foot/cushion_lavender");
    EXPECT_EQ(r.value(), 5);

    // Home, through the loading scene: the hair spa's card is open.
    EXPECT_EQ(r.next()["scene"], "MainMenu");
    EXPECT_EQ(r.value(), true);
    EXPECT_FALSE(r.active()) << "the hair card's lock";
}

}  // namespace
}  // namespace spa
