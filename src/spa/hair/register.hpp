// The hair spa's room: its stage controller, scroll step and tool bar sounds (stage.hpp), its
// return-drag tools (tools.hpp) and, as they are built, the overlap components that do each
// tool's treatment over the kit's TreatmentTool. It uses the kit, the shell, the ad look-ups
// and the platform, never another scene's folder.
//
// Class names of this room besides those defined here (scripts/check-layers refuses them
// anywhere else):
// To come here: HairShower, HairDryerSPA, HairShampoo, WebTweeserColl
#pragma once
namespace spa {
// Registers the hair spa's component classes (scene "HairSPA") with the class registry.
void registerHairComponents();
}  // namespace spa
