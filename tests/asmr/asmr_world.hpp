// Shared by the ASMR room's tests: the kit's test world plus a Mainscene over 102 plain items
// (each an image with a child image, all under one parent with a box), the scene's sound
// manager with recorded clips "asmr0" ... "asmr12", and quick access to items.
#pragma once

#include <string>

#include "asmr/mainscene.hpp"
#include "asmr/register.hpp"
#include "asmr/sound.hpp"
#include "asmr/tools.hpp"
#include "kit/effects.hpp"
#include "kit/kit_test_support.hpp"
#include "platform/settings_store.hpp"
#include "shell/game_manager.hpp"

namespace spa::asmrtest {

// Builds a small scene afresh before each test and gives the test short ways to look into it.
// SetUp adds the clips, builds the objects from JSON, takes the Mainscene from its Instance and
// runs one frame, so that the scene's start has reset the shared state before a test changes it. A
// test then calls operations on m, lets frames pass and reads items, images and the number of
// times a clip was played. GameManager1 is one shared object that outlives a test, so TearDown
// puts a fresh one in its place.
class AsmrWorld : public kittest::KitWorld {
protected:
    // A static function hides the base's one of the same name and does not override it, so the
    // base's set-up has to be called explicitly.
    static void SetUpTestSuite() {
        KitWorld::SetUpTestSuite();
        registerAsmrComponents();
    }
    void SetUp() override {
        KitWorld::SetUp();
        for (int i = 0; i < 13; ++i) AudioClips::add("asmr" + std::to_string(i), 0.3);
        build(R"({"name": "Mainscene", "components": [{"type": "Mainscene",
                   "Allsprites": ["f0", "f1", "f2", "f3", "f4", "f5", "f6"],
                   "Fronthairs": ["front0", "front1", "front2", "front3", "front4"],
                   "Backhairs": ["back0", "back1", "back2", "back3"],
                   "Dresses": ["dress0"], "lenses": ["lens0"], "lips": ["lips0"],
                   "Pimples1": ["tw0"], "Pimples_": ["tip0"], "nextBtn": "Items/Item1"}]},
                 {"name": "ASMRSounds", "components": [{"type": "AudioSource", "playOnAwake": false},
                   {"type": "ASMR_SoundManager", "SoundClips": ["asmr0", "asmr1", "asmr2", "asmr3", "asmr4", "asmr5", "asmr6",
                                                                "asmr7", "asmr8", "asmr9", "asmr10", "asmr11", "asmr12"]}],
                  "children": [{"name": "L0", "components": [{"type": "AudioSource", "clip": "asmr0", "loop": true, "playOnAwake": false}]},
                               {"name": "L1", "components": [{"type": "AudioSource", "clip": "asmr1", "loop": true, "playOnAwake": false}]},
                               {"name": "L2", "components": [{"type": "AudioSource", "clip": "asmr2", "loop": true, "playOnAwake": false}]},
                               {"name": "L3", "components": [{"type": "AudioSource", "clip": "asmr3", "loop": true, "playOnAwake": false}]}]},
                 {"name": "Items", "components": [{"type": "BoxCollider2D", "enabled": false}],
                  "children": [{"repeat": {"count": 102}, "name": "Item{i}", "slot": "Mainscene.Workingitems[{i}]",
                                "components": [{"type": "RectTransform"}, {"type": "Image"}],
                                "children": [{"name": "Child", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]})");
        m = Mainscene::Instance.get();
        // Added switched off, so a test can tell that the eye-plaster sequence switched the
        // blinking on.
        for (int n : {30, 31}) item(n).addComponent<BlinkEffectCanvas>().setEnabled(false);
        frame();  // the scene starts: the shared state is reset
    }
    void TearDown() override {
        GameManager1::Instance() = GameManager1{};
        KitWorld::TearDown();
    }

    // The index must lie inside the list, as nothing is checked here; tests try outside numbers
    // through on() and off() of Mainscene.
    GameObject& item(int n) { return *m->Workingitems[static_cast<std::size_t>(n)]; }
    // Reads the item's own flag and ignores its parents, unlike the activeInHierarchy the driver
    // reports.
    bool on(int n) { return item(n).activeSelf(); }
    Image& image(int n) { return kittest::need<Image>(item(n)); }
    Image& childImage(int n) { return kittest::need<Image>(*item(n).child(0)); }
    int asmrPlays(int clip) const {
        int k = 0;
        for (auto& c : played) k += c == "asmr" + std::to_string(clip);
        return k;
    }
    GameManager1& gm() { return GameManager1::Instance(); }

    Mainscene* m = nullptr;
};

}  // namespace spa::asmrtest
