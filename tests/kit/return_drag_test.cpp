// The return drag: how a tool follows the pointer (capped or free, keeping the grip), where it
// goes back to, and what every named tool class does while it is carried (the rows of the
// scenes' classes are in their rooms' tests).
#include <cmath>
#include <limits>
#include <optional>

#include "drag_family.hpp"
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

// Stand-ins with a scene tool's values, so the drag's own tests need no scene room: a capped
// shower (as the foot spa's), a second capped class and a free towel.
class CappedShower : public ReturnDragTool<CappedShower> {
    SPA_COMPONENT(CappedShower, ReturnDragTool<CappedShower>)
public:
    static constexpr DragValues values =
        DragValues::capped(-0.5f).soundWhileDragging(45).particles("ShowerParticle").stopsSoundOnRelease()
        .stopsParticlesWhenCreated();
};
class OtherShower : public ReturnDragTool<OtherShower> {
    SPA_COMPONENT(OtherShower, ReturnDragTool<OtherShower>)
public:
    static constexpr DragValues values = DragValues::capped(-1).soundWhileDragging(43).stopsSoundOnRelease();
};
class FreeTowel : public ReturnDragTool<FreeTowel> {
    SPA_COMPONENT(FreeTowel, ReturnDragTool<FreeTowel>)
public:
    static constexpr DragValues values = DragValues::free();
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
        bool capped;  // CappedShower (cap -0.5) or FreeTowel (free)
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
        ReturnDrag& d = c.capped ? static_cast<ReturnDrag&>(o.addComponent<CappedShower>()) : o.addComponent<FreeTowel>();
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
    auto& shower = tool<CappedShower>({-3, -2, 0}, "Shower");
    shower.gameObject().setParent(&bar);
    tool<OtherShower>({3, -2, 0}, "OtherShower");
    press({-3, -2});
    EXPECT_EQ(CappedShower::itemBeingDragged.get(), &shower.gameObject());
    EXPECT_EQ(OtherShower::itemBeingDragged.get(), nullptr);
    EXPECT_EQ(shower.startParent.get(), &bar);
    release();
    EXPECT_EQ(CappedShower::itemBeingDragged.get(), nullptr);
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
    auto& d = tool<CappedShower>({2, -3, 0});
    press({2, -3});
    dragTo({0, -2});
    ASSERT_TRUE(sm.isPlaying());
    d.gameObject().setActive(false);
    EXPECT_FALSE(d.carried());
    expectNear(d.transform().position(), {2, -3, 0});
    EXPECT_EQ(CappedShower::itemBeingDragged.get(), nullptr);
    EXPECT_TRUE(sm.isPlaying());  // whatever switched it off may be playing its own sound
    release();
    d.gameObject().setActive(true);
    frame();
    expectNear(d.transform().position(), {2, -3, 0});
}

TEST_F(ReturnDragTest, WithoutACameraTheToolStaysAndSaysSo) {
    engine.findByPath("Main Camera")->setActive(false);
    auto& d = tool<FreeTowel>({2, -3, 0.5f});
    d.onPointerPress();
    d.onPointerDrag();
    expectNear(d.transform().position(), {2, -3, 0.5f});
    d.onPointerRelease();
    expectNear(d.transform().position(), {2, -3, 0});
}

// ---- every class of the family, by its name ---------------------------------------------------
// The rows live with their rooms' tests (tests/spa/<scene>/tools_test.cpp); the kit's own is here.

const std::vector<FamilyRow> kKitTools = familyRows({
    {"DragScript", -6, 45, false, "ShowerParticle", Anim::Untouched, false, true},
});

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

INSTANTIATE_TEST_SUITE_P(EveryTool, FamilyTest, ::testing::ValuesIn(kKitTools),
                         [](const auto& p) { return std::string(p.param.cls); });

TEST_F(DragRoomTest, EveryToolClassIsInTheFamilyTable) {
    int drags = 0;
    for (const ClassInfo* c : Registry::instance().all())
        if (c->create && c->isA("ReturnDrag") && c->name != "TestBrush") {
            ++drags;
            bool listed = false;
            for (auto& row : allFamilyRows()) listed = listed || c->name == row.cls;
            EXPECT_TRUE(listed) << c->name;
        }
    EXPECT_EQ(drags, static_cast<int>(allFamilyRows().size()));
    EXPECT_EQ(allFamilyRows().size(), 42u);
}

// ---- what some classes do when they are created -----------------------------------------------

TEST_F(DragRoomTest, TheKitsDragScriptStopsItsParticlesWhenCreated) {
    expectCreation({{"DragScript", std::nullopt, std::nullopt, true}});
}

}  // namespace
}  // namespace spa::kittest
