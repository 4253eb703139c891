// The facial spa's stage controller, run through the kit's stage rules under this scene's names
// and numbers, and its tool bar sounds.
#include "kit/stage_scene.hpp"
#include "spa/facial/stage.hpp"

namespace spa::kittest {
namespace {

INSTANTIATE_TEST_SUITE_P(FacialSpa, StageTest, ::testing::Values(SceneRow
    {"FacialSpaController", "ScrollViewS", "Content", "PosY", "scrollContent", "ScrollerHide", "HideScrollerView",
     "EnableScrollerView", 11, {3, 7, 11}, -1, "", "", "Forward"}),
                         [](const auto& p) { return std::string(p.param.controller); });

TEST_F(StageRoomTest, FacialToolBarButtonsPlayTheirSlots) {
    expectToolBarSlots({{"SliderAtomsBar", "PlayBtnSound", 23}, {"SliderAtomsBar", "PopUpOpensound", 35}, {"SliderAtomsBar", "PopUpClosesound", 41}});
}

// ---- the steamer's switch ---------------------------------------------------------------------

TEST_F(StageRoomTest, SteamerSwitchTurnsItsPolygonTriggerOnAndOff) {
    build(R"({"name": "Switch", "components": [{"type": "SwitchOnOFF", "steamercollider": "Steamer"}]},
             {"name": "Steamer", "components": [{"type": "PolygonCollider2D"}]})");
    auto& poly = need<PolygonCollider2D>(*engine.findByPath("Steamer"));
    auto& sw = need<SwitchOnOFF>(*engine.findByPath("Switch"));
    EXPECT_TRUE(poly.enabled());
    frame();  // the scene starts: off
    EXPECT_FALSE(poly.enabled());
    sw.Enablecollider();
    EXPECT_TRUE(poly.enabled());
    sw.Diablecollider();
    EXPECT_FALSE(poly.enabled());
    // Pointing at something without a polygon is reported, not a crash.
    sw.steamercollider = &engine.createObject("Plain");
    sw.Enablecollider();
}

}  // namespace
}  // namespace spa::kittest
