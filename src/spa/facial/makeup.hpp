// The facial spa's makeup finish: after the roller, applause and a short transition open the
// makeup panel; the player switches category panels (Makeup_LeftBarcontoller), scrolls each
// item list (ScrollBarMoveHorizontal) and puts items on the face (FacialSPAItems), the eyebrow
// style with the back spa's unlock and the way out (EyeshadeFacialSPA). Makeuplevel_controller
// also makes the character blink for the whole visit.
//
// Both item pickers put a picture on the face and cheer (a sparkle and a random clip of the
// scene's SoundMngr while it is idle); that part is MakeupPicker, and the two named classes
// state their own steps.
#pragma once

#include <string>
#include <vector>

#include "platform/animation.hpp"
#include "platform/audio.hpp"
#include "platform/particles.hpp"
#include "platform/reflection.hpp"
#include "platform/sequence.hpp"
#include "platform/ui.hpp"
#include "shell/sound.hpp"

namespace spa {

class Makeuplevel_controller : public Component {
    SPA_COMPONENT(Makeuplevel_controller, Component)
public:
    static inline Ref<Makeuplevel_controller> Instance;
    Ref<ParticleSystem> finalparticles;
    Ref<AudioSource> clapingaudio;
    Ref<GameObject> MakeupItem, transition, closeeyes, openeyes;
    static void bind(ClassBuilder<Makeuplevel_controller>& b);

    void awake() override { Instance = this; }
    void start() override;
    // The roller is done: applause, then the transition and the makeup panel.
    void Makeuplevel();

private:
    Sequence blink();
    Sequence handOver();
};

class Makeup_LeftBarcontoller : public Component {
    SPA_COMPONENT(Makeup_LeftBarcontoller, Component)
public:
    static constexpr int kCategories = 10;
    std::vector<Ref<GameObject>> footeritems;  // the category panels, index = category
    Ref<AudioSource> ButtonSound;
    bool id1 = false, id2 = false;  // the interstitial of category 3 / 7 was asked for
    static void bind(ClassBuilder<Makeup_LeftBarcontoller>& b);

    void start() override;
    void EnableFooterItems(int BTID);
};

class ScrollBarMoveHorizontal : public Component {
    SPA_COMPONENT(ScrollBarMoveHorizontal, Component)
public:
    Ref<Scrollbar> Horizonal;
    float number = 1;  // where the list glides to
    float speed = 0.25f;
    bool move = false;
    Ref<Image> backBtimage, FBtimage;  // each object also carries its button
    static void bind(ClassBuilder<ScrollBarMoveHorizontal>& b);

    void start() override;
    void update() override;
    void ForwardbtnAction();
    void BackbtnAction();

private:
    Sequence stopLater();
};

class MakeupPicker : public Component {
    SPA_COMPONENT(MakeupPicker, Component)
public:
    std::vector<std::string> AllSprites;
    Ref<GameObject> DeafultImage;  // the picture on the face; its animator has "Bool"
    Ref<SoundMngr> playallsounds;
    Ref<ParticleSystem> particles;
    static void bind(ClassBuilder<MakeupPicker>& b);
    void start() override;

protected:
    MakeupPicker() = default;
    // The face picture shows entry id of AllSprites.
    void wear(int id);
    Animator* animator() const;
    // A sparkle, and a cheer unless the cheer before it is still playing.
    void cheer();
};

class FacialSPAItems : public MakeupPicker {
    SPA_COMPONENT(FacialSPAItems, MakeupPicker)
public:
    std::string UndoImage;
    static void bind(ClassBuilder<FacialSPAItems>& b);
    void spritechanges(int ID);
    void UndoButton();
    void UndoButton2();

private:
    Sequence cheering();
};

class EyeshadeFacialSPA : public MakeupPicker {
    SPA_COMPONENT(EyeshadeFacialSPA, MakeupPicker)
public:
    Ref<GameObject> DeafultEyebro1, DeafultEyebro2, forwardBT;
    static void bind(ClassBuilder<EyeshadeFacialSPA>& b);
    void spritechanges(int ID);
    void UndoButton();

private:
    Sequence cheering();
};

void registerMakeupComponents();

}  // namespace spa
