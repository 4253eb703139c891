// The return drag: how every spa tool is carried. The player presses the tool, it follows the
// pointer (keeping the grip offset) and it snaps back to where it was picked up when let go.
//
// About forty tool classes move this way and differ only in a handful of values (a ceiling,
// a sound slot, a particle field, what their animation does while carried), so the drag is
// written once, in ReturnDrag, and a tool class is a name plus a DragValues table:
//
//   class FootDrag : public ReturnDragTool<FootDrag> {
//       SPA_COMPONENT(FootDrag, ReturnDragTool<FootDrag>)
//   public:
//       static constexpr DragValues values = DragValues::capped(-0.5f)
//           .soundWhileDragging(45).particles("ShowerParticle").stopsSoundOnRelease();
//   };
//
// ReturnDragTool<D> is the per-class layer: it hands D::values to the drag, registers the
// drag's fields under the names D uses (most tools say "screenPoint", a few "Screenpoint"),
// registers the particle field under D's own name for it, and gives D its own class-wide
// itemBeingDragged. Scene rooms add a tool's own work by overriding the hooks created(),
// pressed(), dragged() and released(), which run after the shared steps (a class that overrides
// a lifecycle hook itself calls Super's first).
#pragma once

#include <string_view>

#include "platform/animation.hpp"
#include "platform/diagnostics.hpp"
#include "platform/particles.hpp"
#include "platform/reflection.hpp"

namespace spa {

enum class DragVariant {
    Free,    // follows the pointer in all three axes, depth included
    Capped,  // never rises above its cap line; depth 0 while carried
};

enum class DragSound {
    None,
    WhileDragging,  // every drag step, while the sound source is idle
    OnPress,        // once, on press, while the sound source is idle
};

enum class CarriedAnimation {
    Untouched,
    Paused,  // the tool's idle animation stops while carried
    Runs,    // the tool's animation plays only while carried
};

enum class Toggle { Keep, On, Off };

// The content names of the drag's own fields (a few tool classes spell them differently).
struct DragFieldNames {
    std::string_view screenPoint = "screenPoint";
    std::string_view offset = "offset";
    std::string_view startPosition = "startPosition";
    std::string_view startParent = "startParent";
};

// Everything that makes one return-drag tool class differ from another.
struct DragValues {
    DragVariant variant = DragVariant::Free;
    float cap = 0;  // highest y while carried (Capped)
    int soundSlot = -1;
    DragSound sound = DragSound::None;
    std::string_view particleField;  // content name of the particle field; empty: none
    CarriedAnimation ownAnimation = CarriedAnimation::Untouched;
    bool childAnimationRuns = false;  // child 0's animation plays while carried
    bool stopSoundOnRelease = false;
    // When the component is created.
    bool stopParticlesWhenCreated = false;
    Toggle ownAnimationWhenCreated = Toggle::Keep;
    Toggle childAnimationWhenCreated = Toggle::Keep;
    DragFieldNames names{};

private:
    // Defined ahead of its users: clang 14 cannot evaluate a member template in a constant
    // expression when the template's definition comes later in the class than the caller.
    template <class F> constexpr DragValues with(F change) const {
        DragValues v = *this;
        change(v);
        return v;
    }

public:
    static constexpr DragValues free() { return {}; }
    static constexpr DragValues capped(float y) {
        DragValues v;
        v.variant = DragVariant::Capped;
        v.cap = y;
        return v;
    }
    constexpr DragValues soundWhileDragging(int slot) const {
        return with([&](DragValues& v) {
            v.soundSlot = slot;
            v.sound = DragSound::WhileDragging;
        });
    }
    constexpr DragValues soundOnPress(int slot) const {
        return with([&](DragValues& v) {
            v.soundSlot = slot;
            v.sound = DragSound::OnPress;
        });
    }
    constexpr DragValues particles(std::string_view field) const { return with([&](DragValues& v) { v.particleField = field; }); }
    // The tool's own animation is disabled on every drag step and enabled again on release.
    constexpr DragValues pausesAnimation() const { return with([](DragValues& v) { v.ownAnimation = CarriedAnimation::Paused; }); }
    // ... and the animation of child 0 runs while carried instead.
    constexpr DragValues runsChildAnimation() const { return with([](DragValues& v) { v.childAnimationRuns = true; }); }
    // The tool's own animation is enabled on every drag step and disabled on release.
    constexpr DragValues animatesWhileCarried() const { return with([](DragValues& v) { v.ownAnimation = CarriedAnimation::Runs; }); }
    constexpr DragValues stopsSoundOnRelease() const { return with([](DragValues& v) { v.stopSoundOnRelease = true; }); }
    constexpr DragValues stopsParticlesWhenCreated() const { return with([](DragValues& v) { v.stopParticlesWhenCreated = true; }); }
    constexpr DragValues animationWhenCreated(Toggle own, Toggle child) const {
        return with([&](DragValues& v) {
            v.ownAnimationWhenCreated = own;
            v.childAnimationWhenCreated = child;
        });
    }
    constexpr DragValues fieldNames(DragFieldNames n) const { return with([&](DragValues& v) { v.names = n; }); }

};

// The drag itself. Not placed in content directly: every tool is one of the named classes.
class ReturnDrag : public Component {
    SPA_COMPONENT(ReturnDrag, Component)
public:
    // Only its depth is used, as the depth of the pointer's screen point.
    Vec3 screenPoint{};
    // The tool's world position minus the pointer's world point, taken on press.
    Vec3 offset{};
    // The tool's world x and y on press; release puts it back there at depth 0.
    Vec2 startPosition{};
    Ref<GameObject> startParent;
    // Played while carried, for the classes that name a particle field.
    Ref<ParticleSystem> particle;

    const DragValues& values() const { return values_; }
    bool carried() const { return carried_; }

    void awake() override;
    void start() override;
    void onDisable() override;
    void onPointerPress() override;
    void onPointerDrag() override;
    void onPointerRelease() override;

protected:
    explicit ReturnDrag(const DragValues& v) : values_(v) {}
    // A tool's own work, after the shared steps of each moment.
    virtual void created() {}
    virtual void pressed() {}
    virtual void dragged() {}
    virtual void released() {}
    // The class-wide "object being carried" of the concrete class.
    virtual void setItemBeingDragged(GameObject* o) = 0;

    Animator* ownAnimator() const { return getComponent<Animator>(); }
    Animator* childAnimator() const;

private:
    bool pointerWorld(Vec3& out);
    void endCarry(bool byRelease);
    const DragValues& values_;
    bool carried_ = false;
    WarnOnce warned_;
};

// The per-class layer: D's values, D's field names, D's own itemBeingDragged.
template <class D> class ReturnDragTool : public ReturnDrag {
public:
    // The object this class is carrying now (cleared on release); one per tool class.
    static inline Ref<GameObject> itemBeingDragged;

    ReturnDragTool() : ReturnDrag(D::values) {}

    // Found by D's registration (a class that writes its own bind calls this first).
    static void bind(ClassBuilder<D>& b) {
        constexpr const DragValues& v = D::values;
        b.template field<Vec3>(std::string(v.names.screenPoint), &ReturnDrag::screenPoint);
        b.template field<Vec3>(std::string(v.names.offset), &ReturnDrag::offset);
        b.template field<Vec2>(std::string(v.names.startPosition), &ReturnDrag::startPosition);
        b.template field<Ref<GameObject>>(std::string(v.names.startParent), &ReturnDrag::startParent);
        if (!v.particleField.empty())
            b.template field<Ref<ParticleSystem>>(std::string(v.particleField), &ReturnDrag::particle);
    }

protected:
    void setItemBeingDragged(GameObject* o) override { itemBeingDragged = o; }
};

}  // namespace spa
