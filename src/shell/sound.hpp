// The game's sound objects and haptic gate: the persistent SoundManager (sound slots), the
// persistent SoundManager2 (music and mute settings), the per-scene SoundMngr (a second clip
// list), the Viberations haptic gate and the small buttons that drive them.
//
// Every scene plays its effects by slot number from the first SoundManager created; later
// copies destroy themselves. Callers reach the kept objects through their static instance
// (a Ref, so it reads null once the object is gone).
#pragma once

#include <string>
#include <vector>

#include "platform/audio.hpp"
#include "platform/reflection.hpp"

namespace spa {

class SoundManager : public Component {
    SPA_COMPONENT(SoundManager, Component)
public:
    static inline Ref<SoundManager> instance;
    std::vector<std::string> sounds;  // sound slot N is sounds[N]
    Ref<AudioSource> audiosource;     // the one source every slot plays through
    static void bind(ClassBuilder<SoundManager>& b);

    void awake() override;
    void BTNCLICK();  // sound slot 1

    // Shared by every caller of a sound slot.
    bool isPlaying() const;          // the audio source is busy
    void playSlot(int slot);         // one-shot of sounds[slot]; an unknown slot plays nothing
    void playSlotIfIdle(int slot);   // only while the source is idle (touch sounds never overlap)
    void stop();                     // stops the source, whatever it plays
    // The kept SoundManager, or nullptr.
    static SoundManager* get() { return instance.get(); }
};

class Viberations : public Component {
    SPA_COMPONENT(Viberations, Component)
public:
    static inline Ref<Viberations> instance;
    bool isviberate = true;  // the gate: open while true
    static void bind(ClassBuilder<Viberations>& b);

    void awake() override;
    // A haptic request: accepted at most once per 0.5 s while haptics are on ("viberate" = 0).
    void ViberateOB();
    int acceptedCount() const { return accepted_; }
    // A request through the kept gate; nothing when there is none.
    static void request() {
        if (Viberations* v = instance.get()) v->ViberateOB();
    }

private:
    Sequence reopen();
    int accepted_ = 0;
};

}  // namespace spa
