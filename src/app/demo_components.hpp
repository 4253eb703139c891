// The engine's demo scene: a sponge the player drags over a grid of dirt spots. It exists to
// prove the engine layer end to end (pointer, triggers, references, sequences, the loader's
// grid form) before any game room is built, and it stays as the smallest playable example.
#pragma once

#include "platform/physics.hpp"
#include "platform/reflection.hpp"

namespace spa {

class DemoScore : public Component {
    SPA_COMPONENT(DemoScore, Component)
public:
    int remaining = 0;
    bool done = false;
    Ref<GameObject> sparkle;  // shown a second after the last spot is gone
    static void bind(ClassBuilder<DemoScore>& b) {
        b.field("remaining", &DemoScore::remaining).field("done", &DemoScore::done).field("sparkle", &DemoScore::sparkle);
        b.op("reset", &DemoScore::reset);
    }
    void spotCleaned();
    void reset();

private:
    Sequence celebrate();
};

// Follows the pointer while pressed, keeping the grip offset, and snaps back on release.
class DemoSponge : public Component {
    SPA_COMPONENT(DemoSponge, Component)
public:
    Vec3 startPosition;
    Vec3 offset;
    static void bind(ClassBuilder<DemoSponge>& b) {
        b.field("startPosition", &DemoSponge::startPosition).field("offset", &DemoSponge::offset);
    }
    void onPointerPress() override;
    void onPointerDrag() override;
    void onPointerRelease() override;
};

// On the sponge's tip: each dirt spot it touches is cleaned once.
class DemoScrubber : public Component {
    SPA_COMPONENT(DemoScrubber, Component)
public:
    std::string targetTag = "Dirt";
    Ref<DemoScore> score;
    static void bind(ClassBuilder<DemoScrubber>& b) {
        b.field("targetTag", &DemoScrubber::targetTag).field("score", &DemoScrubber::score);
    }
    void onTriggerEnter(Collider& other) override;
};

void registerDemoComponents();

}  // namespace spa
