// The hair spa's room: its stage controller, scroll step and tool bar sounds (stage.hpp), its
// return-drag tools (tools.hpp) and the overlap components that do each tool's treatment over
// the kit's treatment blocks (web_tweezers, remover, shampoo, shower, towel, dryer, brush). It
// uses the kit, the shell, the ad look-ups and the platform, never another scene's folder.
#pragma once
namespace spa {
// Registers the hair spa's component classes (scene "HairSPA") with the class registry.
void registerHairComponents();
}  // namespace spa
