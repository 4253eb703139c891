// The foot spa's decoration screen, after the wash.
//
// When the crack remover is done, afterwashpanel claps, sends the wash tools away and, 4 s
// later under a 2 s transition curtain, brings up the decoration screen: a category bar on the
// left (afterwashbarcontroll: nail colours, anklets, cushions) and one bottom bar of choices
// per category. A two-image list (FootItemAfterWash) dresses both feet at once and celebrates
// every second pick; a single-image list (PilallowFooter) changes one picture and, every
// third pick, shows the forward button and asks for an interstitial. A list's close button
// drops it and brings the category bar back.
//
// The two list kinds share the bar moves and the sparkle-and-giggle after a pick
// (DecorationList); each states only its own pictures and counter rule.
#pragma once

#include <string>
#include <vector>

#include "platform/audio.hpp"
#include "platform/particles.hpp"
#include "platform/reflection.hpp"
#include "platform/sequence.hpp"
#include "platform/ui.hpp"
#include "shell/sound.hpp"

namespace spa {

class afterwashpanel : public Component {
    SPA_COMPONENT(afterwashpanel, Component)
public:
    static inline Ref<afterwashpanel> Instance;
    Ref<GameObject> transition;     // the curtain over the change of screens
    Ref<GameObject> beforescroll;   // the wash's tool bar
    Ref<GameObject> cleaningitem;   // the wash's tools
    Ref<GameObject> character;      // kept for the content
    Ref<GameObject> leftbar;        // the category bar
    Ref<GameObject> afterwashfoot;  // the decoration screen
    Ref<ParticleSystem> afterfinal;
    Ref<AudioSource> clappingsound;
    static constexpr double kShowAfter = 4.0;
    static constexpr double kCurtain = 2.0;
    static void bind(ClassBuilder<afterwashpanel>& b);
    void awake() override { Instance = this; }

    void afterwashOpen();
    bool opened() const { return opened_; }

private:
    Sequence bringUpScreen();
    bool opened_ = false;
};

class afterwashbarcontroll : public Component {
    SPA_COMPONENT(afterwashbarcontroll, Component)
public:
    static constexpr int kCategories = 3;
    std::vector<Ref<GameObject>> footeritems;  // one bottom bar per category
    Ref<AudioSource> ButtonSound;
    Ref<GameObject> Leftbar;
    static void bind(ClassBuilder<afterwashbarcontroll>& b);

    // Slides the category bar out, drops every list and raises list BTID 0.7 s later.
    void EnableFooterItems(int BTID);
};

// What both kinds of list share: the bars they move and the sparkle after a pick.
class DecorationList : public Component {
    SPA_COMPONENT(DecorationList, Component)
public:
    Ref<SoundMngr> playallsounds;
    Ref<ParticleSystem> particles;
    Ref<GameObject> leftbar, bottombar;
    int i = 0;  // picks since the last celebration
    static void bind(ClassBuilder<DecorationList>& b);
    void awake() override;

    // Drops the bottom bar, then brings the category bar back.
    void closebottombar();

protected:
    DecorationList() = default;
    // 0.3 s after a pick: the sparkle, and one of the first 13 clips if nothing is playing.
    void sparkleLater() { startSequence(sparkle()); }

private:
    Sequence sparkle();
    Sequence close();
};

class FootItemAfterWash : public DecorationList {
    SPA_COMPONENT(FootItemAfterWash, DecorationList)
public:
    std::vector<std::string> LiftSprites, RightSprites;  // same index, same choice
    Ref<Image> DeafulteLeft, DeafultRight;
    Ref<ParticleSystem> finalparticles;
    static void bind(ClassBuilder<FootItemAfterWash>& b);

    // Both feet take choice ID; every second pick celebrates.
    void spritechanges(int ID);
};

class PilallowFooter : public DecorationList {
    SPA_COMPONENT(PilallowFooter, DecorationList)
public:
    std::vector<std::string> AllSprites;
    Ref<Image> DeafultImage;
    Ref<ParticleSystem> finalparticle;
    Ref<GameObject> forwardBT;
    static void bind(ClassBuilder<PilallowFooter>& b);

    // The picture takes choice ID; every third pick shows the forward button.
    void spritechanges(int ID);
};

}  // namespace spa
