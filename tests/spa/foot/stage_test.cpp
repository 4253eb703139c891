// The foot spa's stage controller, run through the kit's stage rules under this scene's names
// and numbers, and its tool bar sounds.
#include "kit/stage_scene.hpp"
#include "spa/foot/stage.hpp"

namespace spa::kittest {
namespace {

INSTANTIATE_TEST_SUITE_P(FootSpa, StageTest, ::testing::Values(SceneRow
    {"FootBarControl", "ScrollViewFoot", "Content", "PostY", "scrollContent", "Scrollmove", "HideScrollerView",
     "EnableScrollerView", 7, {3, 6}, 6, "Hair", "HairSPA", "Forward"}),
                         [](const auto& p) { return std::string(p.param.controller); });

TEST_F(StageRoomTest, FootToolBarButtonsPlayTheirSlots) {
    expectToolBarSlots({{"FootBarAtom", "clickbuttonsound", 19}});
}

TEST_F(StageRoomTest, AStageControllerWithoutItsPartsSaysSoAndStillOpens) {
    GameObject& o = engine.createObject("Controller");
    auto& c = o.addComponent<FootBarControl>();
    EXPECT_EQ(FootBarControl::Instance.get(), &c);
    c.FacialContol(5);  // no tools, hands, scroll component or slider: nothing to do, no crash
    c.EnableScrollerView();
    c.ToolsDrag.push_back(&engine.createObject("Tool"));
    c.FacialContol(0);
    c.EnableBTN(-1);
    c.EnableBTN(40);
    frame();
}

}  // namespace
}  // namespace spa::kittest
