// The cross-promotion room: tiles that promote other apps from a text and a picture fetched
// at run time (cp_manager.hpp: the kept manager and its records; load_cp.hpp: the tile and
// the promotion switch; parental_gate.hpp: the grown-up question before a link opens).
//
// Class names of this room (scripts/check-layers refuses them anywhere else):
// cpManager, LoadCp, CrossPromotion, ParentalGate
#pragma once
namespace spa {
// Registers this room's component classes with the class registry.
void registerCrossPromoComponents();
}  // namespace spa
