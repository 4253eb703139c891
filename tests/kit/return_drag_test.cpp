// The return drag: how a tool follows the pointer (capped or free, keeping the grip), where it
// goes back to, and what every named tool class does while it is carried.
#include <cmath>
#include <limits>
#include <optional>

#include "kit/drag_tools.hpp"
#include "kit_test_support.hpp"
#include "platform/animation.hpp"
#include "platform/particles.hpp"

namespace spa::kittest {
namespace {

// A tool class written the way the docs say a new one is written: its values, nothing else
// but the hooks this test listens to.
class TestBrush : public ReturnDragTool<TestBrush> {
    SPA_COMPONENT(TestBrush, ReturnDragTool<TestBrush>)
public:
    static constexpr DragValues values = DragValues::capped(1.5f).soundWhileDragging(7).stopsSoundOnRelease();
    std::vector<std::string> heard;

protected:
    void created() override { heard.push_back("created"); }
    void pressed() override { heard.push_back("pressed"); }
    void dragged() override { heard.push_back("dragged"); }
    void released() override { heard.push_back("released"); }
};

class ReturnDragTest : public KitWorld {
protected:
    template <class T> T& tool(Vec3 at, const std::string& name = "Tool") {
        GameObject& o = engine.createObject(name);
        o.transform().setLocalPosition(at);
        o.addComponent<BoxCollider2D>().size = {1, 1};
        return o.addComponent<T>();
    }
};

TEST_F(ReturnDragTest, FollowsThePointerAsItsVariantSaysAndGoesBack) {
    struct Case {
        const char* name;
        bool capped;  // FootDrag (cap -0.5) or TOWEL1 (free)
        Vec3 start;
        Vec2 grab;  // where the press lands
        std::vector<Vec2> drags;
        Vec3 carried;  // after the last drag step
    };
    const std::vector<Case> cases{
        {"capped tool above its cap slides along the cap line", true, {2, -3, 0.5f}, {2, -3}, {{3, 1}, {4, 2}}, {4, -0.5f, 0}},
        {"capped tool below its cap follows the pointer, depth 0", true, {2, -3, 0.5f}, {2, -3}, {{1, -2}}, {1, -2, 0}},
        {"capped tool keeps its grip sideways", true, {2, -3, 0}, {2.3f, -2.8f}, {{0, 4}}, {-0.3f, -0.5f, 0}},
        {"free tool keeps its depth while carried", false, {2, -3, 0.5f}, {2, -3}, {{-1, 2}, {-2, 4}}, {-2, 4, 0.5f}},
        {"free tool keeps its grip", false, {2, -3, 0.25f}, {2.3f, -2.8f}, {{0, 0}}, {-0.3f, -0.2f, 0.25f}},
        {"a press without movement holds a capped tool at its cap", true, {6, 2, 0}, {6, 2}, {}, {6, -0.5f, 0}},
        {"a press without movement leaves a free tool where it is", false, {6, 2, 0.5f}, {6, 2}, {}, {6, 2, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        GameObject& cam = e.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setLocalPosition({0, 0, -10});
        cam.addComponent<Camera>();
        GameObject& o = e.createObject("Tool");
        o.transform().setLocalPosition(c.start);
        o.addComponent<BoxCollider2D>();
        ReturnDrag& d = c.capped ? static_cast<ReturnDrag&>(o.addComponent<FootDrag>()) : o.addComponent<TOWEL1>();
        auto at = [&](Vec2 w) { return e.mainCamera()->worldToScreen({w.x, w.y, 0}); };
        e.pointerDown(at(c.grab));
        e.runFrameSeconds(1.0 / 60);
        for (Vec2 w : c.drags) {
            e.pointerMove(at(w));
            e.runFrameSeconds(1.0 / 60);
        }
        EXPECT_TRUE(d.carried());
        expectNear(o.transform().position(), c.carried);
        e.pointerUp(at({9, 9}));
        e.runFrameSeconds(1.0 / 60);
        EXPECT_FALSE(d.carried());
        expectNear(o.transform().position(), {c.start.x, c.start.y, 0});
        expectNear(Vec3{d.startPosition.x, d.startPosition.y, 0}, {c.start.x, c.start.y, 0});
    }
}

TEST_F(ReturnDragTest, DragScriptsCapIsSixBelowTheMiddle) {
    auto& d = tool<DragScript>({1, -4.5f, 0});
    press({1, -4.5f});
    expectNear(d.transform().position(), {1, -6, 0});  // the press frame already drags
    dragTo({-2, -7});
    expectNear(d.transform().position(), {-2, -7, 0});
}

TEST_F(ReturnDragTest, EachClassCarriesItsOwnItemBeingDragged) {
    GameObject& bar = engine.createObject("Bar");
    auto& shower = tool<FootDrag>({-3, -2, 0}, "Shower");
    shower.gameObject().setParent(&bar);
    tool<DrahShower>({3, -2, 0}, "OtherShower");
    press({-3, -2});
    EXPECT_EQ(FootDrag::itemBeingDragged.get(), &shower.gameObject());
    EXPECT_EQ(DrahShower::itemBeingDragged.get(), nullptr);
    EXPECT_EQ(shower.startParent.get(), &bar);
    release();
    EXPECT_EQ(FootDrag::itemBeingDragged.get(), nullptr);
}

TEST_F(ReturnDragTest, ANewClassIsItsValuesAndItsHooks) {
    SoundManager& sm = addSoundManager();
    auto& brush = tool<TestBrush>({0, -1, 0});
    EXPECT_EQ(brush.heard, std::vector<std::string>{"created"});
    press({0, -1});
    dragTo({0, 4});
    expectNear(brush.transform().position(), {0, 1.5f, 0});
    EXPECT_EQ(plays(7), 1);
    EXPECT_TRUE(sm.isPlaying());
    release();
    EXPECT_FALSE(sm.isPlaying());
    EXPECT_EQ(brush.heard, (std::vector<std::string>{"created", "pressed", "dragged", "dragged", "released"}));
    // Registered under its own name with the drag's fields found through its base.
    const ClassInfo& info = TestBrush::staticClassInfo();
    EXPECT_TRUE(info.isA("ReturnDrag"));
    for (const char* f : {"screenPoint", "offset", "startPosition", "startParent"}) EXPECT_NE(info.field(f), nullptr) << f;
}

TEST_F(ReturnDragTest, SwitchedOffWhileHeldGoesBackWithoutARelease) {
    SoundManager& sm = addSoundManager();
    auto& d = tool<FootDrag>({2, -3, 0});
    press({2, -3});
    dragTo({0, -2});
    ASSERT_TRUE(sm.isPlaying());
    d.gameObject().setActive(false);
    EXPECT_FALSE(d.carried());
    expectNear(d.transform().position(), {2, -3, 0});
    EXPECT_EQ(FootDrag::itemBeingDragged.get(), nullptr);
    EXPECT_TRUE(sm.isPlaying());  // whatever switched it off may be playing its own sound
    release();
    d.gameObject().setActive(true);
    frame();
    expectNear(d.transform().position(), {2, -3, 0});
}

TEST_F(ReturnDragTest, WithoutACameraTheToolStaysAndSaysSo) {
    engine.findByPath("Main Camera")->setActive(false);
    auto& d = tool<TOWEL1>({2, -3, 0.5f});
    d.onPointerPress();
    d.onPointerDrag();
    expectNear(d.transform().position(), {2, -3, 0.5f});
    d.onPointerRelease();
    expectNear(d.transform().position(), {2, -3, 0});
}

// ---- every class of the family, by its name ---------------------------------------------------

enum class Anim { Untouched, Paused, Runs };

struct FamilyRow {
    const char* cls;
    float cap;  // NaN: free
    int slot;   // -1: none
    bool onPress;
    const char* particles;  // "" : none
    Anim own;
    bool childRuns;
    bool stopsSound;
};

void PrintTo(const FamilyRow& r, std::ostream* os) { *os << r.cls; }

constexpr float kFree = std::numeric_limits<float>::quiet_NaN();

const std::vector<FamilyRow> kFamily{
    {"DragScript", -6, 45, false, "ShowerParticle", Anim::Untouched, false, true},
    {"DrahShower", -1, 43, false, "ShowerParticle", Anim::Untouched, false, true},
    {"FootDrag", -0.5f, 45, false, "ShowerParticle", Anim::Untouched, false, true},
    {"WaxDrag2", -0.5f, 45, false, "ShowerParticle", Anim::Untouched, false, true},
    {"ShampooDarg", -0.5f, 22, false, "shampoparticle", Anim::Paused, false, true},
    {"HandDrag", -1, 35, false, "waterparticle", Anim::Paused, false, true},
    {"CrackRemover", kFree, 39, false, "", Anim::Paused, true, true},
    {"RollerStone", kFree, 22, false, "", Anim::Paused, true, true},
    {"FootMasaj", kFree, -1, false, "", Anim::Paused, true, false},
    {"DryerDrag", kFree, 42, false, "Dryerparticle", Anim::Paused, false, true},
    {"Masaj", kFree, 39, false, "", Anim::Untouched, false, false},
    {"HairRemover", kFree, 41, true, "", Anim::Runs, false, true},
    {"HairTweser", kFree, -1, false, "", Anim::Runs, false, true},
    {"HairBurshSPa", kFree, -1, false, "", Anim::Runs, false, false},
    {"Tweeser", kFree, -1, false, "", Anim::Runs, false, true},
    {"ShampooDRG", kFree, -1, false, "waterparticle", Anim::Paused, false, true},
    {"SoapS", kFree, -1, false, "SoapParticle", Anim::Paused, false, false},
    {"hairshampoodrag", kFree, -1, false, "waterparticle", Anim::Untouched, false, true},
    {"spotpolishdrag", kFree, -1, false, "particles", Anim::Untouched, false, false},
    {"FootSoap", kFree, -1, false, "", Anim::Paused, false, true},
    {"FootWax", kFree, -1, false, "", Anim::Paused, false, true},
    {"GreenMask", kFree, -1, false, "", Anim::Paused, false, true},
    {"HandSoap", kFree, -1, false, "", Anim::Paused, false, true},
    {"HandWax", kFree, -1, false, "", Anim::Paused, false, true},
    {"PimpleRemover", kFree, -1, false, "", Anim::Paused, false, true},
    {"SOAP", kFree, -1, false, "", Anim::Paused, false, true},
    {"BlackMask", kFree, -1, false, "", Anim::Paused, false, false},
    {"CucumberD", kFree, -1, false, "", Anim::Paused, false, false},
    {"FicalHand", kFree, -1, false, "", Anim::Paused, false, false},
    {"FirstTowel", kFree, -1, false, "", Anim::Paused, false, false},
    {"FootTowel", kFree, -1, false, "", Anim::Paused, false, false},
    {"HairTowel", kFree, -1, false, "", Anim::Paused, false, false},
    {"HandMoisture", kFree, -1, false, "", Anim::Paused, false, false},
    {"HandMoistureRemove", kFree, -1, false, "", Anim::Paused, false, false},
    {"HandWaxTowel", kFree, -1, false, "", Anim::Paused, false, false},
    {"Lipstik", kFree, -1, false, "", Anim::Paused, false, false},
    {"MoistureeCream", kFree, -1, false, "", Anim::Paused, false, false},
    {"Pimples", kFree, -1, false, "", Anim::Paused, false, false},
    {"WaxScrpt", kFree, -1, false, "", Anim::Paused, false, false},
    {"Streamer", kFree, -1, false, "", Anim::Untouched, false, true},
    {"NailCutterDrag", kFree, -1, false, "", Anim::Untouched, false, false},
    {"TOWEL1", kFree, -1, false, "", Anim::Untouched, false, false},
};

class FamilyTest : public ReturnDragTest, public ::testing::WithParamInterface<FamilyRow> {};

// Builds the tool by its class name as a scene file would, carries it above every cap and
// looks at what happened to the sound, the particles and the two animations.
TEST_P(FamilyTest, CarriesAsItsRowSays) {
    const FamilyRow& row = GetParam();
    SoundManager& sm = addSoundManager();
    const ClassInfo* info = Registry::instance().find(row.cls);
    ASSERT_NE(info, nullptr) << row.cls << " is not registered";
    ASSERT_TRUE(info->create) << row.cls << " cannot be placed";
    EXPECT_TRUE(info->isA("ReturnDrag"));

    // Exactly one particle field, under the class's own name.
    for (const char* f : {"ShowerParticle", "shampoparticle", "waterparticle", "Dryerparticle", "SoapParticle", "particles"})
        if (std::string(f) != row.particles) {
            EXPECT_EQ(info->field(f), nullptr) << row.cls << " has " << f;
        }
    const std::string particleField = *row.particles ? ", \"" + std::string(row.particles) + "\": \"Sparkle\"" : "";
    GameObject& tool = build(R"({"name": "Tool", "position": [2, -3, 0.5], "components": [
            {"type": "BoxCollider2D"}, {"type": "Animator"}, {"type": ")" + std::string(row.cls) + "\"" + particleField + R"(}],
        "children": [{"name": "Child", "components": [{"type": "Animator"}]}]},
        {"name": "Sparkle", "components": [{"type": "ParticleSystem", "playOnAwake": false}]})");
    auto& own = need<Animator>(tool);
    auto& childAnim = need<Animator>(*tool.child(0));
    auto& ps = need<ParticleSystem>(*engine.findByPath("Sparkle"));
    Component& comp = *tool.getComponent(row.cls);
    frame();
    // What the class does to its animations when created is pinned below; start both on.
    own.setEnabled(true);
    childAnim.setEnabled(true);

    auto& drag = dynamic_cast<ReturnDrag&>(comp);
    press({2, -3});
    if (row.onPress) {
        EXPECT_EQ(plays(row.slot), 1);
    }
    dragTo({3, 4});
    const Vec3 p = tool.transform().position();
    if (std::isnan(row.cap)) {
        expectNear(p, {3, 4, 0.5f});
    } else {
        expectNear(p, {3, row.cap, 0});
    }
    EXPECT_EQ(plays(row.slot), row.slot >= 0 ? 1 : 0) << "slot " << row.slot;
    if (row.slot < 0) {
        EXPECT_TRUE(played.empty());
    }
    EXPECT_EQ(ps.isPlaying(), *row.particles != 0);
    if (row.own != Anim::Untouched) {
        EXPECT_EQ(own.enabled(), row.own == Anim::Runs);
    }
    if (row.childRuns) {
        EXPECT_TRUE(childAnim.enabled());
    }
    EXPECT_TRUE(drag.carried());

    release();
    expectNear(tool.transform().position(), {2, -3, 0});
    EXPECT_FALSE(ps.isPlaying());
    if (row.own != Anim::Untouched) {
        EXPECT_EQ(own.enabled(), row.own == Anim::Paused);
    }
    if (row.childRuns) {
        EXPECT_FALSE(childAnim.enabled());
    }
    if (row.slot >= 0) {
        EXPECT_EQ(sm.isPlaying(), !row.stopsSound);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTool, FamilyTest, ::testing::ValuesIn(kFamily),
                         [](const auto& p) { return std::string(p.param.cls); });

TEST_F(ReturnDragTest, EveryToolClassIsInTheFamilyTable) {
    int drags = 0;
    for (const ClassInfo* c : Registry::instance().all())
        if (c->create && c->isA("ReturnDrag") && c->name != "TestBrush") {
            ++drags;
            bool listed = false;
            for (auto& row : kFamily) listed = listed || c->name == row.cls;
            EXPECT_TRUE(listed) << c->name;
        }
    EXPECT_EQ(drags, static_cast<int>(kFamily.size()));
}

// ---- what some classes do when they are created -----------------------------------------------

TEST_F(ReturnDragTest, CreationSetsTheAnimationsAndStopsTheParticles) {
    struct Case {
        const char* cls;
        std::optional<bool> own, child;  // expected after creation (both start enabled)
        bool stopsParticles;
    };
    const std::vector<Case> cases{
        {"CrackRemover", true, false, false},  {"FootMasaj", true, false, false}, {"RollerStone", std::nullopt, false, false},
        {"HairRemover", false, std::nullopt, false}, {"HairTweser", false, std::nullopt, false},
        {"HairBurshSPa", false, std::nullopt, false}, {"DragScript", std::nullopt, std::nullopt, true},
        {"FootDrag", std::nullopt, std::nullopt, true}, {"WaxDrag2", std::nullopt, std::nullopt, false},
        {"SoapS", std::nullopt, std::nullopt, true},   {"DryerDrag", std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        const ClassInfo* info = Registry::instance().find(c.cls);
        ASSERT_NE(info, nullptr);
        // Built and made live at once, as a scene is: the particles are a child that plays
        // when it wakes, which is after the tool has woken.
        // Each animator starts the other way round from what creation should leave it at.
        auto onOff = [](const std::optional<bool>& after) { return after && *after ? "false" : "true"; };
        GameObject& live = build(std::string(R"({"name": "T", "components": [{"type": "Animator", "enabled": )") + onOff(c.own) +
                                 R"(}, {"type": ")" + c.cls + R"("}],
            "children": [{"name": "Child", "components": [{"type": "Animator", "enabled": )" + onOff(c.child) +
                                 R"(}, {"type": "ParticleSystem"}]}]})");
        auto& own = need<Animator>(live);
        auto& childAnim = need<Animator>(*live.child(0));
        auto& ps = need<ParticleSystem>(*live.child(0));
        dynamic_cast<ReturnDrag&>(*live.getComponent(c.cls)).particle = &ps;
        EXPECT_TRUE(ps.isPlaying());
        frame();
        if (c.own) {
            EXPECT_EQ(own.enabled(), *c.own);
        }
        if (c.child) {
            EXPECT_EQ(childAnim.enabled(), *c.child);
        }
        EXPECT_EQ(ps.isPlaying(), !c.stopsParticles);
    }
}

TEST_F(ReturnDragTest, SomeFacialToolsSpellTheirFieldsTheirOwnWay) {
    for (const char* cls : {"CucumberD", "RollerStone", "Streamer", "Lipstik"}) {
        const ClassInfo* info = Registry::instance().find(cls);
        ASSERT_NE(info, nullptr);
        for (const char* f : {"Screenpoint", "Offset", "startposition", "startparent"}) EXPECT_NE(info->field(f), nullptr) << cls << "." << f;
        EXPECT_EQ(info->field("screenPoint"), nullptr) << cls;
    }
    const ClassInfo* soap = Registry::instance().find("SOAP");
    ASSERT_NE(soap, nullptr);
    EXPECT_NE(soap->field("screenPoint"), nullptr);
}

}  // namespace
}  // namespace spa::kittest
