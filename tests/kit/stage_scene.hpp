// The stage machinery's scene table, shared by the kit's stage tests and the scene rooms'
// tests: each room gives its controller's row, the kit's test runs every row through the same
// rules (stages_test.cpp).
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "kit/stages.hpp"
#include "kit_test_support.hpp"

namespace spa::kittest {

struct SceneRow {
    const char* controller;
    const char* scroll;
    const char* contentField;
    const char* stepField;
    const char* scrollOp;
    const char* toolBarField;
    const char* backOp;
    const char* forwardOp;
    int last;
    std::vector<int> interstitials;
    int unlockStage;  // -1: none
    const char* unlockKey;
    const char* nextScene;
    const char* finishedTween;
};

inline void PrintTo(const SceneRow& r, std::ostream* os) { *os << r.controller; }


inline constexpr float kStep = 1.5f;

// With every room's classes registered, as the game has them.
class StageRoomTest : public KitWorld {
protected:
    static void SetUpTestSuite() {
        KitWorld::SetUpTestSuite();
        registerAllComponents();
    }
    struct SlotCase {
        const char* cls;
        const char* op;
        int slot;
    };
    // Each tool bar button operation plays its sound slot.
    void expectToolBarSlots(const std::vector<SlotCase>& cases) {
        addSoundManager();
        for (const SlotCase& c : cases) {
            SCOPED_TRACE(std::string(c.cls) + "." + c.op);
            GameObject& o = build(std::string(R"({"name": "Button", "components": [{"type": ")") + c.cls + R"("}]})");
            frame();
            played.clear();
            EXPECT_EQ(callOperation(*o.getComponent(c.cls), c.op, nullptr), "");
            EXPECT_EQ(played, std::vector<std::string>{slotClip(c.slot)});
            engine.destroy(o);
            frame();
        }
    }
};

class StageTest : public StageRoomTest, public ::testing::WithParamInterface<SceneRow> {
protected:
    // The scene: slider, scroll content, tool bar with its two tweens, one tool button and one
    // hint hand per stage, and the controller last (it opens stage 0 when created).
    void buildScene(bool withAds = true) {
        const SceneRow& r = GetParam();
        if (withAds) ads = &addAds();
        const int n = r.last + 1;
        std::ostringstream s;
        s << R"({"name": "Progress", "components": [{"type": "Slider", "value": 0.4}]},
               {"name": "Slider", "components": [{"type": "ToolSlider", "ProgressBar": "Progress"}]},
               {"name": "Bar", "components": [
                   {"type": "TweenAnimation", "id": "Forward", "autoPlay": false, "to": [0, 1], "relative": true},
                   {"type": "TweenAnimation", "id": "Back", "autoPlay": false, "to": [0, -1], "relative": true, "allowDuplicate": true}]},
               {"name": "Content", "children": [)";
        for (int i = 0; i < n; ++i) s << (i ? "," : "") << R"({"name": "Tool)" << i << R"(", "components": [{"type": "Button"}]})";
        s << "]},";
        for (int i = 0; i < n; ++i) s << R"({"name": "Hand)" << i << R"("},)";
        s << R"({"name": "Scroll", "components": [{"type": ")" << r.scroll << R"(", ")" << r.contentField << R"(": "Content", ")"
          << r.stepField << R"(": )" << kStep << "}]},";
        s << R"({"name": "Controller", "components": [{"type": ")" << r.controller << R"(", "ToolsDrag": [)";
        for (int i = 0; i < n; ++i) s << (i ? "," : "") << R"("Content/Tool)" << i << '"';
        s << R"(], "handmoving": [)";
        for (int i = 0; i < n; ++i) s << (i ? "," : "") << R"("Hand)" << i << '"';
        s << R"(], ")" << r.toolBarField << R"(": "Bar"}]})";
        build(s.str());
        controller = dynamic_cast<StageController*>(engine.findByPath("Controller")->getComponent(r.controller));
        ASSERT_NE(controller, nullptr);
    }
    Button& button(int i) { return need<Button>(*engine.findByPath("Content/Tool" + std::to_string(i))); }
    GameObject& hand(int i) { return *engine.findByPath("Hand" + std::to_string(i)); }
    float contentY() { return engine.findByPath("Content")->transform().position().y; }
    Slider& slider() { return need<Slider>(*engine.findByPath("Progress")); }
    // Which buttons are enabled and which hands shown, as "b3 h3".
    std::string lit() {
        std::string out;
        for (int i = 0; i <= GetParam().last; ++i) {
            if (button(i).enabled()) out += "b" + std::to_string(i) + " ";
            if (hand(i).activeSelf()) out += "h" + std::to_string(i) + " ";
        }
        return out;
    }
    void open(int i) { controller->FacialContol(i); }

    CountingAds* ads = nullptr;
    StageController* controller = nullptr;
};


}  // namespace spa::kittest
