/*
 * Switches its tool object on at the first successful call of take and ignores later ones.
 */
#include "kit/tool_pick.hpp"

#include <spdlog/spdlog.h>

namespace spa {

void ToolPick::bind(ClassBuilder<ToolPick>& b) {
    b.field("tool", &ToolPick::tool);
    b.op("take", &ToolPick::take);
}

void ToolPick::take() {
    if (taken_) return;
    if (!tool) {
        spdlog::warn("ToolPick on \"{}\": no tool to bring out", gameObject().path());
        return;
    }
    // A call that found no tool does not use up the take.
    taken_ = true;
    tool->setActive(true);
}

void registerToolPick() { Registry::instance().add<ToolPick>(); }

}  // namespace spa
