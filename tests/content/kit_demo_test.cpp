// The kit's demo scene played through the built game by the automation driver: three stages,
// three tools, the tool bar, the slider, the interstitial requests and the unlock key, read
// back from the driver's JSON lines in the order the script asks for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/run_game.hpp"

namespace spa {
namespace {

using nlohmann::json;

// Walks the driver's output in order: each query's answer is the next line about that path
// (and field), so the checks read like the script.
class Answers {
public:
    explicit Answers(std::vector<json> lines) : lines_(std::move(lines)) {}
    // The value of "get PATH COMPONENT.FIELD", or the whole object of "get PATH".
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
    json nextPref(const std::string& key) {
        for (; at_ < lines_.size(); ++at_)
            if (lines_[at_].is_object() && lines_[at_].value("pref", "") == key) return lines_[at_++]["value"];
        ADD_FAILURE() << "no answer for pref " << key;
        return nullptr;
    }

private:
    std::vector<json> lines_;
    std::size_t at_ = 0;
};

bool active(const json& object) { return object.is_object() && object["activeInHierarchy"] == true; }
double x(const json& object) { return object["position"][0].get<double>(); }
double y(const json& object) { return object["position"][1].get<double>(); }
double z(const json& object) { return object["position"][2].get<double>(); }

TEST(KitDemoScene, PlaysThroughItsThreeStages) {
    const std::filesystem::path script = std::filesystem::path(SPA_SOURCE_CONTENT) / ".." / "tests" / "content" / "kit_demo.script";
    ASSERT_TRUE(std::filesystem::exists(script)) << script;
    test::TempDir data;
    const auto run = test::runGame({"--headless", "--data-dir", data.path().string(), "--content", SPA_SOURCE_CONTENT,
                                    "--scene", "KitDemo", "--script", script.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const auto lines = run.lines();
    for (const json& l : lines) {
        ASSERT_TRUE(l.is_object()) << l;
        EXPECT_FALSE(l.contains("error")) << l.dump();
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], (json{{"scene", "KitDemo"}}));
    Answers a(lines);

    // Stage 0.
    EXPECT_EQ(a.next("Canvas/ToolBar/Viewport/Content/SoapIcon", "Button.enabled"), true);
    EXPECT_EQ(a.next("Canvas/ToolBar/Viewport/Content/ShowerIcon", "Button.enabled"), false);
    EXPECT_TRUE(active(a.next("Canvas/ToolBar/Viewport/Content/Hand0")));
    EXPECT_FALSE(active(a.next("Canvas/ToolBar/Viewport/Content/Hand1")));
    EXPECT_EQ(a.next("Tools/Shower/Water", "ParticleSystem.playing"), true) << "plays until the scene's first frame";
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 1) << "the scene start";
    EXPECT_TRUE(active(a.next("TutorialHand")));
    // Only the current stage's button works: it slides the bar out.
    const json barBefore = a.next("Canvas/ToolBar");
    const json barOut = a.next("Canvas/ToolBar");
    EXPECT_GT(x(barOut), x(barBefore) + 2);

    // The soap.
    EXPECT_FALSE(active(a.next("TutorialHand"))) << "the soap's first touch sends the hand away";
    EXPECT_EQ(a.next("Tools/Soap/SoapTip", "KitDemoSoap.bubblecount"), 0);
    EXPECT_NEAR(a.next("Canvas/Progress", "Slider.value").get<double>(), 1, 1e-3);
    const json soap = a.next("Tools/Soap");
    EXPECT_NEAR(x(soap), 3.4, 1e-3);
    EXPECT_NEAR(y(soap), 2.3, 1e-3);
    EXPECT_EQ(z(soap), 0);
    EXPECT_EQ(a.next("Canvas/ToolBar/Viewport/Content/SoapIcon", "Button.enabled"), false);
    EXPECT_EQ(a.next("Canvas/ToolBar/Viewport/Content/ShowerIcon", "Button.enabled"), true);
    EXPECT_TRUE(active(a.next("Canvas/ToolBar/Viewport/Content/Hand1")));
    EXPECT_EQ(a.next("Ads", "adsManager.requests"), 2) << "stage 1 asks for one";
    EXPECT_EQ(a.next("Canvas/ToolBar/Viewport/Content/SoapIcon", "Image.color"), (json{1, 1, 1, 0.7}));
    EXPECT_NEAR(x(a.next("Canvas/ToolBar")), x(barBefore), 1e-3) << "the finished soap brought the bar back";

    // The shower.
    const json carried = a.next("Tools/Shower");
    EXPECT_NEAR(x(carried), -4, 1e-3);
    EXPECT_NEAR(y(carried), -0.5, 1e-3) << "never above its cap";
    EXPECT_EQ(a.next("Tools/Shower/Water", "ParticleSystem.playing"), true);
    EXPECT_EQ(a.next("Canvas/ToolBar/Viewport/Content/TowelIcon", "Button.enabled"), false) << "a column of spots is still dirty";
    EXPECT_FALSE(active(a.next("Body/Drops")));
    EXPECT_TRUE(active(a.next("Body/Drops")));
    EXPECT_NEAR(y(a.next("Canvas/ToolBar/Viewport/Content")), 2.2, 1e-3) << "stage 2 scrolled the icons one step";
    const json home = a.next("Tools/Shower");
    EXPECT_NEAR(x(home), 3.4, 1e-3);
    EXPECT_NEAR(y(home), -0.9, 1e-3);
    EXPECT_EQ(a.next("Tools/Shower/Water", "ParticleSystem.playing"), false);
    EXPECT_EQ(a.next("Canvas/ToolBar/Viewport/Content/TowelIcon", "Button.enabled"), true);
    EXPECT_EQ(a.nextPref("KitDemo"), 5);

    // The towel, and past the last stage.
    EXPECT_EQ(a.next("Tools/Towel/KitTowelTip", "KitDemoTowel.j"), 0);
    EXPECT_TRUE(active(a.next("Finish")));
    EXPECT_EQ(a.next("Canvas/ToolBar/Viewport/Content/TowelIcon", "Button.enabled"), false);
    EXPECT_FALSE(active(a.next("Canvas/ToolBar/Viewport/Content/Hand2")));
    EXPECT_TRUE(active(a.next("Canvas/Progress"))) << "a stage past the last one does not hide the slider";
    // The finished face is clean.
    EXPECT_FALSE(active(a.next("Body/Spots/Spot0")));
    EXPECT_FALSE(active(a.next("Body/Spots/Spot5")));

    // With the icons scrolled, what shows of them (cut to the masks) stays inside the panel's
    // cream card: its frame is the top and bottom 60 of the panel's 680 units.
    const auto layout = std::find_if(lines.begin(), lines.end(), [](const json& l) { return l.contains("layout"); });
    ASSERT_NE(layout, lines.end());
    json panel;
    for (const json& u : (*layout)["layout"]["ui"])
        if (u["path"] == "Canvas/ToolBar/Panel") panel = u["rect"];
    ASSERT_TRUE(panel.is_array());
    const double frame = panel[3].get<double>() * 60 / 680, top = panel[1].get<double>() + frame,
                 bottom = panel[1].get<double>() + panel[3].get<double>() - frame;
    int icons = 0;
    for (const json& u : (*layout)["layout"]["ui"]) {
        const std::string path = u["path"];
        if (!path.starts_with("Canvas/ToolBar/Viewport/Content/")) continue;
        ++icons;
        EXPECT_GE(u["rect"][1].get<double>(), top - 1) << path << " over the frame's top";
        EXPECT_LE(u["rect"][1].get<double>() + u["rect"][3].get<double>(), bottom + 1) << path << " over its bottom";
    }
    EXPECT_GT(icons, 0);
}

}  // namespace
}  // namespace spa
