// The foot spa's wash tools in a small foot scene: each tool's counts and bar arithmetic, the
// overlaps that count and those that do not, what a finished tool hands to the next stage, the
// wax clock, the massager, and the after-wash panel's timing.
#include <sstream>

#include "kit/stage_scene.hpp"
#include "spa/foot/afterwash.hpp"
#include "spa/foot/stage.hpp"
#include "spa/foot/wash.hpp"
#include "spa/foot/wax.hpp"

namespace spa::kittest {
namespace {

class FootWashTest : public StageRoomTest {
protected:
    void SetUp() override {
        StageRoomTest::SetUp();
        treatment::forgetMissing();
        addSoundManager();
        addHaptics();
        ads = &addAds();
    }
    // The scene's parts every tool reaches: the slider, the tool bar and a controller with
    // eight tool buttons.
    std::string sceneParts() const {
        std::ostringstream s;
        s << R"({"name": "Progress", "active": false, "components": [{"type": "Slider"}]},
               {"name": "Slider", "components": [{"type": "ToolSlider", "ProgressBar": "Progress"}]},
               {"name": "Icon", "components": [{"type": "Image", "color": [0.2, 0.4, 0.6, 1]}, {"type": "Button"}]},
               {"name": "Work", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
               {"name": "Done", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
               {"name": "Bar", "components": [
                   {"type": "TweenAnimation", "id": "Forward", "autoPlay": false, "to": [0, 1], "relative": true}]},
               {"name": "Tools", "children": [)";
        for (int i = 0; i < 8; ++i) s << (i ? "," : "") << R"({"name": "Tool)" << i << R"(", "components": [{"type": "Button"}]})";
        s << R"(]}, {"name": "Controller", "components": [{"type": "FootBarControl", "Scrollmove": "Bar", "ToolsDrag": [)";
        for (int i = 0; i < 8; ++i) s << (i ? "," : "") << "\"Tools/Tool" << i << "\"";
        s << "]}]}";
        return s.str();
    }
    // n targets in a row from (0, 0), one unit apart.
    static std::string targets(const char* group, int n, const char* name, const char* tag, const std::string& extra = "") {
        std::ostringstream s;
        s << R"({"name": ")" << group << R"(", "children": [{"repeat": {"count": )" << n
          << R"(, "origin": [0, 0], "step": [1, 0]}, "name": ")" << name << R"(", "tag": ")" << tag
          << R"(", "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": "SpriteRenderer")" << extra << "}]}]}";
        return s.str();
    }
    GameObject& at(const std::string& path) {
        GameObject* o = engine.findByPath(path);
        if (!o) {
            ADD_FAILURE() << "no " << path;
            std::abort();
        }
        return *o;
    }
    bool exists(const std::string& path) { return engine.findByPath(path) != nullptr; }
    bool buttonOn(int stage) { return need<Button>(at("Tools/Tool" + std::to_string(stage))).enabled(); }
    float bar() { return need<Slider>(at("Progress")).value(); }
    void place(GameObject& o, float x, float y = 0) {
        o.transform().setPosition({x, y, 0});
        frames(4);  // the overlap's start and a step of it
    }
    CountingAds* ads = nullptr;
};

// ---- counted tools ------------------------------------------------------------------------------

struct CountedRow {
    const char* cls;
    const char* ownName;
    const char* ownTag;
    const char* targetName;
    const char* targetTag;
    const char* counterField;
    int count;
    float step;
    int stage;      // the stage it works in
    int touchSlot;  // -1: none
    int doneSlot;
    const char* fields;  // the class's icon and target fields, as content
};

void PrintTo(const CountedRow& r, std::ostream* os) { *os << r.cls; }

class FootCountedTest : public FootWashTest, public ::testing::WithParamInterface<CountedRow> {};

// Each counted tool over its targets one by one: the bar by its step, the stage after the last
// target exactly, nothing from a target already done or from a later overlap.
TEST_P(FootCountedTest, FinishesAfterExactlyItsCountAndOpensTheNextStageOnce) {
    const CountedRow& r = GetParam();
    const bool soap = std::string(r.cls) == "FootSoap";
    std::ostringstream s;
    s << sceneParts() << ", " << targets("Targets", r.count + 2, r.targetName, r.targetTag, soap ? R"(, "enabled": false)" : "")
      << R"(, {"name": "Tool", "position": [0, -5], "children": [{"name": ")" << r.ownName << R"(", "tag": ")" << r.ownTag
      << R"(", "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": ")" << r.cls << "\", " << r.fields << "}]}]}";
    const std::string text = s.str();
    build(text);
    frame();
    need<FootBarControl>(at("Controller")).FacialContol(r.stage);
    GameObject& tool = at(std::string("Tool/") + r.ownName);
    const Registry& reg = Registry::instance();
    ASSERT_NE(reg.find(r.cls)->field(r.counterField), nullptr) << r.counterField;

    for (int i = 0; i < r.count - 1; ++i) {
        place(tool, static_cast<float>(i));
        place(tool, static_cast<float>(i), -3);  // off, so the next one is a new overlap
    }
    EXPECT_TRUE(buttonOn(r.stage)) << "one target short: the stage is still on";
    EXPECT_NEAR(bar(), std::min(1.0f, (r.count - 1) * r.step), 1e-4);
    // Back over a target already done: nothing.
    place(tool, 0);
    place(tool, 0, -3);
    EXPECT_TRUE(buttonOn(r.stage));
    if (r.touchSlot >= 0) {
        EXPECT_GE(plays(r.touchSlot), 1);
    }

    place(tool, static_cast<float>(r.count - 1));
    EXPECT_TRUE(buttonOn(r.stage + 1)) << "the last target opens the next stage";
    EXPECT_FALSE(buttonOn(r.stage));
    EXPECT_EQ(plays(r.doneSlot), 1);
    EXPECT_EQ(need<Image>(at("Icon")).color, (Color{0.2f, 0.4f, 0.6f, 0.7f}));
    EXPECT_FALSE(exists("Tool/" + std::string(r.ownName))) << "the finished tool is gone";
    EXPECT_NEAR(bar(), std::min(1.0f, r.count * r.step), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    FootSpa, FootCountedTest,
    ::testing::Values(CountedRow{"FootSoap", "Soap", "FootSoapChild", "SoapBuble", "SoapBuble", "bubblecount", 54, 0.025f, 0, 30, 1,
                                R"("all1": "Work", "all2": "Done", "IMG": "Icon", "collidersoap": "Targets")"},
                      CountedRow{"FootShower", "Water", "WaterParticele", "SoapBuble", "SoapBuble", "bublesoap", 54, 0.0185f, 1, -1, 5,
                                R"("parentshower": "Icon", "collidersoap": "Targets")"},
                      CountedRow{"Towel1Collisssion", "Towel1Collission", "Untagged", "Drop", "WaterDrop", "j", 20, 0.05f, 2, 27, 9, R"("parenttowel": "Icon")"},
                      CountedRow{"WaxChildTowel2", "Towel2Collission", "Untagged", "Drop", "WaxWaterDrop", "j", 20, 0.05f, 5, 27, 12, R"("parenttowel": "Icon")"}),
    [](const auto& p) { return std::string(p.param.cls); });

TEST_F(FootWashTest, TheSoapsBarIsFullFromTheFortiethBubbleAndTheShowerNeverQuiteFillsIt) {
    struct Case {
        float step;
        int hits;
        float expected;
    };
    for (const Case c : {Case{0.025f, 39, 0.975f}, Case{0.025f, 40, 1.0f}, Case{0.025f, 54, 1.0f}, Case{0.0185f, 54, 0.999f}}) {
        float slideval = 0;
        for (int i = 0; i < c.hits; ++i) treatment::addProgress(slideval, c.step);
        EXPECT_NEAR(treatment::sliderValue(slideval), c.expected, 1e-4) << c.hits << " x " << c.step;
    }
}

TEST_F(FootWashTest, OverlapsOfOtherNamesAndTagsAreIgnored) {
    build(sceneParts() + ", " + targets("Drops", 1, "Drop", "WaterDrop") + ", " + targets("Foam", 1, "Foam", "SoapBubble", R"(, "enabled": false)") +
          R"(, {"name": "Tool", "position": [0, -5], "children": [{"name": "TowelCorner", "components": [
                 {"type": "CircleCollider2D", "radius": 0.2}, {"type": "Towel1Collisssion"}]}]},
             {"name": "Soap", "tag": "Untagged", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2},
                 {"type": "FootSoap"}]})");
    frame();
    place(at("Tool/TowelCorner"), 0);
    EXPECT_EQ(need<Towel1Collisssion>(at("Tool/TowelCorner")).counter, 20) << "not the towel's named corner";
    EXPECT_TRUE(at("Drops/Drop").activeSelf());
    place(at("Soap"), 0);
    EXPECT_EQ(need<FootSoap>(at("Soap")).bubblecount, 54) << "the soap is untagged";
    at("Soap").setTag("FootSoapChild");
    place(at("Soap"), 0, -3);
    place(at("Soap"), 0);
    EXPECT_EQ(need<FootSoap>(at("Soap")).bubblecount, 54) << "a foam spot tagged with other letters";
    EXPECT_FALSE(need<FootSoap>(at("Soap")).ch) << "but any first touch sparkles once";
}

// A physics step more than a frame (a slow frame): the towel that works on every step does not
// count the drop it took in the first step again in the second, though the drop is destroyed
// only at the frame's end.
TEST_F(FootWashTest, TheSecondTowelCountsADropOnceInASlowFrame) {
    build(sceneParts() + ", " + targets("Drops", 2, "Drop", "WaxWaterDrop") +
          R"(, {"name": "Tool", "position": [0, -5], "children": [{"name": "Towel2Collission", "components": [
                 {"type": "CircleCollider2D", "radius": 0.2}, {"type": "WaxChildTowel2"}]}]})");
    frame();
    GameObject& tip = at("Tool/Towel2Collission");
    tip.transform().setPosition({0, 0, 0});
    frame(0.06);  // three physics steps
    EXPECT_EQ(need<WaxChildTowel2>(tip).counter, 19);
}

// ---- rate tools ---------------------------------------------------------------------------------

TEST_F(FootWashTest, TheWaxGainsOnlyWhenItStartsToTouchASpot) {
    build(sceneParts() + ", " + targets("Spots", 1, "Wax", "WaxAtom1", R"(, "color": [1, 1, 1, 0.5])") +
          R"(, {"name": "Clock", "components": [{"type": "TweenAnimation", "id": "Forward", "autoPlay": false, "to": [0, 1]}]},
             {"name": "Digits", "components": [{"type": "Text"}]},
             {"name": "WaxTool", "position": [0, -5], "components": [{"type": "SpriteRenderer"}], "children": [
                 {"name": "ChildWax2", "components": [{"type": "BoxCollider2D", "size": [0.4, 0.4]},
                     {"type": "WaxCollissionFot", "Text_": "Digits", "clockHide": "Clock", "progressbar": "Progress",
                      "HandChild": "WaxTool", "ChildWax": "."}]}]})");
    frame();
    need<FootBarControl>(at("Controller")).FacialContol(3);
    GameObject& tip = at("WaxTool/ChildWax2");
    auto& wax = need<WaxCollissionFot>(tip);
    place(tip, 0);
    const float once = 0.52f * 0.02f;
    EXPECT_NEAR(wax.slideval, once, 1e-6);
    frames(30);  // held still on the spot
    EXPECT_NEAR(wax.slideval, once, 1e-6) << "no gain while the overlap goes on";
    EXPECT_NEAR(need<SpriteRenderer>(at("Spots/Wax")).color.a, 0.5f + 0.02f, 1e-5);
    place(tip, 0, -3);
    place(tip, 0);
    EXPECT_NEAR(wax.slideval, 2 * once, 1e-6) << "a new overlap gains again";
    // Until the bar is full: then the clock, the tool stops sensing and its picture goes.
    while (!wax.timerStarted()) {
        place(tip, 0, -3);
        place(tip, 0);
    }
    EXPECT_FALSE(need<BoxCollider2D>(tip).enabled());
    EXPECT_FALSE(need<SpriteRenderer>(at("WaxTool")).enabled());
    EXPECT_FALSE(at("Progress").activeSelf());
    EXPECT_EQ(plays(41), 1) << "the clock shows";
    EXPECT_TRUE(TweenAnimation::isPlaying(at("Clock"), "Forward"));
    EXPECT_NEAR(wax.slideval, 97 * once, 1e-4) << "97 touches fill it";
    frames(60 * 11);
    EXPECT_EQ(need<Text>(at("Digits")).text, "00");
    EXPECT_TRUE(buttonOn(4)) << "the wax shower's stage";
    EXPECT_EQ(plays(12), 1);
    EXPECT_EQ(plays(41), 2) << "the clock hides";
    EXPECT_FALSE(exists("WaxTool")) << "the wax tool is gone";
}

struct RateRow {
    const char* cls;
    const char* own;
    bool ownIsTag;
    const char* target;
    float fade;      // per second
    float progress;  // per second
    int stage;
};

void PrintTo(const RateRow& r, std::ostream* os) { *os << r.cls; }

class FootRateTest : public FootWashTest, public ::testing::WithParamInterface<RateRow> {};

// A rate tool held on one target: the target fades by its rate, is switched off one step after
// it reached nothing, the bar grows by its rate and the stage ends when the bar is full.
TEST_P(FootRateTest, FadesItsTargetAndEndsWhenTheBarIsFull) {
    const RateRow& r = GetParam();
    std::ostringstream s;
    s << sceneParts() << R"(, {"name": "Panel", "components": [{"type": "afterwashpanel"}]})"
      << R"(, {"name": "Group", "children": [{"name": ")" << r.target << R"(", "components": [
              {"type": "CircleCollider2D", "radius": 0.2}, {"type": "SpriteRenderer", "color": [0.5, 0.5, 0.5, 1]}]}]})"
      << R"(, {"name": "Hair", "components": [{"type": "SpriteRenderer"}]})"
      << R"(, {"name": "Tool", "position": [0, -5], "children": [{"name": ")" << (r.ownIsTag ? "Water" : r.own) << R"(", "tag": ")"
      << (r.ownIsTag ? r.own : "Untagged") << R"(", "components": [{"type": "CircleCollider2D", "radius": 0.2}, {"type": ")"
      << r.cls << "\"" << (std::string(r.cls) == "FotShwer2" ? R"(, "hair": "Hair")" : "") << "}]}]}";
    build(s.str());
    frame();
    need<FootBarControl>(at("Controller")).FacialContol(r.stage);
    GameObject& tip = at(std::string("Tool/") + (r.ownIsTag ? "Water" : r.own));
    tip.transform().setPosition({0, 0, 0});
    const int steps = static_cast<int>(std::ceil(1.0f / (r.progress * 0.02f) - 1e-4f));
    int step = 0;
    bool openedEarly = false;
    while (step < steps - 1) {
        frame(0.02);
        ++step;
        openedEarly = openedEarly || (r.stage < 6 && buttonOn(r.stage + 1));
    }
    EXPECT_FALSE(openedEarly);
    EXPECT_FALSE(at("Group/" + std::string(r.target)).activeSelf()) << "faded to nothing well before the bar filled";
    if (std::string(r.cls) == "FotShwer2") {
        EXPECT_EQ(need<SpriteRenderer>(at("Hair")).color.r, 1.0f) << "the hair is set to white as it fades";
    }
}

INSTANTIATE_TEST_SUITE_P(FootSpa, FootRateTest,
                         ::testing::Values(RateRow{"FotShwer2", "Waxparticle", true, "Wax", 0.5f, 0.3f, 4},
                                           RateRow{"CrackCollission", "CrackRemove2", false, "Charc", 1.0f, 0.25f, 6}),
                         [](const auto& p) { return std::string(p.param.cls); });

// The target of a rate tool goes, but the bar is fed by the spots it still touches: with two
// cracks under it, the file fills twice as fast; the crack group and the file go at the end,
// the decoration screen's panel opens and no stage is opened.
TEST_F(FootWashTest, TheFilesEndOpensTheAfterWashPanelWithoutAStage) {
    build(sceneParts() + R"(, {"name": "Shown", "active": false}, {"name": "Curtain", "active": false},
             {"name": "Bar2"}, {"name": "ToolsRoot"},
             {"name": "Panel", "components": [{"type": "afterwashpanel", "afterwashfoot": "Shown", "transition": "Curtain",
                  "beforescroll": "Bar2", "cleaningitem": "ToolsRoot"}]},
             {"name": "Cracks", "children": [{"repeat": {"count": 2, "origin": [0, 0], "step": [0.1, 0]}, "name": "Charc",
                  "components": [{"type": "CircleCollider2D", "radius": 0.3}, {"type": "SpriteRenderer", "color": [1, 1, 1, 3]}]}]},
             {"name": "File", "position": [0, -5], "children": [{"name": "CrackRemove2", "components": [
                  {"type": "CircleCollider2D", "radius": 0.2}, {"type": "CrackCollission", "ParentCrack": "Icon",
                   "toolsliderOBJ": "Progress"}]}]})");
    frame();
    need<FootBarControl>(at("Controller")).FacialContol(6);
    const int requestsBefore = ads->requests;
    at("File/CrackRemove2").transform().setPosition({0.05f, 0, 0});
    frames(110, 0.02);  // two cracks at 0.25 a second each: full after 2 s
    EXPECT_FALSE(exists("Cracks"));
    EXPECT_FALSE(exists("File"));
    EXPECT_TRUE(buttonOn(6)) << "no stage change";
    EXPECT_FALSE(need<Button>(at("Icon")).enabled()) << "the file's button is off";
    EXPECT_EQ(ads->requests, requestsBefore + 1) << "the panel's interstitial";
    EXPECT_FALSE(at("Bar2").activeSelf());
    EXPECT_FALSE(at("ToolsRoot").activeSelf());
    auto& panel = need<afterwashpanel>(at("Panel"));
    panel.afterwashOpen();  // a second call changes nothing
    EXPECT_EQ(ads->requests, requestsBefore + 1);
    // 4 s after the end (about 0.2 s of it gone already): the screen and its curtain, the curtain 2 s.
    frames(60 * 3 + 30);
    EXPECT_FALSE(at("Shown").activeSelf());
    frames(30);
    EXPECT_TRUE(at("Shown").activeSelf());
    EXPECT_TRUE(at("Curtain").activeSelf());
    frames(60 * 2);
    EXPECT_FALSE(at("Curtain").activeSelf());
}

// ---- the massager and the second clock ------------------------------------------------------------

TEST_F(FootWashTest, TheMassagerSoothesItsSpotsAndShowsItsButtonWithoutAStage) {
    build(sceneParts() + ", " + targets("Spots", 4, "Spot", "MasajObj") +
          R"(, {"name": "Forward", "active": false}, {"name": "Child"},
             {"name": "Masaj", "tag": "ChildMasaj", "position": [0, -5], "components": [{"type": "CircleCollider2D", "radius": 0.2},
                 {"type": "FootMasaj", "forwardbutton": "Forward", "MasajChild": "Child", "MasajParent": "Icon"}]})");
    frame();
    need<FootBarControl>(at("Controller")).FacialContol(2);
    auto& m = need<FootMasaj>(at("Masaj"));
    EXPECT_EQ(m.i, 4) << "it starts with its four spots";
    for (int k = 0; k < 3; ++k) place(at("Masaj"), static_cast<float>(k));
    EXPECT_EQ(m.i, 1);
    EXPECT_FALSE(at("Forward").activeSelf());
    place(at("Masaj"), 3);
    EXPECT_EQ(m.i, 0);
    EXPECT_TRUE(at("Forward").activeSelf());
    EXPECT_FALSE(at("Child").activeSelf());
    EXPECT_EQ(plays(8), 1);
    EXPECT_NEAR(m.slideval, 1.0f, 1e-5);
    EXPECT_TRUE(buttonOn(2)) << "no stage of the controller";
}

TEST_F(FootWashTest, TheSecondClockCountsFromTenAndOpensTheWaxShowersStageOnce) {
    build(sceneParts() + R"(, {"name": "Digits", "components": [{"type": "Text"}]},
             {"name": "Clock", "components": [{"type": "ClockSS", "TextMesh": "Digits"}]})");
    frame();
    need<FootBarControl>(at("Controller")).FacialContol(3);
    auto& clock = need<ClockSS>(at("Clock"));
    EXPECT_EQ(ClockSS::Instance.get(), &clock);
    clock.timer();
    frames(60 * 1 + 20);
    EXPECT_EQ(need<Text>(at("Digits")).text, "10");
    frames(60 * 10);
    EXPECT_EQ(need<Text>(at("Digits")).text, "0");
    EXPECT_FALSE(buttonOn(4));
    frames(60 * 10);
    EXPECT_TRUE(buttonOn(4)) << "10 s after the first 0";
    need<FootBarControl>(at("Controller")).FacialContol(3);
    frames(60 * 25);
    EXPECT_TRUE(buttonOn(3)) << "the clock goes round again but opens the stage only once";
}

}  // namespace
}  // namespace spa::kittest

namespace spa::kittest {
namespace {

TEST_F(FootWashTest, TheSoapAndTheWaxToolRegisterThemselvesWhenCreated) {
    build(R"({"name": "Soap", "components": [{"type": "FootSoap"}]}, {"name": "Wax", "components": [{"type": "FootWax"}]})");
    EXPECT_EQ(FootSoap::Instance.get(), &need<FootSoap>(at("Soap")));
    EXPECT_EQ(FootWax::Instance.get(), &need<FootWax>(at("Wax")));
    EXPECT_NE(need<FootSoap>(at("Soap")).Forsound.get(), nullptr) << "found when created";
}

}  // namespace
}  // namespace spa::kittest
