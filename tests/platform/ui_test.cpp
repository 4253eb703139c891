// The UI model and the UI event system: event order and targets, hit testing and ordering,
// canvas groups, the controls' value rules, rect layout, the screen/canvas/world mapping and
// scroll views. Most scenes use a canvas whose reference resolution equals the screen, so a
// canvas unit is a pixel and positions in the tests read as screen positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/event_system.hpp"
#include "platform/reflection.hpp"
#include "platform/ui.hpp"

namespace spa {
namespace {

// ---- test components ----------------------------------------------------------------------

class UiRecorder : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
    SPA_COMPONENT(UiRecorder, Component)
public:
    // The vector belongs to the test and is only borrowed here, so it has to stay alive while
    // events can still arrive. Left null, nothing is logged, though the drag deltas below are
    // still collected. Several recorders may point at one log to show how their events interleave.
    std::vector<std::string>* log = nullptr;
    std::string id;
    std::vector<Vec2> deltas;
    void rec(const std::string& s) {
        // With an empty id the entry is the bare event name, such as "click"; with the id "next"
        // it becomes "next.click", which keeps recorders apart in a shared log.
        if (log) log->push_back(id.empty() ? s : id + "." + s);
    }
    void onPointerDown(const PointerEvent&) override { rec("down"); }
    void onPointerUp(const PointerEvent&) override { rec("up"); }
    void onPointerClick(const PointerEvent&) override { rec("click"); }
    void onBeginDrag(const PointerEvent&) override { rec("begin"); }
    void onDrag(const PointerEvent& e) override {
        rec("drag");
        deltas.push_back(e.delta);
    }
    void onEndDrag(const PointerEvent&) override { rec("end"); }
};

// Moves its rect by the pointer's movement, the way the game's drag tools do.
class UiDragger : public Component, public IDragHandler {
    SPA_COMPONENT(UiDragger, Component)
public:
    std::vector<Vec2> deltas;
    void onDrag(const PointerEvent& e) override {
        // The delta is stored before the lookups, so the list counts the drag events that arrived
        // even where there is no rect or canvas to move with.
        deltas.push_back(e.delta);
        RectTransform* rt = getComponent<RectTransform>();
        Canvas* canvas = Canvas::of(gameObject());
        if (!rt || !canvas) return;
        // The pointer's delta is in screen pixels and the anchored position is in canvas units,
        // hence the division. On a 1280 x 720 screen with a scale factor of 2/3, a drag of 40
        // pixels has to move the rect by 60 units to cover the same distance on screen.
        rt->setAnchoredPosition(rt->anchoredPosition() + e.delta * (1 / canvas->scaleFactor));
    }
};

// The target of content bindings.
class ClickCounter : public Component {
    SPA_COMPONENT(ClickCounter, Component)
public:
    std::vector<int> hits;
    std::vector<float> values;
    // These names are what bindingTo passes as its op string. Bindings find the method by name at
    // run time, so renaming one here without the calls that use it breaks the tests without a
    // compile error.
    static void bind(ClassBuilder<ClickCounter>& b) { b.op("hit", &ClickCounter::hit).op("value", &ClickCounter::value); }
    void hit(int id) { hits.push_back(id); }
    void value(float v) { values.push_back(v); }
};

// ---- helpers ---------------------------------------------------------------------------------

void expectNear(Vec2 a, Vec2 b, float tol = 1e-3f) {
    // Both points are printed in full on either axis, so one failing coordinate still shows the
    // whole pair. The absolute tolerance suits values of a few hundred; checks that pass through a
    // canvas scale give a wider one.
    EXPECT_NEAR(a.x, b.x, tol) << "x of (" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
    EXPECT_NEAR(a.y, b.y, tol) << "y of (" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}

// The binding names its target object, component class, operation and argument. Button bindings
// pass a fixed id as the argument. Slider and scrollbar bindings leave it null, and the tests then
// expect the control's new value to reach the operation.
Binding bindingTo(GameObject& target, const std::string& op, Json arg = nullptr) {
    return Binding{Ref<GameObject>(&target), "ClickCounter", op, std::move(arg)};
}

// A canvas where one canvas unit is one pixel (reference resolution == screen).
Canvas& pixelCanvas(Engine& e, const std::string& name = "Canvas", int sortingOrder = 0) {
    // The reference resolution is a plain field, so refresh is called to put it into effect at
    // once. Many tests cast a ray straight after building the scene, without running a frame that
    // could do it for them.
    GameObject& o = e.createObject(name);
    auto& c = o.addComponent<Canvas>();
    c.referenceResolution = e.screenSize();
    c.sortingOrder = sortingOrder;
    c.refresh();
    return c;
}

GameObject& anchoredRect(Engine& e, const std::string& name, GameObject& parent, Vec2 anchored, Vec2 size) {
    // The parent is given at creation and the size is written before the position, because turning
    // an anchored position into a local one can depend on the parent's rect and on this rect's own
    // layout. Anchors and pivot keep their centred defaults.
    GameObject& o = e.createObject(name, &parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.sizeDelta = size;
    rt.setAnchoredPosition(anchored);
    return o;
}

// A rect centred at a screen point when directly on a pixel canvas, at an anchored position
// (centred anchors and pivot) anywhere else.
GameObject& rectAt(Engine& e, const std::string& name, GameObject& parent, Vec2 centre, Vec2 size) {
    const Canvas* canvas = parent.getComponent<Canvas>();
    // Screen positions count from the bottom-left corner and centred anchors from the middle, so
    // half the screen is subtracted: on 1280 x 720 the point (100, 100) becomes (-540, -260). A
    // nested canvas is not a root canvas and gets the position unchanged, which is why callers
    // subtract (640, 360) themselves there.
    const bool onCanvas = canvas && canvas->isRootCanvas();
    return anchoredRect(e, name, parent, onCanvas ? centre - e.screenSize() * 0.5f : centre, size);
}

GameObject& imageAt(Engine& e, const std::string& name, GameObject& parent, Vec2 centre, Vec2 size) {
    GameObject& o = rectAt(e, name, parent, centre, size);
    // The image is what takes the ray. A bare rect lets it pass, as the full-screen holders in the
    // tests below show by covering other elements without blocking them.
    o.addComponent<Image>();
    return o;
}

// The component the test put there (a missing one fails the test instead of crashing it).
template <class T> T& need(const GameObject& o) {
    T* t = o.getComponent<T>();
    if (!t) {
        ADD_FAILURE() << o.name() << " lacks the component the test expects";
        std::abort();
    }
    return *t;
}

// Turning null into a fixed text lets a miss be compared and printed like a hit, so the case
// tables can simply list "(nothing)" as the expected name.
std::string nameOf(const GameObject* o) { return o ? o->name() : "(nothing)"; }

class UiTest : public ::testing::Test {
protected:
    // Derived fixtures inherit this function, so it runs once for each suite and the shared
    // registry meets the same registrations again within one process. ClickCounter is registered
    // because bindings look it up by name; the recorder and the dragger are added directly from
    // C++.
    static void SetUpTestSuite() {
        registerUiComponents();
        registerUiComponents();  // twice is harmless
        Registry::instance().add<ClickCounter>();
    }
    // The pointer helpers below run a frame after their call, so a press, a move and a release
    // each get a frame of their own and the expected event lists can be read step by step.
    void frame() { engine.runFrameSeconds(1.0 / 60); }
    void down(Vec2 p) {
        engine.pointerDown(p);
        frame();
    }
    void move(Vec2 p) {
        engine.pointerMove(p);
        frame();
    }
    // The release carries a position of its own. If that differs from the last one, the pointer
    // also moves, and the release can start a drag or add a drag event before the "up".
    void up(Vec2 p) {
        engine.pointerUp(p);
        frame();
    }
    void tap(Vec2 p) {
        down(p);
        up(p);
    }
    Engine engine;
};

// ---- event order, threshold, deltas -----------------------------------------------------------

TEST_F(UiTest, GestureDeliversEventsInOrder) {
    struct Case {
        const char* name;
        std::vector<Vec2> moves;
        Vec2 release;
        std::vector<std::string> expected;
    };
    // The target covers 60 to 140 on both axes, so (120, 105) is over it and (400, 400) is not. A
    // click follows "up" when the release is over the pressed target, and comes before "end". A
    // tap released elsewhere still logs a drag, because the release itself moves the pointer 300
    // pixels on each axis. The jitter points lie about 2.2 pixels from the press, too near to
    // start one.
    const std::vector<Case> cases{
        {"tap", {}, {100, 100}, {"down", "up", "click"}},
        {"drag released over it", {{110, 100}, {120, 105}}, {120, 105}, {"down", "begin", "drag", "drag", "up", "click", "end"}},
        {"drag released elsewhere", {{400, 400}}, {400, 400}, {"down", "begin", "drag", "up", "end"}},
        {"tap released elsewhere", {}, {400, 400}, {"down", "begin", "drag", "up", "end"}},
        {"jitter below the threshold", {{102, 101}, {99, 102}}, {101, 100}, {"down", "up", "click"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps objects and gesture state from leaking into the next
        // one.
        Engine e;
        Canvas& canvas = pixelCanvas(e);
        auto& rec = imageAt(e, "Target", canvas.gameObject(), {100, 100}, {80, 80}).addComponent<UiRecorder>();
        std::vector<std::string> log;
        rec.log = &log;
        e.pointerDown({100, 100});
        e.runFrameSeconds(1.0 / 60);
        for (Vec2 m : c.moves) {
            e.pointerMove(m);
            e.runFrameSeconds(1.0 / 60);
        }
        e.pointerUp(c.release);
        e.runFrameSeconds(1.0 / 60);
        EXPECT_EQ(log, c.expected);
        // Both states have to be cleared by the release however the gesture went, or the next
        // press would start from a stale one.
        EXPECT_FALSE(e.eventSystem().pressed());
        EXPECT_FALSE(e.eventSystem().dragging());
    }
}

TEST_F(UiTest, DragStartsOnlyBeyondTheThreshold) {
    struct Case {
        float threshold;
        Vec2 move;
        bool drags;
    };
    // The distance is the straight length from the press and must exceed the threshold. (5, 0) and
    // (3, 4) are both exactly 5 long and do not drag, while (4, 4) is about 5.66 long and does.
    // With a threshold of 0, one pixel is enough.
    const std::vector<Case> cases{
        {5, {5, 0}, false}, {5, {3, 4}, false}, {5, {4, 4}, true}, {5, {0, -6}, true},
        {20, {15, 0}, false}, {20, {0, 21}, true}, {0, {1, 0}, true},
    };
    Canvas& canvas = pixelCanvas(engine);
    auto& rec = imageAt(engine, "Target", canvas.gameObject(), {300, 300}, {200, 200}).addComponent<UiRecorder>();
    std::vector<std::string> log;
    rec.log = &log;
    // The cases share one engine and one recorder, so the log is cleared and the threshold set
    // before the press, and the release closes the gesture. The target reaches 100 pixels from the
    // press point in each direction, so even the 21-pixel move ends over it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " move " << c.move.x << "," << c.move.y);
        log.clear();
        engine.eventSystem().dragThreshold = c.threshold;
        down({300, 300});
        move(Vec2{300, 300} + c.move);
        EXPECT_EQ(engine.eventSystem().dragging(), c.drags);
        up(Vec2{300, 300} + c.move);
        const bool began = std::find(log.begin(), log.end(), "begin") != log.end();
        EXPECT_EQ(began, c.drags);
        // Released over itself either way, so it is a click either way.
        EXPECT_NE(std::find(log.begin(), log.end(), "click"), log.end());
    }
}

TEST_F(UiTest, FirstDragCarriesTheWholeMovementSincePress) {
    Canvas& canvas = pixelCanvas(engine);
    auto& rec = imageAt(engine, "Target", canvas.gameObject(), {300, 300}, {200, 200}).addComponent<UiRecorder>();
    down({300, 300});
    move({302, 301});  // below the threshold: nothing yet
    // This move crosses the threshold. Its delta is counted from the press at (300, 300), giving
    // (10, 0); counted from the previous move it would be (8, -1), and a dragged element would lag
    // behind the pointer for the rest of the gesture.
    move({310, 300});
    move({315, 303});
    move({315, 303});  // no movement, no drag event
    move({305, 290});
    up({305, 290});
    // Five moves give three drag events: the first stays under the threshold and the fourth
    // repeats a position. The release adds none, since it happens where the last move ended.
    ASSERT_EQ(rec.deltas.size(), 3u);
    expectNear(rec.deltas[0], {10, 0});
    expectNear(rec.deltas[1], {5, 3});
    expectNear(rec.deltas[2], {-10, -13});
}

// The drag code's rule (anchoredPosition += delta / scaleFactor) keeps the element exactly
// under the pointer for both render modes and different screens.
struct MappingCase {
    const char* name;
    RenderMode mode;
    Vec2 screen;
};

// googletest finds this overload by argument-dependent lookup and prints the case's name in
// failures, instead of dumping the bytes of the struct.
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class UiMappingTest : public UiTest, public ::testing::WithParamInterface<MappingCase> {
protected:
    Canvas& makeCanvas() {
        // The screen size is set before the canvas exists, so the refresh below works out its
        // scale from the screen under test. The reference resolution keeps its default here,
        // unlike in pixelCanvas, so a canvas unit is not a pixel.
        engine.setScreenSize(GetParam().screen);
        GameObject& camObj = engine.createObject("Main Camera");
        camObj.setTag("MainCamera");
        // The camera stands off the origin on purpose: a mapping that forgot the camera's position
        // would still pass with a camera at x 0 and y 0.
        camObj.transform().setLocalPosition({3, -2, -10});
        auto& cam = camObj.addComponent<Camera>();
        cam.orthographicSize = 5;
        GameObject& o = engine.createObject("Canvas");
        auto& c = o.addComponent<Canvas>();
        c.renderMode = GetParam().mode;
        // The camera is assigned in overlay mode as well, so the overlay cases also prove that it
        // has no influence there.
        c.worldCamera = &cam;
        c.refresh();
        camera = &cam;
        return c;
    }
    Camera* camera = nullptr;
};

TEST_P(UiMappingTest, ScreenCanvasWorldRoundTrip) {
    Canvas& canvas = makeCanvas();
    const Vec2 screen = GetParam().screen;
    // The scale follows the screen's height against 1080. A 1280 x 720 screen gives 2/3 and a
    // canvas of 1920 x 1080 units; a 1000 x 1000 screen gives about 0.926 and a canvas of 1080 x
    // 1080.
    const float sf = screen.y / 1080;
    EXPECT_NEAR(canvas.scaleFactor, sf, 1e-6f);
    expectNear(canvas.size(), {screen.x / sf, 1080}, 1e-2f);
    expectNear(canvas.screenToCanvas(screen * 0.5f), {0, 0});
    expectNear(canvas.screenToCanvas({0, 0}), canvas.size() * -0.5f, 1e-2f);

    auto& rt = need<RectTransform>(canvas.gameObject());
    // The samples are two opposite corners, a fractional point and a point left of the screen. The
    // last one shows that the mapping is not clamped to the screen, which a drag leaving the
    // window relies on.
    for (Vec2 s : {Vec2{0, 0}, screen, Vec2{123.5f, 456.25f}, Vec2{-40, 900}}) {
        SCOPED_TRACE(testing::Message() << "screen " << s.x << "," << s.y);
        const Vec2 c = canvas.screenToCanvas(s);
        expectNear(c, (s - screen * 0.5f) * (1 / sf), 1e-2f);
        const Vec3 w = canvas.canvasToWorld(c);
        expectNear(canvas.worldToScreen(w), s);
        expectNear(canvas.screenToWorld(s).xy(), w.xy(), 1e-4f);
        if (GetParam().mode == RenderMode::ScreenSpaceCamera) {
            // World is ordinary world space: the camera agrees both ways.
            expectNear(camera->worldToScreen(w), s);
            expectNear(camera->screenToWorld({s.x, s.y, 0}).xy(), w.xy(), 1e-4f);
        } else {
            expectNear(w.xy(), s);  // overlay: world is screen pixels
        }
        // The game's route: screen -> point in the canvas rect (through the canvas's camera,
        // which an overlay canvas ignores) -> world through the canvas.
        Vec2 local;
        ASSERT_TRUE(screenPointToLocalPointInRectangle(rt, s, canvas.worldCamera.get(), local));
        expectNear(local, c, 1e-2f);
        expectNear(rt.transform().transformPoint({local.x, local.y, 0}).xy(), w.xy(), 1e-4f);
        Vec3 world;
        ASSERT_TRUE(screenPointToWorldPointInRectangle(rt, s, canvas.worldCamera.get(), world));
        expectNear(world.xy(), w.xy(), 1e-4f);
    }

    // An element's world position is meaningful: its centre shows where its anchors put it.
    GameObject& el = anchoredRect(engine, "Element", canvas.gameObject(), {300, -200}, {50, 50});
    // At 1280 x 720 the anchored (300, -200) is scaled by 2/3 to (200, -133.3) pixels from the
    // centre, so the element shows at about (840, 226.7).
    expectNear(canvas.worldToScreen(el.transform().position()), screen * 0.5f + Vec2{300, -200} * sf);
}

TEST_P(UiMappingTest, DraggedElementStaysUnderThePointer) {
    Canvas& canvas = makeCanvas();
    const Vec2 screen = GetParam().screen;
    GameObject& el = anchoredRect(engine, "Piece", canvas.gameObject(), {0, 0}, {200, 200});
    el.addComponent<Image>();
    auto& dragger = el.addComponent<UiDragger>();
    const Vec2 start = screen * 0.5f + Vec2{10, -5};  // grabbed off-centre
    // The grab offset is (10, -5) pixels, since the piece starts at the centre of the screen. The
    // position plus this offset must equal the pointer after each drag step, so the checks hold
    // for a piece gripped away from its pivot.
    const Vec2 grab = start - canvas.worldToScreen(el.transform().position());
    down(start);
    move({start.x + 3, start.y});  // below the drag threshold: nothing moves yet
    expectNear(canvas.worldToScreen(el.transform().position()) + grab, start, 2e-3f);
    const std::vector<Vec2> path{{start.x + 40, start.y + 7}, {start.x - 25, start.y + 60},
                                 {start.x + 101.5f, start.y - 33.25f}};
    for (Vec2 p : path) {
        move(p);
        // The first pass holds because the first delta is the full (40, 7) from the press. Had the
        // 3 pixels under the threshold been dropped, the piece would trail by that much on each
        // step. The later passes show that the summed deltas do not drift apart from the pointer.
        expectNear(canvas.worldToScreen(el.transform().position()) + grab, p, 2e-3f);
    }
    up(path.back());
    ASSERT_FALSE(dragger.deltas.empty());
    expectNear(dragger.deltas.front(), Vec2{40, 7});  // the 3-pixel move was below the threshold
}

TEST_P(UiMappingTest, ScreenResizeKeepsElementsWhereTheirAnchorsPutThem) {
    Canvas& canvas = makeCanvas();
    GameObject& corner = engine.createObject("Corner", &canvas.gameObject());
    auto& rt = corner.addComponent<RectTransform>();
    // With anchors and pivot both in the top-right corner, the anchored position is the distance
    // of the rect's own corner from the canvas corner, whatever the canvas size.
    rt.anchorMin = rt.anchorMax = rt.pivot = {1, 1};
    rt.sizeDelta = {100, 100};
    rt.setAnchoredPosition({-20, -30});
    // Corner 0 is the bottom left and corner 2 the top right. The lambda asks for the corners
    // again on each call, so it sees the layout after the resize too.
    auto topRightOnScreen = [&] { return canvas.worldToScreen(rt.worldCorners()[2]); };
    const float sf = canvas.scaleFactor;
    expectNear(topRightOnScreen(), GetParam().screen - Vec2{20, 30} * sf, 2e-3f);
    // The new screen has another shape: 1280 x 720 becomes 900 x 1280, which changes the scale
    // factor from 0.667 to about 1.185, and 1000 x 1000 becomes 1250 x 1000, which changes the
    // width alone.
    const Vec2 other{GetParam().screen.y * 1.25f, GetParam().screen.x};
    engine.setScreenSize(other);
    // No refresh is called here: the canvas has to notice the new screen size during an ordinary
    // frame.
    frame();
    expectNear(rt.anchoredPosition(), {-20, -30}, 1e-3f);
    expectNear(topRightOnScreen(), other - Vec2{20, 30} * canvas.scaleFactor, 2e-3f);
}

// Both render modes run on a wide and on a square screen, so a mix-up of width and height cannot
// hide. googletest allows just letters, digits and underscores in these names and needs them to be
// unique.
INSTANTIATE_TEST_SUITE_P(Modes, UiMappingTest,
                         ::testing::Values(MappingCase{"Overlay1280x720", RenderMode::ScreenSpaceOverlay, {1280, 720}},
                                           MappingCase{"Overlay1000x1000", RenderMode::ScreenSpaceOverlay, {1000, 1000}},
                                           MappingCase{"Camera1280x720", RenderMode::ScreenSpaceCamera, {1280, 720}},
                                           MappingCase{"Camera1000x1000", RenderMode::ScreenSpaceCamera, {1000, 1000}}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- clicks ----------------------------------------------------------------------------------

TEST_F(UiTest, ButtonClicksOnlyOnPressAndReleaseOverItWhileInteractable) {
    // The pointers refer to objects of one case's engine and are good for that case alone; the
    // mid-gesture hooks may even destroy what they point to.
    struct Scene {
        GameObject* group;
        Button* a;
        Button* b;
    };
    struct Case {
        const char* name;
        std::function<void(Scene&)> setup;
        Vec2 press, release;
        std::vector<int> expected;
        std::function<void(Engine&, Scene&)> midGesture = nullptr;
    };
    // The buttons are 100 pixels square, so A covers 150 to 250 on both axes. The release at A +
    // (40, -40) is still inside and counts as a click, although the pointer travelled further than
    // a tap would.
    const Vec2 A{200, 200}, B{600, 200}, nowhere{1000, 600};
    const std::vector<Case> cases{
        {"press and release on A", [](Scene&) {}, A, A, {1}},
        {"press and release on B", [](Scene&) {}, B, B, {2}},
        {"released on nothing", [](Scene&) {}, A, nowhere, {}},
        {"released on the other button", [](Scene&) {}, A, B, {}},
        {"pressed on nothing, released on A", [](Scene&) {}, nowhere, A, {}},
        {"released elsewhere on A", [](Scene&) {}, A, A + Vec2{40, -40}, {1}},
        {"not interactable", [](Scene& s) { s.a->interactable = false; }, A, A, {}},
        {"button disabled", [](Scene& s) { s.a->setEnabled(false); }, A, A, {}},
        {"group not interactable", [](Scene& s) { need<CanvasGroup>(*s.group).interactable = false; }, A, A, {}},
        {"group blocks no rays", [](Scene& s) { need<CanvasGroup>(*s.group).blocksRaycasts = false; }, A, A, {}},
        {"disabled group has no say", [](Scene& s) {
             // The group is first set to refuse interaction and then disabled. A click still
             // expected after that proves that a disabled group's settings are ignored.
             auto& g = need<CanvasGroup>(*s.group);
             g.interactable = false;
             g.setEnabled(false);
         }, A, A, {1}},
        {"made not interactable mid-press", [](Scene&) {}, A, A, {},
         [](Engine&, Scene& s) { s.a->interactable = false; }},
        {"deactivated mid-press", [](Scene&) {}, A, A, {},
         [](Engine&, Scene& s) { s.a->gameObject().setActive(false); }},
        {"destroyed mid-press", [](Scene&) {}, A, A, {}, [](Engine& e, Scene& s) { e.destroy(s.a->gameObject()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        Canvas& canvas = pixelCanvas(e);
        GameObject& counterObj = e.createObject("Counter");
        auto& counter = counterObj.addComponent<ClickCounter>();
        GameObject& group = rectAt(e, "Group", canvas.gameObject(), {640, 360}, {1280, 720});
        group.addComponent<CanvasGroup>();
        auto makeButton = [&](const char* name, Vec2 at, int id) {
            // The parent is the group, not the canvas, so imageAt takes an anchored position. The
            // group is centred on the screen, so subtracting (640, 360) puts the button back at
            // the wanted screen point: A at (200, 200) becomes (-440, -160).
            GameObject& o = imageAt(e, name, group, at + Vec2{-640, -360}, {100, 100});
            auto& b = o.addComponent<Button>();
            b.onClick.push_back(bindingTo(counterObj, "hit", id));
            return &b;
        };
        // Braced initialisers are evaluated from left to right, so A is created before B in the
        // hierarchy.
        Scene s{&group, makeButton("A", A, 1), makeButton("B", B, 2)};
        c.setup(s);
        e.pointerDown(c.press);
        e.runFrameSeconds(1.0 / 60);
        if (c.midGesture) {
            c.midGesture(e, s);
            // The change gets a frame of its own between press and release, so the click has to be
            // judged by the state at release. After the destroy case the button is gone and the
            // scene's pointer to it must not be used any more.
            e.runFrameSeconds(1.0 / 60);
        }
        e.pointerUp(c.release);
        e.runFrameSeconds(1.0 / 60);
        EXPECT_EQ(counter.hits, c.expected);
    }
}

TEST_F(UiTest, ClickListenersRunAndStopWithTheirOwner) {
    Canvas& canvas = pixelCanvas(engine);
    auto& button = imageAt(engine, "Button", canvas.gameObject(), {200, 200}, {100, 100}).addComponent<Button>();
    GameObject& owner = engine.createObject("Owner");
    auto& ownerComp = owner.addComponent<ClickCounter>();
    int free = 0, owned = 0;
    button.clickListeners.add([&] { ++free; });
    // The second argument ties the listener to a component. Both counters rise on the first tap;
    // once the owner is destroyed and a frame has passed, the second tap reaches only the listener
    // without an owner, which gives 2 and 1.
    button.clickListeners.add([&] { ++owned; }, &ownerComp);
    tap({200, 200});
    engine.destroy(owner);
    frame();
    tap({200, 200});
    EXPECT_EQ(free, 2);
    EXPECT_EQ(owned, 1);
    EXPECT_FALSE(button.isPressed());
}

// ---- hit testing and order -----------------------------------------------------------------

TEST_F(UiTest, CanvasGroupsDecideWhatTakesTheRay) {
    struct Case {
        const char* name;
        std::function<void(Engine&, GameObject& top)> setup;
        const char* expected;
    };
    // Each setup starts from the same scene, Top over Bottom at one point, and changes what Top or
    // the holder above it says about rays. Bottom is outside the holder, so a group placed there
    // cannot affect it.
    const std::vector<Case> cases{
        {"top takes it", [](Engine&, GameObject&) {}, "Top"},
        {"group over top blocks no rays", [](Engine&, GameObject& top) {
             top.parent()->addComponent<CanvasGroup>().blocksRaycasts = false;
         }, "Bottom"},
        {"an invisible group still blocks", [](Engine&, GameObject& top) {
             // Alpha concerns drawing and blocksRaycasts concerns hits: a fully transparent group
             // still stops the pointer.
             top.parent()->addComponent<CanvasGroup>().alpha = 0;
         }, "Top"},
        {"not interactable still blocks", [](Engine&, GameObject& top) {
             top.parent()->addComponent<CanvasGroup>().interactable = false;
         }, "Top"},
        {"a group that ignores its parents", [](Engine&, GameObject& top) {
             top.parent()->addComponent<CanvasGroup>().blocksRaycasts = false;
             // The group on Top itself cuts it off from the holder's group, so the false set one
             // line earlier no longer reaches it and its own default of blocking rays applies.
             top.addComponent<CanvasGroup>().ignoreParentGroups = true;
         }, "Top"},
        {"a disabled group", [](Engine&, GameObject& top) {
             auto& g = top.parent()->addComponent<CanvasGroup>();
             g.blocksRaycasts = false;
             g.setEnabled(false);
         }, "Top"},
        {"raycastTarget off", [](Engine&, GameObject& top) { need<Image>(top).raycastTarget = false; }, "Bottom"},
        {"graphic disabled", [](Engine&, GameObject& top) { need<Image>(top).setEnabled(false); }, "Bottom"},
        {"top inactive", [](Engine&, GameObject& top) { top.setActive(false); }, "Bottom"},
        {"top destroyed this frame", [](Engine& e, GameObject& top) { e.destroy(top); }, "Bottom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        Canvas& canvas = pixelCanvas(e);
        imageAt(e, "Bottom", canvas.gameObject(), {400, 400}, {200, 200});
        GameObject& holder = rectAt(e, "Holder", canvas.gameObject(), {640, 360}, {1280, 720});
        // The holder is centred at (640, 360), so (-240, 40) places Top at the screen point (400,
        // 400), exactly over the middle of Bottom.
        GameObject& top = imageAt(e, "Top", holder, {-240, 40}, {100, 100});
        c.setup(e, top);
        // The ray is cast with no frame after the setup, so the changes must count at once. That
        // includes the destroy, which is still pending at this point.
        EXPECT_EQ(nameOf(e.eventSystem().raycast({400, 400})), c.expected);
    }
}

// A bar's frame larger than the mask window it sits in: left out of the mask, it is drawn and
// hit whole; a maskable graphic beside it is still cut to the window.
TEST_F(UiTest, AGraphicThatIsNotMaskableIsLeftOutOfTheMasksAbove) {
    for (const bool maskable : {true, false}) {
        SCOPED_TRACE(maskable ? "maskable" : "not maskable");
        Engine e;
        Canvas& canvas = pixelCanvas(e);
        GameObject& outer = rectAt(e, "Outer", canvas.gameObject(), {640, 360}, {600, 600});
        outer.addComponent<RectMask2D>();
        GameObject& window = rectAt(e, "Window", outer, {0, 0}, {200, 200});
        window.addComponent<RectMask2D>();
        // The window covers x 540 to 740 and y 260 to 460. The frame reaches 200 pixels from the
        // centre and so sticks out on all sides, while the icon, centred 150 above the middle and
        // 60 high, lies wholly outside the window.
        GameObject& frame = imageAt(e, "Frame", window, {0, 0}, {400, 400});
        need<Image>(frame).maskable = maskable;
        imageAt(e, "Icon", window, {0, 150}, {60, 60});
        const UiDrawList list = UiDrawList::build(e);
        ASSERT_EQ(list.elements().size(), 2u);
        // Elements are listed in drawing order, the frame before the icon. A null clip means no
        // mask applies, so an unmaskable frame escapes the outer mask as well as the window.
        EXPECT_EQ(list.elements()[0].clip == nullptr, !maskable) << "the frame's clip";
        ASSERT_NE(list.elements()[1].clip, nullptr) << "the icon is still clipped";
        // With two masks above the icon, the clip's own rect is that of the nearest one.
        EXPECT_EQ(list.elements()[1].clip->rect, window.getComponent<RectTransform>());
        // Outside the window, on the frame: only an unmasked frame takes the ray; the icon out
        // there is cut off either way.
        EXPECT_EQ(nameOf(e.eventSystem().raycast({640 + 150, 360})), maskable ? "(nothing)" : "Frame");
        EXPECT_EQ(nameOf(e.eventSystem().raycast({640, 360 + 150})), maskable ? "(nothing)" : "Frame");
        EXPECT_EQ(nameOf(e.eventSystem().raycast({640, 360})), "Frame");
    }
}

TEST_F(UiTest, CanvasGroupAlphaMultipliesDownTheChain) {
    Canvas& canvas = pixelCanvas(engine);
    GameObject& outer = rectAt(engine, "Outer", canvas.gameObject(), {640, 360}, {400, 400});
    outer.addComponent<CanvasGroup>().alpha = 0.5f;
    GameObject& inner = rectAt(engine, "Inner", outer, {0, 0}, {100, 100});
    auto& innerGroup = inner.addComponent<CanvasGroup>();
    innerGroup.alpha = 0.5f;
    auto& img = inner.addComponent<Image>();
    img.color.a = 0.8f;
    // The list is built anew on each call, so it shows the groups as they are then. Anything but
    // exactly one element returns -1, which cannot match an expected alpha.
    auto drawnAlpha = [&] {
        const UiDrawList list = UiDrawList::build(engine);
        return list.elements().size() == 1 ? list.elements()[0].groupAlpha : -1.0f;
    };
    // The colour's alpha and both groups multiply: 0.8 x 0.5 x 0.5 = 0.2, with the group on the
    // image's own object counted too. The draw list keeps the groups' share apart, 0.5 x 0.5 =
    // 0.25. Once the inner group ignores its parents, the results are 0.4 and 0.5.
    EXPECT_NEAR(img.effectiveAlpha(), 0.2f, 1e-6f);
    EXPECT_NEAR(drawnAlpha(), 0.25f, 1e-6f);  // the renderer's view agrees
    innerGroup.ignoreParentGroups = true;
    EXPECT_NEAR(img.effectiveAlpha(), 0.4f, 1e-6f);
    EXPECT_NEAR(drawnAlpha(), 0.5f, 1e-6f);
}

TEST_F(UiTest, TopmostIsWhatIsDrawnLast) {
    struct Case {
        const char* name;
        std::function<void(Engine&)> build;
        const char* expected;
    };
    const Vec2 P{500, 300};
    // The cases go from the weakest rule to the strongest. Within a canvas a child covers its
    // parent and a later sibling covers an earlier one with its children; between canvases the
    // higher sortingOrder wins and creation order breaks a tie; an overlay canvas lies over a
    // camera canvas whatever their orders.
    const std::vector<Case> cases{
        {"later sibling", [P](Engine& e) {
             Canvas& c = pixelCanvas(e);
             imageAt(e, "First", c.gameObject(), P, {100, 100});
             imageAt(e, "Second", c.gameObject(), P, {100, 100});
         }, "Second"},
        {"child over its parent", [P](Engine& e) {
             Canvas& c = pixelCanvas(e);
             GameObject& parent = imageAt(e, "Parent", c.gameObject(), P, {300, 300});
             imageAt(e, "Child", parent, {0, 0}, {50, 50});
         }, "Child"},
        {"later sibling over an earlier one's child", [P](Engine& e) {
             Canvas& c = pixelCanvas(e);
             GameObject& parent = imageAt(e, "Parent", c.gameObject(), P, {300, 300});
             imageAt(e, "Child", parent, {0, 0}, {50, 50});
             imageAt(e, "Sibling", c.gameObject(), P, {100, 100});
         }, "Sibling"},
        {"higher sortingOrder beats hierarchy", [P](Engine& e) {
             imageAt(e, "High", pixelCanvas(e, "C1", 5).gameObject(), P, {100, 100});
             imageAt(e, "Low", pixelCanvas(e, "C2", 0).gameObject(), P, {100, 100});
         }, "High"},
        {"same sortingOrder: later canvas", [P](Engine& e) {
             imageAt(e, "Early", pixelCanvas(e, "C1", 2).gameObject(), P, {100, 100});
             imageAt(e, "Late", pixelCanvas(e, "C2", 2).gameObject(), P, {100, 100});
         }, "Late"},
        {"overlay over a camera canvas", [P](Engine& e) {
             imageAt(e, "Overlay", pixelCanvas(e, "C1", -10).gameObject(), P, {100, 100});
             auto& cam = e.createObject("Cam").addComponent<Camera>();
             Canvas& c2 = pixelCanvas(e, "C2", 10);
             c2.renderMode = RenderMode::ScreenSpaceCamera;
             c2.worldCamera = &cam;
             // pixelCanvas has already refreshed this canvas in its default mode, so it is
             // refreshed again after the switch to the camera, before anything is placed on it.
             c2.refresh();
             imageAt(e, "OnCamera", c2.gameObject(), P, {100, 100});
         }, "Overlay"},
        {"nested canvas sorts with its root", [P](Engine& e) {
             Canvas& c = pixelCanvas(e, "C1", 3);
             GameObject& nested = rectAt(e, "Nested", c.gameObject(), {640, 360}, {1280, 720});
             // Without overrideSorting the -100 has no effect: the nested canvas sorts with its
             // root at 3 and beats the other canvas at 1.
             nested.addComponent<Canvas>().sortingOrder = -100;
             imageAt(e, "InNested", nested, P - Vec2{640, 360}, {100, 100});
             imageAt(e, "Other", pixelCanvas(e, "C2", 1).gameObject(), P, {100, 100});
         }, "InNested"},
        {"nested canvas overriding its sorting", [P](Engine& e) {
             Canvas& c = pixelCanvas(e, "C1", 3);
             GameObject& nested = rectAt(e, "Nested", c.gameObject(), {640, 360}, {1280, 720});
             auto& n = nested.addComponent<Canvas>();
             n.sortingOrder = -100;
             // With this flag the -100 counts, so the same nested canvas now falls below the one
             // at 1 and the expected answer turns round.
             n.overrideSorting = true;
             imageAt(e, "InNested", nested, P - Vec2{640, 360}, {100, 100});
             imageAt(e, "Other", pixelCanvas(e, "C2", 1).gameObject(), P, {100, 100});
         }, "Other"},
        {"a disabled canvas takes nothing", [P](Engine& e) {
             imageAt(e, "Below", pixelCanvas(e, "C1", 0).gameObject(), P, {100, 100});
             Canvas& c2 = pixelCanvas(e, "C2", 9);
             imageAt(e, "Hidden", c2.gameObject(), P, {100, 100});
             c2.setEnabled(false);
         }, "Below"},
        {"not under a canvas is not UI", [P](Engine& e) {
             GameObject& loose = e.createObject("Loose");
             // There is no canvas above this object, so it takes no ray even though its position
             // is given as the very point that is tested.
             loose.addComponent<RectTransform>().setAnchoredPosition(P);
             loose.addComponent<Image>();
         }, "(nothing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        c.build(e);
        EXPECT_EQ(nameOf(e.eventSystem().raycast(P)), c.expected);
        const auto all = e.eventSystem().raycastAll(P);
        // The list may be empty, as for the loose image, and front() on an empty vector is
        // undefined. Otherwise its first entry has to agree with the single ray cast.
        if (!all.empty()) {
            EXPECT_EQ(all.front(), e.eventSystem().raycast(P));
        }
    }
}

TEST_F(UiTest, HitTestWorksInTheRotatedAndScaledRect) {
    struct Case {
        const char* name;
        float parentScale, rotation, scale;
        Vec2 offset;  // from the element's centre, screen pixels
        bool hit;
    };
    // A 200x20 bar at (640, 360).
    const std::vector<Case> cases{
        {"plain, along", 1, 0, 1, {90, 0}, true},
        {"plain, across", 1, 0, 1, {0, 15}, false},
        {"turned 90, along the old axis", 1, 90, 1, {90, 0}, false},
        {"turned 90, along the new axis", 1, 90, 1, {0, 90}, true},
        {"turned 45, on the diagonal", 1, 45, 1, {60, 60}, true},
        {"turned 45, off the diagonal", 1, 45, 1, {60, -60}, false},
        {"scaled 2", 1, 0, 2, {190, 0}, true},
        {"scaled 2, beyond", 1, 0, 2, {210, 0}, false},
        {"parent scaled 0.5", 0.5f, 0, 1, {60, 0}, false},
        {"parent scaled 0.5, inside", 0.5f, 0, 1, {40, 0}, true},
        {"zero scale", 1, 0, 0, {0, 0}, false},
    };
    // Unscaled, the bar reaches 100 pixels along its length and 10 across. Turned by 45 degrees,
    // the offset (60, 60) lies about 85 along it and hits, while (60, -60) lies 85 across it and
    // misses. A parent scale of 0.5 halves the reach to 50, so 40 hits and 60 misses. A scale of
    // zero leaves no area, and even the centre misses.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        Canvas& canvas = pixelCanvas(e);
        // The holder is much smaller than the bar and carries no mask, so its size does not limit
        // the hits; it is here to pass its scale down.
        GameObject& holder = rectAt(e, "Holder", canvas.gameObject(), {640, 360}, {10, 10});
        holder.transform().setLocalScale({c.parentScale, c.parentScale, 1});
        GameObject& bar = imageAt(e, "Bar", holder, {0, 0}, {200, 20});
        bar.transform().setLocalEulerAngles({0, 0, c.rotation});
        bar.transform().setLocalScale({c.scale, c.scale, 1});
        EXPECT_EQ(e.eventSystem().raycast(Vec2{640, 360} + c.offset) != nullptr, c.hit);
    }
}

// ---- destroyed and deactivated targets -------------------------------------------------------

TEST_F(UiTest, TargetsGoneMidGestureAreSkipped) {
    Canvas& canvas = pixelCanvas(engine);
    GameObject& o = imageAt(engine, "Target", canvas.gameObject(), {300, 300}, {100, 100});
    auto& rec = o.addComponent<UiRecorder>();
    std::vector<std::string> log;
    rec.log = &log;
    down({300, 300});
    move({320, 300});
    o.setActive(false);
    move({330, 300});  // hidden: skipped
    o.setActive(true);
    move({340, 300});  // back: drags again, delta since the last drag event
    ASSERT_EQ(rec.deltas.size(), 2u);
    // The last delivered drag was at 320 and the next one at 340, so the delta is 20. The step to
    // 330, made while the target was hidden, is carried over and not lost.
    expectNear(rec.deltas[1], {20, 0});
    // The recorder goes away with its object, so its deltas were checked above. After this, only
    // the log is read, which belongs to the test.
    engine.destroy(o);
    move({350, 300});  // destroy is pending this frame: skipped
    up({350, 300});
    // A destroyed target gets neither "up" nor "end", so the log stops at the second drag.
    // Handlers cannot count on a closing event when their object goes away in the middle of a
    // gesture.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "begin", "drag", "drag"}));
    EXPECT_FALSE(engine.eventSystem().pressed());
    // The event system is ready for the next gesture.
    GameObject& next = imageAt(engine, "Next", canvas.gameObject(), {300, 300}, {100, 100});
    auto& rec2 = next.addComponent<UiRecorder>();
    rec2.log = &log;
    rec2.id = "next";
    tap({300, 300});
    EXPECT_EQ(log.back(), "next.click");
}

// ---- controls ------------------------------------------------------------------------------------

TEST_F(UiTest, SliderClampsToItsRange) {
    struct Case {
        float min, max;
        bool whole;
        float input, expected;
    };
    // With whole numbers the result must be whole and still inside the range: in 0.5 to 2.5 an
    // input of 2.6 gives 2, since 3 would be outside, and an input of 0 gives 1. Limits in the
    // wrong order, 5 and 1, act as the range from 1 to 5.
    const std::vector<Case> cases{
        {0, 1, false, -0.5f, 0},   {0, 1, false, 1.5f, 1},     {0, 1, false, 0.25f, 0.25f},
        {-10, 10, false, -20, -10}, {-10, 10, false, 7.5f, 7.5f}, {2, 5, true, 3.4f, 3},
        {2, 5, true, 3.6f, 4},     {2, 5, true, 10, 5},        {0.5f, 2.5f, true, 2.6f, 2},
        {0.5f, 2.5f, true, 0, 1},  {5, 1, false, 3, 3},        {5, 1, false, 10, 5},
        {0, 1, false, NAN, 0.4f},  // not a number: ignored
    };
    Canvas& canvas = pixelCanvas(engine);
    auto& slider = rectAt(engine, "Slider", canvas.gameObject(), {640, 360}, {200, 20}).addComponent<Slider>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "] whole " << c.whole << " input " << c.input);
        // The limits are written as plain fields because setMinValue and setMaxValue can move the
        // value themselves, and here setValue is under test. The start of 0.4 is what the
        // not-a-number case expects to find unchanged.
        slider.minValue = c.min;
        slider.maxValue = c.max;
        slider.wholeNumbers = c.whole;
        slider.setValueWithoutNotify(0.4f);
        slider.setValue(c.input);
        EXPECT_FLOAT_EQ(slider.value(), c.expected);
    }
}

TEST_F(UiTest, SliderNotifiesOnlyOnChange) {
    Canvas& canvas = pixelCanvas(engine);
    GameObject& counterObj = engine.createObject("Counter");
    auto& counter = counterObj.addComponent<ClickCounter>();
    auto& slider = rectAt(engine, "Slider", canvas.gameObject(), {640, 360}, {200, 20}).addComponent<Slider>();
    slider.onValueChanged.push_back(bindingTo(counterObj, "value"));
    std::vector<float> heard;
    slider.valueListeners.add([&](float v) { heard.push_back(v); });
    slider.setValue(0.5f);
    slider.setValue(0.5f);               // same value
    slider.setValueWithoutNotify(0.7f);  // silent
    slider.setValue(2);                  // clamps to 1
    slider.setValue(5);                  // still 1
    slider.setMaxValue(0.5f);            // the range moves the value
    slider.setMinValue(0);               // no change
    // Seven calls give three notifications: 0 to 0.5, then 0.7 to 1, then 1 to 0.5 when the
    // maximum drops. The silent 0.7 still counts as the old value, so the later clamped 1 is a
    // change. The content binding and the code listener must hear the same list.
    EXPECT_EQ(counter.values, (std::vector<float>{0.5f, 1, 0.5f}));
    EXPECT_EQ(heard, counter.values);
}

TEST_F(UiTest, SliderContentValueIsTidiedWhenItWakesWithoutNotifying) {
    GameObject& counterObj = engine.createObject("Counter");
    auto& counter = counterObj.addComponent<ClickCounter>();
    Canvas& canvas = pixelCanvas(engine);
    auto staged = engine.createDetached("Slider");
    auto& slider = staged->addComponent<Slider>();
    const ClassInfo& info = slider.classInfo();
    // Setting a field returns an error text, and an empty one means the value was accepted. An
    // assertion stops the test here, since the later checks mean nothing if a field was refused.
    ASSERT_EQ(info.field("maxValue")->set(slider, 10, {}), "");
    ASSERT_EQ(info.field("wholeNumbers")->set(slider, true, {}), "");
    ASSERT_EQ(info.field("value")->set(slider, 42.7, {}), "");
    // The binding is attached before the object joins the scene, so a notification sent while
    // waking would be caught by the empty-list check at the end.
    slider.onValueChanged.push_back(bindingTo(counterObj, "value"));
    // Joining the scene is where the stored 42.7 is brought into range. The maximum of 10 cuts it
    // to 10, and the field read back must agree with value(), so a saved scene would hold the
    // tidied number.
    engine.adopt(std::move(staged), &canvas.gameObject());
    EXPECT_FLOAT_EQ(slider.value(), 10);
    EXPECT_EQ(info.field("value")->get(slider), Json(10.0));
    EXPECT_TRUE(counter.values.empty());
}

// A slider as content builds it: background, fill area with fill, handle slide area with handle.
struct SliderScene {
    // The pointers are borrowed from the engine's scene and stay good only while those objects
    // live.
    Slider* slider;
    RectTransform* fill;
    RectTransform* handle;
};

SliderScene buildSlider(Engine& e, GameObject& canvas, SliderDirection dir) {
    GameObject& root = rectAt(e, "Slider", canvas, {640, 360}, {200, 20});
    root.addComponent<Image>();
    // Anchors on the parent's opposite corners with a zero sizeDelta make the rect fill its
    // parent. The return type is spelled out because a lambda would otherwise return the object by
    // value.
    auto stretch = [&](const char* name, GameObject& parent) -> GameObject& {
        GameObject& o = e.createObject(name, &parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchorMin = {0, 0};
        rt.anchorMax = {1, 1};
        rt.sizeDelta = {0, 0};
        rt.setAnchoredPosition({0, 0});
        return o;
    };
    GameObject& fillArea = stretch("Fill Area", root);
    GameObject& fill = stretch("Fill", fillArea);
    fill.addComponent<Image>();
    GameObject& slideArea = stretch("Handle Slide Area", root);
    GameObject& handle = e.createObject("Handle", &slideArea);
    auto& hrt = handle.addComponent<RectTransform>();
    hrt.sizeDelta = {20, 0};
    handle.addComponent<Image>();
    auto& s = root.addComponent<Slider>();
    s.direction = dir;
    s.fillRect = &need<RectTransform>(fill);
    s.handleRect = &hrt;
    // The value is set last, when the direction and both rects are known, because setting it also
    // places the fill and the handle.
    s.setValueWithoutNotify(0);
    return {&s, &need<RectTransform>(fill), &hrt};
}

TEST_F(UiTest, DraggingOnTheSliderSetsItsValueFromThePointer) {
    struct Case {
        const char* name;
        SliderDirection dir;
        float max;
        bool whole;
        Vec2 press;
        float afterPress;
        Vec2 dragTo;
        float afterDrag;
    };
    // The track runs from x 540 to 740 (or y 260..460 for the vertical ones).
    const std::vector<Case> cases{
        {"left to right", SliderDirection::LeftToRight, 1, false, {590, 360}, 0.25f, {690, 362}, 0.75f},
        {"past the end", SliderDirection::LeftToRight, 1, false, {540, 360}, 0, {900, 360}, 1},
        {"right to left", SliderDirection::RightToLeft, 1, false, {590, 360}, 0.75f, {700, 365}, 0.2f},
        {"whole numbers", SliderDirection::LeftToRight, 4, true, {660, 360}, 2, {735, 360}, 4},
    };
    // The track is 200 pixels long and starts at 540, so a press at 590 is a quarter of the way:
    // 0.25, or 0.75 from right to left. With whole numbers up to 4, the press at 660 gives 0.6 x 4
    // = 2.4, rounded to 2, and 735 gives 3.9, rounded to 4. A pointer at 900 is past the end and
    // gives the maximum.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        Canvas& canvas = pixelCanvas(e);
        SliderScene s = buildSlider(e, canvas.gameObject(), c.dir);
        s.slider->maxValue = c.max;
        s.slider->wholeNumbers = c.whole;
        e.pointerDown(c.press);
        e.runFrameSeconds(1.0 / 60);
        EXPECT_FLOAT_EQ(s.slider->value(), c.afterPress);
        e.pointerMove(c.dragTo);
        e.runFrameSeconds(1.0 / 60);
        EXPECT_FLOAT_EQ(s.slider->value(), c.afterDrag);
        e.pointerUp(c.dragTo);
        e.runFrameSeconds(1.0 / 60);
        // The handle sits where the value says, the fill covers the value's share.
        const float t = s.slider->normalizedValue();
        // From right to left the value is measured from the other end: 0.2 puts the handle at 540
        // + 200 x 0.8 = 700. The fill's width is the same in both directions, 40 pixels here, so
        // its check uses the unmirrored value.
        const float shown = c.dir == SliderDirection::RightToLeft ? 1 - t : t;
        const Vec2 handleCentre = canvas.worldToScreen(s.handle->transform().position());
        EXPECT_NEAR(handleCentre.x, 540 + 200 * shown, 1e-3f);
        const auto corners = s.fill->worldCorners();
        EXPECT_NEAR(corners[2].x - corners[0].x, 200 * t, 1e-3f);
    }
}

TEST_F(UiTest, GrabbingTheSliderHandleOffCentreDoesNotJump) {
    Canvas& canvas = pixelCanvas(engine);
    SliderScene s = buildSlider(engine, canvas.gameObject(), SliderDirection::LeftToRight);
    s.slider->setValueWithoutNotify(0.5f);
    down({646, 360});  // 6 px right of the handle's centre at 640
    // The pointer alone would read as 106 / 200 = 0.53. Because the press lands on the handle, its
    // distance of 6 pixels from the centre is kept and taken off again: the move to 696 counts as
    // 690, which is 150 / 200 = 0.75.
    EXPECT_FLOAT_EQ(s.slider->value(), 0.5f);
    move({696, 360});
    EXPECT_FLOAT_EQ(s.slider->value(), 0.75f);
    up({696, 360});
}

TEST_F(UiTest, ScrollbarClampsValueAndSize) {
    struct Case {
        float value, size;
        float expectedValue, expectedSize;
    };
    const std::vector<Case> cases{
        {-1, 0.2f, 0, 0.2f}, {2, 0.2f, 1, 0.2f}, {0.3f, 1.5f, 0.3f, 1}, {0.3f, -0.5f, 0.3f, 0}, {0.5f, 0.5f, 0.5f, 0.5f},
    };
    Canvas& canvas = pixelCanvas(engine);
    GameObject& counterObj = engine.createObject("Counter");
    auto& counter = counterObj.addComponent<ClickCounter>();
    GameObject& bar = rectAt(engine, "Scrollbar", canvas.gameObject(), {640, 360}, {200, 20});
    // The handle has no size of its own, so its extent comes from the anchors that the scrollbar
    // sets.
    GameObject& handle = rectAt(engine, "Handle", bar, {0, 0}, {0, 0});
    auto& sb = bar.addComponent<Scrollbar>();
    sb.handleRect = &need<RectTransform>(handle);
    sb.onValueChanged.push_back(bindingTo(counterObj, "value"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " / " << c.size);
        sb.setSize(c.size);
        sb.setValue(c.value);
        EXPECT_FLOAT_EQ(sb.value(), c.expectedValue);
        EXPECT_FLOAT_EQ(sb.size(), c.expectedSize);
    }
    // Notified only when the value changed: (0 from 0), 1, 0.3, (0.3), 0.5.
    EXPECT_EQ(counter.values, (std::vector<float>{1, 0.3f, 0.5f}));
    sb.setSize(0.2f);
    sb.setValueWithoutNotify(0.5f);
    // A size of 0.2 leaves 0.8 of the track to travel. Half of that puts the handle's start at
    // 0.4, and its end follows 0.2 later at 0.6.
    EXPECT_FLOAT_EQ(sb.handleRect->anchorMin.x, 0.4f);
    EXPECT_FLOAT_EQ(sb.handleRect->anchorMax.x, 0.6f);
}

TEST_F(UiTest, FillAmountStaysInRange) {
    struct Case {
        float input, expected;
    };
    const std::vector<Case> cases{{-1, 0}, {0, 0}, {0.3f, 0.3f}, {1, 1}, {2, 1}, {NAN, 1}};
    Canvas& canvas = pixelCanvas(engine);
    auto& img = need<Image>(imageAt(engine, "Img", canvas.gameObject(), {0, 0}, {10, 10}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Starting from 1 makes the clamp to 0 a real change. It also fixes what the not-a-number
        // case must keep, since such an input is ignored.
        img.setFillAmount(1);
        img.setFillAmount(c.input);
        EXPECT_FLOAT_EQ(img.fillAmount(), c.expected);
    }
    // Content writing an odd value: readers see it clamped, and it is tidied on waking.
    auto staged = engine.createDetached("Staged");
    auto& si = staged->addComponent<Image>();
    ASSERT_EQ(si.classInfo().field("fillAmount")->set(si, 5, {}), "");
    // The object has not woken yet, so this value comes from a getter that clamps what it reads.
    // Once the object is adopted, the field itself must read 1 as well.
    EXPECT_FLOAT_EQ(si.fillAmount(), 1);
    engine.adopt(std::move(staged), &canvas.gameObject());
    EXPECT_EQ(si.classInfo().field("fillAmount")->get(si), Json(1.0));
}

TEST_F(UiTest, SetNativeSizeUsesTheSpriteSizeWhenKnown) {
    Canvas& canvas = pixelCanvas(engine);
    GameObject& o = rectAt(engine, "Img", canvas.gameObject(), {0, 0}, {10, 10});
    auto& rt = need<RectTransform>(o);
    // The anchors are stretched first so that the test can see them collapse: with anchors apart,
    // sizeDelta is added to the parent's span and would not be the sprite's size.
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    auto& img = o.addComponent<Image>();
    img.sprite = "star";
    img.setNativeSize();  // no size source yet
    EXPECT_EQ(rt.sizeDelta, (Vec2{10, 10}));
    // The provider is static and so shared by all images in the process. An empty result means the
    // size is not known, and the rect is then left as it was, just as it is with no provider at
    // all.
    Image::spriteSizeProvider = [](const std::string& name) -> std::optional<Vec2> {
        if (name == "star") return Vec2{64, 32};
        return std::nullopt;
    };
    img.sprite = "unknown";
    img.setNativeSize();
    EXPECT_EQ(rt.sizeDelta, (Vec2{10, 10}));
    img.sprite = "star";
    img.setNativeSize();
    // The provider is taken away again before the checks, so later tests in the same process start
    // without a size source.
    Image::spriteSizeProvider = nullptr;
    EXPECT_EQ(rt.sizeDelta, (Vec2{64, 32}));
    EXPECT_EQ(rt.anchorMax, rt.anchorMin);
    expectNear(rt.rect().size(), {64, 32});
}

TEST_F(UiTest, RawImageRefusesABadUvRect) {
    Canvas& canvas = pixelCanvas(engine);
    auto staged = engine.createDetached("Raw");
    auto& raw = staged->addComponent<RawImage>();
    // Two numbers cannot make a rect, yet the field write reports no error. The value is replaced
    // when the object wakes, and the image then shows the whole texture, (0, 0, 1, 1).
    ASSERT_EQ(raw.classInfo().field("uvRect")->set(raw, Json::array({0.5, 0.5}), {}), "");
    engine.adopt(std::move(staged), &canvas.gameObject());
    EXPECT_EQ(raw.uvRect(), (Rect{0, 0, 1, 1}));
    raw.setUvRect({0.25f, 0, 0.5f, 1});
    EXPECT_EQ(raw.uvRect(), (Rect{0.25f, 0, 0.5f, 1}));
}

// ---- RectTransform layout ------------------------------------------------------------------------

TEST_F(UiTest, AnchoredPositionAndLocalPositionConvertBothWays) {
    struct Case {
        const char* name;
        Vec2 parentPivot;
        Vec2 anchorMin, anchorMax, pivot;
        Vec2 anchored;
        Vec2 expectedLocal;
    };
    // The parent is 400 x 200.
    const std::vector<Case> cases{
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {10, 20}},
        {"top-right corner", {0.5f, 0.5f}, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {190, 90}},
        {"stretched, pivot bottom-left", {0.5f, 0.5f}, {0, 0}, {1, 1}, {0, 0}, {5, 5}, {-195, -95}},
        {"stretched, pivot centred", {0.5f, 0.5f}, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
        {"top-left, parent pivot bottom-left", {0, 0}, {0, 1}, {0, 1}, {0, 1}, {20, -30}, {20, 170}},
        {"horizontal stretch, pivot right", {1, 0}, {0, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-4, 8}, {-4, 108}},
    };
    // The anchored position counts from a point inside the anchors chosen by the pivot. With a
    // centred pivot the 400 x 200 parent spans (-200, -100) to (200, 100), so a top-right anchor
    // plus (-10, -10) gives (190, 90). In the last case the parent spans x -400 to 0 and y 0 to
    // 200, the reference point is (0, 100), and (-4, 8) leads to (-4, 108).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        GameObject& parent = e.createObject("Parent");
        auto& prt = parent.addComponent<RectTransform>();
        prt.sizeDelta = {400, 200};
        prt.pivot = c.parentPivot;
        GameObject& child = e.createObject("Child", &parent);
        auto& rt = child.addComponent<RectTransform>();
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.sizeDelta = {30, 30};
        // This comes after anchors and pivot on purpose: those are written as plain data, and the
        // conversion to a local position uses the values it finds at this moment.
        rt.setAnchoredPosition(c.anchored);
        expectNear(child.transform().localPosition().xy(), c.expectedLocal);
        expectNear(rt.anchoredPosition(), c.anchored);
        // Moving the transform moves the anchored position by as much: one source of truth.
        child.transform().setLocalPosition({c.expectedLocal.x + 7, c.expectedLocal.y - 3, 2});
        expectNear(rt.anchoredPosition(), c.anchored + Vec2{7, -3});
        // Writing back the value just read must change nothing. A conversion that was not the
        // exact inverse of the getter would make the rect creep each time.
        rt.setAnchoredPosition(rt.anchoredPosition());
        expectNear(child.transform().localPosition().xy(), c.expectedLocal + Vec2{7, -3});
        EXPECT_EQ(child.transform().localPosition().z, 2);  // depth is left alone
    }
}

TEST_F(UiTest, RectSizeFollowsAnchorsAndSizeDelta) {
    GameObject& parent = engine.createObject("Parent");
    parent.addComponent<RectTransform>().sizeDelta = {400, 200};
    GameObject& child = engine.createObject("Child", &parent);
    auto& rt = child.addComponent<RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.pivot = {0, 1};
    rt.sizeDelta = {-20, -10};
    // The anchors span the parent, so the size is 400 - 20 by 200 - 10, which is 380 x 190. The
    // rect is given relative to its pivot at the top left, hence x starts at 0 and y at -190.
    const Rect r = rt.rect();
    EXPECT_EQ(r, (Rect{0, -190, 380, 190}));
    // To be 100 wide while the anchors span 400, sizeDelta.x has to become 100 - 400 = -300; the
    // anchors themselves are not touched.
    rt.setSizeWithCurrentAnchors(RectAxis::Horizontal, 100);
    EXPECT_FLOAT_EQ(rt.rect().width, 100);
    EXPECT_FLOAT_EQ(rt.sizeDelta.x, -300);
    // Offsets: the distances of the edges from the anchors.
    rt.setAnchoredPosition({0, 0});
    // The two offsets must not disturb each other, although both change the position and the size.
    // Edges 10 and 20 in from the bottom left, 30 and 40 in from the top right, leave 360 x 140.
    rt.setOffsetMin({10, 20});
    rt.setOffsetMax({-30, -40});
    expectNear(rt.offsetMin(), {10, 20});
    expectNear(rt.offsetMax(), {-30, -40});
    expectNear(rt.rect().size(), {360, 140});
    // World corners of an unrotated rect under an unmoved parent.
    const auto corners = rt.worldCorners();
    expectNear(corners[0].xy(), {-190, -80});
    expectNear(corners[2].xy(), {170, 60});
}

TEST_F(UiTest, SettersKeepAnchoredPositionsOfTheRectAndItsChildren) {
    GameObject& parent = engine.createObject("Parent");
    parent.addComponent<RectTransform>().sizeDelta = {400, 200};
    GameObject& panel = engine.createObject("Panel", &parent);
    auto& prt = panel.addComponent<RectTransform>();
    prt.sizeDelta = {100, 100};
    prt.setAnchoredPosition({10, 0});
    GameObject& badge = engine.createObject("Badge", &panel);
    auto& brt = badge.addComponent<RectTransform>();
    brt.anchorMin = brt.anchorMax = brt.pivot = {1, 1};
    brt.sizeDelta = {10, 10};
    brt.setAnchoredPosition({-2, -2});
    // Each of these three setters changes something that local positions are derived from, so it
    // has to place the panel and its anchored child anew. Their anchored positions are what stays
    // the same, not their local ones.
    prt.setSizeDelta({300, 50});
    prt.setPivot({0, 0});
    prt.setAnchors({0, 0}, {0, 0});
    expectNear(prt.anchoredPosition(), {10, 0});
    expectNear(brt.anchoredPosition(), {-2, -2});
    // The badge's corner is still 2 units inside the panel's top-right corner.
    expectNear(brt.worldCorners()[2].xy(), prt.worldCorners()[2].xy() - Vec2{2, 2});
    // Writing the plain data moves nothing.
    const Vec3 before = badge.transform().localPosition();
    // The badge sits at (298, 48) from the panel's pivot, that is (300, 50) less 2 on each axis.
    // It stays there although the panel has shrunk to 10 x 10, so code that wants the children to
    // follow has to call the setter.
    prt.sizeDelta = {10, 10};
    EXPECT_EQ(badge.transform().localPosition(), before);
}

TEST_F(UiTest, ContentAnchoredPositionDoesNotDependOnFieldOrder) {
    Canvas& canvas = pixelCanvas(engine);
    // A staged tree, as the scene loader builds one.
    auto panel = engine.createDetached("Panel");
    auto& prt = panel->addComponent<RectTransform>();
    auto child = engine.createDetached("Child");
    auto& rt = child->addComponent<RectTransform>();
    // The panel is itself still detached, so this adoption does not wake the child, and the fields
    // can go on arriving in any order.
    GameObject& childRef = engine.adopt(std::move(child), panel.get());
    const ClassInfo& info = rt.classInfo();
    // anchoredPosition first, then what it depends on, then the parent's size.
    ASSERT_EQ(info.field("anchoredPosition")->set(rt, Json::array({-10, -20}), {}), "");
    // The anchored position written just before this cannot be converted yet, as anchors, pivot
    // and parent size are still to come. It is held as pending, and the field reads back as
    // written until the tree wakes.
    ASSERT_EQ(info.field("anchorMin")->set(rt, Json::array({1, 1}), {}), "");
    ASSERT_EQ(info.field("anchorMax")->set(rt, Json::array({1, 1}), {}), "");
    ASSERT_EQ(info.field("pivot")->set(rt, Json::array({1, 1}), {}), "");
    ASSERT_EQ(info.field("sizeDelta")->set(prt, Json::array({400, 200}), {}), "");
    EXPECT_EQ(info.field("anchoredPosition")->get(rt), Json::array({-10.0, -20.0}));
    GameObject& panelRef = engine.adopt(std::move(panel), &canvas.gameObject());
    EXPECT_FALSE(rt.hasPendingAnchoredPosition());
    // On waking, the panel's top-right corner is (200, 100) from its centre, and (-10, -20) from
    // there gives (190, 80). Converted at the moment of writing, with centred anchors, it would
    // have stayed at (-10, -20).
    expectNear(childRef.transform().localPosition().xy(), {190, 80});
    // The getter reports what the transform says.
    childRef.transform().setLocalPosition({0, 0, 0});
    EXPECT_EQ(info.field("anchoredPosition")->get(rt), Json::array({-200.0, -100.0}));
    // Instantiate copies it.
    GameObject& copy = engine.instantiate(childRef, &panelRef);
    // The copy takes over where the transform is now, not the -10, -20 once written by content.
    expectNear(need<RectTransform>(copy).anchoredPosition(), {-200, -100});
    expectNear(copy.transform().localPosition().xy(), {0, 0});
}

TEST_F(UiTest, ContentPositionsOnACanvasSurviveItsFirstSizing) {
    // A loaded canvas whose rect content left at some size, with a corner-anchored child placed
    // by its transform: the canvas taking the screen's size must not move the child.
    auto canvasObj = engine.createDetached("Canvas");
    canvasObj->addComponent<Canvas>();
    canvasObj->addComponent<RectTransform>();
    auto child = engine.createDetached("Corner");
    auto& rt = child->addComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = {1, 1};
    child->transform().setLocalPosition({900, 500, 0});
    GameObject& childRef = engine.adopt(std::move(child), canvasObj.get());
    // Adopted without a parent, the canvas becomes a root object and takes its size from the
    // screen as it wakes. The child was positioned before that, while the canvas rect still had
    // its old size.
    engine.adopt(std::move(canvasObj));
    expectNear(childRef.transform().localPosition().xy(), {900, 500});
    // The canvas is 1920 x 1080 units, so its top-right corner is (960, 540) from the centre. The
    // local position is kept and the anchored one follows from it as (-60, -40).
    expectNear(rt.anchoredPosition(), Vec2{900, 500} - Vec2{960, 540});
}

// ---- Canvas content -------------------------------------------------------------------------------

TEST_F(UiTest, CanvasScaleRules) {
    struct Case {
        const char* name;
        std::function<void(Canvas&)> setup;
        float expected;
    };
    // The screen is 1280 x 720.
    const std::vector<Case> cases{
        {"match height", [](Canvas&) {}, 720.0f / 1080},
        {"match width", [](Canvas& c) { c.matchWidthOrHeight = 0; }, 1280.0f / 1920},
        {"half way", [](Canvas& c) {
             // The width ratio is 1280 / 640 = 2 and the height ratio is 1. Half way between them
             // is the square root of 2, about 1.41, and not the average of 1.5, so the blend works
             // on ratios.
             c.referenceResolution = {640, 720};
             c.matchWidthOrHeight = 0.5f;
         }, std::sqrt(2.0f)},
        {"fixed", [](Canvas& c) { c.setScaleFactor(2); }, 2},
        {"fixed from content", [](Canvas& c) {
             // Content writes plain fields, so it has to choose the fixed mode itself. The case
             // before this shows that setScaleFactor needs no such step.
             c.uiScaleMode = UiScaleMode::ConstantPixelSize;
             c.scaleFactor = 1.5f;
         }, 1.5f},
        {"bad fixed value", [](Canvas& c) { c.setScaleFactor(-1); }, 1},
        {"bad reference", [](Canvas& c) { c.referenceResolution = {0, 0}; }, 720.0f / 1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        auto& canvas = e.createObject("Canvas").addComponent<Canvas>();
        c.setup(canvas);
        // The setups mostly write plain fields, so refresh has to run before the scale can be
        // read. A negative fixed factor falls back to 1 and a zero reference to a height of 1080,
        // so neither leads to a division by zero or a mirrored canvas.
        canvas.refresh();
        EXPECT_NEAR(canvas.scaleFactor, c.expected, 1e-5f);
        // The canvas size is the screen divided by the scale, so a factor of 2 leaves 640 x 360
        // units on the 1280 x 720 screen.
        expectNear(canvas.size(), e.screenSize() * (1 / c.expected), 1e-2f);
    }
}

TEST_F(UiTest, ContentNamesAreBound) {
    struct Case {
        const char* cls;
        std::vector<const char*> fields;
        std::vector<const char*> ops;
    };
    // Content refers to these classes, fields and operations by text, so renaming one in the
    // engine would break scenes with no compile error. The lists pin down the names.
    const std::vector<Case> cases{
        {"RectTransform", {"anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition"}, {}},
        {"Canvas", {"scaleFactor", "renderMode", "worldCamera", "sortingOrder", "referenceResolution"}, {"refresh"}},
        {"CanvasGroup", {"alpha", "interactable", "blocksRaycasts", "ignoreParentGroups"}, {}},
        {"Image", {"sprite", "color", "raycastTarget", "fillAmount", "fillMethod", "fillOrigin", "type", "preserveAspect"},
         {"setNativeSize"}},
        {"RawImage", {"texture", "color", "uvRect"}, {}},
        {"Text", {"text", "fontSize", "color", "alignment"}, {"setText"}},
        {"Button", {"interactable", "onClick"}, {"click"}},
        {"Slider", {"minValue", "maxValue", "value", "wholeNumbers", "onValueChanged", "fillRect", "handleRect", "direction"},
         {"setValue"}},
        {"Scrollbar", {"value", "size", "direction", "handleRect", "onValueChanged"}, {"setValue"}},
        {"ScrollRect", {"content", "horizontal", "vertical", "viewport", "horizontalScrollbar", "verticalScrollbar"},
         {"setVerticalNormalizedPosition"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        const ClassInfo* info = Registry::instance().find(c.cls);
        // The pointer is used on the following lines, so a missing class has to end the test here.
        // Missing fields and operations are merely recorded, so one run can list them all for a
        // class.
        ASSERT_NE(info, nullptr);
        ASSERT_TRUE(info->create);
        for (const char* f : c.fields) EXPECT_NE(info->field(f), nullptr) << f;
        for (const char* o : c.ops) EXPECT_NE(info->operation(o), nullptr) << o;
    }
    // The base class has to be registered as well as inherited in C++, or a lookup by base name
    // would miss these components.
    EXPECT_TRUE(Registry::instance().find("Button")->isA("Selectable"));
    EXPECT_TRUE(Registry::instance().find("Image")->isA("Graphic"));
}

// ---- ScrollRect ------------------------------------------------------------------------------------

// A 200 x 200 vertical scroll view at the screen centre with 600 units of content, top-aligned,
// a button near the top of the content and a linked vertical scrollbar.
class UiScrollTest : public UiTest {
protected:
    void SetUp() override {
        Canvas& canvas = pixelCanvas(engine);
        GameObject& view = imageAt(engine, "Scroll View", canvas.gameObject(), {640, 360}, {200, 200});
        GameObject& viewportObj = engine.createObject("Viewport", &view);
        auto& vp = viewportObj.addComponent<RectTransform>();
        vp.anchorMin = {0, 0};
        vp.anchorMax = {1, 1};
        vp.sizeDelta = {0, 0};
        vp.setAnchoredPosition({0, 0});
        viewportObj.addComponent<RectMask2D>();
        GameObject& contentObj = engine.createObject("Content", &viewportObj);
        auto& c = contentObj.addComponent<RectTransform>();
        // The content hangs from the viewport's top edge with its pivot there, so position 0 shows
        // its beginning. At 600 units high in a window of 200, it leaves 400 to scroll, the number
        // behind the normalized positions in these tests.
        c.anchorMin = {0, 1};
        c.anchorMax = {1, 1};
        c.pivot = {0.5f, 1};
        c.sizeDelta = {0, 600};
        c.setAnchoredPosition({0, 0});
        GameObject& buttonObj = imageAt(engine, "Item", contentObj, {0, -50}, {150, 60});
        auto& rt = need<RectTransform>(buttonObj);
        rt.anchorMin = rt.anchorMax = {0.5f, 1};
        // Changing the anchors as plain data moves nothing, so the position is given again now
        // that it counts from the content's top. The button's centre ends 50 below the view's top
        // edge at 460, which is y 410.
        rt.setAnchoredPosition({0, -50});
        button = &buttonObj.addComponent<Button>();
        counterObj = &engine.createObject("Counter");
        counter = &counterObj->addComponent<ClickCounter>();
        button->onClick.push_back(bindingTo(*counterObj, "hit", 7));
        GameObject& barObj = rectAt(engine, "Scrollbar", canvas.gameObject(), {760, 360}, {20, 200});
        GameObject& handle = rectAt(engine, "Handle", barObj, {0, 0}, {0, 0});
        bar = &barObj.addComponent<Scrollbar>();
        // The vertical normalized position is 1 at the top of the content, so the bar has to grow
        // upwards for its value to mean the same.
        bar->direction = ScrollbarDirection::BottomToTop;
        bar->handleRect = &need<RectTransform>(handle);
        scroll = &view.addComponent<ScrollRect>();
        scroll->content = &c;
        scroll->viewport = &vp;
        scroll->horizontal = false;
        scroll->verticalScrollbar = bar;
        scroll->movementType = MovementType::Clamped;
        content = &c;
        // One frame lets the view and its bar agree on value and size before a test reads either.
        frame();
    }
    float contentY() const { return content->transform().localPosition().y; }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* button = nullptr;
    Scrollbar* bar = nullptr;
    GameObject* counterObj = nullptr;
    ClickCounter* counter = nullptr;
};

TEST_F(UiScrollTest, DraggingMovesTheContentWithThePointer) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
    const float y0 = contentY();
    down({640, 300});
    move({660, 350});
    move({670, 400});
    // The pointer rises by 100 in two steps, and the content must have moved by all of it, with
    // nothing lost to the threshold. Of the 400 hidden units 100 are used, so the normalized
    // position falls from 1 to 0.75. The bar's size is the visible share, 200 of 600.
    EXPECT_NEAR(contentY() - y0, 100, 1e-3f);  // followed the pointer from the press point
    EXPECT_NEAR(content->transform().localPosition().x, 0, 1e-6f);  // horizontal is off
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.75f, 1e-5f);
    EXPECT_NEAR(bar->value(), 0.75f, 1e-5f);
    EXPECT_NEAR(bar->size(), 200.0f / 600, 1e-5f);
    up({670, 400});
    EXPECT_FALSE(scroll->isDragging());
}

TEST_F(UiScrollTest, DraggingStopsAtTheContentEdges) {
    struct Case {
        const char* name;
        float dragBy;
        float expectedMove, expectedNormalized;
    };
    // At the top there is nothing above to pull down, so the content stays. A drag of 1000 stops
    // after the 400 hidden units, and one of 30 leaves 1 - 30 / 400 = 0.925.
    const std::vector<Case> cases{
        {"down from the top", -150, 0, 1},
        {"up past the bottom", 1000, 400, 0},
        {"up a little", 30, 30, 1 - 30.0f / 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene is shared by the cases, so the view is put back to the top before the starting
        // height is read.
        scroll->setVerticalNormalizedPosition(1);
        const float y0 = contentY();
        down({640, 300});
        move({640, 300 + c.dragBy * 0.5f});
        move({640, 300 + c.dragBy});
        up({640, 300 + c.dragBy});
        EXPECT_NEAR(contentY() - y0, c.expectedMove, 1e-3f);
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.expectedNormalized, 1e-5f);
    }
}

TEST_F(UiScrollTest, NormalizedPositionAndScrollbarMoveTheContent) {
    scroll->setVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.5f, 1e-5f);
    // At the top the content's lower edge is 400 below the view's lower edge at 260. Half of that
    // is scrolled away, leaving it at y 60.
    EXPECT_NEAR(content->worldCorners()[0].y, 260 - 200, 1e-3f);  // bottom 200 below the view's
    // No frame runs between this and the next check, so the bar's change has to reach the view
    // through its value notification at once.
    bar->setValue(0);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-5f);
    EXPECT_NEAR(content->worldCorners()[0].y, 260, 1e-3f);
    scroll->setVerticalNormalizedPosition(7);  // clamped
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-5f);
}

// The bars are recomputed only when what they follow changed, so each change must still reach
// them: the content moved by code, the content grown, the bar's value set from outside, and a
// bar assigned later.
TEST_F(UiScrollTest, TheBarFollowsEveryChangeAndOnlyThose) {
    EXPECT_NEAR(bar->size(), 200.0f / 600, 1e-5f);
    Vec3 p = content->transform().localPosition();
    // The shift of 200 is half of the 400 hidden units, so the bar is expected at 0.5. No drag or
    // setter tells the view about it; it has to notice in the frame.
    content->transform().setLocalPosition({p.x, p.y + 200, p.z});  // moved by code, not by a drag
    frame();
    EXPECT_NEAR(bar->value(), 0.5f, 1e-5f);
    content->sizeDelta = {0, 1000};
    frame();
    EXPECT_NEAR(bar->size(), 200.0f / 1000, 1e-5f);
    bar->setValueWithoutNotify(0.9f);  // someone else wrote the bar: the view puts it right
    frame();
    EXPECT_NEAR(bar->value(), scroll->verticalNormalizedPosition(), 1e-5f);
    for (int i = 0; i < 3; ++i) frame();  // nothing moved: the bar stays where it is
    EXPECT_NEAR(bar->value(), scroll->verticalNormalizedPosition(), 1e-5f);
    // Without a bar for a frame the view has nothing to keep up to date. When the bar comes back
    // with a wrong 0.1, the content has not moved in the meantime, so the view must treat the
    // newly assigned bar itself as a change.
    scroll->verticalScrollbar = nullptr;
    frame();
    bar->setValueWithoutNotify(0.1f);
    scroll->verticalScrollbar = bar;  // assigned again while running
    frame();
    EXPECT_NEAR(bar->value(), scroll->verticalNormalizedPosition(), 1e-5f);
}

TEST_F(UiScrollTest, DraggingTheViewDoesNotClickTheButtonUnderIt) {
    const Vec2 onButton{640, 410};
    ASSERT_EQ(nameOf(engine.eventSystem().raycast(onButton)), "Item");
    tap(onButton);
    EXPECT_EQ(counter->hits, (std::vector<int>{7}));
    down(onButton);
    EXPECT_TRUE(button->isPressed());
    // The button has no use for a drag, so the gesture goes to the scroll view above it. That ends
    // the press for good: even a release back over the button must not click, and the count stays
    // at one.
    move(onButton + Vec2{0, 20});
    EXPECT_FALSE(button->isPressed());  // the drag took over: the button was released
    move(onButton + Vec2{0, 1});        // back over the button
    up(onButton + Vec2{0, 1});
    EXPECT_EQ(counter->hits, (std::vector<int>{7}));
    // In the viewport's centred coordinates the content's top rests at half the height, 100. The
    // pointer ended 1 pixel above the press, so the content is at 101, although it had moved 20 in
    // between.
    EXPECT_NEAR(contentY(), content->parentRect().height / 2 + 1, 1e-3f);
}

TEST_F(UiScrollTest, ContentOutsideTheViewportTakesNoRays) {
    scroll->setVerticalNormalizedPosition(0);  // the button is now far above the view
    const Vec2 buttonCentre = button->gameObject().transform().position().xy();
    // Scrolling to the end lifts the button by 400, from 410 to 810, above the view's top edge at
    // 460. This is checked first, as the ray proves something about the viewport's mask only if
    // the button really lies outside it.
    ASSERT_GT(buttonCentre.y, 460);
    EXPECT_NE(nameOf(engine.eventSystem().raycast(buttonCentre)), "Item");
}

}  // namespace
}  // namespace spa
