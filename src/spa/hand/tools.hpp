// The hand spa's return-drag tools, each under its own name with its own values.
//
// A class here states only what makes it differ (its cap, sound slot, particle field and what
// its animation does while carried); the drag itself is the kit's ReturnDrag. A tool's
// treatment work is its overlap component, a class of its own in this folder (wash.hpp, wax.hpp,
// after_wash.hpp), except for the soap and the moisture remover: there the carried object is
// itself the working part ("ChildSoap", "Hand1Button"), so one class both moves and treats.
// Those two hold their treatment fields here and do their overlaps in tools.cpp, over the kit's
// treatment blocks.
#pragma once

#include <vector>

#include "kit/drag_tools.hpp"
#include "kit/treatment.hpp"
#include "shell/sound.hpp"

namespace spa {

class HandDrag : public ReturnDragTool<HandDrag> {
    SPA_COMPONENT(HandDrag, ReturnDragTool<HandDrag>)
public:
    static constexpr DragValues values =
        DragValues::capped(-1).soundWhileDragging(35).particles("waterparticle").pausesAnimation()
        .stopsSoundOnRelease().stopsParticlesWhenCreated();
    static inline Ref<HandDrag> Instance;

protected:
    void created() override { Instance = this; }
};

// The spray and the spot remover (and the polish remover, which moves the same way).
class spotpolishdrag : public ReturnDragTool<spotpolishdrag> {
    SPA_COMPONENT(spotpolishdrag, ReturnDragTool<spotpolishdrag>)
public:
    static constexpr DragValues values = DragValues::free().particles("particles");
    Ref<GameObject> Enablecolliders;  // the targets this tool works on, shown when it first runs
    static void bind(ClassBuilder<spotpolishdrag>& b);
    void start() override;
};

// The soap: carried and foaming in one. Each of the hundred bubbles foams once (its trigger
// area goes off when touched); the hundredth opens the shower's stage and switches the bubbles'
// areas back on for the shower.
class HandSoap : public ReturnDragTool<HandSoap> {
    SPA_COMPONENT(HandSoap, ReturnDragTool<HandSoap>)
public:
    static constexpr DragValues values = kPausedStopsSound;
    static inline Ref<HandSoap> Instance;
    Ref<SoundManager> Forsound;
    Ref<ParticleSystem> BubleParticle, After;
    int bubblecount = 100;
    int ch = 1;  // kept for the content; nothing reads it
    float slideval = 0;
    Ref<Image> ParentSoap;
    Ref<GameObject> ChildSoap;
    Ref<GameObject> collidersoap;  // the bubbles' parent
    static void bind(ClassBuilder<HandSoap>& b);
    void onTriggerEnter(Collider& other) override;

protected:
    void created() override;

private:
    treatment::Completion done_;
};

class HandWax : public ReturnDragTool<HandWax> {
    SPA_COMPONENT(HandWax, ReturnDragTool<HandWax>)
public:
    static constexpr DragValues values = kPausedStopsSound;
    Ref<GameObject> Wax;  // the wax patches, there from the moment the tool is
    static void bind(ClassBuilder<HandWax>& b);

protected:
    void created() override { treatment::activate(Wax.get()); }
};

class HandMoisture : public ReturnDragTool<HandMoisture> {
    SPA_COMPONENT(HandMoisture, ReturnDragTool<HandMoisture>)
public:
    static constexpr DragValues values = kPaused;
    Ref<GameObject> colliderds;  // the dry spots, shown when the cream first runs
    static void bind(ClassBuilder<HandMoisture>& b);
    void start() override;
};

// The moisture remover: carried and wiping in one; its fourth wipe ends the wash and starts
// the nail care.
class HandMoistureRemove : public ReturnDragTool<HandMoistureRemove> {
    SPA_COMPONENT(HandMoistureRemove, ReturnDragTool<HandMoistureRemove>)
public:
    static constexpr DragValues values = kPaused;
    Ref<SoundManager> Forsound;
    Ref<ParticleSystem> Before, After;
    float i = 4;  // wipes still to do
    float slideval = 0;
    Ref<GameObject> moistureslide;  // the progress display
    Ref<GameObject> afterwash;      // the nail-care root
    std::vector<Ref<GameObject>> beforewashitems;
    Ref<GameObject> handmoisture;   // the cream tool
    static void bind(ClassBuilder<HandMoistureRemove>& b);
    void onTriggerEnter(Collider& other) override;

protected:
    void created() override { Forsound = SoundManager::get(); }

private:
    treatment::Completion done_;
};

class HandWaxTowel : public ReturnDragTool<HandWaxTowel> {
    SPA_COMPONENT(HandWaxTowel, ReturnDragTool<HandWaxTowel>)
public:
    static constexpr DragValues values = kPaused;
};

class NailCutterDrag : public ReturnDragTool<NailCutterDrag> {
    SPA_COMPONENT(NailCutterDrag, ReturnDragTool<NailCutterDrag>)
public:
    static constexpr DragValues values = DragValues::free();
    Ref<GameObject> Nail1, nail2, nail3, nail4, nail5;  // the long nails, grown when the cutter first runs
    static void bind(ClassBuilder<NailCutterDrag>& b);
    void start() override;
};

}  // namespace spa
