/*
 * Plays the room's one-shot clips and loops, and keeps the mute setting in the preferences. The
 * free functions at the end look up Instance on each call and do nothing while it is null, so
 * their callers need no check. The stored mute is read once, in start(), and written by SoundOff.
 */
#include "asmr/sound.hpp"

#include "platform/application.hpp"

namespace spa {

void ASMR_SoundManager::bind(ClassBuilder<ASMR_SoundManager>& b) {
    b.field("SoundClips", &ASMR_SoundManager::SoundClips).naming(Names::SoundClip);
    b.field("Taskfinish", &ASMR_SoundManager::Taskfinish);
    b.op("PlaySound", &ASMR_SoundManager::PlaySound).op("SoundOff", &ASMR_SoundManager::SoundOff);
}

// A stored value other than 1 counts as sound on, and SoundOff writes it back as 0.
void ASMR_SoundManager::start() { SoundOff(Prefs::getInt(asmr::kVolumeKey) == 1); }

void ASMR_SoundManager::PlaySound(int i) {
    auto* src = getComponent<AudioSource>();
    if (i < 0 || i >= static_cast<int>(SoundClips.size()) || !src) {
        warned_(std::to_string(i), "ASMR_SoundManager on \"{}\": no clip {} (the list has {}); nothing plays",
                gameObject().path(), i, SoundClips.size());
        return;
    }
    src->playOneShot(SoundClips[static_cast<std::size_t>(i)]);
}

void ASMR_SoundManager::SoundOff(bool val) {
    Prefs::setInt(asmr::kVolumeKey, val ? 1 : 0);
    Prefs::save();
    if (auto* src = getComponent<AudioSource>()) src->setMute(val);
    for (int k : {0, 1})
        if (AudioSource* l = loop(k)) l->setMute(val);
}

AudioSource* ASMR_SoundManager::loop(int k) const {
    GameObject* c = gameObject().child(k);
    return c ? c->getComponent<AudioSource>() : nullptr;
}

namespace asmr {

void sound(int n) {
    if (auto* m = ASMR_SoundManager::Instance.get()) m->PlaySound(n);
}
void startLoop(int k) {
    // A loop already playing is left alone, so a repeated press does not start it over.
    if (auto* m = ASMR_SoundManager::Instance.get())
        if (AudioSource* l = m->loop(k); l && !l->isPlaying()) l->play();
}
void stopLoop(int k) {
    if (auto* m = ASMR_SoundManager::Instance.get())
        if (AudioSource* l = m->loop(k)) l->stop();
}
void taskFinish() {
    auto* m = ASMR_SoundManager::Instance.get();
    if (!m) return;
    // The sparkle is optional; the cue plays without it.
    if (m->Taskfinish) m->Taskfinish->play();
    m->PlaySound(3);
}

}  // namespace asmr
}  // namespace spa
