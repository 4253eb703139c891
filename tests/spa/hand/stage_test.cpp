// The hand spa's stage controller, run through the kit's stage rules under this scene's names
// and numbers, and its tool bar sounds.
#include "kit/stage_scene.hpp"

namespace spa::kittest {
namespace {

INSTANTIATE_TEST_SUITE_P(HandSpa, StageTest, ::testing::Values(SceneRow
    {"HandSPACotroller", "ScrollViewHand", "COntent", "PostY", "Scrollnext", "MovingScroll", "HideScrollerView",
     "EnableScrollerView", 7, {3}, -1, "", "", "Forward"}),
                         [](const auto& p) { return std::string(p.param.controller); });

TEST_F(StageRoomTest, HandToolBarButtonsPlayTheirSlots) {
    expectToolBarSlots({{"HandBarButton", "clickbuttonsound", 25}});
}

}  // namespace
}  // namespace spa::kittest
