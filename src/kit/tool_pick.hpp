// A tool bar button's tool. In the spa scenes a tool waits, put away, until the player taps its
// button in the tool bar (the stage controller keeps only the current stage's button enabled);
// the tap brings the tool out where the bar was, and the tool's own completion puts it away
// again. The button's click binding calls ToolPick.take next to the controller's tool bar
// operation and the button sound:
//
//   { "type": "ToolPick", "tool": "Tools/Soap" },
//   { "type": "Button", "onClick": [ { "target": ".", "call": "ToolPick.take" }, ... ] }
//
// So a tool cannot be used before its stage, nor its targets touched by a tool of another stage.
#pragma once

#include "platform/reflection.hpp"

namespace spa {

class ToolPick : public Component {
    SPA_COMPONENT(ToolPick, Component)
public:
    Ref<GameObject> tool;
    static void bind(ClassBuilder<ToolPick>& b);
    // Brings the tool out (once: a tool its stage has finished stays put away).
    void take();

private:
    bool taken_ = false;
};

void registerToolPick();

}  // namespace spa
