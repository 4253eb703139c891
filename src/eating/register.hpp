// The eating room: a scene where every press on a food object leaves a bite mark under the
// finger and plays the eating sound; nothing is built here yet. What will live here: the food
// component, which answers the pointer on the food's own trigger area (the return drag's press,
// drag and release without moving the food), places a copy of the scene's bite-mark template
// and raises its three event lists.
//
// Class names of this room (scripts/check-layers refuses them anywhere else):
// To come here: Eating_scene
#pragma once
namespace spa {
// Registers this room's component classes with the class registry (none yet).
void registerEatingComponents();
}  // namespace spa
