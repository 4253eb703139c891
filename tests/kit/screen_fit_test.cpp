// ScreenFit keeps a 16:9 stage in view on any screen shape, and ToolPick brings a tool bar
// button's tool out once.
#include "kit/kit_test_support.hpp"
#include "kit/screen_fit.hpp"
#include "kit/tool_pick.hpp"
#include "platform/camera.hpp"

namespace spa::kittest {
namespace {

TEST(ScreenFitSize, ShowsAtLeastTheWidthAndNeverLessThanTheCamerasOwnSize) {
    struct Case {
        Vec2 screen;
        float expected;
    };
    // The size is half the visible height, so showing 17.77 units across needs 17.77 * height /
    // width / 2. At 1280x720 that is about 4.998 and at 2560x1080 about 3.75, both under the
    // camera's own 5, so 5 stays; 1024x768 needs about 6.66 and 1080x2340 about 19.25.
    for (const Case& c : {Case{{1280, 720}, 5.0f}, Case{{1920, 1080}, 5.0f}, Case{{2560, 1080}, 5.0f},
                          Case{{1024, 768}, 17.77f * 0.75f / 2}, Case{{1080, 2340}, 17.77f * 2340 / 1080 / 2}}) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        // The tolerance has to stay below 0.002, or the unclamped 4.998 of a 16:9 screen would
        // pass as 5.
        EXPECT_NEAR(ScreenFit::fittedSize(5, 17.77f, c.screen), c.expected, 1e-3f);
    }
    for (const Vec2 bad : {Vec2{0, 720}, Vec2{1280, 0}, Vec2{-5, 10}})
        EXPECT_FLOAT_EQ(ScreenFit::fittedSize(5, 17.77f, bad), 5.0f) << "a screen with no size changes nothing";
    EXPECT_FLOAT_EQ(ScreenFit::fittedSize(5, 0, {1080, 2340}), 5.0f) << "no width asked for";
}

TEST(ScreenFitMatch, MatchesTheWidthOnlyOnScreensNarrowerThanTheLayout) {
    // 1 matches the height and 0 the width. An equal shape counts as not narrower, so it gives 1.
    EXPECT_FLOAT_EQ(ScreenFit::fittedMatch({1280, 720}, {1280, 720}), 1);
    EXPECT_FLOAT_EQ(ScreenFit::fittedMatch({1280, 720}, {2560, 1080}), 1);
    // 1024 / 768 is about 1.33, less than the layout's 1.78, so the width decides.
    EXPECT_FLOAT_EQ(ScreenFit::fittedMatch({1280, 720}, {1024, 768}), 0);
    EXPECT_FLOAT_EQ(ScreenFit::fittedMatch({1280, 720}, {1080, 2340}), 0);
    EXPECT_FLOAT_EQ(ScreenFit::fittedMatch({0, 720}, {1080, 2340}), 1) << "a bad reference keeps the default";
}

class KitPieces : public KitWorld {};

TEST_F(KitPieces, ScreenFitFollowsTheScreenAsItChanges) {
    GameObject& cam = *engine.findByPath("Main Camera");
    GameObject& canvasObject = build(R"({"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}]})");
    auto& fit = cam.addComponent<ScreenFit>();
    fit.minWidth = 17.77f;
    fit.canvases = {canvasObject.getComponent<Canvas>()};
    engine.setScreenSize({1080, 2340});
    frame();
    EXPECT_NEAR(cam.getComponent<Camera>()->orthographicSize, 17.77f * 2340 / 1080 / 2, 1e-3f);
    EXPECT_FLOAT_EQ(canvasObject.getComponent<Canvas>()->matchWidthOrHeight, 0);
    // Going back to a wide screen shows that the fit starts from the camera's original size:
    // measured against the 19.25 left by the tall screen, the larger value would win and the view
    // would never shrink again.
    engine.setScreenSize({1280, 720});
    frame();
    EXPECT_FLOAT_EQ(cam.getComponent<Camera>()->orthographicSize, 5);
    EXPECT_FLOAT_EQ(canvasObject.getComponent<Canvas>()->matchWidthOrHeight, 1);
}

TEST_F(KitPieces, ToolPickBringsItsToolOutOnceAndWithoutOneSaysSo) {
    build(R"({"name": "Tool", "active": false}, {"name": "Button", "components": [{"type": "ToolPick", "tool": "Tool"}]},
             {"name": "Lonely", "components": [{"type": "ToolPick"}]})");
    // Looked up while still inactive; the same object is checked after each take.
    GameObject& tool = *engine.findByPath("Tool");
    auto& pick = *engine.findByPath("Button")->getComponent<ToolPick>();
    pick.take();
    EXPECT_TRUE(tool.activeSelf());
    tool.setActive(false);  // its stage is done: the tool is put away
    // The second take must leave the tool's active state alone, even though the tool is inactive
    // again just as before the first.
    pick.take();
    EXPECT_FALSE(tool.activeSelf()) << "a finished tool stays away";
    engine.findByPath("Lonely")->getComponent<ToolPick>()->take();  // no tool: a warning, nothing else
}

}  // namespace
}  // namespace spa::kittest
