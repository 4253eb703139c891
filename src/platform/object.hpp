// Game objects, their transforms and the component base class.
//
// An object owns its children and its components; the engine owns the root objects of the
// active scene and of the persistent set. Nothing here calls lifecycle hooks directly:
// activation, enabling, destruction and the per-frame calls are all routed through the
// Engine (platform/engine.hpp), which keeps the one authoritative order of events. That is
// why the setters here forward to the engine instead of flipping flags themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json_fwd.hpp"
#include "platform/math.hpp"

namespace spa {

class Engine;
class GameObject;
class Component;
class Collider;
class Physics;
struct ClassInfo;
struct PointerEvent;
class Sequence;

// Shared by an object or component and every Ref to it; cleared when it is destroyed, so a
// reference kept in a field reads as empty instead of pointing at freed memory.
struct LifeToken {
    bool alive = true;
};

// A reference to an object or component held in a field. It reads as null once its target
// is destroyed (content often points at objects that a later step destroys).
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), token_(p ? p->lifeToken() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}
    T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> token_;
};

// A 2D affine map (rotation about z, scale, translation) plus an independent depth.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1;  // [a c; b d] linear part
    float tx = 0, ty = 0;
    float tz = 0, sz = 1;              // depth offset and depth scale
    Vec3 apply(Vec3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, tz + sz * p.z}; }
    Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine operator*(const Affine& o) const;
    Affine inverse() const;
    static Affine trs(Vec3 t, float degrees, Vec3 s);
};

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    GameObject& gameObject() const { return *owner_; }

    Vec3 localPosition() const { return localPosition_; }
    // Every change of pose tells the trigger areas in this subtree (see changed()).
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        changed();
    }
    Vec3 localEulerAngles() const { return localEuler_; }  // only z turns the 2D image
    void setLocalEulerAngles(Vec3 e) {
        localEuler_ = e;
        changed();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        changed();
    }

    Vec3 position() const;
    void setPosition(Vec3 world);
    float rotationZ() const;          // world rotation about z, degrees
    void setRotationZ(float degrees); // sets the world rotation about z
    Vec3 lossyScale() const;
    Affine localToWorld() const;
    Affine worldToLocal() const { return localToWorld().inverse(); }
    Vec3 transformPoint(Vec3 local) const { return localToWorld().apply(local); }
    Vec3 inverseTransformPoint(Vec3 world) const { return worldToLocal().apply(world); }

    Transform* parent() const;
    int childCount() const;
    Transform* child(int index) const;   // nullptr when out of range
    Transform* find(std::string_view path) const;  // "a/b/c" below this one

    // The world pose of this object and everything under it may have changed: the trigger
    // areas registered in the subtree are queued for the next physics step, so areas at rest
    // cost the step nothing. Cheap where the subtree has no areas (one walk, no maths).
    void changed();

private:
    static void queueSubtree(GameObject& o, Physics& physics);
    GameObject* owner_;
    Vec3 localPosition_{};
    Vec3 localEuler_{};
    Vec3 localScale_{1, 1, 1};
};

class GameObject {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Engine& engine() const { return *engine_; }
    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    std::uint64_t id() const { return id_; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and under active parents, in the live game. Inline: the trigger delivery
    // and the lifecycle ask it for every component they reach.
    bool activeInHierarchy() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (!o->activeSelf_) return false;
        return live_;
    }
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    GameObject* parent() const { return parent_; }
    // Re-parents (nullptr = root of the active scene). With keepWorld the world pose stays.
    void setParent(GameObject* parent, bool keepWorld = true);
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    GameObject* child(int index) const;
    int siblingIndex() const;
    bool isChildOf(const GameObject& other) const;
    bool persistent() const;
    bool destroyPending() const { return destroyPending_; }
    // Path from its root joined by '/', with [k] where siblings share a name.
    std::string path() const;

    template <class T, class... Args> T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    Component& addComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }
    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    Component* getComponent(std::string_view className) const;  // by registered class name, bases count
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    friend class Physics;
    Component& attach(std::unique_ptr<Component> c);
    // Takes a newly made component as its last one without waking it (attach and copies).
    Component& own(std::unique_ptr<Component> c);
    // Every component's trigger hooks together: an event no component here answers skips the
    // object (kept on adding a component, recounted when one is destroyed).
    void recountTriggerHooks();

    Engine* engine_;
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
    std::string name_;
    std::string tag_ = "Untagged";
    std::uint64_t id_;
    bool activeSelf_ = true;
    bool destroyPending_ = false;
    bool live_ = false;          // part of the running game (scene or persistent), not a staging copy
    Transform transform_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Collider*> colliders_;  // registered with the physics (kept by Physics)
    std::uint8_t triggerHooks_ = 0;     // the union of the components' triggerHooks()
};

// Base class of every behaviour. Hooks are called by the engine in the order documented in
// platform/engine.hpp; a derived class overrides only what it needs.
class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *object_; }
    // False for a component made on its own (a class's default instance) before it is added
    // to an object: it has no transform, engine or siblings yet.
    bool attached() const { return object_ != nullptr; }
    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }
    Transform& transform() const { return object_->transform(); }
    Engine& engine() const { return object_->engine(); }
    const std::string& name() const { return object_->name(); }

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

    template <class T> T* getComponent() const { return object_->getComponent<T>(); }

    // Reflection: every registered class answers with its own description.
    virtual const ClassInfo& classInfo() const = 0;
    // The per-frame hooks the engine calls on this component (set by SPA_COMPONENT from the
    // hooks the class overrides), so a scene of 10 000 trigger areas costs no empty calls.
    static constexpr std::uint8_t kFixedHook = 1, kUpdateHook = 2, kLateHook = 4, kAllFrameHooks = 7;
    virtual std::uint8_t frameHooks() const { return kAllFrameHooks; }
    // The world pointer hooks the class answers (press on its trigger area, drag), set the
    // same way: what a player reading the scene sees as a thing to press or carry.
    static constexpr std::uint8_t kPressHook = 1, kDragHook = 2, kAllPointerHooks = 3;
    virtual std::uint8_t pointerHooks() const { return kAllPointerHooks; }
    // The trigger hooks the class answers, set the same way: a stay delivered every step to
    // both objects reaches only the components that do something with it.
    static constexpr std::uint8_t kEnterHook = 1, kStayHook = 2, kExitHook = 4, kAllTriggerHooks = 7;
    virtual std::uint8_t triggerHooks() const { return kAllTriggerHooks; }
    const std::string& className() const;

    // Timed sequences owned by this component (see platform/sequence.hpp).
    void startSequence(Sequence seq);
    void stopAllSequences();
    // Calls one of this component's bound operations (no argument) by name after `delay`
    // seconds of game time. Unknown names are reported once in the log.
    void invoke(std::string_view operation, float delay);
    template <class C> void invoke(void (C::*op)(), float delay) {
        invokeFn([op](Component& self) { (static_cast<C&>(self).*op)(); }, delay);
    }
    void cancelInvoke();

    // Lifecycle hooks.
    virtual void awake() {}
    // For a scene built aside to have its pictures made before it starts (nothing of it runs):
    // what awake() does to the layout (a camera's size, a canvas's scaling for this screen).
    // Touches only the component's own scene; most components do nothing.
    virtual void layoutAside() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}   // tweens advance here, after sequences
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // Trigger overlaps, delivered to the components of both objects.
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    // The pointer on this object's own trigger area (topmost hit): press, every frame while
    // held (drag), release (sent to the pressed object wherever the pointer is).
    virtual void onPointerPress() {}
    virtual void onPointerDrag() {}
    virtual void onPointerRelease() {}
    // Run-time state beyond the content fields, for the driver's `get` and the debug dump
    // (an audio source's "playing", a particle system's "playing").
    virtual void describeState(Json& /*out*/) const {}
    // One of the content fields was just set through the reflection (scene loading, an
    // animation's field track, the driver): a component that keeps derived state refreshes it.
    virtual void fieldChanged() {}
    // A last check of content that needs the whole object tree (a path to a child): the scene
    // loader calls it on every component it built, once the scene is complete and its
    // references are resolved. Returns what is wrong (the scene then does not load) and names
    // the field it is about in `field`; empty when all is well.
    virtual std::string checkContent(std::string& /*field*/) const { return {}; }

private:
    friend class Engine;
    friend class GameObject;
    friend class Physics;
    void invokeFn(std::function<void(Component&)> fn, float delay);

    GameObject* object_ = nullptr;
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // onEnable delivered and not yet matched by onDisable
    bool destroyed_ = false;
    bool startPending_ = false;
    // started_ && enableCalled_ && !destroyed_, kept by the engine wherever one of them
    // changes: the one test the per-frame loops make for each component.
    bool ticking_ = false;
    std::uint8_t triggerHooks_ = kAllTriggerHooks;  // triggerHooks(), read once it is on an object
};

template <class T> T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
        if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

}  // namespace spa
