// The ASMR makeover room (scene "ASMRGame"), the first mode of the main menu: the controller
// Mainscene over its indexed list of scene objects (mainscene.hpp), the scene's own sound
// manager (sound.hpp), and its tools, overlap components, sprite-filling button, animation
// events and step switch (tools.hpp). It uses the kit's MyDragScript and effects.
//
// Class names of this room (scripts/check-layers refuses them anywhere else):
// Mainscene, ASMR_SoundManager, ASMR_MyDragScript1, Drag, Collision, Collision1,
// SPritefilling, Animatorfunctions, StepSwitch
#pragma once
namespace spa {
// Registers this room's component classes with the class registry.
void registerAsmrComponents();
}  // namespace spa
