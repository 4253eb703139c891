// The cross-promotion room: tiles that promote other apps from a text and a picture fetched at
// run time; nothing is built here yet. What will live here: the persistent manager that keeps
// the promotion records and downloads each one's text (the link) and picture on a worker
// thread (the platform's web requests), the tile that shows one record's picture and opens
// its link (only http(s), never through a shell), and the switch that shows one of several
// promotion objects. Every address is scene content; the tiles hide when "removeads" holds 1.
//
// Class names of this room (scripts/check-layers refuses them anywhere else):
// To come here: cpManager, LoadCp, CrossPromotion
#pragma once
namespace spa {
// Registers this room's component classes with the class registry (none yet).
void registerCrossPromoComponents();
}  // namespace spa
