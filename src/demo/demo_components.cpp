/*
 * Runs a small drag-and-clean scene. The sponge follows the pointer by a grip offset kept at the
 * press, the scrubber switches off the tagged object its trigger meets, and the score counts that
 * object down. The count drives the progress bar, and at zero it sets the done flag, changes the
 * title and starts the delayed sparkle.
 */
#include "demo/demo_components.hpp"

#include <algorithm>

#include "platform/camera.hpp"

namespace spa {

namespace {
// Without a main camera the pointer counts as the world origin. A press then stores the sponge's
// whole position as its offset, so dragging leaves it where it is.
Vec3 pointerWorld() {
    Camera* cam = Camera::main();
    const Vec2 p = engine().pointer().position;
    return cam ? cam->screenToWorld({p.x, p.y, 0}) : Vec3{};
}
}  // namespace

void DemoScore::awake() {
    // With 6 spots left and total 0, total becomes 6 and the bar starts at 1 - 6/6 = 0.
    if (total <= 0) total = remaining;
    showProgress();
}

void DemoScore::showProgress() {
    if (!progress || total <= 0) return;
    // A scene file cannot set Image.type (the loader keeps "type" for the class name), so
    // the bar is made a filled image here; content chooses its fill method and origin.
    progress->type = ImageType::Filled;
    // With total 8 and 6 left, the bar shows 1 - 6/8 = 0.25. The max keeps a negative count from
    // pushing the share above 1.
    progress->setFillAmount(1.0f - static_cast<float>(std::max(remaining, 0)) / static_cast<float>(total));
}

void DemoScore::spotCleaned() {
    // Calls after the count has reached zero change nothing, so one countdown starts the
    // celebration once.
    if (remaining <= 0) return;
    --remaining;
    showProgress();
    if (remaining == 0) {
        done = true;
        if (title && !doneText.empty()) title->setText(doneText);
        startSequence(celebrate());
    }
}

void DemoScore::reset() {
    // This also ends a celebrate() still in its one-second wait, which would otherwise switch the
    // sparkle on again after the reset.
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
    // A sponge at (3, 1) pressed at (2, 1) keeps (1, 0). The drag adds that back, so the sponge
    // does not jump to the pointer.
    offset = startPosition - Vec3{p.x, p.y, 0};
}

void DemoSponge::onPointerDrag() {
    const Vec3 p = pointerWorld();
    transform().setPosition(Vec3{p.x, p.y, 0} + offset);
}

void DemoSponge::onPointerRelease() { transform().setPosition({startPosition.x, startPosition.y, 0}); }

void DemoScrubber::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag() != targetTag) return;
    // The spot goes off whether or not a score is set to count it.
    other.gameObject().setActive(false);
    if (score) score->spotCleaned();
}

}  // namespace spa
