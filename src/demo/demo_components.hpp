// The engine's demo scene: a sponge the player drags over a grid of dirt spots. It exists to
// prove the engine layer end to end (pointer, triggers, references, sequences, the loader's
// grid form) before any game room is built, and it stays as the smallest playable example.
#pragma once

#include "platform/physics.hpp"
#include "platform/reflection.hpp"
#include "platform/ui.hpp"

namespace spa {

// Counts the spots left; the progress bar (a horizontally filled image) shows the share
// cleaned, and the title says so when the last one is gone.
class DemoScore : public Component {
    SPA_COMPONENT(DemoScore, Component)
public:
    int remaining = 0;
    int total = 0;            // spots at the start; 0 = take remaining when the scene starts
    bool done = false;
    Ref<GameObject> sparkle;  // shown a second after the last spot is gone
    Ref<Image> progress;      // fillAmount = share of the spots cleaned
    Ref<Text> title;
    std::string doneText;     // the title once every spot is clean
    static void bind(ClassBuilder<DemoScore>& b) {
        b.field("remaining", &DemoScore::remaining).field("total", &DemoScore::total).field("done", &DemoScore::done);
        b.field("sparkle", &DemoScore::sparkle).field("progress", &DemoScore::progress);
        b.field("title", &DemoScore::title).field("doneText", &DemoScore::doneText);
        b.op("reset", &DemoScore::reset);
    }
    void awake() override;
    void spotCleaned();
    void reset();

private:
    void showProgress();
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


}  // namespace spa
