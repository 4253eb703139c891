// The hand spa's room: its stage controller, scroll step and tool bar sounds (stage.hpp), its
// return-drag tools (tools.hpp) and, as they are built, the overlap components that do each
// tool's treatment over the kit's TreatmentTool. It uses the kit, the shell, the ad look-ups
// and the platform, never another scene's folder.
//
// Class names of this room besides those defined here (scripts/check-layers refuses them
// anywhere else):
// To come here: AfterHandWashContoller, HandShower, HandTowel, HandWaxShower, MoistureCollissionHand,
// To come here: NailCuttingCollission, WaxCollisionHand
#pragma once
namespace spa {
// Registers the hand spa's component classes (scene "HandSPA") with the class registry.
void registerHandComponents();
}  // namespace spa
