// The character select scene: three characters that blink, pop open when picked (with their
// sparkles and a voice), and the forward button that appears once one is picked. Its first
// visit unlocks the ASMR game, the first mode of the chain.
//
// The pick is kept under "PickedFriend", so a later visit opens with her standing forward in
// her glow (and the forward button shown), and later scenes can draw the same friend.
#pragma once

#include <vector>

#include "platform/particles.hpp"
#include "platform/reflection.hpp"
#include "shell/sound.hpp"

namespace spa {

class characterselect : public Component {
    SPA_COMPONENT(characterselect, Component)
public:
    static constexpr double kEyesOpen = 1.0;    // seconds between two blinks
    static constexpr double kEyesClosed = 0.2;  // seconds a blink lasts
    std::vector<Ref<GameObject>> charact;        // tweens "Open" and "Close" on each
    Ref<GameObject> forwardbutton;
    std::vector<Ref<ParticleSystem>> particle;  // one per character
    Ref<SoundManager> Forsound;
    int previous = -1;                          // the open character
    std::vector<Ref<GameObject>> close_Eyes;    // closed-eye overlays
    std::vector<Ref<GameObject>> glow;          // the glow behind each character, on while she is picked
    static void bind(ClassBuilder<characterselect>& b);

    // The voice each character plays when picked (character 0 -> slot 3, 1 -> 1, 2 -> 2).
    static int voiceSlot(int character);

    void awake() override;
    void start() override;
    void PlayAnim(int i);
    void CloseAnim();
    void clickbuttonsound();
    // The friend stored under "PickedFriend" (0..2), or -1 for none: what a later scene asks.
    static int picked();

private:
    Sequence blink();
    void setEyesClosed(std::size_t k, bool closed);
    void showGlow(int k);
};

}  // namespace spa
