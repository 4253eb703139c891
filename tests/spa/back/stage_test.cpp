// The back spa's stage controller, run through the kit's stage rules under this scene's names
// and numbers, and its tool bar sounds.
#include "kit/stage_scene.hpp"

namespace spa::kittest {
namespace {

INSTANTIATE_TEST_SUITE_P(BackSpa, StageTest, ::testing::Values(SceneRow
    {"BarController", "BackScrolView", "Content", "PosY", "scrollContent", "scrollmove", "ScrollBack", "ScrollForward", 12,
     {3, 6, 10}, 10, "Foot", "FootSPA", "Back"}),
                         [](const auto& p) { return std::string(p.param.controller); });

TEST_F(StageRoomTest, BackToolBarButtonsPlayTheirSlots) {
    expectToolBarSlots({{"BarAtoms", "Buttonsound", 19}});
}

}  // namespace
}  // namespace spa::kittest
