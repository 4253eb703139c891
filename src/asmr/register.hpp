// The ASMR makeover room (scene "ASMRGame"), the first mode of the main menu; nothing is built
// here yet. What will live here: the controller Mainscene, a singleton over its indexed list of
// scene objects (Workingitems) that switches them, swaps sprites and runs the dress-up whose
// last bar unlocks the facial spa; the scene's own sound manager; its two drags (one on the UI
// canvas, a variant of the kit's MyDragScript, and one in the world) and the two overlap
// components that count the work done on the face; the animation-event receiver and the
// sprite-filling widget. It uses the kit's effects (PulseEffect, BlinkEffectCanvas, Scallings).
//
// Class names of this room (scripts/check-layers refuses them anywhere else):
// To come here: Mainscene, ASMR_SoundManager, ASMR_MyDragScript1, Drag, Collision, Collision1,
// To come here: SPritefilling, Animatorfunctions
#pragma once
namespace spa {
// Registers this room's component classes with the class registry (none yet).
void registerAsmrComponents();
}  // namespace spa
