/*
 * A press, drag and release move the sponge by the pointer's world position, while the scrubber's
 * trigger hides objects that carry its tag and reports each to the score. The score counts down to
 * zero, then starts a delayed sequence that shows the sparkle.
 */
#include "app/demo_components.hpp"

#include "platform/camera.hpp"

namespace spa {

namespace {
Vec3 pointerWorld() {
    Camera* cam = Camera::main();
    const Vec2 p = engine().pointer().position;
    return cam ? cam->screenToWorld({p.x, p.y, 0}) : Vec3{};
}
}  // namespace

void DemoScore::spotCleaned() {
    // Reports after the count has reached zero are ignored, so celebrate starts once per
    // countdown.
    if (remaining <= 0) return;
    if (--remaining == 0) {
        done = true;
        startSequence(celebrate());
    }
}

void DemoScore::reset() {
    // Stopped first, so a celebrate still waiting out its second cannot show the sparkle again.
    stopAllSequences();
    done = false;
    if (sparkle) sparkle->setActive(false);
}

Sequence DemoScore::celebrate() {
    co_await seconds(1);
    if (sparkle) sparkle->setActive(true);
}

void DemoSponge::onPointerPress() {
    startPosition = transform().position();
    const Vec3 p = pointerWorld();
    offset = startPosition - Vec3{p.x, p.y, 0};
}

void DemoSponge::onPointerDrag() {
    const Vec3 p = pointerWorld();
    transform().setPosition(Vec3{p.x, p.y, 0} + offset);
}

void DemoSponge::onPointerRelease() { transform().setPosition({startPosition.x, startPosition.y, 0}); }

void DemoScrubber::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag() != targetTag) return;
    other.gameObject().setActive(false);
    if (score) score->spotCleaned();
}

void registerDemoComponents() {
    auto& r = Registry::instance();
    r.add<DemoScore>();
    r.add<DemoSponge>();
    r.add<DemoScrubber>();
}

}  // namespace spa
