/*
 * Enters the shell's component classes, from scene flow and menu to sound, items and pictures, in
 * the shared class registry, then registers the shell's clip lengths.
 */
#include "shell/register.hpp"

#include "platform/reflection.hpp"
#include "shell/capture.hpp"
#include "shell/character_select.hpp"
#include "shell/friend_picture.hpp"
#include "shell/item_lock.hpp"
#include "shell/main_menu.hpp"
#include "shell/menu_feedback.hpp"
#include "shell/scene_flow.hpp"
#include "shell/settings_buttons.hpp"
#include "shell/sound.hpp"

namespace spa {

void registerShellComponents() {
    // Held by reference so the classes land in the shared registry. Each add needs the complete
    // class, so a new component needs both its header above and a line here.
    auto& r = Registry::instance();
    // scene flow
    r.add<LoadingScene>();
    r.add<fakeLoading>();
    r.add<Fillloading>();
    r.add<ChangeScen>();
    r.add<Transitions>();
    r.add<BgSoundController>();
    r.add<Dont_Destroy>();
    r.add<MainSelection>();
    r.add<characterselect>();
    r.add<MenuHint>();
    r.add<LockedCard>();
    r.add<CardSnap>();
    r.add<FriendPicture>();
    // sound and haptics
    r.add<SoundManager>();
    r.add<SoundManager2>();
    r.add<SoundMngr>();
    r.add<ClickSound>();
    r.add<Viberations>();
    r.add<SoundOnOff>();
    r.add<ViberateBtn>();
    r.add<SettingButtonAnimControl>();
    // items and pictures
    r.add<UnlockItems>();
    r.add<CaptureScrn>();
    registerShellClipLengths();
}

}  // namespace spa
