// The engine's lifecycle and main loop. The frame order and the lifecycle rules are written
// down once, in engine.hpp; this file follows them step by step.
#include "platform/engine.hpp"

#include <algorithm>
#include <spdlog/spdlog.h>

#include "platform/camera.hpp"
#include "platform/diagnostics.hpp"
#include "platform/event_system.hpp"
#include "platform/physics.hpp"
#include "platform/reflection.hpp"
#include "platform/ads_sdk.hpp"
#include "platform/analytics.hpp"
#include "platform/settings_store.hpp"

namespace spa {

namespace {
// The engine made last and still alive. Each engine remembers the one before it in previous_, so
// engines can nest.
Engine* g_current = nullptr;

// Visits the parent before its children, depth first. The child count is read again on each turn,
// so children added during the walk are visited too.
template <class F> void forEachInTree(GameObject& o, F&& f) {
    f(o);
    // Index loop: a hook may add children while we walk.
    for (std::size_t i = 0; i < o.children().size(); ++i) forEachInTree(*o.children()[i], f);
}
}  // namespace

// ---- Time facade -----------------------------------------------------------------------

namespace detail {
void noEngineRunning() {
    spdlog::critical("no engine is running");
    std::abort();
}
}  // namespace detail

namespace Time {
// The scale ends up in 0..100. NaN, infinity and negative values all become 0, which stops game
// time while real time goes on.
void setTimeScale(float scale) {
    if (!std::isfinite(scale) || scale < 0) scale = 0;
    Engine::current().clock().timeScale = std::min(scale, 100.0f);
}
}  // namespace Time

// ---- construction ----------------------------------------------------------------------

Engine::Engine() : previous_(g_current) {
    // The engine and its clock become current before the subsystems are made, so code in their
    // constructors that asks for the current engine finds this one.
    g_current = this;
    detail::g_currentClock = &clock_;
    physics_ = std::make_unique<Physics>();
    events_ = std::make_unique<EventSystem>(*this);
    settings_ = std::make_unique<SettingsStore>();
    analytics_ = std::make_unique<Analytics>();
}

// A null store is ignored, so settings_ keeps pointing to a store; setAnalytics() follows the same
// rule.
void Engine::setSettings(std::unique_ptr<SettingsStore> s) {
    if (s) settings_ = std::move(s);
}

void Engine::setAnalytics(std::unique_ptr<Analytics> a) {
    if (a) analytics_ = std::move(a);
}

Engine::~Engine() {
    // Tear down as a scene unload would, so components get onDisable/onDestroy.
    unloadScene();
    // Objects kept across scenes are not touched by unloadScene(), so their hooks run here, while
    // the event system and physics still exist for them to use.
    for (auto& r : persistentRoots_) destroyNow(*r);
    persistentRoots_.clear();
    // Requests made by those last hooks are dropped: the objects they name have just been freed
    // with their roots.
    destroyQueue_.clear();
    destroyComponentQueue_.clear();
    // A coroutine handle does not free its frame by itself, so sequences still waiting must be
    // destroyed by hand before the list is cleared.
    for (auto& s : sequences_)
        if (s.handle) s.handle.destroy();
    sequences_.clear();
    events_.reset();
    physics_.reset();
    // Only the current engine hands the role back. If another engine has become current since, its
    // pointers are left alone.
    if (g_current == this) {
        g_current = previous_;
        detail::g_currentClock = previous_ ? &previous_->clock_ : nullptr;
    }
}

Engine& Engine::current() {
    if (!g_current) detail::noEngineRunning();
    return *g_current;
}
Engine* Engine::currentOrNull() { return g_current; }

// ---- objects ---------------------------------------------------------------------------

GameObject& Engine::createObject(std::string name, GameObject* parent) {
    return adopt(createDetached(std::move(name)), parent);
}

std::unique_ptr<GameObject> Engine::createDetached(std::string name) {
    return std::make_unique<GameObject>(*this, std::move(name));
}

// Takes ownership and brings the tree to life. Under a parent that is not live itself, the tree is
// only attached and stays dormant; it wakes when the root above it is adopted. The reference is
// taken first because the pointer is moved away before the tree is used again.
GameObject& Engine::adopt(std::unique_ptr<GameObject> root, GameObject* parent) {
    GameObject& ref = *root;
    root->parent_ = parent;
    if (parent) parent->children_.push_back(std::move(root));
    else sceneRoots_.push_back(std::move(root));
    const bool parentLive = parent ? parent->live_ : true;
    if (parentLive) {
        // The whole tree is marked live before the first hook runs, so an awake() that looks at a
        // child or sibling does not meet a half-attached tree.
        goLive(ref, true);
        if (ref.activeInHierarchy()) activateTree(ref);
    }
    return ref;
}

void Engine::goLive(GameObject& o, bool live) {
    forEachInTree(o, [live](GameObject& g) { g.live_ = live; });
}

// Builds a copy that belongs to no scene yet. Two passes are needed because a field may refer to
// an object further on in the tree, whose copy does not exist until the shape is complete.
std::unique_ptr<GameObject> Engine::cloneDetached(const GameObject& original) {
    // Pass 1: copy the tree shape and create the components; remember the pairing.
    std::vector<std::pair<const GameObject*, GameObject*>> objects;
    std::vector<std::pair<const Component*, Component*>> comps;
    std::function<std::unique_ptr<GameObject>(const GameObject&)> copyTree = [&](const GameObject& src) {
        auto dst = createDetached(src.name());
        dst->tag_ = src.tag_;
        dst->activeSelf_ = src.activeSelf_;
        dst->transform_.setLocalPosition(src.transform_.localPosition());
        dst->transform_.setLocalEulerAngles(src.transform_.localEulerAngles());
        dst->transform_.setLocalScale(src.transform_.localScale());
        objects.emplace_back(&src, dst.get());
        for (auto& c : src.components_) {
            const ClassInfo& info = c->classInfo();
            // A class without a factory cannot be made again, so its component is left out of the
            // copy and of the pairing.
            if (!info.create) continue;
            auto copy = info.create();
            copy->enabled_ = c->enabled_;
            comps.emplace_back(c.get(), copy.get());
            dst->own(std::move(copy));
        }
        for (auto& ch : src.children_) {
            auto child = copyTree(*ch);
            child->parent_ = dst.get();
            dst->children_.push_back(std::move(child));
        }
        return dst;
    };
    auto root = copyTree(original);
    // Pass 2: copy field values; references into the copied tree move to the copies.
    RefResolver resolver;
    // Finds what a reference path means for the copy. A path to an object inside the original
    // gives its counterpart in the copy; a path to something outside gives that same object, so
    // both share it. When the path finds nothing, as with a detached original, the paths of the
    // copied objects are compared instead.
    resolver.object = [&](std::string_view path) -> GameObject* {
        GameObject* target = findByPath(path);
        if (!target) {
            for (auto& [src, dst] : objects)
                if (refPath(src) == path) return dst;
            return nullptr;
        }
        for (auto& [src, dst] : objects)
            if (src == target) return dst;
        return target;
    };
    for (auto& [src, dst] : comps) {
        for (const FieldInfo* f : src->classInfo().allFields()) {
            const Json v = f->get(*src);
            // A field that cannot be set is logged and passed over; the rest of the copy goes on.
            const std::string err = f->set(*dst, v, resolver);
            if (!err.empty()) spdlog::debug("copy of {}.{}: {}", src->className(), f->name, err);
        }
    }
    return root;
}

// The field values are in place before adopt() activates the tree, so awake() in the copy can
// already read them.
GameObject& Engine::instantiate(const GameObject& original, GameObject* parent) {
    return adopt(cloneDetached(original), parent);
}

// Only queues the object; processDestroys() runs its hooks and frees it at the end of the frame.
// Until then its components keep ticking, but allObjects() and path look-ups already pass over it.
// Asking twice has no further effect.
void Engine::destroy(GameObject& o) {
    if (o.destroyPending_) return;
    o.destroyPending_ = true;
    if (!o.live_) return;
    destroyQueue_.emplace_back(&o);
}

// Unlike an object's, a component's ticking stops at once: it gets no more updates in this frame.
// Its onDisable() and onDestroy() still wait for processDestroys().
void Engine::destroy(Component& c) {
    SPA_ASSERT(c.object_ && &c.object_->engine() == this,
               "destroy a component through the engine that runs its object (component.engine())");
    if (c.destroyed_) return;
    c.destroyed_ = true;
    c.ticking_ = false;
    destroyComponentQueue_.emplace_back(&c);
}

// Only roots are kept or unloaded, so the whole tree around the object moves to the persistent
// list, siblings included. A root that is not in the scene list, because it is persistent already
// or detached, is left as it is.
void Engine::dontDestroyOnLoad(GameObject& o) {
    GameObject* root = &o;
    while (root->parent_) root = root->parent_;
    for (auto it = sceneRoots_.begin(); it != sceneRoots_.end(); ++it)
        if (it->get() == root) {
            persistentRoots_.push_back(std::move(*it));
            sceneRoots_.erase(it);
            return;
        }
}

// Gives the list that owns the object, so the caller can erase it there. Null for a root in
// neither list, such as a detached one or one that unloadScene() has moved out.
std::vector<std::unique_ptr<GameObject>>* Engine::siblingsOf(GameObject& o) {
    if (o.parent_) return &o.parent_->children_;
    for (auto* list : {&sceneRoots_, &persistentRoots_})
        for (auto& r : *list)
            if (r.get() == &o) return list;
    return nullptr;
}

// ---- look-ups ---------------------------------------------------------------------------

std::vector<GameObject*> Engine::roots() const {
    std::vector<GameObject*> out;
    for (auto& r : sceneRoots_) out.push_back(r.get());
    for (auto& r : persistentRoots_) out.push_back(r.get());
    return out;
}

// Parents come before their children, scene roots before persistent ones. An object that is
// skipped takes its whole subtree with it, so without includeInactive nothing below a switched-off
// object is listed.
std::vector<GameObject*> Engine::allObjects(bool includeInactive) const {
    std::vector<GameObject*> out;
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        if (o.destroyPending_) return;
        if (!includeInactive && !o.activeSelf_) return;
        out.push_back(&o);
        for (auto& c : o.children_) walk(*c);
    };
    for (GameObject* r : roots()) walk(*r);
    return out;
}

// A name with a slash is a path from a root; any other name is searched at every depth, and the
// first match in allObjects() order wins. Inactive objects are not found either way, while
// findByPath() itself does return them.
GameObject* Engine::find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        GameObject* o = findByPath(nameOrPath);
        return o && o->activeInHierarchy() ? o : nullptr;
    }
    for (GameObject* o : allObjects(false))
        if (o->name() == nameOrPath) return o;
    return nullptr;
}

namespace {
// Splits "Name[2]" into ("Name", 2); a plain name is index 0 of its name.
bool parseSegment(std::string_view seg, std::string_view& name, int& index) {
    index = 0;
    name = seg;
    if (!seg.empty() && seg.back() == ']') {
        const auto open = seg.rfind('[');
        if (open == std::string_view::npos) return false;
        // The digits between the brackets. For "Row[12]" the size is 7 and open is 3, so this
        // takes 2 characters from position 4: "12".
        const std::string_view num = seg.substr(open + 1, seg.size() - open - 2);
        // Six digits at most keep v below a million, so the sum in the loop cannot overflow an
        // int.
        if (num.empty() || num.size() > 6) return false;
        int v = 0;
        for (char ch : num) {
            if (ch < '0' || ch > '9') return false;
            v = v * 10 + (ch - '0');
        }
        index = v;
        name = seg.substr(0, open);
    }
    return true;
}

// Takes the index-th candidate of that name, counting from 0 and passing over objects about to be
// destroyed: among A, Row, B, Row, the segment "Row[1]" picks the second Row. The count goes up
// only on a name match because && stops at the first false test.
GameObject* pick(const std::vector<GameObject*>& candidates, std::string_view seg) {
    std::string_view name;
    int index = 0;
    if (!parseSegment(seg, name, index)) return nullptr;
    int seen = 0;
    for (GameObject* c : candidates)
        if (c->name() == name && !c->destroyPending() && seen++ == index) return c;
    // A name that itself ends in "[k]" (content may name things so) is matched literally.
    if (name != seg)
        for (GameObject* c : candidates)
            if (c->name() == seg && !c->destroyPending()) return c;
    return nullptr;
}
}  // namespace

// Follows the path one segment at a time from a root, and returns null as soon as a segment has no
// match. The persistent roots are tried only if the whole path fails among the scene's, so a scene
// object wins over a persistent one with the same path.
GameObject* Engine::findByPath(std::string_view path) const {
    if (path.empty()) return nullptr;
    std::vector<std::string_view> segs;
    std::size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        segs.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    // Scene roots first, then the persistent ones, as one list of candidates each.
    for (const auto* list : {&sceneRoots_, &persistentRoots_}) {
        std::vector<GameObject*> cands;
        for (auto& r : *list) cands.push_back(r.get());
        GameObject* cur = pick(cands, segs[0]);
        for (std::size_t i = 1; cur && i < segs.size(); ++i) {
            std::vector<GameObject*> kids;
            for (auto& c : cur->children_) kids.push_back(c.get());
            cur = pick(kids, segs[i]);
        }
        if (cur) return cur;
    }
    return nullptr;
}

std::vector<GameObject*> Engine::findWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (GameObject* o : allObjects(false))
        if (o->activeInHierarchy() && o->tag() == tag) out.push_back(o);
    return out;
}

// Returns at once on a tagged camera and otherwise remembers the first enabled one, so the tag
// wins wherever it stands in the hierarchy. Null when no active object has an enabled camera.
Camera* Engine::mainCamera() const {
    Camera* first = nullptr;
    for (GameObject* o : allObjects(false)) {
        if (!o->activeInHierarchy()) continue;
        if (auto* c = o->getComponent<Camera>()) {
            if (!c->enabled()) continue;
            if (o->tag() == "MainCamera") return c;
            if (!first) first = c;
        }
    }
    return first;
}

// ---- lifecycle --------------------------------------------------------------------------

void Engine::onComponentAttached(Component& c) {
    if (c.gameObject().activeInHierarchy()) awakeAndEnable(c);
}

// Brings a component as far as its state allows: awake() once in its life, onEnable() on each
// change to enabled and active, and a place in the start queue until start() has run. It may be
// called again at any time, since the flags skip what is done already.
void Engine::awakeAndEnable(Component& c) {
    if (c.destroyed_) return;
    if (!c.awoken_) {
        // Set before the hook, so that an awake() which toggles its own object or component cannot
        // lead to a second awake().
        c.awoken_ = true;
        const std::uint8_t mask = c.frameHooks();
        // Joining the lists before awake() runs puts a component ahead of those its awake()
        // creates, so updates run in the order in which components woke.
        if (mask & Component::kFixedHook) hooks_.fixed.push_back(&c);
        if (mask & Component::kUpdateHook) hooks_.update.push_back(&c);
        if (mask & Component::kLateHook) hooks_.late.push_back(&c);
        c.awake();
    }
    // awake may have deactivated the object or disabled the component.
    if (c.enabled_ && !c.enableCalled_ && !c.destroyed_ && c.gameObject().activeInHierarchy()) {
        c.enableCalled_ = true;
        // A component that has started before ticks again at once; a new one has to wait for
        // runStarts(), so update() cannot come before start().
        c.ticking_ = c.started_;
        c.onEnable();
        // startPending_ keeps a component that is switched off and on again before its start from
        // being queued twice.
        if (!c.started_ && !c.startPending_) {
            c.startPending_ = true;
            startQueue_.push_back(&c);
        }
    }
}

// onDisable() runs only as the answer to an earlier onEnable(). The flags are cleared before the
// hook, so a hook that disables its own component again does nothing more.
void Engine::disable(Component& c) {
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    c.ticking_ = false;
    c.onDisable();
}

void Engine::activateTree(GameObject& o) {
    if (!o.activeInHierarchy()) return;
    // Index loops: hooks may add components or children; a hook deactivating something
    // further down is respected because every step re-checks.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        if (!o.activeInHierarchy()) return;
        awakeAndEnable(*o.components_[i]);
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) {
        GameObject& ch = *o.children_[i];
        if (ch.activeSelf_) activateTree(ch);
    }
}

void Engine::deactivateTree(GameObject& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        // Switching an object off ends its sequences for good; they do not resume when it comes
        // back. Disabling just the component, through onEnabledChanged(), leaves them running, and
        // scheduled calls survive both.
        stopSequences(c);
        disable(c);
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) {
        GameObject& ch = *o.children_[i];
        // A child that was switched off by itself has been through this already, so its subtree is
        // skipped.
        if (ch.activeSelf_) deactivateTree(ch);
    }
}

// Compares the effective state, not the object's own switch: turning on a child whose parent is
// off changes nothing here, and the child wakes later with its parent.
void Engine::onActiveChanged(GameObject& o, bool wasActive) {
    const bool now = o.activeInHierarchy();
    if (now == wasActive) return;
    if (now) activateTree(o);
    else deactivateTree(o);
}

void Engine::onEnabledChanged(Component& c) {
    if (c.destroyed_) return;
    if (c.enabled_) {
        if (c.gameObject().activeInHierarchy()) awakeAndEnable(c);
    } else {
        disable(c);
    }
}

void Engine::runStarts() {
    // Starts may enable further components; they start in this same pass.
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        // Cleared before the checks, so a component disabled ahead of its start leaves the queue
        // now and can be queued again when it is next enabled.
        c->startPending_ = false;
        if (c->destroyed_ || c->started_ || !c->enableCalled_) continue;
        c->started_ = true;
        c->ticking_ = true;  // enabled and not destroyed, as checked above
        c->start();
    }
    startQueue_.clear();
}

// ---- sequences and scheduled calls ------------------------------------------------------

void Engine::startSequence(Component& owner, Sequence seq) {
    Sequence::Handle h = seq.release();
    if (!h) return;
    if (owner.destroyed_ || !owner.gameObject().activeInHierarchy()) {
        // A sequence cannot start on an inactive object: nothing of it runs.
        h.destroy();
        return;
    }
    sequences_.push_back({&owner, owner.lifeToken(), h, {}, 0, 0, 0});
    RunningSequence& s = sequences_.back();
    resume(s);
}

// Runs the coroutine to its next wait or its end, then frees it or notes the new wait. The old
// wait is cleared first so that it cannot carry over to the next stop.
void Engine::resume(RunningSequence& s) {
    s.running = true;
    s.handle.promise().wait = {};
    s.handle.resume();
    s.running = false;
    // A coroutine cannot be destroyed while it is executing, so a stop requested from within it
    // only sets `cancelled`, and its frame is freed here once it has paused.
    if (s.handle.done() || s.cancelled) {
        if (s.handle.promise().failed) spdlog::error("a timed sequence of {} ended with an error", s.owner->className());
        s.handle.destroy();
        s.handle = {};
        return;
    }
    s.wait = s.handle.promise().wait;
    // The next wait counts from now, not from when the last one was due: a wait of 100 ticks
    // noticed 5 ticks late puts the following one 5 ticks later as well.
    s.startGame = clock_.gameTime;
    s.startReal = clock_.realTime;
    s.startFrame = clock_.frameCount;
}

// Entries stay in the list with an empty handle because runSequences() may be walking it; the list
// is tidied at the end of that step.
void Engine::stopSequences(Component& owner) {
    for (auto& s : sequences_) {
        if (s.owner != &owner || !s.handle) continue;
        if (s.running) {
            s.cancelled = true;  // ends at its next wait
        } else {
            s.handle.destroy();
            s.handle = {};
        }
    }
}

std::size_t Engine::runningSequenceCount() const {
    return static_cast<std::size_t>(std::count_if(sequences_.begin(), sequences_.end(),
                                                  [](const RunningSequence& s) { return s.handle && !s.cancelled; }));
}

// Game-time waits stand still while the time scale is 0, real-time waits do not. A wait of 100
// ticks begun at 500 is over once its clock shows 600 or more, and it is noticed in the first
// frame that gets there.
inline bool Engine::waitOver(const RunningSequence& s) const {  // inline: asked of every sequence each frame
    switch (s.wait.kind) {
        case WaitKind::GameTime: return clock_.gameTime - s.startGame >= s.wait.amount;
        case WaitKind::RealTime: return clock_.realTime - s.startReal >= s.wait.amount;
        case WaitKind::NextFrame:
        case WaitKind::None: return clock_.frameCount > s.startFrame;
    }
    return true;
}

void Engine::runSequences() {
    // Sequences started during this step wait for the next frame's step; index loop because
    // resuming may start new ones (the deque keeps references stable).
    const std::size_t n = sequences_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RunningSequence& s = sequences_[i];
        // The token outlives its owner and can be asked when the owner pointer may no longer be
        // followed.
        if (!s.handle || !s.ownerToken->alive) continue;
        if (!waitOver(s)) continue;
        resume(s);
    }
    while (!sequences_.empty() && !sequences_.front().handle) sequences_.pop_front();
    // Finished entries behind a sequence that still waits at the front cannot be popped, so a list
    // that has grown past 64 is rebuilt without them. This must stay after the loop: it
    // invalidates the references that resume() works with.
    if (sequences_.size() > 64) {
        std::deque<RunningSequence> keep;
        for (auto& s : sequences_)
            if (s.handle) keep.push_back(s);
        sequences_.swap(keep);
    }
}

// The delay runs on game time, so it stretches with the time scale and stands still in a pause.
// The running number keeps calls with the same due time in the order they were made.
void Engine::scheduleCall(Component& owner, std::function<void(Component&)> fn, Ticks delay) {
    calls_.push_back({&owner, owner.lifeToken(), std::move(fn), clock_.gameTime + delay, callOrder_++});
}

void Engine::cancelCalls(Component& owner) {
    for (auto& c : calls_)
        if (c.owner == &owner) c.cancelled = true;
}

void Engine::runScheduledCalls() {
    // Due calls run in the order of their due time, then of scheduling.
    std::vector<ScheduledCall> due;
    std::vector<ScheduledCall> keep;
    for (auto& c : calls_) {
        if (c.cancelled || !c.ownerToken->alive) continue;
        if (c.due <= clock_.gameTime) due.push_back(std::move(c));
        else keep.push_back(std::move(c));
    }
    // The waiting calls are put back before any due one runs, so a function can schedule more.
    // Those go into calls_ and wait for the next frame, even with a delay of 0.
    calls_ = std::move(keep);
    std::sort(due.begin(), due.end(), [](const ScheduledCall& a, const ScheduledCall& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& c : due)
        if (c.ownerToken->alive && !c.owner->destroyed_) c.fn(*c.owner);
}

// ---- the frame ---------------------------------------------------------------------------

void Engine::runFrame(Ticks realDelta) {
    SPA_ASSERT(!inFrame_, "a frame is running already: from a component, schedule the work (invoke, a sequence) "
                          "instead of running frames inside a frame");
    inFrame_ = true;
    clock_.beginFrame(realDelta);
    // Work handed over by worker threads (web results, ad callbacks) since the last frame.
    ads::MainLoopExecutor::instance().drain();
    // The edge flags last one frame, so they are reset before processInput() can set them again.
    pointer_.pressedThisFrame = pointer_.releasedThisFrame = false;
    runStarts();
    processInput();
    runFixedSteps();
    runStarts();
    runUpdates();
    inSequences_ = true;
    runSequences();
    runScheduledCalls();
    inSequences_ = false;
    runLateUpdates();
    processDestroys();
    // A scene change waits for this point as well, since it frees the components that the loops
    // above walk over.
    if (scenePending_) {
        scenePending_ = false;
        std::string error;
        // The provider has said what was wrong; the scene in place simply stays.
        if (!loadSceneNow(pendingScene_, &error)) spdlog::debug("scene '{}' was not loaded; keeping '{}'", pendingScene_, activeScene_);
    }
    compactRegistry();
    // Cleared last, so a key tapped between two frames reads as held for the whole frame that
    // follows.
    keysPressed_.clear();
    inFrame_ = false;
}

void Engine::runFixedSteps() {
    // A very long frame (a stall) is capped so the game does not spiral into catch-up steps.
    constexpr int kMaxStepsPerFrame = 8;
    int steps = 0;
    // Uses up the frame's time in equal steps and leaves the remainder for the next frame. With
    // 10.5 steps saved up, the first 8 run, 2 are taken off without running, and half a step
    // stays.
    while (clock_.fixedAccumulator >= kFixedStepTicks) {
        clock_.fixedAccumulator -= kFixedStepTicks;
        if (steps++ >= kMaxStepsPerFrame) continue;
        clock_.fixedTime += kFixedStepTicks;
        clock_.enterFixedStep();
        // Components enabled in the previous step start before this one, so their first
        // fixedUpdate() need not wait for the next frame.
        runStarts();
        const std::size_t n = hooks_.fixed.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = hooks_.fixed[i];
            if (c && c->ticking_) c->fixedUpdate();
        }
        // Physics moves on after all the fixed updates, so it works with what they have just set.
        physics_->step();
        clock_.leaveFixedStep();
    }
}

void Engine::runUpdates() {
    // The count is taken once, so a component that wakes during the loop gets its first update in
    // the next frame. Entries are tested for null because finishComponent() leaves holes until
    // compactRegistry() closes them. The fixed and late loops do the same.
    const std::size_t n = hooks_.update.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = hooks_.update[i];
        if (c && c->ticking_) c->update();
    }
}

void Engine::runLateUpdates() {
    const std::size_t n = hooks_.late.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = hooks_.late[i];
        if (c && c->ticking_) c->lateUpdate();
    }
}

// ---- input ------------------------------------------------------------------------------

void Engine::pointerDown(Vec2 s) { input_.push_back({PendingInput::Down, s}); }
// Pointer calls only queue the event; processInput() applies it in the next frame, in order of
// arrival, so no hook runs inside the caller.
void Engine::pointerMove(Vec2 s) { input_.push_back({PendingInput::Move, s}); }
void Engine::pointerUp(Vec2 s) { input_.push_back({PendingInput::Up, s}); }

// A press is noted in two lists: keysHeld_ until its release, keysPressed_ until the end of the
// frame. A key that goes down and up between two frames is gone from the first but still in the
// second, so keyHeld() reports it for one frame.
void Engine::setKeyHeld(int keyCode, bool held) {
    auto it = std::find(keysHeld_.begin(), keysHeld_.end(), keyCode);
    if (held && it == keysHeld_.end()) keysHeld_.push_back(keyCode);
    if (!held && it != keysHeld_.end()) keysHeld_.erase(it);
    if (held && std::find(keysPressed_.begin(), keysPressed_.end(), keyCode) == keysPressed_.end())
        keysPressed_.push_back(keyCode);
}
bool Engine::keyHeld(int keyCode) const {
    return std::find(keysHeld_.begin(), keysHeld_.end(), keyCode) != keysHeld_.end() ||
           std::find(keysPressed_.begin(), keysPressed_.end(), keyCode) != keysPressed_.end();
}

void Engine::processInput() {
    // The queue is taken out whole, so events sent by a hook during the loop wait for the next
    // frame. The clear() is needed because a moved-from vector has no promised content.
    auto events = std::move(input_);
    input_.clear();
    bool moved = false;
    for (const PendingInput& ev : events) {
        switch (ev.kind) {
            case PendingInput::Down: {
                if (pointer_.held) break;  // one pointer: a second press while held is ignored
                pointer_.held = true;
                pointer_.pressedThisFrame = true;
                pointer_.position = pointer_.pressPosition = ev.screen;
                pointer_.phase = TouchPhase::Began;
                events_->pointerDown(ev.screen);
                // The last press target is forgotten before the new pick, so a press on empty
                // space cannot drag or release an older object.
                worldPressed_ = nullptr;
                worldPressedToken_.reset();
                if (Camera* cam = mainCamera()) {
                    const Vec3 w = cam->screenToWorld({ev.screen.x, ev.screen.y, 0});
                    if (Collider* hit = physics_->pick(w.xy())) {
                        worldPressed_ = &hit->gameObject();
                        // The token is kept next to the pointer because the object may be
                        // destroyed while the finger is still down; release and drag ask it first.
                        worldPressedToken_ = worldPressed_->lifeToken();
                        // Goes by index because a hook may add components, which could move the
                        // list's storage.
                        for (std::size_t i = 0; i < worldPressed_->components_.size(); ++i) {
                            Component& c = *worldPressed_->components_[i];
                            if (c.enableCalled_ && !c.destroyed_) c.onPointerPress();
                        }
                    }
                }
                break;
            }
            case PendingInput::Move:
                if (pointer_.held) {
                    // One real move is enough for the whole frame, even if a later event brings
                    // the pointer back to where it was.
                    moved = moved || !(ev.screen == pointer_.position);
                    pointer_.position = ev.screen;
                    events_->pointerMove(ev.screen);
                } else {
                    pointer_.position = ev.screen;
                }
                break;
            case PendingInput::Up: {
                if (!pointer_.held) break;
                pointer_.position = ev.screen;
                // The pointer moves to the place of release before it lets go, so the event system
                // gets the final position even when no move event came with it.
                events_->pointerMove(ev.screen);
                pointer_.held = false;
                pointer_.releasedThisFrame = true;
                pointer_.phase = TouchPhase::Ended;
                events_->pointerUp(ev.screen);
                // The release goes to the object that took the press, wherever the pointer is now,
                // so a press and its release stay paired.
                if (worldPressed_ && worldPressedToken_ && worldPressedToken_->alive) {
                    GameObject* o = worldPressed_;
                    for (std::size_t i = 0; i < o->components_.size(); ++i) {
                        Component& c = *o->components_[i];
                        if (c.enableCalled_ && !c.destroyed_) c.onPointerRelease();
                    }
                }
                worldPressed_ = nullptr;
                worldPressedToken_.reset();
                break;
            }
        }
    }
    // The frame of the press keeps Began; from the next one on, the phase tells whether the
    // pointer moved in that frame.
    if (pointer_.held && !pointer_.pressedThisFrame)
        pointer_.phase = moved ? TouchPhase::Moved : TouchPhase::Stationary;
    // A held press on a trigger area drags it every frame, moved or not.
    if (pointer_.held && worldPressed_ && worldPressedToken_ && worldPressedToken_->alive) {
        GameObject* o = worldPressed_;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.enableCalled_ && !c.destroyed_) c.onPointerDrag();
        }
    }
}

// ---- destruction --------------------------------------------------------------------------

void Engine::finishComponent(Component& c) {
    stopSequences(c);
    cancelCalls(c);
    disable(c);
    c.destroyed_ = true;
    c.ticking_ = false;
    if (c.awoken_) {
        c.awoken_ = false;
        c.onDestroy();
    }
    c.token_->alive = false;
    const std::uint8_t mask = c.frameHooks();
    // Leaves a hole instead of erasing, which would shift the later entries under a loop that goes
    // by index. compactRegistry() closes the holes at the end of the frame.
    auto clear = [&](std::vector<Component*>& list) {
        // Searched from the end: what is destroyed was most often made last.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (*it == &c) {
                *it = nullptr;
                hookHoles_ = true;
                return;
            }
    };
    if (mask & Component::kFixedHook) clear(hooks_.fixed);
    if (mask & Component::kUpdateHook) clear(hooks_.update);
    if (mask & Component::kLateHook) clear(hooks_.late);
    // A component destroyed before its start would otherwise stay in the queue as a pointer to
    // freed memory for runStarts().
    for (auto& q : startQueue_)
        if (q == &c) q = nullptr;
    std::erase(startQueue_, nullptr);
}

// Runs the closing hooks of a whole tree and marks it dead, but frees nothing: the caller must
// drop the owning pointer afterwards.
void Engine::destroyNow(GameObject& o) {
    // Children go first: they were made after their parent and depend on it.
    for (std::size_t i = 0; i < o.children_.size(); ++i) destroyNow(*o.children_[i]);
    for (auto& c : o.components_) finishComponent(*c);
    o.token_->alive = false;
    o.live_ = false;
    if (worldPressed_ == &o) {
        worldPressed_ = nullptr;
        worldPressedToken_.reset();
    }
}

// Finishes the component before erasing it, because the erase frees it. The object's trigger hooks
// are counted again last, when the list no longer holds it.
void Engine::destroyComponentNow(Component& c) {
    GameObject& o = c.gameObject();
    finishComponent(c);
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](auto& p) { return p.get() == &c; });
    if (it != o.components_.end()) o.components_.erase(it);
    o.recountTriggerHooks();
}

void Engine::processDestroys() {
    // Hooks may destroy more; keep going until nothing is queued.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        // The queue is taken out before it is worked through, so requests made by the hooks go
        // into a fresh one and are handled in the next round of the outer loop.
        auto comps = std::move(destroyComponentQueue_);
        destroyComponentQueue_.clear();
        for (auto& ref : comps) {
            Component* c = ref.get();
            // Skip components whose object goes too (the object destroy handles them).
            if (c && !c->gameObject().destroyPending_) destroyComponentNow(*c);
        }
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : objs) {
            GameObject* o = ref.get();
            if (!o) continue;
            // Skip ones already freed as part of a destroyed ancestor.
            bool ancestorGoing = false;
            // Looks all the way up, since a destroy asked for any ancestor already covers this
            // object. Destroying it here as well would run its hooks twice.
            for (GameObject* p = o->parent_; p; p = p->parent_)
                if (p->destroyPending_) ancestorGoing = true;
            if (ancestorGoing) continue;
            destroyNow(*o);
            // The owning list is looked up after the hooks have run, because they may have added
            // objects or moved the root to the persistent list.
            auto* sibs = siblingsOf(*o);
            if (!sibs) continue;
            auto it = std::find_if(sibs->begin(), sibs->end(), [&](auto& p) { return p.get() == o; });
            if (it != sibs->end()) {
                // Taken out of the list before it is freed, so the list is in order again by the
                // time the destructors run.
                std::unique_ptr<GameObject> doomed = std::move(*it);
                sibs->erase(it);
                // freed here
            }
        }
    }
}

// Runs outside the update loops, where entries may shift without one being skipped. The flag
// spares frames without a destroyed component the search through all three lists.
void Engine::compactRegistry() {
    if (!hookHoles_) return;
    hookHoles_ = false;
    std::erase(hooks_.fixed, nullptr);
    std::erase(hooks_.update, nullptr);
    std::erase(hooks_.late, nullptr);
}

// ---- scenes -------------------------------------------------------------------------------

void Engine::loadScene(std::string name) {
    // Only remembers the name. If several scenes are asked for in one frame, the last one is
    // loaded.
    pendingScene_ = std::move(name);
    scenePending_ = true;
}

// The position in the scene list, or -1 when the active scene is not listed, as before the first
// load.
int Engine::activeSceneIndex() const {
    for (std::size_t i = 0; i < sceneList_.size(); ++i)
        if (sceneList_[i] == activeScene_) return static_cast<int>(i);
    return -1;
}

// Removes the scene's roots and leaves the persistent ones. Destroys still pending go first, while
// their objects are in the usual lists; then the roots are moved out, so look-ups made by the
// closing hooks no longer find the scene's objects.
void Engine::unloadScene() {
    processDestroys();
    auto roots = std::move(sceneRoots_);
    sceneRoots_.clear();
    for (auto& r : roots) destroyNow(*r);
    roots.clear();
    // Destroys asked for by the old scene's onDestroy: the scene's own objects are gone
    // (their refs read as null); persistent ones still go.
    processDestroys();
    compactRegistry();
}

// The new scene is built completely before the old one is unloaded, so a provider that fails
// leaves the running scene as it was. The reason is kept in lastSceneError_ and also given to the
// caller if `error` is set.
bool Engine::loadSceneNow(const std::string& name, std::string* error) {
    if (!provider_) {
        lastSceneError_ = "no scene provider";
        if (error) *error = lastSceneError_;
        return false;
    }
    SceneBuild build;
    std::string err;
    if (!provider_(*this, name, build, err)) {
        lastSceneError_ = err.empty() ? "scene '" + name + "' could not be built" : err;
        if (error) *error = lastSceneError_;
        return false;
    }
    unloadScene();
    activeScene_ = name;
    lastSceneError_.clear();
    // Everything goes live first, then objects wake in hierarchy order.
    std::vector<GameObject*> added;
    // Plain pointers are collected on the side because the waking below may change sceneRoots_: an
    // awake() can add roots or move its own to the persistent list.
    for (auto& r : build.roots) {
        r->parent_ = nullptr;
        added.push_back(r.get());
        sceneRoots_.push_back(std::move(r));
    }
    for (GameObject* r : added) goLive(*r, true);
    for (GameObject* r : added)
        if (r->live_ && r->activeInHierarchy()) activateTree(*r);
    return true;
}

// ---- random -----------------------------------------------------------------------------

int Engine::randomRange(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(rng_);
}

float Engine::randomRange(float minInclusive, float maxInclusive) {
    // Written as a negation so that a NaN at either end also returns the lower bound instead of
    // reaching the distribution, which needs ordered bounds.
    if (!(maxInclusive > minInclusive)) return minInclusive;
    std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
    return d(rng_);
}

}  // namespace spa
