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

// Classes that say which trigger events they answer, and classes that cannot say.
class Deaf : public Component {
    SPA_COMPONENT(Deaf, Component)
};
// No SPA_COMPONENT of its own: its class cannot tell what it answers, so it hears everything.
class UnregisteredEar : public Deaf {
public:
    void onTriggerStay(Collider& o) override {
        if (g_heard) g_heard->push_back(name() + ".unregistered-stay:" + o.name());
    }
};
class StayEar : public Component {
    SPA_COMPONENT(StayEar, Component)
public:
    void onTriggerStay(Collider& o) override {
        if (g_heard) g_heard->push_back(name() + "." + tag + "-stay:" + o.name());
    }
    std::string tag = "ear";
};
// Its hook is its base's.
class InheritedEar : public StayEar {
    SPA_COMPONENT(InheritedEar, StayEar)
};

TEST_F(PhysicsTest, EachClassSaysWhichTriggerEventsItAnswers) {
    GameObject& o = engine.createObject("o");
    struct Case {
        const char* name;
        Component* component;
        std::uint8_t hooks;
    };
    const std::vector<Case> cases{
        {"a class with no trigger hook", &o.addComponent<Deaf>(), 0},
        {"the trigger areas themselves", &o.addComponent<BoxCollider2D>(), 0},
        {"all three", &o.addComponent<Listener>(), Component::kAllTriggerHooks},
        {"one", &o.addComponent<StayEar>(), Component::kStayHook},
        {"one from its base", &o.addComponent<InheritedEar>(), Component::kStayHook},
        {"a subclass without its own description", &o.addComponent<UnregisteredEar>(), Component::kAllTriggerHooks},
    };
    for (const Case& c : cases) EXPECT_EQ(c.component->triggerHooks(), c.hooks) << c.name;
}

// The delivery passes over components that answer nothing; what it reaches, and when, stays
// as before: each component is asked in its turn, so changes a handler makes are seen at once.
class Meddler : public Component {
    SPA_COMPONENT(Meddler, Component)
public:
    enum class Act { AddEarToOther, AddEarToOwn, DisableLaterEar, EnableLaterEar, DeactivateOwnParent, DestroyOwnEar };
    Act act = Act::AddEarToOther;
    bool done = false;
    void onTriggerStay(Collider& o) override {
        if (g_heard) g_heard->push_back(name() + ".meddler-stay:" + o.name());
        if (done) return;
        done = true;
        switch (act) {
            case Act::AddEarToOther: o.gameObject().addComponent<StayEar>().tag = "new"; break;
            case Act::AddEarToOwn: gameObject().addComponent<StayEar>().tag = "new"; break;
            case Act::DisableLaterEar: getComponent<StayEar>()->setEnabled(false); break;
            case Act::EnableLaterEar: getComponent<StayEar>()->setEnabled(true); break;
            case Act::DeactivateOwnParent: gameObject().parent()->setActive(false); break;
            case Act::DestroyOwnEar: engine().destroy(*getComponent<StayEar>()); break;
        }
    }
};

TEST_F(PhysicsTest, ComponentsChangedByAHandlerMidStepAreAskedAsTheyStandThen) {
    struct Case {
        const char* name;
        Meddler::Act act;
        Heard first, second;  // the first step the two overlap after entering, and the next
    };
    const std::vector<Case> cases{
        // The tool's object answered nothing until the meddler gave it an ear: it hears the
        // very event that made it (the tool's side comes second).
        {"an ear added to the other object", Meddler::Act::AddEarToOther,
         {"target.meddler-stay:tool", "target.ear-stay:tool", "tool.new-stay:target"},
         {"target.meddler-stay:tool", "target.ear-stay:tool", "tool.new-stay:target"}},
        {"an ear added to its own object, after the others", Meddler::Act::AddEarToOwn,
         {"target.meddler-stay:tool", "target.ear-stay:tool", "target.new-stay:tool"},
         {"target.meddler-stay:tool", "target.ear-stay:tool", "target.new-stay:tool"}},
        {"a later ear disabled", Meddler::Act::DisableLaterEar,
         {"target.meddler-stay:tool"}, {"target.meddler-stay:tool"}},
        {"a later ear, disabled from the start, enabled", Meddler::Act::EnableLaterEar,
         {"target.meddler-stay:tool", "target.ear-stay:tool"}, {"target.meddler-stay:tool", "target.ear-stay:tool"}},
        // The parent goes inactive: the target's area leaves at the next step.
        {"its own parent deactivated", Meddler::Act::DeactivateOwnParent, {"target.meddler-stay:tool"}, {}},
        // A destroyed component goes at the frame's end: it still hears this step.
        {"its ear destroyed", Meddler::Act::DestroyOwnEar,
         {"target.meddler-stay:tool", "target.ear-stay:tool"}, {"target.meddler-stay:tool"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        std::vector<std::string> got;
        g_heard = &got;
        GameObject& holder = e.createObject("holder");
        GameObject& target = e.createObject("target", &holder);
        target.addComponent<BoxCollider2D>();
        target.addComponent<Meddler>().act = c.act;
        target.addComponent<StayEar>().setEnabled(c.act != Meddler::Act::EnableLaterEar);
        GameObject& tool = e.createObject("tool");
        tool.addComponent<BoxCollider2D>();
        tool.transform().setLocalPosition({5, 0, 0});
        e.runFrameSeconds(0.02);
        tool.transform().setLocalPosition({0.2f, 0, 0});
        e.runFrameSeconds(0.02);  // enter: nobody here answers it
        EXPECT_EQ(std::exchange(got, {}), Heard{});
        e.runFrameSeconds(0.02);
        EXPECT_EQ(std::exchange(got, {}), c.first);
        e.runFrameSeconds(0.02);
        EXPECT_EQ(std::exchange(got, {}), c.second);
        g_heard = &heard;
    }
}

TEST_F(PhysicsTest, AClassThatCannotSayWhatItAnswersHearsEveryStay) {
    area("target", {0, 0, 0});
    GameObject& tool = engine.createObject("tool");
    tool.addComponent<UnregisteredEar>();
    tool.addComponent<BoxCollider2D>();
    tool.transform().setLocalPosition({0.3f, 0, 0});
    EXPECT_EQ(step(), (Heard{"target.enter:tool"}));
    EXPECT_EQ(step(), (Heard{"target.stay:tool", "tool.unregistered-stay:target"}));
}

// A destroyed component's object is recounted: once none of what is left answers, the
// object's events cost nothing, and a component added later is heard again.
TEST_F(PhysicsTest, AnObjectWhoseListenerWasDestroyedHearsAgainWhenOneIsAdded) {
    area("target", {0, 0, 0});
    GameObject& tool = area("tool", {5, 0, 0});
    EXPECT_EQ(step(), Heard{});
    tool.transform().setLocalPosition({0.3f, 0, 0});
    EXPECT_EQ(step(), (Heard{"target.enter:tool", "tool.enter:target"}));
    engine.destroy(*tool.getComponent<Listener>());
    EXPECT_EQ(step(), (Heard{"target.stay:tool", "tool.stay:target"}));  // gone at the frame's end
    EXPECT_EQ(step(), (Heard{"target.stay:tool"}));
    tool.addComponent<StayEar>();
    EXPECT_EQ(step(), (Heard{"target.stay:tool", "tool.ear-stay:target"}));
}

// The overlaps the physics reports between steps (the debug view, the driver) are the pairs
// that entered or stayed in the last step, less those of an area destroyed since.
TEST_F(PhysicsTest, TheOverlapListFollowsEntersExitsAndDestroys) {
    GameObject& a = area("a", {0, 0, 0});
    area("b", {3, 0, 0});
    GameObject& tool = area("tool", {5, 0, 0});
    step();
    tool.transform().setLocalPosition({0.3f, 0, 0});
    step();
    auto names = [&] {
        std::vector<std::string> out;
        for (auto [x, y] : engine.physics().overlaps()) out.push_back(x->name() + "+" + y->name());
        return out;
    };
    EXPECT_EQ(names(), (Heard{"a+tool"}));
    tool.transform().setLocalPosition({1.5f, 0, 0});
    tool.getComponent<BoxCollider2D>()->size = {3, 1};
    tool.getComponent<BoxCollider2D>()->shapeChanged();
    step();  // stays on a, enters b
    EXPECT_EQ(names(), (Heard{"a+tool", "b+tool"}));
    EXPECT_EQ(engine.physics().overlapCount(), 2u);
    heard.clear();
    engine.destroy(a);
    engine.runFrameSeconds(0.001);  // no step: the destroy alone ends a's overlap
    EXPECT_EQ(names(), (Heard{"b+tool"}));
    EXPECT_EQ(std::exchange(heard, {}), (Heard{"tool.exit:a"}));
    tool.transform().setLocalPosition({10, 0, 0});
    EXPECT_EQ(step(), (Heard{"b.exit:tool", "tool.exit:b"}));
    EXPECT_EQ(names(), Heard{});
}

}  // namespace
}  // namespace spa
