// Pins the lifecycle and the frame order with a recording component.
#include <gtest/gtest.h>

#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/reflection.hpp"

namespace spa {
namespace {

std::vector<std::string>* g_log = nullptr;

class Recorder : public Component {
    SPA_COMPONENT(Recorder, Component)
public:
    std::string id = "r";
    static void bind(ClassBuilder<Recorder>& b) { b.field("id", &Recorder::id); }
    void rec(const std::string& what) {
        if (g_log) g_log->push_back(id + "." + what);
    }
    void awake() override { rec("awake"); }
    void onEnable() override { rec("enable"); }
    void start() override { rec("start"); }
    void update() override { rec("update"); }
    void fixedUpdate() override { rec("fixed"); }
    void lateUpdate() override { rec("late"); }
    void onDisable() override { rec("disable"); }
    void onDestroy() override { rec("destroy"); }
    void onTriggerEnter(Collider& o) override { rec("enter:" + o.name()); }
    void onTriggerStay(Collider& o) override { rec("stay:" + o.name()); }
    void onTriggerExit(Collider& o) override { rec("exit:" + o.name()); }
    void onPointerPress() override { rec("press"); }
    void onPointerDrag() override { rec("drag"); }
    void onPointerRelease() override { rec("release"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> take() { return std::exchange(log, {}); }
    void frame(double s = 1.0 / 60) { engine.runFrameSeconds(s); }
    std::vector<std::string> log;
    Engine engine;
};

TEST_F(LifecycleTest, CreatedObjectAwakesEnablesAndStartsBeforeFirstUpdate) {
    GameObject& o = engine.createObject("o");
    o.addComponent<Recorder>();
    EXPECT_EQ(take(), (std::vector<std::string>{"r.awake", "r.enable"}));
    frame(0.01);  // shorter than a physics step: no fixed update
    EXPECT_EQ(take(), (std::vector<std::string>{"r.start", "r.update", "r.late"}));
    frame(0.01);  // the accumulated 0.02 s makes one physics step
    EXPECT_EQ(take(), (std::vector<std::string>{"r.fixed", "r.update", "r.late"}));
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedOnlyWhenFirstActivated) {
    GameObject& parent = engine.createObject("p");
    parent.setActive(false);
    GameObject& child = engine.createObject("c", &parent);
    child.addComponent<Recorder>().id = "c";
    frame();
    EXPECT_TRUE(take().empty());
    parent.setActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.awake", "c.enable"}));
    parent.setActive(false);
    parent.setActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.disable", "c.enable"}));
    frame(0.01);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.start", "c.update", "c.late"}));
}

TEST_F(LifecycleTest, DisabledComponentAwakesButDoesNotStartUntilEnabled) {
    GameObject& o = engine.createObject("o");
    auto r = std::make_unique<Recorder>();
    r->setEnabled(false);
    Recorder& ref = static_cast<Recorder&>(o.addComponent(std::move(r)));
    EXPECT_EQ(take(), (std::vector<std::string>{"r.awake"}));
    frame(0.01);
    EXPECT_TRUE(take().empty());
    ref.setEnabled(true);
    frame(0.01);
    EXPECT_EQ(take(), (std::vector<std::string>{"r.enable", "r.start", "r.fixed", "r.update", "r.late"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    GameObject& o = engine.createObject("o");
    Recorder& r = o.addComponent<Recorder>();
    frame(0.01);
    take();
    engine.destroy(o);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(o.destroyPending());
    Ref<Recorder> ref(&r);
    EXPECT_TRUE(ref);
    frame(0.005);
    EXPECT_EQ(take(), (std::vector<std::string>{"r.update", "r.late", "r.disable", "r.destroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(engine.find("o"), nullptr);
}

TEST_F(LifecycleTest, TriggerEventsGoToBothObjectsInsidePhysicsStep) {
    GameObject& a = engine.createObject("a");
    a.addComponent<Recorder>().id = "a";
    a.addComponent<BoxCollider2D>();
    GameObject& b = engine.createObject("b");
    b.transform().setLocalPosition({5, 0, 0});
    b.addComponent<Recorder>().id = "b";
    b.addComponent<CircleCollider2D>();
    frame(0.02);
    take();
    b.transform().setLocalPosition({0.5f, 0, 0});
    frame(0.02);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.fixed", "b.fixed", "a.enter:b", "b.enter:a", "a.update", "b.update",
                                                "a.late", "b.late"}));
    frame(0.02);
    auto l = take();
    EXPECT_EQ(l[2], "a.stay:b");
    EXPECT_EQ(l[3], "b.stay:a");
    b.getComponent<CircleCollider2D>()->setEnabled(false);
    frame(0.02);
    l = take();
    EXPECT_EQ(l[2], "a.exit:b");
    EXPECT_EQ(l[3], "b.exit:a");
}

}  // namespace
}  // namespace spa
