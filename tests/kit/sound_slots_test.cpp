// A scene's own clips for some sound slots: set on the kept sound manager for the visit, put
// back when the scene goes; slots the manager lacks are reported once and left alone.
#include "kit/sound_slots.hpp"
#include "kit/stage_scene.hpp"
#include "support/log_capture.hpp"

namespace spa::kittest {
namespace {

TEST_F(StageRoomTest, ASceneLendsItsClipsToSlotsForItsVisit) {
    SoundManager& kept = addSoundManager();
    const std::vector<std::string> before = kept.sounds;
    test::LogCapture log;
    GameObject& o = build(R"({"name": "Slots", "components": [{"type": "SceneSoundSlots", "slots": [3, 99, 5, 3], "clips": ["a", "b", "c", "d"]}]})");
    frame();
    EXPECT_EQ(kept.sounds[3], "d") << "listed twice: the later one";
    EXPECT_EQ(kept.sounds[5], "c");
    EXPECT_EQ(kept.sounds.size(), before.size()) << "no slot made up";
    EXPECT_EQ(log.count({"SceneSoundSlots", "no slot 99"}), 1) << log.text();
    kept.playSlot(5);
    EXPECT_EQ(played.back(), "c");
    engine.destroy(o);
    frame();
    EXPECT_EQ(kept.sounds, before) << "the scene has gone: the slots are as they were";
}

TEST_F(StageRoomTest, SoundSlotsWithoutAManagerOrWithUnevenListsDoNoHarm) {
    GameObject& lone = build(R"({"name": "Slots", "components": [{"type": "SceneSoundSlots", "slots": [1], "clips": ["x"]}]})");
    frame();
    engine.destroy(lone);
    frame();
    SoundManager& kept = addSoundManager();
    const std::vector<std::string> before = kept.sounds;
    test::LogCapture log;
    build(R"({"name": "Uneven", "components": [{"type": "SceneSoundSlots", "slots": [1, 2], "clips": ["x"]}]})");
    frame();
    EXPECT_EQ(kept.sounds[1], "x");
    EXPECT_EQ(kept.sounds[2], before[2]);
    EXPECT_EQ(log.count({"SceneSoundSlots", "2 slots but 1 clips"}), 1) << log.text();
}

}  // namespace
}  // namespace spa::kittest
