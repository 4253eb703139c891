// The eating room: a scene where every press on a food object takes a bite under the finger
// (a copy of the scene's bite-shaped mask) and plays the eating sound. Eating_scene is the
// food's component (eating_scene.hpp).
//
// Class names of this room (scripts/check-layers refuses them anywhere else): Eating_scene
#pragma once
namespace spa {
// Registers this room's component classes with the class registry.
void registerEatingComponents();
}  // namespace spa
