// The settings panel's small buttons: the sound button, the haptic button and the fan-out
// that shows and hides them.
//
// The buttons only flip a stored switch and swap their sprite; what the switch does lives
// with its owner (SoundManager2 for music, Viberations for haptics), so a button can sit in
// any scene and the state it shows is always the stored one.
#pragma once

#include <string>
#include <vector>

#include "platform/reflection.hpp"
#include "platform/ui.hpp"

namespace spa {

// The sound button: each press toggles the music mute (stored under "Music"); it shows the
// music muted while "Sound" or "Music" is 1.
class SoundOnOff : public Component {
    SPA_COMPONENT(SoundOnOff, Component)
public:
    std::vector<std::string> Button;  // [0] shown while not muted, [1] while muted
    Ref<Image> Sound;                 // the button's image
    bool val = true;                  // true when the next press mutes
    static void bind(ClassBuilder<SoundOnOff>& b);

    void start() override;
    void Sounds();

private:
    void show(std::size_t which);
};

// The haptic button: each press toggles "viberate".
class ViberateBtn : public Component {
    SPA_COMPONENT(ViberateBtn, Component)
public:
    std::string On, Off;  // sprites
    Ref<Image> Btn;       // the button's image
    static void bind(ClassBuilder<ViberateBtn>& b);

    void start() override;
    void ViberateSwitch();

private:
    void show(bool on);
};

// The settings button: fans its three buttons out one after another, or folds them back.
class SettingButtonAnimControl : public Component {
    SPA_COMPONENT(SettingButtonAnimControl, Component)
public:
    static constexpr double kStep = 0.03;  // seconds between two buttons
    std::vector<Ref<GameObject>> buttons;
    bool bol = false;  // true while the three are shown
    static void bind(ClassBuilder<SettingButtonAnimControl>& b);

    void start() override;
    void buttoncontrol();

private:
    Sequence open();
    Sequence close();
    void setShown(std::size_t index, bool shown);
};

}  // namespace spa
