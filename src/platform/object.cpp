// Game objects, transforms and components: the parts that need the engine's lifecycle
// (activation, enabling, attaching) forward to it; pure geometry lives here.
#include "platform/object.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>

#include "platform/diagnostics.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/reflection.hpp"

#include <spdlog/spdlog.h>

namespace spa {

namespace {
// The constructor takes ids by post-increment, so the first object gets 1 and 0 is never given out
// short of a 64-bit wrap. The atomic keeps ids distinct even for objects built on different
// threads.
std::atomic<std::uint64_t> g_nextObjectId{1};
}

// The product applies o first, then this map. With this at scale 2 and tx 10, and o a plain shift
// of tx 3, the result has tx = 2 * 3 + 10 = 16. Depth is scaled and shifted on its own, apart from
// the plane.
Affine Affine::operator*(const Affine& o) const {
    Affine r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    r.tz = tz + sz * o.tz;
    r.sz = sz * o.sz;
    return r;
}

Affine Affine::inverse() const {
    Affine r;
    const float det = a * d - b * c;
    // For a map made by trs the determinant is the x scale times the y scale, so one zero axis is
    // enough to land here.
    if (std::fabs(det) < 1e-12f) {
        // A zero scale collapses the map; answer with a translation-only inverse rather than
        // infinities, so a vanished object does not poison its children's positions.
        r.tx = -tx;
        r.ty = -ty;
    } else {
        const float inv = 1.0f / det;
        r.a = d * inv;
        r.b = -b * inv;
        r.c = -c * inv;
        r.d = a * inv;
        // The shift back has to pass through the inverted matrix, so r.a to r.d must be filled in
        // first.
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
    }
    // Tested apart from the determinant, so a zero depth scale still leaves a proper inverse in
    // the plane.
    if (std::fabs(sz) < 1e-12f) {
        r.sz = 1;
        r.tz = -tz;
    } else {
        r.sz = 1.0f / sz;
        r.tz = -tz / sz;
    }
    return r;
}

// Scales first, then turns counter-clockwise, then moves. At 90 degrees with scale (2, 1), a is
// about 0 and b is 2, so local (1, 0) lands at t + (0, 2).
Affine Affine::trs(Vec3 t, float degrees, Vec3 s) {
    // Most objects are not turned: skip the sine and cosine (the same numbers: cos 0 is 1 and
    // sin ±0 is ±0).
    const float rad = degrees * kDegToRad;
    const float cs = degrees == 0 ? 1.0f : std::cos(rad), sn = degrees == 0 ? rad : std::sin(rad);
    Affine r;
    r.a = cs * s.x;
    r.b = sn * s.x;
    r.c = -sn * s.y;
    r.d = cs * s.y;
    r.tx = t.x;
    r.ty = t.y;
    r.tz = t.z;
    r.sz = s.z;
    return r;
}

// ---- Transform -------------------------------------------------------------------------

Affine Transform::localToWorld() const {
    // Nothing is cached: each call climbs to the root and multiplies anew, so a change in an
    // ancestor shows at once and the cost grows with depth.
    Affine m = Affine::trs(localPosition_, localEuler_.z, localScale_);
    for (const GameObject* p = owner_->parent(); p; p = p->parent()) {
        const Transform& t = p->transform();
        // The ancestor goes on the left because it acts after everything below it; swapped, a
        // parent's scale would no longer stretch its child's offset.
        m = Affine::trs(t.localPosition_, t.localEuler_.z, t.localScale_) * m;
    }
    return m;
}

// A descendant's world pose depends on every ancestor, so the whole subtree's colliders are
// queued, inactive objects included.
void Transform::queueSubtree(GameObject& o, Physics& physics) {
    for (Collider* c : o.colliders_) physics.queue(*c);
    for (const auto& child : o.children_) queueSubtree(*child, physics);
}

void Transform::changed() {
    if (!owner_->live_) return;  // staging copies register nothing
    // The object's own areas here, its children's through the walk (most moved objects have
    // an area of their own and no children).
    Physics& physics = owner_->engine().physics();
    for (Collider* c : owner_->colliders_) physics.queue(*c);
    for (const auto& child : owner_->children_) queueSubtree(*child, physics);
}

Vec3 Transform::position() const {
    const Affine m = localToWorld();
    return {m.tx, m.ty, m.tz};
}

// The local position is stored relative to the parent, so a world point is first taken into the
// parent's space. Only a root can store it as it is.
void Transform::setPosition(Vec3 world) {
    if (const GameObject* p = owner_->parent())
        localPosition_ = p->transform().inverseTransformPoint(world);
    else
        localPosition_ = world;
    changed();
}

// Adds up the local angles without wrapping: 350 under a parent at 20 gives 370.
float Transform::rotationZ() const {
    float r = localEuler_.z;
    for (const GameObject* p = owner_->parent(); p; p = p->parent()) r += p->transform().localEuler_.z;
    return r;
}

// Inverse of rotationZ: asking for 90 under ancestors that add up to 30 stores 60.
void Transform::setRotationZ(float degrees) {
    float parentRot = 0;
    for (const GameObject* p = owner_->parent(); p; p = p->parent()) parentRot += p->transform().localEuler_.z;
    localEuler_.z = degrees - parentRot;
    changed();
}

// Multiplies the scales axis by axis and ignores turns. Under a parent scaled (2, 1), a child
// turned 90 degrees still reports (2, 1), although its own x axis runs along the parent's unscaled
// y.
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (const GameObject* p = owner_->parent(); p; p = p->parent()) {
        const Vec3 ps = p->transform().localScale_;
        s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
    }
    return s;
}

Transform* Transform::parent() const {
    GameObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

int Transform::childCount() const { return static_cast<int>(owner_->children().size()); }

Transform* Transform::child(int index) const {
    GameObject* c = owner_->child(index);
    return c ? &c->transform() : nullptr;
}

// Follows child names separated by slashes, and an empty path gives this transform. The first
// child with a matching name is taken without backtracking: if two children are called A and only
// the second has a B, "A/B" gives null. Names are compared whole, so the "[1]" that
// GameObject::path adds is not understood as an index.
Transform* Transform::find(std::string_view path) const {
    const GameObject* cur = owner_;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& c : cur->children())
            if (c->name() == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return &const_cast<GameObject*>(cur)->transform();
}

// ---- GameObject ------------------------------------------------------------------------

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), id_(g_nextObjectId++), transform_(*this) {}

// The token is cleared before anything is torn down, so code run by the destructors below that
// checks it already finds this object dead.
GameObject::~GameObject() {
    token_->alive = false;
    // Children first, then components, so a component's destructor can still see its object.
    children_.clear();
    // Every component is marked dead before the first is destroyed, so none of them looks alive to
    // a sibling's destructor.
    for (auto& c : components_) c->token_->alive = false;
    components_.clear();
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    // Must be read before the flag changes: the engine is given the old effective state. Under an
    // inactive parent that state is false both before and after, and the engine is still called.
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    if (live_) engine_->onActiveChanged(*this, was);
}

GameObject* GameObject::child(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

// Position in the parent's child list. A root gives 0 wherever it stands among the roots.
int GameObject::siblingIndex() const {
    if (!parent_) return 0;
    for (std::size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return static_cast<int>(i);
    return 0;
}

// Strict: an object is not a child of itself, which is why setParent tests that case separately.
bool GameObject::isChildOf(const GameObject& other) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == &other) return true;
    return false;
}

// Persistence belongs to the root, so a descendant takes it from the topmost object, looked up by
// identity in the engine's list.
bool GameObject::persistent() const {
    const GameObject* r = this;
    while (r->parent_) r = r->parent_;
    for (auto& p : engine_->persistentRoots())
        if (p.get() == r) return true;
    return false;
}

// Builds the names from the root down, such as "World/Enemy[1]/Gun".
std::string GameObject::path() const {
    std::vector<const GameObject*> chain;
    for (const GameObject* o = this; o; o = o->parent_) chain.push_back(o);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const GameObject* o = *it;
        if (!out.empty()) out += '/';
        out += o->name_;
        // Where siblings share the name, say which one.
        const std::vector<std::unique_ptr<GameObject>>* sibs = nullptr;
        // A root that is not live gets no sibling list, and so no index.
        if (o->parent_) sibs = &o->parent_->children_;
        else if (o->live_) sibs = o->persistent() ? &engine_->persistentRoots() : &engine_->sceneRoots();
        if (sibs) {
            int same = 0, index = 0;
            for (auto& s : *sibs) {
                if (s->name_ != o->name_) continue;
                // The index counts only siblings of the same name, from 0. For A, B, A the last
                // one has same = 1 when it is reached, giving "A[1]"; B stays plain.
                if (s.get() == o) index = same;
                ++same;
            }
            if (same > 1) {
                // Appended piece by piece: gcc 12 at -O3 reports a false -Wrestrict on "[" + s + "]".
                out += '[';
                out += std::to_string(index);
                out += ']';
            }
        }
    }
    return out;
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    // Refusing itself and its own descendants keeps the tree free of cycles; with one, the loops
    // that climb parent links would never end.
    if (parent == parent_ || parent == this || (parent && parent->isChildOf(*this))) return;
    // The world pose has to be measured before the move, while the old ancestors still define it.
    const Vec3 worldPos = transform_.position();
    const float worldRot = transform_.rotationZ();
    const Vec3 worldScale = transform_.lossyScale();
    const bool wasActive = activeInHierarchy();

    std::unique_ptr<GameObject> self;
    auto* sibs = engine_->siblingsOf(*this);
    if (sibs) {
        for (auto it = sibs->begin(); it != sibs->end(); ++it)
            if (it->get() == this) {
                // Ownership is taken out before the slot is erased; erasing a slot that still held
                // the pointer would destroy this object.
                self = std::move(*it);
                sibs->erase(it);
                break;
            }
    }
    if (!self) return;  // not owned by anything we know: leave it alone
    parent_ = parent;
    // The object becomes the last child of its new parent. With no parent it joins the scene
    // roots, even when it comes from under a persistent root.
    if (parent) parent->children_.push_back(std::move(self));
    else const_cast<std::vector<std::unique_ptr<GameObject>>&>(engine_->sceneRoots()).push_back(std::move(self));

    if (keepWorld) {
        transform_.setPosition(worldPos);
        transform_.setRotationZ(worldRot);
        Vec3 ps{1, 1, 1};
        if (parent) ps = parent->transform().lossyScale();
        // World scale 4 under a parent scale of 2 stores 2. Under a zero scale no local value can
        // restore the old size, so the world value is stored instead of an infinity.
        auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
        transform_.setLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)});
    }
    transform_.changed();  // a new parent is a new world pose, whatever keepWorld kept
    // Only a change of effective activity is reported, for instance a move from an active parent
    // to an inactive one.
    if (live_ && wasActive != activeInHierarchy()) engine_->onActiveChanged(*this, wasActive);
}

// With several matches, the one attached first wins.
Component* GameObject::getComponent(std::string_view className) const {
    for (auto& c : components_)
        if (c->classInfo().isA(className)) return c.get();
    return nullptr;
}

Component& GameObject::attach(std::unique_ptr<Component> c) {
    SPA_ASSERT(c && !c->object_, "a component belongs to one object: add a newly made component, never a moved one");
    Component& ref = own(std::move(c));
    // Told last, so the engine sees a component that already has its object and its place in the
    // list.
    if (live_) engine_->onComponentAttached(ref);
    return ref;
}

// Takes ownership without telling the engine. The component's hook bits are read once here and
// merged into the object's mask, so a later change in what triggerHooks() returns is not noticed.
Component& GameObject::own(std::unique_ptr<Component> c) {
    Component& ref = *c;
    c->object_ = this;
    c->triggerHooks_ = c->triggerHooks();
    triggerHooks_ |= c->triggerHooks_;
    components_.push_back(std::move(c));
    return ref;
}

// Merging can only add bits, so dropping those of a component that is gone takes a rebuild from
// the remaining ones.
void GameObject::recountTriggerHooks() {
    triggerHooks_ = 0;
    for (auto& c : components_) triggerHooks_ |= c->triggerHooks_;
}

// ---- Component -------------------------------------------------------------------------

Component::~Component() { token_->alive = false; }

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Without a live object only the flag is stored.
    if (object_ && object_->live_) object_->engine().onEnabledChanged(*this);
}

const std::string& Component::className() const { return classInfo().name; }

void Component::startSequence(Sequence seq) { engine().startSequence(*this, std::move(seq)); }
void Component::stopAllSequences() { engine().stopSequences(*this); }
void Component::cancelInvoke() { engine().cancelCalls(*this); }

// The name is resolved now, not when the delay ends, so an unknown operation or one that takes an
// argument warns here and schedules nothing.
void Component::invoke(std::string_view operation, float delay) {
    const OperationInfo* op = classInfo().operation(operation);
    if (!op || op->arg != ArgKind::None) {
        spdlog::warn("{}: no operation '{}' without argument to schedule", className(), operation);
        return;
    }
    // The callable is copied so that the scheduled call does not hold on to the OperationInfo.
    auto call = op->call;
    invokeFn([call](Component& self) { call(self, Json()); }, delay);
}

// A negative delay counts as zero.
void Component::invokeFn(std::function<void(Component&)> fn, float delay) {
    engine().scheduleCall(*this, std::move(fn), secondsToTicks(delay < 0 ? 0 : delay));
}

}  // namespace spa
