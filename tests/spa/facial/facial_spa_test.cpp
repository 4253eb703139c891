// The facial spa played through the built game by the automation driver with the pointer only
// (facial_spa.script: presses, drags and releases on the tools and the targets, taps on the
// buttons): the twelve stages in order, the lipstick, the makeup finish with an eyebrow style
// and the way out to the main menu, where the back spa's card is now open. The answers are read
// back in the order the script asks for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_game.hpp"

namespace spa {
namespace {

using nlohmann::json;

// The driver's answers, in order; each read names the path (and field) it expects, so a
// script and a test that drift apart fail at the first answer that does not fit.
class Replies {
public:
    explicit Replies(std::vector<json> lines) : lines_(std::move(lines)) {}
    json get(const std::string& path, const std::string& field = {}) {
        const json& l = take();
        EXPECT_EQ(l.value("path", ""), path) << l.dump();
        if (!field.empty()) {
            EXPECT_EQ(l.value("field", ""), field) << l.dump();
            return l.contains("value") ? l["value"] : json();
        }
        return l;
    }
    double value(const std::string& path, const std::string& field) {
        const json v = get(path, field);
        return v.is_number() ? v.get<double>() : -1;
    }
    json pref(const std::string& key) {
        const json& l = take();
        EXPECT_EQ(l.value("pref", ""), key) << l.dump();
        return l.contains("value") ? l["value"] : json();
    }
    json next() { return take(); }

private:
    const json& take() {
        static const json none = json::object();
        if (at_ >= lines_.size()) {
            ADD_FAILURE() << "the script printed fewer answers than the test reads";
            return none;
        }
        return lines_[at_++];
    }
    std::vector<json> lines_;
    std::size_t at_ = 0;
};

bool active(const json& o) { return o.is_object() && o.value("activeInHierarchy", false); }
bool enabled(Replies& r, const std::string& icon) {
    return r.get("Canvas/ToolBar/Content/" + icon, "Button.enabled") == true;
}
double ads(Replies& r) { return r.value("Ads", "adsManager.requests"); }
double slider(Replies& r) { return r.value("Canvas/Progress", "Slider.value"); }

TEST(FacialSpaScene, PlaysFromTheSoapToTheMakeupAndOpensTheBackSpa) {
    const std::filesystem::path path = std::filesystem::path(SPA_SOURCE_CONTENT) / ".." / "tests" / "spa" / "facial" / "facial_spa.script";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream script;
    script << in.rdbuf();
    test::TempDir data;
    const auto run = test::runScript(script.str(), data.path(), {"--scene", "FacialSPA"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = run.lines();
    for (const json& l : lines) EXPECT_FALSE(l.contains("error")) << l.dump();
    Replies r(lines);
    EXPECT_EQ(r.next(), (json{{"scene", "FacialSPA"}}));

    // Stage 0: the scene start asked for an interstitial; only the soap's button works, and it
    // opens the soap popup (the later button does not).
    EXPECT_EQ(ads(r), 1);
    EXPECT_TRUE(enabled(r, "SoapIcon"));
    EXPECT_FALSE(enabled(r, "ShowerIcon"));
    EXPECT_FALSE(active(r.get("Canvas/SoapPopup/Panel")));
    EXPECT_TRUE(active(r.get("Canvas/SoapPopup/Panel")));
    EXPECT_TRUE(active(r.get("Canvas/SoapPopup/Panel/Buttons/Variant3/Lock"))) << "a fresh install shows soap 3 locked";
    EXPECT_EQ(r.get("SoapTool/Soap", "SpriteRenderer.sprite"), "facial/soap_2") << "the second choice replaced the first";
    EXPECT_EQ(r.get("Face/SoapSpots/FoamSpot79", "SpriteRenderer.enabled"), true) << "the last spot foamed";
    EXPECT_NEAR(slider(r), 1.0, 1e-3) << "80 x 0.0125";
    EXPECT_TRUE(enabled(r, "ShowerIcon"));

    // Stage 1: the shower, never above y -1, rinses the bubbles and the dirt goes with them.
    const json shower = r.get("SoapBuble/Shower1");
    EXPECT_NEAR(shower["position"][1].get<double>(), -1, 1e-4);
    EXPECT_NEAR(shower["position"][0].get<double>(), -1.5, 1e-3) << "x follows the pointer freely";
    EXPECT_NEAR(slider(r), 1.0, 1e-3);
    EXPECT_EQ(r.next()["paths"], json::array()) << "the dirt layers are gone";
    EXPECT_TRUE(enabled(r, "TowelIcon"));

    // Stage 2: the towel; stage 3 opens with an interstitial.
    EXPECT_NEAR(slider(r), 1.0, 1e-3) << "10 x 0.1";
    EXPECT_TRUE(enabled(r, "PimpleIcon"));
    EXPECT_EQ(ads(r), 2);

    // Stage 3: seven pimples raise the bar to 0.98 only; stage 4 scrolls the tool bar once.
    EXPECT_NEAR(slider(r), 0.98, 1e-3);
    EXPECT_TRUE(enabled(r, "TweezersIcon"));
    const double scrolledOnce = r.get("Canvas/ToolBar/Content")["components"]["RectTransform"]["anchoredPosition"][1].get<double>();
    EXPECT_GT(scrolledOnce, 50);

    // Stages 4 to 7.
    EXPECT_NEAR(slider(r), 1.0, 1e-3) << "the tweezers: 8 x 0.125";
    EXPECT_TRUE(enabled(r, "GreenMaskIcon"));
    EXPECT_NEAR(slider(r), 1.0, 1e-3) << "the green mask: 19 x 0.05263";
    EXPECT_TRUE(active(r.get("Face/GreenFull"))) << "the whole mask shows when the brush is done";
    EXPECT_NEAR(slider(r), 1.0, 1e-3) << "the mask rinse";
    EXPECT_TRUE(enabled(r, "Towel2Icon"));
    EXPECT_EQ(ads(r), 3) << "stage 7 asks for one";
    EXPECT_NEAR(slider(r), 1.0, 1e-3) << "the second towel";
    EXPECT_TRUE(enabled(r, "CucumberIcon"));

    // Stage 8: a locked slice look cannot be picked without a video; both slices at once fill
    // the bar, and the steamer comes three seconds after the second.
    EXPECT_FALSE(active(r.get("Canvas/CucumberPopup/Panel/Buttons/Variant4/Mark")));
    EXPECT_EQ(r.get("ToolSlider", "ToolSlider.i"), 2);
    EXPECT_NEAR(slider(r), 1.0, 1e-3);
    EXPECT_FALSE(enabled(r, "SteamerIcon")) << "not yet: the fill and the two-second wait";
    EXPECT_TRUE(enabled(r, "SteamerIcon"));

    // Stages 9 and 10.
    EXPECT_NEAR(slider(r), 1.0, 1e-3) << "the steamer: 17 x 0.0588";
    EXPECT_TRUE(enabled(r, "BlackMaskIcon"));
    EXPECT_NEAR(slider(r), 1.0, 1e-3) << "the black mask: 16 x 0.0625";
    EXPECT_TRUE(active(r.get("Face/BlackFull")));
    EXPECT_TRUE(active(r.get("PeelHand"))) << "the brush hands over to the peel in the same stage";
    EXPECT_TRUE(r.pref("BackSpa").is_null()) << "not before the roller's popup";
    EXPECT_NEAR(slider(r), 1.0, 1e-3) << "the peel: 16 x 0.0625";
    EXPECT_EQ(ads(r), 4) << "stage 11 asks for the fourth and last";
    const double scrolledEight = r.get("Canvas/ToolBar/Content")["components"]["RectTransform"]["anchoredPosition"][1].get<double>();
    EXPECT_NEAR(scrolledEight, 8 * scrolledOnce, 1) << "eight scroll steps, stages 4 to 11";

    // Stage 11: the roller's popup has opened the back spa; a locked roller stays locked.
    EXPECT_EQ(r.pref("BackSpa"), 5);
    EXPECT_EQ(r.pref("NextScene"), "BackSPA");
    EXPECT_TRUE(active(r.get("RollerOBJ/Canvas/RollerPopup/Panel/Buttons/Variant4/Lock")));
    EXPECT_TRUE(active(r.get("RollerOBJ/Canvas/RollerPopup/Panel/Buttons/Variant4/Lock"))) << "no ad object: no video, the lock stays";
    EXPECT_NEAR(slider(r), 0.986, 1e-3) << "17 x 0.058";
    EXPECT_TRUE(active(r.get("LipsOBJ")));
    EXPECT_FALSE(active(r.get("Canvas/ToolBar"))) << "the tool bar goes when the roller is done";

    // The lipstick needs many strokes; then its way out shows.
    EXPECT_GE(r.value("Face/Lips", "LipsSprite.i"), 1.0);
    EXPECT_TRUE(active(r.get("Canvas/LipsForward")));

    // The makeup finish: its start asks for one interstitial, categories 3 and 7 one each
    // however often they are opened; an eyebrow style shows the forward button and keeps the
    // back spa open.
    EXPECT_TRUE(active(r.get("Canvas/MakeupItem")));
    EXPECT_EQ(ads(r), 5);
    EXPECT_EQ(ads(r), 7);
    EXPECT_FALSE(active(r.get("Canvas/MakeupItem/Forward")));
    EXPECT_EQ(r.get("Face/Makeup/BrowStyle", "SpriteRenderer.sprite"), "facial/brows_style_1");
    EXPECT_TRUE(active(r.get("Canvas/MakeupItem/Forward")));
    EXPECT_EQ(r.pref("BackSpa"), 5);

    // Out to the main menu: the back spa's card works.
    EXPECT_EQ(r.next(), (json{{"scene", "MainMenu"}}));
    EXPECT_EQ(r.get("Canvas/Modes/Viewport/Content/BackSPA", "Button.enabled"), true);
}

}  // namespace
}  // namespace spa
