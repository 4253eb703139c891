// The back spa's room (scene "BackSPA"): its stage controller, scroll step, tool bar sounds
// (stage.hpp), its return-drag tools (tools.hpp) and one overlap component per tool, each
// over the kit's TreatmentTool: soap.hpp, shower.hpp (the three rinses), towel.hpp (the
// three towels), wax.hpp (brush and clock), pimple.hpp, moisture.hpp, massage.hpp (massager
// and its switch). It uses the kit, the shell, the ad look-ups and the platform, never
// another scene's folder. docs/scenes/BackSPA.md has the scene's objects and bindings.
#pragma once
namespace spa {
// Registers the back spa's component classes (scene "BackSPA") with the class registry.
void registerBackComponents();
}  // namespace spa
