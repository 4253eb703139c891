// The foot spa's room: its stage controller, scroll step, tool bar sounds and tool tray
// (stage.hpp), its return-drag tools (tools.hpp), the wash's overlap components (wash.hpp, and
// the wax with its clock in wax.hpp) and the decoration screen after the wash (afterwash.hpp).
// It uses the kit, the shell, the ad look-ups and the platform, never another scene's folder.
#pragma once
namespace spa {
// Registers the foot spa's component classes (scene "FootSPA") with the class registry.
void registerFootComponents();
}  // namespace spa
