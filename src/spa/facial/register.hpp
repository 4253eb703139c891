// The facial spa's room: its stage controller, scroll step and tool bar sounds (stage.hpp), its
// return-drag tools (tools.hpp), the overlap components that do each tool's treatment over the
// kit's TreatmentTool (soap, towel, pimples, masks, cucumber, steamer, roller), the variant
// popups over the kit's VariantPopup (popups.hpp) and the makeup finish (makeup.hpp). It uses
// the kit, the shell, the ad look-ups and the platform, never another scene's folder.
#pragma once
namespace spa {
// Registers the facial spa's component classes (scene "FacialSPA") with the class registry.
void registerFacialComponents();
}  // namespace spa
