// The engine: scenes, the object tree, the lifecycle and the main loop.
//
// Frame order (Engine::runFrame). This is the one place it is written down; tests in
// tests/platform/lifecycle_test.cpp pin it with a recording component.
//
//   1. clock      real and game time advance by the frame time (game time scaled); then the
//                 work worker threads handed to the main-loop executor runs (web results)
//   2. starts     start() of every component enabled since the last frame, once, in the
//                 order they were enabled (repeated before physics and before updates, so a
//                 component enabled inside an earlier step still starts before its update)
//   3. input      queued pointer events: UI events (down, begin drag, drag, end drag, up,
//                 click) and world pointer events on trigger areas (press, drag every frame
//                 while held, release)
//   4. physics    fixed steps of 0.02 s accumulated from the scaled frame time; each step runs
//                 fixedUpdate(), moves the trigger areas, then delivers trigger events
//                 (exits, enters, stays, in a fixed order) to the components of both objects.
//                 Inside this step Time::deltaTime() reads as the fixed step. Only areas
//                 whose transform or shape changed are looked at; two areas that have never
//                 moved since they were placed are never paired and report nothing to each
//                 other (mark one `moving` where they must; see platform/physics.hpp).
//                 fixedUpdate, update and lateUpdate, and each trigger event, reach only
//                 the components whose class has that hook.
//   5. update     update() of every started, active and enabled component
//   6. sequences  timed sequences whose wait is over, then scheduled calls that are due
//   7. late       lateUpdate(): tweens advance here
//   8. destroys   objects and components destroyed this frame: onDisable (if enabled), then
//                 onDestroy, then they are freed
//   9. scene      a scene load asked for this frame replaces the active scene
//  10. draw       the front-end draws (outside the engine)
//
// Lifecycle of a component:
//   awake      once, when its object is first active in the live game (a component on an
//              object that starts inactive is created when the object is first activated)
//   onEnable   every time it becomes enabled while its object is active (and right after awake)
//   start      once, before its first update (only while enabled and active)
//   update / fixedUpdate / lateUpdate   while started, enabled and active
//   onDisable  every time it stops being enabled-and-active (and before onDestroy)
//   onDestroy  once, when destroyed (only if it was awoken)
// Timed sequences end when their component is destroyed or its object deactivated; scheduled
// calls end only when the component is destroyed (or cancelInvoke).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.hpp"
#include "platform/object.hpp"
#include "platform/sequence.hpp"
#include "platform/time.hpp"

namespace spa {

class Physics;
class EventSystem;
class Camera;
class SettingsStore;
class Analytics;

// What a scene provider builds: the root objects of a scene, not yet live.
struct SceneBuild {
    std::vector<std::unique_ptr<GameObject>> roots;
};

// Builds a scene by name. Returns false (and fills error) when the scene cannot be built;
// the engine then keeps the scene it has.
using SceneProvider = std::function<bool(Engine&, const std::string& name, SceneBuild& out, std::string& error)>;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine game code talks to (the most recently constructed one that is alive).
    static Engine& current();
    static Engine* currentOrNull();

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }

    // --- objects -----------------------------------------------------------------------
    // A new live object in the active scene (or under parent).
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // A new object that is not part of the running game: loaders build scenes from these.
    std::unique_ptr<GameObject> createDetached(std::string name);
    // Makes a detached tree live under parent (or as a root of the active scene).
    GameObject& adopt(std::unique_ptr<GameObject> root, GameObject* parent = nullptr);
    // A live copy of original (components and field values; references into the copied tree
    // point at the copies).
    GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Deep copy into a detached tree (used by instantiate and the scene loader's prefabs).
    std::unique_ptr<GameObject> cloneDetached(const GameObject& original);

    void destroy(GameObject& o);
    void destroy(Component& c);
    void dontDestroyOnLoad(GameObject& o);

    // --- look-ups -----------------------------------------------------------------------
    // Roots in hierarchy order: the active scene's first, then the persistent objects.
    std::vector<GameObject*> roots() const;
    const std::vector<std::unique_ptr<GameObject>>& sceneRoots() const { return sceneRoots_; }
    const std::vector<std::unique_ptr<GameObject>>& persistentRoots() const { return persistentRoots_; }
    // Every live object in hierarchy order (optionally only those active in hierarchy).
    std::vector<GameObject*> allObjects(bool includeInactive = true) const;
    // The first active object with this name (or "a/b/c" path from a root).
    GameObject* find(std::string_view nameOrPath) const;
    // Driver paths: names from a root joined by '/', NAME[k] for the k-th sibling of that name;
    // active scene first, then persistent objects; inactive objects included.
    GameObject* findByPath(std::string_view path) const;
    std::vector<GameObject*> findWithTag(std::string_view tag) const;  // active only
    template <class T> T* findObjectOfType(bool includeInactive = false) const {
        for (GameObject* o : allObjects(includeInactive))
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (GameObject* o : allObjects(includeInactive))
            for (auto* t : o->getComponents<T>()) out.push_back(t);
        return out;
    }

    // --- scenes -----------------------------------------------------------------------
    void setSceneProvider(SceneProvider p) { provider_ = std::move(p); }
    const SceneProvider& sceneProvider() const { return provider_; }
    void setSceneList(std::vector<std::string> names) { sceneList_ = std::move(names); }
    const std::vector<std::string>& sceneList() const { return sceneList_; }
    // Asks for a scene change at the end of this frame (as a game's "load scene" does).
    void loadScene(std::string name);
    // Replaces the active scene now (between frames; the driver and tests use it). Returns
    // false and keeps the old scene when the provider fails.
    bool loadSceneNow(const std::string& name, std::string* error = nullptr);
    const std::string& activeSceneName() const { return activeScene_; }
    int activeSceneIndex() const;   // position in the scene list, -1 when not listed
    const std::string& lastSceneError() const { return lastSceneError_; }

    // --- the frame ---------------------------------------------------------------------
    void runFrame(Ticks realDelta);
    void runFrameSeconds(double seconds) { runFrame(secondsToTicks(seconds)); }

    // --- input (queued, handled in the input step) -------------------------------------
    void pointerDown(Vec2 screen);
    void pointerMove(Vec2 screen);
    void pointerUp(Vec2 screen);
    const PointerState& pointer() const { return pointer_; }
    void setKeyHeld(int keyCode, bool held);
    // Held now, or pressed since the last frame ended: a key tapped down and up between two
    // frames still counts for the one frame that follows.
    bool keyHeld(int keyCode) const;

    // Screen size in pixels (the camera and canvases map to it).
    Vec2 screenSize() const { return screen_; }
    void setScreenSize(Vec2 s) { screen_ = s; }
    Camera* mainCamera() const;

    Physics& physics() { return *physics_; }
    EventSystem& eventSystem() { return *events_; }

    // --- application services -----------------------------------------------------------
    // The settings store (a memory-only one until the app gives the player's file).
    SettingsStore& settings() { return *settings_; }
    void setSettings(std::unique_ptr<SettingsStore> s);
    Analytics& analytics() { return *analytics_; }
    void setAnalytics(std::unique_ptr<Analytics> a);
    struct AppInfo {
        std::string dataDir;             // persistent data folder (empty: none)
        std::string version = "0.0.0";
        bool internetReachable = false;  // the desktop build has no store or ad network to reach
        int sleepTimeout = -2;           // screen sleep time-out as the game set it (-1 never, -2 system)
    };
    AppInfo& app() { return app_; }
    void quit(int code) { quitCode_ = code; }
    std::optional<int> quitRequested() const { return quitCode_; }
    int randomRange(int minInclusive, int maxExclusive);  // uniform; min when the range is empty
    float randomRange(float minInclusive, float maxInclusive);
    void seed(std::uint64_t s) { rng_.seed(s); }

    // Internal: used by GameObject/Component to route changes through the lifecycle.
    void onActiveChanged(GameObject& o, bool wasActive);
    void onEnabledChanged(Component& c);
    void onComponentAttached(Component& c);
    void startSequence(Component& owner, Sequence seq);
    void stopSequences(Component& owner);
    void scheduleCall(Component& owner, std::function<void(Component&)> fn, Ticks delay);
    void cancelCalls(Component& owner);
    std::size_t runningSequenceCount() const;
    std::vector<std::unique_ptr<GameObject>>* siblingsOf(GameObject& o);

private:
    struct RunningSequence {
        Component* owner;
        std::shared_ptr<LifeToken> ownerToken;
        Sequence::Handle handle;
        WaitRequest wait;
        Ticks startGame = 0, startReal = 0;
        std::int64_t startFrame = 0;
        bool running = false, cancelled = false;
    };
    struct ScheduledCall {
        Component* owner;
        std::shared_ptr<LifeToken> ownerToken;
        std::function<void(Component&)> fn;
        Ticks due;
        std::uint64_t order;
        bool cancelled = false;
    };
    struct PendingInput {
        enum Kind { Down, Move, Up } kind;
        Vec2 screen;
    };

    void goLive(GameObject& o, bool live);
    void activateTree(GameObject& o);
    void deactivateTree(GameObject& o);
    void awakeAndEnable(Component& c);
    void disable(Component& c);
    void runStarts();
    void runFixedSteps();
    void runUpdates();
    void runSequences();
    void runScheduledCalls();
    void runLateUpdates();
    void processInput();
    void processDestroys();
    void destroyNow(GameObject& o);
    void destroyComponentNow(Component& c);
    void finishComponent(Component& c);
    void resume(RunningSequence& s);
    bool waitOver(const RunningSequence& s) const;
    void compactRegistry();
    void unloadScene();

    Engine* previous_;
    Clock clock_;
    std::vector<std::unique_ptr<GameObject>> sceneRoots_;
    std::vector<std::unique_ptr<GameObject>> persistentRoots_;
    // Awoken components in awake order, one list per per-frame hook, holding only the
    // components whose class has that hook; a destroyed one leaves a null until the end of
    // the frame, which compacts the lists only when something was destroyed.
    struct HookLists {
        std::vector<Component*> fixed, update, late;
    } hooks_;
    bool hookHoles_ = false;
    std::vector<Component*> startQueue_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> destroyComponentQueue_;
    std::deque<RunningSequence> sequences_;
    std::vector<ScheduledCall> calls_;
    std::uint64_t callOrder_ = 0;
    std::vector<PendingInput> input_;
    PointerState pointer_;
    GameObject* worldPressed_ = nullptr;
    std::shared_ptr<LifeToken> worldPressedToken_;
    std::vector<int> keysHeld_;
    std::vector<int> keysPressed_;  // pressed since the last frame ended
    Vec2 screen_{1280, 720};
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<EventSystem> events_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Analytics> analytics_;
    AppInfo app_;
    SceneProvider provider_;
    std::vector<std::string> sceneList_;
    std::string activeScene_;
    std::string pendingScene_;
    bool scenePending_ = false;
    std::string lastSceneError_;
    std::optional<int> quitCode_;
    std::mt19937_64 rng_{0x5eedULL};
    bool inSequences_ = false;
    bool inFrame_ = false;  // runFrame is not re-entered (asserted)
};

// Game-facing shortcuts to the current engine.
inline Engine& engine() { return Engine::current(); }

}  // namespace spa
