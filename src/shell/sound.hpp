// The game's sound objects and haptic gate: the persistent SoundManager (sound slots), the
// persistent SoundManager2 (music and mute settings), the per-scene SoundMngr (a second clip
// list), the common button click and the Viberations haptic gate. The settings buttons that
// switch them are in shell/settings_buttons.hpp.
//
// Every scene plays its effects by slot number from the first SoundManager created; later
// copies destroy themselves. Callers reach the kept objects through their static instance
// (a Ref, so it reads null once the object is gone).
//
// The three clip lists play the same way (a one-shot of entry N on one audio source, often
// only while that source is idle), so that behaviour lives once, in SlotPlayer; the classes
// differ only in their names and where their source sits. In the start-up scene the
// SoundManager plays through SoundManager2's own source, so the player's "Sound" switch
// silences the effects as well as the music.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/audio.hpp"
#include "platform/reflection.hpp"

namespace spa {

// Plays entry N of a clip list once on a source. An index outside the list plays nothing
// and is reported once per list and index (a content slip, not worth a log line per tap).
class SlotPlayer {
public:
    bool play(const Component& owner, AudioSource* source, const std::vector<std::string>& clips, int index);
    bool playIfIdle(const Component& owner, AudioSource* source, const std::vector<std::string>& clips, int index);

private:
    WarnOnce reported_;  // by index, and "no source"
};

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

private:
    SlotPlayer player_;
};

// Music and the two mute switches. Its own audio source plays effects (PlaySound, and the
// SoundManager's slots in the shipped scenes); its first child's source plays the music.
class SoundManager2 : public Component {
    SPA_COMPONENT(SoundManager2, Component)
public:
    static inline Ref<SoundManager2> Instance;
    std::vector<std::string> SoundClips;  // played by PlaySound
    static void bind(ClassBuilder<SoundManager2>& b);

    void awake() override;
    void start() override;  // applies the stored "Sound" and "Music" once, on the kept instance

    void PlaySound(int i);
    // Stores "Sound" (saved at once) and mutes or unmutes the effects and the music.
    void SoundOff(bool val);
    // Stores "Music" (saved at once) and mutes or unmutes the music.
    void MusicOff(bool val);

    AudioSource* effectsSource() const;
    AudioSource* musicSource() const;
    static SoundManager2* get() { return Instance.get(); }

private:
    SlotPlayer player_;
};

// A scene's second clip list (the makeup finish and the after-wash screens).
class SoundMngr : public Component {
    SPA_COMPONENT(SoundMngr, Component)
public:
    static inline Ref<SoundMngr> Instance;
    std::vector<std::string> AllClips;
    Ref<AudioSource> audiosource;
    static void bind(ClassBuilder<SoundMngr>& b);

    void awake() override;
    bool isPlaying() const;
    void playClip(int n);
    void playClipIfIdle(int n);
    static SoundMngr* get() { return Instance.get(); }

private:
    SlotPlayer player_;
};

// Bound to buttons: the common click.
class ClickSound : public Component {
    SPA_COMPONENT(ClickSound, Component)
public:
    Ref<SoundManager> Forsound;
    static void bind(ClassBuilder<ClickSound>& b);
    void awake() override;
    void clickbuttonsound();  // sound slot 0
};

class Viberations : public Component {
    SPA_COMPONENT(Viberations, Component)
public:
    static inline Ref<Viberations> instance;
    bool isviberate = true;  // the gate: open while true
    static void bind(ClassBuilder<Viberations>& b);

    void awake() override;
    void onEnable() override;
    // A haptic request: accepted at most once per 0.5 s while haptics are on ("viberate" = 0).
    void ViberateOB();
    int acceptedCount() const { return accepted_; }
    // A request through the kept gate; nothing when there is none.
    static void request() {
        if (Viberations* v = instance.get()) v->ViberateOB();
    }
    void describeState(Json& out) const override;

private:
    Sequence reopen();
    int accepted_ = 0;
};

// The kept SoundManager, or the one a component found when it was created. Components keep
// their own reference (as the content names it), but fall back to the kept manager so a
// reference that went stale, or was never found, still plays.
inline SoundManager* soundManagerOr(const Ref<SoundManager>& own) {
    if (SoundManager* s = own.get()) return s;
    return SoundManager::get();
}

// The lengths of the shell's clips until real sound files are loaded (registration adds
// only names the library does not know yet, so real lengths always win).
void registerShellClipLengths();

}  // namespace spa
