// The UI model: canvases, rect transforms, graphics and the standard controls.
//
// One coordinate mapping serves drawing, hit tests and the game's drag code:
//
//   screen   pixels, origin bottom-left, y up (platform/input.hpp).
//   canvas   "reference pixels": a root canvas is screen / scaleFactor units big, and
//            scaleFactor (pixels per canvas unit) comes from referenceResolution and the screen
//            with the match-width-or-height rule (default: match height, so a 1920x1080
//            reference on a 1280x720 screen gives 2/3). Canvas local space has its origin at the
//            canvas centre (its pivot), so a direct child's localPosition is in canvas units.
//   world    a root canvas places its own transform every refresh:
//              ScreenSpaceOverlay (or camera mode without a camera): at (screen/2, 0), scale
//                scaleFactor, so world == screen pixels;
//              ScreenSpaceCamera: at the camera's x/y (z + planeDistance), scale scaleFactor *
//                the camera's world units per pixel, so world is ordinary world space and the
//                same camera converts UI positions both ways.
//   Hence, for an unscaled element directly under its canvas, moving the pointer by d pixels
//   and adding d / scaleFactor to anchoredPosition keeps it exactly under the pointer, and
//   screen -> screenPointToLocalPointInRectangle(canvasRect, s, canvas.eventCamera()) ->
//   canvasRect.transform().transformPoint(local) gives the world point the pointer is over.
//   Rectangles on an overlay canvas ignore any camera passed in (they are drawn without one).
//
// RectTransform keeps ONE source of truth for where it is: the transform's local position.
// anchoredPosition is derived from it, the parent rect and the anchors, in both directions.
// anchorMin/anchorMax/pivot/sizeDelta are plain data members; writing them directly moves
// nothing else (content and staging copies rely on that). The set* methods behave as the game
// expects of a rect: they keep this rect's anchoredPosition and those of the rects below it.
// A root canvas re-anchors its subtree the same way when the screen size changes (its first
// sizing does not: positions that content gave as transform positions stay as they are).
// The anchoredPosition content field is special: a value written before the object has woken
// (the scene loader, instantiate's copy) is held and applied when it wakes (or at the first
// geometry query), so it does not depend on the order in which pivot, anchors and the parent's
// size arrive. After waking it converts at once. Its reflection getter reports the held value
// until then and the value derived from the transform afterwards, so the driver and
// instantiate see the truth.
//
// Draw order (shared with the renderer through UiDrawList; rays go the other way): overlay
// canvases above camera canvases, then higher sortingOrder above lower, then hierarchy order
// (a later sibling, or a child, above what comes before it). A nested canvas sorts with its
// root canvas unless it sets overrideSorting. The renderer refreshes the canvases
// (UiDrawList::refreshCanvases or Canvas::refreshAll) before drawing.
//
// Values with a range (fill amount, slider and scrollbar values, sizes) keep their content
// storage in a private member bound under the content name; the accessors clamp, so readers
// always see a value in range even if content wrote an odd one, and awake() tidies the storage.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/input.hpp"
#include "platform/reflection.hpp"

namespace spa {

class Canvas;
class Scrollbar;

void registerUiComponents();

// An axis-aligned rectangle: position is its minimum corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    static Rect minMax(Vec2 min, Vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width / 2, y + height / 2}; }
    // Half-open: the minimum edges are inside, the maximum edges are not.
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

enum class RectAxis { Horizontal = 0, Vertical = 1 };

// Code-level listeners next to the content Bindings of a control. A listener added with an
// owner is skipped (and dropped) once that owner is destroyed.
template <class... Args> class Listeners {
public:
    void add(std::function<void(Args...)> fn, Component* owner = nullptr) {
        std::erase_if(list_, [](const Entry& e) { return e.owned && !e.owner; });
        list_.push_back({Ref<Component>(owner), owner != nullptr, std::move(fn)});
    }
    void clear() { list_.clear(); }
    std::size_t size() const { return list_.size(); }
    void call(Args... args) const {
        const auto copy = list_;  // a listener may add or clear listeners
        for (const Entry& e : copy)
            if (!e.owned || e.owner) e.fn(args...);
    }

private:
    struct Entry {
        Ref<Component> owner;
        bool owned = false;
        std::function<void(Args...)> fn;
    };
    std::vector<Entry> list_;
};

// ---- RectTransform ------------------------------------------------------------------------

class RectTransform : public Component {
    // Written out instead of SPA_COMPONENT: the anchoredPosition field reads and writes through
    // the transform rather than a member (see the note at the top of this file).
public:
    using Super = Component;
    static const char* staticClassName() { return "RectTransform"; }
    static const ClassInfo& staticClassInfo();
    const ClassInfo& classInfo() const override { return staticClassInfo(); }
    static void bind(ClassBuilder<RectTransform>& b);

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};

    // The pivot's position relative to the anchor reference point, in the parent's units.
    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 p);
    // This rect in its own local space (origin at the pivot).
    Rect rect() const;
    // The parent's rect in the parent's local space (an empty rect at the origin when the
    // parent has no RectTransform).
    Rect parentRect() const;
    void setSizeWithCurrentAnchors(RectAxis axis, float size);
    // Unity-style setters: this rect's anchoredPosition and those of its descendants are kept.
    void setAnchorMin(Vec2 v);
    void setAnchorMax(Vec2 v);
    void setAnchors(Vec2 min, Vec2 max);
    void setPivot(Vec2 v);
    void setSizeDelta(Vec2 v);
    Vec2 offsetMin() const { return anchoredPosition() - Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y}; }
    Vec2 offsetMax() const {
        return anchoredPosition() + Vec2{sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)};
    }
    void setOffsetMin(Vec2 v);
    void setOffsetMax(Vec2 v);
    // Corners in the order bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> localCorners() const;
    std::array<Vec3, 4> worldCorners() const;

    // Content: a value arriving through the reflection field (held until the object wakes).
    void setAnchoredPositionFromContent(Vec2 p);
    bool hasPendingAnchoredPosition() const { return pending_.has_value(); }
    // Applies held content positions of this rect and its ancestors (top-down).
    void settle() const;
    // Runs change() and then restores the anchoredPosition of every rect below root (and of
    // root itself when includeRoot): how a rect's children follow it when it is resized.
    static void keepAnchored(GameObject& root, bool includeRoot, const std::function<void()>& change);

    void awake() override;

private:
    Vec2 anchorReference(const Rect& parent) const;
    bool drivenByCanvas() const;
    void placeAt(Vec2 anchored) const;
    mutable std::optional<Vec2> pending_;
};

// Screen point -> local point of rect (through cam unless rect is on an overlay canvas).
// False when the mapping is degenerate (zero scale, zero-sized camera view).
bool screenPointToLocalPointInRectangle(RectTransform& rect, Vec2 screen, Camera* cam, Vec2& local);
// Screen point -> world point on rect's plane.
bool screenPointToWorldPointInRectangle(RectTransform& rect, Vec2 screen, Camera* cam, Vec3& world);
bool rectangleContainsScreenPoint(RectTransform& rect, Vec2 screen, Camera* cam);

// ---- Canvas ----------------------------------------------------------------------------------

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1 };
enum class UiScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class Canvas : public Component {
    SPA_COMPONENT(Canvas, Component)
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    int sortingOrder = 0;
    bool overrideSorting = false;  // nested canvases only
    float planeDistance = 100;     // camera mode: world z of the canvas in front of the camera
    UiScaleMode uiScaleMode = UiScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 1;  // 0 = match width, 1 = match height
    // Pixels per canvas unit. Derived on every refresh in ScaleWithScreenSize mode; the fixed
    // value in ConstantPixelSize mode.
    float scaleFactor = 1;

    static void bind(ClassBuilder<Canvas>& b);

    // A fixed scale factor (switches to ConstantPixelSize).
    void setScaleFactor(float f);
    // Recomputes the scale factor, the canvas rect and the canvas transform (root canvases
    // only). Cheap; called on wake, every late update, and by every conversion below.
    void refresh();
    // Refreshes every active root canvas (for a caller without a UiDrawList at hand).
    static void refreshAll(const Engine& e);

    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // The topmost canvas at or above the object, or nullptr.
    static Canvas* of(const GameObject& o);
    // The camera the root canvas maps through (nullptr for overlay mapping).
    Camera* eventCamera() const;
    // Canvas size in canvas units (the root rect).
    Vec2 size() const;

    // Screen -> this canvas's local space (canvas units, origin at its centre).
    Vec2 screenToCanvas(Vec2 screen);
    // This canvas's local space -> world.
    Vec3 canvasToWorld(Vec2 canvasPoint);
    // Screen -> world point on the canvas plane.
    Vec3 screenToWorld(Vec2 screen);
    // World -> screen through the canvas's mapping.
    Vec2 worldToScreen(Vec3 world);

    void awake() override;
    void onEnable() override;
    void lateUpdate() override;

private:
    float computeScale(Vec2 screen);
    Vec2 appliedSize_{};
    WarnOnce warnings_;  // a bad scale factor, a bad reference resolution
};

// ---- CanvasGroup -----------------------------------------------------------------------------

class CanvasGroup : public Component {
    SPA_COMPONENT(CanvasGroup, Component)
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    static void bind(ClassBuilder<CanvasGroup>& b);
    void setAlpha(float a) { alpha = a; }
    void setInteractable(bool v) { interactable = v; }
    void setBlocksRaycasts(bool v) { blocksRaycasts = v; }

    // The combined effect of the active, enabled groups on the object and above it (up to and
    // including the first that ignores its parents).
    struct State {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static State effective(const GameObject& o);
};

// ---- Masks (clip what is drawn and what takes rays to their rect) ---------------------------

class RectMask2D : public Component {
    SPA_COMPONENT(RectMask2D, Component)
};

// Clips to its rect (the mask graphic's shape is taken as its rectangle).
class Mask : public Component {
    SPA_COMPONENT(Mask, Component)
public:
    bool showMaskGraphic = true;
    static void bind(ClassBuilder<Mask>& b) { b.field("showMaskGraphic", &Mask::showMaskGraphic); }
};

// ---- Graphics ---------------------------------------------------------------------------------

class Graphic : public Component {
    SPA_COMPONENT(Graphic, Component)
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    // False: no mask above clips it (drawn and hit whole), e.g. a bar's frame behind a
    // scrolling list whose mask window is the frame's inner card.
    bool maskable = true;

    static void bind(ClassBuilder<Graphic>& b);
    void setAlpha(float a) { color.a = a; }

    RectTransform* rectTransform() const { return getComponent<RectTransform>(); }
    Canvas* canvas() const { return Canvas::of(gameObject()); }
    // Whether the screen point falls on this element: inside its rect (tested in local rect
    // space, so rotation and scale count) and inside every mask above it. Ignores
    // raycastTarget and canvas groups; the event system checks those. A graphic that is not
    // maskable ignores the masks.
    bool hitTest(Vec2 screen) const;
    // Colour alpha times the canvas groups' alpha: what the renderer draws with.
    float effectiveAlpha() const;

    void awake() override;
};

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class Image : public Graphic {
    SPA_COMPONENT(Image, Graphic)
public:
    std::string sprite;  // sprite name
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;  // the whole sprite, at its aspect, fitted inside the rect
    // The sprite at its aspect covering the whole rect, cropped where it overhangs, for
    // backdrops on screens of every shape. coverAlign (0..1 of the rect, y up) is the point of
    // the rect and of the picture that stay together: a backdrop aligned on its floor line
    // keeps the floor where it is however the screen's shape crops it.
    bool cover = false;
    Vec2 coverAlign{0.5f, 0.5f};

    static void bind(ClassBuilder<Image>& b);

    float fillAmount() const;
    void setFillAmount(float v);
    // Sizes the rect to the sprite's own size (anchors collapse to anchorMin). Without a size
    // source, or for an unknown sprite, the size stays.
    void setNativeSize();
    // Set by the renderer: the pixel size of a sprite by name, or nothing if unknown.
    static inline std::function<std::optional<Vec2>(const std::string&)> spriteSizeProvider;

    void awake() override;

private:
    float fillAmount_ = 1;
};

class RawImage : public Graphic {
    SPA_COMPONENT(RawImage, Graphic)
public:
    std::string texture;
    static void bind(ClassBuilder<RawImage>& b);
    // Content writes uvRect as [x, y, width, height].
    Rect uvRect() const;
    void setUvRect(Rect r) { uvRect_ = {r.x, r.y, r.width, r.height}; }
    void awake() override;

private:
    std::vector<float> uvRect_{0, 0, 1, 1};
};

enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

class Text : public Graphic {
    SPA_COMPONENT(Text, Graphic)
public:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    static void bind(ClassBuilder<Text>& b);
    void setText(const std::string& t) { text = t; }
};

// ---- Controls -----------------------------------------------------------------------------------

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
    SPA_COMPONENT(Selectable, Component)
public:
    bool interactable = true;
    static void bind(ClassBuilder<Selectable>& b);
    void setInteractable(bool v) { interactable = v; }
    // Interactable, active and enabled, and no canvas group above says otherwise.
    bool isInteractable() const;
    bool isPressed() const { return pressed_; }

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void awake() override;
    void onDisable() override { pressed_ = false; }

protected:
    Camera* eventCamera() const;
    bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
    SPA_COMPONENT(Button, Selectable)
public:
    Bindings onClick;
    Listeners<> clickListeners;
    static void bind(ClassBuilder<Button>& b);
    void onPointerClick(const PointerEvent& e) override;
    // What a press-and-release does: the bindings and listeners, if interactable.
    void click();
};

// A control the pointer moves along a track (slider, scrollbar): a press on the handle grabs
// it where it is (no jump), a press elsewhere on the track sets the value from the pointer, and
// dragging follows the pointer. What "the value from the pointer" is stays the control's own.
class TrackControl : public Selectable, public IDragHandler {
    SPA_COMPONENT(TrackControl, Selectable)
public:
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;

protected:
    virtual void setFromPointer(Vec2 screen) = 0;
    virtual RectTransform* track() const = 0;
    virtual RectTransform* handle() const = 0;
    Vec2 grabOffset_{};
};

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public TrackControl {
    SPA_COMPONENT(Slider, TrackControl)
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Bindings onValueChanged;  // called with the new value
    Listeners<float> valueListeners;

    static void bind(ClassBuilder<Slider>& b);

    float value() const { return clampValue(value_); }
    void setValue(float v);              // notifies when the value changes
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);
    // Range setters re-clamp the value (and notify if that changes it).
    void setMinValue(float v);
    void setMaxValue(float v);
    void setWholeNumbers(bool v);

    void awake() override;
    void lateUpdate() override;

private:
    float clampValue(float v) const;
    void reclamp(float old);
    void set(float v, bool notify);
    void updateVisuals();
    void setFromPointer(Vec2 screen) override;
    RectTransform* track() const override;
    RectTransform* handle() const override { return handleRect.get(); }
    float value_ = 0;
    float shownNormalized_ = -1;
};

enum class ScrollbarDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Scrollbar : public TrackControl {
    SPA_COMPONENT(Scrollbar, TrackControl)
public:
    ScrollbarDirection direction = ScrollbarDirection::LeftToRight;
    Ref<RectTransform> handleRect;
    Bindings onValueChanged;  // called with the new value
    Listeners<float> valueListeners;

    static void bind(ClassBuilder<Scrollbar>& b);

    float value() const;
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float size() const;  // the handle's share of the track, 0..1
    void setSize(float s);

    // A press on the track jumps the handle's centre to the pointer.
    void awake() override;
    void lateUpdate() override;

private:
    void set(float v, bool notify);
    void updateVisuals();
    void setFromPointer(Vec2 screen) override;
    RectTransform* track() const override;
    RectTransform* handle() const override { return handleRect.get(); }
    float value_ = 0;
    float size_ = 0.2f;
    Vec2 shown_{-1, -1};
};

// Elastic is accepted for content written that way; it behaves as Clamped (no spring-back).
enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
    SPA_COMPONENT(ScrollRect, Component)
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // empty: the scroll rect's own rect
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    // Optional. Their values follow the view, and dragging one scrolls the view (a scrollbar
    // assigned while the game runs is picked up at the next late update).
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;

    static void bind(ClassBuilder<ScrollRect>& b);

    // 0 = content's left (bottom) edge at the viewport's, 1 = right (top) edge at the viewport's.
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float v);
    void setVerticalNormalizedPosition(float v);
    bool isDragging() const { return dragging_; }

    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;
    void awake() override;
    void onDisable() override { dragging_ = false; }
    void lateUpdate() override;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 size() const { return max - min; }
    };
    RectTransform* viewRect() const;
    // Both boxes in the content's parent space (where the content's local position lives).
    bool bounds(Bounds& view, Bounds& contentBox) const;
    Vec2 clampOffset(Vec2 delta) const;
    bool pointerInContentParent(Vec2 screen, Vec2& out) const;
    float normalized(int axis) const;
    void setNormalized(int axis, float v);
    void updateScrollbars();
    bool barInputsUnchanged();  // and remembers them for the next call
    void linkScrollbars();
    std::vector<Ref<Scrollbar>> linked_;  // scrollbars that carry our listener
    std::array<float, 40> barInputs_{};
    Scrollbar* barsFor_[2] = {nullptr, nullptr};
    bool dragging_ = false;
    Vec2 pointerStart_{};
    Vec3 contentStart_{};
};

// ---- ordering --------------------------------------------------------------------------------

// Every drawable element (an active, enabled Graphic with a RectTransform under enabled
// canvases), back to front, with what one walk down the tree learned about it: its root
// canvas, the canvas groups' combined alpha and ray blocking, and the masks that clip it.
// Built fresh when needed (the renderer once per frame, the event system once per ray).
class UiDrawList {
public:
    struct Clip {
        RectTransform* rect;
        const Clip* outer;  // the next mask further up, or nullptr
    };
    struct Element {
        Graphic* graphic;
        RectTransform* rect;
        Canvas* canvas;       // the root canvas
        float groupAlpha;     // canvas groups' alpha
        bool blocksRaycasts;  // no canvas group above lets rays through
        const Clip* clip;     // innermost mask above it, or nullptr
    };

    static UiDrawList build(const Engine& e);
    // The same over these roots (a scene built aside, not live).
    static UiDrawList build(const std::vector<GameObject*>& roots);
    UiDrawList() = default;
    UiDrawList(UiDrawList&&) = default;  // element clip pointers stay valid: the deque's nodes do not move
    UiDrawList& operator=(UiDrawList&&) = default;
    UiDrawList(const UiDrawList&) = delete;
    UiDrawList& operator=(const UiDrawList&) = delete;

    const std::vector<Element>& elements() const { return elements_; }
    const std::vector<Canvas*>& rootCanvases() const { return canvases_; }
    void refreshCanvases() const;
    // The screen point is on the element's rect and inside its masks (canvases as last
    // refreshed; raycastTarget and groups are the caller's business).
    static bool hits(const Element& el, Vec2 screen);

private:
    std::vector<Element> elements_;
    std::deque<Clip> clips_;
    std::vector<Canvas*> canvases_;
};

// The graphics of UiDrawList::build, back to front.
std::vector<Graphic*> graphicsInDrawOrder(const Engine& e);

}  // namespace spa
