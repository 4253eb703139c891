#pragma once
namespace spa {
// Registers the app shell's component classes with the class registry (the ad objects are the
// ads room's; the app registers them).
void registerShellComponents();
}  // namespace spa
