// The ASMR scene's own sound manager: a clip list played one-shot on its own source, four loop
// sources on its children 0-3 (peel/scrub, water, tweezers, cream), and the sparkle that marks
// a finished task. It belongs to this scene only.
//
// Everybody in the room reaches it through the free functions below, which skip the call when
// the scene has no ASMR_SoundManager: the makeover then plays the same, silently.
#pragma once

#include <string>
#include <vector>

#include "platform/audio.hpp"
#include "platform/diagnostics.hpp"
#include "platform/particles.hpp"
#include "platform/reflection.hpp"

namespace spa {

class ASMR_SoundManager : public Component {
    SPA_COMPONENT(ASMR_SoundManager, Component)
public:
    static inline Ref<ASMR_SoundManager> Instance;
    std::vector<std::string> SoundClips;  // ASMR sound n is SoundClips[n]
    Ref<ParticleSystem> Taskfinish;
    static void bind(ClassBuilder<ASMR_SoundManager>& b);

    void awake() override { Instance = this; }
    void start() override;
    // One-shot of clip i on the object's own source; an index outside the list plays nothing.
    void PlaySound(int i);
    // Stores the mute under "Volume" (saved at once) and mutes the own source and loops 0 and 1
    // (the loops 2 and 3 keep playing, as they always have).
    void SoundOff(bool val);
    AudioSource* loop(int k) const;

private:
    WarnOnce warned_;
};

namespace asmr {
inline constexpr const char* kVolumeKey = "Volume";
void sound(int n);             // ASMR sound n
void startLoop(int k);         // the loop on child k, if not already playing
void stopLoop(int k);
void taskFinish();             // the Taskfinish sparkle and ASMR sound 3
}  // namespace asmr

}  // namespace spa
