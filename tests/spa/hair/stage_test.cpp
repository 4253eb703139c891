// The hair spa's stage controller, run through the kit's stage rules under this scene's names
// and numbers, and its tool bar sounds.
#include "kit/stage_scene.hpp"

namespace spa::kittest {
namespace {

INSTANTIATE_TEST_SUITE_P(HairSpa, StageTest, ::testing::Values(SceneRow
    {"HairBarController", "ScrollViewHair", "Content", "postY", "ScrolltoNext", "MovingScroll", "HideScrollerView",
     "EnableScrollerView", 7, {3, 5}, 5, "Hands", "HandSPA", "Forward"}),
                         [](const auto& p) { return std::string(p.param.controller); });

TEST_F(StageRoomTest, HairToolBarButtonsPlayTheirSlots) {
    expectToolBarSlots({{"HairBarAtom", "buttonsound", 25}});
}

TEST_F(StageRoomTest, HairBarBlinksEveryFourSeconds) {
    GameObject& bar = build(R"({"name": "Bar", "components": [{"type": "HairBarAtom", "openeyes": "Open", "closeeyes": "Shut"}]},
                               {"name": "Open"}, {"name": "Shut", "active": false})");
    GameObject& open = *engine.findByPath("Open");
    GameObject& shut = *engine.findByPath("Shut");
    (void)bar;
    // Both names are joined into one string, so a single comparison checks both pictures:
    // "openshut" would mean both showing, and an empty string neither.
    auto eyes = [&] { return std::string(open.activeSelf() ? "open" : "") + (shut.activeSelf() ? "shut" : ""); };
    frame();  // the scene starts
    frames(239);
    EXPECT_EQ(eyes(), "open");
    frame();  // 4 s
    EXPECT_EQ(eyes(), "shut");
    frames(6);  // 4.1 s
    EXPECT_EQ(eyes(), "open");
    // The next blink is timed from the reopening, not from the last closing: six frames shut plus
    // 240 open put the second closing 246 frames after the first, 8.1 s after the start.
    frames(240);
    EXPECT_EQ(eyes(), "shut");
}

TEST_F(StageRoomTest, ObjectDisableWaitsThreeSeconds) {
    GameObject& hair = build(R"({"name": "Hair", "components": [{"type": "objectDisable"}]})");
    EXPECT_EQ(callOperation(*hair.getComponent("objectDisable"), "Disable", nullptr), "");
    // At 60 frames a second 179 frames are just short of three seconds, and the 180th completes
    // them, so the two checks pin the wait to one frame.
    frames(179);
    EXPECT_TRUE(hair.activeSelf());
    frame();
    EXPECT_FALSE(hair.activeSelf());
}

}  // namespace
}  // namespace spa::kittest
