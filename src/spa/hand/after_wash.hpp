// The hand spa's nail care, after the wash: AfterHandWashContoller runs the side bar of four
// items (polish remover, nail cutter, spray, spot remover), each unlocked when the one before
// is done, then shows the forward button. The items' overlap components are here too.
//
// Every item works its targets one at a time: only the next nail, drop or spot has its trigger
// area on, and its hint hand points at it. A finished item tells the controller through its
// hand-over (gotonext, gotonextSpray, gotonextSpraycleaner, gotonextSpraycleaner2), which
// unlocks the next button and brings the side bar back.
#pragma once

#include <vector>

#include "platform/object.hpp"
#include "platform/particles.hpp"
#include "platform/sequence.hpp"
#include "shell/sound.hpp"

namespace spa {

class AfterHandWashContoller : public Component {
    SPA_COMPONENT(AfterHandWashContoller, Component)
public:
    static inline Ref<AfterHandWashContoller> Instance;
    static constexpr int kItems = 4;
    Ref<GameObject> transition;     // shown for 1 s when the nail care begins
    Ref<GameObject> leftsidebar;    // the item buttons; tweens "Open" and "Back"
    Ref<GameObject> forwardButton;  // shown when all four items are done
    std::vector<Ref<GameObject>> allitems, allbuttons, buttonhand;
    int imgcolor = 0;  // nails cleared of polish
    int nailimg = 0;   // nails cut
    Ref<ParticleSystem> finalparticles;
    Ref<SoundMngr> playallsounds;

    static void bind(ClassBuilder<AfterHandWashContoller>& b);
    void awake() override;
    void start() override;

    void nailcutting();  // the wash is over
    void delay3();       // 3 s later: the transition, then the side bar
    void enableitems(int items);
    void gotonext();
    void gotonextSpray();
    void gotonextSpraycleaner();
    void gotonextSpraycleaner2();

private:
    Sequence sideBarIn();
    void handOver(int done);
    void setButton(int k, bool on) const;
    void playClip(int n) const;
};

// Item 0: five nails, their polish rubbed off one after the other.
class nailpolishremover : public Component {
    SPA_COMPONENT(nailpolishremover, Component)
public:
    static inline Ref<nailpolishremover> Instance;
    Ref<ParticleSystem> particle1, particle2, particle3, particle4, particle5;
    Ref<GameObject> ploishremover;  // the remover's picture, with its tween "Flip"
    std::vector<Ref<GameObject>> hand, itemcollider;
    Ref<SoundMngr> playallsounds;
    Ref<AudioSource> creamRubingsound;  // kept for the content; nothing plays it
    static void bind(ClassBuilder<nailpolishremover>& b);
    void awake() override;
    void start() override;
    void onTriggerStay(Collider& other) override;
};

// Item 1: five long nails, each cut at a touch and falling 0.8 s later.
class NailCuttingCollission : public Component {
    SPA_COMPONENT(NailCuttingCollission, Component)
public:
    std::vector<Ref<GameObject>> smallnail, hand, allcolliders;
    Ref<AudioSource> nailcuttingsound;
    Ref<GameObject> nailcutter;
    static void bind(ClassBuilder<NailCuttingCollission>& b);
    void start() override;
    void onEnable() override;
    void onTriggerEnter(Collider& other) override;

private:
    Sequence cut(int nail);
    std::vector<int> cutting_;  // nails whose cut has begun and not ended
    int cutsEnded_ = 0;
};

// Items 2 and 3: the spray lays four drops on the spots; the spot remover wipes spot and drop.
// One class, two instances, told apart by the name of their own object.
class spotspraycollission : public Component {
    SPA_COMPONENT(spotspraycollission, Component)
public:
    std::vector<Ref<GameObject>> hand, itemcollider, smallspot;
    std::vector<Ref<ParticleSystem>> allparticles;
    Ref<SoundMngr> playallsounds;
    bool oneTime = false;  // kept for the content; nothing reads it
    static void bind(ClassBuilder<spotspraycollission>& b);
    void awake() override;
    void start() override;
    void onTriggerStay(Collider& other) override;

private:
    void spray(int k, GameObject& drop);
    void removeSpot(int k, GameObject& spot);
};

void registerAfterWashComponents();

}  // namespace spa
