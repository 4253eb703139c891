// Pins the lifecycle and the frame order with a recording component.
#include <gtest/gtest.h>

#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/reflection.hpp"

namespace spa {
namespace {

// Drives an Engine one frame at a time and compares the event strings its components leave behind
// with an exact expected sequence. Recorder turns engine callbacks into "id.event" strings and
// appends them through this pointer to the running fixture's log. The fixture sets the pointer in
// SetUp and clears it in TearDown, and take() empties the log so that the next expectation covers
// what happened since. Small helper components provoke particular situations, such as adding,
// disabling or destroying others in the middle of a callback. The transform and path tests need no
// log and make an Engine of their own.
std::vector<std::string>* g_log = nullptr;

class Recorder : public Component {
    SPA_COMPONENT(Recorder, Component)
public:
    // Read at each call, not stored at creation. A test that writes addComponent<Recorder>().id =
    // "a" on an active object therefore gets r.awake and r.enable first, and a.start later.
    std::string id = "r";
    static void bind(ClassBuilder<Recorder>& b) { b.field("id", &Recorder::id); }
    void rec(const std::string& what) {
        // The null check matters after TearDown: the fixture's Engine is destroyed later than
        // that, and a hook called then has no log to write to.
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
    // Moves the events out and leaves an empty vector in the same member, so g_log stays valid.
    // Tests also call it just to discard events they don't check.
    std::vector<std::string> take() { return std::exchange(log, {}); }
    // Time adds up across frames, and a physics step runs once 0.02 s have gathered, so the length
    // a test passes decides whether fixed events appear.
    void frame(double s = 1.0 / 60) { engine.runFrameSeconds(s); }
    std::vector<std::string> log;
    Engine engine;
};

// Awake and enable run inside addComponent when the object is active; start waits for the next
// frame and comes ahead of that frame's first update.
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
    // Awake has not run yet, so this id is already in place when it does: the log shows c.awake,
    // not r.awake.
    child.addComponent<Recorder>().id = "c";
    frame(0.005);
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
    // Must happen before the component is attached. On an attached one, enable would already have
    // run and the log would hold r.enable.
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
    // Marks the object and nothing more: no hook runs here, and references to it still work until
    // the end of the next frame.
    engine.destroy(o);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(o.destroyPending());
    Ref<Recorder> ref(&r);
    EXPECT_TRUE(ref);
    // The doomed object still gets its update and late update, then disable and destroy. With
    // 0.015 s in total no physics step falls due.
    frame(0.005);
    EXPECT_EQ(take(), (std::vector<std::string>{"r.update", "r.late", "r.disable", "r.destroy"}));
    // From here o and r refer to destroyed objects, so the checks go through the Ref and a lookup
    // by name.
    EXPECT_FALSE(ref);
    EXPECT_EQ(engine.find("o"), nullptr);
}

// What one component does to others during the update pass is seen by the rest of that pass:
// a disabled or destroyed one is not updated, one enabled again after it started is, and one
// made in the pass starts before the next frame's update.
class Conductor : public Component {
    SPA_COMPONENT(Conductor, Component)
public:
    // Not owned. They must all be set before armed becomes true, because update() dereferences
    // them directly.
    Recorder *toDisable = nullptr, *toDestroy = nullptr, *toEnable = nullptr;
    bool armed = false;
    void update() override {
        if (!armed) return;
        // Cleared first so the changes happen in one frame only.
        armed = false;
        toDisable->setEnabled(false);
        engine().destroy(*toDestroy);
        toEnable->setEnabled(true);
        gameObject().addComponent<Recorder>().id = "new";
    }
};

TEST_F(LifecycleTest, ChangesMadeDuringTheUpdatePassAreSeenByTheRestOfIt) {
    GameObject& o = engine.createObject("o");
    // Added before the others, so its update runs first and the rest of the pass still lies ahead.
    Conductor& conductor = o.addComponent<Conductor>();
    auto make = [&](const char* id) -> Recorder& {
        Recorder& r = o.addComponent<Recorder>();
        r.id = id;
        return r;
    };
    conductor.toDisable = &make("off");
    conductor.toDestroy = &make("gone");
    conductor.toEnable = &make("back");
    frame(0.01);  // all started
    // Back has started by now. That is why enabling it again in the pass is enough for it to be
    // updated in the same pass.
    conductor.toEnable->setEnabled(false);
    conductor.armed = true;
    take();
    // Reaches 0.02 s, so one physics step runs first. Back is still disabled then and logs no
    // fixed event; gone gets neither update nor late update once it is marked.
    frame(0.01);
    EXPECT_EQ(take(), (std::vector<std::string>{
                          // the physics step before the pass
                          "off.fixed", "gone.fixed",
                          // the pass
                          "off.disable", "back.enable", "r.awake", "r.enable", "back.update",
                          "back.late", "gone.disable", "gone.destroy"}));
    frame(0.01);
    EXPECT_EQ(take(), (std::vector<std::string>{"new.start", "back.update", "new.update", "back.late", "new.late"}));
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
    // Entries 0 and 1 are the two fixed updates, so the trigger events sit at 2 and 3.
    EXPECT_EQ(l[2], "a.stay:b");
    EXPECT_EQ(l[3], "b.stay:a");
    b.getComponent<CircleCollider2D>()->setEnabled(false);
    frame(0.02);
    l = take();
    EXPECT_EQ(l[2], "a.exit:b");
    EXPECT_EQ(l[3], "b.exit:a");
}

class Stepper : public Component {
    SPA_COMPONENT(Stepper, Component)
public:
    static void bind(ClassBuilder<Stepper>& b) { b.op("scheduled", &Stepper::scheduled); }
    void scheduled() { g_log->push_back("s.scheduled"); }
    // A coroutine: it gives up control at co_await and logs when the engine resumes it, which the
    // order test places after the updates and before the invoked call.
    Sequence waitAFrame() {
        co_await nextFrame();
        g_log->push_back("s.sequence");
    }
};

TEST_F(LifecycleTest, OneFrameRunsItsStepsInTheDocumentedOrder) {
    engine.setScreenSize({100, 100});
    GameObject& cam = engine.createObject("cam");
    cam.addComponent<Camera>().orthographicSize = 5;
    GameObject& a = engine.createObject("a");
    a.addComponent<Recorder>().id = "a";
    a.addComponent<BoxCollider2D>().size = {2, 2};
    GameObject& b = engine.createObject("b");
    b.addComponent<CircleCollider2D>().moving = true;  // rests on a: unmoved areas pair only so
    Stepper& st = b.addComponent<Stepper>();
    frame(0.02);
    take();
    st.startSequence(st.waitAFrame());
    st.invoke("scheduled", 0);
    // The mark does not silence b: its contact, sequence and invoked call still happen in this
    // frame, and a.exit:b comes last as b goes.
    engine.destroy(b);
    engine.pointerDown({50, 50});  // the screen centre is the world origin
    frame(0.02);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.press", "a.drag", "a.fixed", "a.stay:b", "a.update", "s.sequence",
                                                "s.scheduled", "a.late", "a.exit:b"}));
    frame(0.02);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.drag", "a.fixed", "a.update", "a.late"}));
    // This point is well outside a's 2 by 2 box. The release goes to a all the same, because a
    // took the press.
    engine.pointerUp({90, 90});
    frame(0.02);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.release", "a.fixed", "a.update", "a.late"}));
}

TEST_F(LifecycleTest, TopmostTriggerAreaTakesThePress) {
    engine.setScreenSize({100, 100});
    engine.createObject("cam").addComponent<Camera>();
    GameObject& back = engine.createObject("back");
    back.addComponent<Recorder>().id = "back";
    back.addComponent<BoxCollider2D>();
    GameObject& front = engine.createObject("front");
    front.transform().setLocalPosition({0, 0, -1});  // nearer the camera
    front.addComponent<Recorder>().id = "front";
    front.addComponent<BoxCollider2D>();
    GameObject& later = engine.createObject("later");
    later.addComponent<Recorder>().id = "later";
    later.addComponent<BoxCollider2D>();
    // The three areas overlap, but the frames in this test add up to 0.015 s, so no physics step
    // runs and no trigger events mix into the log.
    frame(0.005);
    take();
    engine.pointerDown({50, 50});
    engine.pointerUp({50, 50});
    frame(0.005);
    EXPECT_EQ(take(), (std::vector<std::string>{"front.press", "front.release", "back.update", "front.update",
                                                "later.update", "back.late", "front.late", "later.late"}));
    front.setActive(false);
    take();
    engine.pointerDown({50, 50});
    engine.pointerUp({50, 50});
    frame(0.005);
    auto l = take();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], "later.press");  // equal depth: the one registered last is on top
}

TEST_F(LifecycleTest, DeactivatingMidOverlapEndsItForTheOtherSide) {
    GameObject& a = engine.createObject("a");
    a.addComponent<Recorder>().id = "a";
    a.addComponent<BoxCollider2D>();
    GameObject& b = engine.createObject("b");
    b.addComponent<Recorder>().id = "b";
    b.addComponent<BoxCollider2D>().moving = true;  // rests on a: unmoved areas pair only so
    frame(0.02);
    auto l = take();
    EXPECT_NE(std::find(l.begin(), l.end(), "a.enter:b"), l.end());
    b.setActive(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"b.disable"}));
    frame(0.02);
    l = take();
    EXPECT_NE(std::find(l.begin(), l.end(), "a.exit:b"), l.end());
    EXPECT_EQ(std::find(l.begin(), l.end(), "b.exit:a"), l.end());  // an inactive object hears nothing
    b.setActive(true);
    take();
    frame(0.02);
    l = take();
    EXPECT_NE(std::find(l.begin(), l.end(), "a.enter:b"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "b.enter:a"), l.end());
}

TEST_F(LifecycleTest, DestroyingMidOverlapEndsItAndRefsReadNull) {
    GameObject& a = engine.createObject("a");
    a.addComponent<Recorder>().id = "a";
    a.addComponent<BoxCollider2D>();
    GameObject& b = engine.createObject("b");
    b.addComponent<BoxCollider2D>().moving = true;  // rests on a: unmoved areas pair only so
    Ref<GameObject> ref(&b);
    frame(0.02);
    take();
    engine.destroy(b);
    frame(0.02);
    EXPECT_FALSE(ref);
    // A destroyed area cannot wait for the next step: its exits are delivered as it goes.
    auto l = take();
    EXPECT_EQ(l.back(), "a.exit:b");
    frame(0.02);
    l = take();
    EXPECT_EQ(std::find(l.begin(), l.end(), "a.exit:b"), l.end());
    EXPECT_EQ(engine.physics().colliderCount(), 1u);
}

class Spawner : public Component {
    SPA_COMPONENT(Spawner, Component)
public:
    void awake() override {
        g_log->push_back("spawner.awake");
        gameObject().addComponent<Recorder>().id = "added";
    }
};

TEST_F(LifecycleTest, ComponentAddedInAwakeIsCreatedAtOnce) {
    engine.createObject("o").addComponent<Spawner>();
    EXPECT_EQ(take(), (std::vector<std::string>{"spawner.awake", "r.awake", "r.enable"}));
}

class Singleton : public Component {
    SPA_COMPONENT(Singleton, Component)
public:
    // Static, so it outlives an engine and a scene; whoever sets it must also clear it.
    static inline Singleton* instance = nullptr;
    void awake() override {
        // A second instance destroys its own object and returns early, so it neither replaces the
        // first nor becomes persistent. The destruction waits for the end of a frame.
        if (instance && instance != this) {
            engine().destroy(gameObject());
            return;
        }
        instance = this;
        engine().dontDestroyOnLoad(gameObject());
    }
    void onDestroy() override {
        // The losing copy also comes through here, and must not clear the pointer to the winner.
        if (instance == this) instance = nullptr;
    }
};

TEST_F(LifecycleTest, PersistentObjectsSurviveSceneLoadsAndTheFirstInstanceWins) {
    int builds = 0;
    // Called with the scene name on each load. True means that out holds the finished roots; false
    // means that err says why and the load is dropped.
    engine.setSceneProvider([&](Engine& e, const std::string& name, SceneBuild& out, std::string& err) {
        if (name == "Broken") {
            err = "Broken.json: bad";
            return false;
        }
        ++builds;
        // Detached objects run no hooks, so the id is set before awake and shows up in One.awake.
        auto root = e.createDetached("root-" + name);
        root->addComponent<Recorder>().id = name;
        out.roots.push_back(std::move(root));
        auto keeper = e.createDetached("keeper");
        keeper->addComponent<Singleton>();
        out.roots.push_back(std::move(keeper));
        return true;
    });
    ASSERT_TRUE(engine.loadSceneNow("One"));
    EXPECT_EQ(take(), (std::vector<std::string>{"One.awake", "One.enable"}));
    GameObject* keeper = engine.findByPath("keeper");
    ASSERT_NE(keeper, nullptr);
    EXPECT_TRUE(keeper->persistent());
    // Merely requests the load. The old scene plays the whole next frame before its objects are
    // destroyed and the new ones awake; Two.start is left for a later frame.
    engine.loadScene("Two");
    frame(0.005);
    auto l = take();
    EXPECT_EQ(l, (std::vector<std::string>{"One.start", "One.update", "One.late", "One.disable", "One.destroy",
                                           "Two.awake", "Two.enable"}));
    EXPECT_EQ(engine.activeSceneName(), "Two");
    frame(0.005);
    EXPECT_EQ(engine.findByPath("keeper"), keeper);  // the copy in "Two" destroyed itself
    EXPECT_EQ(engine.persistentRoots().size(), 1u);
    EXPECT_EQ(engine.sceneRoots().size(), 1u);
    std::string err;
    EXPECT_FALSE(engine.loadSceneNow("Broken", &err));
    EXPECT_EQ(err, "Broken.json: bad");
    EXPECT_EQ(engine.activeSceneName(), "Two");
    EXPECT_NE(engine.findByPath("root-Two"), nullptr);
    Singleton::instance = nullptr;
}

class Linker : public Component {
    SPA_COMPONENT(Linker, Component)
public:
    Ref<GameObject> inside;
    Ref<GameObject> outside;
    std::vector<Ref<GameObject>> list;
    static void bind(ClassBuilder<Linker>& b) {
        b.field("inside", &Linker::inside).field("outside", &Linker::outside).field("list", &Linker::list);
    }
};

class Chain : public Component {
    SPA_COMPONENT(Chain, Component)
public:
    Ref<Chain> next;  // a reference to its own kind
    static void bind(ClassBuilder<Chain>& b) { b.field("next", &Chain::next); }
};

TEST_F(LifecycleTest, AClassMayReferToItsOwnKind) {
    const ClassInfo& info = Chain::staticClassInfo();
    ASSERT_NE(info.field("next"), nullptr);
    EXPECT_EQ(info.field("next")->refClass, "Chain");
    GameObject& a = engine.createObject("a");
    GameObject& b = engine.createObject("b");
    Chain& ca = a.addComponent<Chain>();
    b.addComponent<Chain>();
    RefResolver r{[&](std::string_view p) { return engine.findByPath(p); }};
    // An empty string means success. The path b names a GameObject, and the reference ends up at
    // that object's Chain; get() turns it back into the path.
    EXPECT_EQ(info.field("next")->set(ca, "b", r), "");
    EXPECT_EQ(ca.next.get(), b.getComponent<Chain>());
    EXPECT_EQ(info.field("next")->get(ca), "b");
}

TEST_F(LifecycleTest, InstantiatedCopiesPointAtTheirOwnParts) {
    GameObject& world = engine.createObject("world");
    GameObject& proto = engine.createObject("proto");
    GameObject& part = engine.createObject("part", &proto);
    part.transform().setLocalPosition({1, 2, 0});
    Linker& l = proto.addComponent<Linker>();
    l.inside = &part;
    l.outside = &world;
    l.list = {&part, &world};
    // References into the copied tree are redirected to the copy's parts; those that lead out of
    // it, such as world, are kept.
    GameObject& copy = engine.instantiate(proto);
    Linker* cl = copy.getComponent<Linker>();
    ASSERT_NE(cl, nullptr);
    ASSERT_EQ(copy.children().size(), 1u);
    EXPECT_EQ(cl->inside.get(), copy.child(0));
    EXPECT_EQ(cl->outside.get(), &world);
    ASSERT_EQ(cl->list.size(), 2u);
    EXPECT_EQ(cl->list[0].get(), copy.child(0));
    EXPECT_EQ(copy.child(0)->transform().localPosition(), (Vec3{1, 2, 0}));
    EXPECT_EQ(copy.path(), "proto[1]");
}

TEST(TransformTest, WorldValuesComposeThroughTheParentChain) {
    Engine engine;
    GameObject& p = engine.createObject("p");
    p.transform().setLocalPosition({10, 0, 0});
    p.transform().setLocalEulerAngles({0, 0, 90});
    p.transform().setLocalScale({2, 2, 1});
    GameObject& c = engine.createObject("c", &p);
    c.transform().setLocalPosition({1, 0, 0});
    // Scale, then rotation, then position: (1, 0) doubles to (2, 0), turns by 90 degrees to (0,
    // 2), and with the parent at (10, 0) lands on (10, 2).
    const Vec3 w = c.transform().position();
    EXPECT_NEAR(w.x, 10, 1e-5);
    EXPECT_NEAR(w.y, 2, 1e-5);
    // The way back: the offset from the parent is (0, -4), turned by -90 degrees it is (-4, 0),
    // and halved it is (-2, 0).
    c.transform().setPosition({10, -4, 0});
    EXPECT_NEAR(c.transform().localPosition().x, -2, 1e-5);
    EXPECT_NEAR(c.transform().localPosition().y, 0, 1e-5);
    c.setParent(nullptr);  // keeps its world pose
    EXPECT_NEAR(c.transform().position().y, -4, 1e-5);
    EXPECT_NEAR(c.transform().localScale().x, 2, 1e-5);
    EXPECT_NEAR(c.transform().rotationZ(), 90, 1e-4);
    // A mirrored parent flips its children's positions.
    p.transform().setLocalEulerAngles({});
    p.transform().setLocalScale({-1, 1, 1});
    GameObject& m = engine.createObject("m", &p);
    m.transform().setLocalPosition({3, 1, 0});
    // 10 + (-1 * 3) = 7: the parent's position is unchanged, and the negative scale turns the
    // child's x around.
    EXPECT_NEAR(m.transform().position().x, 7, 1e-5);
    // c left the parent above, so m is its first child. An index past the end or below zero gives
    // null.
    EXPECT_EQ(p.child(0), &m);
    EXPECT_EQ(p.child(1), nullptr);
    EXPECT_EQ(p.child(-1), nullptr);
}

TEST(PathTest, SameNamedSiblingsAreNumbered) {
    Engine engine;
    GameObject& root = engine.createObject("Canvas");
    engine.createObject("Dot", &root);
    GameObject& second = engine.createObject("Dot", &root);
    engine.createObject("Tip", &second);
    EXPECT_EQ(second.path(), "Canvas/Dot[1]");
    EXPECT_EQ(engine.findByPath("Canvas/Dot[1]/Tip"), second.child(0));
    EXPECT_EQ(engine.findByPath("Canvas/Dot"), root.child(0));
    // An index with no sibling, an index that is not a number, an empty path and an empty part all
    // give null instead of a near match.
    EXPECT_EQ(engine.findByPath("Canvas/Dot[2]"), nullptr);
    EXPECT_EQ(engine.findByPath("Canvas/Dot[x]"), nullptr);
    EXPECT_EQ(engine.findByPath(""), nullptr);
    EXPECT_EQ(engine.findByPath("Canvas//Dot"), nullptr);
}

}  // namespace
}  // namespace spa

namespace spa {
namespace {
// The engine calls only the per-frame hooks a class has; a class below a registered one
// without its own SPA_COMPONENT line still gets its own hooks called.
class QuietArea : public Component {
    SPA_COMPONENT(QuietArea, Component)
};
class Ticker : public Component {
    SPA_COMPONENT(Ticker, Component)
public:
    int updates = 0;
    void update() override { ++updates; }
};
class UnregisteredTicker : public QuietArea {
public:
    int fixed = 0, late = 0;
    void fixedUpdate() override { ++fixed; }
    void lateUpdate() override { ++late; }
};

TEST_F(LifecycleTest, OnlyTheHooksAClassHasAreCalledAndUnregisteredSubclassesKeepTheirs) {
    GameObject& o = engine.createObject("o");
    EXPECT_EQ(o.addComponent<QuietArea>().frameHooks(), 0);
    Ticker& t = o.addComponent<Ticker>();
    EXPECT_EQ(t.frameHooks(), Component::kUpdateHook);
    UnregisteredTicker& u = o.addComponent<UnregisteredTicker>();
    // Only two hooks are overridden, but the full mask is reported: without an SPA_COMPONENT line
    // of its own, a class is treated as having them all.
    EXPECT_EQ(u.frameHooks(), Component::kAllFrameHooks);
    frame(0.02);
    EXPECT_EQ(t.updates, 1);
    EXPECT_EQ(u.fixed, 1);
    EXPECT_EQ(u.late, 1);
}
}  // namespace
}  // namespace spa
