// The physics step's cost follows what moves: areas at rest are not looked at, a moved
// parent re-syncs its children's areas, and two areas that never moved do not pair.
#include "platform/physics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.hpp"

namespace spa {
namespace {

std::vector<std::string>* g_heard = nullptr;

class Listener : public Component {
    SPA_COMPONENT(Listener, Component)
public:
    void onTriggerEnter(Collider& o) override { hear(".enter:", o); }
    void onTriggerStay(Collider& o) override { hear(".stay:", o); }
    void onTriggerExit(Collider& o) override { hear(".exit:", o); }
    void hear(const char* what, Collider& o) {
        if (g_heard) g_heard->push_back(name() + what + o.name());  // none while the engine goes
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { g_heard = &heard; }
    void TearDown() override { g_heard = nullptr; }
    std::vector<std::string> step() {
        engine.runFrameSeconds(0.02);
        return std::exchange(heard, {});
    }
    GameObject& area(const std::string& name, Vec3 at, GameObject* parent = nullptr) {
        GameObject& o = engine.createObject(name);
        if (parent) o.setParent(parent, false);
        o.transform().setLocalPosition(at);
        o.addComponent<Listener>();
        o.addComponent<BoxCollider2D>();
        return o;
    }
    std::vector<std::string> heard;
    Engine engine;
};

using Heard = std::vector<std::string>;

TEST_F(PhysicsTest, TwoAreasThatNeverMovedHearNothingOfEachOther) {
    GameObject& a = area("a", {0, 0, 0});
    area("b", {0.5f, 0, 0});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(step(), Heard{}) << "step " << i;
    EXPECT_EQ(engine.physics().overlapCount(), 0u);
    a.transform().setLocalPosition({0.4f, 0, 0});  // one moves: from now on they pair
    EXPECT_EQ(step(), (Heard{"a.enter:b", "b.enter:a"}));
    EXPECT_EQ(step(), (Heard{"a.stay:b", "b.stay:a"}));
}

TEST_F(PhysicsTest, AnAreaMarkedMovingSeesAnUnmovedOneFromTheStart) {
    area("a", {0, 0, 0});
    GameObject& b = area("b", {0.5f, 0, 0});
    b.getComponent<BoxCollider2D>()->moving = true;  // set after registering: the next step sees it
    EXPECT_EQ(step(), (Heard{"a.enter:b", "b.enter:a"}));
    EXPECT_EQ(step(), (Heard{"a.stay:b", "b.stay:a"}));
}

TEST_F(PhysicsTest, AMovedParentReSyncsItsChildsArea) {
    area("target", {3, 0, 0});
    GameObject& tool = engine.createObject("tool");
    GameObject& tip = area("tip", {0, 0, 0}, &tool);
    EXPECT_EQ(step(), Heard{});
    tool.transform().setLocalPosition({3, 0, 0});  // only the parent moves
    EXPECT_EQ(step(), (Heard{"target.enter:tip", "tip.enter:target"}));
    tool.transform().setLocalScale({0.01f, 0.01f, 1});  // shrinks it around its own middle: still inside
    EXPECT_EQ(step(), (Heard{"target.stay:tip", "tip.stay:target"}));
    tool.transform().setLocalEulerAngles({0, 0, 45});
    tool.transform().setLocalScale({1, 1, 1});
    tip.transform().setLocalPosition({0, 5, 0});  // turned 45 degrees: off the target
    EXPECT_EQ(step(), (Heard{"target.exit:tip", "tip.exit:target"}));
    GameObject& holder = engine.createObject("holder");
    holder.transform().setLocalPosition({3, -5, 0});
    tool.setParent(&holder, false);  // a new parent moves it back over the target
    tool.transform().setLocalEulerAngles({0, 0, 0});
    tool.transform().setLocalPosition({0, 0, 0});
    EXPECT_EQ(step(), (Heard{"target.enter:tip", "tip.enter:target"}));
}

TEST_F(PhysicsTest, ShapeNumbersSetThroughTheReflectionOrMarkedChangedTakeEffect) {
    area("target", {3, 0, 0});
    GameObject& tool = area("tool", {0, 0, 0});
    tool.transform().setLocalPosition({0.1f, 0, 0});
    EXPECT_EQ(step(), Heard{});
    auto& box = *tool.getComponent<BoxCollider2D>();
    const FieldInfo* size = box.classInfo().field("size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->set(box, Json::array({6, 1}), RefResolver{}), "");
    EXPECT_EQ(step(), (Heard{"target.enter:tool", "tool.enter:target"}));
    box.size = {1, 1};  // written by code: it says so
    box.shapeChanged();
    EXPECT_EQ(step(), (Heard{"target.exit:tool", "tool.exit:target"}));
}

// Counted, not timed: a scene at rest costs the step no work per area.
TEST_F(PhysicsTest, ARestingSceneLooksAtNoAreaAndAMoveLooksAtItsOwnSubtreeOnly) {
    std::vector<GameObject*> rows;
    for (int r = 0; r < 10; ++r) {
        GameObject& row = engine.createObject("row" + std::to_string(r));
        for (int i = 0; i < 30; ++i) area("t" + std::to_string(i), {static_cast<float>(i), static_cast<float>(r) * 2, 0}, &row);
        rows.push_back(&row);
    }
    step();
    const std::uint64_t settled = engine.physics().collidersSynced();
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(engine.physics().collidersSynced(), settled) << "nothing moved, nothing looked at";
    rows[3]->transform().setLocalPosition({0.5f, 0, 0});
    step();
    EXPECT_EQ(engine.physics().collidersSynced(), settled + 30) << "the moved row's areas only";
}

// A handler that, on its first enter, takes another area out of play in the middle of the
// step's delivery.
class Saboteur : public Component {
    SPA_COMPONENT(Saboteur, Component)
public:
    enum class Act { DisableCollider, Deactivate, Destroy };
    GameObject* victim = nullptr;
    Act act = Act::DisableCollider;
    void onTriggerEnter(Collider&) override {
        if (!victim) return;
        switch (act) {
            case Act::DisableCollider: victim->getComponent<BoxCollider2D>()->setEnabled(false); break;
            case Act::Deactivate: victim->setActive(false); break;
            case Act::Destroy: engine().destroy(*victim); break;
        }
        victim = nullptr;
    }
};

// Events already found for a step are not delivered to an area taken out by an earlier
// handler of the same step, and the pair it never entered ends without an exit; a destroy
// waits for the frame's end, so that area still takes part in the step.
TEST_F(PhysicsTest, AnAreaTakenOutByAHandlerMidStepHearsNoMoreOfThatStep) {
    struct Case {
        const char* name;
        Saboteur::Act act;
        Heard sameStep, nextStep;
    };
    const std::vector<Case> cases{
        {"its collider disabled", Saboteur::Act::DisableCollider,
         {"a.enter:tool", "tool.enter:a"}, {"a.stay:tool", "tool.stay:a"}},
        {"its object deactivated", Saboteur::Act::Deactivate,
         {"a.enter:tool", "tool.enter:a"}, {"a.stay:tool", "tool.stay:a"}},
        {"its object destroyed (at the frame's end)", Saboteur::Act::Destroy,
         {"a.enter:tool", "tool.enter:a", "b.enter:tool", "tool.enter:b", "tool.exit:b"}, {"a.stay:tool", "tool.stay:a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        std::vector<std::string> got;
        g_heard = &got;
        auto make = [&](const std::string& name, Vec3 at) -> GameObject& {
            GameObject& o = e.createObject(name);
            o.transform().setLocalPosition(at);
            o.addComponent<Listener>();
            o.addComponent<BoxCollider2D>();
            return o;
        };
        GameObject& a = make("a", {0, 0, 0});
        GameObject& b = make("b", {0.6f, 0, 0});
        GameObject& tool = make("tool", {5, 0, 0});
        auto& sab = a.addComponent<Saboteur>();
        sab.victim = &b;
        sab.act = c.act;
        e.runFrameSeconds(0.02);
        EXPECT_EQ(std::exchange(got, {}), Heard{});
        tool.transform().setLocalPosition({0.3f, 0, 0});  // onto both at once
        e.runFrameSeconds(0.02);
        EXPECT_EQ(std::exchange(got, {}), c.sameStep);
        e.runFrameSeconds(0.02);
        EXPECT_EQ(std::exchange(got, {}), c.nextStep);
        g_heard = &heard;
    }
}

}  // namespace
}  // namespace spa
