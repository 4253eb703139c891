// The UI model. The coordinate mapping, the single source of truth for a rect's position and
// the draw order are described once, at the top of ui.hpp; this file follows them. Layout
// arithmetic follows the usual anchor/pivot model so scenes authored for a Unity-like UI
// land where their authors put them.
#include "platform/ui.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <spdlog/spdlog.h>

namespace spa {

namespace {

float axisOf(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
void setAxis(Vec2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }
// std::clamp hands a NaN back unchanged, because both of its comparisons are false, so NaN is
// turned into 0 first. Callers that must not treat NaN as 0 test for it before they call this.
float clampUnit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
bool finitePositive(float v) { return std::isfinite(v) && v > 0; }

// Same threshold as Affine::inverse: below it the map has collapsed.
bool invertible(const Affine& m) { return std::fabs(m.a * m.d - m.b * m.c) >= 1e-12f; }

// Looks at the direct parent alone. When that parent has no RectTransform the result is null, even
// if an object further up has one, and parentRect() then falls back to an empty rect.
RectTransform* parentRectTransform(const Component& c) {
    GameObject* p = c.gameObject().parent();
    return p ? p->getComponent<RectTransform>() : nullptr;
}

void ensureRectTransform(Component& c) {
    if (!c.getComponent<RectTransform>()) c.gameObject().addComponent<RectTransform>();
}

Camera* eventCameraOf(const GameObject& o) {
    Canvas* c = Canvas::of(o);
    return c ? c->eventCamera() : nullptr;
}

// Gathers the rects of a whole subtree with their anchored positions as they are now. `include`
// concerns the top object alone: its descendants are always taken, also those below an object that
// has no RectTransform itself.
void collectRects(GameObject& o, bool include, std::vector<std::pair<RectTransform*, Vec2>>& out) {
    if (include)
        if (auto* rt = o.getComponent<RectTransform>()) out.emplace_back(rt, rt->anchoredPosition());
    for (const auto& ch : o.children()) collectRects(*ch, true, out);
}

}  // namespace

// ---- RectTransform ------------------------------------------------------------------------

const ClassInfo& RectTransform::staticClassInfo() {
    // The class info is put together by hand because anchoredPosition is not a stored member: its
    // field goes through a getter and a setter, while bind() registers the plain members.
    static const ClassInfo info = [] {
        ClassInfo i;
        i.name = "RectTransform";
        i.base = nullptr;
        i.create = [] { return std::unique_ptr<Component>(new RectTransform()); };
        ClassBuilder<RectTransform> b(i);
        bind(b);
        // Last, so a reader that applies fields in class order has pivot and size first.
        FieldInfo f;
        f.name = "anchoredPosition";
        f.kind = FieldKind::Vec2;
        f.get = [](const Component& c) {
            return detail::toJson(static_cast<const RectTransform&>(c).anchoredPosition());
        };
        // The position is touched only when parsing reported no error; the error text goes back to
        // the caller either way.
        f.set = [](Component& c, const Json& j, const RefResolver&) {
            Vec2 v;
            std::string err = detail::fromJson(j, v);
            if (err.empty()) static_cast<RectTransform&>(c).setAnchoredPositionFromContent(v);
            return err;
        };
        i.fields.push_back(std::move(f));
        return i;
    }();
    return info;
}

void RectTransform::bind(ClassBuilder<RectTransform>& b) {
    b.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

// Without a parent rect the answer is an empty rect at the origin, so anchors then have no effect:
// the size is sizeDelta alone and anchored positions are measured from the parent's origin.
Rect RectTransform::parentRect() const {
    if (RectTransform* p = parentRectTransform(*this)) return p->rect();
    return {};
}

// The rect in its own local space, with the pivot at the origin. In a parent 800 wide, anchors
// 0.25 to 0.75 and a sizeDelta of 20 give 800 * 0.5 + 20 = 420, and pivot 0.5 puts the left edge
// at -210. The size is resolved through the parents on each call, so nothing has to be invalidated
// when one of them changes.
Rect RectTransform::rect() const {
    const Rect parent = parentRect();
    const Vec2 size{parent.width * (anchorMax.x - anchorMin.x) + sizeDelta.x,
                    parent.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// The point in the parent's space that the anchored position is measured from: the pivot picks a
// spot between the two anchors. With a parent from x = -400, 800 wide, anchors 0.25 and 0.75 and
// pivot 0.5, the spot is at 0.5, so the reference is x = 0. It does not depend on this rect's own
// sizeDelta, which the setters below rely on.
Vec2 RectTransform::anchorReference(const Rect& parent) const {
    const Vec2 a{lerp(anchorMin.x, anchorMax.x, pivot.x), lerp(anchorMin.y, anchorMax.y, pivot.y)};
    return {parent.x + parent.width * a.x, parent.y + parent.height * a.y};
}

bool RectTransform::drivenByCanvas() const {
    const Canvas* c = getComponent<Canvas>();
    return c && c->isRootCanvas();
}

// A held content value wins; otherwise the position is worked out from the transform each time, so
// code that moves the transform directly, such as a position tween, shows up here with nothing to
// keep in step.
Vec2 RectTransform::anchoredPosition() const {
    if (pending_) return *pending_;
    if (!attached()) return {};  // a class's default instance: no transform to derive it from
    return transform().localPosition().xy() - anchorReference(parentRect());
}

// Turns an anchored position into a local one with the anchors, pivot and parent rect of this
// moment, and leaves z alone. The argument is a copy, so callers may pass the pending value that
// the first line clears. That line runs for a root canvas too: its position from content is
// dropped, not kept waiting.
void RectTransform::placeAt(Vec2 anchored) const {
    pending_.reset();
    if (drivenByCanvas()) return;  // the screen decides where a root canvas is
    const Vec2 ref = anchorReference(parentRect());
    const Vec3 lp = transform().localPosition();
    transform().setLocalPosition({ref.x + anchored.x, ref.y + anchored.y, lp.z});
}

void RectTransform::setAnchoredPosition(Vec2 p) { placeAt(p); }

// Before awake the value is held, because converting it at once would use whatever anchors, pivot
// and parent rect happen to be set so far. settle() or awake() converts it later.
void RectTransform::setAnchoredPositionFromContent(Vec2 p) {
    if (awoken()) placeAt(p);
    else pending_ = p;
}

// Places the held positions of this rect and its ancestors ahead of their awake. Code that needs a
// world transform calls this first, since an ancestor still waiting to be placed would put
// everything below it in the wrong spot. The chain is collected upwards and walked backwards, so
// the outermost rect is placed first.
void RectTransform::settle() const {
    std::vector<const RectTransform*> chain;
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (const auto* rt = o->getComponent<RectTransform>(); rt && rt->pending_) chain.push_back(rt);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if ((*it)->pending_) (*it)->placeAt(*(*it)->pending_);
}

// The value may be gone by now: settle() and keepAnchored() both place a rect early and clear it.
void RectTransform::awake() {
    if (pending_) placeAt(*pending_);
}

// Runs `change` and then writes the old anchored positions back. It is needed because anchored
// positions are derived: a new size or anchor moves the reference point while the local position
// stays, so the children would appear to drift. A child anchored to the right edge at -10 in a
// centred parent 100 wide has local x 40; once the parent is 200 wide it is put at 90, still 10
// from the edge. The saved list holds plain pointers, so `change` must not destroy objects or
// remove rects in the subtree.
void RectTransform::keepAnchored(GameObject& root, bool includeRoot, const std::function<void()>& change) {
    std::vector<std::pair<RectTransform*, Vec2>> saved;
    collectRects(root, includeRoot, saved);
    change();
    for (auto& [rt, ap] : saved) rt->setAnchoredPosition(ap);
}

// Solves the formula in rect() for sizeDelta. For a size of 300 in a parent 800 wide with anchors
// 0 and 1, the delta becomes 300 - 800 = -500. The rect itself is left out of keepAnchored, as its
// own reference point does not depend on its size.
void RectTransform::setSizeWithCurrentAnchors(RectAxis axis, float size) {
    const int a = static_cast<int>(axis);
    const Rect parent = parentRect();
    keepAnchored(gameObject(), false, [&] {
        setAxis(sizeDelta, a, size - axisOf(parent.size(), a) * (axisOf(anchorMax, a) - axisOf(anchorMin, a)));
    });
}

// The rect itself is included here and in the other anchor and pivot setters, because these values
// move its own reference point. What is kept is the anchored position, so the rect may well move
// on the screen.
void RectTransform::setAnchorMin(Vec2 v) {
    keepAnchored(gameObject(), true, [&] { anchorMin = v; });
}
void RectTransform::setAnchorMax(Vec2 v) {
    keepAnchored(gameObject(), true, [&] { anchorMax = v; });
}
// Both anchors change inside one call, so the subtree is saved and restored once and not twice.
void RectTransform::setAnchors(Vec2 min, Vec2 max) {
    keepAnchored(gameObject(), true, [&] {
        anchorMin = min;
        anchorMax = max;
    });
}
void RectTransform::setPivot(Vec2 v) {
    keepAnchored(gameObject(), true, [&] { pivot = v; });
}
void RectTransform::setSizeDelta(Vec2 v) {
    keepAnchored(gameObject(), false, [&] { sizeDelta = v; });
}

// Moves the lower-left corner and leaves the upper-right one where it is. The size shrinks by the
// offset and the pivot moves by the share of it on the far side. With width 100, pivot 0.5 and an
// offset of 10, the width becomes 90 and the position moves by 5: the left edge goes from -50 to
// -40 and the right edge stays at 50.
void RectTransform::setOffsetMin(Vec2 v) {
    const Vec2 offset = v - offsetMin();
    const Vec2 ap = anchoredPosition() + Vec2{offset.x * (1 - pivot.x), offset.y * (1 - pivot.y)};
    keepAnchored(gameObject(), false, [&] { sizeDelta = sizeDelta - offset; });
    setAnchoredPosition(ap);
}

// The mirror of setOffsetMin: the upper-right corner moves and the lower-left one stays. With
// width 100, pivot 0.5 and an offset of 10, the width becomes 110 and the position moves by 5, so
// the left edge is still at -50 and the right edge is at 60.
void RectTransform::setOffsetMax(Vec2 v) {
    const Vec2 offset = v - offsetMax();
    const Vec2 ap = anchoredPosition() + Vec2{offset.x * pivot.x, offset.y * pivot.y};
    keepAnchored(gameObject(), false, [&] { sizeDelta = sizeDelta + offset; });
    setAnchoredPosition(ap);
}

// For positive sizes the order is lower left, upper left, upper right, lower right. worldCorners()
// keeps the same order.
std::array<Vec3, 4> RectTransform::localCorners() const {
    const Rect r = rect();
    return {Vec3{r.x, r.y, 0}, Vec3{r.x, r.y + r.height, 0}, Vec3{r.x + r.width, r.y + r.height, 0},
            Vec3{r.x + r.width, r.y, 0}};
}

std::array<Vec3, 4> RectTransform::worldCorners() const {
    settle();
    const Affine m = transform().localToWorld();
    std::array<Vec3, 4> c = localCorners();
    for (Vec3& p : c) p = m.apply(p);
    return c;
}

// Maps a screen point onto the plane at the rect's z. `world` is left untouched when the result is
// false. With a null camera, screen pixels are taken as world coordinates directly, which is how
// an overlay canvas is laid out.
bool screenPointToWorldPointInRectangle(RectTransform& rect, Vec2 screen, Camera* cam, Vec3& world) {
    if (Canvas* root = Canvas::of(rect.gameObject())) {
        // The canvas is refreshed before pending rects are settled, because their positions are
        // worked out from its size.
        root->refresh();
        if (!root->eventCamera()) cam = nullptr;  // overlay canvases are drawn without a camera
    }
    rect.settle();
    const float z = rect.transform().position().z;
    if (cam) {
        // A camera without a usable pixel scale cannot map the point, so the query fails and
        // writes no meaningless position.
        if (!finitePositive(cam->worldUnitsPerPixel())) return false;
        world = cam->screenToWorld({screen.x, screen.y, z});
    } else {
        world = {screen.x, screen.y, z};
    }
    return true;
}

bool screenPointToLocalPointInRectangle(RectTransform& rect, Vec2 screen, Camera* cam, Vec2& local) {
    Vec3 world;
    if (!screenPointToWorldPointInRectangle(rect, screen, cam, world)) return false;
    const Affine m = rect.transform().localToWorld();
    // An object scaled to zero on an axis has no inverse, so no local point can be given and the
    // rect counts as not hit.
    if (!invertible(m)) return false;
    local = m.inverse().apply(world).xy();
    return true;
}

// The test is made in the rect's own space, so a rotated or scaled rect is tested by its true
// shape and not by a box around it.
bool rectangleContainsScreenPoint(RectTransform& rect, Vec2 screen, Camera* cam) {
    Vec2 local;
    return screenPointToLocalPointInRectangle(rect, screen, cam, local) && rect.rect().contains(local);
}

// ---- Canvas ----------------------------------------------------------------------------------

void Canvas::bind(ClassBuilder<Canvas>& b) {
    b.field("renderMode", &Canvas::renderMode, {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}})
        .field("worldCamera", &Canvas::worldCamera)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("overrideSorting", &Canvas::overrideSorting)
        .field("planeDistance", &Canvas::planeDistance)
        .field("uiScaleMode", &Canvas::uiScaleMode, {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}})
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("scaleFactor", &Canvas::scaleFactor)
        .op("refresh", &Canvas::refresh)
        .op("setScaleFactor", &Canvas::setScaleFactor);
}

// The mode is switched as well, because in ScaleWithScreenSize the refresh() below would overwrite
// the given factor with the computed one.
void Canvas::setScaleFactor(float f) {
    uiScaleMode = UiScaleMode::ConstantPixelSize;
    scaleFactor = f;
    warnings_.reset();  // a new setting: its problems are reported again
    refresh();
}

// Any canvas on an ancestor makes this one nested, whether that canvas is enabled or not. A root
// canvas may still have a parent, as long as no canvas sits above it.
bool Canvas::isRootCanvas() const {
    for (const GameObject* p = gameObject().parent(); p; p = p->parent())
        if (p->getComponent<Canvas>()) return false;
    return true;
}

// The walk does not stop at the first canvas found: the last one seen is the outermost, which owns
// scale, size and camera for everything below. Null means the object is under no canvas.
Canvas* Canvas::of(const GameObject& o) {
    Canvas* top = nullptr;
    for (const GameObject* p = &o; p; p = p->parent())
        if (Canvas* c = p->getComponent<Canvas>()) top = c;
    return top;
}

Canvas* Canvas::rootCanvas() { return of(gameObject()); }

// A nested canvas answers with its root's camera. Null covers both an overlay canvas and a
// ScreenSpaceCamera canvas with no camera set, and the rest of this code treats the two alike, as
// overlay.
Camera* Canvas::eventCamera() const {
    const Canvas* root = isRootCanvas() ? this : of(gameObject());
    if (root && root->renderMode == RenderMode::ScreenSpaceCamera) return root->worldCamera.get();
    return nullptr;
}

Vec2 Canvas::size() const {
    if (const auto* rt = getComponent<RectTransform>()) return rt->rect().size();
    const Vec2 s = engine().screenSize();
    return {s.x / scaleFactor, s.y / scaleFactor};
}

// Gives the number of screen pixels per canvas unit. Bad settings are reported and replaced by
// usable ones, so callers can divide by the result.
float Canvas::computeScale(Vec2 screen) {
    if (uiScaleMode == UiScaleMode::ConstantPixelSize) {
        if (finitePositive(scaleFactor)) return scaleFactor;
        warnings_("scaleFactor", "canvas '{}': scaleFactor {} is not a positive number; using 1", gameObject().path(),
                  scaleFactor);
        return 1;
    }
    Vec2 ref = referenceResolution;
    if (!finitePositive(ref.x) || !finitePositive(ref.y)) {
        warnings_("referenceResolution",
                  "canvas '{}': referenceResolution [{}, {}] is not a positive size; using [1920, 1080]",
                  gameObject().path(), ref.x, ref.y);
        ref = {1920, 1080};
    }
    // With no usable screen size the factor of the last refresh is kept, as refresh() stores its
    // result in scaleFactor.
    if (!finitePositive(screen.x) || !finitePositive(screen.y)) return finitePositive(scaleFactor) ? scaleFactor : 1;
    const float match = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 1.0f;
    // The two ends return the plain ratio, without the rounding that a trip through log2 and exp2
    // could add.
    if (match == 1) return screen.y / ref.y;
    if (match == 0) return screen.x / ref.x;
    // Blending the logarithms lets a halving and a doubling cancel out. With a reference of 1920 x
    // 1080, a screen of 3840 x 540 and a match of 0.5, the logs are 1 and -1, so the scale is 1;
    // averaging the ratios 2 and 0.5 would give 1.25.
    const float lw = std::log2(screen.x / ref.x), lh = std::log2(screen.y / ref.y);
    return std::exp2(lw + (lh - lw) * match);
}

// Works in three steps on the root: the scale, the size of its rect, then its pose in the world. A
// nested canvas passes the call up and changes nothing of its own. It is called before coordinate
// queries as well as every late update, so it has to be cheap when nothing has changed.
void Canvas::refresh() {
    if (!isRootCanvas()) {
        if (Canvas* root = rootCanvas(); root && root != this) root->refresh();
        return;
    }
    const Vec2 screen = engine().screenSize();
    const float sf = computeScale(screen);
    scaleFactor = sf;
    // The size in canvas units is the screen divided by the scale: 1920 x 1080 at 1.5 gives 1280 x
    // 720. Without a usable screen size the rect keeps its old size.
    if (finitePositive(screen.x) && finitePositive(screen.y)) {
        const Vec2 size{screen.x / sf, screen.y / sf};
        if (RectTransform* rt = getComponent<RectTransform>()) {
            const Vec2 centre{0.5f, 0.5f};
            // Anchors, pivot and size are forced to fixed values, whatever content says. The
            // comparison skips the write in the usual case, where nothing changed, and so avoids
            // walking the whole subtree in keepAnchored.
            if (!(rt->sizeDelta == size) || !(rt->pivot == centre) || !(rt->anchorMin == centre) ||
                !(rt->anchorMax == centre)) {
                auto apply = [&] {
                    rt->anchorMin = rt->anchorMax = rt->pivot = centre;
                    rt->sizeDelta = size;
                };
                // The first sizing only states what content already assumed; later ones (the
                // screen changed) keep everything below where its anchors put it.
                if (appliedSize_ == Vec2{}) apply();
                else RectTransform::keepAnchored(gameObject(), false, apply);
            }
            // Recorded even when the rect already had the right size, so that the next change
            // counts as a later one and goes through keepAnchored.
            appliedSize_ = size;
        }
    }
    // Overlay case: one world unit is one pixel, so the canvas centre sits at the screen centre
    // and the scale is the plain factor.
    Vec3 pos{screen.x / 2, screen.y / 2, 0};
    float s = sf;
    if (Camera* cam = eventCamera()) {
        const float k = cam->worldUnitsPerPixel();
        // An unusable camera leaves the transform as it was; the scale factor and the rect's size
        // have already been brought up to date.
        if (!finitePositive(k)) return;
        const Vec3 c = cam->transform().position();
        pos = {c.x, c.y, c.z + planeDistance};
        // Pixels become world units. At scale 1.5 and 0.01 units per pixel the canvas scale is
        // 0.015, so a canvas 1280 units wide covers 19.2 world units, which is exactly the 1920
        // pixels of the screen.
        s = sf * k;
    }
    Transform& t = transform();
    Vec3 ps{1, 1, 1};
    if (GameObject* p = gameObject().parent()) ps = p->transform().lossyScale();
    // The parent's scale is divided out so that the canvas ends up at `s` in the world: under a
    // parent scaled by 2, a wanted 1.5 is written as 0.75. A parent scale of about zero cannot be
    // undone, and the value is then written as it is.
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    t.setLocalEulerAngles({0, 0, 0});
    if (gameObject().parent()) t.setRotationZ(0);
    t.setLocalScale({div(s, ps.x), div(s, ps.y), div(s, ps.z)});
    t.setPosition(pos);
}

// Nested canvases are passed over because refreshing the root covers them; without the test one
// root would be refreshed again for each canvas below it.
void Canvas::refreshAll(const Engine& e) {
    for (Canvas* c : e.findObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) c->refresh();
}

// The refresh comes first because z is read from the canvas's own transform, which the refresh may
// move. With an unusable camera the screen point is returned as it is.
Vec3 Canvas::screenToWorld(Vec2 screen) {
    refresh();
    const float z = transform().position().z;
    if (Camera* cam = eventCamera(); cam && finitePositive(cam->worldUnitsPerPixel()))
        return cam->screenToWorld({screen.x, screen.y, z});
    return {screen.x, screen.y, z};
}

// The result is measured from the canvas centre, where the pivot is. On a 1920 x 1080 overlay
// canvas at scale 1.5, the screen point (1920, 540) gives (640, 0). screenToWorld() has refreshed
// the canvas, so the inverse matches the point.
Vec2 Canvas::screenToCanvas(Vec2 screen) {
    const Vec3 w = screenToWorld(screen);
    return transform().inverseTransformPoint(w).xy();
}

Vec3 Canvas::canvasToWorld(Vec2 canvasPoint) {
    refresh();
    return transform().transformPoint({canvasPoint.x, canvasPoint.y, 0});
}

Vec2 Canvas::worldToScreen(Vec3 world) {
    refresh();
    if (Camera* cam = eventCamera()) return cam->worldToScreen(world);
    return world.xy();
}

// The rect has to exist before the refresh, which otherwise skips the sizing step.
void Canvas::awake() {
    ensureRectTransform(*this);
    refresh();
}
void Canvas::onEnable() { refresh(); }
// Screen size, camera and settings are polled here, so a change to any of them needs no
// notification.
void Canvas::lateUpdate() { refresh(); }

// ---- CanvasGroup -----------------------------------------------------------------------------

void CanvasGroup::bind(ClassBuilder<CanvasGroup>& b) {
    b.field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups)
        .op("setAlpha", &CanvasGroup::setAlpha)
        .op("setInteractable", &CanvasGroup::setInteractable)
        .op("setBlocksRaycasts", &CanvasGroup::setBlocksRaycasts);
}

// Walks from the object upwards and combines the active groups: alphas multiply and the two flags
// must hold in all of them. A group of 0.5 inside another of 0.5 gives 0.25, or 0.5 when the inner
// one ignores its parents. walkUi applies the same rules from the top down, so a change here must
// be made there too.
CanvasGroup::State CanvasGroup::effective(const GameObject& o) {
    State s;
    for (const GameObject* p = &o; p; p = p->parent()) {
        bool stop = false;
        for (const CanvasGroup* g : p->getComponents<CanvasGroup>()) {
            if (!g->isActiveAndEnabled()) continue;
            s.alpha *= clampUnit(g->alpha);
            s.interactable = s.interactable && g->interactable;
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
            stop = stop || g->ignoreParentGroups;
        }
        // Tested after the inner loop, so further groups on the same object still count; only the
        // ancestors are cut off.
        if (stop) break;
    }
    return s;
}

// ---- Graphics ---------------------------------------------------------------------------------

void Graphic::bind(ClassBuilder<Graphic>& b) {
    b.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget).field("maskable", &Graphic::maskable)
        .op("setAlpha", &Graphic::setAlpha);
}

void Graphic::awake() { ensureRectTransform(*this); }

// Tests geometry and clipping for one graphic. raycastTarget, the groups' blocksRaycasts and what
// is drawn in front are not looked at here.
bool Graphic::hitTest(Vec2 screen) const {
    RectTransform* rt = rectTransform();
    Canvas* root = canvas();
    if (!rt || !root) return false;
    Camera* cam = root->eventCamera();
    if (!rectangleContainsScreenPoint(*rt, screen, cam)) return false;
    if (!maskable) return true;
    // Starts at the parent, so a mask on the graphic's own object does not clip it, as in walkUi.
    // Both kinds of mask clip by their rect alone, and a mask without a RectTransform clips
    // nothing.
    for (GameObject* p = gameObject().parent(); p; p = p->parent()) {
        const auto* rm = p->getComponent<RectMask2D>();
        const auto* m = p->getComponent<Mask>();
        const bool clips = (rm && rm->isActiveAndEnabled()) || (m && m->isActiveAndEnabled());
        if (!clips) continue;
        if (RectTransform* mrt = p->getComponent<RectTransform>(); mrt && !rectangleContainsScreenPoint(*mrt, screen, cam))
            return false;
    }
    return true;
}

float Graphic::effectiveAlpha() const { return clampUnit(color.a) * CanvasGroup::effective(gameObject()).alpha; }

void Image::bind(ClassBuilder<Image>& b) {
    b.field("sprite", &Image::sprite).naming(Names::Sprite)
        .field("type", &Image::type, {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}})
        .field("fillMethod", &Image::fillMethod,
               {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}})
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .field("fillAmount", &Image::fillAmount_)
        .field("preserveAspect", &Image::preserveAspect)
        .field("cover", &Image::cover)
        .field("coverAlign", &Image::coverAlign)
        .op("setNativeSize", &Image::setNativeSize)
        .op("setFillAmount", &Image::setFillAmount);
}

// The stored amount can come straight from content, so reading it repairs it: NaN shows the full
// image, and other values are brought into 0 to 1.
float Image::fillAmount() const { return std::isnan(fillAmount_) ? 1.0f : std::clamp(fillAmount_, 0.0f, 1.0f); }

void Image::setFillAmount(float v) {
    // Returning early keeps the current amount; std::clamp would have let the NaN through into the
    // field.
    if (std::isnan(v)) return;
    fillAmount_ = std::clamp(v, 0.0f, 1.0f);
}

void Image::awake() {
    Graphic::awake();
    fillAmount_ = fillAmount();
}

// Does nothing unless the provider knows the sprite and reports a finite size that is not
// negative.
void Image::setNativeSize() {
    if (!spriteSizeProvider || sprite.empty()) return;
    const std::optional<Vec2> size = spriteSizeProvider(sprite);
    if (!size || !std::isfinite(size->x) || !std::isfinite(size->y) || size->x < 0 || size->y < 0) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    // Putting both anchors on one point removes the parent's share from rect(), so the sizeDelta
    // set next is the real size. The anchored position survives both setters.
    rt->setAnchorMax(rt->anchorMin);
    rt->setSizeDelta(*size);
}

void RawImage::bind(ClassBuilder<RawImage>& b) {
    b.field("texture", &RawImage::texture).field("uvRect", &RawImage::uvRect_);
}

// The list can have any length until awake() has checked it; anything but four numbers reads as
// the whole texture.
Rect RawImage::uvRect() const {
    if (uvRect_.size() != 4) return {0, 0, 1, 1};
    return {uvRect_[0], uvRect_[1], uvRect_[2], uvRect_[3]};
}

void RawImage::awake() {
    Graphic::awake();
    const bool ok = uvRect_.size() == 4 && std::all_of(uvRect_.begin(), uvRect_.end(), [](float v) { return std::isfinite(v); });
    if (!ok) {
        spdlog::warn("RawImage on '{}': uvRect needs four numbers [x, y, width, height], got {}; using [0, 0, 1, 1]",
                     gameObject().path(), uvRect_.size());
        // The bad value is replaced, so later reads and writes of the field see four finite
        // numbers.
        uvRect_ = {0, 0, 1, 1};
    }
}

void Text::bind(ClassBuilder<Text>& b) {
    b.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment,
               {{"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3}, {"MiddleCenter", 4},
                {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8}})
        .op("setText", &Text::setText);
}

// ---- Selectable and Button ---------------------------------------------------------------------

void Selectable::bind(ClassBuilder<Selectable>& b) {
    b.field("interactable", &Selectable::interactable).op("setInteractable", &Selectable::setInteractable);
}

bool Selectable::isInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::effective(gameObject()).interactable;
}

void Selectable::onPointerDown(const PointerEvent&) {
    // A press on a disabled control is not recorded. The release clears the flag without this
    // test, so a control that gets disabled in the middle of a press does not stay pressed.
    if (isInteractable()) pressed_ = true;
}
void Selectable::onPointerUp(const PointerEvent&) { pressed_ = false; }
void Selectable::awake() { ensureRectTransform(*this); }
Camera* Selectable::eventCamera() const { return eventCameraOf(gameObject()); }

void Button::bind(ClassBuilder<Button>& b) { b.field("onClick", &Button::onClick).op("click", &Button::click); }

void Button::onPointerClick(const PointerEvent&) { click(); }

// Pointer clicks and the content operation both come through here, so a disabled button ignores
// either. Bindings from content run before listeners added by code.
void Button::click() {
    if (!isInteractable()) return;
    invokeBindings(onClick);
    clickListeners.call();
}

// ---- Slider -------------------------------------------------------------------------------------

namespace {
// Shared by Slider and Scrollbar. The two helpers below depend on this numbering: 2 and above run
// vertically, and the odd ones run backwards.
const std::vector<std::pair<std::string, int>> kDirections{
    {"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}};
int axisFor(int direction) { return direction >= 2 ? 1 : 0; }
bool reversed(int direction) { return direction == 1 || direction == 3; }

// Where the grabbing pointer sits relative to the handle's centre, in the track's space.
bool grabOffset(RectTransform& handle, RectTransform& track, Vec2 screen, Camera* cam, Vec2& offset) {
    // False means the pointer is not on the handle or cannot be mapped; `offset` is then left as
    // it was.
    Vec2 p;
    if (!rectangleContainsScreenPoint(handle, screen, cam) || !screenPointToLocalPointInRectangle(track, screen, cam, p))
        return false;
    // The centre of the rect is used and not the pivot, so a handle with an off-centre pivot is
    // grabbed in the same way.
    const Vec2 c = handle.rect().center();
    const Vec3 world = handle.transform().transformPoint({c.x, c.y, 0});
    offset = p - track.transform().inverseTransformPoint(world).xy();
    return true;
}
}  // namespace

void Slider::bind(ClassBuilder<Slider>& b) {
    b.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("value", &Slider::value_)
        .field("direction", &Slider::direction, kDirections)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged)
        .op("setValue", &Slider::setValue)
        .op("setValueWithoutNotify", &Slider::setValueWithoutNotify)
        .op("setNormalizedValue", &Slider::setNormalizedValue);
}

// Brings a value into the range, which may be given with its ends swapped; NaN reads as the lower
// end.
float Slider::clampValue(float v) const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) {
        // Rounding can leave the range again, so the value steps back to the nearest whole number
        // inside. In 0.4 to 3, a value of 0.4 rounds to 0 and becomes 1; in 0 to 2.6, a value of
        // 2.6 rounds to 3 and becomes 2. In 0.2 to 0.8 neither step finds a whole number, and the
        // lower end 0.2 is used.
        v = std::round(v);
        if (v < lo) v = std::ceil(lo);
        if (v > hi) v = std::floor(hi);
        if (v < lo) v = lo;  // no whole number in the range
    }
    return v;
}

// The visuals are updated before anyone is told, so a listener that looks at the handle sees the
// new place. Setting the same value again notifies nobody.
void Slider::set(float v, bool notify) {
    if (std::isnan(v)) return;
    const float old = value();
    value_ = clampValue(v);
    updateVisuals();
    if (notify && value_ != old) {
        // A copy, because a binding may set the value again; the listeners called after it still
        // get the number of this change.
        const float now = value_;
        invokeBindings(onValueChanged, Json(now));
        valueListeners.call(now);
    }
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

// An empty range reads as 0 and avoids a division by zero. Swapped ends work too: with a minimum
// of 10, a maximum of 0 and a value of 7, the result is -3 / -10 = 0.3.
float Slider::normalizedValue() const {
    if (std::fabs(maxValue - minValue) < 1e-9f) return 0;
    return clampUnit((value() - minValue) / (maxValue - minValue));
}

void Slider::setNormalizedValue(float t) {
    // Has to come before clampUnit, which would turn NaN into 0 and send the slider to its
    // minimum.
    if (std::isnan(t)) return;
    set(lerp(minValue, maxValue, clampUnit(t)), true);
}

// Second half of the range setters. They read `old` before changing the limit, because value()
// afterwards already follows the new range. Bindings and listeners are called only if the new
// range moved the value.
void Slider::reclamp(float old) {
    value_ = value();
    updateVisuals();
    if (value_ != old) {
        const float now = value_;
        invokeBindings(onValueChanged, Json(now));
        valueListeners.call(now);
    }
}

void Slider::setMinValue(float v) {
    const float old = value();
    minValue = v;
    reclamp(old);
}
void Slider::setMaxValue(float v) {
    const float old = value();
    maxValue = v;
    reclamp(old);
}
void Slider::setWholeNumbers(bool v) {
    const float old = value();
    wholeNumbers = v;
    reclamp(old);
}

void Slider::updateVisuals() {
    const float t = normalizedValue();
    // Remembered so that lateUpdate() can tell when the picture no longer matches the value.
    shownNormalized_ = t;
    const int dir = static_cast<int>(direction);
    const int axis = axisFor(dir);
    const bool rev = reversed(dir);
    if (RectTransform* fill = fillRect.get()) {
        // Starts from the full track on both axes; only the axis of the slider is changed below.
        // At 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when the direction is reversed.
        Vec2 mn{0, 0}, mx{1, 1};
        Image* img = fill->getComponent<Image>();
        // A Filled image keeps its full rect and is cut by its fill amount. Shrinking the rect as
        // well would apply the value twice. The slider's direction is not passed on; the image's
        // own fill settings decide the side.
        if (img && img->type == ImageType::Filled) img->setFillAmount(t);
        else if (rev) setAxis(mn, axis, 1 - t);
        else setAxis(mx, axis, t);
        // setAnchors walks the whole subtree, so it is skipped when nothing would change.
        if (!(fill->anchorMin == mn) || !(fill->anchorMax == mx)) fill->setAnchors(mn, mx);
    }
    if (RectTransform* h = handleRect.get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        // Both anchors go to one point along the axis, so the handle keeps its own length there
        // and only travels, while it stretches across the other axis.
        const float a = rev ? 1 - t : t;
        setAxis(mn, axis, a);
        setAxis(mx, axis, a);
        if (!(h->anchorMin == mn) || !(h->anchorMax == mx)) h->setAnchors(mn, mx);
    }
}

// The handle's parent comes first because the handle's anchors are fractions of that rect;
// measuring the pointer in another one would put the handle beside the finger.
RectTransform* Slider::track() const {
    if (RectTransform* h = handleRect.get())
        if (RectTransform* p = parentRectTransform(*h)) return p;
    if (RectTransform* f = fillRect.get())
        if (RectTransform* p = parentRectTransform(*f)) return p;
    return getComponent<RectTransform>();
}

void Slider::setFromPointer(Vec2 screen) {
    RectTransform* tr = track();
    Vec2 p;
    if (!tr || !screenPointToLocalPointInRectangle(*tr, screen, eventCamera(), p)) return;
    // Takes off where the handle was grabbed, so it follows the pointer without first jumping to
    // be centred on it.
    p = p - grabOffset_;
    const int dir = static_cast<int>(direction);
    const int axis = axisFor(dir);
    const Rect r = tr->rect();
    const float len = axisOf(r.size(), axis);
    // Written as a negation so that a NaN length is turned away together with zero and negative
    // ones.
    if (!(len > 0)) return;
    // On a track 200 long that starts at -100, a pointer at 50 gives 150 / 200 = 0.75; a reversed
    // slider reads this as 0.25.
    float t = clampUnit((axisOf(p, axis) - axisOf(r.min(), axis)) / len);
    if (reversed(dir)) t = 1 - t;
    setNormalizedValue(t);
}

// A press on the handle only notes the offset and leaves the value alone until the drag. A press
// elsewhere on the track uses no offset, so the handle's centre jumps to the pointer at once.
void TrackControl::onPointerDown(const PointerEvent& e) {
    Selectable::onPointerDown(e);
    if (!isInteractable()) return;
    grabOffset_ = {};
    RectTransform* tr = track();
    RectTransform* h = handle();
    if (tr && h && grabOffset(*h, *tr, e.position, eventCamera(), grabOffset_)) return;
    grabOffset_ = {};
    setFromPointer(e.position);
}

void TrackControl::onDrag(const PointerEvent& e) {
    if (isInteractable()) setFromPointer(e.position);
}

void Slider::awake() {
    Selectable::awake();
    // Content can hold a value outside the range; it is corrected here without notifying, as
    // nothing has been changed by the user.
    value_ = value();
    updateVisuals();
}

// Catches fields written directly, past the setters. The normalized value is never NaN, so the
// comparison can always come out equal once the visuals are updated.
void Slider::lateUpdate() {
    if (normalizedValue() != shownNormalized_) updateVisuals();
}

// ---- Scrollbar ----------------------------------------------------------------------------------

void Scrollbar::bind(ClassBuilder<Scrollbar>& b) {
    b.field("value", &Scrollbar::value_)
        .field("size", &Scrollbar::size_)
        .field("direction", &Scrollbar::direction, kDirections)
        .field("handleRect", &Scrollbar::handleRect)
        .field("onValueChanged", &Scrollbar::onValueChanged)
        .op("setValue", &Scrollbar::setValue)
        .op("setValueWithoutNotify", &Scrollbar::setValueWithoutNotify)
        .op("setSize", &Scrollbar::setSize);
}

float Scrollbar::value() const { return clampUnit(value_); }
float Scrollbar::size() const { return clampUnit(size_); }

// NaN is stopped first, as clampUnit would turn it into 0 and scroll to the start. The order is
// that of the slider: visuals, bindings, then listeners, and only for a real change.
void Scrollbar::set(float v, bool notify) {
    if (std::isnan(v)) return;
    const float old = value();
    value_ = clampUnit(v);
    updateVisuals();
    if (notify && value_ != old) {
        const float now = value_;
        invokeBindings(onValueChanged, Json(now));
        valueListeners.call(now);
    }
}

void Scrollbar::setValue(float v) { set(v, true); }
void Scrollbar::setValueWithoutNotify(float v) { set(v, false); }

void Scrollbar::setSize(float s) {
    if (std::isnan(s)) return;
    size_ = clampUnit(s);
    updateVisuals();
}

void Scrollbar::updateVisuals() {
    // Stored even when there is no handle, so that lateUpdate() does not find a difference every
    // frame.
    shown_ = {value(), size()};
    RectTransform* h = handleRect.get();
    if (!h) return;
    const int dir = static_cast<int>(direction);
    const int axis = axisFor(dir);
    // The handle travels over what its own length leaves free. With size 0.25 and value 0.5 it
    // starts at 0.5 * 0.75 = 0.375 and ends at 0.625; at value 1 it covers 0.75 to 1. A reversed
    // bar mirrors this, so value 0 covers 0.75 to 1.
    const float s = size(), movement = value() * (1 - s);
    Vec2 mn{0, 0}, mx{1, 1};
    if (reversed(dir)) {
        setAxis(mn, axis, 1 - movement - s);
        setAxis(mx, axis, 1 - movement);
    } else {
        setAxis(mn, axis, movement);
        setAxis(mx, axis, movement + s);
    }
    if (!(h->anchorMin == mn) || !(h->anchorMax == mx)) h->setAnchors(mn, mx);
}

RectTransform* Scrollbar::track() const {
    if (RectTransform* h = handleRect.get())
        if (RectTransform* p = parentRectTransform(*h)) return p;
    return getComponent<RectTransform>();
}

// The inverse of the placing in updateVisuals(), with the pointer taken as the handle's centre. On
// a track of 200 from -100 with size 0.25, the handle is 50 long and has 150 to travel; a pointer
// at 0 gives (100 - 25) / 150 = 0.5.
void Scrollbar::setFromPointer(Vec2 screen) {
    RectTransform* tr = track();
    Vec2 p;
    if (!tr || !screenPointToLocalPointInRectangle(*tr, screen, eventCamera(), p)) return;
    p = p - grabOffset_;
    const int dir = static_cast<int>(direction);
    const int axis = axisFor(dir);
    const Rect r = tr->rect();
    const float len = axisOf(r.size(), axis), s = size();
    const float remaining = len * (1 - s);
    // A handle as long as the track has nowhere to go, and the division below needs a positive
    // distance.
    if (!(remaining > 0)) return;
    // The handle's lower edge, from the track's lower edge, over the distance it can travel.
    float v = clampUnit((axisOf(p, axis) - axisOf(r.min(), axis) - len * s / 2) / remaining);
    if (reversed(dir)) v = 1 - v;
    set(v, true);
}

void Scrollbar::awake() {
    Selectable::awake();
    value_ = value();
    size_ = size();
    updateVisuals();
}

void Scrollbar::lateUpdate() {
    if (!(Vec2{value(), size()} == shown_)) updateVisuals();
}

// ---- ScrollRect ---------------------------------------------------------------------------------

void ScrollRect::bind(ClassBuilder<ScrollRect>& b) {
    b.field("content", &ScrollRect::content)
        .field("viewport", &ScrollRect::viewport)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .field("movementType", &ScrollRect::movementType, {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}})
        .field("horizontalScrollbar", &ScrollRect::horizontalScrollbar)
        .field("verticalScrollbar", &ScrollRect::verticalScrollbar)
        .op("setHorizontalNormalizedPosition", &ScrollRect::setHorizontalNormalizedPosition)
        .op("setVerticalNormalizedPosition", &ScrollRect::setVerticalNormalizedPosition);
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return getComponent<RectTransform>();
}

// Measures view and content in the space of the content's parent, as boxes along its axes. The
// content's localPosition lives in that space, so differences between these boxes can be added to
// it directly. worldCorners() settles pending rects on the way.
bool ScrollRect::bounds(Bounds& view, Bounds& box) const {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return false;
    const GameObject* parent = c->gameObject().parent();
    const Affine toParent = parent ? parent->transform().worldToLocal() : Affine{};
    auto aabb = [&](const RectTransform& r) {
        constexpr float inf = std::numeric_limits<float>::infinity();
        Bounds b{{inf, inf}, {-inf, -inf}};
        for (const Vec3& w : r.worldCorners()) {
            const Vec2 p = toParent.apply(w).xy();
            b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
            b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
        }
        return b;
    };
    view = aabb(*v);
    box = aabb(*c);
    // Content smaller than the view counts as view-sized, placed by its pivot.
    for (int axis = 0; axis < 2; ++axis) {
        // The padding makes the box at least as large as the view on both axes, which
        // clampOffset() relies on. With a view of 0 to 100 and content at 60 to 100 with pivot 1,
        // the excess is 60 and the centre 80 - 30 = 50, so the box is 0 to 100: short content
        // rests against the top.
        const float excess = axisOf(view.size(), axis) - axisOf(box.size(), axis);
        if (excess <= 0) continue;
        const float centre = (axisOf(box.min, axis) + axisOf(box.max, axis)) / 2 - excess * (axisOf(c->pivot, axis) - 0.5f);
        const float half = axisOf(view.size(), axis) / 2;
        setAxis(box.min, axis, centre - half);
        setAxis(box.max, axis, centre + half);
    }
    return true;
}

// The correction to add to a proposed move so that the content still covers the view. With a view
// of 0 to 100, content at -50 to 150 and a move of 80, the left edge would be at 30, so the
// correction is -30. Since the box is never smaller than the view, closing a gap on one side opens
// none on the other. Elastic is held at the edges just as Clamped is.
Vec2 ScrollRect::clampOffset(Vec2 delta) const {
    Vec2 offset{};
    Bounds view, box;
    if (movementType == MovementType::Unrestricted || !bounds(view, box)) return offset;
    const Vec2 mn = box.min + delta, mx = box.max + delta;
    if (horizontal) {
        if (mn.x > view.min.x) offset.x = view.min.x - mn.x;
        else if (mx.x < view.max.x) offset.x = view.max.x - mx.x;
    }
    if (vertical) {
        if (mx.y < view.max.y) offset.y = view.max.y - mx.y;
        else if (mn.y > view.min.y) offset.y = view.min.y - mn.y;
    }
    return offset;
}

// Gives the pointer in the space of the content's parent. That space stays still while the content
// scrolls, so two results can be subtracted to get the distance the content has to move.
bool ScrollRect::pointerInContentParent(Vec2 screen, Vec2& out) const {
    RectTransform* v = viewRect();
    RectTransform* c = content.get();
    Vec3 world;
    if (!v || !c || !screenPointToWorldPointInRectangle(*v, screen, eventCameraOf(gameObject()), world)) return false;
    const GameObject* parent = c->gameObject().parent();
    const Affine m = parent ? parent->transform().localToWorld() : Affine{};
    if (!invertible(m)) return false;
    out = m.inverse().apply(world).xy();
    return true;
}

void ScrollRect::onBeginDrag(const PointerEvent& e) {
    RectTransform* c = content.get();
    if (!isActiveAndEnabled() || !c) return;
    // From the press point, not from where the threshold was crossed: the content stays under
    // the finger for the whole drag.
    if (!pointerInContentParent(e.pressPosition, pointerStart_)) return;
    // A position still pending would otherwise be placed during the drag and overwrite what the
    // drag wrote.
    c->settle();
    contentStart_ = c->transform().localPosition();
    dragging_ = true;
}

void ScrollRect::onDrag(const PointerEvent& e) {
    RectTransform* c = content.get();
    Vec2 p;
    if (!dragging_ || !c || !pointerInContentParent(e.position, p)) return;
    Vec2 d = p - pointerStart_;
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    const Vec3 cur = c->transform().localPosition();
    // The target is the start position plus the whole pointer travel, so steps do not add up
    // rounding, and a pointer that overshoots the edge must come back as far before the content
    // moves again. It is then expressed relative to the current place, because clampOffset()
    // measures from there.
    Vec2 move = contentStart_.xy() + d - cur.xy();
    move = move + clampOffset(move);
    c->transform().setLocalPosition({cur.x + move.x, cur.y + move.y, cur.z});
    updateScrollbars();
}

void ScrollRect::onEndDrag(const PointerEvent&) { dragging_ = false; }

// 0 shows the left or lower end of the content and 1 the right or upper end. With a view of 0 to
// 100 and content from -150 to 100, 150 is hidden and the result is 150 / 150 = 1.
float ScrollRect::normalized(int axis) const {
    Bounds view, box;
    if (!bounds(view, box)) return 0;
    const float hidden = axisOf(box.size(), axis) - axisOf(view.size(), axis);
    // With nothing hidden there is no distance to divide by, so the answer is one end or the
    // other, depending on whether the content's lower edge lies below the view's.
    if (hidden <= 1e-4f) return axisOf(view.min, axis) > axisOf(box.min, axis) + 1e-4f ? 1.0f : 0.0f;
    return (axisOf(view.min, axis) - axisOf(box.min, axis)) / hidden;
}

// The inverse of normalized(): finds where the content's lower edge belongs and shifts the content
// by the difference. With a view from 0 and 150 hidden, 0.5 wants that edge at -75. The edge may
// be a padded one from bounds(), but it moves along with the content, so the shift is still right.
void ScrollRect::setNormalized(int axis, float v) {
    RectTransform* c = content.get();
    Bounds view, box;
    if (std::isnan(v) || !c || !bounds(view, box)) return;
    v = clampUnit(v);
    const float hidden = axisOf(box.size(), axis) - axisOf(view.size(), axis);
    const float wantMin = axisOf(view.min, axis) - v * std::max(hidden, 0.0f);
    Vec3 lp = c->transform().localPosition();
    (axis == 0 ? lp.x : lp.y) += wantMin - axisOf(box.min, axis);
    c->transform().setLocalPosition(lp);
    updateScrollbars();
}

float ScrollRect::horizontalNormalizedPosition() const { return normalized(0); }
float ScrollRect::verticalNormalizedPosition() const { return normalized(1); }
void ScrollRect::setHorizontalNormalizedPosition(float v) { setNormalized(0, v); }
void ScrollRect::setVerticalNormalizedPosition(float v) { setNormalized(1, v); }

// Runs again on every update because scrollbars can be assigned later. `linked_` makes sure that a
// bar gets this view's listener once, however often this is called.
void ScrollRect::linkScrollbars() {
    Scrollbar* bars[2] = {horizontalScrollbar.get(), verticalScrollbar.get()};
    for (int axis = 0; axis < 2; ++axis) {
        Scrollbar* bar = bars[axis];
        if (!bar || std::any_of(linked_.begin(), linked_.end(), [bar](const Ref<Scrollbar>& r) { return r.get() == bar; }))
            continue;
        // References to bars that no longer exist are dropped, so the list does not grow as bars
        // are replaced.
        std::erase_if(linked_, [](const Ref<Scrollbar>& r) { return !r; });
        linked_.emplace_back(bar);
        bar->valueListeners.add(
            [this, bar](float v) {
                // Only while it is still one of this view's scrollbars.
                if (!isActiveAndEnabled()) return;
                // Two separate tests, as one bar may serve both axes. The pointer `bar` is only
                // compared here, never followed.
                if (horizontalScrollbar.get() == bar) setNormalized(0, v);
                if (verticalScrollbar.get() == bar) setNormalized(1, v);
            },
            this);
    }
}

// The numbers the bars follow from, apart from the screen: the content's and the view's local
// pose and rect. Meaningful only while the view is the content's parent (the usual set-up);
// otherwise the bars are recomputed every late update.
bool ScrollRect::barInputsUnchanged() {
    // Not a pure query: it also stores the present numbers for the next comparison. In the early
    // return nothing is stored, and the caller recomputes.
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v || c->gameObject().parent() != &v->gameObject()) return false;
    // Exactly filled: 17 numbers for each of the two rects, 2 for the view's resolved size and 2
    // for each of the two bars make 40. The helpers do not check the bound, so a new input needs a
    // larger array.
    std::array<float, 40> now{};
    std::size_t n = 0;
    auto put = [&](Vec3 a) { now[n++] = a.x, now[n++] = a.y, now[n++] = a.z; };
    auto put2 = [&](Vec2 a) { now[n++] = a.x, now[n++] = a.y; };
    for (RectTransform* r : {c, v}) {
        put(r->transform().localPosition());
        put(r->transform().localEulerAngles());
        put(r->transform().localScale());
        put2(r->anchorMin);
        put2(r->anchorMax);
        put2(r->pivot);
        put2(r->sizeDelta);
    }
    // The resolved size is compared as well, because it can change through the view's parents
    // while its own fields stay the same.
    const Rect vr = v->rect();
    put2({vr.width, vr.height});
    Scrollbar* bars[2] = {horizontalScrollbar.get(), verticalScrollbar.get()};
    // -1 marks a missing bar; real sizes and values lie between 0 and 1, so the two cannot be
    // confused.
    for (Scrollbar* b : bars) put2(b ? Vec2{b->size(), b->value()} : Vec2{-1, -1});
    const bool same = barsFor_[0] == bars[0] && barsFor_[1] == bars[1] && now == barInputs_;
    barInputs_ = now;
    barsFor_[0] = bars[0];
    barsFor_[1] = bars[1];
    return same;
}

void ScrollRect::updateScrollbars() {
    linkScrollbars();
    Scrollbar* bars[2] = {horizontalScrollbar.get(), verticalScrollbar.get()};
    if (!bars[0] && !bars[1]) return;
    if (barInputsUnchanged()) return;
    Bounds view, box;
    if (!bounds(view, box)) return;
    for (int axis = 0; axis < 2; ++axis) {
        Scrollbar* bar = bars[axis];
        if (!bar) continue;
        const float cs = axisOf(box.size(), axis);
        // The handle shows the visible share: a view of 100 over content of 250 gives 0.4. Short
        // content is padded to the size of the view and gives 1.
        bar->setSize(cs > 0 ? clampUnit(axisOf(view.size(), axis) / cs) : 1.0f);
        // Set without notifying, because the bar's listener would call setNormalized(), which
        // calls back into this method.
        bar->setValueWithoutNotify(normalized(axis));
    }
    barInputsUnchanged();  // what we just set is the state to compare with next time
}

void ScrollRect::awake() {
    ensureRectTransform(*this);
    linkScrollbars();
}

// Content can be moved by other code, such as a tween, so the bars are checked every frame;
// barInputsUnchanged() keeps that cheap.
void ScrollRect::lateUpdate() { updateScrollbars(); }

// ---- ordering --------------------------------------------------------------------------------

namespace {

// What an object inherits from above. It is passed by value, so what one object changes reaches
// its own subtree and not its siblings.
struct WalkState {
    Canvas* root = nullptr;
    Canvas* sorting = nullptr;
    float alpha = 1;
    bool blocks = true;
    const UiDrawList::Clip* clip = nullptr;
};

struct SortItem {
    UiDrawList::Element el;
    bool overlay;
    int order;
    std::size_t index;
};

// One visit per object: the same objects, in the same order, as Engine::allObjects(false).
void walkUi(const GameObject& o, WalkState st, std::size_t& index, std::vector<SortItem>& items,
            std::deque<UiDrawList::Clip>& clips, std::vector<Canvas*>& canvases) {
    // An inactive object ends the walk for everything below it, so activeSelf is enough: all
    // ancestors have already passed this test.
    if (o.destroyPending() || !o.activeSelf()) return;
    const std::size_t myIndex = index++;
    RectTransform* rt = nullptr;
    bool hasGraphic = false, clipsBelow = false, groupSeen = false, ignoreParents = false;
    float alpha = 1;
    bool blocks = true;
    // Group values, the rect and the mask flag are gathered over all components first and applied
    // afterwards, so their order on the object does not matter.
    for (const auto& cp : o.components()) {
        Component* c = cp.get();
        if (componentAs<Graphic>(c)) {
            hasGraphic = true;
        } else if (auto* r = componentAs<RectTransform>(c)) {
            if (!rt) rt = r;
        } else if (auto* cv = componentAs<Canvas>(c)) {
            if (!cv->enabled()) return;  // nothing below a disabled canvas is drawn
            if (!st.root) {
                st.root = st.sorting = cv;
                canvases.push_back(cv);
            } else if (cv->overrideSorting) {
                st.sorting = cv;
            }
        } else if (auto* g = componentAs<CanvasGroup>(c)) {
            if (!g->enabled()) continue;
            groupSeen = true;
            alpha *= clampUnit(g->alpha);
            blocks = blocks && g->blocksRaycasts;
            ignoreParents = ignoreParents || g->ignoreParentGroups;
        } else if (componentAs<RectMask2D>(c) || componentAs<Mask>(c)) {
            clipsBelow = clipsBelow || c->enabled();
        }
    }
    // The same result as CanvasGroup::effective(): groups on one object are combined first, and
    // one that ignores its parents then replaces what was inherited.
    if (groupSeen) {
        st.alpha = ignoreParents ? alpha : st.alpha * alpha;
        st.blocks = ignoreParents ? blocks : st.blocks && blocks;
    }
    if (hasGraphic && rt && st.root) {
        const bool overlay = st.root->eventCamera() == nullptr;
        for (const auto& cp : o.components())
            if (auto* g = componentAs<Graphic>(cp.get()); g && g->enabled())
                items.push_back({{g, rt, st.root, st.alpha, st.blocks, g->maskable ? st.clip : nullptr}, overlay,
                                 st.sorting->sortingOrder, myIndex});
    }
    // Added after the object's own graphics were listed, so these are not clipped by it. The clips
    // live in a deque because growing it at the end leaves earlier elements in place; the pointers
    // held by elements and inner clips would dangle with a vector.
    if (clipsBelow && rt) st.clip = &clips.emplace_back(UiDrawList::Clip{rt, st.clip});  // clips what is below it
    for (const auto& ch : o.children()) walkUi(*ch, st, index, items, clips, canvases);
}

// Uses the transforms as they stand: no canvas is refreshed and no pending rect is placed here,
// unlike in rectangleContainsScreenPoint().
bool screenOnRect(RectTransform& rt, Vec3 world) {
    const Affine m = rt.transform().localToWorld();
    return invertible(m) && rt.rect().contains(m.inverse().apply(world).xy());
}

}  // namespace

UiDrawList UiDrawList::build(const Engine& e) { return build(e.roots()); }

// Collects the graphics in visiting order and then sorts them back to front. The list holds plain
// pointers into the scene, so it must not be used after objects or components in it have been
// destroyed.
UiDrawList UiDrawList::build(const std::vector<GameObject*>& roots) {
    UiDrawList list;
    std::vector<SortItem> items;
    std::size_t index = 0;
    for (const GameObject* r : roots) walkUi(*r, {}, index, items, list.clips_, list.canvases_);
    // Camera canvases come before overlays, then lower sorting orders before higher ones, then
    // earlier objects before later ones. Graphics on one object share an index, and the stable
    // sort keeps them in component order.
    std::stable_sort(items.begin(), items.end(), [](const SortItem& a, const SortItem& b) {
        if (a.overlay != b.overlay) return !a.overlay;
        if (a.order != b.order) return a.order < b.order;
        return a.index < b.index;
    });
    list.elements_.reserve(items.size());
    for (const SortItem& it : items) list.elements_.push_back(it.el);
    return list;
}

void UiDrawList::refreshCanvases() const {
    for (Canvas* c : canvases_) c->refresh();
}

// The point is mapped to the world once and tested against the element's rect and then each clip
// outwards; one miss is enough. Transforms are taken as they are, so refreshCanvases() has to run
// first if the screen or camera may have changed.
bool UiDrawList::hits(const Element& el, Vec2 screen) {
    Camera* cam = el.canvas->eventCamera();
    Vec3 world{screen.x, screen.y, 0};
    if (cam) {
        if (!finitePositive(cam->worldUnitsPerPixel())) return false;
        world = cam->screenToWorld(world);
    }
    if (!screenOnRect(*el.rect, world)) return false;
    for (const Clip* c = el.clip; c; c = c->outer)
        if (!screenOnRect(*c->rect, world)) return false;
    return true;
}

// Back to front, so the graphic drawn on top of the others is the last one in the result.
std::vector<Graphic*> graphicsInDrawOrder(const Engine& e) {
    const UiDrawList list = UiDrawList::build(e);
    std::vector<Graphic*> out;
    out.reserve(list.elements().size());
    for (const auto& el : list.elements()) out.push_back(el.graphic);
    return out;
}

// ---- registration ----------------------------------------------------------------------------

void registerUiComponents() {
    Registry& r = Registry::instance();
    r.add<RectTransform>();
    r.add<Canvas>();
    r.add<CanvasGroup>();
    r.add<RectMask2D>();
    r.add<Mask>();
    r.add<Graphic>();
    r.add<Image>();
    r.add<RawImage>();
    r.add<Text>();
    r.add<Selectable>();
    r.add<TrackControl>();
    r.add<Button>();
    r.add<Slider>();
    r.add<Scrollbar>();
    r.add<ScrollRect>();
}

}  // namespace spa
