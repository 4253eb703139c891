// The foot spa's room: its stage controller, scroll step and tool bar sounds (stage.hpp), its
// return-drag tools (tools.hpp) and, as they are built, the overlap components that do each
// tool's treatment over the kit's TreatmentTool. It uses the kit, the shell, the ad look-ups
// and the platform, never another scene's folder.
//
// Class names of this room besides those defined here (scripts/check-layers refuses them
// anywhere else):
// To come here: CrackCollission, FootShower, FootItemAfterWash, WaxCollissionFot
#pragma once
namespace spa {
// Registers the foot spa's component classes (scene "FootSPA") with the class registry.
void registerFootComponents();
}  // namespace spa
