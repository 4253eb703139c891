// ActiveSwitch: a binding shows and hides entry k of its list; an entry that is not there (out
// of range, empty, or its object gone) is said once and nothing else changes.
#include "kit/active_switch.hpp"
#include "kit_test_support.hpp"
#include "support/log_capture.hpp"

namespace spa::kittest {
namespace {

class ActiveSwitchTest : public KitWorld {};

TEST_F(ActiveSwitchTest, ShowsAndHidesItsEntriesFromBindings) {
    build(R"({"name": "A", "active": false}, {"name": "B"},
             {"name": "Button", "components": [{"type": "Button", "onClick": [
                 {"target": "Switch", "call": "ActiveSwitch.Show", "arg": 0},
                 {"target": "Switch", "call": "ActiveSwitch.Hide", "arg": 1}]}]},
             {"name": "Switch", "components": [{"type": "ActiveSwitch", "objects": ["A", "B", null]}]})");
    frame();
    need<Button>(*engine.findByPath("Button")).click();
    EXPECT_TRUE(engine.findByPath("A")->activeSelf());
    EXPECT_FALSE(engine.findByPath("B")->activeSelf());
    auto& sw = need<ActiveSwitch>(*engine.findByPath("Switch"));
    sw.Hide(0);
    sw.Show(1);
    EXPECT_FALSE(engine.findByPath("A")->activeSelf());
    EXPECT_TRUE(engine.findByPath("B")->activeSelf());
}

TEST_F(ActiveSwitchTest, AMissingEntryIsSaidOnceAndChangesNothing) {
    build(R"({"name": "A"}, {"name": "Switch", "components": [{"type": "ActiveSwitch", "objects": ["A", null]}]})");
    frame();
    auto& sw = need<ActiveSwitch>(*engine.findByPath("Switch"));
    test::LogCapture log;
    for (int k : {1, 2, -1, 1, 2}) sw.Show(k);
    EXPECT_EQ(log.count({"ActiveSwitch", "no object at entry"}), 3) << "once per entry";
    engine.destroy(*engine.findByPath("A"));
    frame();
    sw.Hide(0);
    EXPECT_EQ(log.count({"entry 0"}), 1) << "an object gone since";
}

}  // namespace
}  // namespace spa::kittest
