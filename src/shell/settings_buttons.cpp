// The sound button, the haptic button and the settings fan-out (see settings_buttons.hpp).
#include "shell/settings_buttons.hpp"

#include <spdlog/spdlog.h>

#include "platform/application.hpp"
#include "shell/keys.hpp"
#include "shell/sound.hpp"

namespace spa {

// ---- SoundOnOff ----------------------------------------------------------------------------

void SoundOnOff::bind(ClassBuilder<SoundOnOff>& b) {
    b.field("Button", &SoundOnOff::Button).naming(Names::Sprite).field("Sound", &SoundOnOff::Sound).field("val", &SoundOnOff::val);
    b.op("Sounds", &SoundOnOff::Sounds);
}

// The button shows and restores whether the music is muted, and two switches say so:
// "Music" = 1 (what a press stores) and "Sound" = 1 (all game sound muted, music included).
// Restoring from "Music" alone would unmute the music under "Sound" = 1; restoring from
// "Sound" alone would unmute it at every scene start and lose the child's choice.
void SoundOnOff::start() {
    val = Prefs::getInt(Keys::Sound) == 1 || Prefs::getInt(Keys::Music) == 1;
    Sounds();
}

void SoundOnOff::Sounds() {
    // Switching the music back on under "Sound" = 1 switches the sound back on too: else the
    // keys would say muted while the music plays, and the next scene would mute it again.
    const bool soundBackOn = !val && Prefs::getInt(Keys::Sound) == 1;
    SoundManager2* sm = SoundManager2::get();
    if (sm) {
        if (soundBackOn) sm->SoundOff(false);
        sm->PlaySound(0);
        sm->MusicOff(val);
    } else {
        // No music object in this scene: the choice is still kept for the next one.
        if (soundBackOn) Prefs::setInt(Keys::Sound, 0);
        Prefs::setInt(Keys::Music, val ? 1 : 0);
        Prefs::save();
    }
    if (val) {
        show(1);
        val = false;
    } else {
        show(0);
        val = true;
    }
}

void SoundOnOff::show(std::size_t which) {
    if (Sound && which < Button.size()) Sound->sprite = Button[which];
}

// ---- ViberateBtn ---------------------------------------------------------------------------

void ViberateBtn::bind(ClassBuilder<ViberateBtn>& b) {
    b.field("On", &ViberateBtn::On).field("Off", &ViberateBtn::Off).field("Btn", &ViberateBtn::Btn);
    b.op("ViberateSwitch", &ViberateBtn::ViberateSwitch);
}

void ViberateBtn::start() { show(Prefs::getInt(Keys::Viberate) == 0); }

void ViberateBtn::ViberateSwitch() {
    if (Prefs::getInt(Keys::Viberate) == 1) {
        Prefs::setInt(Keys::Viberate, 0);
        show(true);
    } else {
        Prefs::setInt(Keys::Viberate, 1);
        show(false);
    }
}

void ViberateBtn::show(bool on) {
    if (Btn) Btn->sprite = on ? On : Off;
}

// ---- SettingButtonAnimControl --------------------------------------------------------------

void SettingButtonAnimControl::bind(ClassBuilder<SettingButtonAnimControl>& b) {
    b.field("buttons", &SettingButtonAnimControl::buttons).field("bol", &SettingButtonAnimControl::bol);
    b.op("buttoncontrol", &SettingButtonAnimControl::buttoncontrol);
}

void SettingButtonAnimControl::start() {
    for (std::size_t k = 0; k < 3; ++k) setShown(k, false);
}

// bol changes only when a sequence ends, so a press during one starts another of the same
// kind; both end in the same place.
void SettingButtonAnimControl::buttoncontrol() { startSequence(bol ? close() : open()); }

Sequence SettingButtonAnimControl::open() {
    setShown(0, true);
    co_await seconds(kStep);
    setShown(1, true);
    co_await seconds(kStep);
    setShown(2, true);
    bol = true;
}

Sequence SettingButtonAnimControl::close() {
    setShown(2, false);
    co_await seconds(kStep);
    setShown(1, false);
    co_await seconds(kStep);
    setShown(0, false);
    bol = false;
}

void SettingButtonAnimControl::setShown(std::size_t index, bool shown) {
    if (index < buttons.size() && buttons[index]) buttons[index]->setActive(shown);
}

}  // namespace spa
