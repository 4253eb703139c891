// The hand spa's room ("HandSPA"): the wash, seven stages on the kit's stage controller
// (stage.hpp; tools in tools.hpp, their overlaps in wash.hpp and wax.hpp), then the nail care
// on its side bar (after_wash.hpp). It uses the kit, the shell, the ad look-ups and the
// platform, never another scene's folder.
#pragma once
namespace spa {
// Registers the hand spa's component classes (scene "HandSPA") with the class registry.
void registerHandComponents();
}  // namespace spa
