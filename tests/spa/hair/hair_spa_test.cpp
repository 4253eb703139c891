// The hair spa played through the built game by the automation driver with the pointer only
// (hair_spa.script): the stages in order, the interstitial requests, the sliders' end values, the
// dryer ending on the step its progress reaches 1, the keys, the forward button, and the Hand
// card open on the main menu afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/driver_answers.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::active;
using test::Answers;

std::string readScript() {
    const fs::path p = fs::path(SPA_SOURCE_CONTENT).parent_path() / "tests" / "spa" / "hair" / "hair_spa.script";
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(HairSpaScene, PlaysFromTheTweezersToTheForwardButton) {
    const std::string script = readScript();
    ASSERT_FALSE(script.empty());
    test::TempDir data;
    const auto run = test::runScript(script, data.path(), {"--scene", "HairSPA"});
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const auto lines = run.lines();
    for (const json& l : lines) {
        ASSERT_TRUE(l.is_object()) << l;
        EXPECT_FALSE(l.contains("error")) << l.dump();
    }
    Answers a(lines);
    const auto enabled = [&](const char* icon) { return a.next(std::string("Canvas/ToolBar/Content/") + icon, "Button.enabled"); };
    const auto requests = [&] { return a.next("Ads", "adsManager.requests"); };
    const auto slider = [&] { return a.next("Canvas/Progress", "Slider.value").get<double>(); };
    EXPECT_EQ(a.nextScene(), "HairSPA");

    // Stage 0 is open; the scene start asked for an interstitial; the dryer rests red, its locks still.
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(enabled("Tweezers"), true);
    EXPECT_EQ(enabled("Remover"), false);
    EXPECT_TRUE(active(a.next("Canvas/ToolBar/Content/Hand0")));
    EXPECT_FALSE(active(a.next("Canvas/ToolBar/Content/Hand1")));
    EXPECT_EQ(a.next("Girl/Locks/Lock0", "Animator.enabled"), false);
    EXPECT_TRUE(active(a.next("Tools/Dryer/RedLight")));
    EXPECT_FALSE(active(a.next("Tools/Dryer/GreenLight")));

    // Stage 0: five webs, a fifth of the slider each.
    const json tweezers = a.next("Tools/Tweezers");
    EXPECT_NEAR(test::posX(tweezers), 3.1, 1e-3) << "the icon called the tweezers to the tray";
    EXPECT_NEAR(test::posY(tweezers), -2.9, 1e-3);
    EXPECT_EQ(a.next("Tools/Tweezers/ChildTweezer2", "WebTweeserColl.i"), 4);
    EXPECT_NEAR(slider(), 0.2, 1e-6);
    EXPECT_EQ(a.next("Tools/Tweezers/ChildTweezer2", "WebTweeserColl.i"), 0);
    EXPECT_NEAR(slider(), 1, 1e-6);
    EXPECT_FALSE(active(a.next("Tools/Tweezers/ChildTweezer2")));
    EXPECT_EQ(a.next("Canvas/ToolBar/Content/Tweezers", "Image.color"), (json{1, 1, 1, 0.7}));
    EXPECT_EQ(enabled("Remover"), true);
    EXPECT_TRUE(active(a.next("Canvas/ToolBar/Content/Hand1")));
    EXPECT_EQ(requests(), 1);

    // Stage 1: fourteen hairs; the slider ends just below 1 and the stage still ends.
    EXPECT_EQ(a.next("Tools/Remover", "Animator.enabled"), true) << "the trimmer buzzes while carried";
    EXPECT_EQ(a.next("Tools/Remover", "Animator.enabled"), false);
    EXPECT_EQ(a.next("Tools/Remover/ChildHairRemover", "HairRemover.i"), 0);
    const double remover = slider();
    EXPECT_LT(remover, 1);
    EXPECT_NEAR(remover, 14 * 0.0714, 1e-5);
    EXPECT_NEAR(a.next("Tools/Remover/ChildHairRemover", "HairRemover.slideval").get<double>(), 14 * 0.0714, 1e-5);
    EXPECT_TRUE(active(a.next("Girl/ExtraHair/ExtraHairs[0]"))) << "a snipped hair falls for three seconds";
    EXPECT_FALSE(active(a.next("Girl/ExtraHair/ExtraHairs[0]")));
    EXPECT_FALSE(active(a.next("Girl/ExtraHair/ExtraHairs[13]")));
    EXPECT_EQ(enabled("Shampoo"), true);

    // Stage 2: the eyes shut with the first bubble; 120 bubbles leave the slider at 0.96.
    EXPECT_TRUE(active(a.next("Girl/Eyes")));
    EXPECT_NEAR(test::posY(a.next("Tools/Shampoo")), -0.5, 1e-3) << "the bottle never rises above its cap";
    EXPECT_FALSE(active(a.next("Girl/Eyes")));
    EXPECT_TRUE(active(a.next("Girl/EyesClosed")));
    EXPECT_EQ(a.next("Girl/Foam/Bubble[0]", "SpriteRenderer.enabled"), true);
    EXPECT_EQ(a.next("Tools/Shampoo/ShampooParticle", "HairShampoo.bubblecount"), 0);
    EXPECT_NEAR(a.next("Tools/Shampoo/ShampooParticle", "HairShampoo.slideval").get<double>(), 0.96, 1e-5);
    EXPECT_NEAR(slider(), 0.96, 1e-5);
    EXPECT_TRUE(active(a.next("Girl/Eyes"))) << "open again when the shampoo is done";
    EXPECT_FALSE(active(a.next("Girl/EyesClosed")));
    EXPECT_EQ(a.next("Girl/Foam/Bubble[119]", "CircleCollider2D.enabled"), true) << "the bubbles listen for the shower";
    EXPECT_EQ(enabled("Shower"), true);
    EXPECT_EQ(requests(), 2) << "stage 3 asks for one";

    // Stage 3: shut again; 116 contacts finish it, the slider full (it was full at 100).
    EXPECT_FALSE(active(a.next("Girl/Eyes")));
    EXPECT_TRUE(active(a.next("Girl/EyesClosed")));
    EXPECT_EQ(a.next("Tools/Shower/ShampooWaterPart", "HairShower.bublesoap"), 0);
    EXPECT_NEAR(a.next("Tools/Shower/ShampooWaterPart", "HairShower.slideval").get<double>(), 1.16, 1e-5);
    EXPECT_EQ(slider(), 1);
    EXPECT_TRUE(active(a.next("Girl/Eyes")));
    EXPECT_FALSE(active(a.next("Girl/EyesClosed")));
    EXPECT_FALSE(active(a.next("Girl/Foam")));
    EXPECT_FALSE(active(a.next("Girl/Dust")));
    EXPECT_TRUE(active(a.next("Girl/WaterHair")));
    EXPECT_EQ(enabled("Towel"), true);
    EXPECT_NEAR(a.next("Canvas/ToolBar/Content")["localPosition"][1].get<double>(), 128, 1e-2)
        << "stage 4 scrolled the icons one 128-unit step";
    EXPECT_EQ(requests(), 2);

    // Stage 4: the towel; opening stage 5 asks for an interstitial and unlocks the hand spa.
    EXPECT_LE(a.next("Girl/WaterHair")["components"]["SpriteRenderer"]["color"][3].get<double>(), 1e-4);
    EXPECT_FALSE(active(a.next("Tools/Towel/ChildTowel")));
    EXPECT_EQ(enabled("Dryer"), true);
    EXPECT_EQ(a.nextPref("Hands"), 5);
    EXPECT_EQ(a.nextPref("NextScene"), "HandSPA");
    EXPECT_EQ(requests(), 3);

    // Stage 5: the dryer's looks, the locks sway; it ends on the step its progress reaches 1
    // (0.3 x 0.02 a step: its progress is at most one step past 1, and no step after).
    EXPECT_TRUE(active(a.next("Tools/Dryer/GreenLight")));
    EXPECT_FALSE(active(a.next("Tools/Dryer/RedLight")));
    EXPECT_TRUE(active(a.next("Tools/Dryer/SwitchOff")));
    EXPECT_EQ(a.next("Girl/Locks/Lock0", "Animator.enabled"), true);
    EXPECT_TRUE(active(a.next("Tools/Dryer/RedLight"))) << "idle again once let go";
    EXPECT_FALSE(active(a.next("Tools/Dryer/GreenLight")));
    const double dried = a.next("Tools/Dryer/ChildHairRemover", "HairDryerSPA.slideval").get<double>();
    EXPECT_GE(dried, 1);
    EXPECT_LT(dried - 0.3 * 0.02, 1);
    EXPECT_FALSE(active(a.next("Tools/Dryer/ChildHairRemover")));
    EXPECT_FALSE(active(a.next("Girl/Locks/Lock0")));
    EXPECT_FALSE(active(a.next("Girl/Hair")));
    EXPECT_TRUE(active(a.next("Girl/DryerHair")));
    EXPECT_TRUE(active(a.next("Tools/Brush")));
    EXPECT_EQ(enabled("Brush"), true);

    // Stage 6: the brush ends with the forward button and an interstitial; no stage opens.
    const double brushed = a.next("Tools/Brush/ChildHairBursh", "HairBurshSPa.slideval").get<double>();
    EXPECT_GE(brushed, 1);
    EXPECT_LT(brushed - 0.1 * 0.02, 1);
    EXPECT_FALSE(active(a.next("Tools/Brush/ChildHairBursh")));
    EXPECT_TRUE(active(a.next("Canvas/Forward")));
    EXPECT_FALSE(active(a.next("Canvas/Progress")));
    EXPECT_EQ(enabled("Brush"), false);
    EXPECT_TRUE(active(a.next("Canvas/ToolBar/Content/Hand6"))) << "nothing opened a further stage";
    EXPECT_EQ(requests(), 4);

    // Forward: to the hand spa through the loading scene, or "coming soon" in a build without it.
    const bool handSpa = fs::exists(fs::path(SPA_SOURCE_CONTENT) / "scenes" / "HandSPA.json");
    if (handSpa) {
        EXPECT_EQ(a.nextScene(), "FakeLoading");
        EXPECT_EQ(a.nextPref("sceneName"), "HandSPA");
    } else {
        EXPECT_EQ(a.nextScene(), "HairSPA");
        EXPECT_EQ(a.nextPref("sceneName"), nullptr);
    }

    // The main menu: the Hand card is open (the Hair card was never unlocked in this fresh store).
    EXPECT_EQ(a.next("Canvas/Modes/Viewport/Content/HairSPA", "Button.enabled"), false);
    EXPECT_EQ(a.next("Canvas/Modes/Viewport/Content/HandSPA", "Button.enabled"), true);
}

}  // namespace
}  // namespace spa
