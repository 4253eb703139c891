// The demo room: two small playable scenes that are not part of the game.
//
// "Demo" (demo_components.hpp) proves the engine layer end to end with a sponge and a grid of
// dirt; "KitDemo" (kit_demo.hpp) is the smallest spa scene that uses every part of the
// interaction kit, and the example a spa scene's folder copies from. Like a scene's folder it
// uses the kit, the shell and the platform and nothing uses it but the app.
#pragma once
namespace spa {
// Registers both demo scenes' component classes with the class registry.
void registerDemoComponents();
}  // namespace spa
