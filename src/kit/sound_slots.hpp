// A scene's own clips for some of the game's sound slots.
//
// Every scene plays its effects by slot number through the one SoundManager the start-up scene
// keeps (a copy a later scene places destroys itself), so a scene cannot give a slot its own
// clip by placing a manager of its own. SceneSoundSlots does it for the visit: when it is
// created it points the listed slots of the kept manager at the scene's clips, and when it goes
// (the scene is left) it puts the slots back as they were. A slot outside the manager's list
// is reported once and left alone.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/reflection.hpp"
#include "shell/sound.hpp"

namespace spa {

class SceneSoundSlots : public Component {
    SPA_COMPONENT(SceneSoundSlots, Component)
public:
    std::vector<int> slots;          // slot numbers
    std::vector<std::string> clips;  // the clip for each, same order
    static void bind(ClassBuilder<SceneSoundSlots>& b);

    void start() override;
    void onDestroy() override;

private:
    Ref<SoundManager> manager_;
    std::vector<std::pair<int, std::string>> before_;
    WarnOnce warned_;
};

void registerSoundSlotComponents();

}  // namespace spa
